#include "engine/components/instance_scope.hpp"

namespace sketvane::engine {

bool is_inside_instance(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  std::optional<NodeId> up = n ? n->parent : std::nullopt;
  for (int steps = 0; up && steps < 10'000; ++steps) {
    const doc::Node* a = document.node(*up);
    if (!a) return false;
    if (a->is(doc::NodeType::Instance)) return true;
    up = a->parent;
  }
  return false;
}

}  // namespace sketvane::engine
