#include "engine/components/instance_nesting.hpp"

#include <algorithm>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_sync.hpp"

namespace sketvane::engine {

std::optional<NodeId> instance_inside_own_main(const doc::Document& document, NodeId root) {
  // The components above the layer being looked at. Each
  // stacked layer notes how many of them lie above it: the walk goes depth
  // first, so that prefix is still in place when the layer comes off the
  // stack.
  std::vector<NodeId> above;
  for (NodeId id : doc::ancestor_ids(document, root)) {
    const doc::Node* n = document.node(id);
    if (n && n->is(doc::NodeType::Component)) above.push_back(id);
  }
  struct Entry {
    NodeId id;
    std::size_t components_above;
  };
  std::vector<Entry> stack{{root, above.size()}};
  for (std::size_t visited = 0; !stack.empty() && visited < doc::kMaxSubtreeIds; ++visited) {
    const Entry e = stack.back();
    stack.pop_back();
    above.resize(e.components_above);
    const doc::Node* n = document.node(e.id);
    if (!n) continue;
    if (const auto* instance = n->as<doc::NodeKind::Instance>()) {
      if (instance->component == e.id || std::ranges::find(above, instance->component) != above.end())
        return e.id;
    }
    if (n->is(doc::NodeType::Component)) above.push_back(e.id);
    for (NodeId child : n->children) stack.push_back({child, above.size()});
  }
  return std::nullopt;
}

std::optional<std::string_view> nesting_refusal(const doc::Document& document, NodeId root, bool rebuilt,
                                                std::string_view own_main) {
  std::optional<NodeId> found;
  if (rebuilt) {
    // Copying a document shares its layers: the trial costs the rebuild.
    doc::Document trial = document;
    refresh_instance(trial, root);
    found = instance_inside_own_main(trial, root);
  } else {
    found = instance_inside_own_main(document, root);
  }
  if (!found) return std::nullopt;
  return *found == root ? own_main : kHoldsItsContainer;
}

}  // namespace sketvane::engine
