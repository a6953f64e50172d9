#pragma once

// The editors of conditional and set-variable actions: a conditional's
// blocks ("If", "Else if", "Else"), each condition as a builder row
// (variable, comparison, value) or as typed expression text, each block's
// own action list, and the rows that add blocks; a set-variable action's
// variable, then its fixed value or its expression. Typed text is parsed
// and type-checked before anything is sent: invalid text stays in the
// field as a draft with its message under it, and never reaches the
// engine. Every edit is one prototype command.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/variable.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/variable_ui/prototype_variables.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;
struct ActionScope;

// ---- blocks

// "Else" for a block without condition, else "If" for the first block and
// "Else if" for a later one.
std::string_view block_label(std::span<const doc::ConditionalBlock> blocks, std::size_t block);
// Whether the conditional holds its else block: its last block has no
// condition (false without blocks).
bool has_else_block(std::span<const doc::ConditionalBlock> blocks);

// ---- the builder row

// The comparisons offered for the left variable's type (none: missing).
std::span<const doc::ExprOp> builder_operators(std::optional<doc::VariableType> type);
// "==", "!=", "<", ..., "and", "or", "not".
std::string_view operator_label(doc::ExprOp op);
// The row with another operator: "not" drops the right side; a right side
// stays; a row leaving "not" compares with the variable's current value
// (true when no variable matches).
ConditionRow builder_row_with_op(const ConditionRow& row, doc::ExprOp op, const doc::Variables& variables);
// The right side a detached variable leaves: the left variable's current
// value, or true when it is missing.
doc::VariableValue detached_value(const ConditionRow& row, const doc::Variables& variables);

// ---- expression fields

// What an expression field remembers while its text is not valid: the
// stored expression's text it was typed over, the text, the message.
struct ExprDraft {
  std::string base_text;
  std::string typed_text;
  std::string error_text;
  friend bool operator==(const ExprDraft&, const ExprDraft&) = default;
};

// What typed text makes: the expression to store (none when it equals the
// stored one), or the message that keeps it from being sent.
struct ExprCheck {
  std::optional<doc::Expr> store;
  std::optional<std::string> error;
  friend bool operator==(const ExprCheck&, const ExprCheck&) = default;
};
// A condition must parse and give true or false.
ExprCheck check_condition_text(std::string_view typed, const doc::Variables& variables,
                               const std::optional<doc::Expr>& stored);
// A variable's expression must parse and fit the variable's type.
ExprCheck check_value_text(std::string_view typed, const doc::Variables& variables, doc::VariableType type,
                           const std::optional<doc::Expr>& stored);

// ---- set variable

// The fixed value shown: the stored value read as the variable's type, else
// the variable's current value.
doc::VariableValue shown_fixed_value(const std::optional<doc::VariableValue>& stored, const doc::Variable& variable,
                                     const doc::Variables& variables);
// The action switched to an expression: the variable itself, by id.
doc::Action with_expression_start(const doc::Action::SetVariable& set, const doc::Variable& variable);
// The action switched back to a fixed value: a constant expression of the
// variable's type, else the stored value, else the variable's current value.
doc::Action with_fixed_value(const doc::Action::SetVariable& set, const doc::Variable& variable,
                             const doc::Variables& variables);
// A colour typed into a value field: the colour when it parses and differs
// from the shown one, with the shown opacity unless the text gives one
// below full.
std::optional<doc::Color> typed_colour(std::string_view typed, const doc::Color& shown);

// The typed editor of one fixed value; the new value when changed.
std::optional<doc::VariableValue> variable_value_field(WidgetId id, float width, const doc::VariableValue& value);

// The bodies of the two kinds.
void conditional_editor(EditorApp& app, const ActionScope& scope, const ProtoAddress& address,
                        const doc::Action::Conditional& conditional);
void set_variable_editor(EditorApp& app, const ActionScope& scope, const ProtoAddress& address,
                         const doc::Action::SetVariable& set);

}  // namespace sketvane::ui
