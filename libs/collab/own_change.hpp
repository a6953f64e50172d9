#pragma once

// The record a labelled own edit leaves for live undo and redo: for each
// record it changed, the value before and after; for each layer it created
// or deleted, the layer as a Create. The history keeps it in step with what
// the hub really applied and marks the records other clients took over, so
// that undo and redo leave those alone.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "collab/field_value.hpp"
#include "collab/record.hpp"

namespace sketvane::collab {

// Orders field keys by variant (layer field, document field, entry), then
// payload: layer fields by id, then field.
struct FieldKeyLess {
  bool operator()(const FieldKey& a, const FieldKey& b) const;
};
bool field_key_eq(const FieldKey& a, const FieldKey& b);

using FieldKeySet = std::set<FieldKey, FieldKeyLess>;

// The kind of an own batch; the number is its index.
enum class BatchKind : std::uint8_t { Edit, Undo, Redo, FollowUp };

// What other clients' confirmed batches touched.
struct TouchedKeys {
  std::set<std::pair<NodeId, NodeField>> fields;  // set by Set
  std::set<NodeId> nodes;                         // made by Create
  std::set<DocField> doc;                         // set by SetDoc
  std::set<EntryKey> entries;                     // put or removed
  // Entry lists by number (0 styles, 1 comment threads, 2 variable
  // collections, 3 variables) replaced as a whole.
  std::set<std::uint8_t> lists;
  // Entry lists whose membership or order changed.
  std::set<std::uint8_t> orders;

  // Adds every set of `other`.
  void merge(const TouchedKeys& other);
};

// The touched keys of another client's operations.
TouchedKeys touched_keys_of(std::span<const RecordOp> ops);

struct InFlight {
  FieldKeySet keys;     // the keys of the undo or redo batch as last worked out
  TouchedKeys touched;  // what others' confirmed batches touched since
};

// Value of one side of a record; none when the record did not exist.
using SideValue = std::optional<base::json::Value>;
using ValuePair = std::pair<SideValue, SideValue>;
using NodePair = std::pair<std::optional<RecordOp>, std::optional<RecordOp>>;
using ChangeValues = std::map<FieldKey, ValuePair, FieldKeyLess>;
using ChangeNodes = std::map<NodeId, NodePair>;

struct OwnChange {
  std::optional<InFlight> in_flight;
  std::string label;
  std::uint64_t id = 0;
  std::uint64_t batch_id = 0;
  ChangeValues values;
  ChangeNodes nodes;
  FieldKeySet lost_keys;
  std::set<NodeId> lost_nodes;
  bool settled = false;
  bool applied = true;
};

[[nodiscard]] std::expected<OwnChange, CollabError> own_change_new(std::uint64_t id, std::string label,
                                                                   std::uint64_t batch_id,
                                                                   const KeyedDocument& before,
                                                                   const KeyedDocument& after,
                                                                   std::span<const RecordOp> ops);

[[nodiscard]] std::expected<std::pair<ChangeValues, ChangeNodes>, CollabError> change_values(
    const KeyedDocument& before, const KeyedDocument& after, std::span<const RecordOp> ops,
    bool keep_unchanged);

// After the batch of kind `kind` carrying the change turned `before` into
// `after` by `ops`. On failure the change is untouched.
[[nodiscard]] std::expected<void, CollabError> refresh_own_change(OwnChange& change,
                                                                  const KeyedDocument& before,
                                                                  const KeyedDocument& after,
                                                                  std::span<const RecordOp> ops,
                                                                  BatchKind kind);

// Set, SetDoc, Put and Remove in operation order, repeats kept.
std::vector<FieldKey> keys_of_operations(std::span<const RecordOp> ops);

void note_foreign_changes(OwnChange& change, const TouchedKeys& touched);
void mark_lost_keys(OwnChange& change, const TouchedKeys& touched, const FieldKeySet& exempt);
void settle_in_flight(OwnChange& change);
// Marks the keys whose value in `document` is no longer the side the change
// left there.
[[nodiscard]] std::expected<void, CollabError> mark_drifted_keys(OwnChange& change,
                                                                 const KeyedDocument& document);

// Sides: 0 before, 1 after.
std::vector<NodeId> nodes_to_delete(const OwnChange& change, int empty_side, int full_side);
std::vector<std::pair<NodeId, RecordOp>> nodes_to_recreate(const OwnChange& change, int empty_side,
                                                           int full_side, const KeyedDocument& document);

// The list number of an entry key (styles 0 ... variables 3); none for dev
// snapshots and images.
std::optional<std::uint8_t> entry_list_number(const EntryKey& entry);

}  // namespace sketvane::collab
