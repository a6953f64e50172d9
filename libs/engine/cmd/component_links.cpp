// Undoing or redirecting the link between an instance and its main
// component: detaching an instance into a frame, resetting its overrides,
// pushing them into the main component, and making an instance whose main
// was deleted the main component again in its place.
//
// The handlers change links, overrides and kinds only; the synchronisation
// after the commit brings the instances in line, so that a removed override
// takes the main's value again and a pushed change reaches every instance.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/component_p.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_helpers.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_scope.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/components/override_groups.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::component_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

constexpr std::string_view kDetach = "component.detach";
constexpr std::string_view kResetInstance = "component.resetInstance";
constexpr std::string_view kResetOverride = "component.resetOverride";
constexpr std::string_view kPush = "component.pushChanges";
constexpr std::string_view kRestore = "component.restoreMain";

// Given by component_push_changes, which has nothing to write into once the main component is
// gone.
constexpr std::string_view kMainDeleted = "the main component was deleted (use component.restoreMain)";

bool is_instance(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  return n && n->is(NodeType::Instance);
}

// The instances of the layer's scope chain, the layer itself first.
std::vector<NodeId> chain_instances(const doc::Document& d, NodeId id) {
  // The order of the chain is kept, so the last entry is the outermost instance;
  // component_push_changes relies on that.
  std::vector<NodeId> out;
  for (NodeId at : instance_scope_chain(d, id))
    if (is_instance(d, at)) out.push_back(at);
  return out;
}

Value id_list(std::span<const NodeId> ids) {
  Array out;
  for (NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

// The instance loses the bindings of its property values to variables.
void drop_property_bindings(doc::Node& n) {
  // The bindings are tested through read access first, so a node without any is not opened for
  // writing.
  if (std::ranges::any_of(n.rare().bound,
                          [](const auto& e) { return e.first.starts_with("componentProperties/"); }))
    take_component_property_bindings(n.rare_mut().bound);
}

// Whether the instance's values are its main component's defaults, or it
// has no main component to take them from.
bool default_values_shown(const doc::Document& d, NodeId instance) {
  // A missing main component counts as showing defaults, so component_reset_override doesn't
  // report a change that reset_property_values would then decline to make.
  const doc::Node* i = d.node(instance);
  const auto* payload = i ? i->as<doc::NodeKind::Instance>() : nullptr;
  const doc::Node* main = payload ? d.node(payload->component) : nullptr;
  // The maps are compared whole: a value under a name the main component doesn't define also
  // counts as a difference.
  return !main || payload->props == default_property_values(*main);
}

// The props of a top instance become its main component's defaults; true
// when that changed them.
bool reset_property_values(doc::Document& d, NodeId instance) {
  const doc::Node* i = d.node(instance);
  const auto* payload = i ? i->as<doc::NodeKind::Instance>() : nullptr;
  const doc::Node* main = payload ? d.node(payload->component) : nullptr;
  // An instance whose main component was deleted keeps its values, as there are no defaults to
  // replace them with.
  if (!main) return false;
  PropValues defaults = default_property_values(*main);
  if (payload->props == defaults) return false;
  d.get_node_mut(instance)->as<doc::NodeKind::Instance>()->props = std::move(defaults);
  return true;
}

}  // namespace

// Turns each outermost instance into a frame that keeps its layers. Targets that are not instances
// are skipped, and the command fails for want of an instance only if none was found; a nested
// instance among the targets fails it at once.
CommandResult component_detach(Engine& engine, const Value& args) {
  auto targets = target_ids(kDetach, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  std::vector<NodeId> detached;
  for (NodeId target : *targets) {
    if (!is_instance(d, target)) continue;
    if (is_inside_instance(d, target))
      return std::unexpected(CommandError::not_available(
          std::string(kDetach),
          "a nested instance can't be detached on its own: detach the outer instance first"));
    // Runs while the target is still an instance. The ids it returns are linked anew below, once
    // the target has become a frame.
    const std::vector<NodeId> nested = unlink_layers_in_scope(d, target, target);
    auto n = d.node_mut(target);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    doc::Node& frame = **n;
    // Replacing the kind discards the instance payload, and with it the main component's id and
    // the property values. The source, overrides and property links that only make sense for an
    // instance are cleared one by one after it.
    frame.kind = doc::NodeKind::of_type(NodeType::Frame);
    frame.cold_mut().source.reset();
    doc::NodeRare& rare = frame.rare_mut();
    rare.overrides.clear();
    if (const auto it = rare.prop_refs.find("mainComponent"); it != rare.prop_refs.end())
      rare.prop_refs.erase(it);
    take_component_property_bindings(rare.bound);
    for (NodeId id : nested) relink_instance(d, id);
    detached.push_back(target);
  }
  if (detached.empty())
    return std::unexpected(CommandError::not_available(std::string(kDetach), "select an instance"));
  set_selection(engine, detached);
  return Value(Object{{"ids", id_list(detached)}});
}

// Clears the overrides in the nearest instance around each target, so selecting a layer resets the
// whole instance it lies in. Two targets in one instance put its id in the result twice.
CommandResult component_reset_instance(Engine& engine, const Value& args) {
  auto targets = target_ids(kResetInstance, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  std::vector<NodeId> reset;
  for (NodeId target : *targets) {
    const std::optional<NodeId> instance = enclosing_instance(d, target);
    if (!instance) continue;
    const bool nested = is_inside_instance(d, *instance);
    for (NodeId id : doc::subtree_ids(d, *instance)) {
      // Only the root of an outermost instance keeps its size override: {size, fills} becomes
      // {size} there, while on an inner layer or a nested instance it becomes empty.
      const bool keeps_size = !nested && id == *instance;
      // Tells whether anything would go, so that layers without a removable override are not
      // opened for writing. A root that overrides nothing but its size counts as unchanged.
      auto removes = [&](const doc::Node& r) {
        return std::ranges::any_of(r.rare().overrides,
                                   [&](const std::string& g) { return !(keeps_size && g == "size"); });
      };
      doc::Node* n = d.get_node_mut_if(id, removes);
      if (!n) continue;
      if (keeps_size) {
        const OverrideGroup size[] = {OverrideGroup::Size};
        keep_override_groups(n->rare_mut().overrides, size);
      } else {
        n->rare_mut().overrides.clear();
      }
    }
    // Property values go back to the defaults only on an outermost instance; those of a nested one
    // are not touched here. Variable bindings are dropped for both.
    if (!nested) reset_property_values(d, *instance);
    if (doc::Node* n = d.get_node_mut_if(*instance, [](const doc::Node& r) {
          return std::ranges::any_of(
              r.rare().bound, [](const auto& e) { return e.first.starts_with("componentProperties/"); });
        }))
      drop_property_bindings(*n);
    reset.push_back(*instance);
  }
  if (reset.empty())
    return std::unexpected(CommandError::not_available(std::string(kResetInstance), "select an instance"));
  return Value(Object{{"ids", id_list(reset)}});
}

// Resets one group, or all groups when none is named, on a single layer: the first id given. What
// would change is worked out on the read-only document before anything is opened for writing.
CommandResult component_reset_override(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(CommandError::invalid_params(kResetOverride, "select a layer inside an instance"));
  const NodeId layer = ids.front();
  const std::optional<std::string> group = arg_str(args, "group");
  if (group && !override_group_from_name(*group)) {
    std::string known;
    // Walks the enum values from 0 to the count, so the list of known names covers a new group as
    // soon as the count does.
    for (std::size_t g = 0; g < kOverrideGroupCount; ++g) {
      if (g) known += ", ";
      known += override_group_name(static_cast<OverrideGroup>(g));
    }
    return std::unexpected(CommandError::invalid_params_with(
        kResetOverride, fmt::format("unknown group `{}` (known: {})", base::quote_input(*group), known)));
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& read = *tab->document;
  const doc::Node* l = read.node(layer);
  // The layer must lie in an instance and have a source. An instance itself may be given too,
  // which the next test allows for.
  if (!enclosing_instance(read, layer) || !l || !l->cold().source)
    return std::unexpected(CommandError::invalid_params(kResetOverride, "not a layer of an instance"));
  const bool top = l->is(NodeType::Instance) && !is_inside_instance(read, layer);
  const auto& set = l->rare().overrides;
  // Overrides and property values are stored apart and checked apart. An outermost instance with
  // no overrides but Label "Buy" against the default "OK" changes when no group or "props" is
  // asked for, and doesn't change for "size".
  const bool removes = group ? set.contains(*group) : !set.empty();
  const bool resets_values = top && (!group || *group == "props") && !default_values_shown(read, layer);
  // Nothing to reset: no change, and no undo step.
  if (!removes && !resets_values) return Value(Object{{"changed", Value(false)}});

  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  if (removes) {
    auto n = d.node_mut(layer);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    auto& overrides = (*n)->rare_mut().overrides;
    if (group) {
      overrides.erase(*group);
    } else {
      overrides.clear();
    }
  }
  if (resets_values) reset_property_values(d, layer);
  return Value(Object{{"changed", Value(true)}});
}

// Copies overridden groups from an instance's layers to their counterparts in the main component,
// then drops those overrides so that the layers follow the main component again.
CommandResult component_push_changes(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kPush, "select an instance"));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const std::vector<NodeId> instances = chain_instances(d, ids.front());
  if (instances.empty()) return std::unexpected(CommandError::invalid_params(kPush, "not an instance"));
  // The outermost instance is used even if the selected layer lies in a nested one, so the changes
  // go into the outer main component.
  const NodeId instance = instances.back();
  const NodeId main = d.node(instance)->as<doc::NodeKind::Instance>()->component;
  if (!d.node(main))
    return std::unexpected(CommandError::not_available(std::string(kPush), std::string(kMainDeleted)));

  std::uint64_t pushed = 0;
  for (NodeId id : doc::subtree_ids(d, instance)) {
    const doc::Node* w = d.node(id);
    if (!w) continue;
    // The instance's own counterpart is its main component; every other layer's is the one named
    // by its source.
    const std::optional<NodeId> counterpart = id == instance ? std::optional(main) : w->cold().source;
    if (!counterpart || w->rare().overrides.empty()) continue;
    // A source outside this main component is skipped, so that pushing never writes to a different
    // component.
    if (*counterpart != main && !doc::is_ancestor_or_self(d, main, *counterpart)) continue;
    const doc::Node* c = d.node(*counterpart);
    if (!c) continue;
    std::vector<std::string> groups;
    // A group that is unknown or not pushable for this layer stays an override on the instance.
    for (const std::string& g : w->rare().overrides)
      if (override_group_from_name(g) && pushable_group(g, id, instance)) groups.push_back(g);
    if (groups.empty()) continue;
    // The groups are gathered in a copy while both nodes are only read, and the finished copy then
    // replaces the counterpart in one step.
    doc::Node copy = *c;
    for (const std::string& g : groups) copy_override_group(*w, copy, g);
    auto target = d.node_mut(*counterpart);
    if (!target) return std::unexpected(doc::command_error_from(target.error()));
    **target = std::move(copy);
    auto from = d.node_mut(id);
    if (!from) return std::unexpected(doc::command_error_from(from.error()));
    for (const std::string& g : groups) (*from)->rare_mut().overrides.erase(g);
    // Counts layers, not groups: a layer that pushes two groups adds 1. Finding nothing to push is
    // a success with 0.
    ++pushed;
  }
  return Value(Object{{"layers", Value(pushed)}});
}

namespace {

// The property definitions a restored main component takes from the values
// of the instance it was made from.
std::map<std::string, doc::PropDef, std::less<>> definitions_from_values(const doc::Document& d,
                                                                         const PropValues& values) {
  // The type of each value decides the kind of property, and the value becomes its default. A
  // number counts only if it is the id of a node that still exists; other values give no
  // definition. From Show true, Label "Buy" and Icon 42 with node 42 deleted, only Show and Label
  // remain.
  std::map<std::string, doc::PropDef, std::less<>> out;
  for (const auto& [name, value] : values) {
    if (value.is_bool()) {
      out.emplace(name, doc::BooleanProp{value.as_bool()});
    } else if (value.is_string()) {
      out.emplace(name, doc::TextProp{std::string(value.as_string())});
    } else if (const std::optional<NodeId> id = value.is_number() ? value_as_node_id(value) : std::nullopt;
               id && d.node(*id)) {
      out.emplace(name, doc::InstanceSwapProp{*id, {}});
    }
  }
  return out;
}

}  // namespace

// Rebuilds the main component from one instance: copies its nodes, removes it, and inserts the
// copies under new ids in the same place. Taking the deleted id again means other instances that
// still point at it find a main component without being changed here.
CommandResult component_restore_main(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kRestore, "select an instance"));
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const NodeId instance = ids.front();
  const doc::Node* i = d.node(instance);
  if (!i || !i->is(NodeType::Instance))
    return std::unexpected(CommandError::invalid_params(kRestore, "select an instance"));
  const NodeId main = i->as<doc::NodeKind::Instance>()->component;
  if (d.node(main))
    return std::unexpected(
        CommandError::not_available(std::string(kRestore), "the main component still exists"));
  if (is_inside_instance(d, instance))
    return std::unexpected(CommandError::not_available(std::string(kRestore), "select the outer instance"));
  if (!i->parent) return std::unexpected(CommandError::invalid_params(kRestore, "no parent"));
  // The parent and index are noted now because they can't be read from the instance once it is
  // removed.
  const NodeId parent = *i->parent;
  const std::optional<std::size_t> index = doc::child_index(d, instance);

  // The instance takes the deleted main's id; its layers take back the ids
  // of the main's layers they mirror where those are free, the others fresh
  // ones (chosen once every layer has claimed what it can).
  const std::vector<NodeId> subtree = doc::subtree_ids(d, instance);
  std::map<NodeId, NodeId> id_map{{instance, main}};
  std::set<NodeId> taken{main};
  std::vector<NodeId> unmapped;
  // Starts at 1 because the first entry is the instance itself, which is already mapped to the
  // main component's id.
  for (std::size_t k = 1; k < subtree.size(); ++k) {
    const doc::Node* n = d.node(subtree[k]);
    const std::optional<NodeId> source = n ? n->cold().source : std::nullopt;
    // The insert comes last because it claims the id. If layers 21 and 22 both have source 11,
    // layer 21 gets 11 and layer 22 waits for a fresh id.
    if (source && !d.node(*source) && taken.insert(*source).second) {
      id_map.emplace(subtree[k], *source);
    } else {
      unmapped.push_back(subtree[k]);
    }
  }
  for (NodeId id : unmapped) {
    // Passing the claimed ids keeps a fresh one from matching an id that is promised to a layer
    // but not yet in the document.
    auto fresh = d.new_node_id(taken);
    if (!fresh) return std::unexpected(doc::command_error_from(fresh.error()));
    taken.insert(*fresh);
    id_map.emplace(id, *fresh);
  }

  // The copies must be complete before the removal below, which takes the nodes they are made
  // from.
  std::vector<doc::Node> records;
  std::vector<NodeId> relink;
  records.reserve(subtree.size());
  for (NodeId id : subtree) {
    doc::Node copy = *d.node(id);
    if (id == instance) {
      // The values are copied out first, since assigning the new kind destroys the payload that
      // holds them.
      const PropValues values = copy.as<doc::NodeKind::Instance>()->props;
      copy.kind = doc::NodeKind{doc::NodeKind::Component{"", definitions_from_values(d, values)}};
      copy.cold_mut().source.reset();
      if (!copy.rare().overrides.empty() || !copy.rare().prop_refs.empty()) {
        copy.rare_mut().overrides.clear();
        copy.rare_mut().prop_refs.clear();
      }
    } else if (owned_by_instance(id, instance, instance, d)) {
      if (copy.is(NodeType::Instance)) {
        // A nested instance stays an instance and is linked again after the copy, so its new id is
        // noted. Plain layers lose their source and overrides, as they now belong to the main
        // component itself. Layers not owned directly by this instance are copied unchanged.
        relink.push_back(id_map.at(id));
      } else {
        copy.cold_mut().source.reset();
        if (!copy.rare().overrides.empty()) copy.rare_mut().overrides.clear();
      }
    }
    records.push_back(std::move(copy));
  }
  // The instance goes first, so the copies take over its slot: the same parent and the same index
  // among the children.
  if (auto r = doc::remove_node(d, instance); !r) return std::unexpected(doc::command_error_from(r.error()));
  auto copied = doc::copy_subtree_into(d, records, id_map, instance, parent, index);
  if (!copied) return std::unexpected(doc::command_error_from(copied.error()));
  // Runs only now because the ids in this list exist in the document only after the copy.
  for (NodeId id : relink) relink_instance(d, id);
  set_selection(engine, {main});
  return Value(Object{{"id", Value(main)}});
}

}  // namespace sketvane::engine::component_cmd
