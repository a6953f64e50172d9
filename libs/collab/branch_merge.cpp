/*
 * Picks one side's operations out of a computed change set, filters them by the conflict answers
 * and replays them on a copy of the other side's document. A merge runs in fixed stages: collect
 * the answers, stop if one is missing, turn the answers into skipped indices and Create
 * operations, then hand a single list to apply_operations. The partial variant builds its list
 * from the indices it is given and tolerates failures. Small selectors map a MergeSide to its
 * operations, conflict indices and position keys, so both directions share one path.
 */
#include "collab/branch_merge.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "collab/apply.hpp"
#include "collab/field_compare.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {

namespace {

MergeSide other_side(MergeSide side) {
  return side == MergeSide::Branch ? MergeSide::Main : MergeSide::Branch;
}

const std::vector<RecordOp>& ops_of(const BranchChanges& changes, MergeSide side) {
  return side == MergeSide::Branch ? changes.branch_ops : changes.main_ops;
}

const std::vector<std::uint64_t>& indices_of(const ChangeConflict& conflict, MergeSide side) {
  return side == MergeSide::Branch ? conflict.branch_ops : conflict.main_ops;
}

const PositionKeys& positions_of(const BranchChanges& changes, MergeSide side) {
  return side == MergeSide::Branch ? changes.branch_positions : changes.main_positions;
}

bool is_image_removal(const RecordOp& op) {
  const auto* remove = std::get_if<RecordOp::Remove>(&op.value);
  return remove && std::holds_alternative<EntryKey::Image>(remove->entry.value);
}

// The Create operations that bring back, from the base, the layers of the
// subtree of `root` that the target no longer has: parents before children,
// each at its base position key.
std::expected<void, CollabError> restore_subtree(const BranchChanges& changes, const doc::Document& target,
                                                 NodeId root, std::vector<RecordOp>& out) {
  const doc::Document& base = changes.base.document;
  for (NodeId id : doc::subtree_ids(base, root)) {
    const doc::Node* node = base.node(id);
    // A layer the target still holds, perhaps moved out before its parent was deleted, keeps its
    // present place and content instead of being created a second time.
    if (!node || target.node(id)) continue;
    const std::string* key = changes.base.position_keys.find(id);
    auto create = node_create_op(*node, key ? *key : std::string());
    if (!create) return std::unexpected(std::move(create.error()));
    out.push_back(std::move(*create));
  }
  return {};
}

}  // namespace

std::expected<MergeResult, CollabError> merge_branch_ops(const BranchChanges& changes,
                                                         const doc::Document& target, MergeSide incoming,
                                                         const ConflictResolver& resolve) {
  const MergeSide target_side = other_side(incoming);
  std::vector<std::optional<MergeSide>> answers;
  answers.reserve(changes.conflicts.size());
  std::string unresolved;
  for (const ChangeConflict& conflict : changes.conflicts) {
    // An empty resolver counts as no answer, so nullptr is enough when there are no conflicts.
    // Calling an empty std::function would throw.
    answers.push_back(resolve ? resolve(conflict) : std::nullopt);
    if (answers.back()) continue;
    if (!unresolved.empty()) unresolved += ", ";
    unresolved += conflict.key.to_string();
  }
  if (!unresolved.empty()) {
    return std::unexpected(CollabError{CollabError::Other{"unresolved conflicts: " + unresolved}});
  }

  const std::vector<RecordOp>& incoming_ops = ops_of(changes, incoming);
  std::vector<RecordOp> ops;
  // Parallel to incoming_ops: skip[i] drops operation i. An operation listed by several conflicts
  // is dropped as soon as one of them is kept for the target.
  std::vector<bool> skip(incoming_ops.size(), false);
  for (std::size_t c = 0; c < changes.conflicts.size(); ++c) {
    const ChangeConflict& conflict = changes.conflicts[c];
    if (*answers[c] == target_side) {
      for (std::uint64_t i : indices_of(conflict, incoming)) {
        if (i < skip.size()) skip[i] = true;
      }
      continue;
    }
    const auto* layer = std::get_if<RecordKey::Layer>(&conflict.key.value);
    // Re-creation is needed only if the target did the deleting. When the incoming side deleted
    // the layer and wins, its removal simply stays among the incoming operations.
    if (layer && conflict.deleted_by == target_side) {
      if (auto ok = restore_subtree(changes, target, layer->id, ops); !ok) return std::unexpected(ok.error());
    }
  }
  // These go after the Creates gathered above, because an edit inside a restored layer needs that
  // layer to exist first. Their own relative order is kept.
  for (std::size_t i = 0; i < incoming_ops.size(); ++i) {
    if (skip[i] || is_image_removal(incoming_ops[i])) continue;
    ops.push_back(incoming_ops[i]);
  }

  // The position keys must come from the side the target document belongs to, since they describe
  // that side's sibling order.
  KeyedDocument merged{target, positions_of(changes, target_side)};
  auto report = apply_operations(merged, ops, false);
  if (!report) return std::unexpected(std::move(report.error()));
  return MergeResult{std::move(merged.document),
                     std::set<NodeId>(report->changed.begin(), report->changed.end())};
}

doc::Document apply_side_ops(const BranchChanges& changes, const doc::Document& document, MergeSide side,
                             std::span<const std::uint64_t> indices) {
  const std::vector<RecordOp>& side_ops = ops_of(changes, side);
  std::vector<RecordOp> ops;
  ops.reserve(indices.size());
  for (std::uint64_t i : indices) {
    if (i < side_ops.size()) ops.push_back(side_ops[i]);
  }
  KeyedDocument copy{document, positions_of(changes, other_side(side))};
  // Operations that cannot be applied are passed over; whatever the call
  // did is what the caller sees.
  (void)apply_operations(copy, ops, true);
  // The document is a member of a local, so a plain return would copy it; the move avoids that.
  return std::move(copy.document);
}

}  // namespace sketvane::collab
