// Which existing layer of an instance becomes the copy of which layer of
// its main component. Four tiers, tried in order for each main-component
// layer: a layer under the same parent copy that mirrors it, the only layer
// that mirrors it, and the layer at the same name path. The lowest id wins
// ties; a layer claimed once is not claimed again.

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_build_p.hpp"
#include "engine/components/instance_rules.hpp"

namespace sketvane::engine {

namespace instance_build {

namespace {

struct PairHash {
  std::size_t operator()(const std::pair<NodeId, NodeId>& p) const {
    return std::hash<NodeId>{}(p.first) * 0x9E3779B97F4A7C15ull ^ std::hash<NodeId>{}(p.second);
  }
};

}  // namespace

std::vector<MainLayer> main_layers(const doc::Document& document, NodeId main_id) {
  std::vector<MainLayer> out;
  std::unordered_set<NodeId> seen{main_id};
  std::vector<MainLayer> stack;
  auto push_children = [&](const doc::Node& n, NodeId id, std::size_t level) {
    for (std::size_t i = n.children.size(); i-- > 0;) stack.push_back({n.children[i], id, level + 1});
  };
  if (const doc::Node* main = document.node(main_id)) push_children(*main, main_id, 0);
  while (!stack.empty() && out.size() < doc::kMaxSubtreeIds) {
    const MainLayer at = stack.back();
    stack.pop_back();
    const doc::Node* n = document.node(at.id);
    if (!n || !seen.insert(at.id).second) continue;
    out.push_back(at);
    push_children(*n, at.id, at.level);
  }
  return out;
}

Matching match_instance_layers(const doc::Document& document, NodeId instance_id, NodeId main_id,
                               const SavedLayers& saved, std::span<const MainLayer> layers, CopyMap& copy_map) {
  Matching m;
  std::vector<NodeId> candidates = instance_layer_ids(document, instance_id);
  for (const auto& entry : saved) candidates.push_back(entry.first);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::unordered_map<std::pair<NodeId, NodeId>, NodeId, PairHash> by_parent_and_source;
  // None when several layers mirror the same source.
  std::unordered_map<NodeId, std::optional<NodeId>> by_source;
  for (NodeId id : candidates) {
    // A children list that leads back to the instance or its component
    // offers no copy.
    if (id == instance_id || id == main_id) continue;
    const doc::NodeRef* record = document.node_ref(id);
    if (!record) {
      auto it = saved.find(id);
      if (it == saved.end()) continue;
      record = &it->second;
    }
    if (const std::optional<NodeId> source = (*record)->cold().source) {
      if (const std::optional<NodeId> parent = (*record)->parent) by_parent_and_source.try_emplace({*parent, *source}, id);
      auto [it, fresh] = by_source.try_emplace(*source, id);
      if (!fresh) it->second.reset();
    }
    m.old_records.insert_or_assign(id, *record);
  }

  // Computed at the first layer that the two indexes leave unmatched.
  std::optional<std::map<std::string, NodeId, std::less<>>> instance_paths;
  NamePaths main_paths;
  auto by_name_path = [&](NodeId layer) -> std::optional<NodeId> {
    if (!instance_paths) {
      instance_paths.emplace();
      // Ascending ids, so that the lowest id keeps a path two layers share.
      std::map<NodeId, std::string> ordered;
      for (auto& [id, path] : layer_name_paths(document, instance_id, true)) ordered.emplace(id, std::move(path));
      for (auto& [id, path] : ordered) instance_paths->try_emplace(std::move(path), id);
      main_paths = layer_name_paths(document, main_id, false);
    }
    auto path = main_paths.find(layer);
    if (path == main_paths.end()) return std::nullopt;
    auto found = instance_paths->find(path->second);
    // Only a layer with an old record can be reused (a damaged children
    // list may lead back to the instance itself).
    if (found == instance_paths->end() || !m.old_records.contains(found->second)) return std::nullopt;
    return found->second;
  };

  for (const MainLayer& layer : layers) {
    const NodeId l = layer.id;
    if (!document.node(l)) continue;
    std::optional<NodeId> candidate;
    if (m.skipped.contains(layer.parent)) {
      m.skipped.insert(l);
      continue;
    }
    if (auto parent_copy = copy_map.find(layer.parent); parent_copy != copy_map.end()) {
      if (m.kept_slot_frames.contains(parent_copy->second)) {
        m.skipped.insert(l);
        continue;
      }
      if (auto it = by_parent_and_source.find({parent_copy->second, l}); it != by_parent_and_source.end())
        candidate = it->second;
    }
    if (!candidate) {
      if (auto it = by_source.find(l); it != by_source.end()) candidate = it->second;
    }
    if (!candidate) candidate = by_name_path(l);
    if (candidate && m.claimed.contains(*candidate)) candidate.reset();
    if (!candidate) {
      m.unmatched.push_back(l);
      continue;
    }
    const NodeId e = *candidate;
    m.claimed.insert(e);
    doc::NodeRef& old = m.old_records.at(e);
    if (std::optional<doc::Node> pruned = prune_variant_overrides(document, l, old.get()))
      old = doc::NodeRef(std::move(*pruned));
    if (old->rare().overrides.contains("slot") && containing_slot(document, l)) m.kept_slot_frames.insert(e);
    copy_map[l] = e;
  }
  return m;
}

}  // namespace instance_build

std::optional<doc::Node> prune_variant_overrides(const doc::Document& document, NodeId new_source,
                                                 const doc::Node& old_record) {
  const std::optional<NodeId> old_source = old_record.cold().source;
  if (!old_source || *old_source == new_source) return std::nullopt;
  const doc::Node* before = document.node(*old_source);
  const doc::Node* after = document.node(new_source);
  if (!before || !after || old_record.rare().overrides.empty() || old_record.is(doc::NodeType::Text))
    return std::nullopt;
  const std::optional<NodeId> was = owning_component(document, *old_source);
  const std::optional<NodeId> now = owning_component(document, new_source);
  if (!was || !now || *was == *now) return std::nullopt;
  const doc::Node* was_component = document.node(*was);
  const doc::Node* now_component = document.node(*now);
  if (!was_component->parent || was_component->parent != now_component->parent) return std::nullopt;
  const doc::Node* set = document.node(*was_component->parent);
  if (!set || !set->is(doc::NodeType::ComponentSet)) return std::nullopt;
  doc::Node pruned = old_record;
  const std::size_t count = pruned.rare().overrides.size();
  OverrideSet overrides = pruned.rare().overrides;
  remove_override_groups(overrides, changed_override_groups(*before, *after));
  if (overrides.size() >= count) return std::nullopt;
  pruned.rare_mut().overrides = std::move(overrides);
  return pruned;
}

}  // namespace sketvane::engine
