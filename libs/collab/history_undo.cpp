// Live undo and redo of the user's own changes: only the records nobody
// else has changed since, worked out again against the confirmed document
// just before the batch goes out.

#include <algorithm>
#include <utility>

#include "collab/apply.hpp"
#include "collab/document_diff.hpp"
#include "collab/history.hpp"
#include "collab/history_p.hpp"
#include "collab/hub_checks.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {

namespace {

// Duplicate ids in the report collapse here, and the hook receives the ids in sorted order.
std::set<NodeId> changed_set(const ApplyReport& report) {
  return std::set<NodeId>(report.changed.begin(), report.changed.end());
}

std::optional<NodeId> create_parent(const RecordOp& op) {
  return std::get<RecordOp::Create>(op.value).parent;
}

// Re-created layers after the re-created ancestors they hang under; equal
// depths keep their id order.
std::vector<RecordOp> ordered_recreations(std::vector<std::pair<NodeId, RecordOp>> layers) {
  // The pointers lead into the layers argument, so it must not be changed or moved from until the
  // depths are known.
  std::map<NodeId, const RecordOp*> by_id;
  for (const auto& [id, op] : layers) by_id[id] = &op;
  std::vector<std::pair<std::size_t, std::size_t>> depth_index;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // Depth counts the steps up through the list, including the last one to a parent outside it. A
    // frame under existing page 1 gets 1 and its child 2, so the frame is created first.
    std::size_t depth = 0;
    const RecordOp* at = &layers[i].second;
    while (auto parent = create_parent(*at)) {
      ++depth;
      auto it = by_id.find(*parent);
      // A chain longer than the list must repeat a layer, so this ends the walk where parents form
      // a loop.
      if (it == by_id.end() || depth > layers.size()) break;
      at = it->second;
    }
    depth_index.emplace_back(depth, i);
  }
  std::stable_sort(depth_index.begin(), depth_index.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RecordOp> out;
  out.reserve(layers.size());
  for (const auto& [depth, i] : depth_index) out.push_back(layers[i].second);
  return out;
}

// A position orders a layer among the children of one parent. Once someone else has moved the
// layer, its old position would shuffle it among siblings it was not ordered against.
bool is_position_of_lost_parent(const OwnChange& change, const FieldKey& key) {
  const auto* field = std::get_if<FieldKey::Field>(&key.value);
  if (field == nullptr || field->field != NodeField::Position) return false;
  return change.lost_keys.contains(FieldKey{FieldKey::Field{field->id, NodeField::Parent}});
}

}  // namespace

bool try_apply(KeyedDocument& document, const RecordOp& op) {
  KeyedDocument copy = document;
  if (!apply_operations(copy, std::span<const RecordOp>(&op, 1), false)) return false;
  document = std::move(copy);
  return true;
}

// Operations that fail are tried again after the others, since one may need a layer that a later
// one creates. Accepted ones are appended in the order that worked; those that never fit are left
// out without an error.
void apply_in_passes(KeyedDocument& document, std::span<const RecordOp> ops,
                     std::vector<RecordOp>& accepted) {
  std::vector<RecordOp> todo(ops.begin(), ops.end());
  while (!todo.empty()) {
    std::vector<RecordOp> retry;
    for (auto& op : todo) {
      auto report = apply_operations(document, std::span<const RecordOp>(&op, 1), true);
      if (!report || report->skipped != 0) {
        retry.push_back(std::move(op));
      } else {
        accepted.push_back(std::move(op));
      }
    }
    if (retry.size() == todo.size()) return;
    todo = std::move(retry);
  }
}

std::expected<std::vector<RecordOp>, CollabError> own_change_operations(const OwnChange& change, bool redo,
                                                                        const KeyedDocument& document) {
  // Side 0 is the state before the change and side 1 the state after it. For a rename from r to a,
  // undo aims at r and redo at a.
  const int target = redo ? 1 : 0;
  const int other = 1 - target;
  KeyedDocument work = document;

  std::vector<RecordOp> candidates = ordered_recreations(nodes_to_recreate(change, other, target, document));
  for (const auto& [key, pair] : change.values) {
    if (change.lost_keys.contains(key) || is_position_of_lost_parent(change, key)) continue;
    auto now = record_field_value(work, key);
    if (!now) return std::unexpected(std::move(now.error()));
    // A layer field with no value now is left alone, whereas a missing entry goes on and can be
    // put back.
    if (std::holds_alternative<FieldKey::Field>(key.value) && !*now) continue;
    const SideValue& wanted = target == 0 ? pair.first : pair.second;
    std::optional<RecordOp> op;
    if (!wanted) {
      if (!*now) continue;
      op = restore_op(key, std::nullopt);
    } else {
      // A value that already matches needs no operation, so a change reverted by hand can end with
      // an empty result.
      if (*now && **now == *wanted) continue;
      op = restore_op(key, *wanted);
    }
    if (op) candidates.push_back(std::move(*op));
  }
  std::vector<RecordOp> result;
  apply_in_passes(work, candidates, result);

  const std::vector<NodeId> doomed_list = nodes_to_delete(change, target, other);
  const std::set<NodeId> doomed(doomed_list.begin(), doomed_list.end());
  std::vector<NodeId> stack;
  for (const NodeId id : doomed_list) {
    // Read from the working copy with the restored values in it, so a layer moved back out of a
    // created frame no longer counts as its child. Only the topmost doomed layers start the walk.
    const doc::Node* node = work.document.node(id);
    if (node == nullptr) continue;
    if (!node->parent || !doomed.contains(*node->parent)) stack.push_back(id);
  }
  std::vector<RecordOp> deletions;
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const auto subtree = doc::subtree_ids(work.document, id);
    // Deleting a layer takes its subtree along, so every layer below must be doomed too. Otherwise
    // the layer stays and its doomed children are looked at one by one; doomed layers under a
    // child that stays were starting points already.
    if (std::all_of(subtree.begin(), subtree.end(), [&](NodeId n) { return doomed.contains(n); })) {
      deletions.push_back(RecordOp{RecordOp::Delete{id}});
      continue;
    }
    const doc::Node* node = work.document.node(id);
    if (node == nullptr) continue;
    for (const NodeId child : node->children) {
      if (doomed.contains(child)) stack.push_back(child);
    }
  }
  apply_in_passes(work, deletions, result);

  // The batch has to pass as a whole without skipping, which is how hub_apply_batch applies it. If
  // it doesn't, the operations are replayed one at a time and those that fit are kept.
  KeyedDocument check = document;
  if (apply_operations(check, result, false)) return result;
  KeyedDocument step = document;
  std::vector<RecordOp> kept;
  for (auto& op : result) {
    if (try_apply(step, op)) kept.push_back(std::move(op));
  }
  return kept;
}

std::expected<std::vector<ClientMessage>, CollabError> history_undo_redo(History& history, bool redo,
                                                                         const CommitHook& hook) {
  std::vector<OwnChange>& from = redo ? history.redo : history.undo;
  std::vector<OwnChange>& to = redo ? history.undo : history.redo;
  while (!from.empty()) {
    OwnChange change = std::move(from.back());
    from.pop_back();
    auto ops = own_change_operations(change, redo, history.current);
    if (!ops) {
      from.push_back(std::move(change));
      return std::unexpected(std::move(ops.error()));
    }
    // With nothing left to do, the change leaves both lists and the next one is tried.
    if (ops->empty()) continue;

    const KeyedDocument before = history.current;
    auto report = apply_operations(history.current, *ops, true);
    if (!report) return std::unexpected(std::move(report.error()));
    apply_id_floor(history);
    const std::uint64_t undo_batch = detail::take_batch_id(history);
    history.pending.push_back(Batch{change.id, std::move(*ops), undo_batch, history.seq, false, false,
                                    redo ? BatchKind::Redo : BatchKind::Undo});
    change.batch_id = undo_batch;

    KeyedDocument committed = history.current;
    apply_hook_id_floor(history, committed);
    // The hook edits a separate copy, so the diff against the current document holds just what it
    // added, and that travels in a batch of its own.
    hook(committed, before, changed_set(*report));
    auto diff = diff_documents(history.current, committed.document);
    if (!diff) return std::unexpected(std::move(diff.error()));
    std::vector<RecordOp> follow_ops;
    if (!diff->ops.empty()) {
      history.current = std::move(diff->keyed);
      apply_id_floor(history);
      follow_ops = std::move(diff->ops);
    }
    // Queued even without operations, because rework_front_undo may fill it later.
    history.pending.push_back(Batch{change.id, std::move(follow_ops), detail::take_batch_id(history),
                                    history.seq, false, false, BatchKind::FollowUp});
    to.push_back(std::move(change));
    detail::bound_pending(history);
    return send_pending(history, hook);
  }
  return std::vector<ClientMessage>{};
}

namespace detail {

// Returns false when the front batch was dropped and true when it stays queued. The queue must not
// be empty.
bool rework_front_undo(History& history, const CommitHook& hook) {
  Batch& front = history.pending.front();
  if (!front.change) return true;
  OwnChange* change = find_own_change(history, *front.change);
  // A change that has moved on to a newer batch leaves this one as it was. After edit 1, undo 2
  // and redo 4 the change carries 4, so batch 2 is not reworked.
  if (change == nullptr || change->batch_id != front.batch_id) return true;
  const bool redo = front.kind == BatchKind::Redo;
  auto ops = own_change_operations(*change, redo, history.confirmed);
  if (!ops) return true;
  if (ops->empty()) {
    // Copied first, because front refers into the queue and is gone after the pop.
    const std::uint64_t id = *front.change;
    history.pending.pop_front();
    drop_own_change(history, id);
    std::erase_if(history.pending, [&](const Batch& b) { return b.change == id && !b.sent; });
    rebuild_current(history);
    return false;
  }
  change->settled = false;
  InFlight in_flight;
  // Remembered so that note_foreign_changes can exempt the keys this batch itself writes.
  for (auto& key : keys_of_operations(*ops)) in_flight.keys.insert(std::move(key));
  change->in_flight = std::move(in_flight);

  std::vector<RecordOp> extra;
  KeyedDocument document = history.confirmed;
  if (auto report = apply_operations(document, *ops, true)) {
    KeyedDocument copy = document;
    apply_hook_id_floor(history, copy);
    hook(copy, history.confirmed, changed_set(*report));
    if (auto diff = diff_documents(document, copy.document)) extra = std::move(diff->ops);
  }
  front.ops = std::move(*ops);
  front.base_seq = history.seq;
  if (history.pending.size() > 1) {
    Batch& next = history.pending[1];
    if (next.kind == BatchKind::FollowUp && next.change == front.change && !next.sent) {
      next.ops = std::move(extra);
      next.base_seq = history.seq;
    }
  }
  rebuild_current(history);
  return true;
}

}  // namespace detail

}  // namespace sketvane::collab
