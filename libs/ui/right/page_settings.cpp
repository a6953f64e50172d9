/*
 * Draws the settings column for a page and carries edits out of it. page_settings stacks the
 * sections top to bottom from one document snapshot, which the row helpers read and never write
 * to. A typed background goes through background_colour_text to the page.setBackground command,
 * while the swatch, the profile menu and the variables button leave their request in app.ui. The
 * count functions decide which section headers are flagged as empty and which number the variables
 * button shows.
 */
#include "ui/right/page_settings.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "doc/tree/document.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/export_actions.hpp"
#include "ui/export_panel/export_section.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Reads the cursor without moving it, so it has to be called before the Dummy that claims the same
// space.
Rect here(float width, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  return {at.x, at.y, at.x + width, at.y + height};
}

// Counts the items whose id is the `local` id of no import record. An item is compared with the
// records until one matches, so the work grows with items times records. With V:1, V:2, V:3 and
// records for V:1 and V:3, the result is 1.
template <class Items>
std::size_t count_local(const Items& items, const std::vector<doc::ImportedRecord>& imported) {
  return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const auto& item) {
    return std::none_of(imported.begin(), imported.end(),
                        [&](const doc::ImportedRecord& r) { return r.local == item.id; });
  }));
}

std::string_view profile_text(doc::ColorProfile profile) {
  return profile == doc::ColorProfile::DisplayP3 ? "Display P3" : "sRGB";
}

void background_row(EditorApp& app, const doc::Document& document) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The active tab's page wins; the document's own current page serves when no tab is active.
  const doc::Color colour = page_background(document, tab ? tab->page : document.current_page);
  right::PropertyRow row;
  row.next(16.0f);
  {
    // The swatch opens the colour picker on the page background.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({at.x, at.y + 4.0f});
    // The alpha moves from the colour to the paint's opacity: {1, 0, 0, 0.5} becomes an opaque red
    // at opacity 0.5.
    const doc::Paint paint{.kind = doc::SolidPaint{doc::Color{colour.r, colour.g, colour.b, 1.0f}},
                           .opacity = colour.a};
    if (color_swatch(widget_id("pagebg_swatch"), paint, 16.0f, true).clicked) {
      app.ui.color_target = ColorTarget{ColorTarget::PageBackground{}};
    }
  }
  row.next(96.0f);
  const Rect field = here(96.0f, 24.0f);
  ImGui::Dummy({96.0f, 24.0f});
  // The field shows six digits without the alpha, yet eight typed digits are accepted: 11223380 is
  // sent as #11223380. Text that reads as no colour runs no command, so the page keeps its
  // background.
  if (const std::optional<std::string> typed =
          text_edit(widget_id("pagebg"), colour.to_hex_rgb(), field, "", tr("Page background"))) {
    if (const std::optional<std::string> text = background_colour_text(*typed)) {
      (void)app.run_command("page.setBackground", base::json::Value(base::json::Object{{"color", base::json::Value(*text)}}));
    }
  }
  row.next(40.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({at.x, at.y + 5.0f});
  (void)small_label("100 %", ui_tokens(memory()).text);
}

// A profile chosen in the menu waits in the window's state for the colour
// profile dialog, which asks whether to convert the colours and applies it.
void profile_row(EditorApp& app, const doc::Document& document) {
  right::PropertyRow row;
  row.next(140.0f);
  ImGui::PushID("color_profile");
  const std::string_view shown = profile_text(document.color_profile);
  const ItemResponse response = dropdown(shown, 140.0f);
  describe_combo(memory(), response, tr("Color profile"), shown, is_popup_open(response));
  show_popup(popup_below(response), [&] { color_profile_menu(document.color_profile, app.ui.colour_profile_choice); });
  ImGui::PopID();
}

void local_variables_row(EditorApp& app, const doc::Document& document) {
  right::PropertyRow row;
  row.next(200.0f);
  const std::string text =
      tr_fill("Open variables ({count})", {{"count", std::to_string(local_variable_count(document))}});
  const ItemResponse response = dropdown(text, 200.0f, DropdownIcon{Icon::Styles});
  describe_button(memory(), response, text);
  if (response.clicked) open_variables_window(app.ui.variables_window);
}

}  // namespace

doc::Color page_background(const doc::Document& document, std::optional<doc::NodeId> page) {
  // An absent id, an id without a node and a node of another kind all end at the default. It is
  // taken from a fresh Page, so it follows the value that type starts with.
  const doc::Node* node = page ? document.node(*page) : nullptr;
  if (const auto* p = node ? node->as<doc::NodeKind::Page>() : nullptr) return p->background;
  return doc::kinds::Page{}.background;
}

std::optional<std::string> background_colour_text(std::string_view typed) {
  const std::optional<doc::Color> colour = doc::Color::from_hex(typed);
  if (!colour) return std::nullopt;
  return colour->to_hex();
}

std::size_t local_variable_count(const doc::Document& document) {
  return count_local(document.variables.variables, document.libraries->variables);
}

std::size_t local_style_count(const doc::Document& document) {
  return count_local(document.styles, document.libraries->styles);
}

void color_profile_menu(doc::ColorProfile current, std::optional<doc::ColorProfile>& pending) {
  for (const doc::ColorProfile profile : {doc::ColorProfile::Srgb, doc::ColorProfile::DisplayP3}) {
    if (!menu_item(profile_text(profile))) continue;
    // Picking the current profile does not clear `pending`: a request already waiting there stays.
    if (profile != current) pending = profile;
    // ImGui closes the popup being drawn, so this menu has to run between BeginPopup and EndPopup.
    ImGui::CloseCurrentPopup();
  }
}

void page_settings(EditorApp& app, const engine::DocHandle& handle) {
  const doc::Document& document = *handle;
  section_header(tr("Page"), false, {});
  background_row(app, document);
  right::vertical_space(8.0f);
  separator();
  section_header(tr("Color profile"), false, {});
  profile_row(app, document);
  right::vertical_space(8.0f);
  separator();
  section_header(tr("Local variables"), local_variable_count(document) == 0, {});
  local_variables_row(app, document);
  right::vertical_space(8.0f);
  separator();
  section_header(tr("Local styles"), local_style_count(document) == 0, {});
  local_styles_list(app, handle);
  separator();
  export_panel::export_page_button(app, document, export_panel::shown_page(app));
}

}  // namespace sketvane::ui
