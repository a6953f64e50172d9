/*
 * Checks nesting depth with an explicit stack of ids and depths, emptied for one root before the
 * next begins.
 */
#include "doc/tree/export_depth.hpp"

#include <utility>
#include <vector>

namespace sketvane::doc {

std::optional<TooDeepLayer> first_too_deep_layer(const Document& document, std::span<const NodeId> roots) {
  std::vector<std::pair<NodeId, std::uint32_t>> stack;
  for (NodeId root : roots) {
    stack.assign(1, {root, 0});
    while (!stack.empty()) {
      const auto [id, depth] = stack.back();
      stack.pop_back();
      const Node* n = document.node(id);
      if (!n || !n->visible) continue;
      if (depth > kMaxExportDepth) return TooDeepLayer{root, id};
      // Pushed last to first, so the first child is popped, and reported, first.
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
  }
  return std::nullopt;
}

}  // namespace sketvane::doc
