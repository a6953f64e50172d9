/*
 * Follows a layer's parent links to find its scope and its component, and answers small questions
 * about variant pairs and override groups. Both tree walks are bounded by `doc::kMaxAncestors`, so
 * parent links that form a cycle still end. `owned_by_instance` reads the scope chain, so a slot
 * cuts off the instances above it there too.
 */
#include "engine/components/component_rules.hpp"

#include <algorithm>
#include <array>

#include "doc/tree/walk_limits.hpp"

namespace sketvane::engine {

std::vector<NodeId> instance_scope_chain(const doc::Document& document, NodeId id) {
  std::vector<NodeId> chain;
  const doc::Node* n = document.node(id);
  if (!n) return chain;
  chain.push_back(id);
  while (n->parent && chain.size() < doc::kMaxAncestors) {
    const doc::Node* parent = document.node(*n->parent);
    // Only parents are tested for "slot", so a slot frame the walk starts from stays in its own
    // chain.
    if (!parent || parent->rare().overrides.contains("slot")) break;
    chain.push_back(*n->parent);
    n = parent;
  }
  return chain;
}

std::optional<NodeId> inside_component(const doc::Document& document, NodeId id) {
  std::optional<NodeId> found;
  NodeId at = id;
  for (std::size_t step = 0; step < doc::kMaxAncestors; ++step) {
    const doc::Node* n = document.node(at);
    if (!n) break;
    // Each hit replaces the one before, so a component inside a set gives the set.
    if (n->is(doc::NodeType::Component) || n->is(doc::NodeType::ComponentSet)) found = at;
    if (!n->parent) break;
    at = *n->parent;
  }
  return found;
}

std::optional<std::pair<std::string, std::string>> split_variant_pair(std::string_view part) {
  const std::size_t eq = part.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(part.substr(0, eq)), std::string(part.substr(eq + 1))};
}

std::optional<std::string> variant_pair_text(std::string_view property,
                                             const std::map<std::string, std::string, std::less<>>& values) {
  const auto it = values.find(property);
  if (it == values.end()) return std::nullopt;
  return it->first + "=" + it->second;
}

bool owned_by_instance(NodeId layer, NodeId root, std::optional<NodeId> target, const doc::Document& document) {
  if (layer == root) return false;
  const std::vector<NodeId> chain = instance_scope_chain(document, layer);
  // Starts past the layer itself: an instance is owned by the next one above it. A missing layer
  // has an empty chain and falls through to the answer for no instance.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const doc::Node* n = document.node(chain[i]);
    if (n && n->is(doc::NodeType::Instance)) return target && *target == chain[i];
  }
  return !target;
}

bool pushable_group(std::string_view group, NodeId layer, NodeId instance) {
  static constexpr std::array<std::string_view, 5> kKept = {"size", "slot", "props", "position", "component"};
  if (std::find(kKept.begin(), kKept.end(), group) != kKept.end()) return false;
  return !(group == "name" && layer == instance);
}

}  // namespace sketvane::engine
