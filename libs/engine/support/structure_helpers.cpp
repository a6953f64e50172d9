#include "engine/support/structure_helpers.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "doc/tree/tree.hpp"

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

std::vector<NodeId> in_layer_order(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<NodeId> out(ids.begin(), ids.end());
  if (out.empty()) return out;
  const std::optional<NodeId> page = doc::page_of(document, out.front());
  if (!page) return out;
  std::map<NodeId, std::size_t> rank;
  std::size_t at = 0;
  for (NodeId id : doc::subtree_ids(document, *page)) rank.try_emplace(id, at++);
  auto rank_of = [&](NodeId id) {
    auto it = rank.find(id);
    return it == rank.end() ? rank.size() : it->second;
  };
  std::stable_sort(out.begin(), out.end(), [&](NodeId a, NodeId b) { return rank_of(a) < rank_of(b); });
  return out;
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
