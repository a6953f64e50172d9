#pragma once

// The short texts that name the editor's states: tool labels and the
// shortcut shown beside each tool, the vector-edit tool an argument names,
// and the label of a dragged ellipse-arc handle.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/tree/node.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

// "Move", "Scale", "Hand tool", … "Pick color", "Shape builder".
std::string_view tool_label(Tool tool);
// The command that selects the tool: "tool.move", …, "edit.pickColor".
std::string_view tool_command(Tool tool);

// One row of a keyboard shortcut table: the command and its two lists of
// shortcut texts (the second is the one shown on this platform when set).
struct ShortcutRow {
  std::string_view command;
  std::span<const std::string_view> keys;
  std::span<const std::string_view> other_keys;
};

// The rows of the shortcut table that select tools, in table order.
std::span<const ShortcutRow> tool_shortcut_rows();

// The shortcut shown for the tool: of the first row for its command, the
// first of the second list, else the first of the first list, else "".
std::string tool_shortcut(Tool tool, std::span<const ShortcutRow> table);
std::string tool_shortcut(Tool tool);

// "Sweep 50%", "Start 270°", "Ratio 33.3%": one decimal when not whole.
std::string arc_handle_label(const doc::NodeKind::Ellipse& arc, ArcHandle handle);

}  // namespace sketvane::engine
