#pragma once

// What the prototype commands share: the readers that turn their arguments
// into checked interactions, actions and conditions, the rules an action
// passes through when it is stored, action paths, and the loop that edits
// one interaction's action tree on every target layer.
//
// Action trees and expressions arrive from scripts, agents, files and
// peers, so every walk here is bounded: argument JSON at 64 levels below
// the argument object, expressions at kMaxExprDepth operator levels, and
// conditional blocks entered down to doc::kMaxConditionalDepth levels.
// Errors are the running command's invalid-parameter errors unless said
// otherwise.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/variable.hpp"
#include "doc/variables/variable_default.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::proto {

// ---- limits

// JSON levels below the argument object that an argument may reach.
inline constexpr std::size_t kMaxArgDepth = 64;
// Blocks of one conditional action, and actions of one list.
inline constexpr std::size_t kMaxBlocks = 50;
inline constexpr std::size_t kMaxActionsInList = 200;
// Delays and durations, in milliseconds.
inline constexpr double kMaxDelayMs = 600000;
inline constexpr double kMaxDurationMs = 60000;
// How far a manually placed overlay may sit from the layer that opens it.
inline constexpr double kMaxOverlayOffset = 100000;
// Entries of an action path, and the bound of each.
inline constexpr std::size_t kMaxPathEntries = 33;
inline constexpr double kPathEntryLimit = 1000000;

// ---- expression texts in arguments

// A copy of the arguments in which every `expression` text of a
// set-variable action or of a conditional block has become expression JSON
// (`action_from_json` from depth 0).
[[nodiscard]] std::expected<base::json::Value, CommandError> expand_expression_args(std::string_view command,
                                                                                    const doc::Variables& variables,
                                                                                    const base::json::Value& args);

// Rewrites the value in place: an object with an `expression` text gets
// `expr` (a set-variable action, whose `variable` must exist and take the
// expression's type; `value` is added as null when absent) or `condition`
// (anything else; the expression must give true or false) instead. Arrays
// and objects are walked, object members in key order; any value more than
// kMaxArgDepth levels down fails, whatever it is.
[[nodiscard]] std::expected<void, CommandError> action_from_json(std::string_view command,
                                                                 const doc::Variables& variables,
                                                                 base::json::Value& value, std::size_t depth);

// The condition of "proto.conditional.addBlock" and ".setCondition": the
// `expression` text (which wins) or the `condition` JSON, checked to give
// true or false; none when neither is given.
[[nodiscard]] std::expected<std::optional<doc::Expr>, CommandError> condition_from_json(
    const Engine& engine, std::string_view command, const base::json::Value& args);

// The condition a new else-if block starts with.
using doc::default_condition;

// The expression in its JSON form.
[[nodiscard]] std::expected<base::json::Value, CommandError> expr_to_json_value(std::string_view command,
                                                                                const doc::Expr& expr);

// Rewrites every variable, collection and mode the expression names by id
// or name to its id; names that match nothing stay as written. Operations
// `depth` or more levels down (from kMaxExprDepth) are left as they are.
void remap_expression_ids(const doc::Variables& variables, doc::Expr& expr, int depth = 0);

// The first parse failure of an expression text as the command's error:
// "`{text}`: {message}".
CommandError expression_text_error(std::string_view command, std::string_view text, std::string_view message);

// ---- the rules an action passes through when it is stored

// Set-variable, set-variable-mode and conditional actions: references by
// name become ids (the first variable, collection and mode that matches by
// id or name); what matches nothing stays.
void resolve_action_references(const doc::Variables& variables, doc::Action& action);
// Every action of the list and of the blocks within it.
void resolve_references(const doc::Variables& variables, std::vector<doc::Action>& actions);

// An overlay action keeps its offset only when placed manually and both
// numbers are finite, each then within ±kMaxOverlayOffset.
void clamp_overlay_offset(doc::Action& action);

// The delay only for the mouse enter, leave, down and up triggers (at most
// kMaxDelayMs), the duration within 0..kMaxDurationMs, and every overlay
// offset through clamp_overlay_offset.
void normalise_interaction(doc::Interaction& interaction);

// Every navigate, scroll-to, overlay and change-to action must name a layer
// of the document; conditional blocks are entered as deep as the action
// walk goes.
[[nodiscard]] std::expected<void, CommandError> check_action_destinations(std::string_view command,
                                                                          const doc::Document& document,
                                                                          const std::vector<doc::Action>& actions);
// The same against the active tab's document; NoOpenDocument without one.
[[nodiscard]] std::expected<void, CommandError> check_active_destinations(const Engine& engine,
                                                                          std::string_view command,
                                                                          const std::vector<doc::Action>& actions);

// Calls `visit(action, depth)` (depth 0 for the list's own actions), which
// returns nothing or the failure that ends the walk, on every action of the
// tree: depth first with an explicit stack, an action before the actions of
// its blocks, the blocks of a conditional last block first, and the actions
// after a conditional after all of its blocks. The blocks of a conditional
// at a depth above `enter_up_to` are not entered.
template <class Visit>
[[nodiscard]] std::expected<void, CommandError> walk_action_tree(const std::vector<doc::Action>& actions,
                                                                 std::size_t enter_up_to, Visit&& visit) {
  struct Cursor {
    const std::vector<doc::Action>* list;
    std::size_t next;
    std::size_t depth;
  };
  std::vector<Cursor> stack{{&actions, 0, 0}};
  while (!stack.empty()) {
    Cursor& at = stack.back();
    if (at.next >= at.list->size()) {
      stack.pop_back();
      continue;
    }
    const doc::Action& action = (*at.list)[at.next++];
    const std::size_t depth = at.depth;
    if (std::expected<void, CommandError> ok = visit(action, depth); !ok) return ok;
    const auto* conditional = std::get_if<doc::Action::Conditional>(&action.value);
    if (!conditional || depth > enter_up_to) continue;
    for (const doc::ConditionalBlock& block : conditional->blocks) stack.push_back({&block.actions, 0, depth + 1});
  }
  return {};
}

// How many conditional actions enclose one another at most in the list (0
// for a list without conditionals); the JSON forms of actions hold at most
// doc::kMaxConditionalNesting.
std::size_t conditional_nesting(const std::vector<doc::Action>& actions);

// ---- millisecond arguments

// `delayMs`, else `delay_ms`: 0 or more, capped at kMaxDelayMs and rounded
// half away from zero. Fails for a negative, infinite or unreadable value.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, CommandError> arg_delay_ms(std::string_view command,
                                                                                     const base::json::Value& args);
// `durationMs`, else `duration_ms`, clamped to 0..kMaxDurationMs and
// truncated; a value that is no number is passed over.
std::optional<std::uint32_t> arg_duration_ms(const base::json::Value& args);

// ---- flows

// The flow, settings and presentation entries of the prototype command
// list, in their listed order; they follow the interaction commands.
void register_flow_and_settings_commands(CommandRegistry& r);

// "Flow n" for the first n from the number of flows plus one that no flow
// is named.
std::string default_flow_name(const std::vector<doc::Flow>& flows);

// ---- action paths

using ActionPath = std::vector<std::uint32_t>;

// "path": none when absent or null, else 1 to kMaxPathEntries entries, odd
// in number, each a whole number from 0 below kPathEntryLimit.
[[nodiscard]] std::expected<std::optional<ActionPath>, CommandError> arg_action_path(std::string_view command,
                                                                                     const base::json::Value& args);
// "path" when it is required.
[[nodiscard]] std::expected<ActionPath, CommandError> arg_required_path(std::string_view command,
                                                                        const base::json::Value& args);

// The list in which the path's last entry is a position, reached through
// the (conditional action, block) pairs before it.
[[nodiscard]] std::expected<std::vector<doc::Action>*, CommandError> action_list_at_path(
    std::string_view command, std::vector<doc::Action>& actions, const ActionPath& path);
// The blocks of the conditional action the whole path names.
[[nodiscard]] std::expected<std::vector<doc::ConditionalBlock>*, CommandError> resolve_conditional_path(
    std::string_view command, std::vector<doc::Action>& actions, const ActionPath& path);

// The path as a JSON list of numbers.
base::json::Value path_value(const ActionPath& path);

// ---- the edit loop

// Changes a private copy of one target's top-level action list and gives
// that target's answer.
using ActionsOperation = std::function<std::expected<base::json::Value, CommandError>(std::vector<doc::Action>&)>;

// Reads "index" and the targets, then for each target that has an
// interaction at `index` runs the operation on a copy of its actions and
// stores the copy; the answer is the last changed target's. Fails when no
// target has the interaction, and when the copy's top level ends empty.
[[nodiscard]] CommandResult edit_interaction_actions(std::string_view command, Engine& engine,
                                                     const base::json::Value& args, const ActionsOperation& operation);

// "no interaction {index}".
CommandError no_interaction_error(std::string_view command, std::uint64_t index);

}  // namespace sketvane::engine::proto
