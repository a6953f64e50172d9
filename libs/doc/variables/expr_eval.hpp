#pragma once

// What can be done with a finished expression tree: its type, whether it fits
// a variable, its value in a choice of modes, the text shown for it, and the
// variables it refers to. Trees may come from files in any shape, so every
// operation accepts any number of operands and stops at a fixed depth instead
// of relying on the parser's limits.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/variables/expr.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

// How messages name a type: "a colour", "a number", "text", "true or false".
std::string_view type_word(VariableType type);

// The type of the expression's result, or the first reason it has none (a
// reference to a missing variable, collection or mode, operands of the wrong
// type, a number that is not finite, or nesting deeper than 32 levels).
[[nodiscard]] std::expected<VariableType, std::string> type_of(const Expr& expr, const Variables& variables);

// Whether the expression may be stored into a variable of type `expected`; a
// text variable also takes numbers and booleans.
[[nodiscard]] std::expected<void, std::string> check_type(const Expr& expr, const Variables& variables,
                                            VariableType expected);

// The value under a mode selection: a colour, number, text or boolean, never
// an alias. None for a missing reference, operands of the wrong kind, a
// division by zero, a result that is not finite or nesting deeper than 32
// levels. Every operand is evaluated (no short-circuit), so one without a
// value spoils the whole node.
std::optional<VariableValue> eval(const Expr& expr, const Variables& variables, const ModeSelection& modes);

// The expression as people read and type it, with names in place of ids;
// missing references show as "(missing variable)", "(missing collection)"
// or "(missing mode)", and parts nested too deeply as "…". Whatever the
// parser gives reads back from its display as the same tree: a variable name
// that isn't a plain word is written in braces ({9 lives}), and one that
// leads to another variable as the id in braces.
std::string display(const Expr& expr, const Variables& variables);

// The ids of the variables the expression refers to, depth first, repeats
// kept; operands nested more than 32 operator levels deep are not visited.
std::vector<std::string> variable_refs(const Expr& expr);

// The ids of the variables a list of prototype actions refers to, in
// visiting order with repeats: the variable each set-variable action sets and
// those of its expression, and those of the conditions of conditional blocks,
// entering nested blocks as deep as the action walk does.
std::vector<std::string> action_variable_refs(const std::vector<Action>& actions);

}  // namespace sketvane::doc
