#pragma once

// What the "Local variables" window shows and sends, apart from drawing:
// the sources (this file and each loaded library), the selection kept
// valid, the window's size, the groups that "/" in names make, the rows of
// the table, the names new items take, the batches of group renames and
// deletes, the colour text of a cell, the scopes of the details and the
// texts of import and export. Pure: nothing here draws or runs a command.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "ui/variable_ui/variable_candidates.hpp"
#include "ui/variables_panel/variables_window_state.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// One source of collections for a frame: views into a document snapshot
// that outlives the frame, never copies.
struct VariableSource {
  // Absent for this file.
  struct Library {
    std::string id;
    std::string name;
  };
  std::optional<Library> library;
  std::vector<const doc::Collection*> collections;
  std::vector<const doc::Variable*> variables;
  // Every collection of the source's document, for names.
  const doc::Variables* all = nullptr;
  // The document snapshot the views point into, when the caller holds it
  // shared: what the window derives from a source is kept with it from one
  // frame to the next while the snapshot stays the same.
  std::shared_ptr<const doc::Document> owner;
};

// This file first (less the local copies of library items), then each
// usable library's published collections and variables, in link order.
std::vector<VariableSource> variable_sources(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                            std::shared_ptr<const doc::Document> owner = nullptr);

// The source's collection whose id is the key, else the first whose name
// is; null when none.
const doc::Collection* source_collection(const VariableSource& source, std::string_view key);

// The source the state's `library` names (by id or name); this file when
// absent. Null when no source matches.
const VariableSource* selected_source(std::span<const VariableSource> sources, const VariablesWindowState& state);

// Keeps the selection valid and stores it as ids: a library or collection
// named by name becomes its id; one that matches nothing falls back to this
// file's first collection (none when it has none). Selecting a library
// collection closes "Edit variable".
void normalise_selection(std::span<const VariableSource> sources, VariablesWindowState& state);

// The window's size on a screen of w × h points.
struct WindowSize {
  float width = 0, height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize variables_window_size(float screen_width, float screen_height);

inline constexpr float kNameColumnWidth = 240.0f;
inline constexpr float kModeColumnWidth = 200.0f;
inline constexpr float kAddModeWidth = 40.0f;
// The table's width: at least the name column, the mode columns and the
// room of "Add mode".
float variables_table_width(float available, std::size_t modes);

// The group paths of the names: every non-empty prefix ending before a "/",
// once each, in byte order.
std::vector<std::string> group_paths(std::span<const doc::Variable* const> variables);
// The same paths with the number of names that lie in each.
struct GroupCount {
  std::string path;
  std::size_t count = 0;
  friend bool operator==(const GroupCount&, const GroupCount&) = default;
};
std::vector<GroupCount> group_counts(std::span<const doc::Variable* const> variables);
std::size_t group_depth(std::string_view path);
// The part of a name before its last "/" (empty without one) and after it.
std::string_view group_of(std::string_view name);
std::string_view leaf_of(std::string_view name);
// Whether the name lies in the group: it starts with the path and "/".
bool in_group(std::string_view name, std::string_view path);

// The variables the table shows: the collection's, in the group when one
// is selected, whose lower-cased names contain the trimmed lower-cased
// search; ordered by group path byte-wise, stable among equals.
std::vector<const doc::Variable*> visible_variables(std::span<const doc::Variable* const> variables,
                                                     std::string_view collection, const std::optional<std::string>& group,
                                                     std::string_view search);

// `base` when no name is taken, else "base 2" … "base 9999", the first
// free one; `base` again when all are taken.
std::string unique_name(std::string_view base, const std::vector<std::string_view>& taken);
std::string unique_collection_name(std::span<const doc::Collection* const> collections);
std::string unique_mode_name(std::string_view base, const doc::Collection& collection);
// A new variable's name from its entry's label as shown, among the
// variables of the collection.
std::string new_variable_name(std::string_view label, std::span<const doc::Variable* const> variables,
                              std::string_view collection);

// The "command.batch" arguments of a group delete and a group rename, one
// step per variable of the collection in the group, in order. The rename
// gives none for a text that is white space only.
base::json::Value delete_group_batch(std::span<const doc::Variable* const> variables, std::string_view collection,
                                     std::string_view path);
std::optional<base::json::Value> rename_group_batch(std::span<const doc::Variable* const> variables,
                                                    std::string_view collection, std::string_view old_path,
                                                    std::string_view typed);
// The group path after a rename: the parent of the old path and the typed
// segment, trimmed, with "/" made "-".
std::string renamed_group_path(std::string_view old_path, std::string_view typed);
// The selected group after its group (or one above it) was renamed.
std::optional<std::string> group_after_rename(const std::optional<std::string>& group, std::string_view old_path,
                                              std::string_view new_path);
// The selected group after a group delete: cleared when it lies in it.
std::optional<std::string> group_after_delete(const std::optional<std::string>& group, std::string_view path);

// The text a colour cell's label commits: six digits keep the current
// alpha, eight set their own; none when the text does not parse.
std::optional<std::string> colour_cell_text(std::string_view typed, const doc::Color& current);
// The label of a colour cell: six upper-case hex digits.
std::string colour_cell_label(const doc::Color& colour);
// round(alpha × 100) and "%".
std::string opacity_text(float alpha);
// The value of a mode in the "variable.set" form: colours as "#RRGGBB" or
// "#RRGGBBAA", numbers (non-finite as null), texts, booleans; an alias,
// which the cells never send as a value, as null.
base::json::Value variable_value_json(const doc::VariableValue& value);

// The ids of the type's scopes the variable allows, in table order.
std::vector<std::string> allowed_scopes(const doc::Variable& variable);
// "scopes" after toggling "All supported properties": [] when unset, null
// when a list.
base::json::Value all_scopes_toggled(const doc::Variable& variable);
// "scopes" after toggling one scope row.
base::json::Value scope_toggled(const doc::Variable& variable, std::string_view scope);

// The mode menu's entries for column `index` of `count`, in order.
std::vector<std::string_view> mode_menu_entries(std::size_t index, std::size_t count);
// The variable menu's entries.
std::vector<std::string_view> variable_menu_entries(const doc::Variable& variable, bool inherited);

// The import toast from the result of "variable.import".
std::string import_toast(const base::json::Value& result);
// The file name the export dialog proposes.
std::string export_file_name(const std::optional<std::string>& document_name, std::string_view format);

// The id of the one in-place rename editor of a target.
WidgetId rename_editor_id(const RenameTarget& target);

}  // namespace sketvane::ui
