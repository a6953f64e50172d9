/*
 * Measures what a batch of operations changed by reading each touched record in the document
 * before and after it, and tracks which of those records other clients have since taken over.
 * change_values does the measuring both for a new change and for a refresh after a later batch.
 * Foreign operations are first condensed into TouchedKeys, which mark_lost_keys then matches
 * against the change. Lost marks are only added here, never taken back, and a lost key keeps the
 * values it had. The node lists for undo and redo are read from what remains.
 */
#include "collab/own_change.hpp"

#include <compare>

#include "base/overloaded.hpp"
#include "collab/field_compare.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {

namespace {

std::strong_ordering compare_keys(const FieldKey& a, const FieldKey& b) {
  // Past this line both variants hold the same alternative, so the std::get calls on b can't
  // throw.
  if (a.value.index() != b.value.index()) return a.value.index() <=> b.value.index();
  if (const auto* fa = std::get_if<FieldKey::Field>(&a.value)) {
    const auto& fb = std::get<FieldKey::Field>(b.value);
    if (fa->id != fb.id) return fa->id <=> fb.id;
    return fa->field <=> fb.field;
  }
  if (const auto* da = std::get_if<FieldKey::Doc>(&a.value))
    return da->field <=> std::get<FieldKey::Doc>(b.value).field;
  return std::get<FieldKey::Entry>(a.value).entry <=> std::get<FieldKey::Entry>(b.value).entry;
}

bool same_side(const SideValue& a, const SideValue& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both are present or both absent here, so an absent a means two absent sides, which count as
  // equal.
  return !a || *a == *b;
}

// Shares its numbering with order_list_number and entry_list_number: Styles, StyleOrder and a
// style entry all give 0. mark_lost_keys relies on this to match a list against its order and its
// entries, so the three must change together.
std::optional<std::uint8_t> whole_list_number(DocField field) {
  switch (field) {
    case DocField::Styles:
      return 0;
    case DocField::Comments:
      return 1;
    case DocField::Collections:
      return 2;
    case DocField::Variables:
      return 3;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint8_t> order_list_number(DocField field) {
  switch (field) {
    case DocField::StyleOrder:
      return 0;
    case DocField::CommentOrder:
      return 1;
    case DocField::CollectionOrder:
      return 2;
    case DocField::VariableOrder:
      return 3;
    default:
      return std::nullopt;
  }
}

bool layer_exists(const KeyedDocument& keyed, NodeId id) { return keyed.document.node(id) != nullptr; }

// The layer must exist in keyed, as the node is dereferenced unchecked; callers test layer_exists
// first. A layer without a position key is passed on with an empty one.
std::expected<RecordOp, CollabError> create_of(const KeyedDocument& keyed, NodeId id) {
  const std::string* key = keyed.position_keys.find(id);
  return node_create_op(*keyed.document.node(id), key != nullptr ? *key : std::string{});
}

// Stored pairs always read before, then after, as seen from the original edit. An undo runs the
// other way: for an edit from 1 to 2 it measures (2, 1), which is swapped back to (1, 2). Other
// kinds keep their direction.
template <class Pair>
Pair mapped(Pair pair, BatchKind kind) {
  if (kind == BatchKind::Undo) std::swap(pair.first, pair.second);
  return pair;
}

}  // namespace

bool FieldKeyLess::operator()(const FieldKey& a, const FieldKey& b) const { return compare_keys(a, b) < 0; }
// Goes through compare_keys so that equality agrees with the ordering of the sets and maps.
bool field_key_eq(const FieldKey& a, const FieldKey& b) { return compare_keys(a, b) == 0; }

// The number equals the alternative's index in EntryKey, so reordering that variant would silently
// pair entries with the wrong lists.
std::optional<std::uint8_t> entry_list_number(const EntryKey& entry) {
  switch (entry.value.index()) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    default:
      return std::nullopt;
  }
}

void TouchedKeys::merge(const TouchedKeys& other) {
  fields.insert(other.fields.begin(), other.fields.end());
  nodes.insert(other.nodes.begin(), other.nodes.end());
  doc.insert(other.doc.begin(), other.doc.end());
  entries.insert(other.entries.begin(), other.entries.end());
  lists.insert(other.lists.begin(), other.lists.end());
  orders.insert(other.orders.begin(), other.orders.end());
}

// Condenses operations into sets, so repeats and order are lost. A Delete leaves no trace in them.
TouchedKeys touched_keys_of(std::span<const RecordOp> ops) {
  TouchedKeys touched;
  for (const auto& op : ops) {
    std::visit(base::Overloaded{
                   [&](const RecordOp::Create& c) { touched.nodes.insert(c.id); },
                   [&](const RecordOp::Set& s) {
                     touched.fields.insert({s.id, s.prop});
                   },
                   [&](const RecordOp::Delete&) {},
                   [&](const RecordOp::SetDoc& s) {
                     touched.doc.insert(s.prop);
                     // Replacing a whole list also settles its membership and order, hence both
                     // sets. Setting Styles records list 0 and order 0, while setting StyleOrder
                     // records order 0 alone.
                     if (auto n = whole_list_number(s.prop)) {
                       touched.lists.insert(*n);
                       touched.orders.insert(*n);
                     }
                     if (auto n = order_list_number(s.prop)) touched.orders.insert(*n);
                   },
                   [&](const RecordOp::Put& p) {
                     touched.entries.insert(p.entry);
                     // Putting or removing an entry can change which entries the list holds, so it
                     // counts as a change of order too, though not as a replacement of the list.
                     if (auto n = entry_list_number(p.entry)) touched.orders.insert(*n);
                   },
                   [&](const RecordOp::Remove& r) {
                     touched.entries.insert(r.entry);
                     if (auto n = entry_list_number(r.entry)) touched.orders.insert(*n);
                   },
               },
               op.value);
  }
  return touched;
}

// Create and Delete have no field key and are passed over, so the result can be shorter than ops.
std::vector<FieldKey> keys_of_operations(std::span<const RecordOp> ops) {
  std::vector<FieldKey> keys;
  for (const auto& op : ops) {
    if (const auto* s = std::get_if<RecordOp::Set>(&op.value)) {
      keys.push_back(FieldKey{FieldKey::Field{s->id, s->prop}});
    } else if (const auto* d = std::get_if<RecordOp::SetDoc>(&op.value)) {
      keys.push_back(FieldKey{FieldKey::Doc{d->prop}});
    } else if (const auto* p = std::get_if<RecordOp::Put>(&op.value)) {
      keys.push_back(FieldKey{FieldKey::Entry{p->entry}});
    } else if (const auto* r = std::get_if<RecordOp::Remove>(&op.value)) {
      keys.push_back(FieldKey{FieldKey::Entry{r->entry}});
    }
  }
  return keys;
}

// Values come from the two documents and not from the operations, so several operations on one
// record yield a single pair spanning the whole batch. With keep_unchanged, records that are equal
// on both sides are reported as well.
std::expected<std::pair<ChangeValues, ChangeNodes>, CollabError> change_values(const KeyedDocument& before,
                                                                               const KeyedDocument& after,
                                                                               std::span<const RecordOp> ops,
                                                                               bool keep_unchanged) {
  ChangeValues values;
  ChangeNodes nodes;
  for (const auto& op : ops) {
    if (const auto* c = std::get_if<RecordOp::Create>(&op.value)) {
      // Only a layer that is new across the whole batch counts. One created and deleted again
      // within it is missing from after and leaves no record.
      if (!layer_exists(after, c->id) || layer_exists(before, c->id)) continue;
      auto create = create_of(after, c->id);
      if (!create) return std::unexpected(std::move(create.error()));
      nodes[c->id] = NodePair{std::nullopt, std::move(*create)};
      continue;
    }
    if (const auto* d = std::get_if<RecordOp::Delete>(&op.value)) {
      // Deleting a layer takes its descendants along, so each gets its own Create from before. A
      // descendant that still exists in after, for instance because the batch moved it out first,
      // is skipped.
      for (const NodeId id : doc::subtree_ids(before.document, d->id)) {
        if (!layer_exists(before, id) || layer_exists(after, id)) continue;
        auto create = create_of(before, id);
        if (!create) return std::unexpected(std::move(create.error()));
        nodes[id] = NodePair{std::move(*create), std::nullopt};
      }
      continue;
    }
    const std::vector<FieldKey> keys = keys_of_operations(std::span<const RecordOp>(&op, 1));
    // Create and Delete were handled above and each other kind of operation yields exactly one
    // key, so front() has an element.
    const FieldKey& key = keys.front();
    if (values.contains(key)) continue;
    auto b = record_field_value(before, key);
    if (!b) return std::unexpected(std::move(b.error()));
    auto a = record_field_value(after, key);
    if (!a) return std::unexpected(std::move(a.error()));
    // A layer field with a missing side has no pair of values to restore. For document fields and
    // entries a missing side is kept, as it tells that the record was added or removed.
    if (std::holds_alternative<FieldKey::Field>(key.value) && (!*b || !*a)) continue;
    if (!keep_unchanged && same_side(*b, *a)) continue;
    values.emplace(key, ValuePair{std::move(*b), std::move(*a)});
  }
  return std::pair{std::move(values), std::move(nodes)};
}

std::expected<OwnChange, CollabError> own_change_new(std::uint64_t id, std::string label,
                                                     std::uint64_t batch_id, const KeyedDocument& before,
                                                     const KeyedDocument& after,
                                                     std::span<const RecordOp> ops) {
  // Unchanged records are dropped, so a Set from 3 to 3 leaves nothing to undo.
  auto measured = change_values(before, after, ops, false);
  if (!measured) return std::unexpected(std::move(measured.error()));
  OwnChange change;
  change.label = std::move(label);
  change.id = id;
  change.batch_id = batch_id;
  change.values = std::move(measured->first);
  change.nodes = std::move(measured->second);
  return change;
}

std::expected<void, CollabError> refresh_own_change(OwnChange& change, const KeyedDocument& before,
                                                    const KeyedDocument& after, std::span<const RecordOp> ops,
                                                    BatchKind kind) {
  // Unchanged records are wanted here: if a record now reads the same on both sides, the stored
  // pair must still be replaced, or it would keep outdated values. Measuring comes before any
  // write, which leaves the change intact on failure.
  auto measured = change_values(before, after, ops, true);
  if (!measured) return std::unexpected(std::move(measured.error()));
  auto& [values2, nodes2] = *measured;
  for (auto& [key, pair] : values2) {
    if (change.lost_keys.contains(key)) continue;
    auto it = change.values.find(key);
    // A refresh updates known keys and never adds one.
    if (it == change.values.end()) continue;
    it->second = mapped(std::move(pair), kind);
  }
  // For the edit itself the new measurement replaces the layer records outright. Undo and redo
  // only update layers already recorded, so extra ones in their batch are ignored.
  if (kind == BatchKind::Edit) {
    change.nodes = std::move(nodes2);
    return {};
  }
  for (auto& [id, pair] : nodes2) {
    auto it = change.nodes.find(id);
    if (it != change.nodes.end()) it->second = mapped(std::move(pair), kind);
  }
  return {};
}

// Marks the records of the change that touched overlaps. Keys in exempt are spared, but layers are
// not: the exemption has no effect on lost_nodes.
void mark_lost_keys(OwnChange& change, const TouchedKeys& touched, const FieldKeySet& exempt) {
  for (const auto& [key, pair] : change.values) {
    const bool hit =
        std::visit(base::Overloaded{
                       [&](const FieldKey::Field& k) {
                         // A Create of the same layer resets all its fields, so each of them
                         // counts as taken over.
                         return touched.fields.contains({k.id, k.field}) || touched.nodes.contains(k.id);
                       },
                       [&](const FieldKey::Doc& k) {
                         if (touched.doc.contains(k.field)) return true;
                         // A value for the whole list would overwrite any foreign change of
                         // membership or order. If another client puts a style, an own change of
                         // Styles is lost, while an own change of StyleOrder or of a different
                         // style stays.
                         if (auto n = whole_list_number(k.field); n && touched.orders.contains(*n))
                           return true;
                         if (auto n = order_list_number(k.field); n && touched.lists.contains(*n))
                           return true;
                         return false;
                       },
                       [&](const FieldKey::Entry& k) {
                         if (touched.entries.contains(k.entry)) return true;
                         auto n = entry_list_number(k.entry);
                         return n && touched.lists.contains(*n);
                       },
                   },
                   key.value);
    if (hit && !exempt.contains(key)) change.lost_keys.insert(key);
  }
  for (const auto& [id, pair] : change.nodes) {
    if (touched.nodes.contains(id)) change.lost_nodes.insert(id);
  }
}

// A settled change is marked at once. While an undo or redo is in flight, its own keys are spared
// for now but the touches are collected, and settle_in_flight applies them later. A change that is
// neither settled nor in flight ignores foreign batches.
void note_foreign_changes(OwnChange& change, const TouchedKeys& touched) {
  if (change.settled) {
    mark_lost_keys(change, touched, {});
    return;
  }
  if (!change.in_flight) return;
  mark_lost_keys(change, touched, change.in_flight->keys);
  change.in_flight->touched.merge(touched);
}

void settle_in_flight(OwnChange& change) {
  change.settled = true;
  if (!change.in_flight) return;
  // Moved out before the reset, because the collected touches are still needed for the marking
  // below, this time with no key exempt.
  InFlight in_flight = std::move(*change.in_flight);
  change.in_flight.reset();
  mark_lost_keys(change, in_flight.touched, {});
}

// Stops at the first value that can't be read; keys marked up to then stay marked.
std::expected<void, CollabError> mark_drifted_keys(OwnChange& change, const KeyedDocument& document) {
  for (const auto& [key, pair] : change.values) {
    if (change.lost_keys.contains(key)) continue;
    auto now = record_field_value(document, key);
    if (!now) return std::unexpected(std::move(now.error()));
    // An applied change left its after side in the document, an undone one its before side.
    const SideValue& expected = change.applied ? pair.second : pair.first;
    if (!same_side(*now, expected)) change.lost_keys.insert(key);
  }
  return {};
}

namespace {

const std::optional<RecordOp>& side_of(const NodePair& pair, int side) {
  return side == 0 ? pair.first : pair.second;
}

}  // namespace

// Lists the layers that exist on full_side only and so must go when moving to empty_side. Undoing
// a creation, stored as (none, Create), takes empty side 0 and full side 1; redoing a deletion
// takes 1 and 0.
std::vector<NodeId> nodes_to_delete(const OwnChange& change, int empty_side, int full_side) {
  std::vector<NodeId> ids;
  for (const auto& [id, pair] : change.nodes) {
    if (side_of(pair, empty_side) || !side_of(pair, full_side) || change.lost_nodes.contains(id)) continue;
    ids.push_back(id);
  }
  return ids;
}

// The counterpart of nodes_to_delete: layers absent on empty_side, with the Create to bring them
// back. Undoing a deletion takes empty side 1 and full side 0. The result is in id order, which
// says nothing about parents coming before children.
std::vector<std::pair<NodeId, RecordOp>> nodes_to_recreate(const OwnChange& change, int empty_side,
                                                           int full_side, const KeyedDocument& document) {
  std::vector<std::pair<NodeId, RecordOp>> out;
  for (const auto& [id, pair] : change.nodes) {
    if (side_of(pair, empty_side) || !side_of(pair, full_side) || change.lost_nodes.contains(id)) continue;
    // Already present, so a second Create would collide with it.
    if (layer_exists(document, id)) continue;
    out.emplace_back(id, *side_of(pair, full_side));
  }
  return out;
}

}  // namespace sketvane::collab
