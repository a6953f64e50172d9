/*
 * Two document versions are walked together from their pages down, and the differences are
 * collected in one list. compare_layer_trees starts the walk, compare_layer recurses into layers
 * both versions hold, and add_layer_entry records a layer found on one side only, without
 * descending into separate entries. All entries pass through push_layer_change, which keeps the
 * counters and the size limit in step. A changed layer comes before the entries below it, and
 * removed children come after the surviving and added ones.
 */
#include "engine/json/layer_changes.hpp"

#include <algorithm>
#include <utility>

#include "doc/tree/tree.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// The layer and its descendants, counted up to the limit.
std::uint64_t subtree_size(const doc::Document& d, NodeId id) {
  std::uint64_t count = 0;
  // An explicit stack keeps deep trees off the call stack. Visiting order does not matter, since
  // only the count is returned: a frame with 100 childless children gives 101.
  std::vector<NodeId> stack{id};
  while (!stack.empty() && count < kMaxLayerChangeSubtree) {
    const doc::Node* n = d.node(stack.back());
    stack.pop_back();
    // An id without a node is skipped and not counted.
    if (!n) continue;
    ++count;
    stack.insert(stack.end(), n->children.begin(), n->children.end());
  }
  return count;
}

// Both versions hold the very same record for the layer, and for its
// parent when it has one: nothing about it can have changed.
bool shared_in_both(const doc::Document& base, const doc::Document& newer, NodeId id) {
  const doc::NodeRef* a = base.node_ref(id);
  const doc::NodeRef* b = newer.node_ref(id);
  if (!a || !b || !a->same_record(*b)) return false;
  // The record is shared, so the parent read from the newer version is the base's parent too.
  const std::optional<NodeId> parent = (*b)->parent;
  if (!parent) return true;
  const doc::NodeRef* pa = base.node_ref(*parent);
  const doc::NodeRef* pb = newer.node_ref(*parent);
  // Sibling order lives in the parent's child list. When A and B swap places, B's own record can
  // stay shared, yet B must still be described, and only the parent's record reveals that.
  return pa && pb && pa->same_record(*pb);
}

bool holds(const doc::Document& d, const std::vector<NodeId>* ids, NodeId id) {
  // The binary search needs ids in ascending order. When a set is given, the document itself is
  // not consulted.
  return ids ? std::binary_search(ids->begin(), ids->end(), id) : d.node(id) != nullptr;
}

}  // namespace

void push_layer_change(LayerChangeList& list, LayerChange entry) {
  // The limit is tested before counting, so added, removed and modified together equal the number
  // of kept entries. The truncated flag also ends further descent in compare_layer.
  if (list.changes.size() >= kMaxLayerChanges) {
    list.truncated = true;
    return;
  }
  switch (entry.change) {
    case ChangeKind::Added:
      ++list.added;
      break;
    case ChangeKind::Removed:
      ++list.removed;
      break;
    case ChangeKind::Changed:
      ++list.modified;
      break;
  }
  list.changes.push_back(std::move(entry));
}

void add_layer_entry(LayerChangeList& list, const doc::Document& document, NodeId id, std::uint64_t depth,
                     ChangeKind change) {
  const doc::Node* n = document.node(id);
  if (!n) return;
  push_layer_change(list, LayerChange{.id = id,
                                      .name = n->name,
                                      .type = std::string(node_type_upper_name(n->type())),
                                      .change = change,
                                      .depth = depth,
                                      .layers = subtree_size(document, id),
                                      .properties = {}});
}

void compare_layer(LayerComparison& c, NodeId id, std::uint64_t depth) {
  // Pages have depth 0, so a layer at depth 256 is still compared and one at 257 is not. Added or
  // removed children of a layer at 256 are still listed, with depth 257, because add_layer_entry
  // has no depth check.
  if (depth > kMaxLayerChangeDepth || c.list.truncated) return;
  const doc::Node* now = c.newer.node(id);
  if (!now) return;
  // Sharing skips only the description. Parents refer to children by id, so a layer far below can
  // differ while this record is the same.
  if (!shared_in_both(c.base, c.newer, id)) {
    // Calling an empty std::function would throw; without a describer no changed entries arise,
    // but added and removed layers are still listed.
    std::vector<PropertyChange> properties =
        c.describe ? c.describe(c.base, c.newer, id) : std::vector<PropertyChange>{};
    if (!properties.empty())
      push_layer_change(c.list, LayerChange{.id = id,
                                            .name = now->name,
                                            .type = std::string(node_type_upper_name(now->type())),
                                            .change = ChangeKind::Changed,
                                            .depth = depth,
                                            .layers = 1,
                                            .properties = std::move(properties)});
  }
  // The lists are copied: a describer may not touch the documents, but the
  // records stay alive only as long as the documents hold them.
  const std::vector<NodeId> children(now->children.begin(), now->children.end());
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    // Without id sets, a child that had another parent in the base is still held there, so it is
    // compared and not reported as added.
    if (holds(c.base, c.base_ids, *it)) {
      compare_layer(c, *it, depth + 1);
    } else {
      add_layer_entry(c.list, c.newer, *it, depth + 1, ChangeKind::Added);
    }
  }
  // The base may lack this layer when a caller starts here directly; then there are no old
  // children to report.
  if (const doc::Node* old = c.base.node(id)) {
    const std::vector<NodeId> old_children(old->children.begin(), old->children.end());
    for (NodeId child : old_children)
      if (!holds(c.newer, c.newer_ids, child)) add_layer_entry(c.list, c.base, child, depth + 1, ChangeKind::Removed);
  }
}

LayerChangeList compare_layer_trees(const doc::Document& base, const doc::Document& newer,
                                    const DescribeChanges& describe) {
  LayerChangeList list{.name = newer.name, .snapshot = true};
  // The comparison refers to the local list, so the walk fills it in place. The id sets stay null,
  // which leaves membership to the documents.
  LayerComparison comparison{base, newer, describe, list};
  for (NodeId page : newer.pages) {
    if (base.node(page)) {
      compare_layer(comparison, page, 0);
    } else {
      add_layer_entry(list, newer, page, 0, ChangeKind::Added);
    }
  }
  for (NodeId page : base.pages)
    if (!newer.node(page)) add_layer_entry(list, base, page, 0, ChangeKind::Removed);
  // This is set once both page loops are done, because push_layer_change does not touch it.
  list.changed = !list.changes.empty();
  return list;
}

Value layer_change_list_to_value(const LayerChangeList& list) {
  // The keys are listed in byte order, which puts "changed" before "changes"; a new key belongs at
  // its sorted place.
  return Value(Object{{"added", Value(list.added)},
                      {"changed", Value(list.changed)},
                      {"changes", layer_changes_to_value(list.changes)},
                      {"id", list.id ? Value(*list.id) : Value()},
                      {"modified", Value(list.modified)},
                      {"name", Value(list.name)},
                      {"removed", Value(list.removed)},
                      {"snapshot", Value(list.snapshot)},
                      {"truncated", Value(list.truncated)}});
}

}  // namespace sketvane::engine
