// The main column of the "Local variables" window: the search row, the
// header line that says where the collection comes from, and the table of
// the collection's variables by mode (only the rows in view are laid out),
// with the "+ Create variable" button under the last row.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "base/utf8.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/variables_panel/variables_panel_p.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::vars {

namespace json = base::json;

namespace {

// Draws the main column in one pass from collection_view, which picks the source and collection
// out of f.state and draws the search field, the header line and then the scrolling table.
// variables_table has place_rows give every row a position first, reserves the full content size,
// and only then draws the mode headings and the rows that meet the view. Positions from place_rows
// count from the top of the content; adding the cursor position taken before reserving turns them
// into screen positions. Edits go out as engine commands, while the rename under way, the
// selection and the search text live in f.state and carry over between frames.
constexpr float kSearchRow = 40.0f;
constexpr float kHeaderRow = 32.0f;
constexpr float kGroupHeading = 28.0f;
constexpr float kVariableRow = 36.0f;
// 44 points in all: the first 8 are the gap variables_table leaves between the last row and the
// button.
constexpr float kCreateRow = 8.0f + 24.0f + 12.0f;

// Each pair holds the label to translate, which also seeds the new variable's name, and the type
// string sent to "variable.create".
constexpr std::string_view kNewVariableTypes[][2] = {
    {"Color", "color"}, {"Number", "number"}, {"String", "string"}, {"Boolean", "boolean"}};

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Matches ids over the whole list before trying any name, so a collection whose name happens to
// equal another one's id cannot hide it. Among equal names the first wins; null means neither
// matched.
const doc::Collection* find_in_all(const doc::Variables& all, std::string_view key) {
  for (const doc::Collection& c : all.collections)
    if (c.id == key) return &c;
  for (const doc::Collection& c : all.collections)
    if (c.name == key) return &c;
  return nullptr;
}

// Content of the "+ Create variable" popup. The choice runs a command and then hands over to the
// rename state, so the new row appears with its name ready for typing.
void new_variable_menu(Frame& f, const doc::Collection& collection) {
  for (const auto& entry : kNewVariableTypes) {
    const std::string label(tr(entry[0]));
    if (!menu_item(label)) continue;
    ImGui::CloseCurrentPopup();
    // The name is built from the translated label against the first source's variables, so
    // f.sources must not be empty here.
    const std::string name = new_variable_name(label, f.sources.front().variables, collection.id);
    const std::optional<json::Value> result = f.app.run_command(
        "variable.create", json::Value(json::Object{{"collection", json::Value(collection.id)},
                                                    {"name", json::Value(name)},
                                                    {"type", json::Value(entry[1])}}));
    // A command without a result, or one without a string id, leaves nothing to rename. The check
    // for "variable.update" is there because committing the name runs that command.
    const json::Value* id = result ? result->find("id") : nullptr;
    if (id && id->is_string() && command_available("variable.update"))
      start_rename(f.state, RenameTarget{RenameTarget::Variable{std::string(id->as_string())}});
  }
}

// Where the rows, their group headings and what follows them lie, from the
// top of the table's content; computed for every row, drawn only in view.
struct RowPlace {
  // Top of the row itself, below its heading if it has one.
  float top = 0;
  bool heading = false;  // a group heading comes first, 28 points above
};

// Walks the rows in their given order, adding 36 for each row and 28 more before a heading. Rows
// with the groups "", "A", "A", "B" get the tops 32, 96, 132 and 196, and `end` becomes 232.
// Without rows, `end` is 32, the bottom of the header row. The tops always ascend, which the
// search and the early exit in variables_table depend on.
std::vector<RowPlace> place_rows(std::span<const doc::Variable* const> rows, float& end) {
  std::vector<RowPlace> out;
  out.reserve(rows.size());
  float y = kHeaderRow;
  std::string_view previous;
  for (const doc::Variable* v : rows) {
    const std::string_view group = group_of(v->name);
    RowPlace place;
    // Only the row directly before is compared, so the rows of a group must arrive together: "A",
    // "", "A" would give two "A" headings.
    if (!group.empty() && group != previous) {
      place.heading = true;
      y += kGroupHeading;
    }
    previous = group;
    place.top = y;
    y += kVariableRow;
    out.push_back(place);
  }
  end = y;
  return out;
}

// Draws the mode names over their value columns. `locked` turns off everything that changes modes:
// renaming, the mode menu and the add button.
void header_row(Frame& f, const doc::Collection& collection, bool locked, const Rect& row) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (row.min_y + row.max_y) * 0.5f;
  text_at(dl, row.min_x + 16.0f, cy, f.tokens.text_secondary, tr("Name"));
  for (std::size_t i = 0; i < collection.modes.size(); ++i) {
    const doc::Mode& mode = collection.modes[i];
    // variable_row uses the same formula for its value cells; change both together or the headings
    // no longer stand over their values.
    const float x0 = row.min_x + kNameColumnWidth + kModeColumnWidth * static_cast<float>(i);
    const Rect cell{x0 + 4.0f, row.min_y + 4.0f, x0 + 192.0f, row.max_y - 4.0f};
    const RenameTarget target{RenameTarget::Mode{collection.id, mode.id}};
    // Decided before the pointer is looked at, so a double click below shows plain text for the
    // rest of this frame and the editor from the next one.
    const bool editing = !locked && renaming(f.state, target);
    if (!locked && !editing) {
      // The separator keeps the joined ids distinct: "a" with "bc" and "ab" with "c" would
      // otherwise make the same widget id. The area is not sensed during a rename, leaving the
      // pointer to the text field.
      const ItemResponse r = sense_area(cell, widget_id("vars_mode", collection.id + "\x1f" + mode.id));
      describe_button(memory(), r, mode.name);
      if (r.hovered) fill_rect(dl, cell, f.tokens.bg_hover, 4.0f);
      if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && command_available("variable.renameMode"))
        start_rename(f.state, target);
      if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) open_mode_menu(collection, i);
    }
    if (editing) {
      const Rect editor{x0 + 8.0f, row.min_y + 6.0f, x0 + 188.0f, row.max_y - 6.0f};
      if (const auto typed = rename_in_place(f.state, target, mode.name, editor)) {
        (void)f.app.run_command("variable.renameMode",
                                json::Value(json::Object{{"collection", json::Value(collection.id)},
                                                         {"mode", json::Value(mode.id)},
                                                         {"name", json::Value(*typed)}}));
      }
    } else {
      text_at(dl, x0 + 8.0f, cy, f.tokens.text_secondary, mode.name, kTextSize, nullptr, &cell);
    }
  }
  if (!locked) {
    // The button's centre lies 14 points past the last mode column, so its 24-point square starts
    // 2 points after that column.
    const float cx = row.min_x + kNameColumnWidth + kModeColumnWidth * static_cast<float>(collection.modes.size()) + 14.0f;
    if (icon_button_at({cx - 12.0f, cy - 12.0f, cx + 12.0f, cy + 12.0f}, widget_id("vars_add_mode"), Icon::Plus,
                       tr("Add mode"))) {
      const std::optional<json::Value> result = f.app.run_command(
          "variable.addMode", json::Value(json::Object{{"collection", json::Value(collection.id)},
                                                       {"name", json::Value(unique_mode_name("Mode", collection))}}));
      // As with a new variable, the rename starts only if the command returned an id and the
      // command that would commit the name exists.
      const json::Value* id = result ? result->find("id") : nullptr;
      if (id && id->is_string() && command_available("variable.renameMode"))
        start_rename(f.state, RenameTarget{RenameTarget::Mode{collection.id, std::string(id->as_string())}});
    }
  }
  fill_rect(dl, {row.min_x, row.max_y - 1.0f, row.max_x, row.max_y}, f.tokens.border);
}

// Draws the mark before the name in a 14-point square around (cx, cy). A colour variable shows its
// actual value as a swatch, the other types a fixed sign.
void type_icon(Frame& f, ImDrawList* dl, const VariableSource& source, const doc::Variable& v,
               const doc::Collection& collection, float cx, float cy) {
  const Rect square{cx - 7.0f, cy - 7.0f, cx + 7.0f, cy + 7.0f};
  switch (v.resolved_type) {
    case doc::VariableType::Color: {
      // A swatch needs a mode to read the value in and the full set of variables to look it up in;
      // without either the place stays blank.
      if (collection.modes.empty() || !source.all) break;
      // Looks the value up with the collection's first mode chosen, so the swatch agrees with the
      // first value column. A result that is missing or not a colour draws nothing.
      const auto value = doc::find_variable(*source.all, v.id, {{collection.id, collection.modes.front().id}});
      const auto* colour = value ? std::get_if<doc::VariableValue::Color>(&value->value) : nullptr;
      if (colour) paint_swatch(dl, square, swatch_paint(colour->value));
      break;
    }
    case doc::VariableType::Number: {
      // text_at takes a left edge, so half the measured width is subtracted to centre the sign on
      // cx.
      const float w = text_width("#", 12.0f, semibold_font(12.0f));
      text_at(dl, cx - w * 0.5f, cy, f.tokens.icon, "#", 12.0f, semibold_font(12.0f));
      break;
    }
    case doc::VariableType::String:
      icon_in(f, dl, square, Icon::Text, f.tokens.icon);
      break;
    case doc::VariableType::Boolean:
      // A small switch: a rounded outline 14 by 8 points with a dot in its right half.
      dl->AddRect(ImVec2(cx - 7.0f, cy - 4.0f), ImVec2(cx + 7.0f, cy + 4.0f), f.tokens.icon, 4.0f, 0, 1.2f);
      dl->AddCircleFilled(ImVec2(cx + 3.0f, cy), 2.0f, f.tokens.icon);
      break;
  }
}

// Draws one row: background, type icon, name or name editor, a value cell per mode, and last the
// row's own pointer handling. Rows of a library are read-only, so they get neither a rename nor a
// menu.
void variable_row(Frame& f, const VariableSource& source, const doc::Collection& collection, const doc::Variable& v,
                  const Rect& row) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool local = !source.library;
  const bool inherited = v.extends.has_value();
  // The row is no widget of its own: its cells and its name take the
  // pointer, the row only notes that it lies under it.
  const bool row_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                                  ImGuiHoveredFlags_AllowWhenBlockedByPopup) &&
                           !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
                           ImGui::IsMouseHoveringRect(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y));
  // The row whose variable is open in the details window stays lit without the pointer, which
  // shows what that window is editing.
  const bool highlighted = row_hovered || (local && f.state.editing == v.id);
  if (highlighted) fill_rect(dl, row, f.tokens.bg_hover);
  const float cy = (row.min_y + row.max_y) * 0.5f;
  type_icon(f, dl, source, v, collection, row.min_x + 24.0f, cy);
  const Rect name_cell{row.min_x + 40.0f, row.min_y + 8.0f, row.min_x + 232.0f, row.max_y - 8.0f};
  const RenameTarget target{RenameTarget::Variable{v.id}};
  if (local && renaming(f.state, target)) {
    // Tab from the name goes on to the row's first value.
    if (const auto typed = rename_in_place(f.state, target, v.name, name_cell, kTextSize, FieldChain::InFieldChain)) {
      (void)f.app.run_command("variable.update", json::Value(json::Object{{"variable", json::Value(v.id)},
                                                                          {"name", json::Value(*typed)}}));
    }
  } else {
    // Only the leaf is shown, since the group stands in the heading, but the editor above and the
    // accessibility node both get the full name.
    const std::string_view leaf = leaf_of(v.name);
    text_at(dl, name_cell.min_x, cy, f.tokens.text, leaf, kTextSize, nullptr, &name_cell);
    // The name is what assistive technology and control clients find the
    // row by.
    A11yNode node = a11y_node_for(ItemResponse{.id = child_id(widget_id("vars_row", v.id), "name"),
                                               .rect = name_cell},
                                  A11yRole::ListItem, v.name);
    a11y_publish(memory(), std::move(node));
  }
  for (const doc::Mode& mode : collection.modes) {
    // The index comes from the element's address, so `mode` must stay a reference into the vector;
    // a copy would give a meaningless distance.
    const std::size_t i = static_cast<std::size_t>(&mode - collection.modes.data());
    const float x0 = row.min_x + kNameColumnWidth + kModeColumnWidth * static_cast<float>(i);
    variable_value_cell(f, *source.all, !local, v, collection, mode.id, {x0 + 4.0f, cy - 12.0f, x0 + 192.0f, cy + 12.0f});
  }
  // Comes after the value cells on purpose: a press that one of them took has made an item active
  // by now, and the row then leaves the click alone.
  if (local && row_hovered && !ImGui::IsAnyItemActive()) {
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // The limit of 232 points is the right edge of the name cell, so a double click over the
    // values never renames. Inherited variables cannot be renamed from here.
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && pointer.x < row.min_x + 232.0f && !inherited &&
        command_available("variable.update"))
      start_rename(f.state, target);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) open_variable_menu(v, inherited);
  }
  fill_rect(dl, {row.min_x, row.max_y - 1.0f, row.max_x, row.max_y}, f.tokens.border);
}

}  // namespace

// Lays out and draws the table inside the scroll area that collection_view opened. `rows` must
// already be filtered and ordered, because nothing here sorts or searches.
void variables_table(Frame& f, const VariableSource& source, const doc::Collection& collection,
                     std::span<const doc::Variable* const> rows, float width) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // A collection that extends another has fixed modes, yet still gets the create button further
  // down, which depends on the library alone.
  const bool locked = source.library.has_value() || collection.extends.has_value();
  // Read before the Dummy moves the cursor. It already includes the scroll offset, so everything
  // placed from it moves with the content.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  float rows_end = 0;
  const std::vector<RowPlace> places = place_rows(rows, rows_end);
  // A collection that is merely empty shows no message; only a search that is more than white
  // space does.
  const bool no_match = rows.empty() && !base::utf8::trim_white_space(f.state.search).empty();
  // With no match in a local collection, rows_end is 32, `after` is 68 and `total` is 112, which
  // leaves room for the message and the button.
  const float after = rows_end + (no_match ? kVariableRow : 0.0f);
  const float total = after + (source.library ? 0.0f : kCreateRow);
  // The whole content's size, so that the area scrolls over all of it.
  ImGui::Dummy(ImVec2(width, total));

  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The visible range in the content's own coordinates: after scrolling down by 500 points,
  // view_top is 500.
  const float view_top = window->InnerRect.Min.y - origin.y;
  const float view_bottom = window->InnerRect.Max.y - origin.y;
  const auto in_view = [&](float top, float bottom) { return bottom >= view_top && top <= view_bottom; };

  header_row(f, collection, locked, {origin.x, origin.y, origin.x + width, origin.y + kHeaderRow});
  // The first row in view, found by its place; headings stay right because
  // each row knows whether one comes above it.
  const auto first = std::lower_bound(places.begin(), places.end(), view_top - kVariableRow - kGroupHeading,
                                      [](const RowPlace& p, float y) { return p.top < y; });
  // The search starts 64 points above the view, the height of a row and its heading. With view_top
  // at 500, rows with a top under 436 are skipped unseen, and a few just above the edge are left
  // for the checks below.
  for (auto it = first; it != places.end(); ++it) {
    const float top = it->top;
    // Allows for a heading even where the row has none. Once that would start below the view, so
    // would every later row, because the tops ascend.
    if (top - kGroupHeading > view_bottom) break;
    // `places` and `rows` run in parallel, so the distance from the start is the row's index.
    const doc::Variable& v = *rows[static_cast<std::size_t>(it - places.begin())];
    // Heading and row are tested apart, since at the lower edge a heading can be in view while its
    // row is not.
    if (it->heading && in_view(top - kGroupHeading, top)) {
      const std::string_view group = group_of(v.name);
      text_at(dl, origin.x + 16.0f, origin.y + top - kGroupHeading * 0.5f + 2.0f, f.tokens.text_secondary, group,
              kTextSize, semibold_font());
    }
    if (!in_view(top, top + kVariableRow)) continue;
    // Keeps ImGui ids made inside the row's cells apart from those of other rows.
    ImGui::PushID(v.id.c_str());
    variable_row(f, source, collection, v, {origin.x, origin.y + top, origin.x + width, origin.y + top + kVariableRow});
    ImGui::PopID();
  }
  if (no_match) {
    text_at(dl, origin.x + 16.0f, origin.y + rows_end + kVariableRow * 0.5f, f.tokens.text_secondary,
            tr("No matching variables"));
  }
  if (!source.library) {
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 12.0f, origin.y + after + 8.0f));
    const ItemResponse add = button(tr("+ Create variable"), false, true);
    // Called on every frame, not just after a click, because ImGui shows a popup only while it is
    // submitted.
    show_popup(popup_below(add), [&] { new_variable_menu(f, collection); });
  }
  // Puts the cursor back at the end of the content, where the Dummy had left it, after the button
  // moved it.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + total));
}

// Draws nothing without a source, an explanation with a "Create collection" button without a
// collection, and otherwise the search row above the table.
void collection_view(Frame& f, float width, float height) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const VariableSource* source = selected_source(f.sources, f.state);
  if (!source) return;
  const doc::Collection* collection = f.state.collection ? source_collection(*source, *f.state.collection) : nullptr;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (!collection) {
    ImGui::Dummy(ImVec2(width, 48.0f));
    const std::string text(tr(
        "Variables store reusable values (colours, numbers, strings, booleans) with modes such as Light and Dark."));
    // Capping the width keeps a long text at the clip's left edge: in a column of 400 points w is
    // at most 368, so the text starts 16 points in and is cut on the right.
    const float w = std::min(text_width(text), width - 32.0f);
    const float top = at.y + 48.0f;
    const Rect clip{at.x + 16.0f, top, at.x + width - 16.0f, top + 16.0f};
    text_at(dl, at.x + (width - w) * 0.5f, top + 8.0f, f.tokens.text_secondary, text, kTextSize, nullptr, &clip);
    const std::string label(tr("Create collection"));
    const float bw = text_width(label, kTextSize, semibold_font()) + 24.0f;
    ImGui::SetCursorScreenPos(ImVec2(at.x + (width - bw) * 0.5f, top + 16.0f + 12.0f));
    if (button(label, true, true).clicked) create_collection(f);
    return;
  }

  // Search row.
  const Rect box{at.x + 16.0f, at.y + 8.0f, at.x + 236.0f, at.y + 32.0f};
  fill_rect(dl, box, f.tokens.bg_field, 5.0f);
  const float cy = (box.min_y + box.max_y) * 0.5f;
  icon_in(f, dl, {box.min_x + 7.0f, cy - 6.0f, box.min_x + 19.0f, cy + 6.0f}, Icon::Search, f.tokens.icon);
  const Rect field{box.min_x + 24.0f, box.min_y + 4.0f, box.max_x - 4.0f, box.max_y - 4.0f};
  {
    ImGui::PushID("vars_search");
    std::string buffer = f.state.search;
    ImGui::SetCursorScreenPos(ImVec2(field.min_x, field.min_y));
    // The field is 16 points high, so the padding is (16 - 13) / 2 = 1.5 points above and below
    // the text.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, (field.max_y - field.min_y - 13.0f) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(f.tokens.text));
    ImGui::SetNextItemWidth(field.max_x - field.min_x);
    const std::string hint(tr("Search"));
    // ImGui edits a terminated buffer in place, so at most 255 bytes are copied in. The state is
    // written only when the field reports an edit, so merely drawing it never shortens a longer
    // search.
    char text[256];
    const std::size_t n = std::min(buffer.size(), sizeof text - 1);
    std::copy_n(buffer.data(), n, text);
    text[n] = '\0';
    if (ImGui::InputTextWithHint("##search", hint.c_str(), text, sizeof text)) f.state.search = text;
    // Has to follow the input directly, because it reads the response of the last item.
    a11y_publish(memory(), a11y_node_for(last_item_response(false), A11yRole::Button, hint));
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::PopID();
  }

  // Header line, right to left.
  const float line_right = at.x + width - 16.0f;
  const float line_cy = at.y + kSearchRow * 0.5f;
  if (source->library) {
    const std::string label(tr("Extend collection"));
    const float bw = text_width(label, kTextSize, semibold_font()) + 24.0f;
    ImGui::SetCursorScreenPos(ImVec2(line_right - bw, line_cy - 12.0f));
    const bool available = command_available("library.extendCollection");
    const ItemResponse extend = button(label, false, available);
    if (extend.hovered)
      show_tooltip(available ? tr("A collection of this file with these modes and variables: override their values "
                                  "per mode and add variables of its own")
                             : tr(right::kNotAvailableYet));
    // This switches f.state to the new collection and clears its group and search. The rest of the
    // frame still draws the library's collection through the pointers taken above; the new one
    // shows from the next frame.
    if (extend.clicked) extend_library_collection(f.app, source->library->id, collection->id, f.state);
    const std::string from = tr_fill("From the library \"{name}\": read-only", {{"name", source->library->name}});
    text_right(dl, line_right - bw - 8.0f, line_cy, f.tokens.text_secondary, from);
  } else if (collection->extends) {
    // The base may be given by id or by name; if neither is found, the line is left out.
    if (const doc::Collection* base = find_in_all(*source->all, *collection->extends)) {
      text_right(dl, line_right, line_cy, f.tokens.text_secondary,
                 tr_fill("Extends \"{name}\": overridden values are marked", {{"name", base->name}}));
    }
  }

  // The table in its scroll area.
  const std::shared_ptr<const std::vector<const doc::Variable*>> rows =
      cached_rows(*source, collection->id, f.state.group, f.state.search);
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + kSearchRow));
  // The height is kept at 1 or more because ImGui reads zero and negative sizes as "use the
  // remaining space".
  ImGui::BeginChild("vars_table", ImVec2(width, std::max(height - kSearchRow, 1.0f)), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  // Without this, item spacing would be added after the Dummy and the content would come out
  // taller than `total`.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  // May exceed the visible width when there are many modes; the horizontal scrollbar covers the
  // difference.
  const float table_width = variables_table_width(ImGui::GetContentRegionAvail().x, collection->modes.size());
  variables_table(f, *source, *collection, *rows, table_width);
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

}  // namespace sketvane::ui::vars
