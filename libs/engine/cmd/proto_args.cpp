/*
 * Reads the arguments of the prototype commands, brings actions into the form in which they are
 * stored, and runs the loop that writes an edited action list back to its layers. An incoming
 * action has its expression texts turned into JSON first, so that the codec can read it; then its
 * references become ids, its overlay offsets are bounded and its destinations checked. An action
 * path alternates action and block indexes, and action_list_at_path follows it through the
 * conditionals to one list. edit_interaction_actions gives a command's operation a copy of the
 * actions and stores it when the operation succeeds. The functions keep no state between calls.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/variables/expr_eval.hpp"
#include "doc/variables/expr_json.hpp"
#include "doc/variables/expr_parser.hpp"
#include "doc/variables/variable_default.hpp"
#include "engine/cmd/proto_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/optional_arg.hpp"

namespace sketvane::engine::proto {

namespace json = base::json;
using json::Value;

namespace {

CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// A checker's or parser's message quoted like input: the names in it came
// from the caller.
std::string quoted(std::string_view message) { return base::quote_input(message); }

CommandError not_boolean(std::string_view command, doc::VariableType type) {
  return invalid(command, fmt::format("A condition must be true or false, not {}", doc::type_word(type)));
}

// The expression must give true or false.
[[nodiscard]] std::expected<void, CommandError> check_condition(std::string_view command, const doc::Expr& condition,
                                                                const doc::Variables& variables) {
  const auto type = doc::type_of(condition, variables);
  if (!type) return std::unexpected(invalid(command, quoted(type.error())));
  if (*type != doc::VariableType::Boolean) return std::unexpected(not_boolean(command, *type));
  return {};
}

// An object's `expression` text made expression JSON in place.
[[nodiscard]] std::expected<void, CommandError> expand_expression(std::string_view command,
                                                                  const doc::Variables& variables, Value& value) {
  // An object without an `expression` string is left as it is, which is the usual case, as the
  // walk brings every object in the arguments here.
  const Value* text = value.find("expression");
  if (!text || !text->is_string()) return {};
  auto expr = doc::parse_expr(text->as_string(), variables);
  if (!expr) return std::unexpected(expression_text_error(command, text->as_string(), expr.error().message));
  // `text`, `type` and `name` point into this object, so they are read for the last time before
  // the first insert changes it.
  json::Object& object = value.mut_object();
  const Value* type = object.find("type");
  // The object's type decides where the expression goes. In a setVariable it becomes `expr` and
  // must fit the variable; in any other object, such as a conditional's block, it becomes
  // `condition` and must be true or false. So a block with the text "count >= 3" ends up with a
  // `condition` and no `expression`.
  if (type && type->is_string() && type->as_string() == "setVariable") {
    const Value* name = object.find("variable");
    const doc::Variable* variable =
        name && name->is_string() ? doc::variable_by_id(variables, name->as_string()) : nullptr;
    // Without the variable there is no type to hold the expression against, so an unknown or
    // missing one is an error already at this point.
    if (!variable) return std::unexpected(invalid(command, "setVariable: no such `variable`"));
    if (auto ok = doc::check_type(*expr, variables, variable->resolved_type); !ok)
      return std::unexpected(invalid(command, quoted(ok.error())));
    auto written = expr_to_json_value(command, *expr);
    if (!written) return std::unexpected(std::move(written.error()));
    object.insert("expr", std::move(*written));
    // A `value` the caller sent is kept, and a missing one is filled in as null, so the object has
    // both members when the codec reads it.
    if (!object.contains("value")) object.insert("value", Value());
  } else {
    if (auto ok = check_condition(command, *expr, variables); !ok) return ok;
    auto written = expr_to_json_value(command, *expr);
    if (!written) return std::unexpected(std::move(written.error()));
    object.insert("condition", std::move(*written));
  }
  // Removed last, once the expression has been written in its JSON form, so the object holds one
  // form of it and not two.
  object.erase("expression");
  return {};
}

// The layer an action leads to, if its kind has one. A new kind of action with a `dest` must be
// added to the list below, or check_action_destinations will let a missing layer pass.
std::optional<NodeId> action_destination(const doc::Action& action) {
  using A = doc::Action;
  return std::visit(
      [](const auto& a) -> std::optional<NodeId> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, A::Navigate> || std::is_same_v<T, A::ScrollTo> ||
                      std::is_same_v<T, A::OpenOverlay> || std::is_same_v<T, A::SwapOverlay> ||
                      std::is_same_v<T, A::ChangeTo>) {
          return a.dest;
        } else {
          return std::nullopt;
        }
      },
      action.value);
}

// The mouse triggers that may wait before they act; for the others normalise_interaction sets the
// delay to 0.
bool has_delay(const doc::Trigger& trigger) {
  using T = doc::Trigger;
  return std::holds_alternative<T::MouseEnter>(trigger.value) || std::holds_alternative<T::MouseLeave>(trigger.value) ||
         std::holds_alternative<T::MouseDown>(trigger.value) || std::holds_alternative<T::MouseUp>(trigger.value);
}

CommandError no_action_there(std::string_view command) {
  return invalid(command, "no action there: `path` must lead through conditional actions and their blocks");
}

}  // namespace

// ---- expression texts in arguments

std::expected<Value, CommandError> expand_expression_args(std::string_view command, const doc::Variables& variables,
                                                          const Value& args) {
  // The arguments themselves stay as the caller sent them. The walk covers the whole value and not
  // just its `action` member, and starts at depth 0.
  Value copy = args;
  if (auto ok = action_from_json(command, variables, copy, 0); !ok) return std::unexpected(std::move(ok.error()));
  return copy;
}

// Recursion ends at kMaxArgDepth + 1 levels whatever the value holds: the
// depth test comes before anything is looked at.
std::expected<void, CommandError> action_from_json(std::string_view command, const doc::Variables& variables,
                                                   Value& value, std::size_t depth) {
  if (depth > kMaxArgDepth) return std::unexpected(invalid(command, "actions are nested too deeply"));
  if (value.is_array()) {
    for (Value& element : value.mut_array()) {
      // Arrays count as levels just as objects do, so a conditional uses several levels: the
      // object, its list of blocks, the block and that block's list of actions.
      if (auto ok = action_from_json(command, variables, element, depth + 1); !ok) return ok;
    }
    return {};
  }
  if (!value.is_object()) return {};
  // Done before going down, so the JSON just written is among the members walked next and counts
  // toward the depth.
  if (auto ok = expand_expression(command, variables, value); !ok) return ok;
  // The calls below change a member's value and what lies inside it, but not this object's own
  // list of members, so the loop stays valid.
  for (json::Member& member : value.mut_object()) {
    if (auto ok = action_from_json(command, variables, member.value, depth + 1); !ok) return ok;
  }
  return {};
}

// Has three outcomes: an error, an empty optional when neither `expression` nor `condition` is
// given, and a condition checked to give true or false. Whether an empty one is acceptable is left
// to the caller: addBlock takes its default, setCondition refuses.
std::expected<std::optional<doc::Expr>, CommandError> condition_from_json(const Engine& engine,
                                                                          std::string_view command,
                                                                          const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Variables& variables = tab->document->variables;
  const std::optional<std::string> text = arg_str(args, "expression");
  auto given = optional_arg<doc::Expr>(command, args, "condition");
  if (!given) return std::unexpected(std::move(given.error()));
  if (!text && !*given) return std::optional<doc::Expr>();
  doc::Expr condition;
  // The text wins when both are given, though a malformed `condition` has been refused above by
  // then.
  if (text) {
    auto parsed = doc::parse_expr(*text, variables);
    if (!parsed) return std::unexpected(expression_text_error(command, *text, parsed.error().message));
    condition = std::move(*parsed);
  } else {
    condition = std::move(**given);
    remap_expression_ids(variables, condition);
  }
  if (auto ok = check_condition(command, condition, variables); !ok) return std::unexpected(std::move(ok.error()));
  return std::optional<doc::Expr>(std::move(condition));
}

std::expected<Value, CommandError> expr_to_json_value(std::string_view command, const doc::Expr& expr) {
  auto v = json::Codec<doc::Expr>::to_value(expr);
  if (!v) return std::unexpected(invalid(command, v.error().message));
  return std::move(*v);
}

// Replaces what the expression refers to with the ids of the things found. A reference that isn't
// found stays as written, so that the type check that follows can report it. Operators are
// followed down to doc::kMaxExprDepth, and operands below that are left untouched.
void remap_expression_ids(const doc::Variables& variables, doc::Expr& expr, int depth) {
  if (auto* op = std::get_if<doc::Expr::Op>(&expr.value)) {
    if (depth >= doc::kMaxExprDepth) return;
    for (doc::Expr& arg : op->args) remap_expression_ids(variables, arg, depth + 1);
    return;
  }
  if (auto* literal = std::get_if<doc::Expr::Value>(&expr.value)) {
    // Of the literal values, just an alias refers to something; numbers, texts and the like stay
    // as they are.
    if (auto* alias = std::get_if<doc::VariableValue::Alias>(&literal->value.value)) {
      if (const doc::Variable* v = doc::variable_by_id(variables, alias->id)) alias->id = v->id;
    }
    return;
  }
  if (auto* mode = std::get_if<doc::Expr::Mode>(&expr.value)) {
    if (const doc::Collection* c = doc::collection_by_id_or_name(variables.collections, mode->collection))
      mode->collection = c->id;
    return;
  }
  // The last kind left. std::get throws if the expression holds something else, so a new kind
  // needs its own branch above this line.
  auto& in_mode = std::get<doc::Expr::InMode>(expr.value);
  // The variable comes first because its collection is where the mode is looked up: in
  // accent[Dark], Dark is searched among the modes of accent's collection. An unknown mode keeps
  // its text, but the variable still becomes an id.
  const doc::Variable* v = doc::variable_by_id(variables, in_mode.variable);
  if (!v) return;
  if (const doc::Collection* c = doc::collection_by_id_or_name(variables.collections, v->collection)) {
    if (const doc::Mode* m = doc::mode_by_name(*c, in_mode.mode)) in_mode.mode = m->id;
  }
  in_mode.variable = v->id;
}

// Puts the caller's text in front of the parser's message, both quoted, since both may hold what
// the caller typed.
CommandError expression_text_error(std::string_view command, std::string_view text, std::string_view message) {
  return invalid(command, fmt::format("`{}`: {}", base::quote_input(text), quoted(message)));
}

// ---- the rules an action passes through when it is stored

void resolve_action_references(const doc::Variables& variables, doc::Action& action) {
  if (auto* set = std::get_if<doc::Action::SetVariable>(&action.value)) {
    // An unknown variable keeps the text it came with, so check_one can name it in its error.
    if (const doc::Variable* v = doc::variable_by_id(variables, set->variable)) set->variable = v->id;
    if (set->expr) remap_expression_ids(variables, *set->expr);
    return;
  }
  if (auto* set_mode = std::get_if<doc::Action::SetVariableMode>(&action.value)) {
    // The collection is needed to find the mode, so with an unknown collection both stay as
    // written. With a known collection and an unknown mode, the collection alone becomes an id.
    const doc::Collection* c = doc::collection_by_id_or_name(variables.collections, set_mode->collection);
    if (!c) return;
    if (const doc::Mode* m = doc::mode_by_name(*c, set_mode->mode)) set_mode->mode = m->id;
    set_mode->collection = c->id;
    return;
  }
  if (auto* conditional = std::get_if<doc::Action::Conditional>(&action.value)) {
    // Handles the conditions of this conditional and not the actions in its blocks; going through
    // the tree is up to the caller, as in resolve_references.
    for (doc::ConditionalBlock& block : conditional->blocks) {
      if (block.condition) remap_expression_ids(variables, *block.condition);
    }
  }
}

void resolve_references(const doc::Variables& variables, std::vector<doc::Action>& actions) {
  doc::visit_entries(actions, [&](doc::Action& a) { resolve_action_references(variables, a); });
}

// Keeps an offset for manually placed overlays and drops it for the other positions. Actions of
// other kinds and overlays without an offset are left alone.
void clamp_overlay_offset(doc::Action& action) {
  auto* overlay = std::get_if<doc::Action::OpenOverlay>(&action.value);
  if (!overlay || !overlay->offset) return;
  geom::Point& p = *overlay->offset;
  // The finite test must come before the clamp: std::clamp returns a NaN unchanged, because its
  // comparisons are false. An infinite coordinate also drops the offset and isn't pulled in to the
  // limit.
  if (overlay->position != doc::OverlayPosition::Manual || !std::isfinite(p.x) || !std::isfinite(p.y)) {
    overlay->offset.reset();
    return;
  }
  // The axes are bounded one by one, so an overlay too far out on x keeps its y.
  p.x = std::clamp(p.x, -kMaxOverlayOffset, kMaxOverlayOffset);
  p.y = std::clamp(p.y, -kMaxOverlayOffset, kMaxOverlayOffset);
}

// Brings a whole interaction within the limits a stored one keeps. Values out of range are
// corrected without an error.
void normalise_interaction(doc::Interaction& interaction) {
  interaction.delay_ms =
      has_delay(interaction.trigger) ? std::min(interaction.delay_ms, static_cast<std::uint32_t>(kMaxDelayMs)) : 0;
  // A whole interaction read from JSON may carry any duration; the player
  // animates at most a minute.
  interaction.duration_ms = std::min(interaction.duration_ms, static_cast<std::uint32_t>(kMaxDurationMs));
  doc::visit_entries(interaction.actions, clamp_overlay_offset);
}

std::expected<void, CommandError> check_action_destinations(std::string_view command, const doc::Document& document,
                                                            const std::vector<doc::Action>& actions) {
  return walk_action_tree(actions, doc::kMaxConditionalDepth,
                          [&](const doc::Action& action, std::size_t) -> std::expected<void, CommandError> {
                            const std::optional<NodeId> dest = action_destination(action);
                            // An action that leads nowhere passes, as does one whose layer exists
                            // in this document.
                            if (!dest || document.node(*dest)) return {};
                            return std::unexpected(invalid(command, fmt::format("destination {} doesn't exist", *dest)));
                          });
}

std::expected<void, CommandError> check_active_destinations(const Engine& engine, std::string_view command,
                                                            const std::vector<doc::Action>& actions) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return check_action_destinations(command, *tab->document, actions);
}

// The length of the longest chain of conditionals inside one another: 0 for plain actions, 1 for a
// conditional holding plain actions, 2 when one of those is itself a conditional. The walk has no
// depth limit here, since a limit would hide the very nesting that is to be measured, and its
// result is dropped because the callback can't fail.
std::size_t conditional_nesting(const std::vector<doc::Action>& actions) {
  std::size_t deepest = 0;
  (void)walk_action_tree(actions, std::numeric_limits<std::size_t>::max(),
                         [&](const doc::Action& action, std::size_t depth) -> std::expected<void, CommandError> {
                           if (std::holds_alternative<doc::Action::Conditional>(action.value))
                             deepest = std::max(deepest, depth + 1);
                           return {};
                         });
  return deepest;
}

// ---- millisecond arguments

std::expected<std::optional<std::uint32_t>, CommandError> arg_delay_ms(std::string_view command, const Value& args) {
  const Value* v = arg_value(args, "delayMs");
  // The second spelling is read when the first is absent; if both are there, delayMs counts.
  if (!v) v = arg_value(args, "delay_ms");
  if (!v) return std::optional<std::uint32_t>();
  const std::optional<double> ms = value_as_number(*v);
  // Written as a negated >= so that a NaN, for which the comparison is false, is refused together
  // with negative numbers. Infinity needs the test of its own.
  if (!ms || !(*ms >= 0) || !std::isfinite(*ms)) return std::unexpected(invalid(command, "delayMs: milliseconds, 0 or more"));
  // Capped before the cast, because converting a double too large for the integer type is
  // undefined behaviour. A delay of 12.5 becomes 13.
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(std::round(std::min(*ms, kMaxDelayMs))));
}

// More lenient than arg_delay_ms: a value that isn't a number counts as absent, and a durationMs
// that can't be read gives way to duration_ms.
std::optional<std::uint32_t> arg_duration_ms(const Value& args) {
  std::optional<double> ms;
  if (const Value* v = arg_value(args, "durationMs")) ms = value_as_number(*v);
  if (!ms) {
    if (const Value* v = arg_value(args, "duration_ms")) ms = value_as_number(*v);
  }
  if (!ms) return std::nullopt;
  // Bounded at both ends and then cut, not rounded: -5 becomes 0 and 250.9 becomes 250.
  return static_cast<std::uint32_t>(std::trunc(std::clamp(*ms, 0.0, kMaxDurationMs)));
}

// ---- flows

std::string default_flow_name(const std::vector<doc::Flow>& flows) {
  // The set holds views into the flows' own names, which works because the list isn't changed
  // while the set is in use.
  std::unordered_set<std::string_view> names;
  for (const doc::Flow& f : flows) names.insert(f.name);
  // Some n from flows + 1 to 2 × flows + 1 is free: each flow bars one.
  for (std::size_t n = flows.size() + 1;; ++n) {
    // Counting starts after the number of flows and not at the first gap. With the two flows Home
    // and Flow 3, the first try is Flow 3, which is taken, and the answer is Flow 4.
    std::string candidate = fmt::format("Flow {}", n);
    if (!names.contains(candidate)) return candidate;
  }
}

// ---- action paths

std::expected<std::optional<ActionPath>, CommandError> arg_action_path(std::string_view command, const Value& args) {
  const Value* v = arg_value(args, "path");
  // An absent path is no error here; arg_required_path makes it one for the commands that need it.
  if (!v) return std::optional<ActionPath>();
  if (!v->is_array()) return std::unexpected(invalid(command, "`path` must be a list of indexes"));
  const json::ArrayView entries = v->as_array();
  // An odd length means the path ends in an action index. The parity test also refuses an empty
  // list, since 0 is even, and that is why later code may call back() on a path without testing
  // it.
  if (entries.size() % 2 == 0 || entries.size() > kMaxPathEntries)
    return std::unexpected(invalid(command, "`path` must be [action] or [action, block, action, …]"));
  ActionPath path;
  path.reserve(entries.size());
  for (const Value& e : entries) {
    const std::optional<double> n = value_as_number(e);
    // The range is tested before the cast below. The comparison with trunc refuses fractions such
    // as 1.5, and a NaN too, since a NaN is unequal to itself.
    if (!n || *n < 0 || *n >= kPathEntryLimit || std::trunc(*n) != *n)
      return std::unexpected(invalid(command, "`path` holds whole numbers ≥ 0"));
    path.push_back(static_cast<std::uint32_t>(*n));
  }
  return std::optional<ActionPath>(std::move(path));
}

std::expected<ActionPath, CommandError> arg_required_path(std::string_view command, const Value& args) {
  auto path = arg_action_path(command, args);
  if (!path) return std::unexpected(std::move(path.error()));
  if (!*path) return std::unexpected(invalid(command, "`path` required"));
  return std::move(**path);
}

// Follows the path down to the list its last entry indexes and returns a pointer into `actions`,
// good until that tree changes. The last entry isn't compared with the list's size, so the caller
// must do that in the way its command needs.
std::expected<std::vector<doc::Action>*, CommandError> action_list_at_path(std::string_view command,
                                                                          std::vector<doc::Action>& actions,
                                                                          const ActionPath& path) {
  std::vector<doc::Action>* list = &actions;
  // Takes an action and a block index per step. For [2, 1, 0] it enters block 1 of the conditional
  // at 2 and stops, as 2 + 1 is not below 3; for [4] it doesn't run and the list is the
  // interaction's own.
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
    if (path[i] >= list->size()) return std::unexpected(no_action_there(command));
    auto* conditional = std::get_if<doc::Action::Conditional>(&(*list)[path[i]].value);
    // The kind is tested before the block index, because a plain action has no blocks to count.
    if (!conditional || path[i + 1] >= conditional->blocks.size()) return std::unexpected(no_action_there(command));
    list = &conditional->blocks[path[i + 1]].actions;
  }
  return list;
}

std::expected<std::vector<doc::ConditionalBlock>*, CommandError> resolve_conditional_path(
    std::string_view command, std::vector<doc::Action>& actions, const ActionPath& path) {
  auto list = action_list_at_path(command, actions, path);
  if (!list) return std::unexpected(std::move(list.error()));
  // Here the last entry must name an action, and a conditional one. The two failures have
  // different messages, so the caller can tell a wrong index from a wrong kind of action.
  if (path.back() >= (*list)->size()) return std::unexpected(no_action_there(command));
  auto* conditional = std::get_if<doc::Action::Conditional>(&(**list)[path.back()].value);
  if (!conditional) return std::unexpected(invalid(command, "that action isn't a conditional"));
  return &conditional->blocks;
}

// The reverse of arg_action_path: what it returns can be sent back as a `path` argument.
Value path_value(const ActionPath& path) {
  json::Array out;
  out.reserve(path.size());
  for (const std::uint32_t i : path) out.emplace_back(i);
  return Value(std::move(out));
}

// ---- the edit loop

CommandResult edit_interaction_actions(std::string_view command, Engine& engine, const Value& args,
                                       const ActionsOperation& operation) {
  auto index = arg_count(command, args, "index");
  if (!index) return std::unexpected(std::move(index.error()));
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  // Stays empty until a target layer turns out to have the interaction, which is how the end of
  // the function tells an edit from a call that met none.
  std::optional<Value> answer;
  for (const NodeId id : *targets) {
    // Fetched anew in each round, since the write in the round before went through active_doc_mut
    // and earlier pointers into the document may no longer hold.
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    const doc::Node* node = tab->document->node(id);
    if (!node) return std::unexpected(CommandError::no_such_node(id));
    const std::vector<doc::Interaction>& interactions = node->rare().interactions;
    // With several layers selected, those with too few interactions are passed over. With index 1,
    // a layer with 2 interactions is edited and a layer with 1 is skipped.
    if (*index >= interactions.size()) continue;
    // A copy, so an operation that fails halfway, say after erasing but before inserting, leaves
    // this layer's stored actions as they were.
    std::vector<doc::Action> actions = interactions[*index].actions;
    auto result = operation(actions);
    if (!result) return std::unexpected(std::move(result.error()));
    // Checked after the operation, for all commands in one place. It concerns the interaction's
    // own list; a block inside a conditional may be empty.
    if (actions.empty())
      return std::unexpected(invalid(command, "an interaction needs an action: remove the interaction instead"));
    // Write access is asked for once the new list has passed. The node is then looked up again
    // through it, and the read-only `node` and `interactions` from above aren't used any more.
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(std::move(d.error()));
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    (*n)->rare_mut().interactions[*index].actions = std::move(actions);
    // A later layer's answer replaces an earlier one's, so with several targets the caller gets
    // the answer for the last layer edited.
    answer = std::move(*result);
  }
  if (!answer) return std::unexpected(no_interaction_error(command, *index));
  return std::move(*answer);
}

CommandError no_interaction_error(std::string_view command, std::uint64_t index) {
  return invalid(command, fmt::format("no interaction {}", index));
}

}  // namespace sketvane::engine::proto
