/*
 * Diffs a branch and the main file against one keyed base, groups the resulting operations by the
 * record they touch, and reports the records where the two sides disagree. Conflicts come from two
 * passes. The first looks up each branch key in the main index and either skips it, merges a paint
 * or effect list, or records a conflict. The second walks the layer deletions of each side,
 * because a deletion and an edit inside the deleted subtree have different keys and would not meet
 * in the first. Conflicts refer to operations by index, so the operation lists must keep their
 * length and order once they are indexed.
 */
#include "collab/branch_changes.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/json/typed_codec.hpp"
#include "base/overloaded.hpp"
#include "collab/document_diff.hpp"
#include "collab/field_value.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {

namespace j = base::json;

namespace {

using IndexMap = std::map<RecordKey, std::vector<std::uint64_t>>;

// Renaming the document or switching its current page is never a change of
// a branch.
bool is_branch_change(const RecordOp& op) {
  // Operations on layers and entries leave this pointer null and count as changes.
  const auto* set = std::get_if<RecordOp::SetDoc>(&op.value);
  return !set || (set->prop != DocField::Name && set->prop != DocField::CurrentPage);
}

// Must run before the operations are indexed: erasing shifts later elements, and indices taken
// earlier would then point at the wrong operation. The order of the remaining operations is kept.
void drop_session_fields(std::vector<RecordOp>& ops) {
  std::erase_if(ops, [](const RecordOp& op) { return !is_branch_change(op); });
}

bool is_list_field(NodeField field) {
  return field == NodeField::Fills || field == NodeField::Strokes || field == NodeField::Effects;
}

// Each index list points into its own side's operations, so equal records can sit at different
// positions. The order within a list matters too: a move with two operations against a reorder
// with one is unequal by size alone.
bool same_ops(std::span<const RecordOp> branch_ops, std::span<const std::uint64_t> branch,
              std::span<const RecordOp> main_ops, std::span<const std::uint64_t> main) {
  if (branch.size() != main.size()) return false;
  for (std::size_t i = 0; i < branch.size(); ++i) {
    if (!(branch_ops[branch[i]] == main_ops[main[i]])) return false;
  }
  return true;
}

// A merge found while comparing keys, held until the comparison is done. The indices say which Set
// operations receive the merged list.
struct AutoMerge {
  std::vector<std::uint64_t> branch;
  std::vector<std::uint64_t> main;
  j::Array merged;
};

// The merged list of one fills, strokes or effects field that both sides
// set once; none when the key does not qualify or the lists clash.
std::optional<j::Array> try_merge_lists(const doc::Document& base, const RecordKey& key,
                                        const RecordOp& branch_op, const RecordOp& main_op) {
  const auto* field = std::get_if<RecordKey::Field>(&key.value);
  // A Position is keyed as Parent, so a layer's place in its parent does not get past this test.
  if (!field || !is_list_field(field->field)) return std::nullopt;
  const auto* branch_set = std::get_if<RecordOp::Set>(&branch_op.value);
  const auto* main_set = std::get_if<RecordOp::Set>(&main_op.value);
  if (!branch_set || !main_set) return std::nullopt;
  // The merge needs the common ancestor of the list; without the layer in the base there is none,
  // and the caller records a conflict instead.
  const doc::Node* node = base.node(field->id);
  if (!node) return std::nullopt;
  auto base_value = node_field_value(*node, field->field);
  if (!base_value || !base_value->is_array()) return std::nullopt;
  if (!branch_set->value.is_array() || !main_set->value.is_array()) return std::nullopt;
  return merge_value_lists(base_value->as_array(), branch_set->value.as_array(), main_set->value.as_array());
}

// A parent value read as the apply step reads it: null or anything that is
// not a node id names no layer.
std::optional<NodeId> parent_in_value(const j::Value& value) {
  // The outer result is empty when the value cannot be read as an id; the inner optional is empty
  // for null.
  auto read = j::from_value<std::optional<std::uint64_t>>(value);
  if (!read) return std::nullopt;
  return *read;
}

// The other side's operations that need a layer the deleting side removed:
// edits of it, creations and moves into it (creations nested under those
// too).
std::vector<std::uint64_t> edits_inside(std::unordered_set<NodeId>& deleted,
                                        std::span<const RecordOp> other) {
  // One forward pass is enough only when the creation of a parent comes before that of its
  // children. With layer 40 deleted, a Create of 100 under 40 followed by one of 101 under 100
  // yields both indices.
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < other.size(); ++i) {
    const bool depends = std::visit(base::Overloaded{
                                        [&](const RecordOp::Create& c) {
                                          if (!c.parent || !deleted.contains(*c.parent)) return false;
                                          // The new layer would have nowhere to live, so its id
                                          // joins the set and later operations on it or under it
                                          // count as well. This is why the caller's set is taken
                                          // by mutable reference.
                                          deleted.insert(c.id);
                                          return true;
                                        },
                                        [&](const RecordOp::Set& s) {
                                          // Moving a layer out of the deleted subtree also lands
                                          // here, since the layer itself is in the set whatever
                                          // its new parent is.
                                          if (deleted.contains(s.id)) return true;
                                          if (s.prop != NodeField::Parent) return false;
                                          const std::optional<NodeId> parent = parent_in_value(s.value);
                                          return parent && deleted.contains(*parent);
                                        },
                                        [](const auto&) { return false; },
                                    },
                                    other[i].value);
    if (depends) out.push_back(i);
  }
  return out;
}

// Records one conflict for each deletion that the other side's operations depend on. deleting_doc
// must be the document whose diff gave the deleting operations. When both sides delete the same
// layer, the other side's Delete does not count as an edit, so no conflict follows from it.
void add_deletion_conflicts(const doc::Document& base, const doc::Document& deleting_doc,
                            std::span<const RecordOp> deleting, std::span<const RecordOp> other,
                            MergeSide side, std::vector<ChangeConflict>& conflicts) {
  for (std::size_t k = 0; k < deleting.size(); ++k) {
    const auto* del = std::get_if<RecordOp::Delete>(&deleting[k].value);
    if (!del) continue;
    // Layers moved out of the subtree before the deletion survive it.
    std::unordered_set<NodeId> gone;
    for (NodeId id : doc::subtree_ids(base, del->id)) {
      // The subtree comes from the base, so it still lists layers that were moved away; looking
      // each one up in the deleting document filters them out. The set is built anew for each
      // deletion because edits_inside adds to it.
      if (!deleting_doc.node(id)) gone.insert(id);
    }
    std::vector<std::uint64_t> touched = edits_inside(gone, other);
    if (touched.empty()) continue;
    ChangeConflict conflict{RecordKey{RecordKey::Layer{del->id}}, {}, {}, side};
    if (side == MergeSide::Branch) {
      // k indexes the deleting side's own list, so it goes to the branch here and to main in the
      // other case.
      conflict.branch_ops = {k};
      conflict.main_ops = std::move(touched);
    } else {
      conflict.branch_ops = std::move(touched);
      conflict.main_ops = {k};
    }
    conflicts.push_back(std::move(conflict));
  }
}

}  // namespace

std::optional<RecordKey> conflict_key(const RecordOp& op) {
  return std::visit(base::Overloaded{
                        [](const RecordOp::Create&) -> std::optional<RecordKey> { return std::nullopt; },
                        [](const RecordOp::Set& s) -> std::optional<RecordKey> {
                          // Otherwise a move on one side and a reorder on the other would land
                          // under two keys and pass as unrelated changes.
                          const NodeField field = s.prop == NodeField::Position ? NodeField::Parent : s.prop;
                          return RecordKey{RecordKey::Field{s.id, field}};
                        },
                        [](const RecordOp::Delete& d) -> std::optional<RecordKey> {
                          return RecordKey{RecordKey::Layer{d.id}};
                        },
                        [](const RecordOp::SetDoc& s) -> std::optional<RecordKey> {
                          return RecordKey{RecordKey::Doc{s.prop}};
                        },
                        [](const RecordOp::Put& p) -> std::optional<RecordKey> {
                          return RecordKey{RecordKey::Entry{p.entry}};
                        },
                        [](const RecordOp::Remove& r) -> std::optional<RecordKey> {
                          // Shares its key with Put, so removing an entry on one side meets a
                          // change of it on the other.
                          return RecordKey{RecordKey::Entry{r.entry}};
                        },
                    },
                    op.value);
}

// The key order of the map is what later puts the field conflicts in a stable order.
IndexMap index_ops_by_key(std::span<const RecordOp> ops) {
  IndexMap out;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (auto key = conflict_key(ops[i])) out[std::move(*key)].push_back(i);
  }
  return out;
}

std::optional<j::Array> merge_value_lists(std::span<const j::Value> base, std::span<const j::Value> branch,
                                          std::span<const j::Value> main) {
  // Elements are matched by index alone, so a shorter list gives no way to tell which element went
  // away.
  if (branch.size() < base.size() || main.size() < base.size()) return std::nullopt;
  j::Array out;
  // This is the exact final size: at most one tail is added, or both tails are equal.
  out.reserve(std::max(branch.size(), main.size()));
  for (std::size_t i = 0; i < base.size(); ++i) {
    // An element the branch left alone takes main's version, changed or not. With base [1,2],
    // branch [5,2] and main [1,6], index 0 keeps 5 from the branch and index 1 takes 6 from main.
    if (branch[i] == base[i]) {
      out.push_back(main[i]);
    } else if (main[i] == base[i] || branch[i] == main[i]) {
      out.push_back(branch[i]);
    } else {
      return std::nullopt;
    }
  }
  const auto branch_tail = branch.subspan(base.size());
  const auto main_tail = main.subspan(base.size());
  if (!branch_tail.empty() && !main_tail.empty() && !std::ranges::equal(branch_tail, main_tail)) {
    return std::nullopt;
  }
  // If both tails exist they are equal by now, so either one serves.
  const auto tail = branch_tail.empty() ? main_tail : branch_tail;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::expected<BranchChanges, CollabError> branch_changes(const doc::Document& base,
                                                         const doc::Document& branch,
                                                         const doc::Document& main) {
  return branch_changes(keyed_document(base), branch, main);
}

// Takes the keyed base by value and moves it into the result, so the diffs below read out.base and
// not the parameter. The branch is diffed first; if that fails, main is not diffed and the
// branch's error is returned.
std::expected<BranchChanges, CollabError> branch_changes(KeyedDocument base, const doc::Document& branch,
                                                         const doc::Document& main) {
  BranchChanges out;
  out.base = std::move(base);
  auto branch_diff = diff_documents(out.base, branch);
  if (!branch_diff) return std::unexpected(std::move(branch_diff.error()));
  auto main_diff = diff_documents(out.base, main);
  if (!main_diff) return std::unexpected(std::move(main_diff.error()));
  out.branch_positions = std::move(branch_diff->keyed.position_keys);
  out.main_positions = std::move(main_diff->keyed.position_keys);
  out.branch_ops = std::move(branch_diff->ops);
  out.main_ops = std::move(main_diff->ops);
  drop_session_fields(out.branch_ops);
  drop_session_fields(out.main_ops);

  const IndexMap branch_index = index_ops_by_key(out.branch_ops);
  const IndexMap main_index = index_ops_by_key(out.main_ops);
  std::vector<AutoMerge> merges;
  for (const auto& [key, branch_list] : branch_index) {
    // Only a Delete has a Layer key, so a match here means both sides deleted the same layer,
    // which is agreement. Deletions against edits are handled by the second pass.
    if (std::holds_alternative<RecordKey::Layer>(key.value)) continue;
    if (const auto* entry = std::get_if<RecordKey::Entry>(&key.value);
        entry && std::holds_alternative<EntryKey::Image>(entry->entry.value)) {
      // Images are stored by content: the same key is the same image.
      continue;
    }
    const auto found = main_index.find(key);
    if (found == main_index.end()) continue;
    const std::vector<std::uint64_t>& main_list = found->second;
    if (same_ops(out.branch_ops, branch_list, out.main_ops, main_list)) continue;
    // A merge needs exactly one value from each side.
    if (branch_list.size() == 1 && main_list.size() == 1) {
      if (auto merged = try_merge_lists(out.base.document, key, out.branch_ops[branch_list[0]],
                                        out.main_ops[main_list[0]])) {
        merges.push_back(AutoMerge{branch_list, main_list, std::move(*merged)});
        continue;
      }
    }
    // An empty deleted_by tells this apart from a deletion conflict.
    out.conflicts.push_back(ChangeConflict{key, branch_list, main_list, std::nullopt});
  }

  // Both sides then carry the merged list, so merging either way gives it.
  for (const AutoMerge& merge : merges) {
    auto put = [&](std::vector<RecordOp>& ops, std::span<const std::uint64_t> indices) {
      for (std::uint64_t i : indices) {
        // Replaces the value in place, so the indices already stored in the conflicts stay valid.
        // The list is copied because both sides need it.
        if (auto* set = std::get_if<RecordOp::Set>(&ops[i].value)) set->value = j::Value(merge.merged);
      }
    };
    put(out.branch_ops, merge.branch);
    put(out.main_ops, merge.main);
  }

  // The deleting side's document and operations go first and the other side's operations second;
  // the next call swaps them.
  add_deletion_conflicts(out.base.document, branch, out.branch_ops, out.main_ops, MergeSide::Branch,
                         out.conflicts);
  add_deletion_conflicts(out.base.document, main, out.main_ops, out.branch_ops, MergeSide::Main,
                         out.conflicts);
  return out;
}

}  // namespace sketvane::collab
