#pragma once

// Turns a list of record operations into a change of a keyed document: the
// layer operations (Create, Set, Delete) and the document-level ones
// (SetDoc, Put, Remove), in list order, then the page list and, in strict
// mode, the final checks of the touched layers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "collab/record.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::collab {

// What one successful call did.
struct ApplyReport {
  // Every layer removed by the call's deletions, deletion by deletion, each
  // subtree in pre-order.
  std::vector<NodeId> deleted;
  // The layers the call touched, ascending; the document's own set is left
  // empty.
  std::vector<NodeId> changed;
  // Operations that failed and were passed over (always 0 when strict).
  std::uint64_t skipped = 0;
};

// Strict (`lenient` false): the first failing operation ends the call with
// its error; operations before it stay applied (apply to a copy for all or
// nothing), and the final checks run after the last one. Lenient: failing
// operations are counted in `skipped` and passed over; no final checks.
[[nodiscard]] std::expected<ApplyReport, CollabError> apply_operations(KeyedDocument& target,
                                                                       std::span<const RecordOp> ops,
                                                                       bool lenient);

// The index at which `id` with `key` belongs among `siblings` as they stand
// (itself skipped): siblings whose (key, id) sorts before (key, id) are
// counted; a sibling without a key counts as the empty key.
std::size_t sibling_index(const PositionKeys& position_keys, std::span<const NodeId> siblings, NodeId id,
                          std::string_view key);

// Reorders `entries` by `order`: each id takes the first not yet moved entry
// with that id to the end of the new list; ids that match nothing are
// passed over; entries not named follow in their former order. Nothing is
// changed or dropped.
template <typename T, typename Id, typename IdOf>
void reorder_entries(std::vector<T>& entries, std::span<const Id> order, IdOf id_of) {
  std::map<Id, std::deque<std::size_t>, std::less<>> queues;
  for (std::size_t i = 0; i < entries.size(); ++i) queues[Id(id_of(entries[i]))].push_back(i);
  std::vector<bool> moved(entries.size(), false);
  std::vector<T> result;
  result.reserve(entries.size());
  for (const Id& id : order) {
    auto it = queues.find(id);
    if (it == queues.end() || it->second.empty()) continue;
    std::size_t at = it->second.front();
    it->second.pop_front();
    moved[at] = true;
    result.push_back(std::move(entries[at]));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!moved[i]) result.push_back(std::move(entries[i]));
  }
  entries = std::move(result);
}

// Reparents are refused when the new parent's chain of ancestors is longer
// than this (the cycle check cannot be completed safely).
inline constexpr std::size_t kApplyMaxDepth = 10000;

}  // namespace sketvane::collab
