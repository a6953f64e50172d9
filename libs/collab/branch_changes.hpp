#pragma once

// What a branch and the main file each changed since their common base, and
// where the two sides clash. Reviewing a branch, merging it and updating it
// from the main file all start here.
//
// Both sides are diffed against the keyed base; operations are then grouped
// by the record they touch. A record changed differently on both sides is a
// conflict, except for fills, strokes and effects, whose lists are merged
// element by element when the two sides changed different elements. A layer
// deleted on one side and edited (or given new children) on the other is a
// deletion conflict.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/json/value.hpp"
#include "collab/record.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab {

// A side of a branch: whose version of a record is kept, or who deleted a
// layer.
enum class MergeSide : std::uint8_t { Branch, Main };

// One record in dispute and each side's operations on it.
struct ChangeConflict {
  // A layer field, a whole layer (deletion conflicts only), a document field
  // or an entry.
  RecordKey key;
  // Indices into BranchChanges::branch_ops / main_ops, ascending.
  std::vector<std::uint64_t> branch_ops;
  std::vector<std::uint64_t> main_ops;
  // For a deletion conflict, the side that deleted the layer.
  std::optional<MergeSide> deleted_by;

  friend bool operator==(const ChangeConflict&, const ChangeConflict&) = default;
};

struct BranchChanges {
  // The base with the position keys of all its child lists.
  KeyedDocument base;
  // The position keys of the branch and main documents as their diffs keyed
  // them.
  PositionKeys branch_positions;
  PositionKeys main_positions;
  // What turns the base into each side, with the document's name and
  // current page left out and merged lists in place.
  std::vector<RecordOp> branch_ops;
  std::vector<RecordOp> main_ops;
  // Field conflicts in key order, then the branch's deletion conflicts, then
  // the main file's.
  std::vector<ChangeConflict> conflicts;
};

// Computes the changes of both sides since `base`. Keeps no state and
// changes none of its inputs; a failing diff is returned as it is.
[[nodiscard]] std::expected<BranchChanges, CollabError> branch_changes(const doc::Document& base,
                                                                       const doc::Document& branch,
                                                                       const doc::Document& main);
// The same on a base keyed before (`keyed_document`): callers that compare
// against one base again and again keep its keyed form, so each call costs
// what the two sides changed rather than the size of the base.
[[nodiscard]] std::expected<BranchChanges, CollabError> branch_changes(KeyedDocument base,
                                                                       const doc::Document& branch,
                                                                       const doc::Document& main);

// The key under which an operation is compared with the other side's: none
// for a Create; a Position is keyed as the layer's Parent, so a move and a
// reorder of one layer share one key.
std::optional<RecordKey> conflict_key(const RecordOp& op);

// The indices of the operations that have a conflict key, grouped by key in
// key order; each list ascends.
std::map<RecordKey, std::vector<std::uint64_t>> index_ops_by_key(std::span<const RecordOp> ops);

// Three-way merge of one list field, element by element: where only one
// side changed an element its version is taken; additions at the end are
// kept from the side that made them (once when both added the same). None
// when either side removed elements, both changed one element differently,
// or both added different tails.
std::optional<base::json::Array> merge_value_lists(std::span<const base::json::Value> base,
                                                   std::span<const base::json::Value> branch,
                                                   std::span<const base::json::Value> main);

}  // namespace sketvane::collab
