/*
 * Compares a layer that is ready for development with the snapshot kept of it. dev_compare
 * rebuilds the earlier version as a full document, collects the subtree's ids in both versions and
 * lets compare_layer write the changes into the result. An early return leaves the list with what
 * was known by then: only the id, or the name and changed flag too.
 */
#include "engine/devmode/dev_compare.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/devmode/change_descriptions.hpp"

namespace sketvane::engine {

std::optional<doc::Document> dev_snapshot_document(const doc::Document& document, NodeId id) {
  const auto it = document.dev_snapshots.find(id);
  if (it == document.dev_snapshots.end() || !it->second || it->second->nodes.empty()) return std::nullopt;
  // The copy shares every record with the current document; only the
  // subtree's are swapped for the snapshot's, which share theirs with the
  // versions they were taken from.
  doc::Document out = document;
  // Descendants are erased before the snapshot's records go in, so that those added since do not
  // remain. The layer itself stays until a record with its id takes its place.
  for (const NodeId old : doc::subtree_ids(document, id))
    if (old != id) out.erase_node(old, false);
  for (const std::shared_ptr<const doc::Node>& record : it->second->nodes)
    if (record) out.put_node(doc::NodeRef(record), false);
  return out;
}

std::vector<NodeId> subtree_id_set(const doc::Document& document, NodeId id) {
  std::vector<NodeId> out;
  std::vector<NodeId> stack{id};
  while (!stack.empty() && out.size() < kMaxLayerChangeSubtree) {
    const NodeId at = stack.back();
    stack.pop_back();
    const doc::Node* n = document.node(at);
    if (!n) continue;
    out.push_back(at);
    // Children are pushed in reverse so that the first is popped first, which decides which layers
    // are kept when the limit is reached.
    stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }
  std::sort(out.begin(), out.end());
  return out;
}

LayerChangeList dev_compare(const doc::Document& document, NodeId id) {
  LayerChangeList list;
  list.id = id;
  const doc::Node* n = document.node(id);
  if (!n) return list;
  list.name = n->name;
  list.changed = n->rare().dev_status == doc::DevStatus::ReadyForDev && n->rare().dev_changed;
  if (!list.changed) return list;
  const std::optional<doc::Document> snapshot = dev_snapshot_document(document, id);
  if (!snapshot) return list;
  list.snapshot = true;
  const DescribeChanges describe = comparison_describer();
  const std::vector<NodeId> before_ids = subtree_id_set(*snapshot, id);
  const std::vector<NodeId> after_ids = subtree_id_set(document, id);
  // The id lists are passed by address and must live until compare_layer returns.
  LayerComparison comparison{*snapshot, document, describe, list, &before_ids, &after_ids};
  compare_layer(comparison, id, 0);
  return list;
}

}  // namespace sketvane::engine
