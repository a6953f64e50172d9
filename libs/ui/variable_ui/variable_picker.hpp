#pragma once

// The variable picker popup: drawn by the editor frame after the panels
// and the canvas while a window's `VariablePickerState` is stored. It lists
// the variables that fit the target, grouped by collection, under a search
// field; a click on a row runs the one command the target calls for and
// closes the popup, as do Escape and a press outside it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/variable_ui/variable_candidates.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// The variable a row stands for: its id, and for a library's published
// variable the library's id.
struct PickedVariable {
  std::string id;
  std::optional<std::string> library;
  friend bool operator==(const PickedVariable&, const PickedVariable&) = default;
};

// The command a pick runs for a layers, alias or style-field target; none
// for a prototype slot, which `apply_picked_to_prototype` writes.
struct PickCommand {
  std::string command;
  base::json::Value args;
};
std::optional<PickCommand> pick_command(const PickerTarget& target, const PickedVariable& picked);

// Runs the command of a pick for layers: "variable.bind", or
// "library.bindVariable" for a library's variable.
void bind_picked_variable(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view field,
                          const PickedVariable& picked);

// Runs what the pick calls for (one command at most).
void apply_pick(EditorApp& app, const PickerTarget& target, const PickedVariable& picked);

inline constexpr float kPickerWidth = 240.0f;
inline constexpr float kPickerRowWidth = 224.0f;
inline constexpr float kPickerListHeight = 280.0f;

// Where the popup of `size` opened at `anchor` (the bottom-left corner of
// a control `anchor_height` high) goes, as every popup beside its control
// (`place_popup`): its corner 4 points below the anchor when it fits there,
// else ending 4 points above the control when it fits there, else against
// the window's bottom edge; moved left as far as it crosses the right edge;
// never before the window's top-left corner.
Point picker_origin(Point anchor, float anchor_height, Point size, const Rect& window);

// A group's heading: the collection's name, for a library's group the
// library's name and the collection's joined by " · ".
std::string picker_group_title(const VariableGroup& group);

// The header and the 26-point row of the list (the style picker's colour
// variables use them too). `variables` are those of the document the
// variable comes from, for its shown value. True when the row was clicked.
void picker_group_header(const VariableGroup& group);
bool picker_variable_row(const doc::Variables& variables, const doc::Variable& variable, float width);

void variable_picker_popup(EditorApp& app);

}  // namespace sketvane::ui
