/*
 * Keeps one client's view of a shared document in step with the hub. `confirmed` is the document
 * as accepted up to `seq`, and `current` is what results when the `pending` batches are applied on
 * top of it. A local edit is diffed against `current`, queued and, once joined, sent. Accepted
 * batches come in through `history_confirm` in strict sequence: an own one must match the front of
 * `pending`, while another client's goes underneath and `current` is rebuilt. Entries in `undo`
 * and `redo` are tied to batches by change id and refreshed as the documents below them move.
 */
#include "collab/history.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "collab/apply.hpp"
#include "collab/document_diff.hpp"
#include "collab/history_p.hpp"

namespace sketvane::collab {

namespace {

CollabError protocol(std::string text) { return CollabError{CollabError::Protocol{std::move(text)}}; }

// The upper 32 bits of a node id hold its client and the lower 32 count within it: (2 << 32) + 5
// belongs to client 2.
bool in_client_range(NodeId id, std::uint32_t client) {
  return static_cast<std::uint32_t>(id >> 32) == client;
}

// The operations are copied, not moved, because the batch stays in `pending` until the hub
// confirms it.
ClientMessage wire_of(const Batch& batch) {
  return ClientMessage{ClientMessage::Batch{batch.base_seq, batch.batch_id, batch.ops}};
}

std::set<NodeId> changed_set(const ApplyReport& report) {
  return std::set<NodeId>(report.changed.begin(), report.changed.end());
}

}  // namespace

namespace detail {

std::uint64_t take_batch_id(History& history) {
  // Ids only grow; at the very end of the range the last id repeats rather
  // than wrapping to 0.
  const std::uint64_t id = history.next_batch;
  if (id != std::numeric_limits<std::uint64_t>::max()) ++history.next_batch;
  return id;
}

// Searches both lists, since a change may sit in either when its batch comes up. The pointer aims
// into the list, so use it before anything is added to or erased from that list. Null means the
// change is gone, for example trimmed by the undo limit.
OwnChange* find_own_change(History& history, std::uint64_t id) {
  for (auto* list : {&history.undo, &history.redo}) {
    for (auto& change : *list) {
      if (change.id == id) return &change;
    }
  }
  return nullptr;
}

void drop_own_change(History& history, std::uint64_t id) {
  for (auto* list : {&history.undo, &history.redo}) {
    std::erase_if(*list, [&](const OwnChange& c) { return c.id == id; });
  }
}

// Keeps the offline queue from growing without end by replacing the unsent batches with one diff.
// While joined it does nothing. The result looks the same to the user, but the folded edits lose
// their separate undo steps.
void bound_pending(History& history) {
  if (history.joined || history.pending.size() <= kMaxPendingBatches) return;
  // Sent batches come first; only what never left can be folded.
  KeyedDocument base = history.confirmed;
  std::size_t sent = 0;
  // Replays the sent batches on a copy of `confirmed`, giving the state the folded batch has to
  // start from. Sent batches form a prefix of the queue, so the first unsent one ends the loop.
  while (sent < history.pending.size() && history.pending[sent].sent) {
    (void)apply_operations(base, history.pending[sent].ops, true);
    ++sent;
  }
  // Folding a single batch would gain nothing and would cost its undo step.
  if (history.pending.size() - sent < 2) return;
  auto diff = diff_documents(base, history.current.document);
  if (!diff) return;  // keep every batch rather than lose work

  std::uint64_t folded = 0;
  while (history.pending.size() > sent) {
    const Batch& batch = history.pending.back();
    // Follow-ups aren't counted, as they are no edit of the user's: two edits and one follow-up
    // are reported as 2.
    if (batch.kind != BatchKind::FollowUp) ++folded;
    // The batch this change refers to is about to vanish, so its undo or redo entry must go too.
    if (batch.change) drop_own_change(history, *batch.change);
    history.pending.pop_back();
  }
  // Edits that cancel each other out leave an empty diff; then no batch takes their place, but the
  // notice is still given.
  if (!diff->ops.empty()) {
    history.pending.push_back(Batch{std::nullopt, std::move(diff->ops), detail::take_batch_id(history),
                                    history.seq, false, false, BatchKind::Edit});
  }
  history.notices.push_back(HistoryNotice{HistoryNotice::Folded{folded}});
  rebuild_current(history);
}

}  // namespace detail

std::string history_notice_text(const HistoryNotice& notice) {
  return std::visit(base::Overloaded{
                        [](const HistoryNotice::Failed& f) {
                          switch (f.kind) {
                            case BatchKind::Undo:
                              return "Couldn't undo: " + f.message;
                            case BatchKind::Redo:
                              return "Couldn't redo: " + f.message;
                            // Takes in ordinary edits and follow-ups alike.
                            default:
                              return "Your change couldn't be applied: " + f.message;
                          }
                        },
                        [](const HistoryNotice::Restarted& r) {
                          return fmt::format(
                              "The live session restarted: {} unsent change{} couldn't be kept", r.unsent,
                              r.unsent == 1 ? "" : "s");
                        },
                        [](const HistoryNotice::Folded& f) {
                          return fmt::format(
                              "Too many changes waited for the connection: {} unsent change{} will be sent "
                              "as one and can no "
                              "longer be undone one by one",
                              f.batches, f.batches == 1 ? "" : "s");
                        },
                    },
                    notice.value);
}

// Stops node ids from being handed out twice. A rebuild starts from `confirmed`, whose `next_id`
// may lie below ids already used locally, so the counter is lifted to the highest floor seen in
// the same client range.
void apply_id_floor(History& history) {
  doc::Document& document = history.current.document;
  if (document.id_client != history.client) document.next_free_id(history.client);
  // The comparison comes first, so a floor of 0 never reaches the subtraction. The range test uses
  // the last id below the floor, because a floor at the very end of a range already carries the
  // next client's number.
  if (document.next_id < history.id_floor &&
      (in_client_range(history.id_floor - 1, document.id_client) || document.id_client == 0)) {
    document.next_id = history.id_floor;
  }
  // Follows the document even when the range changed, so the floor then restarts within the new
  // client's ids.
  history.id_floor = document.next_id;
}

// The same lift for a scratch document given to the commit hook, but with `history` left
// untouched. With a floor of 8, `t` is 7 and a lower `next_id` becomes 8.
void apply_hook_id_floor(const History& history, KeyedDocument& keyed) {
  doc::Document& document = keyed.document;
  const NodeId t = history.id_floor == 0 ? 0 : history.id_floor - 1;
  if ((in_client_range(t, document.id_client) || document.id_client == 0) && t >= document.next_id) {
    document.next_id = t + 1;
  }
}

// Recomputes `current` from scratch by replaying each pending batch in queue order over a copy of
// `confirmed`. Undo records are refreshed on the way, as the state before each batch may have
// shifted.
void rebuild_current(History& history) {
  KeyedDocument document = history.confirmed;
  for (const Batch& batch : history.pending) {
    OwnChange* change = nullptr;
    // Edits are refreshed whether sent or not, an undo or redo only once sent. Follow-ups are left
    // out.
    if (batch.change && (batch.kind == BatchKind::Edit ||
                         ((batch.kind == BatchKind::Undo || batch.kind == BatchKind::Redo) && batch.sent))) {
      change = detail::find_own_change(history, *batch.change);
    }
    std::optional<KeyedDocument> before;
    // The copy of the whole document is made only when there is a change to refresh; otherwise the
    // replay goes without it.
    if (change != nullptr) before = document;
    (void)apply_operations(document, batch.ops, true);
    if (change != nullptr) (void)refresh_own_change(*change, *before, document, batch.ops, batch.kind);
  }
  history.current = std::move(document);
  apply_id_floor(history);
}

// Marks batches as sent and returns their messages in queue order. Stopping early leaves the rest
// unsent, which keeps sent batches a prefix of the queue, as `bound_pending` and
// `take_confirmed_batch` expect.
std::vector<ClientMessage> send_pending(History& history, const CommitHook& hook) {
  std::vector<ClientMessage> out;
  if (!history.joined) return out;
  std::size_t i = 0;
  while (i < history.pending.size()) {
    if (history.pending[i].sent) {
      ++i;
      continue;
    }
    const BatchKind kind = history.pending[i].kind;
    if (kind == BatchKind::Undo || kind == BatchKind::Redo) {
      // An undo or redo leaves only from the front, after everything ahead is confirmed. With a
      // sent edit, an undo and another edit queued, nothing goes out now: the last edit waits too,
      // so that it can't overtake the undo.
      if (i > 0) break;
      if (!detail::rework_front_undo(history, hook)) continue;  // taken out; start again at the front
    }
    Batch& batch = history.pending[i];
    if (batch.ops.empty()) {
      // An empty batch is dropped unsent, so no confirmation is awaited for it. `i` stays put
      // because the next batch slides into its place.
      history.pending.erase(history.pending.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    batch.sent = true;
    out.push_back(wire_of(batch));
    ++i;
  }
  return out;
}

std::string too_many_changes_text(std::uint64_t changes, std::uint64_t limit) {
  return fmt::format("{} changes in one batch (at most {})", changes, limit);
}

// Takes the edited document as a whole and works out the operations itself. An empty result covers
// three cases: nothing changed, the edit was refused (the reason is in `refused`), or the batch is
// queued but not sent yet.
std::expected<std::optional<ClientMessage>, CollabError> history_record_local(
    History& history, const doc::Document& edited, std::optional<std::string> label) {
  // Cleared up front so that a reason left by an earlier edit can't be read as belonging to this
  // one.
  history.refused.reset();
  auto diff = diff_documents(history.current, edited);
  if (!diff) return std::unexpected(std::move(diff.error()));
  if (diff->ops.empty()) return std::optional<ClientMessage>{};
  // The hub would refuse it and every side take it back: refused here,
  // nothing of it recorded or sent.
  if (diff->ops.size() > history.max_batch_changes) {
    history.refused = "this edit is too large for a live session: " +
                      too_many_changes_text(diff->ops.size(), history.max_batch_changes);
    return std::optional<ClientMessage>{};
  }

  std::optional<OwnChange> change;
  if (label) {
    // Must run before `current` is replaced, as it reads the old state from there. It is given
    // `next_batch`, the id that `take_batch_id` hands out for this batch below, so no other id may
    // be taken in between.
    auto made = own_change_new(history.next_change, std::move(*label), history.next_batch, history.current,
                               diff->keyed, diff->ops);
    ++history.next_change;
    if (!made) return std::unexpected(std::move(made.error()));
    change = std::move(*made);
  }
  history.current = std::move(diff->keyed);
  apply_id_floor(history);

  std::optional<std::uint64_t> change_id;
  if (change) {
    change_id = change->id;
    history.undo.push_back(std::move(*change));
    // A new labelled edit ends the redo chain. An edit without a label leaves both lists alone and
    // gets no undo step.
    history.redo.clear();
    if (history.undo.size() > history.undo_limit) {
      // Drops the oldest entries at the front: with a limit of 50 and 51 entries, the first one
      // goes.
      history.undo.erase(history.undo.begin(),
                         history.undo.end() - static_cast<std::ptrdiff_t>(history.undo_limit));
    }
  }
  history.pending.push_back(Batch{change_id, std::move(diff->ops), detail::take_batch_id(history),
                                  history.seq, false, false, BatchKind::Edit});
  detail::bound_pending(history);

  auto sent = send_pending(history, CommitHook{});
  if (sent.empty()) return std::optional<ClientMessage>{};
  return std::optional<ClientMessage>{std::move(sent.back())};
}

// Confirmations must arrive in the order of sending, so only the front batch can match. On a
// mismatch the queue is left as it was.
std::expected<Batch, CollabError> take_confirmed_batch(History& history, std::uint64_t batch_id,
                                                       std::string_view context) {
  if (history.pending.empty())
    return std::unexpected(protocol(fmt::format("{} of an unknown batch", context)));
  const Batch& front = history.pending.front();
  if (!front.sent || front.batch_id != batch_id) {
    return std::unexpected(
        protocol(fmt::format("{} of batch {}, expected {}", context, batch_id, front.batch_id)));
  }
  Batch taken = std::move(history.pending.front());
  history.pending.pop_front();
  return taken;
}

namespace {

std::expected<void, CollabError> confirm_own(History& history, Accepted& batch, const CommitHook& hook) {
  auto own = take_confirmed_batch(history, batch.batch_id, "confirmation");
  if (!own) return std::unexpected(std::move(own.error()));
  const KeyedDocument before = history.confirmed;
  // Applied to a copy, so a batch that fails leaves the confirmed document
  // whole.
  KeyedDocument applied = history.confirmed;
  auto report = apply_operations(applied, batch.changes, false);
  if (!report) return std::unexpected(std::move(report.error()));
  history.confirmed = std::move(applied);
  history.seq = batch.seq;

  if (own->kind != BatchKind::FollowUp && own->change) {
    if (OwnChange* change = detail::find_own_change(history, *own->change)) {
      change->settled = true;
      change->in_flight.reset();
      // A confirmed edit or redo leaves the change in effect; a confirmed undo leaves it taken
      // back.
      change->applied = own->kind != BatchKind::Undo;
      auto refreshed = refresh_own_change(*change, before, history.confirmed, batch.changes, own->kind);
      if (!refreshed) return std::unexpected(std::move(refreshed.error()));
    }
  }
  // `stale` is set when another client's batch was accepted while this one waited. Without that
  // there is nothing for the hook to redo.
  if (!own->stale) return {};

  // The hook works on a copy, so the diff below yields exactly what it altered, and `confirmed`
  // keeps only what the hub accepted. Those alterations go out as a batch of their own.
  KeyedDocument after = history.confirmed;
  apply_hook_id_floor(history, after);
  hook(after, before, changed_set(*report));
  auto diff = diff_documents(history.confirmed, after.document);
  if (!diff) return std::unexpected(std::move(diff.error()));
  // Fields that a waiting batch sets again are left out of the follow-up. It is queued last, so it
  // would otherwise overwrite the user's newer value.
  std::set<std::pair<NodeId, NodeField>> pending_sets;
  for (const Batch& b : history.pending) {
    for (const auto& op : b.ops) {
      if (const auto* s = std::get_if<RecordOp::Set>(&op.value)) pending_sets.insert({s->id, s->prop});
    }
  }
  std::vector<RecordOp> extra;
  for (auto& op : diff->ops) {
    const auto* s = std::get_if<RecordOp::Set>(&op.value);
    if (s != nullptr && pending_sets.contains({s->id, s->prop})) continue;
    extra.push_back(std::move(op));
  }
  if (extra.empty()) return {};
  (void)apply_operations(history.current, extra, true);
  apply_id_floor(history);
  history.pending.push_back(Batch{std::nullopt, std::move(extra), detail::take_batch_id(history), history.seq,
                                  false, false, BatchKind::FollowUp});
  return {};
}

// Slides another client's batch in beneath the local ones. The work is done on a copy, so a failed
// batch leaves `confirmed` and `seq` unchanged.
std::expected<void, CollabError> confirm_other(History& history, Accepted& batch) {
  KeyedDocument applied = history.confirmed;
  auto report = apply_operations(applied, batch.changes, false);
  if (!report) return std::unexpected(std::move(report.error()));
  history.confirmed = std::move(applied);
  history.seq = batch.seq;
  const TouchedKeys touched = touched_keys_of(batch.changes);
  for (auto* list : {&history.undo, &history.redo}) {
    for (auto& change : *list) note_foreign_changes(change, touched);
  }
  // Each waiting batch was made without knowledge of this one; the mark makes `confirm_own` run
  // the hook again once it is accepted. It doesn't alter the operations.
  for (Batch& b : history.pending) b.stale = true;
  rebuild_current(history);
  return {};
}

}  // namespace

std::expected<void, CollabError> history_confirm(History& history, Accepted batch, const CommitHook& hook) {
  // Batches must come without gap or repeat: after 7 only 8 is taken. The test for the maximum
  // comes first because `seq + 1` would wrap to 0 there.
  if (history.seq == std::numeric_limits<std::uint64_t>::max() || batch.seq != history.seq + 1) {
    return std::unexpected(protocol(fmt::format("sequence {} after {}", batch.seq, history.seq)));
  }
  if (batch.author == history.client) return confirm_own(history, batch, hook);
  return confirm_other(history, batch);
}

}  // namespace sketvane::collab
