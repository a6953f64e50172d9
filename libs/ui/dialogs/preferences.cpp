// The Preferences page. It reads a copy of the preferences once per frame
// and changes nothing itself: every row runs the engine command that
// stores its preference, so a change made here goes the same way as one
// from a menu, a script or an outside agent.

#include <imgui.h>

#include <array>

#include "engine/core/prefs_defaults.hpp"
#include "platform/url_protocol.hpp"
#include "ui/dialogs/dialog_bodies.hpp"
#include "ui/dialogs/dialog_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

using namespace dialog;
namespace json = base::json;

namespace {

constexpr float kPageWidth = 360.0f;

// Commands that need no arguments still receive a JSON object, an empty one, rather than a null
// value.
json::Value no_args() { return json::Value(json::Object{}); }

// A row label, with the control on the same line after it.
void row_label(std::string_view text, const UiTokens& tokens) {
  // Must come before the text: it lowers the label to the baseline of the framed control that
  // SameLine() puts beside it.
  ImGui::AlignTextToFramePadding();
  plain_label(text, tokens.text);
  ImGui::SameLine();
}

// Options that flow on and wrap when the page is full.
class OptionFlow {
 public:
  // `left` is the width already taken on the first line, here by the row's label.
  explicit OptionFlow(float left) : used_(left) {}
  bool option(std::string_view text, bool selected) {
    const float w = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 16.0f;
    // With 300 used, an option 80 wide makes 380, past 360, and wraps; one 60 wide just fits. The
    // test for used_ > 0 lets an option wider than the page stand at the start of a line.
    if (used_ + w > kPageWidth && used_ > 0) {
      used_ = 0;
    } else if (!first_) {
      // Skipped for the first option, because row_label() has already called SameLine(), and after
      // a wrap, where leaving it out is what starts the new line.
      ImGui::SameLine();
    }
    first_ = false;
    used_ += w + ImGui::GetStyle().ItemSpacing.x;
    return selectable_label(text, selected);
  }

 private:
  float used_;
  bool first_ = true;
};

// One on/off row: `label` is the English text given to tr() when drawn, and `field` picks the bool
// in Prefs that the row shows.
struct Switch {
  std::string_view label;
  std::string_view command;
  bool engine::Prefs::*field;
};

// Rows appear in this order. Keep the array size equal to the number of entries: a spare element
// would hold a null `field`, which the loop in preferences_toggles() dereferences.
constexpr std::array<Switch, 6> kSwitches = {{
    {"Keep tool selected after use", "pref.keepTool", &engine::Prefs::keep_tool},
    {"Highlight layers on hover", "pref.highlightHover", &engine::Prefs::highlight_on_hover},
    {"Rename duplicated layers", "pref.renameDuplicates", &engine::Prefs::rename_duplicates},
    {"Show dimensions on objects", "pref.showDimensions", &engine::Prefs::show_dimensions},
    {"Use number keys for opacity", "pref.numberKeysOpacity", &engine::Prefs::number_keys_opacity},
    {"Reduce motion", "pref.reduceMotion", &engine::Prefs::reduce_motion},
}};

}  // namespace

// Equality that ignores case for A to Z only, so a stored "dark" matches the label "Dark". Other
// bytes must match exactly, whatever the locale.
bool option_selected(std::string_view stored, std::string_view option) {
  if (stored.size() != option.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (lower(stored[i]) != lower(option[i])) return false;
  }
  return true;
}

void preferences_toggles(EditorApp& app, Rgba note_colour) {
  // A copy, so a command run halfway down the page can't change what the later rows show; its
  // effect appears in the next frame.
  const engine::Prefs prefs = app.engine.prefs;
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  body_width(kPageWidth);

  // Clicked rows are collected here and their commands run once the whole group is drawn. The
  // views stay valid because they point into kSwitches.
  std::vector<std::string_view> noted;
  for (const Switch& s : kSwitches) {
    if (check_row(prefs.*s.field, tr(s.label))) noted.push_back(s.command);
  }
  if (app.host.system_reduce_motion && app.host.system_reduce_motion()) {
    plain_label(tr("Your system asks for reduced motion: animations stay off."), note_colour);
  }
  for (std::string_view command : noted) (void)app.run_command(command, no_args());

  // Only a program that can register the invite-link opener offers the
  // switch; it shows the choice once made, else what an installed copy does
  // by itself.
  if (const platform::UrlProtocolRegistrar* registrar = app.engine.url_protocol.get()) {
    // Without a stored choice, installed() decides. If that gives true, a click sends "on": false,
    // so the command gets the opposite of what the row showed, not a bare toggle.
    const bool on = prefs.invite_links.value_or(registrar->installed());
    if (check_row(on, tr("Open invite links in tallowbay UI"))) {
      (void)app.run_command("collab.registerLinks", json::Value(json::Object{{"on", json::Value(!on)}}));
    }
  }

  row_label(tr("Your name in comments"), tokens);
  if (auto name = text_field(widget_id("pref_user_name"), prefs.user_name, 160.0f, tr("You"))) {
    (void)app.run_command("pref.userName", json::Value(json::Object{{"name", json::Value(*name)}}));
  }

  row_label(tr("Server for online sharing"), tokens);
  {
    if (auto url = plain_text_field(widget_id("pref_publish_server"), prefs.publish_server, 220.0f,
                                    tr("Server for online sharing"))) {
      (void)app.run_command("pref.publishServer", json::Value(json::Object{{"url", json::Value(*url)}}));
    }
    ImGui::SameLine();
    // Reset is live only while the stored server differs from the default, and the click is
    // checked against the same flag. It sends the same command as the field, but without a url.
    const bool differs = prefs.publish_server != engine::kDefaultPublishServer;
    const ItemResponse reset = button(tr("Reset"), false, differs);
    if (reset.hovered) show_tooltip(tr("Back to the tallowbay UI server"));
    if (reset.clicked && differs) (void)app.run_command("pref.publishServer", no_args());
  }
  if (prefs.publish_server.empty()) {
    plain_label(tr("Online sharing is off: files are shared on the local network only."), note_colour);
  }

  row_label(tr("Nudge amount"), tokens);
  {
    // drag_f64() edits these locals in place; the preferences change only through the command
    // below.
    double small = prefs.nudge_small, big = prefs.nudge_big;
    bool changed = drag_f64(widget_id("pref_nudge_small"), small, 0.1, 100.0, 70.0f, tr("Nudge amount"));
    ImGui::SameLine();
    // The call stands left of `|| changed` on purpose: the other way round, a change in the first
    // field would short-circuit and leave this field undrawn for that frame.
    changed = drag_f64(widget_id("pref_nudge_big"), big, 1.0, 1000.0, 70.0f, tr("Big nudge")) || changed;
    // Both amounts go out together: dragging the small one from 1 to 2 with the big one at 10
    // sends 2 and 10.
    if (changed) {
      (void)app.run_command("pref.nudge",
                            json::Value(json::Object{{"small", json::Value::f64_or_null(small)}, {"big", json::Value::f64_or_null(big)}}));
    }
  }

  row_label(tr("Theme"), tokens);
  {
    struct Theme {
      std::string_view label, command;
    };
    static constexpr Theme kThemes[] = {
        {"Light", "view.themeLight"}, {"Dark", "view.themeDark"}, {"System", "view.themeSystem"}};
    for (std::size_t i = 0; i < std::size(kThemes); ++i) {
      if (i > 0) ImGui::SameLine();
      // The untranslated label doubles as the value compared with the stored theme, so rewording a
      // label in kThemes would lose its selection mark.
      if (selectable_label(tr(kThemes[i].label), option_selected(prefs.theme, kThemes[i].label))) {
        (void)app.run_command(kThemes[i].command, no_args());
      }
    }
  }

  row_label(tr("Language"), tokens);
  {
    // The cursor position includes the window padding, which kPageWidth does not. With the cursor
    // at 120 and a padding of 20, the label has used 100 of the 360.
    OptionFlow flow(ImGui::GetCursorPosX() - ImGui::GetStyle().WindowPadding.x);
    // Filled while the options are drawn and acted on after the loop, so the language command
    // doesn't run in the middle of the list.
    std::optional<std::string> chosen;
    if (flow.option(tr("System"), option_selected(prefs.language, "system"))) chosen = "system";
    for (const Language& language : language_table()) {
      if (flow.option(language.native_name, option_selected(prefs.language, language.code))) {
        chosen = std::string(language.code);
      }
    }
    if (chosen) {
      (void)app.run_command("pref.language", json::Value(json::Object{{"language", json::Value(*chosen)}}));
      if (app.host.wake) app.host.wake();
    }
  }
  // Looks up the language actually in use, not the stored preference, which may be "system" and
  // then names no table entry itself.
  const Language& in_use = language_table()[current_language()];
  if (in_use.draft) {
    wrapped_label(fill_placeholders(tr("{language}: draft translation, waiting for a native speaker's review."),
                                    {{"language", std::string(in_use.native_name)}}),
                  note_colour);
  }
}

}  // namespace sketvane::ui
