/*
 * Draws the code connect form for the component behind the inspected layer and turns what the user
 * does into `codeConnect.set` and `codeConnect.remove` commands. The owner and the link are looked
 * up afresh on each call: no owner draws nothing, no link draws the header and a hint, and a link
 * draws the status row, the fields and the template. An edit is first parked in one optional and
 * run as a command after the last widget, so the widgets of a frame show the same link.
 */
#include "ui/dev_mode/code_connect_form.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "engine/codegen/codegen.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/dev_mode/code_section.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/section_panel/row_cursor.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

constexpr Rgba kWhite = hex(0xFFFFFF);

// The one field change of a frame; a later one replaces an earlier one.
struct PendingField {
  // Views a string literal such as "importPath", so it stays valid until the command is built; the
  // text is owned because the widget's result is gone by then.
  std::string_view key;
  std::string text;
};

void connected_row(const UiTokens& tokens, const doc::CodeLink& link) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // Reserves the row's 26 points in the layout. What follows is painted straight onto the draw
  // list, which doesn't move the cursor.
  ImGui::Dummy({width, 26.0f});
  const float cy = at.y + 13.0f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::string_view label = tr("Connected");
  const KitFont badge_font = semibold_font(10.0f);
  const float w = text_width(label, badge_font), h = badge_font.size;
  // With a font size of 10 the badge runs from cy - 7 to cy + 7; the label has 5 points of room on
  // either side.
  const Rect badge{at.x + 16.0f, cy - h / 2 - 2.0f, at.x + 16.0f + w + 10.0f, cy - h / 2 - 2.0f + h + 4.0f};
  dl->AddRectFilled({badge.min_x, badge.min_y}, {badge.max_x, badge.max_y}, token_colour(tokens, 22), 4.0f);
  paint_text_left(dl, label, badge_font, kWhite, badge.min_x + 5.0f, (badge.min_y + badge.max_y) / 2, badge.max_x);
  const std::string from = link.import_path.empty()
                               ? link.name
                               : tr_fill("{name} from {path}", {{"name", link.name}, {"path", link.import_path}});
  const float from_x = badge.max_x + 8.0f, from_right = at.x + width - 16.0f;
  const KitFont body = ui_font(11.0f);
  paint_text_left(dl, fit_label(from, std::max(from_right - from_x, 0.0f), body), body, tokens.text_secondary, from_x,
                  cy, from_right);
  // Painted text is unknown to assistive technology, so the row publishes a node itself, with the
  // full name and path even where the painted text was fitted to less room.
  A11yNode node;
  node.id = widget_id("code_connect_status");
  node.role = A11yRole::Status;
  node.bounds = {at.x, at.y, at.x + width, at.y + 26.0f};
  node.label = std::string(label);
  node.description = tr_fill("Connected to code: {from}", {{"from", from}});
  a11y_publish(memory(), std::move(node));
}

void code_connect_fields_row(doc::NodeId owner, std::string_view language, const doc::CodeLink& link,
                             float field_width, std::optional<PendingField>& pending) {
  // Owner and language, as in "42/react", keep the fields of two links apart, so that editing
  // state is not carried over when the selection or the language changes.
  const std::string key = std::to_string(owner) + "/" + std::string(language);
  section_panel::RowCursor row(32.0f);
  row.place(24.0f);
  if (auto text = text_field(item_id("code_connect_import", key), link.import_path, field_width, tr("Import path"))) {
    pending = PendingField{"importPath", std::move(*text)};
  }
  row.advance();
  row.place(24.0f);
  if (auto text = text_field(item_id("code_connect_name", key), link.name, field_width, tr("Component name"))) {
    pending = PendingField{"name", std::move(*text)};
  }
}

}  // namespace

void code_connect_form(EditorApp& app, const doc::Document& document, doc::NodeId id, std::uint8_t language) {
  const std::optional<doc::NodeId> owner = engine::code_connect_owner(document, id);
  if (!owner) return;
  const UiTokens tokens = ui_tokens(memory());
  // Caps the index at the last language before the cast: 9 becomes 5, Compose.
  const auto lang = static_cast<engine::CodeLanguage>(std::min<std::uint8_t>(language, 5));
  const std::string_view name = engine::code_language_key(lang);
  // Relies on the enum's order: CSS and HTML come before React and have no component to link to.
  const bool connectable = lang >= engine::CodeLanguage::React;
  const std::optional<doc::CodeLink> link = engine::code_link_for(document, id, lang);
  separator();
  std::vector<SectionAction> actions;
  if (link) {
    actions.push_back({.icon = Icon::Minus, .tooltip = std::string(tr("Disconnect from code"))});
  } else if (connectable) {
    actions.push_back({.icon = Icon::Plus, .tooltip = std::string(tr("Connect to code"))});
  }
  const bool clicked = section_header(tr("Connect to code"), !link, actions).has_value();
  // The arguments both commands share. The id is the owner's, so a selected instance changes its
  // main component.
  const json::Object base{{"id", json::Value(*owner)}, {"language", json::Value(name)}};
  if (!link) {
    // `link` was read before this command, so the hint is still drawn in this frame and the fields
    // appear with the next call.
    if (clicked) (void)run_command(app, "codeConnect.set", json::Value(base));
    hint_text(connectable ? tr("Link this component to its code component: instances then show your real snippet "
                               "with their values.")
                          : tr("Choose React, Leptos, SwiftUI or Compose above to connect this component to its code."),
              tokens.text_secondary);
    return;
  }
  // Leaves at once after the removal, because the rows below would draw a link that is gone.
  if (clicked) {
    (void)run_command(app, "codeConnect.remove", json::Value(base));
    return;
  }
  connected_row(tokens, *link);
  list_row(tr("Import path"), tr("Name"));
  // Two equal columns: 300 points of room give (300 - 72) / 2 = 114 each, and below 152 the width
  // stays at 40.
  const float field_width = std::max((ImGui::GetContentRegionAvail().x - 32.0f - 8.0f - 32.0f) / 2, 40.0f);
  std::optional<PendingField> pending;
  code_connect_fields_row(*owner, name, *link, field_width, pending);
  list_row(tr("Template"), std::nullopt);
  // Uses the id under which `inspect_code_text` looks for a held template, which is how the Code
  // section previews the text while it is typed.
  if (auto text = text_area(code_connect_template_id(*owner, name), link->template_text,
                                      "<Button size={size}>{label}</Button>", 3)) {
    pending = PendingField{"template", std::move(*text)};
  }
  hint_text(tr("{property} is its value; {property ? \"a\" : \"b\"} picks a string. Other {…} stays as written."),
            tokens.text_secondary);
  if (pending) {
    json::Object args = base;
    // Only the changed field joins the id and language; the link's other fields are not sent.
    args.insert(pending->key, json::Value(pending->text));
    const std::optional<json::Value> result = run_command(app, "codeConnect.set", json::Value(std::move(args)));
    // Points into `result`, which therefore has to outlive the loop below.
    const json::Value* unknown = result && result->is_object() ? result->find("unknown") : nullptr;
    if (unknown && unknown->is_array() && !unknown->as_array().empty()) {
      std::string names;
      for (const json::Value& n : unknown->as_array()) {
        const std::optional<std::string_view> text = n.if_string();
        if (!text) continue;
        if (!names.empty()) names += ", ";
        names += *text;
      }
      app.set_notice(tr_fill("Not properties, kept as written: {names}", {{"names", names}}));
    }
  }
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
