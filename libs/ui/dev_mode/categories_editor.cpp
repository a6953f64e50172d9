/*
 * Edits the active document's annotation categories and supplies the category menus, including the
 * one used for a layer's annotations. Changes to categories are gathered as one pending command
 * and run after the rows are drawn, while the canvas filter is view state that its menu changes in
 * place, without a command. The filter names a category by id only, so it can outlast that
 * category, and the functions that look the id up handle a missing one.
 */
#include "ui/dev_mode/categories_editor.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.hpp"
#include "engine/devmode/annotations.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/screen_color.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

// The pointer leads into the span's own elements and is valid only as long as they are; null means
// that the id is not among them.
const doc::AnnotationCategory* shown_category(std::span<const doc::AnnotationCategory> categories,
                                              std::string_view id) {
  for (const doc::AnnotationCategory& c : categories)
    if (c.id == id) return &c;
  return nullptr;
}

Rgba screen(doc::Color c) { return to_screen_color(memory(), c); }

// The marked cell is found by comparing to_hex_rgb of both colours, whereas the command and the
// cell's id use to_hex.
void colour_palette(const doc::AnnotationCategory& category, std::optional<PendingCommand>& pending) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::string current = category.color.to_hex_rgb();
  std::size_t i = 0;
  for (const doc::Color& p : engine::annotation_category_palette()) {
    // Each cell but the first continues the line, so cells follow at steps of 18 + 6 = 24 points.
    if (i > 0) ImGui::SameLine(0.0f, 6.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({18.0f, 18.0f});
    // Snaps the corner to steps of 1/32 point: 10.01 times 32 is 320.32, which rounds to 320 and
    // gives 10.0.
    const float x = std::round(at.x * 32) / 32, y = std::round(at.y * 32) / 32;
    const Rect cell{x, y, x + 18.0f, y + 18.0f};
    const std::string hex = p.to_hex();
    const ItemResponse response = sense_area(cell, item_id("cat_palette", hex));
    A11yNode node = a11y_node_for(response, A11yRole::Button, hex);
    node.toggled = p.to_hex_rgb() == current;
    a11y_publish(memory(), std::move(node));
    dl->AddRectFilled({cell.min_x, cell.min_y}, {cell.max_x, cell.max_y}, screen(p), 4.0f);
    if (p.to_hex_rgb() == current) {
      // The ring lies 2 points outside the cell and so fits into the 6-point gap to its
      // neighbours.
      dl->AddRect({cell.min_x - 2, cell.min_y - 2}, {cell.max_x + 2, cell.max_y + 2}, kLinkBlue, 5.0f, 0, 1.5f);
    }
    if (response.clicked) {
      pending = PendingCommand{"annotation.editCategory",
                               json::Object{{"id", json::Value(category.id)}, {"color", json::Value(hex)}}};
      ImGui::CloseCurrentPopup();
    }
    ++i;
  }
}

// One category's row; what it asks for goes into `pending`.
void category_row(const doc::AnnotationCategory& c, std::optional<PendingCommand>& pending, const UiTokens& tokens) {
  // From the left the row holds the swatch at 16 to 32 points and the name from 40. The name ends
  // 46 points before the right edge and the delete button begins 35 before it, so their click
  // areas do not meet.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  const Rect row{at.x, at.y, at.x + width, at.y + 30.0f};
  ImGui::Dummy({width, 30.0f});
  const float cy = (row.min_y + row.max_y) / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();

  const Rect swatch{row.min_x + 16.0f, cy - 8.0f, row.min_x + 32.0f, cy + 8.0f};
  const ItemResponse pick = sense_area(swatch, item_id("cat_color", c.id));
  A11yNode node = a11y_node_for(pick, A11yRole::Button, c.name);
  node.value = c.color.to_hex();
  node.description = std::string(tr("Colour"));
  a11y_publish(memory(), std::move(node));
  if (pick.hovered) show_tooltip(tr("Colour"));
  dl->AddRectFilled({swatch.min_x, swatch.min_y}, {swatch.max_x, swatch.max_y}, screen(c.color), 4.0f);
  if (pick.hovered) {
    dl->AddRect({swatch.min_x - 2, swatch.min_y - 2}, {swatch.max_x + 2, swatch.max_y + 2}, tokens.border_strong, 5.0f,
                0, 1.0f);
  }
  // The palette writes to the same `pending` as the row, so a chosen colour is run by the caller
  // along the same path as a rename.
  show_popup(popup_below(pick), [&] { colour_palette(c, pending); });

  const Rect name_rect{row.min_x + 40.0f, row.min_y + 3.0f, row.max_x - 46.0f, row.max_y - 3.0f};
  if (const std::optional<std::string> typed =
          editable_label(item_id("cat_name", c.id), c.name, name_rect, LabelFont{.size = 11.0f}, c.name)) {
    // `trimmed` is a view into `typed`, which is why the command gets its own string. A blank name
    // is ignored and the category keeps its old one; " Notes " typed over "Notes" is no change and
    // makes no command.
    const std::string_view trimmed = base::utf8::trim_white_space(*typed);
    if (!trimmed.empty() && trimmed != c.name) {
      pending = PendingCommand{"annotation.editCategory",
                               json::Object{{"id", json::Value(c.id)}, {"name", json::Value(std::string(trimmed))}}};
    }
  }
  const float dx = row.max_x - 24.0f;
  if (icon_button_at({dx - 11, cy - 11, dx + 11, cy + 11}, item_id("cat_del", c.id), Icon::Minus,
                     tr("Delete category (its annotations stay)"))) {
    pending = PendingCommand{"annotation.removeCategory", json::Object{{"id", json::Value(c.id)}}};
  }
}

}  // namespace

// With the categories "Category 1" and "Review", 1 is taken and 2 is free, so the result is
// "Category 2". Gaps are filled: a free lower number is used before a higher one.
std::string new_category_name(std::span<const doc::AnnotationCategory> categories) {
  for (std::size_t i = 1; i <= categories.size() + 1; ++i) {
    const std::string name = "Category " + std::to_string(i);
    if (!engine::find_annotation_category(categories, name)) return name;
  }
  // Reached when single categories block two names each. One category with the id "Category 1" and
  // the name "Category 2" takes both of the names tried for a list of one.
  return {};
}

std::string annotation_filter_label(const CanvasAnnotationFilter& filter,
                                    std::span<const doc::AnnotationCategory> categories) {
  if (std::holds_alternative<ShowUncategorised>(filter)) return std::string(tr("No category"));
  if (const auto* one = std::get_if<ShowCategory>(&filter)) {
    if (const doc::AnnotationCategory* c = shown_category(categories, one->id)) return std::string(tr(c->name));
  }
  return std::string(tr("All categories"));
}

// Left stale, the filter would still ask filter_shows for the missing id and hide the other
// annotations, while annotation_filter_label already reads "All categories". The two filters
// without an id cannot go stale and are left alone.
bool reset_stale_filter(CanvasAnnotationFilter& filter, std::span<const doc::AnnotationCategory> categories) {
  const auto* one = std::get_if<ShowCategory>(&filter);
  if (!one || shown_category(categories, one->id)) return false;
  filter = ShowAllAnnotations{};
  return true;
}

// An annotation without a category passes under "all" and "no category", but never under a chosen
// category.
bool filter_shows(const CanvasAnnotationFilter& filter, const std::optional<doc::AnnotationCategory>& category) {
  if (std::holds_alternative<ShowUncategorised>(filter)) return !category;
  if (const auto* one = std::get_if<ShowCategory>(&filter)) return category && category->id == one->id;
  return true;
}

bool category_menu_row(const doc::AnnotationCategory& category, bool marked) {
  const UiTokens tokens = ui_tokens(memory());
  const std::string label = std::string(marked ? kCheckMark : kUncheckedIndent) + category.name;
  const KitFont font = ui_font(11.5f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The row takes the width available, or more when the name needs it. With the text starting at 8
  // points and cut 14 before the right edge, the extra 46 leave 24 points to spare.
  const float width = std::max(ImGui::GetContentRegionAvail().x, std::ceil(text_width(label, font)) + 46.0f);
  const Rect row{at.x, at.y, at.x + width, at.y + 26.0f};
  ImGui::Dummy({width, 26.0f});
  const ItemResponse response = sense_area(row, item_id("cat_menu_row", category.id));
  // The accessible name is the plain category name; the check mark is only part of the painted
  // label, and its meaning is given by `toggled`.
  A11yNode node = a11y_node_for(response, A11yRole::CheckMenuItem, category.name);
  node.toggled = marked;
  a11y_publish(memory(), std::move(node));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (row.min_y + row.max_y) / 2;
  if (response.hovered) dl->AddRectFilled({row.min_x, row.min_y}, {row.max_x, row.max_y}, kLinkBlue, 5.0f);
  paint_text_left(dl, label, font, response.hovered ? hex(0xFFFFFF) : tokens.text, row.min_x + 8.0f, cy,
                  row.max_x - 14.0f);
  // The dot reaches from 11.5 to 2.5 points before the right edge, clear of the text, which ends
  // at 14.
  dl->AddCircleFilled({row.max_x - 7.0f, cy}, 4.5f, screen(category.color), 16);
  return response.clicked;
}

void canvas_annotation_filter_menu(CanvasAnnotationFilter& filter,
                                   std::span<const doc::AnnotationCategory> categories) {
  // The choice is held back until all rows are drawn, because `one` points into `filter`.
  // Assigning a new filter inside the loop could destroy the id that the following rows are still
  // compared with.
  std::optional<CanvasAnnotationFilter> chosen;
  if (check_menu_item(std::holds_alternative<ShowAllAnnotations>(filter), tr("All categories"))) {
    chosen = ShowAllAnnotations{};
  }
  if (check_menu_item(std::holds_alternative<ShowUncategorised>(filter), tr("No category"))) {
    chosen = ShowUncategorised{};
  }
  const auto* one = std::get_if<ShowCategory>(&filter);
  for (const doc::AnnotationCategory& c : categories) {
    if (category_menu_row(c, one && one->id == c.id)) chosen = ShowCategory{c.id};
  }
  if (chosen) {
    filter = std::move(*chosen);
    ImGui::CloseCurrentPopup();
  }
}

std::optional<json::Value> annotation_category_menu(const std::optional<std::string>& current,
                                                    std::span<const doc::AnnotationCategory> categories) {
  std::optional<json::Value> chosen;
  // JSON null is a real choice here, unlike the empty optional returned on frames without a click.
  if (check_menu_item(!current, tr("No category"))) chosen = json::Value(nullptr);
  for (const doc::AnnotationCategory& c : categories) {
    // A `current` id that matches no category marks no row, not even "No category".
    if (category_menu_row(c, current && *current == c.id)) chosen = json::Value(c.id);
  }
  if (chosen) ImGui::CloseCurrentPopup();
  return chosen;
}

void annotation_categories_editor(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  const UiTokens tokens = ui_tokens(memory());
  // The handle is kept in a local for as long as the span taken from its document is in use.
  const engine::DocHandle document = tab->document;
  const std::span<const doc::AnnotationCategory> categories = doc::annotation_categories_or_default(*document);
  std::optional<PendingCommand> pending;

  separator();
  // The click is only remembered here. The new category is requested after the rows, so it wins
  // over a request a row made in the same frame.
  const bool add = section_header(tr("Annotations"), false,
                                  {SectionAction{.icon = Icon::Plus, .tooltip = std::string(tr("Add a category"))}})
                       .has_value();
  // A reference to the live state: a choice in the popup takes effect at once. `label` was made
  // before the popup is drawn, so the field shows the new choice from the next frame on.
  CanvasAnnotationFilter& filter = app.ui.dev_mode.canvas_annotation_filter;
  const std::string label = annotation_filter_label(filter, categories);
  dropdown_popup_row(
      32.0f, 4.0f, widget_id("annot_filter"),
      [&](float width) {
        DropdownLead lead = DropdownIcon{Icon::Comment};
        if (const auto* one = std::get_if<ShowCategory>(&filter)) {
          const doc::AnnotationCategory* c = shown_category(categories, one->id);
          // A filter whose category is gone gets no lead at all; the comment icon stays for the
          // two filters that name no category.
          lead = c ? DropdownLead(DropdownColorDot{screen(c->color)}) : DropdownLead(DropdownNone{});
        }
        const ItemResponse field = dropdown(label, width, lead);
        describe_combo(memory(), field, tr("Annotations shown on the canvas"), label, is_popup_open(field));
        if (field.hovered) show_tooltip(tr("Annotations shown on the canvas"));
        return field;
      },
      [&] { canvas_annotation_filter_menu(filter, categories); });
  list_row(tr("Categories"), std::nullopt);
  for (const doc::AnnotationCategory& c : categories) category_row(c, pending, tokens);
  if (add) {
    pending = PendingCommand{"annotation.addCategory",
                             json::Object{{"name", json::Value(new_category_name(categories))}}};
  }
  // Waits until the rows are done, since they read the categories this command may change.
  run_pending(app, pending);
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
