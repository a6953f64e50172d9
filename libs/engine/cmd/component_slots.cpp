// Slot and exposure commands. A slot is a slot property bound to a frame of
// a main component; making and removing one runs the property commands.
// An instance's copy of the frame takes content of its own: layers
// inserted there become replaced slot content once the synchronisation
// after the commit marks the frame "slot", and resetting the slot takes the
// mark away so that the next synchronisation brings the main's content
// back. Exposing marks an instance nested in a main component so that its
// properties show on the main's instances.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/component_p.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_swap.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/components/slot_queries.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine::component_cmd {

namespace {

using base::json::Object;
using doc::NodeType;

constexpr std::string_view kMakeSlot = "component.makeSlot";
constexpr std::string_view kRemoveSlot = "component.removeSlot";
constexpr std::string_view kSlotInsert = "instance.slotInsert";
constexpr std::string_view kResetSlot = "instance.resetSlot";
constexpr std::string_view kExpose = "component.exposeInstance";
constexpr std::string_view kExposed = "instance.exposed";

// A slot name taken from its frame keeps this many characters.
constexpr std::size_t kSlotNameChars = 100;
// Numbered candidates " 2" … " 9999" are tried before giving up.
constexpr std::size_t kLastSlotNumber = 9999;

// An id with no node is simply not an instance.
bool is_instance(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  return n && n->is(NodeType::Instance);
}

// Whether a layer of the scope chain, from `skip` layers on, is an instance.
bool chain_holds_instance(const doc::Document& d, NodeId id, std::size_t skip) {
  const std::vector<NodeId> chain = instance_scope_chain(d, id);
  // The min keeps the start within the chain: skipping 1 in a chain of 1 leaves an empty range,
  // and the answer is false.
  return std::any_of(chain.begin() + std::min(skip, chain.size()), chain.end(),
                     [&](NodeId at) { return is_instance(d, at); });
}

// The slot frame inside an instance that the layer, or with a slot name the
// slot of that name below it, stands for.
[[nodiscard]] std::expected<NodeId, CommandError> resolve_slot_target(
    std::string_view command, const doc::Document& d, NodeId id, const std::optional<std::string>& slot) {
  // Without a slot name the layer itself has to pass the test below. With one, the layer is only
  // where the search starts, so an instance can be given together with the name of its slot.
  NodeId candidate = id;
  if (slot) {
    const auto slots = find_slots(d, id);
    // find_slots yields pairs of frame id and slot name; the first pair with exactly this name is
    // taken.
    const auto found = std::ranges::find_if(slots, [&](const auto& s) { return s.second == *slot; });
    if (found == slots.end())
      return std::unexpected(CommandError::invalid_params_with(
          command, fmt::format("no slot named `{}`", base::quote_input(*slot))));
    candidate = found->first;
  }
  // Both tests are needed. containing_slot also accepts the slot frame of a main component, and
  // only an instance in the scope chain tells an instance's copy from it.
  if (!containing_slot(d, candidate) || !chain_holds_instance(d, candidate, 0))
    return std::unexpected(CommandError::invalid_params(
        command, "not a slot of an instance (a main component's slot takes layers like any frame)"));
  return candidate;
}

// `index`: none when absent or null, else a non-negative whole number.
[[nodiscard]] std::expected<std::optional<std::size_t>, CommandError> read_child_index(const Value& args) {
  const Value* v = arg_value(args, "index");
  if (!v) return std::nullopt;
  const std::optional<double> number = v->is_number() ? v->number_as_f64() : std::nullopt;
  // Writing !(x >= 0) rather than x < 0 refuses NaN as well. The floor test refuses 1.5, and the
  // upper limit refuses infinity and keeps the number where a double still holds whole numbers
  // exactly, so the cast below loses nothing.
  if (!number || !(*number >= 0) || std::floor(*number) != *number || *number > 1e15)
    return std::unexpected(CommandError::invalid_params(kSlotInsert, "`index`: a child index (0 = bottom)"));
  return static_cast<std::size_t>(*number);
}

}  // namespace

// Builds a name from the frame's own by dropping commas and equals signs, shortening, trimming and
// then numbering: "Card, big=1" gives "Card big1". If that is taken among the target's components,
// "Card big1 2" is tried next.
std::string default_slot_name(const doc::Document& d, NodeId target, NodeId frame) {
  const doc::Node* f = d.node(frame);
  std::string stripped;
  // Dropping single bytes can't damage a UTF-8 name, because both signs are ASCII and never occur
  // inside a longer sequence. A missing frame gives an empty text and so ends as "Slot".
  for (char c : f ? std::string_view(f->name) : std::string_view())
    if (c != ',' && c != '=') stripped.push_back(c);
  // The limit counts characters, so it is turned into a byte offset first; resizing to 100 bytes
  // could split a character. Trimming follows the cut so that a blank left at the new end goes
  // too.
  if (const auto cut = base::utf8::char_to_byte(stripped, kSlotNameChars)) stripped.resize(*cut);
  std::string base(base::utf8::trim_white_space(stripped));
  if (base.empty()) base = "Slot";
  const std::vector<NodeId> components = components_of(d, target);
  if (!name_taken(d, target, components, base)) return base;
  // The number is added after the cut, so a numbered name can be longer than kSlotNameChars.
  for (std::size_t n = 2; n <= kLastSlotNumber; ++n) {
    std::string candidate = fmt::format("{} {}", base, n);
    if (!name_taken(d, target, components, candidate)) return candidate;
  }
  // When all the numbers are taken the result is a name already in use, so callers can't count on
  // it being unique.
  return base;
}

// Works on the first id alone. It checks that the frame may become a slot and settles the name;
// the property and its binding are left to component_add_property, whose result or error is
// returned as it is.
CommandResult component_make_slot(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(CommandError::invalid_params(kMakeSlot, "select a frame inside a main component"));
  const NodeId frame = ids.front();
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  const doc::Document& d = **dm;
  const doc::Node* f = d.node(frame);
  if (!f) return std::unexpected(CommandError::no_such_node(frame));
  const std::optional<NodeId> owner = owning_component(d, frame);
  // The frame must lie below a component without being that component. The chain test also turns
  // away frames within an instance nested in the main component, since those are copies of another
  // component's layers.
  if (!owner || *owner == frame || chain_holds_instance(d, frame, 0) || !f->is(NodeType::Frame))
    return std::unexpected(CommandError::invalid_params(
        kMakeSlot, "only a frame inside a main component (not inside an instance) can become a slot"));
  // A second slot property on the same frame is refused here, before a name is worked out.
  if (containing_slot(d, frame))
    return std::unexpected(CommandError::not_available(
        std::string(kMakeSlot), fmt::format("\"{}\" is already a slot", base::quote_input(f->name))));
  // Names are compared within the property target, which may differ from the owner; the owner
  // stands in when there is no target.
  const std::optional<NodeId> target = property_target(d, frame);
  std::optional<std::string> name = arg_str(args, "name");
  // A name given by the caller skips the clean-up and numbering of default_slot_name and goes on
  // unchanged.
  if (!name) name = default_slot_name(d, target.value_or(*owner), frame);
  const Value* preferred = arg_value(args, "preferred");
  // The frame is passed twice: `id` leads to the component that gets the property, and `layer` is
  // the node bound to it.
  return component_add_property(engine, Value(Object{{"id", Value(frame)},
                                                     {"layer", Value(frame)},
                                                     {"name", Value(*name)},
                                                     {"type", Value("slot")},
                                                     {"preferred", preferred ? *preferred : Value()}}));
}

CommandResult component_remove_slot(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(
        CommandError::invalid_params(kRemoveSlot, "select a slot frame of a main component"));
  const NodeId frame = ids.front();
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  // This has to come before the slot test: an instance's copy of a slot passes containing_slot
  // too, and would go on to the deletion below.
  if (chain_holds_instance(d, frame, 0))
    return std::unexpected(
        CommandError::not_available(std::string(kRemoveSlot), "slots are removed on the main component"));
  const std::optional<SlotBinding> slot = containing_slot(d, frame);
  if (!slot)
    return std::unexpected(CommandError::invalid_params(kRemoveSlot, "not a slot frame of a main component"));
  // The reply still needs the name after the property is deleted, so it is held in a string of its
  // own.
  const std::string name = slot->name;
  // The property is found by the slot's name, with the frame as the way to its component. A
  // failure there is returned unchanged.
  auto removed =
      component_delete_property(engine, Value(Object{{"id", Value(frame)}, {"name", Value(name)}}));
  if (!removed) return std::unexpected(removed.error());
  return Value(Object{{"id", Value(frame)}, {"name", Value(name)}});
}

// All arguments are checked before the first layer is touched. An unknown slot, a bad index or a
// `component` that is none therefore leaves the slot's content as it was.
CommandResult instance_slot_insert(Engine& engine, const Value& args) {
  auto requested = arg_node_id_required(kSlotInsert, args, "component");
  if (!requested) return std::unexpected(requested.error());
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(CommandError::invalid_params(kSlotInsert, "select a slot inside an instance"));
  auto index = read_child_index(args);
  if (!index) return std::unexpected(index.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  // Either the slot frame itself is selected, or an instance is and `slot` names the frame below
  // it.
  auto slot = resolve_slot_target(kSlotInsert, d, ids.front(), arg_str(args, "slot"));
  if (!slot) return std::unexpected(slot.error());
  const std::optional<NodeId> component = resolve_component_arg(d, *requested);
  if (!component)
    return std::unexpected(
        CommandError::invalid_params(kSlotInsert, "`component` must be a component or component set"));
  // Clearing waits until the component is resolved; otherwise a wrong `component` would empty the
  // slot and put nothing in it. `index` then applies to the emptied slot.
  if (arg_bool_opt(args, "replace").value_or(false)) {
    const doc::Node* s = d.node(*slot);
    if (!s) return std::unexpected(CommandError::no_such_node(*slot));
    // The ids are copied first because remove_node changes the child list that the loop would
    // otherwise be walking.
    const std::vector<NodeId> children(s->children.begin(), s->children.end());
    for (NodeId child : children)
      if (auto r = doc::remove_node(d, child); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  // The new instance sits at the slot's origin. With no `index`, the empty optional is passed on
  // and the instance goes on top.
  auto made = create_instance(d, *component, *slot, 0, 0, *index);
  if (!made) return std::unexpected(doc::command_error_from(made.error()));
  // The selection moves from the slot to the new instance, so a following command without ids acts
  // on that instance.
  set_selection(engine, {*made});
  return Value(Object{{"id", Value(*made)}, {"slot", Value(*slot)}});
}

CommandResult instance_reset_slot(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(CommandError::invalid_params(kResetSlot, "select a slot inside an instance"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The slot is resolved on the read-only document, because it isn't yet known whether anything
  // has to be edited.
  auto slot = resolve_slot_target(kResetSlot, *tab->document, ids.front(), arg_str(args, "slot"));
  if (!slot) return std::unexpected(slot.error());
  // A slot whose content was never replaced is left alone: no undo step.
  const bool replaced = tab->document->node(*slot)->rare().overrides.contains("slot");
  if (replaced) {
    auto dm = active_doc_mut(engine);
    if (!dm) return std::unexpected(dm.error());
    // The node is looked up again through the editable document. Only the "slot" mark is erased:
    // other overrides stay, and the replaced layers are still there when this command returns.
    auto s = (*dm)->node_mut(*slot);
    if (!s) return std::unexpected(doc::command_error_from(s.error()));
    (*s)->rare_mut().overrides.erase("slot");
  }
  // `changed` is false when the slot had no mark, which is a success and not an error.
  return Value(Object{{"changed", Value(replaced)}, {"id", Value(*slot)}});
}

CommandResult component_expose_instance(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kExpose, "select a nested instance"));
  const NodeId instance = ids.front();
  const Value* given = arg_value(args, "exposed");
  // Exposing is the default: a missing `exposed`, or one that can't be read as a boolean, counts
  // as true. Only a value read as false takes the exposure away.
  const bool exposed = given ? value_as_bool(*given).value_or(true) : true;
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  // The instance heads its own scope chain, so one layer is skipped; with 0 every instance would
  // be refused. In the test document, instance 11 directly in component 8 passes, while 24 fails
  // because instance 21 holds it.
  if (!is_instance(d, instance) || !owning_component(d, instance) || chain_holds_instance(d, instance, 1))
    return std::unexpected(CommandError::invalid_params(
        kExpose, "only instances nested inside a main component can be exposed"));
  auto n = d.node_mut(instance);
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  (*n)->exposed = exposed;
  return Value(Object{{"exposed", Value(exposed)}, {"id", Value(instance)}});
}

CommandResult instance_exposed(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kExposed, "select an instance"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  // This command doesn't check that the id is an instance; exposed_instances decides what is found
  // for it.
  const std::vector<NodeId> found = exposed_instances(d, ids.front());
  return Value(Object{{"instances", Value(exposed_rows(d, found))}});
}

}  // namespace sketvane::engine::component_cmd
