#pragma once

// Applies one side's changes since the base to the other side's document:
// merging a branch into the main file (incoming Branch, target the main
// document) or updating a branch from the main file (incoming Main, target
// the branch document), with an answer for every conflict. Neither input
// changes; the result is a new document.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>

#include "collab/branch_changes.hpp"
#include "collab/record.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab {

// The side whose version of a conflict's record is kept, or none when the
// conflict is unresolved.
using ConflictResolver = std::function<std::optional<MergeSide>(const ChangeConflict&)>;

struct MergeResult {
  doc::Document document;
  // The layers the applied operations changed; callers add them to the
  // merged document's changed layers before committing it.
  std::set<NodeId> changed;
};

// Every conflict must be answered, else Other("unresolved conflicts: "
// followed by the unanswered keys' texts joined by ", ") and nothing is
// applied. A conflict kept for the target skips its incoming operations; a
// layer the target deleted but whose incoming edits were chosen is first
// re-created from the base with its subtree. Image removals never come in.
// The operations are applied strictly: the first that fails fails the merge.
[[nodiscard]] std::expected<MergeResult, CollabError> merge_branch_ops(const BranchChanges& changes,
                                                                       const doc::Document& target,
                                                                       MergeSide incoming,
                                                                       const ConflictResolver& resolve);

// A copy of `document` after the operations of `side` at `indices` (in that
// order; indices past the list are passed over), applied leniently on the
// other side's position keys: an operation that fails is simply absent.
doc::Document apply_side_ops(const BranchChanges& changes, const doc::Document& document, MergeSide side,
                             std::span<const std::uint64_t> indices);

}  // namespace sketvane::collab
