#pragma once

// Optional typed command arguments: one reader for every argument that may
// be left out and otherwise carries a whole typed value (an action, a
// trigger, an expression, a layout grid, ...), with one error text.
//
//   auto trigger = optional_arg<doc::Trigger>("proto.interaction.add", args, "trigger");
//   if (!trigger) return std::unexpected(trigger.error());
//   if (*trigger) use(**trigger);
//
// The result is none when the key is absent or null, the decoded value, or
// "invalid parameters for `{command}`: `{key}`: {decoder's message}".
// Whether an absent argument is allowed is the caller's decision.
//
// Arguments that are not a JSON object at all (an array, a text, a number)
// are refused (check_args_object, engine/core/args.hpp) instead of reading as if every key
// were absent: a script that sent [..] by mistake must hear about it rather
// than have its command run with defaults. JSON null counts as no arguments.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/paint.hpp"
#include "doc/layout/layout.hpp"
#include "doc/prototype/prototype.hpp"
#include "engine/core/args.hpp"
#include "doc/variables/expr.hpp"

namespace sketvane::engine {

template <class T>
[[nodiscard]] std::expected<std::optional<T>, CommandError> optional_arg(std::string_view command,
                                                                         const base::json::Value& args,
                                                                         std::string_view key);

// The instances: one per argument type.
using SpacingPair = std::array<double, 2>;  // "spacing": exactly [x, y]
// X(T) once per argument type; the header declares and optional_arg.cpp
// defines the instances from this one list.
#define SKETVANE_OPTIONAL_ARG_TYPES(X) \
  X(std::vector<doc::Action>)          \
  X(doc::Action)                       \
  X(doc::Interaction)                  \
  X(doc::Trigger)                      \
  X(doc::Transition)                   \
  X(doc::Easing)                       \
  X(doc::Expr)                         \
  X(doc::PatternTile)                  \
  X(doc::PatternAlign)                 \
  X(SpacingPair)                       \
  X(doc::LayoutGrid)                   \
  X(doc::Effect)
#define SKETVANE_OPTIONAL_ARG_EXTERN(T)                                                                \
  extern template std::expected<std::optional<T>, CommandError> optional_arg<T>(std::string_view,      \
                                                                                const base::json::Value&, \
                                                                                std::string_view);
SKETVANE_OPTIONAL_ARG_TYPES(SKETVANE_OPTIONAL_ARG_EXTERN)
#undef SKETVANE_OPTIONAL_ARG_EXTERN

// Why the branch commands refuse in a live session.
inline constexpr std::string_view kBranchesNotLive = "branches aren't available in a live session";

}  // namespace sketvane::engine
