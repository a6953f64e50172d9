#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_edit_rules.hpp"
#include "engine/components/instance_helpers.hpp"
#include "engine/core/args.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/components/override_groups.hpp"

namespace sketvane::engine {

namespace {

using doc::Document;
using doc::Node;
using doc::NodeType;

// Links of a `source` chain followed before giving up.
constexpr int kSourceLinks = 16;

// The groups that belong to a top-level instance itself: never overrides.
constexpr OverrideGroup kOwnGroups[] = {OverrideGroup::Props, OverrideGroup::Exports, OverrideGroup::Position,
                                        OverrideGroup::Component, OverrideGroup::Interactions};

bool holds(const OverrideGroups& groups, OverrideGroup g) {
  return std::find(groups.begin(), groups.end(), g) != groups.end();
}

std::map<std::string, NodeId> by_path(const NamePaths& paths) {
  std::map<std::string, NodeId> out;
  for (const auto& [id, path] : paths) out.emplace(path, id);
  return out;
}

// Which layers lie in a main component, each walk up remembered for one
// relink: the document does not change while it decides, and the layers
// that the source chains of one instance lead to share their ancestors. A
// layer whose nearest component above is known goes from component to
// component instead.
class InsideMain {
 public:
  InsideMain(const Document& d, NodeId main, const RelinkMemo& memo) : d_(d), main_(main), memo_(memo) {
    const Node* m = d.node(main);
    by_components_ = m && m->is(NodeType::Component);
  }

  NodeId main() const { return main_; }

  bool operator()(NodeId id) {
    if (by_components_) {
      if (const auto above = memo_.component_above(id)) {
        std::optional<NodeId> at = *above;
        for (std::size_t step = 0; at && step <= doc::kMaxAncestors; ++step) {
          if (*at == main_) return true;
          const Node* n = d_.node(*at);
          const auto next = n && n->parent ? memo_.component_above(*n->parent) : std::nullopt;
          at = next ? *next : std::nullopt;
        }
        return false;
      }
    }
    std::vector<NodeId> walked;
    NodeId cur = id;
    bool inside = false;
    for (std::size_t steps = 0; steps <= doc::kMaxAncestors; ++steps) {
      if (cur == main_) {
        inside = true;
        break;
      }
      if (auto known = known_.find(cur); known != known_.end()) {
        inside = known->second;
        break;
      }
      walked.push_back(cur);
      const Node* n = d_.node(cur);
      if (!n || !n->parent) break;
      cur = *n->parent;
    }
    for (NodeId w : walked) known_.emplace(w, inside);
    return inside;
  }

 private:
  const Document& d_;
  const NodeId main_;
  const RelinkMemo& memo_;
  bool by_components_ = false;
  std::unordered_map<NodeId, bool> known_;
};

// The first layer of the source chain that lies inside the main component
// (the component itself passed over).
std::optional<NodeId> linked_main_layer(const Document& d, const Node& layer, InsideMain& inside) {
  std::optional<NodeId> at = layer.cold().source;
  for (int link = 0; at && link < kSourceLinks; ++link) {
    const Node* n = d.node(*at);
    if (!n) return std::nullopt;
    if (*at != inside.main() && inside(*at)) return at;
    at = n->cold().source;
  }
  return std::nullopt;
}

// Whether a component property of the instance that swaps the main layer
// gives the layer the component it shows: that is no swap of its own.
bool swapped_by_property(const Node& layer, const Node& target, const PropValues& values) {
  const auto bound = target.rare().prop_refs.find("mainComponent");
  if (bound == target.rare().prop_refs.end()) return false;
  const auto value = values.find(bound->second);
  const std::optional<NodeId> given = value == values.end() ? std::nullopt : value_as_node_id(value->second);
  const auto* shown = layer.as<doc::NodeKind::Instance>();
  return given && shown && shown->component == *given;
}

// What differs between the layer and the main layer it mirrors, less what
// a component property or a shared variable binding explains; `values` are
// the instance's component property values.
OverrideSet relinked_overrides(const Node& layer, const Node& target, const PropValues& values) {
  OverrideSet set = layer.rare().overrides;
  set.erase("props");
  set.erase("component");
  std::vector<std::optional<OverrideGroup>> excluded;
  prop_ref_groups(target.rare().prop_refs, excluded);
  for (OverrideGroup g : shared_binding_groups(layer, target)) excluded.emplace_back(g);
  for (OverrideGroup g : changed_override_groups(target, layer))
    if (std::find(excluded.begin(), excluded.end(), std::optional(g)) == excluded.end())
      set.emplace(override_group_name(g));
  const auto* a = layer.as<doc::NodeKind::Instance>();
  const auto* b = target.as<doc::NodeKind::Instance>();
  if (a && b && a->component != b->component && !swapped_by_property(layer, target, values))
    set.emplace("component");
  return set;
}

// Whether the instance is a copy inside another instance that mirrors a
// layer of that instance's main component, rather than its own component.
bool mirrors_main_layer(const Document& d, const Node& instance) {
  const std::optional<NodeId> source = instance.cold().source;
  const auto* kind = instance.as<doc::NodeKind::Instance>();
  if (!source || !kind || *source == kind->component || !d.node(*source)) return false;
  std::optional<NodeId> at = instance.parent;
  for (std::size_t step = 0; at && step < doc::kMaxAncestors; ++step) {
    const Node* n = d.node(*at);
    if (!n) return false;
    if (n->is(NodeType::Instance)) return true;
    at = n->parent;
  }
  return false;
}

// Whether the two components are variants of one component set.
bool same_set(const Document& d, NodeId a, NodeId b) {
  const Node* x = d.node(a);
  const Node* y = d.node(b);
  if (!x || !y || !x->parent || x->parent != y->parent) return false;
  const Node* set = d.node(*x->parent);
  return set && set->is(NodeType::ComponentSet);
}

// Which nested instances of one instance swap: show another component
// than the main layer they mirror, not another variant of it. Each answer
// and, for each layer, the nearest swapping one at or above it below the
// instance are remembered for one relink, so that the layers deep in nested
// instances don't each walk up to the instance.
class SwapsAbove {
 public:
  SwapsAbove(const Document& d, NodeId instance, InsideMain& inside)
      : d_(d), instance_(instance), inside_(inside) {}

  // The nearest swapping nested instance that is the layer or lies above
  // it, below the instance; none at the instance.
  std::optional<NodeId> nearest(std::optional<NodeId> id) {
    std::vector<NodeId> walked;
    std::optional<NodeId> found;
    std::optional<NodeId> at = id;
    for (std::size_t step = 0; at && *at != instance_ && step < doc::kMaxAncestors; ++step) {
      if (auto known = nearest_.find(*at); known != nearest_.end()) {
        found = known->second;
        break;
      }
      const Node* n = d_.node(*at);
      if (!n) break;
      walked.push_back(*at);
      if (swaps(*n)) {
        found = *at;
        break;
      }
      at = n->parent;
    }
    for (NodeId w : walked) nearest_.emplace(w, found);
    return found;
  }

 private:
  bool swaps(const Node& n) {
    const auto* nested = n.as<doc::NodeKind::Instance>();
    if (!nested) return false;
    const std::optional<NodeId> mirrored = linked_main_layer(d_, n, inside_);
    const Node* m = mirrored ? d_.node(*mirrored) : nullptr;
    const auto* replaced = m ? m->as<doc::NodeKind::Instance>() : nullptr;
    return replaced && replaced->component != nested->component &&
           !same_set(d_, replaced->component, nested->component);
  }

  const Document& d_;
  const NodeId instance_;
  InsideMain& inside_;
  std::unordered_map<NodeId, std::optional<NodeId>> nearest_;
};

// Whether the layer lies in a nested instance of the instance that swaps
// (see SwapsAbove) and is linked to that component's layers: it mirrors
// what the nested instance shows, not a layer of the main component, and
// the nested instance's own relink matches it. Matched by name path against
// the main component's tree, it would take its differences from the layer
// it replaced as overrides.
bool mirrors_swapped_content(const Document& d, const Node& layer, SwapsAbove& swaps) {
  const std::optional<NodeId> source = layer.cold().source;
  if (!source) return false;
  for (std::optional<NodeId> at = swaps.nearest(layer.parent); at;) {
    const Node* n = d.node(*at);
    if (!n) return false;
    if (doc::is_ancestor_or_self(d, n->as<doc::NodeKind::Instance>()->component, *source)) return true;
    at = swaps.nearest(n->parent);
  }
  return false;
}

// A size or place found to differ from the layer copied is the layer's
// own unless layout gives it, as an edit counts it; a mark the file stored
// stays.
void forget_geometry_layout_gives(Document& document, const std::map<NodeId, std::pair<bool, bool>>& stored) {
  for (const auto& [id, kept] : stored) {
    const Node* n = document.node(id);
    if (!n) continue;
    const bool size = !kept.first && n->rare().overrides.contains("size") &&
                      layout_gives_geometry(document, id, OverrideGroup::Size);
    const bool position = !kept.second && n->rare().overrides.contains("position") &&
                          layout_gives_geometry(document, id, OverrideGroup::Position);
    if (!size && !position) continue;
    auto& overrides = document.get_node_mut(id)->rare_mut().overrides;
    if (size) overrides.erase("size");
    if (position) overrides.erase("position");
  }
}

}  // namespace

// Made when a layer's source links first find nothing in the component.
const std::map<std::string, NodeId>& RelinkMemo::main_paths(const Document& document, NodeId main) {
  auto [at, fresh] = maps_.try_emplace(main);
  if (fresh) at->second = by_path(layer_name_paths(document, main, false));
  return at->second;
}

void relink_instance(Document& document, NodeId instance) {
  RelinkMemo memo;
  relink_instance(document, instance, RelinkReach::WholeTree, memo);
}

void relink_instance(Document& document, NodeId instance, RelinkReach reach, RelinkMemo& memo) {
  const Node* root = document.node(instance);
  if (!root || !root->is(NodeType::Instance)) return;
  const NodeId main_id = root->as<doc::NodeKind::Instance>()->component;
  const Node* main = document.node(main_id);
  const std::vector<NamedLayer> layers =
      named_layers(document, instance, true, reach == RelinkReach::WholeTree);
  // Each layer's last entry names it.
  std::unordered_map<NodeId, std::size_t> named;
  for (std::size_t i = 0; i < layers.size(); ++i) named.insert_or_assign(layers[i].id, i);

  struct Pending {
    NodeId id;
    std::optional<NodeId> source;
    OverrideSet overrides;
  };
  PropValues values = main ? default_property_values(*main) : PropValues{};
  for (const auto& [name, value] : root->as<doc::NodeKind::Instance>()->props) values.insert_or_assign(name, value);
  std::vector<Pending> pending;
  // The geometry marks each layer held before, which stay whatever layout
  // gives: a stored file keeps what it says.
  std::map<NodeId, std::pair<bool, bool>> stored_geometry;
  const auto remember = [&](NodeId id) {
    if (const Node* n = document.node(id))
      stored_geometry.emplace(id, std::pair{n->rare().overrides.contains("size"), n->rare().overrides.contains("position")});
  };
  remember(instance);
  InsideMain inside(document, main_id, memo);
  SwapsAbove swaps(document, instance, inside);
  for (const auto& [id, entry] : named) {
    remember(id);
    const Node* layer = document.node(id);
    if (!layer || mirrors_swapped_content(document, *layer, swaps)) continue;
    std::optional<NodeId> target = linked_main_layer(document, *layer, inside);
    if (!target && main) {
      const auto& main_map = memo.main_paths(document, main_id);
      if (auto at = main_map.find(named_layer_path(layers, entry)); at != main_map.end()) target = at->second;
    }
    const Node* t = target ? document.node(*target) : nullptr;
    pending.push_back({id, target, t ? relinked_overrides(*layer, *t, values) : OverrideSet{}});
  }
  for (auto& p : pending) {
    Node* n = document.get_node_mut_if(p.id, [&](const Node& r) {
      return r.cold().source != p.source || r.rare().overrides != p.overrides;
    });
    if (!n) continue;
    n->cold_mut().source = p.source;
    if (n->rare().overrides != p.overrides) n->rare_mut().overrides = std::move(p.overrides);
  }

  // A copy of a nested instance inside another instance was linked to the
  // main component's layer it copies by the relink of the instance around
  // it, which also decided whether it was swapped: it keeps both. What it
  // changes of its own main component, which its rebuild starts from, is
  // found as for any instance.
  root = document.node(instance);
  const bool copy = mirrors_main_layer(document, *root);
  const std::optional<NodeId> source = copy ? root->cold().source : std::optional(main_id);
  OverrideSet overrides = root->rare().overrides;
  if (!copy) remove_top_level_groups(overrides);
  if (main) {
    OverrideGroups groups = changed_override_groups(*main, *root);
    const OverrideGroups shared = shared_binding_groups(*root, *main);
    // A copy's fields that a property of the instance around it sets (its
    // visibility, say) follow that property, not an override of its own.
    std::vector<std::optional<OverrideGroup>> bound;
    if (const Node* mirrored = copy ? document.node(*source) : nullptr)
      prop_ref_groups(mirrored->rare().prop_refs, bound);
    std::erase_if(groups, [&](OverrideGroup g) {
      return holds(shared, g) || g == OverrideGroup::Name ||
             std::find(bound.begin(), bound.end(), std::optional(g)) != bound.end() ||
             std::find(std::begin(kOwnGroups), std::end(kOwnGroups), g) != std::end(kOwnGroups);
    });
    if (root->name != default_instance_name(document, main_id)) groups.push_back(OverrideGroup::Name);
    for (OverrideGroup g : groups) overrides.emplace(override_group_name(g));
  }
  Node* n = document.get_node_mut_if(instance, [&](const Node& r) {
    return r.cold().source != source || r.rare().overrides != overrides;
  });
  if (n) {
    n->cold_mut().source = source;
    if (n->rare().overrides != overrides) n->rare_mut().overrides = std::move(overrides);
  }
  forget_geometry_layout_gives(document, stored_geometry);
}

}  // namespace sketvane::engine
