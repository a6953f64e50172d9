// The collections column of the "Local variables" window: this file's
// collections, then each library's published ones under a heading; under
// the selected collection its groups. Collections and groups of this file
// rename in place; a group rename is one batch.

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/variables_panel/variables_panel_p.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::vars {

namespace json = base::json;

namespace {

// The heading's height is also taken off the scrolling list's in `collections_column`.
constexpr float kHeadingHeight = 40.0f;
constexpr float kCollectionRow = 30.0f;
constexpr float kGroupRow = 26.0f;
constexpr float kLibraryRow = 26.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Compares the collection's id and then its source, because a library and this file may use the
// same id. With no library in the state only this file's collection matches; otherwise the stored
// text may be the library's id or its name.
bool is_selected_collection(const VariablesWindowState& state, const VariableSource& source,
                            const doc::Collection& collection) {
  if (state.collection != collection.id) return false;
  if (!source.library) return !state.library;
  return state.library && (*state.library == source.library->id || *state.library == source.library->name);
}

std::size_t count_in(const VariableSource& source, std::string_view collection) {
  return static_cast<std::size_t>(std::count_if(source.variables.begin(), source.variables.end(),
                                                [&](const doc::Variable* v) { return v->collection == collection; }));
}

// Turns the typed name into one batch over the group's variables. Without a batch nothing runs,
// and the selected group is rewritten only after the command succeeds, so a refused rename leaves
// the selection on the old path.
void run_group_rename(Frame& f, std::span<const doc::Variable* const> variables, const doc::Collection& collection,
                      std::string_view old_path, std::string_view typed) {
  const std::optional<json::Value> batch = rename_group_batch(variables, collection.id, old_path, typed);
  if (!batch) return;
  const std::string new_path = renamed_group_path(old_path, typed);
  if (f.app.run_command("command.batch", *batch)) f.state.group = group_after_rename(f.state.group, old_path, new_path);
}

// Draws the rows under the selected collection, each at the current cursor. Selecting sets
// `state.group`, where no value means all variables; renaming and the menu are kept to groups of
// this file.
void group_rows(Frame& f, const VariableSource& source, const doc::Collection& collection, float left) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Holding the shared pointer keeps `variables` and `groups` alive for the whole loop, even if a
  // rename run inside it makes the cache replace its entry.
  const std::shared_ptr<const CollectionGroups> cached = cached_groups(source, collection.id);
  const std::vector<const doc::Variable*>& variables = cached->variables;
  const std::vector<GroupCount>& groups = cached->groups;
  const bool editable = !source.library;
  // Index 0 is the "All variables" row and index i stands for `groups[i - 1]`, hence `<=`: two
  // groups give three rows, and no groups still give one.
  for (std::size_t i = 0; i <= groups.size(); ++i) {
    const bool all = i == 0;
    const std::string path = all ? std::string() : groups[i - 1].path;
    const float top = ImGui::GetCursorScreenPos().y;
    const Rect row{left, top, left + kColumnWidth, top + kGroupRow};
    reserve(row);
    const std::string label = all ? std::string(tr("All variables")) : std::string(leaf_of(path));
    const RenameTarget target{RenameTarget::Group{collection.id, path}};
    const bool editing = !all && editable && renaming(f.state, target);
    // While its name is edited the row leaves the pointer to the editor.
    ItemResponse r;
    if (!editing) {
      // The separator keeps the two parts apart in the id: "a" with "bc" and "ab" with "c" would
      // otherwise both give "abc".
      r = sense_area(row, widget_id("vars_group", collection.id + "\x1f" + path));
      describe_button(memory(), r, label);
    }
    // An empty `state.group` selects the first row and equals no path, so one row at most is
    // marked when the paths differ.
    const bool selected = all ? !f.state.group : f.state.group == path;
    const Rect highlight{row.min_x + 8.0f, row.min_y, row.max_x - 8.0f, row.max_y};
    if (selected) {
      // The selected row is filled and a hovered one only outlined, since the fill is already the
      // hover colour.
      fill_rect(dl, highlight, f.tokens.bg_hover, 5.0f);
    } else if (r.hovered) {
      outline_rect(dl, highlight, f.tokens.border, 5.0f);
    }
    const float cy = (row.min_y + row.max_y) * 0.5f;
    const std::size_t count = all ? variables.size() : groups[i - 1].count;
    text_right(dl, row.max_x - 16.0f, cy, f.tokens.text_tertiary, std::to_string(count), 10.0f);
    const float depth = all ? 0.0f : static_cast<float>(group_depth(path));
    // Each level of depth indents by 12 points: at depth 2 the label starts 28 + 24 = 52 points
    // from the row's left. The 36 points on the right are left to the count.
    const Rect label_area{row.min_x + 28.0f + 12.0f * depth, row.min_y + 3.0f, row.max_x - 36.0f, row.max_y - 3.0f};
    if (editing) {
      if (const auto typed = rename_in_place(f.state, target, label, label_area))
        run_group_rename(f, variables, collection, path, *typed);
    } else {
      text_at(dl, label_area.min_x, cy, all ? f.tokens.text_secondary : f.tokens.text, label, kTextSize, nullptr,
              &label_area);
    }
    if (r.clicked) {
      if (all) {
        f.state.group.reset();
      } else {
        f.state.group = path;
      }
    }
    // The first row has no path to rename and a library's groups are read-only, so both stop here
    // after the click has been handled.
    if (all || !editable || !r.hovered) continue;
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && command_available("variable.update"))
      start_rename(f.state, target);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) open_group_menu(collection, path);
  }
}

// Draws one collection and, when it is selected, its groups directly below. Clicking stores
// library and collection together, since `is_selected_collection` needs both.
void collection_row(Frame& f, const VariableSource& source, const doc::Collection& collection, float left) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float top = ImGui::GetCursorScreenPos().y;
  const Rect row{left, top, left + kColumnWidth, top + kCollectionRow};
  reserve(row);
  const std::string library_key = source.library ? source.library->id : std::string();
  const RenameTarget target{RenameTarget::Collection{collection.id}};
  const bool editing = !source.library && renaming(f.state, target);
  // While its name is edited the row leaves the pointer to the editor.
  ItemResponse r;
  if (!editing) {
    // The library's id is part of the widget id, so equal collection ids in two sources stay
    // separate widgets; this file's collections use an empty key.
    r = sense_area(row, widget_id("vars_collection", library_key + "\x1f" + collection.id));
    describe_button(memory(), r, collection.name);
  }
  const bool selected = is_selected_collection(f.state, source, collection);
  const Rect highlight{row.min_x + 8.0f, row.min_y + 1.0f, row.max_x - 8.0f, row.max_y - 1.0f};
  if (selected) {
    fill_rect(dl, highlight, f.tokens.bg_selected, 5.0f);
  } else if (r.hovered) {
    fill_rect(dl, highlight, f.tokens.bg_hover, 5.0f);
  }
  const float cy = (row.min_y + row.max_y) * 0.5f;
  text_right(dl, row.max_x - 16.0f, cy, f.tokens.text_tertiary, std::to_string(count_in(source, collection.id)));
  // With the 8 points added below, a library's collection name starts at 34, in line with the
  // library's name in its heading, and this file's at 16.
  const float indent = source.library ? 26.0f : 8.0f;
  const Rect name_area{row.min_x + 8.0f + indent, row.min_y + 5.0f, row.max_x - 40.0f, row.max_y - 5.0f};
  if (editing) {
    if (const auto typed = rename_in_place(f.state, target, collection.name, name_area)) {
      (void)f.app.run_command("variable.renameCollection", json::Value(json::Object{
                                                               {"collection", json::Value(collection.id)},
                                                               {"name", json::Value(*typed)}}));
    }
  } else {
    text_at(dl, name_area.min_x, cy, f.tokens.text, collection.name, kTextSize,
            selected ? static_cast<ImFont*>(semibold_font()) : nullptr, &name_area);
  }
  if (r.clicked) {
    // The group and the search text belong to the collection being left, so they are dropped on a
    // change; clicking the selected collection again keeps both.
    if (!selected) {
      f.state.group.reset();
      f.state.search.clear();
    }
    f.state.library = source.library ? std::optional<std::string>(source.library->id) : std::nullopt;
    f.state.collection = collection.id;
  }
  // Library collections open a menu of their own, which also needs the library's id, and have no
  // rename on double click.
  if (r.hovered && source.library && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
    open_library_collection_menu(source.library->id, collection.id);
  if (r.hovered && !source.library) {
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && command_available("variable.renameCollection"))
      start_rename(f.state, target);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) open_collection_menu(collection.id);
  }
  // `selected` was computed before the click was handled, so a newly clicked collection shows its
  // groups from the next frame.
  if (selected) group_rows(f, source, collection, left);
}

}  // namespace

// Draws the heading with its create button outside the scrolling child, so both stay in place
// while the list scrolls. `f.sources` sets the order of the rows.
void collections_column(Frame& f, float height) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect heading{at.x, at.y, at.x + kColumnWidth, at.y + kHeadingHeight};
  const float cy = (heading.min_y + heading.max_y) * 0.5f;
  text_at(dl, heading.min_x + 16.0f, cy, f.tokens.text_secondary, tr("Collections"), kTextSize, semibold_font());
  // Centre of a 24-point button whose right edge lies 8 points inside the column.
  const float cx = heading.max_x - 20.0f;
  if (icon_button_at({cx - 12.0f, cy - 12.0f, cx + 12.0f, cy + 12.0f}, widget_id("vars_add_coll"), Icon::Plus,
                     tr("Create collection")))
    create_collection(f);
  reserve(heading);
  // ImGui reads a child height of zero or less as relative to the space left, so a `height` of 40
  // or under must not reach it as such; it becomes 1.
  ImGui::BeginChild("vars_collections", ImVec2(kColumnWidth, std::max(height - kHeadingHeight, 1.0f)), false);
  const float left = ImGui::GetCursorScreenPos().x;
  // Without item spacing the rows touch, leaving no dead strip between them for the pointer. It is
  // pushed inside the child and so must be popped before `EndChild`.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  for (const VariableSource& source : f.sources) {
    if (source.library) {
      // A library without collections to list gets no heading either.
      if (source.collections.empty()) continue;
      ImGui::Dummy(ImVec2(kColumnWidth, 8.0f));
      const float top = ImGui::GetCursorScreenPos().y;
      const Rect row{left, top, left + kColumnWidth, top + kLibraryRow};
      reserve(row);
      const float rcy = (row.min_y + row.max_y) * 0.5f;
      icon_in(f, ImGui::GetWindowDrawList(), {left + 16.0f, rcy - 6.0f, left + 28.0f, rcy + 6.0f}, Icon::Library,
              f.tokens.icon);
      const Rect clip{left + 34.0f, row.min_y, row.max_x - 8.0f, row.max_y};
      text_at(ImGui::GetWindowDrawList(), left + 34.0f, rcy, f.tokens.text_secondary, source.library->name, kTextSize,
              semibold_font(), &clip);
      // The heading is no widget, so hover is tested by hand; the window test keeps the tooltip
      // away while another window covers this one.
      if (ImGui::IsMouseHoveringRect(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y)) &&
          ImGui::IsWindowHovered())
        show_tooltip(tr("Library: its variables are read-only here; edit them in the library file and publish it"));
    }
    for (const doc::Collection* collection : source.collections) collection_row(f, source, *collection, left);
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

}  // namespace sketvane::ui::vars
