#pragma once

// The player's own variable state: set-variable, set-variable-mode and
// conditional actions work on the player's copy of the document, so a
// prototype can be played, changed by its variables and restarted without
// touching the file. After a change only the layers that the changed
// variable or collection reaches are resolved again (the binding index of
// `engine::BindingReach`), which gives what resolving the whole copy gives.

#include <optional>
#include <string_view>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/variable.hpp"
#include "engine/styles/resolution.hpp"

namespace sketvane::ui {

// A stored value read as a value of the variable type: a colour from a
// colour or colour text; a number from a number or a text such as "12px";
// a text from a text, or the written form of a boolean or number ("true",
// "3", "2.5"); a boolean from a boolean, a number (not 0) or exactly
// "true". None for anything else.
std::optional<doc::VariableValue> value_for_variable(doc::VariableType type, const doc::VariableValue& value);

// Sets the variable (by id, else by name, the first in order that answers)
// to the value, or to the expression's result under the modes in effect at
// the source layer, in every mode it holds a value for. False, with the
// document unchanged, when no variable answers, the expression fails or
// its result does not fit the variable's type. `reach` (none resolves the
// whole document) finds the layers to resolve again.
bool player_set_variable(doc::Document& document, doc::NodeId source, std::string_view variable,
                         const std::optional<doc::VariableValue>& value, const std::optional<doc::Expr>& expr,
                         engine::BindingReach* reach);

// Chooses the mode (by id, else by name) of the collection (by id or name)
// for the page that holds the frame: the page and those of its top-level
// layers that chose a mode of that collection themselves take it.
bool player_set_variable_mode(doc::Document& document, doc::NodeId frame, std::string_view collection,
                              std::string_view mode, engine::BindingReach* reach);

// The actions of the first block whose condition is true under the modes at
// the source layer (a block without condition always is); none when no
// block is. An evaluation error or a result that is not a boolean passes on.
std::vector<doc::Action> choose_conditional_actions(const doc::Document& document, doc::NodeId source,
                                                    const std::vector<doc::ConditionalBlock>& blocks);

}  // namespace sketvane::ui
