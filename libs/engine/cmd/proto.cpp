// The interaction commands: adding (also as a one-step click-navigate),
// editing, removing and clearing a layer's prototype interactions.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc/prototype/prototype.hpp"
#include "engine/cmd/list_items_p.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/proto_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/json/optional_arg.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// Help text for callers, handed to the registry below. `interaction_add` doesn't read it, so a
// change in the accepted arguments has to be repeated here by hand.
constexpr std::string_view kAddHelp =
    "{id?, trigger? {type: onClick|onHover|onPress|onDrag|mouseEnter|mouseLeave|mouseDown|mouseUp|afterDelay "
    "{ms}|keyPress {key (a key or a combination: Shift+K, Ctrl+Alt+Delete; or a controller button: Gamepad "
    "A|B|X|Y|LB|RB|LT|RT|View|Menu|LS|RS|Up|Down|Left|Right|Home)}}, action {type: navigate "
    "{preserveScroll?}|back|scrollTo {offset? [x, y] (where the layer ends up from the top-left)}|openOverlay "
    "{position?, offset? [x, y] (position manual: the overlay's top-left from the top-left of the layer that "
    "opens it; without it, right below that layer), close_on_outside? (default true), "
    "background?}|swapOverlay|closeOverlay|openUrl {url}|changeTo|setVariable {variable, value | expression "
    "(text, e.g. \"count + 1\")}|setVariableMode {collection, mode}|conditional {blocks [{condition? | "
    "expression? (text, e.g. \"count >= 3\"), actions}]}, dest?}, actions? [..], transition? {type: "
    "instant|dissolve|smartAnimate|moveIn|moveOut|push|slideIn|slideOut, direction?: left|right|top|bottom}, "
    "durationMs?, easing? "
    "linear|easeIn|easeOut|easeInOut|easeInBack|easeOutBack|easeInOutBack|gentle|quick|bouncy|slow|{customBezier "
    "{x1, y1, x2, y2}}|{customSpring {mass, stiffness, damping}}}, delayMs? (mouse enter, leave, down and up: "
    "how long after the gesture the actions run, up to 600000)} — or {id, dest} for a click-navigate. Returns "
    "{index}";

// The patch fields of an interaction, each none when not given.
struct InteractionPatch {
  std::optional<doc::Trigger> trigger;
  // When adding, this is the sole action, used if `actions` is absent or empty. When editing, it
  // replaces the first action and leaves the others.
  std::optional<doc::Action> action;
  // An empty list is not the same as none: in an edit it wipes the existing actions, and the call
  // then fails unless `action` supplies one.
  std::optional<std::vector<doc::Action>> actions;
  std::optional<doc::Transition> transition;
  std::optional<doc::Easing> easing;
  std::optional<std::uint32_t> duration_ms;
  std::optional<std::uint32_t> delay_ms;
};

// Splits the answer of `optional_arg` in two: a value that can't be read returns the error and
// leaves `out` untouched, while an absent key succeeds and sets `out` to none.
template <class T>
[[nodiscard]] std::expected<void, CommandError> read_into(std::string_view command, const Value& args,
                                                          std::string_view key, std::optional<T>& out) {
  auto v = optional_arg<T>(command, args, key);
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

// The animation fields, in the order they are read: transition, easing,
// duration, delay.
[[nodiscard]] std::expected<void, CommandError> read_animation(std::string_view command, const Value& args,
                                                               InteractionPatch& patch) {
  if (auto ok = read_into(command, args, "transition", patch.transition); !ok) return ok;
  if (auto ok = read_into(command, args, "easing", patch.easing); !ok) return ok;
  // The duration is stored directly, with no error to pass on, unlike the delay below, which can
  // be refused.
  patch.duration_ms = proto::arg_duration_ms(args);
  auto delay = proto::arg_delay_ms(command, args);
  if (!delay) return std::unexpected(std::move(delay.error()));
  patch.delay_ms = *delay;
  return {};
}

// Fields that weren't given keep what the interaction already holds: the defaults for a new one,
// the stored values for an edited one. An edit with just `durationMs` leaves transition, easing
// and delay alone.
void apply_animation(const InteractionPatch& patch, doc::Interaction& interaction) {
  if (patch.transition) interaction.transition = *patch.transition;
  if (patch.easing) interaction.easing = *patch.easing;
  if (patch.duration_ms) interaction.duration_ms = *patch.duration_ms;
  if (patch.delay_ms) interaction.delay_ms = *patch.delay_ms;
}

// Normalised, references by id, every destination a layer of the document.
[[nodiscard]] std::expected<void, CommandError> finish_interaction(std::string_view command, const Engine& engine,
                                                                   doc::Interaction& interaction) {
  // Changes the interaction in place, so it has to run once the patch fields are merged in;
  // actions set afterwards would be neither resolved nor checked.
  proto::normalise_interaction(interaction);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // References are matched against the variables of the active document, which is why an open tab
  // is needed by this point.
  proto::resolve_references(tab->document->variables, interaction.actions);
  return proto::check_active_destinations(engine, command, interaction.actions);
}

// "index": a number, 0 or more, fractions cut.
[[nodiscard]] std::expected<std::uint64_t, CommandError> interaction_index(std::string_view command,
                                                                           const Value& args) {
  const Value* v = arg_value(args, "index");
  // A missing index and one that isn't a number both end up as none and share the error below.
  const std::optional<double> n = v ? value_as_number(*v) : std::nullopt;
  if (!n) return std::unexpected(CommandError::invalid_params(command, "`index` must be a number"));
  // The sign is tested before the fraction is cut, so -0.5 is refused instead of becoming 0, while
  // 2.7 is accepted as 2.
  if (*n < 0) return std::unexpected(CommandError::invalid_params(command, "`index` must be ≥ 0"));
  return list_index_from_number(*n);
}

// Builds and checks a single interaction first, then appends a copy of it to each target. Bad
// arguments and bad destinations are therefore reported before a layer has been touched.
[[nodiscard]] CommandResult interaction_add(Engine& engine, const Value& raw) {
  constexpr std::string_view kCmd = "proto.interaction.add";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Expressions given as text are expanded against the document's variables. The reads that follow
  // must use `args`, not `raw`, or they would see the unexpanded form.
  auto args = proto::expand_expression_args(kCmd, tab->document->variables, raw);
  if (!args) return std::unexpected(std::move(args.error()));

  doc::Interaction interaction;
  InteractionPatch patch;
  if (auto ok = read_into(kCmd, *args, "trigger", patch.trigger); !ok) return std::unexpected(std::move(ok.error()));
  // Without a trigger the interaction keeps the one it was constructed with.
  if (patch.trigger) interaction.trigger = *patch.trigger;
  // The click-navigate shortcut: a destination and no action.
  const Value* dest = args->find("dest");
  // A `dest` that isn't a node id counts as not given, so the call then needs an action.
  const std::optional<NodeId> shortcut = dest ? value_as_node_id(*dest) : std::nullopt;
  // For example {"id": 5, "dest": 8} gives layer 5 one navigate action to layer 8. With an
  // `action` present, this top-level `dest` is passed over.
  if (shortcut && !arg_value(*args, "action")) {
    interaction.actions = {doc::Action{doc::Action::Navigate{*shortcut, false}}};
  } else {
    if (auto ok = read_into(kCmd, *args, "actions", patch.actions); !ok)
      return std::unexpected(std::move(ok.error()));
    // A list with entries wins over `action`, which is then not even read. An empty list is
    // treated as absent and falls back to `action`.
    if (patch.actions && !patch.actions->empty()) {
      // Moving out of the patch is fine here, as `apply_animation` reads just the animation fields
      // from it.
      interaction.actions = std::move(*patch.actions);
    } else {
      if (auto ok = read_into(kCmd, *args, "action", patch.action); !ok)
        return std::unexpected(std::move(ok.error()));
      if (!patch.action) return std::unexpected(CommandError::invalid_params(kCmd, "`action` required"));
      interaction.actions = {std::move(*patch.action)};
    }
  }
  if (auto ok = read_animation(kCmd, *args, patch); !ok) return std::unexpected(std::move(ok.error()));
  apply_animation(patch, interaction);
  // Comes before the targets are resolved, so a destination that fails the check stops the command
  // while the document is still unchanged.
  if (auto ok = finish_interaction(kCmd, engine, interaction); !ok) return std::unexpected(std::move(ok.error()));

  auto targets = target_ids(kCmd, engine, *args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  std::size_t index = 0;
  for (const NodeId id : *targets) {
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(std::move(d.error()));
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    std::vector<doc::Interaction>& list = (*n)->rare_mut().interactions;
    // Copied, not moved, because the same interaction goes to the next target too.
    list.push_back(interaction);
    // Overwritten on each round, so the caller gets the position in the last target's list. With
    // two targets that held 2 and 0 interactions, the answer is 0.
    index = list.size() - 1;
  }
  return Value(Object{{"index", Value(index)}});
}

// Starts from the whole `interaction` if given, otherwise from the one stored at `index`, and lays
// the patch fields on top. The result can differ from layer to layer, so merging and checking
// happen inside the loop, while the arguments are read once before it.
[[nodiscard]] CommandResult interaction_set(Engine& engine, const Value& raw) {
  constexpr std::string_view kCmd = "proto.interaction.set";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto args = proto::expand_expression_args(kCmd, tab->document->variables, raw);
  if (!args) return std::unexpected(std::move(args.error()));
  auto index = interaction_index(kCmd, *args);
  if (!index) return std::unexpected(std::move(index.error()));
  // Optional: when it is given, the stored interaction isn't used as the base, and patch fields in
  // the same call still apply over it.
  auto whole = optional_arg<doc::Interaction>(kCmd, *args, "interaction");
  if (!whole) return std::unexpected(std::move(whole.error()));
  InteractionPatch patch;
  if (auto ok = read_into(kCmd, *args, "trigger", patch.trigger); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = read_into(kCmd, *args, "action", patch.action); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = read_into(kCmd, *args, "actions", patch.actions); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = read_animation(kCmd, *args, patch); !ok) return std::unexpected(std::move(ok.error()));

  auto targets = target_ids(kCmd, engine, *args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  // Layers with too few interactions are skipped, and the command fails only if no layer had the
  // index. With index 2 and layers holding 1 and 4 interactions, the second is edited and the call
  // succeeds.
  bool replaced = false;
  for (const NodeId id : *targets) {
    const OpenDoc* now = engine.active_tab();
    if (!now) return std::unexpected(CommandError::no_open_document());
    const doc::Node* node = now->document->node(id);
    if (!node) return std::unexpected(CommandError::no_such_node(id));
    if (*index >= node->rare().interactions.size()) continue;
    // Works on a copy, so a check that fails further down leaves this layer's stored interaction
    // as it was.
    doc::Interaction interaction = *whole ? **whole : node->rare().interactions[*index];
    if (patch.trigger) interaction.trigger = *patch.trigger;
    // The list goes in before the single action, and the order matters: `actions` [A, B] together
    // with `action` C gives [C, B]. The other way round, C would be lost.
    if (patch.actions) interaction.actions = *patch.actions;
    if (patch.action) {
      // Calling `front()` on an empty vector is undefined, so an empty list is replaced by one
      // holding the action.
      if (interaction.actions.empty()) {
        interaction.actions = {*patch.action};
      } else {
        interaction.actions.front() = *patch.action;
      }
    }
    apply_animation(patch, interaction);
    // Reached with an empty `actions` list and no `action`, or when the base interaction has no
    // actions of its own.
    if (interaction.actions.empty())
      return std::unexpected(CommandError::invalid_params(kCmd, "an interaction needs an action"));
    if (auto ok = finish_interaction(kCmd, engine, interaction); !ok) return std::unexpected(std::move(ok.error()));
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(std::move(d.error()));
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    std::vector<doc::Interaction>& list = (*n)->rare_mut().interactions;
    // The first bounds check was made on the read-only node; this one guards the list that is
    // actually indexed.
    if (*index >= list.size()) continue;
    list[*index] = std::move(interaction);
    replaced = true;
  }
  if (!replaced) return std::unexpected(proto::no_interaction_error(kCmd, *index));
  return ok_result();
}

// Takes the arguments unexpanded, since it reads just the index and the targets, and neither holds
// an expression.
[[nodiscard]] CommandResult interaction_remove(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.interaction.remove";
  auto index = interaction_index(kCmd, args);
  if (!index) return std::unexpected(std::move(index.error()));
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  bool removed = false;
  for (const NodeId id : *targets) {
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    const doc::Node* node = tab->document->node(id);
    if (!node) return std::unexpected(CommandError::no_such_node(id));
    // Keeps the `erase` below within the list, and skips the layer before editable access is
    // requested for it.
    if (*index >= node->rare().interactions.size()) continue;
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(std::move(d.error()));
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    std::vector<doc::Interaction>& list = (*n)->rare_mut().interactions;
    // Later interactions move down by one: after removing index 1 of three, the former index 2 is
    // index 1. An index the caller kept from before may now point at a different interaction.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
    removed = true;
  }
  // Removing from some of the targets is enough for success; the error means that none of them had
  // this index.
  if (!removed) return std::unexpected(proto::no_interaction_error(kCmd, *index));
  return ok_result();
}

// Unlike removal by index, finding nothing to clear is not an error: the command succeeds even if
// no target had interactions.
[[nodiscard]] CommandResult interaction_clear(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.interaction.clear";
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  const OpenDoc* tab = engine.active_tab();
  // Tested ahead of the loop, which dereferences the active tab without a check of its own.
  if (!tab) return std::unexpected(CommandError::no_open_document());
  for (const NodeId id : *targets) {
    const doc::Node* node = engine.active_tab()->document->node(id);
    if (!node) return std::unexpected(CommandError::no_such_node(id));
    // A layer without interactions is left as it is, so that clearing
    // nothing records no step.
    if (node->rare().interactions.empty()) continue;
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(std::move(d.error()));
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    (*n)->rare_mut().interactions.clear();
  }
  return ok_result();
}

}  // namespace

// Each id is repeated as `kCmd` in its handler, where it names the command in error messages, so a
// rename has to change both places. The four commands are marked as editing the document.
void register_proto_commands(CommandRegistry& r) {
  r.add({.id = "proto.interaction.add",
         .label = "Add interaction",
         .params_help = kAddHelp,
         .handler = interaction_add,
         .edits_document = true});
  r.add({.id = "proto.interaction.clear",
         .label = "Remove all interactions",
         .params_help = "{ids?}",
         .handler = interaction_clear,
         .edits_document = true});
  r.add({.id = "proto.interaction.remove",
         .label = "Remove interaction",
         .params_help = "{id?, index}",
         .handler = interaction_remove,
         .edits_document = true});
  // The two forms in the help can be combined: the handler applies patch fields on top of a given
  // `interaction`.
  r.add({.id = "proto.interaction.set",
         .label = "Edit interaction",
         .params_help = "{id?, index, interaction {..}} replaces it; or patch fields: {id?, index, trigger?, action? "
                        "(first action), actions?, transition?, durationMs?, easing?, delayMs?}",
         .handler = interaction_set,
         .edits_document = true});
  proto::register_flow_and_settings_commands(r);
}

}  // namespace sketvane::engine
