#include <algorithm>
#include <map>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_helpers.hpp"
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

// The first layer of the source chain that lies inside the main component
// (the component itself passed over).
std::optional<NodeId> linked_main_layer(const Document& d, const Node& layer, NodeId main) {
  std::optional<NodeId> at = layer.cold().source;
  for (int link = 0; at && link < kSourceLinks; ++link) {
    const Node* n = d.node(*at);
    if (!n) return std::nullopt;
    if (*at != main && doc::is_ancestor_or_self(d, main, *at)) return at;
    at = n->cold().source;
  }
  return std::nullopt;
}

// What differs between the layer and the main layer it mirrors, less what
// a component property or a shared variable binding explains.
OverrideSet relinked_overrides(const Node& layer, const Node& target) {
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
  if (a && b && a->component != b->component) set.emplace("component");
  return set;
}

}  // namespace

void relink_instance(Document& document, NodeId instance) {
  const Node* root = document.node(instance);
  if (!root || !root->is(NodeType::Instance)) return;
  const NodeId main_id = root->as<doc::NodeKind::Instance>()->component;
  const Node* main = document.node(main_id);
  const auto instance_map = by_path(layer_name_paths(document, instance, true));
  std::map<std::string, NodeId> main_map;
  if (main) main_map = by_path(layer_name_paths(document, main_id, false));

  struct Pending {
    NodeId id;
    std::optional<NodeId> source;
    OverrideSet overrides;
  };
  std::vector<Pending> pending;
  for (const auto& [path, id] : instance_map) {
    const Node* layer = document.node(id);
    if (!layer) continue;
    std::optional<NodeId> target = linked_main_layer(document, *layer, main_id);
    if (!target && main) {
      if (auto at = main_map.find(path); at != main_map.end()) target = at->second;
    }
    const Node* t = target ? document.node(*target) : nullptr;
    pending.push_back({id, target, t ? relinked_overrides(*layer, *t) : OverrideSet{}});
  }
  for (auto& p : pending) {
    Node* n = document.get_node_mut_if(p.id, [&](const Node& r) {
      return r.cold().source != p.source || r.rare().overrides != p.overrides;
    });
    if (!n) continue;
    n->cold_mut().source = p.source;
    if (n->rare().overrides != p.overrides) n->rare_mut().overrides = std::move(p.overrides);
  }

  root = document.node(instance);
  OverrideSet overrides = root->rare().overrides;
  remove_top_level_groups(overrides);
  if (main) {
    OverrideGroups groups = changed_override_groups(*main, *root);
    const OverrideGroups shared = shared_binding_groups(*root, *main);
    std::erase_if(groups, [&](OverrideGroup g) {
      return holds(shared, g) || g == OverrideGroup::Name ||
             std::find(std::begin(kOwnGroups), std::end(kOwnGroups), g) != std::end(kOwnGroups);
    });
    if (root->name != default_instance_name(document, main_id)) groups.push_back(OverrideGroup::Name);
    for (OverrideGroup g : groups) overrides.emplace(override_group_name(g));
  }
  Node* n = document.get_node_mut_if(instance, [&](const Node& r) {
    return r.cold().source != std::optional(main_id) || r.rare().overrides != overrides;
  });
  if (!n) return;
  n->cold_mut().source = main_id;
  if (n->rare().overrides != overrides) n->rare_mut().overrides = std::move(overrides);
}

}  // namespace sketvane::engine
