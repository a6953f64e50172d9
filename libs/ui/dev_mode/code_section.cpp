/*
 * Draws the Code section and supplies the text it shows and copies. The text is the playground's
 * code if given, else the snippet of a template being typed, else generated code from the
 * one-entry cache in the application. Generation runs on a thread of its own over a document
 * snapshot and hands back its result through a future, so the cache itself is touched only by the
 * caller's thread. The language and unit menus write to widget memory, from which `code_language`
 * and `code_in_rem` read the choice.
 */
#include "ui/dev_mode/code_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <future>
#include <thread>

#include "base/thread.hpp"
#include "engine/codegen/codegen.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::dev_mode {

namespace {

const WidgetId kLanguageKey = widget_id("inspect_lang");
const WidgetId kRemKey = widget_id("inspect_rem");

// Casts without a range check, so the index must be below six, as the one from `code_language` is.
engine::CodeLanguage language_of(std::uint8_t index) { return static_cast<engine::CodeLanguage>(index); }

// The popup is closed after the loop, so the remaining items are still drawn in the frame of the
// click.
void language_menu(WidgetMemory& m) {
  bool chosen = false;
  for (std::size_t i = 0; i < kCodeLanguageTexts.size(); ++i) {
    if (menu_item(kCodeLanguageTexts[i])) {
      // Stores the position in the list, which later becomes a `CodeLanguage`; the texts must
      // therefore stay in the enum's order.
      m.store<std::uint8_t>(kLanguageKey, static_cast<std::uint8_t>(i));
      chosen = true;
    }
  }
  if (chosen) ImGui::CloseCurrentPopup();
}

void unit_menu(WidgetMemory& m) {
  bool chosen = false;
  for (const bool rem : {false, true}) {
    if (menu_item(rem ? "rem" : "px")) {
      m.store<bool>(kRemKey, rem);
      chosen = true;
    }
  }
  if (chosen) ImGui::CloseCurrentPopup();
}

// The text in the monospace text style, in a box 16 points in from both
// sides, 10 points of margin inside it, rounded by 6 points and filled with
// the field colour; as tall as the text wrapped to the box.
void code_box(std::string_view text, const UiTokens& tokens) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  const float box_width = std::max(width - 2 * kSideInset, 24.0f);
  // The box is at least 24 wide, which leaves a wrap width of 4 or more. ImGui takes a wrap width
  // of 0 to mean no wrapping.
  const float wrap = box_width - 20.0f;
  const UiTextStyle style = ui_style(memory()).text_style(UiTextRole::Monospace);
  const KitFont font = monospace_font(style.size);
  ImFont* face = face_for_size(font.font ? font.font : ImGui::GetFont(), font.size);
  // Measured with the face, size and wrap width used for drawing below, so the box fits its text.
  // The end pointer is passed because a string view need not end in a null.
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const float height = std::ceil(size.y) + 20.0f;
  const Rect box{at.x + kSideInset, at.y, at.x + kSideInset + box_width, at.y + height};
  ImGui::Dummy({width, height});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({box.min_x, box.min_y}, {box.max_x, box.max_y}, tokens.bg_field, 6.0f);
  dl->AddText(face, font.size, {box.min_x + 10.0f, box.min_y + 10.0f}, tokens.text, text.data(),
              text.data() + text.size(), wrap);
  A11yNode node;
  node.id = widget_id("inspect_code_box");
  node.role = A11yRole::Status;
  node.bounds = box;
  node.label = std::string(tr("Code"));
  node.value = std::string(text);
  a11y_publish(memory(), std::move(node));
}

}  // namespace

// Destroying a thread that is still joinable ends the program, so the running job joins the
// retired ones and each is waited for. Closing can thus take as long as the slowest generation.
CodeTextCache::~CodeTextCache() {
  if (pending) retired.push_back(std::move(*pending));
  for (Job& job : retired) job.thread.join();
}

WidgetId code_connect_template_id(doc::NodeId owner, std::string_view language_name) {
  return widget_id("code_connect_template", std::to_string(owner) + "/" + std::string(language_name));
}

std::uint8_t code_language(const WidgetMemory& m) {
  const std::optional<std::uint8_t> stored = m.get<std::uint8_t>(kLanguageKey);
  // An index of six or more counts as none stored and gives 0, CSS.
  return stored && *stored < kCodeLanguageTexts.size() ? *stored : 0;
}

bool code_in_rem(const WidgetMemory& m, std::uint8_t language) {
  // Indices 0 to 3 are the languages with CSS lengths. The stored unit is left alone for SwiftUI
  // and Compose, so rem is back when the user returns to React.
  return language <= 3 && m.get<bool>(kRemKey).value_or(false);
}

std::string inspect_code_text(EditorApp& app, doc::NodeId id, std::uint8_t language) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return {};
  const doc::Document& document = *tab->document;
  const engine::CodeLanguage lang = language_of(language);
  // A held template goes round the cache: typing doesn't raise the change counter, so the cache
  // key would not notice it.
  if (const std::optional<doc::NodeId> owner = engine::code_connect_owner(document, id)) {
    const std::optional<std::string> held =
        memory().get<std::string>(code_connect_template_id(*owner, engine::code_language_key(lang)));
    if (held) {
      // Without a link the held text is ignored and the generated code is used.
      if (std::optional<doc::CodeLink> link = engine::code_link_for(document, id, lang)) {
        // Changes only this local copy of the link; the document gets the template through the
        // form's command.
        link->template_text = *held;
        return engine::code_connect_snippet(document, id, lang, *link).value_or(std::string());
      }
    }
  }
  CodeTextCache& cache = app.code_text_cache;
  const CodeTextCache::Key key{
      .tab_id = tab->id, .change_counter = tab->change_counter, .node = id, .language = language};
  // Collects outdated jobs that have finished, without waiting for the others. It comes before the
  // cache lookup so that it also happens on a hit.
  std::erase_if(cache.retired, [](CodeTextCache::Job& job) {
    if (job.text.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    job.thread.join();
    return true;
  });
  if (cache.entry && cache.entry->key == key) return cache.entry->text;
  // Shown while the new code is being made; empty until the first generation has finished.
  const std::string previous = cache.entry ? cache.entry->text : std::string();
  // A running generation can't be stopped, and joining it here would hold up the frame. If the
  // counter goes from 7 to 8 while 7 is still generating, that job is set aside and a new one
  // starts.
  if (cache.pending && !(cache.pending->key == key)) {
    cache.retired.push_back(std::move(*cache.pending));
    cache.pending.reset();
  }
  if (!cache.pending) {
    ++cache.generations;
    // Takes its own copy of the document handle, the id and the language, so the thread uses
    // neither `app` nor `tab`.
    std::packaged_task<std::string()> task([snapshot = tab->document, id, lang] {
      base::set_current_thread_name("sketvane-codegen");
      return engine::generate_code(*snapshot, id, lang);
    });
    // The future must be taken before the task is moved into the thread. The short wait after the
    // start lets quick generations show their result in the same frame.
    std::future<std::string> text = task.get_future();
    cache.pending = CodeTextCache::Job{.key = key, .text = std::move(text), .thread = std::thread(std::move(task))};
    (void)cache.pending->text.wait_for(cache.frame_budget);
  }
  if (cache.pending->text.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // The previous text stays until the new one is there.
    if (app.frame_repaint) app.frame_repaint(0.05);
    // The job stays pending, so the next call with the same key polls it again and starts no
    // second one.
    return previous;
  }
  // `get` empties the future, so the job has to be dropped right after; the join is brief because
  // the result is already there.
  cache.entry = CodeTextCache::Entry{.key = key, .text = cache.pending->text.get()};
  cache.pending->thread.join();
  cache.pending.reset();
  return cache.entry->text;
}

std::string shown_code_text(EditorApp& app, doc::NodeId id, std::uint8_t language,
                            const std::optional<std::string>& playground_code) {
  std::string text = playground_code ? *playground_code : inspect_code_text(app, id, language);
  // Done on each call and never cached, so changing the unit needs no new generation. With a root
  // of 16, 24px is 1.5rem.
  if (code_in_rem(memory(), language)) text = engine::code_options(text, kRemRoot);
  return text;
}

void code_section(EditorApp& app, doc::NodeId id, std::uint8_t language,
                  const std::optional<std::string>& playground_code) {
  const UiTokens tokens = ui_tokens(memory());
  WidgetMemory& m = memory();
  separator();
  const bool header_copy =
      section_header(tr("Code"), false, {SectionAction{.icon = Icon::Export, .tooltip = std::string(tr("Copy"))}})
          .has_value();
  const bool rem = code_in_rem(m, language);
  // Indexes the array unchecked, so callers must pass a language below six.
  const std::string_view language_text = kCodeLanguageTexts[language];
  {
    right::PropertyRow row;
    row.next(120.0f);
    ImGui::PushID("inspect_lang");
    const ItemResponse field = dropdown(language_text, 120.0f, DropdownIcon{Icon::Code});
    describe_combo(m, field, tr("Code language"), language_text, is_popup_open(field));
    show_popup(popup_below(field), [&] { language_menu(m); });
    ImGui::PopID();
    if (language <= 3) {
      row.next(56.0f);
      ImGui::PushID("inspect_rem");
      const std::string_view unit = rem ? "rem" : "px";
      const ItemResponse unit_field = dropdown(unit, 56.0f);
      describe_combo(m, unit_field, tr("Unit"), unit, is_popup_open(unit_field));
      show_popup(popup_below(unit_field), [&] { unit_menu(m); });
      ImGui::PopID();
    }
  }
  // The box and both copy actions use this one string, so what is copied is what was shown in this
  // frame.
  const std::string text = shown_code_text(app, id, language, playground_code);
  code_box(text, tokens);
  right::vertical_space(8.0f);
  bool button_copy = false;
  {
    right::PropertyRow row;
    const std::string label = tr_fill("Copy {value}", {{"value", std::string(language_text)}});
    row.next(std::ceil(text_width(label, ui_font(11.0f))) + 24.0f);
    button_copy = button(label, false).clicked;
  }
  if (header_copy || button_copy) app.copy_text(text, tr_fill("Copied {value}", {{"value", std::string(language_text)}}));
}

}  // namespace sketvane::ui::dev_mode
