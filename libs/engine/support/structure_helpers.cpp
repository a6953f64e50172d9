#include "engine/support/structure_helpers.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"

namespace sketvane::engine {

namespace {

// Groups deeper than this are not opened by the shape builder's walk.
constexpr unsigned kMaxBuilderGroupDepth = 63;

bool is_builder_kind(doc::NodeType type) {
  switch (type) {
    case doc::NodeType::Rectangle:
    case doc::NodeType::Ellipse:
    case doc::NodeType::Polygon:
    case doc::NodeType::Star:
    case doc::NodeType::Line:
    case doc::NodeType::Vector:
    case doc::NodeType::Text:
    case doc::NodeType::BooleanOp:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::set<NodeId> sorted_ids(std::span<const NodeId> ids) { return std::set<NodeId>(ids.begin(), ids.end()); }

std::vector<NodeId> topmost_ids(const doc::Document& document, std::span<const NodeId> ids) {
  const std::set<NodeId> members = sorted_ids(ids);
  std::vector<NodeId> out;
  for (NodeId id : ids) {
    const std::vector<NodeId> ancestors = doc::ancestor_ids(document, id);
    const bool nested =
        std::any_of(ancestors.begin(), ancestors.end(), [&](NodeId a) { return members.contains(a); });
    if (!nested) out.push_back(id);
  }
  return out;
}

std::optional<std::size_t> SiblingPositions::position(const doc::Node& parent, NodeId parent_id, NodeId child) {
  auto [it, fresh] = positions_.try_emplace(parent_id);
  if (fresh) {
    it->second.reserve(parent.children.size());
    for (std::size_t i = 0; i < parent.children.size(); ++i) it->second.try_emplace(parent.children[i], i);
  }
  auto at = it->second.find(child);
  if (at == it->second.end()) return std::nullopt;
  return at->second;
}

std::vector<NodeId> in_layer_order(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<NodeId> out(ids.begin(), ids.end());
  if (out.empty()) return out;
  const std::optional<NodeId> page = doc::page_of(document, out.front());
  if (!page) return out;
  // A layer's place is the list of its and its ancestors' positions among
  // their siblings, from the page down; comparing places gives the page's
  // depth-first order (a parent before its children) without walking the
  // page, so ordering a few layers costs their depth and their parents'
  // child lists, not the size of the page. Each parent's positions are
  // indexed once, so a whole flat frame selected costs its length.
  SiblingPositions positions;
  // Off the page (or not reachable from it through the child lists):
  // no place, and such layers follow the others in their given order.
  auto place_of = [&](NodeId id) -> std::optional<std::vector<std::size_t>> {
    std::vector<std::size_t> place;
    NodeId cur = id;
    for (std::size_t step = 0; step <= doc::kMaxAncestors; ++step) {
      if (cur == *page) {
        std::reverse(place.begin(), place.end());
        return place;
      }
      const doc::Node* n = document.node(cur);
      if (!n || !n->parent) return std::nullopt;
      const doc::Node* parent = document.node(*n->parent);
      if (!parent) return std::nullopt;
      const std::optional<std::size_t> at = positions.position(*parent, *n->parent, cur);
      if (!at) return std::nullopt;
      place.push_back(*at);
      cur = *n->parent;
    }
    return std::nullopt;
  };
  std::vector<std::optional<std::vector<std::size_t>>> places;
  places.reserve(out.size());
  for (NodeId id : out) places.push_back(place_of(id));
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (!places[a]) return false;
    if (!places[b]) return true;
    return *places[a] < *places[b];
  });
  std::vector<NodeId> sorted;
  sorted.reserve(out.size());
  for (std::size_t i : order) sorted.push_back(out[i]);
  return sorted;
}

void collect_builder_shapes(const doc::Document& document, NodeId id, unsigned depth,
                            std::vector<NodeId>& out) {
  const doc::Node* n = document.node(id);
  if (!n) return;
  if (n->is(doc::NodeType::Group) && depth <= kMaxBuilderGroupDepth) {
    for (NodeId child : n->children) collect_builder_shapes(document, child, depth + 1, out);
    return;
  }
  if (!is_builder_kind(n->type()) || !n->visible || n->locked) return;
  for (NodeId a : doc::ancestor_ids(document, id)) {
    const doc::Node* an = document.node(a);
    if (an && (an->is(doc::NodeType::BooleanOp) || an->is(doc::NodeType::Instance))) return;
  }
  out.push_back(id);
}

}  // namespace sketvane::engine
