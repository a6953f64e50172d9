/*
 * Turns the difference between a keyed document and a newer version into record operations, and
 * gives the newer version a matching key table. One pass over the changed ids collects field sets,
 * creations, deletions, moves and the parents whose child lists need ordering. Those lists then go
 * through rekey_children, and the keys it returns are stored in a working copy of the old table.
 * The creations and position sets are built only after that, because they take their keys from
 * this result.
 */
#include "collab/document_diff.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "collab/entry_diff.hpp"
#include "collab/field_compare.hpp"
#include "collab/field_value.hpp"
#include "collab/position_key.hpp"
#include "doc/tree/normalize.hpp"

namespace sketvane::collab {

namespace j = base::json;

namespace {

CollabError key_error(const PositionKeyError& e) { return CollabError{CollabError::Other{e.to_string()}}; }

// A null pointer stands for an open end, with no kept neighbour on that side.
std::optional<std::string_view> as_bound(const std::string* key) {
  return key ? std::optional<std::string_view>(*key) : std::nullopt;
}

// The indices of the longest run of children with existing keys whose keys
// strictly increase (patience method), as flags by index.
std::vector<bool> kept_children(std::span<const std::string* const> existing) {
  // With keys a0, a2, a1, none: a0 and a2 start two piles, then a1 replaces a2 with a0 as its
  // predecessor, so the first and third children are kept. A child without a key is never kept.
  const std::size_t n = existing.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> tops;  // index of the child on top of each pile
  std::vector<std::size_t> predecessor(n, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    if (!existing[i]) continue;
    const std::string& key = *existing[i];
    // The first pile whose top key is not less than this key.
    const auto pile =
        std::partition_point(tops.begin(), tops.end(), [&](std::size_t top) { return *existing[top] < key; });
    // An equal key replaces its twin on the same pile, so two children sharing a key are never
    // both kept.
    if (pile != tops.begin()) predecessor[i] = *(pile - 1);
    if (pile == tops.end()) {
      tops.push_back(i);
    } else {
      *pile = i;
    }
  }
  std::vector<bool> kept(n, false);
  for (std::size_t i = tops.empty() ? kNone : tops.back(); i != kNone; i = predecessor[i]) kept[i] = true;
  return kept;
}

// Counts parent links: a page gives 0, a frame on it 1, a rectangle in that frame 2. A missing
// parent ends the count. The cap also ends the walk if the links form a loop.
std::size_t create_depth(const doc::Document& after, NodeId id) {
  const doc::Node* node = after.node(id);
  std::size_t depth = 0;
  while (node && node->parent) {
    if (depth == kCreateDepthCap) return kCreateDepthCap + 1;
    node = after.node(*node->parent);
    if (!node) break;
    ++depth;
  }
  return depth;
}

bool same_children(std::span<const NodeId> a, std::span<const NodeId> b) { return std::ranges::equal(a, b); }
// Skips what the two lists share.
bool same_children(const doc::ChildList& a, const doc::ChildList& b) { return a == b; }

}  // namespace

std::expected<std::vector<std::pair<NodeId, std::string>>, CollabError> rekey_children(
    std::optional<NodeId> parent, std::span<const NodeId> children, const KeyedDocument& before) {
  const std::size_t n = children.size();
  std::vector<const std::string*> existing(n, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    const doc::Node* node = before.document.node(children[i]);
    // Only a key held under this same parent counts; one from another list was ordered against
    // other siblings.
    if (node && node->parent == parent) existing[i] = before.position_keys.find(children[i]);
  }
  const std::vector<bool> kept = kept_children(existing);

  std::vector<std::pair<NodeId, std::string>> out;
  bool too_long = false;
  const std::string* lower = nullptr;
  for (std::size_t i = 0; i < n && !too_long;) {
    if (kept[i]) {
      lower = existing[i];
      ++i;
      continue;
    }
    std::size_t k = i;
    while (k < n && !kept[k]) ++k;
    // Children i to k - 1 are one run without usable keys. Asking for all their keys at once,
    // between the kept keys on either side, makes them ascend among themselves too.
    auto keys = position_keys_between(as_bound(lower), as_bound(k < n ? existing[k] : nullptr), k - i);
    if (!keys) return std::unexpected(key_error(keys.error()));
    for (std::size_t r = 0; r < keys->size(); ++r) {
      if ((*keys)[r].size() > kLongestKeptNewKey) too_long = true;
      out.emplace_back(children[i + r], std::move((*keys)[r]));
    }
    i = k;
  }
  if (!too_long) return out;

  // Squeezed keys have grown too long: the whole list takes fresh keys, and
  // only the children whose key changes are listed.
  out.clear();
  auto fresh = position_keys_between(std::nullopt, std::nullopt, n);
  if (!fresh) return std::unexpected(key_error(fresh.error()));
  for (std::size_t i = 0; i < n; ++i) {
    if (existing[i] && *existing[i] == (*fresh)[i]) continue;
    out.emplace_back(children[i], std::move((*fresh)[i]));
  }
  return out;
}

std::expected<DocumentDiff, CollabError> diff_documents(const KeyedDocument& before,
                                                        const doc::Document& after) {
  const doc::Document& old = before.document;
  const std::vector<NodeId> changed =
      doc::changed_node_ids(after.nodes(), old.nodes()).value_or(std::vector<NodeId>{});

  std::vector<RecordOp> field_sets;
  std::vector<NodeId> created;
  std::set<NodeId> deleted;
  std::set<NodeId> moved;
  // A set, so a list touched by several layers is rekeyed once; none stands for the page list.
  std::set<std::optional<NodeId>> parents_to_order;
  PositionKeys working = before.position_keys;
  std::map<NodeId, std::string> new_keys;

  for (const NodeId id : changed) {
    const doc::Node* b = old.node(id);
    const doc::Node* a = after.node(id);
    if (!a) {
      if (b) deleted.insert(id);
      continue;
    }
    if (!b) {
      created.push_back(id);
      parents_to_order.insert(a->parent);
      continue;
    }
    for (std::size_t i = kFirstDiffableField; i < doc::kNodeFieldCount; ++i) {
      const auto field = static_cast<NodeField>(i);
      if (!node_field_differs(field, *b, *a)) continue;
      auto value = node_field_value(*a, field);
      if (!value) return std::unexpected(std::move(value.error()));
      field_sets.push_back(RecordOp{RecordOp::Set{id, field, std::move(*value)}});
    }
    // rekey_children ignores a key from another parent, so a moved layer gets a new key in its new
    // list even if the old one would fit.
    if (a->parent != b->parent) {
      parents_to_order.insert(a->parent);
      moved.insert(id);
    }
    if (!same_children(a->children, b->children)) parents_to_order.insert(id);
  }
  if (!same_children(after.pages, old.pages)) parents_to_order.insert(std::nullopt);

  for (const std::optional<NodeId>& parent : parents_to_order) {
    std::vector<NodeId> children = after.pages;
    if (parent) {
      const doc::Node* node = after.node(*parent);
      if (!node) continue;
      children = node->children.to_vector();
    }
    auto keys = rekey_children(parent, children, before);
    if (!keys) return std::unexpected(std::move(keys.error()));
    for (auto& [child, key] : *keys) {
      working.set(child, key);
      new_keys.insert_or_assign(child, std::move(key));
    }
  }
  for (const NodeId id : created) {
    const doc::Node* node = after.node(id);
    // A layer without a parent can get a key only through the page list; one not listed there
    // falls back to a0.
    if (!new_keys.contains(id) && !node->parent) working.set(id, std::string("a0"));
  }
  for (const NodeId id : deleted) working.erase(id);

  std::vector<RecordOp> ops = std::move(field_sets);

  std::vector<std::pair<std::size_t, NodeId>> by_depth;
  by_depth.reserve(created.size());
  for (const NodeId id : created) by_depth.emplace_back(create_depth(after, id), id);
  // Sorting by depth first puts a created parent ahead of its created children even when a child
  // has the lower id.
  std::ranges::sort(by_depth);
  for (const auto& [depth, id] : by_depth) {
    const std::string* key = working.find(id);
    auto op = node_create_op(*after.node(id), key ? *key : std::string());
    if (!op) return std::unexpected(std::move(op.error()));
    ops.push_back(std::move(*op));
  }

  const std::set<NodeId> created_set(created.begin(), created.end());
  for (const auto& [id, key] : new_keys) {
    // A created layer already carries its key in its Create.
    if (created_set.contains(id)) continue;
    if (moved.contains(id)) {
      const doc::Node* node = after.node(id);
      ops.push_back(RecordOp{
          RecordOp::Set{id, NodeField::Parent, node->parent ? j::Value(*node->parent) : j::Value()}});
    }
    ops.push_back(RecordOp{RecordOp::Set{id, NodeField::Position, j::Value(key)}});
  }

  for (const NodeId id : deleted) {
    const doc::Node* node = old.node(id);
    // Deleting a group with two children gives one Delete, for the group, since the children find
    // their parent in the set. A deleted layer whose parent survives gets its own.
    if (node->parent && deleted.contains(*node->parent)) continue;
    ops.push_back(RecordOp{RecordOp::Delete{id}});
  }

  if (auto r = diff_document_entries(old, after, ops); !r) return std::unexpected(std::move(r.error()));

  doc::Document result = after;
  result.changed.clear();
  return DocumentDiff{KeyedDocument{std::move(result), std::move(working)}, std::move(ops)};
}

}  // namespace sketvane::collab
