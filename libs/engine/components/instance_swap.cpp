/*
 * Points an instance at another main component and answers the questions around such a swap: which
 * component an argument means, which instance lies at a page point and which overrides stay.
 * swap_instance writes the instance's component and property values, then puts both back if the
 * nesting check refuses. It does not resolve component sets; resolve_component_arg does that. The
 * point and set name lookups only read the document, while drop_overrides_for_swap edits the
 * instance and its layers.
 */
#include "engine/components/instance_swap.hpp"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_helpers.hpp"
#include "engine/components/instance_nesting.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/layer_outlines.hpp"

namespace sketvane::engine {

namespace {

using doc::NodeType;

// Parent walks look at the layer and this many layers above it.
constexpr std::size_t kParentWalk = doc::kMaxAncestors + 1;

bool is_kind(const doc::Document& d, NodeId id, NodeType type) {
  const doc::Node* n = d.node(id);
  return n && n->is(type);
}

// Whether `ancestor` is the layer itself or one of the layers above it.
bool walk_meets(const doc::Document& d, NodeId id, NodeId ancestor) {
  NodeId at = id;
  for (std::size_t step = 0; step < kParentWalk; ++step) {
    // Compared before the lookup, so equal ids meet even when the document has no such layer.
    if (at == ancestor) return true;
    const doc::Node* n = d.node(at);
    if (!n || !n->parent) return false;
    at = *n->parent;
  }
  return false;
}

}  // namespace

std::optional<NodeId> resolve_component_arg(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  if (n->is(NodeType::Component)) return id;
  if (n->is(NodeType::ComponentSet)) return default_variant(document, id);
  return std::nullopt;
}

std::expected<void, std::string> swap_instance(doc::Document& document, NodeId instance, NodeId component) {
  // Comes before the instance check, so passing the same id twice reports this error.
  if (walk_meets(document, instance, component)) return std::unexpected(std::string(kShowsItsContainer));
  const doc::Node* main = document.node(component);
  const PropValues defaults = main ? default_property_values(*main) : PropValues{};
  const doc::Node* target = document.node(instance);
  if (!target || !target->is(NodeType::Instance))
    return std::unexpected(std::to_string(instance) + " is not an instance");
  doc::Node* n = document.get_node_mut(instance);
  auto* payload = n->as<doc::NodeKind::Instance>();
  PropValues props;
  // Iterates over the new defaults, so names known only to the old component drop out. Old values
  // {a: 1, b: 2} with defaults {b: 5, c: 6} give {b: 2, c: 6}.
  for (const auto& [name, value] : defaults) {
    const auto old = payload->props.find(name);
    props.emplace(name, old != payload->props.end() ? old->second : value);
  }
  const NodeId old_component = payload->component;
  // The old values are moved out, not lost, because a refusal below has to restore them.
  PropValues old_props = std::exchange(payload->props, std::move(props));
  payload->component = component;
  // The new main's tree may hold a copy of a component the instance lies
  // in; that swap is undone here, before anything else sees it.
  if (auto refused = nesting_refusal(document, instance, true, kShowsItsContainer)) {
    // Looked up again, so the undo does not rest on a pointer taken before the nesting check.
    auto* back = document.get_node_mut(instance)->as<doc::NodeKind::Instance>();
    back->component = old_component;
    back->props = std::move(old_props);
    return std::unexpected(std::string(*refused));
  }
  return {};
}

std::optional<std::string> component_set_name_of(const doc::Document& document, NodeId component) {
  const doc::Node* c = document.node(component);
  if (!c || !c->parent) return std::nullopt;
  const doc::Node* set = document.node(*c->parent);
  if (!set || !set->is(NodeType::ComponentSet)) return std::nullopt;
  return set->name;
}

std::optional<NodeId> instance_at_point(const doc::Document& document, NodeId page, double x, double y,
                                        std::optional<std::string> preferred_set,
                                        std::optional<NodeId> excluded) {
  // The dragged component may lie over the instance it is dropped on: the
  // pick looks through it, by the outlines of the layers below.
  std::span<const NodeId> dragged;
  // The span points into the `excluded` parameter itself, which outlives the pick.
  if (excluded) dragged = std::span<const NodeId>(&*excluded, 1);
  const std::optional<NodeId> picked = pick_unless(dragged, document, page, geom::Point{x, y});
  if (!picked) return std::nullopt;
  // The picked layer goes ahead of its ancestors and the candidates keep this order, which the
  // final front() relies on.
  std::vector<NodeId> layers{*picked};
  const std::vector<NodeId> above = doc::ancestor_ids(document, *picked);
  layers.insert(layers.end(), above.begin(), above.end());
  std::vector<NodeId> candidates;
  for (NodeId id : layers) {
    if (!is_kind(document, id, NodeType::Instance)) continue;
    if (excluded && walk_meets(document, id, *excluded)) continue;
    candidates.push_back(id);
  }
  if (candidates.empty()) return std::nullopt;
  if (preferred_set) {
    for (NodeId id : candidates) {
      // Needs no null check: is_kind let only existing instances into the candidates.
      const auto* inst = document.node(id)->as<doc::NodeKind::Instance>();
      // preferred_set holds a value here, so a component outside any set, which gives none, can't
      // match. If no candidate matches, the first one is taken.
      if (component_set_name_of(document, inst->component) == preferred_set) return id;
    }
  }
  return candidates.front();
}

void drop_overrides_for_swap(doc::Document& document, NodeId instance) {
  // The instance is appended so that its own overrides pass through the same filter.
  std::vector<NodeId> layers = instance_layer_ids(document, instance);
  layers.push_back(instance);
  for (NodeId id : layers) {
    const bool own = id == instance;
    // Of "slot", "size" and "name", the instance keeps the first two and a non-text layer inside
    // it only "slot".
    auto kept = [own](const std::string& group) { return group == "slot" || (own && group == "size"); };
    // The test picks out layers that have something to drop; text layers and the rest are skipped
    // without an edit.
    doc::Node* n = document.get_node_mut_if(id, [&](const doc::Node& r) {
      if (r.is(NodeType::Text)) return false;
      const auto& set = r.rare().overrides;
      return std::any_of(set.begin(), set.end(), [&](const std::string& g) { return !kept(g); });
    });
    if (!n) continue;
    std::erase_if(n->rare_mut().overrides, [&](const std::string& g) { return !kept(g); });
  }
}

}  // namespace sketvane::engine
