#pragma once

// The pieces of the prototype editor that choose variables and collections:
// how a variable picked for a "Set variable" action or for either side of a
// condition is written into the action, the "Choose variable" and "Choose
// collection" drop-downs, the background row of an overlay action, and the
// hint for an action kind that cannot be made yet. Every change is one
// prototype command for the interaction being edited.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/variable_default.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/variable_ui/picker_state.hpp"

namespace sketvane::ui {

class EditorApp;

// The variable's value in its collection's default mode, or its type's
// default; the same value the engine gives a new condition.
using doc::variable_value_or_default;

// A condition as the condition builder edits it: a variable compared with
// (or joined by "and"/"or" to) a fixed value or another variable, or a
// variable after "not".
struct ConditionRow {
  std::string variable;
  doc::ExprOp op = doc::ExprOp::Equals;
  // A literal, or an alias of another variable; none after "not".
  std::optional<doc::VariableValue> right;
  friend bool operator==(const ConditionRow&, const ConditionRow&) = default;
};
// The row of a condition of one of those shapes; none for any other
// condition. A row written back gives the same condition, whatever the
// row's operator when it has no right side ("not").
std::optional<ConditionRow> condition_row(const doc::Expr& condition);
doc::Expr builder_condition_expr(const ConditionRow& row);

// The action at the address, or null when the layer, the interaction or a
// step of the path is missing.
const doc::Action* action_at(const doc::Document& document, const ProtoAddress& address);

// What a pick writes: the whole action, or the condition of one block.
struct ProtoActionEdit {
  doc::Action action;
  friend bool operator==(const ProtoActionEdit&, const ProtoActionEdit&) = default;
};
struct ProtoConditionEdit {
  std::size_t block = 0;
  doc::Expr condition;
  friend bool operator==(const ProtoConditionEdit&, const ProtoConditionEdit&) = default;
};
using ProtoEdit = std::variant<ProtoActionEdit, ProtoConditionEdit>;

// The edit a variable picked for the slot makes; none when the target or
// the variable (by id or name) no longer exists, or the slot takes no
// change.
std::optional<ProtoEdit> prototype_pick_edit(const doc::Document& document, const PickerTarget::Prototype& target,
                                             std::string_view picked_id);

// Writes the pick into the action or condition the target names; nothing
// when it no longer exists.
void apply_picked_to_prototype(EditorApp& app, const PickerTarget::Prototype& target, std::string_view picked_id);

// The "Set variable mode" action a chosen collection makes: its id and its
// first mode's; none for a collection without modes.
std::optional<doc::Action> collection_choice_action(const doc::Collection& collection);

// The overlay action with a new background: the hex text parsed as a
// colour (none when it does not parse), keeping the background's opacity
// unless the text gives one below full, or the alpha as a percentage
// clamped to 0..100.
std::optional<doc::Action::OpenOverlay> overlay_with_hex(const doc::Action::OpenOverlay& overlay,
                                                         std::string_view hex);
doc::Action::OpenOverlay overlay_with_alpha(const doc::Action::OpenOverlay& overlay, double percent);

// The hint shown when an action of the kind (by its label) cannot be made.
std::string_view action_problem(std::string_view label);

// The "Set variable" action's drop-down: the chosen variable's name or
// "Choose variable"; a click opens the picker for the action, any type.
// `width` 0 takes the available width.
void choose_variable_dropdown(const doc::Variable* chosen, const ProtoAddress& address, float width = 0);

// The "Set variable mode" action's collection drop-down and its list; a
// collection with modes writes the action.
void collection_choice(EditorApp& app, const ProtoAddress& address, const doc::Action::SetVariableMode& action,
                       std::span<const doc::Collection> collections, float width = 0);

// The swatch, hex field and opacity field of an overlay's background.
void overlay_background_row(EditorApp& app, const ProtoAddress& address, const doc::Action::OpenOverlay& overlay);

}  // namespace sketvane::ui
