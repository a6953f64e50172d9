#pragma once

// The prototype of a REST file: the expressions that conditions and
// variable actions hold, the actions and interactions of a layer, the
// single-link form, the flows of its pages and the notes that close an
// import. Destinations, variables, collections and modes are looked up in
// what the import already read; what isn't there is dropped with a counted
// note, and every nesting is bounded.

#include <optional>
#include <span>
#include <vector>

#include "base/json/value.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/variables/expr.hpp"
#include "format/rest/rest_context.hpp"

namespace sketvane::format {

// Expressions nest at most this deep below the top call (depth 0).
inline constexpr std::size_t kRestExprDepth = 32;
// Conditional actions nest at most this deep.
inline constexpr std::size_t kRestConditionalDepth = 15;
// URLs keep this many characters.
inline constexpr std::size_t kRestUrlLimit = 4096;

// A value object {"type", "resolvedType", "value"} as an expression: a
// literal, a variable, an operator over argument expressions or a
// variable's value in a mode; none when it can't be expressed.
std::optional<doc::Expr> map_rest_expression(RestImportContext& state, const base::json::Value& object,
                                             std::size_t depth);
// The arguments of "VAR_MODE_LOOKUP": a variable and one of its modes.
std::optional<doc::Expr> map_rest_mode_lookup(RestImportContext& state,
                                              std::span<const base::json::Value> arguments);

// One REST action onto `list` (none, one or several actions); the first
// navigation that carries a "transition" object fills an empty slot.
void map_rest_action(RestImportContext& state, const base::json::Value& action,
                     std::vector<doc::Action>& list, const base::json::Value*& slot, std::size_t depth);
// The blocks of a conditional action; none when no block keeps an action.
std::optional<doc::Action> map_rest_conditional(RestImportContext& state,
                                                std::span<const base::json::Value> blocks,
                                                const base::json::Value*& slot, std::size_t depth);
// One element of a layer's "interactions"; none when its trigger or all its
// actions are not supported.
std::optional<doc::Interaction> rest_interaction(RestImportContext& state, const base::json::Value& value);

// The queued layers' interactions, once every destination exists.
void map_rest_prototype_links(RestImportContext& state);
// The pages' queued starting points as flows.
void add_rest_flows(RestImportContext& state);
// The counted notes on images without data and styles no layer uses.
void add_closing_notes(RestImportContext& state);

}  // namespace sketvane::format
