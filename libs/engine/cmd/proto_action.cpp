// The action commands (adding, replacing, removing and reordering single
// actions anywhere in an interaction's action tree), the conditional block
// commands, and the evaluation of a prototype expression.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/expr_eval.hpp"
#include "doc/variables/expr_parser.hpp"
#include "doc/variables/variable_json.hpp"
#include "doc/variables/variable_tags_json.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/proto_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/json/engine_values_json.hpp"
#include "engine/json/optional_arg.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;
using json::Object;
using json::Value;
using proto::ActionPath;

CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// ---- the action argument

[[nodiscard]] std::expected<void, CommandError> check_one(std::string_view command, const doc::Variables& variables,
                                                          const doc::Action& action) {
  // Looks at this one action and doesn't enter the actions inside its blocks; check_tree brings
  // those here through its walk. Kinds other than setVariable and conditional pass unchecked.
  if (const auto* set = std::get_if<doc::Action::SetVariable>(&action.value)) {
    const doc::Variable* v = doc::variable_by_id(variables, set->variable);
    if (!v) return std::unexpected(invalid(command, fmt::format("no variable `{}`", base::quote_input(set->variable))));
    // A setVariable without an expression needs nothing more than an existing variable. With one,
    // the expression must give the variable's resolved type, so text can't be assigned to a number
    // variable.
    if (!set->expr) return {};
    if (auto ok = doc::check_type(*set->expr, variables, v->resolved_type); !ok)
      return std::unexpected(invalid(command, base::quote_input(ok.error())));
    return {};
  }
  const auto* conditional = std::get_if<doc::Action::Conditional>(&action.value);
  if (!conditional) return {};
  // The block count is tested before the conditions are read, so an oversized conditional is
  // refused without type-checking its blocks.
  if (conditional->blocks.size() > proto::kMaxBlocks)
    return std::unexpected(invalid(command, fmt::format("at most {} blocks", proto::kMaxBlocks)));
  for (const doc::ConditionalBlock& block : conditional->blocks) {
    // A block without a condition is an else and has nothing to check.
    if (!block.condition) continue;
    const auto type = doc::type_of(*block.condition, variables);
    if (!type) return std::unexpected(invalid(command, base::quote_input(type.error())));
    if (*type != doc::VariableType::Boolean)
      return std::unexpected(
          invalid(command, fmt::format("A condition must be true or false, not {}", doc::type_word(*type))));
  }
  return {};
}

// Every action of the new tree; conditionals deeper than
// doc::kMaxConditionalDepth are checked without entering their blocks.
[[nodiscard]] std::expected<void, CommandError> check_tree(std::string_view command, const doc::Variables& variables,
                                                           const std::vector<doc::Action>& actions) {
  // The callback ignores the depth it is handed, because the rules of check_one are the same at
  // each level.
  return proto::walk_action_tree(actions, doc::kMaxConditionalDepth, [&](const doc::Action& action, std::size_t) {
    return check_one(command, variables, action);
  });
}

// The "action" argument, its expression texts read, its references made
// ids, its overlay offsets bounded and its tree checked against the active
// document.
[[nodiscard]] std::expected<doc::Action, CommandError> action_arg_checked(std::string_view command,
                                                                          const Engine& engine, const Value& args) {
  // The order of steps matters. Expression texts must become expression JSON before the codec
  // reads the action, references must become ids before the tree is checked, and destinations are
  // looked up last. The document is read here and not changed, so a refused action leaves no
  // trace.
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  auto expanded = proto::expand_expression_args(command, document.variables, args);
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  auto action = optional_arg<doc::Action>(command, *expanded, "action");
  if (!action) return std::unexpected(std::move(action.error()));
  if (!*action) return std::unexpected(CommandError::invalid_params(command, "`action` required"));
  // The helpers below work on lists, so the single action travels as a one-element tree and
  // front() takes it out again at the end.
  std::vector<doc::Action> tree{std::move(**action)};
  proto::resolve_references(document.variables, tree);
  // The same bounds as an interaction's own actions: an overlay placed
  // anywhere else would open out of sight.
  doc::visit_entries(tree, proto::clamp_overlay_offset);
  if (auto ok = check_tree(command, document.variables, tree); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = proto::check_action_destinations(command, document, tree); !ok)
    return std::unexpected(std::move(ok.error()));
  return std::move(tree.front());
}

// A document keeps every action tree writable: the list the path reaches
// lies inside path.size() / 2 conditionals, and the action adds its own.
[[nodiscard]] std::expected<void, CommandError> check_fits(std::string_view command, const ActionPath& path,
                                                           const doc::Action& action) {
  // Paths have odd length, and the integer division drops the last entry, which names a position
  // and no conditional. With path [2, 1, 0] the target list lies in 3 / 2 = 1 conditional; a plain
  // action adds 0 and gives 1, while a conditional holding another conditional adds 2 and gives 3.
  const std::size_t nesting = path.size() / 2 + proto::conditional_nesting({action});
  if (nesting > doc::kMaxConditionalNesting) return std::unexpected(invalid(command, std::string(doc::kActionsTooDeep)));
  return {};
}

// The list the path reaches and the position its last entry names, which
// must hold an action.
struct PathSpot {
  // Points into the action tree given to existing_action, so it holds until that tree is changed.
  std::vector<doc::Action>* list;
  std::size_t position;
};

// Stricter than action_list_at_path, which leaves the last entry unchecked so that an insertion
// may name the end of the list. Replacing and removing need an action at that place, so a position
// equal to the list's size is refused here.
[[nodiscard]] std::expected<PathSpot, CommandError> existing_action(std::string_view command,
                                                                    std::vector<doc::Action>& actions,
                                                                    const ActionPath& path) {
  auto list = proto::action_list_at_path(command, actions, path);
  if (!list) return std::unexpected(std::move(list.error()));
  if (path.back() >= (*list)->size())
    return std::unexpected(
        invalid(command, "no action there: `path` must lead through conditional actions and their blocks"));
  return PathSpot{*list, path.back()};
}

// ---- the action commands

[[nodiscard]] CommandResult action_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.action.add";
  // The path is optional here, unlike in the other action commands: without one the action goes
  // after the last action of the interaction.
  auto path = proto::arg_action_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  auto action = action_arg_checked(kCmd, engine, args);
  if (!action) return std::unexpected(std::move(action.error()));
  // The path's length alone tells how deep the target list lies, so the nesting is tested once,
  // before an interaction is opened.
  if (*path) {
    if (auto ok = check_fits(kCmd, **path, *action); !ok) return std::unexpected(std::move(ok.error()));
  }
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        std::vector<doc::Action>* list = &actions;
        // The default position is read from the list at hand, so with several target layers the
        // action lands at the end of each layer's own list, whatever their lengths.
        std::size_t p = actions.size();
        if (*path) {
          auto reached = proto::action_list_at_path(kCmd, actions, **path);
          if (!reached) return std::unexpected(std::move(reached.error()));
          list = *reached;
          // The last entry is the place to insert at, and the entries before it lead to the list.
          p = (*path)->back();
        }
        // A position equal to the size is allowed and appends. In a list of 2 actions, 2 goes
        // after the last one and 3 is refused. The test must come before the insert, since an
        // iterator past end() is undefined behaviour.
        if (p > list->size())
          return std::unexpected(
              invalid(kCmd, fmt::format("index {} is past the end ({} actions)", p, list->size())));
        // The limit holds for the list that receives the action; actions in other blocks of the
        // tree don't count toward it.
        if (list->size() >= proto::kMaxActionsInList)
          return std::unexpected(invalid(kCmd, fmt::format("at most {} actions in a list", proto::kMaxActionsInList)));
        // Copied and not moved, because the operation runs again for the next target layer, which
        // needs the action whole.
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(p), *action);
        if (*path) return Value(Object{{"path", proto::path_value(**path)}});
        // Without a path the answer tells where the action went: appended to 2 actions, it is [2].
        // The caller can pass that path to the other action commands.
        return Value(Object{{"path", proto::path_value({static_cast<std::uint32_t>(p)})}});
      });
}

// Replaces an action as a whole: if the old one was a conditional, its blocks and their actions go
// with it. The old action's nesting therefore plays no part in check_fits, which counts the path
// and the replacement.
[[nodiscard]] CommandResult action_set(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.action.set";
  auto path = proto::arg_required_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  auto action = action_arg_checked(kCmd, engine, args);
  if (!action) return std::unexpected(std::move(action.error()));
  if (auto ok = check_fits(kCmd, *path, *action); !ok) return std::unexpected(std::move(ok.error()));
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        // Looked up again for each target layer, since the same path may lead to an action in one
        // layer and to nothing in another.
        auto spot = existing_action(kCmd, actions, *path);
        if (!spot) return std::unexpected(std::move(spot.error()));
        (*spot->list)[spot->position] = *action;
        return Value(Object{{"path", proto::path_value(*path)}});
      });
}

// Removes an action, and with a conditional everything inside it. The operation may empty the list
// it works on: a block may end up without actions, but edit_interaction_actions refuses an
// interaction whose own list is empty, before it is written back.
[[nodiscard]] CommandResult action_remove(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.action.remove";
  auto path = proto::arg_required_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        auto spot = existing_action(kCmd, actions, *path);
        if (!spot) return std::unexpected(std::move(spot.error()));
        spot->list->erase(spot->list->begin() + static_cast<std::ptrdiff_t>(spot->position));
        return ok_result();
      });
}

// Moves an action within its own list. Its depth can't change, so the nesting needs no check here,
// and neither does the list's size.
[[nodiscard]] CommandResult action_move(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.action.move";
  auto path = proto::arg_required_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  auto to = arg_count(kCmd, args, "to");
  if (!to) return std::unexpected(std::move(to.error()));
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        auto list = proto::action_list_at_path(kCmd, actions, *path);
        if (!list) return std::unexpected(std::move(list.error()));
        std::vector<doc::Action>& items = **list;
        const std::size_t from = path->back();
        // Both positions must name an existing action, so unlike in action_add the size itself is
        // refused as a target. This also keeps the insert below in range once the list is one
        // shorter.
        if (from >= items.size() || *to >= items.size())
          return std::unexpected(invalid(kCmd, fmt::format("the list has {} actions", items.size())));
        // Taken out first and then inserted, so `to` is the index the action has afterwards. In
        // [A, B, C], moving 0 to 2 leaves [B, C] and then gives [B, C, A]; moving 2 to 0 gives [C,
        // A, B].
        doc::Action moving = std::move(items[from]);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(*to), std::move(moving));
        // The entries that lead to the list stay the same; the last one becomes the new position.
        ActionPath moved = *path;
        moved.back() = static_cast<std::uint32_t>(*to);
        return Value(Object{{"path", proto::path_value(moved)}});
      });
}

// ---- the conditional block commands

// "block": a whole number below 1e9.
[[nodiscard]] std::expected<std::uint64_t, CommandError> block_arg(std::string_view command, const Value& args) {
  return arg_count(command, args, "block");
}

CommandError no_block(std::string_view command, std::uint64_t block) {
  return invalid(command, fmt::format("no block {}", block));
}

// Adds an else if, or with `else` true an else. The conditional keeps at most one else and keeps
// it last, which the checks and the insert position below see to.
[[nodiscard]] CommandResult conditional_add_block(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.conditional.addBlock";
  auto path = proto::arg_required_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  auto condition = proto::condition_from_json(engine, kCmd, args);
  if (!condition) return std::unexpected(std::move(condition.error()));
  bool as_else = false;
  if (const Value* v = arg_value(args, "else")) {
    const std::optional<bool> flag = value_as_bool(*v);
    if (!flag) return std::unexpected(CommandError::invalid_params(kCmd, "`else` must be true or false"));
    as_else = *flag;
  }
  // A missing condition is what marks an else, so a block that is asked to be an else and comes
  // with a condition contradicts itself.
  if (as_else && *condition)
    return std::unexpected(CommandError::invalid_params(kCmd, "an else block has no condition"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Worked out once for all targets, and used for an else if when the caller gave neither
  // `expression` nor `condition`.
  const doc::Expr fallback = proto::default_condition(tab->document->variables);
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        auto blocks = proto::resolve_conditional_path(kCmd, actions, *path);
        if (!blocks) return std::unexpected(std::move(blocks.error()));
        std::vector<doc::ConditionalBlock>& list = **blocks;
        const std::size_t n = list.size();
        // The else counts toward the limit like the other blocks.
        if (n >= proto::kMaxBlocks) return std::unexpected(invalid(kCmd, fmt::format("at most {} blocks", proto::kMaxBlocks)));
        const bool ends_in_else = n > 0 && !list.back().condition;
        // A new else goes to the end. A new else if goes to the end too, unless an else stands
        // there, and then just before it: [if, else] has n = 2, so the block lands at 1 and gives
        // [if, else if, else].
        std::size_t at = n;
        doc::ConditionalBlock block;
        if (as_else) {
          if (ends_in_else) return std::unexpected(CommandError::invalid_params(kCmd, "it already has an else"));
        } else {
          if (ends_in_else) at = n - 1;
          // The condition is copied, since the next target layer needs it as well. For an else it
          // stays unset.
          block.condition = *condition ? **condition : fallback;
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
        return Value(Object{{"block", Value(at)}});
      });
}

// Replaces the condition of one block. Naming the else gives it a condition too, and so makes it
// an else if.
[[nodiscard]] CommandResult conditional_set_condition(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.conditional.setCondition";
  auto path = proto::arg_required_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  auto block = block_arg(kCmd, args);
  if (!block) return std::unexpected(std::move(block.error()));
  auto condition = proto::condition_from_json(engine, kCmd, args);
  if (!condition) return std::unexpected(std::move(condition.error()));
  // There is no default here as in addBlock: a call without a condition would have nothing to set.
  if (!*condition)
    return std::unexpected(CommandError::invalid_params(kCmd, "`expression` or `condition` required"));
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        auto blocks = proto::resolve_conditional_path(kCmd, actions, *path);
        if (!blocks) return std::unexpected(std::move(blocks.error()));
        if (*block >= (*blocks)->size()) return std::unexpected(no_block(kCmd, *block));
        (**blocks)[*block].condition = **condition;
        return ok_result();
      });
}

// Removes one block, and the whole conditional action when what remains has no if at the front.
[[nodiscard]] CommandResult conditional_remove_block(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.conditional.removeBlock";
  auto path = proto::arg_required_path(kCmd, args);
  if (!path) return std::unexpected(std::move(path.error()));
  auto block = block_arg(kCmd, args);
  if (!block) return std::unexpected(std::move(block.error()));
  return proto::edit_interaction_actions(
      kCmd, engine, args, [&](std::vector<doc::Action>& actions) -> std::expected<Value, CommandError> {
        auto blocks = proto::resolve_conditional_path(kCmd, actions, *path);
        if (!blocks) return std::unexpected(std::move(blocks.error()));
        std::vector<doc::ConditionalBlock>& list = **blocks;
        if (*block >= list.size()) return std::unexpected(no_block(kCmd, *block));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*block));
        // Without an if left, the conditional is gone as a whole.
        const bool whole = list.empty() || !list.front().condition;
        // Removing block 0 of [if, else if, else] leaves the else if in front, which then acts as
        // the if, so the conditional stays. Removing block 0 of [if, else] leaves a lone else, and
        // the whole action goes.
        if (whole) {
          // The erase below destroys the blocks that `list` refers to, so `whole` is worked out
          // before it and `list` isn't used after it. If the conditional was the interaction's
          // last action, edit_interaction_actions then refuses the edit.
          auto holder = proto::action_list_at_path(kCmd, actions, *path);
          if (!holder) return std::unexpected(std::move(holder.error()));
          (*holder)->erase((*holder)->begin() + static_cast<std::ptrdiff_t>(path->back()));
        }
        return Value(Object{{"removedAction", Value(whole)}});
      });
}

// ---- evaluation

[[nodiscard]] CommandResult evaluate(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.evaluate";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const doc::Variables& variables = document.variables;
  // When both forms are given the text is used, but `expr` is still read, so a malformed one is an
  // error even then.
  const std::optional<std::string> text = arg_str(args, "expression");
  auto given = optional_arg<doc::Expr>(kCmd, args, "expr");
  if (!given) return std::unexpected(std::move(given.error()));
  if (!text && !*given)
    return std::unexpected(
        CommandError::invalid_params(kCmd, "`expression` (text) or `expr` (expression JSON) required"));
  doc::Expr expr;
  if (text) {
    auto parsed = doc::parse_expr(*text, variables);
    if (!parsed) return std::unexpected(proto::expression_text_error(kCmd, *text, parsed.error().message));
    expr = std::move(*parsed);
  } else {
    expr = std::move(**given);
    // Expression JSON from the caller may name things in other ways than by their ids, so its
    // references are brought to ids before the type check.
    proto::remap_expression_ids(variables, expr);
  }
  // The type is found before evaluating, so an ill-typed expression is reported with its reason
  // and not as one that gives no value.
  const auto type = doc::type_of(expr, variables);
  if (!type) return std::unexpected(invalid(kCmd, base::quote_input(type.error())));
  // Left empty unless a layer is given, which evaluates in the document's default modes.
  doc::ModeSelection modes;
  if (const Value* id_arg = args.find("id")) {
    if (const std::optional<NodeId> id = value_as_node_id(*id_arg)) {
      if (!document.node(*id)) return std::unexpected(invalid(kCmd, fmt::format("no layer {}", *id)));
      modes = doc::effective_modes(document, *id);
    }
  }
  // A well-typed expression can still lack a value: 1 / 0 is a number by type, yet has no result.
  const std::optional<doc::VariableValue> value = doc::eval(expr, variables, modes);
  if (!value)
    return std::unexpected(
        CommandError::invalid_params(kCmd, "it gives no value here (a division by zero, or a number too large)"));
  // The text is written from the expression that was evaluated, so it may differ in form from what
  // the caller typed.
  return Value(Object{{"text", Value(doc::display(expr, variables))},
                      {"type", variable_type_to_value_in_engine(*type)},
                      {"value", variable_value_to_value_in_engine(*value)}});
}

}  // namespace

// Ties the command ids to the handlers above. The ids are repeated as kCmd in the handlers, where
// they name the command in errors, so an id must be changed in both places. A handler that writes
// through edit_interaction_actions is entered with edits_document set.
void register_proto_action_commands(CommandRegistry& r) {
  r.add({.id = "proto.action.add",
         .label = "Add prototype action",
         .params_help = "{id?, index (interaction), path? (where it goes: [n] appends to an interaction with n "
                        "actions, [i, b, j] inside block b of the conditional i; default: after the last action), "
                        "action {type: …, as proto.interaction.add; setVariable takes `expression` text, "
                        "conditional blocks take `expression` or `condition`}} → {path}",
         .handler = action_add,
         .edits_document = true});
  r.add({.id = "proto.action.set",
         .label = "Edit prototype action",
         .params_help = "{id?, index, path [action, block, action, …], action {…}}  replaces the action there",
         .handler = action_set,
         .edits_document = true});
  r.add({.id = "proto.action.remove",
         .label = "Remove prototype action",
         .params_help = "{id?, index, path}  (an interaction keeps at least one action: remove the interaction "
                        "instead)",
         .handler = action_remove,
         .edits_document = true});
  // Moving an action to where it is changes nothing and records no step.
  r.add({.id = "proto.action.move",
         .label = "Reorder prototype action",
         .params_help = "{id?, index, path, to (its new index in the same list)} → {path}",
         .handler = action_move,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "proto.conditional.addBlock",
         .label = "Add else if / else",
         .params_help = "{id?, index, path (a conditional action), else? bool (add the else block; default: an else "
                        "if before it), expression? (text, e.g. \"count >= 3\") | condition? (expression JSON); "
                        "default condition: the first variable equal to its value} → {block}",
         .handler = conditional_add_block,
         .edits_document = true});
  r.add({.id = "proto.conditional.setCondition",
         .label = "Edit condition",
         .params_help = "{id?, index, path (a conditional action), block, expression (text) | condition (expression "
                        "JSON)}  the condition must give true or false",
         .handler = conditional_set_condition,
         .edits_document = true});
  // The answer's removedAction tells the caller whether paths into this conditional still mean
  // anything.
  r.add({.id = "proto.conditional.removeBlock",
         .label = "Remove if / else if / else",
         .params_help = "{id?, index, path (a conditional action), block}  removing the if when only an else (or "
                        "nothing) is left removes the whole conditional action → {removedAction}",
         .handler = conditional_remove_block,
         .edits_document = true});
  // Has no edits_document, because evaluate reads the document and writes nothing.
  r.add({.id = "proto.evaluate",
         .label = "Evaluate prototype expression",
         .params_help = "{expression (text, e.g. \"count + 1\", \"accent[Dark]\", \"mode(Theme) == 'Dark'\") | expr "
                        "(expression JSON), id? (the layer it runs on: variables resolve in its modes; default: the "
                        "document's default modes)} → {value, type, text}  without changing anything",
         .handler = evaluate});
}

}  // namespace sketvane::engine
