#pragma once

// The commands the style picker and the local styles list run, as JSON:
// applying a picked style (also the live preview of text styles), the name
// of a created style and its id read back, the editor's unsaved name and
// description, and the moves of the local styles list. Nothing here runs a
// command.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "ui/style_picker/style_picker_state.hpp"

namespace sketvane::ui {

struct StyleCommand {
  std::string id;
  base::json::Value args;
};

// "style.apply" {"ids", "style"} for this file's style, "library.applyStyle"
// {"library", "style", "ids"} for a library's; "target" for fills and strokes.
StyleCommand apply_style_args(const StyleChoice& choice, std::span<const doc::NodeId> ids, StyleSlot slot);
// "<base> n" for the first n from 1 that no style of the document is named.
std::string new_style_name(std::string_view base, const doc::Document& document);
// The result's string member "id", if any.
std::optional<std::string> created_style_id(const base::json::Value& result);

// "style.create" {"type", "name", "from": the first id or null}.
base::json::Value create_style_args(StyleSlot slot, std::string_view name, std::span<const doc::NodeId> ids);
// {"ids", "which"}.
base::json::Value detach_style_args(std::span<const doc::NodeId> ids, StyleSlot slot);
// "style.update" {"style", "from": the first id or null}.
base::json::Value update_from_selection_args(std::string_view style, std::span<const doc::NodeId> ids);

// The "style.update" arguments that write the editor's edits: the trimmed
// name when it is not blank and differs, the description as typed when it
// differs; none when nothing differs or the style is gone.
std::optional<base::json::Value> style_edit_args(std::span<const doc::Style> styles, const StyleEditorState& editor);

// The drop of the local styles list: `rows` the style ids in display order
// and their folders, `from` the dragged row, `gap` 0 above the first row to
// n below the last. "folder" is that of the row above the gap (below it for
// the first gap); "before" the row below, left out for the last gap.
struct LocalStyleRow {
  std::string id;
  std::string folder;
};
base::json::Value local_style_move_args(std::span<const LocalStyleRow> rows, std::size_t from, std::size_t gap);

}  // namespace sketvane::ui
