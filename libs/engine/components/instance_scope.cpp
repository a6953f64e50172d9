/*
 * Tells whether a layer has an instance above it by scanning its scope chain.
 */
#include "engine/components/instance_scope.hpp"

#include "engine/components/component_rules.hpp"

namespace sketvane::engine {

bool is_inside_instance(const doc::Document& document, NodeId id) {
  const std::vector<NodeId> chain = instance_scope_chain(document, id);
  // Entry 0 is the layer itself, so the scan starts above it.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const doc::Node* n = document.node(chain[i]);
    if (n && n->is(doc::NodeType::Instance)) return true;
  }
  return false;
}

}  // namespace sketvane::engine
