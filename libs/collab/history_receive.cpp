// What comes into the shared history from the hub: the first welcome, every
// later message, the catch-up after a reconnection, the restart on a
// foreign welcome, and own batches that will never be confirmed.

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "collab/apply.hpp"
#include "collab/history.hpp"
#include "collab/history_p.hpp"
#include "collab/hub_checks.hpp"

namespace sketvane::collab {

namespace {

// Turns each hub message into a change of the shared history and a list of messages to send back.
// `history_receive` picks the path: a change or a rejection settles a batch and then calls
// `send_pending`, and a welcome leads either to a catch-up or to a restart. The order of `pending`
// carries the logic, because batches are settled from the front by comparing batch ids. Errors go
// back to the caller as `CollabError`, while failed own work becomes a notice in the history.
CollabError protocol(std::string text) { return CollabError{CollabError::Protocol{std::move(text)}}; }

// The reason part of a notice, put after text such as "Your change couldn't be applied: ", hence
// the lower case start and no full stop.
constexpr std::string_view kLostOnReconnect = "it no longer applied when the connection came back";

// Should the list name one client id twice, the later entry wins.
std::map<std::uint32_t, Peer> peers_by_id(const std::vector<Peer>& peers) {
  std::map<std::uint32_t, Peer> out;
  for (const Peer& p : peers) out[p.client_id] = p;
  return out;
}

// Takes the front batch out and fails it.
void fail_front(History& history) {
  // `pending` must not be empty. The batch is moved out and popped first because
  // `history_batch_failed` may erase from `pending`, which would leave a reference to the front
  // dangling.
  Batch batch = std::move(history.pending.front());
  history.pending.pop_front();
  history_batch_failed(history, batch, std::string(kLostOnReconnect));
}

std::expected<std::vector<ClientMessage>, CollabError> handle_reject(History& history,
                                                                     const ServerMessage::Reject& reject,
                                                                     const CommitHook& hook) {
  // A rejection has to name the batch at the front. With 1 and 2 waiting, a rejection of 2 returns
  // an error here, before the queue or the confirmed document is touched.
  auto batch = take_confirmed_batch(history, reject.batch_id, "rejection");
  if (!batch) return std::unexpected(std::move(batch.error()));
  (void)apply_operations(history.confirmed, reject.fixes, true);
  history_batch_failed(history, *batch, reject.reason);
  // Comes after both the hub's fixes and the removal of failed batches, since the shown document
  // is built from the confirmed one and whatever is still pending.
  rebuild_current(history);
  return send_pending(history, hook);
}

}  // namespace

// Builds on an empty document, so the operations must supply everything, pages included. A
// snapshot without operations ends in the error "a file needs at least one page".
std::expected<KeyedDocument, CollabError> document_from_snapshot(std::span<const RecordOp> ops) {
  KeyedDocument keyed{empty_document(), {}};
  auto report = apply_operations(keyed, ops, false);
  if (!report) return std::unexpected(std::move(report.error()));
  return keyed;
}

std::expected<History, CollabError> history_from_welcome(const ServerMessage& message) {
  const auto* welcome = std::get_if<ServerMessage::Welcome>(&message.value);
  const auto* snapshot =
      welcome != nullptr ? std::get_if<CatchUp::Snapshot>(&welcome->catch_up.value) : nullptr;
  // Covers two cases at once: a message of another kind, and a welcome that carries a delta, which
  // has no document to start from.
  if (snapshot == nullptr) return std::unexpected(protocol("expected a welcome with the document"));
  auto document = document_from_snapshot(snapshot->ops);
  if (!document) return std::unexpected(std::move(document.error()));
  // Called for its effect on `next_id`, which ends up in this client's id range: for client 7 its
  // upper 32 bits are 7. It has to run before the copy to `current` and before `id_floor` is read.
  document->document.next_free_id(welcome->client_id);

  History history;
  history.confirmed = std::move(*document);
  history.current = history.confirmed;
  history.session = welcome->session;
  history.seq = welcome->seq;
  const std::uint64_t last = welcome->processed.last_batch;
  // Numbering goes on after the last batch the hub processed for this client: 12 gives 13. At the
  // largest value it stays put, as adding one would wrap to 0.
  history.next_batch = last == std::numeric_limits<std::uint64_t>::max() ? last : last + 1;
  history.id_floor = history.confirmed.document.next_id;
  history.peers = peers_by_id(welcome->peers);
  history.next_change = 1;
  history.undo_limit = kUndoLimit;
  history.client = welcome->client_id;
  history.access = welcome->access;
  history.joined = true;
  return history;
}

// `batch` must already be out of `pending`, since the erase below could destroy it before its id
// and kind are read for the notice. A follow-up fails silently: no notice, and its change stays in
// the undo lists.
void history_batch_failed(History& history, const Batch& batch, std::string message) {
  if (batch.kind == BatchKind::FollowUp) return;
  if (batch.change) {
    const std::uint64_t id = *batch.change;
    detail::drop_own_change(history, id);
    // Later batches of the same change, such as its undo, make no sense without it. Those already
    // sent stay queued, because the hub will still answer them and answers are matched against the
    // front.
    std::erase_if(history.pending,
                  [&](const Batch& b) { return b.change == id && b.batch_id >= batch.batch_id && !b.sent; });
  }
  history.notices.push_back(
      HistoryNotice{HistoryNotice::Failed{std::move(message), batch.batch_id, batch.kind}});
}

std::expected<std::vector<ClientMessage>, CollabError> history_catch_up(History& history, std::uint64_t seq,
                                                                        const CatchUp& catch_up,
                                                                        const Processed& processed,
                                                                        const std::vector<Peer>& peers,
                                                                        const CommitHook& hook) {
  const std::uint64_t last = processed.last_batch;
  for (const Batch& b : history.pending) {
    // Picks undo and redo batches that were sent but that the hub did not process: with `last` 7,
    // a sent undo 8 qualifies and a sent undo 7 does not. This reads `sent`, so it must come
    // before the flags are cleared below.
    if (!b.sent || b.batch_id <= last || !b.change) continue;
    if (b.kind != BatchKind::Undo && b.kind != BatchKind::Redo) continue;
    if (OwnChange* change = detail::find_own_change(history, *b.change)) settle_in_flight(*change);
  }
  history.peers = peers_by_id(peers);
  // The catch-up brings a peer list but no presence, so old entries are dropped and fill in again
  // as presence messages arrive.
  history.presence.clear();

  if (const auto* delta = std::get_if<CatchUp::Delta>(&catch_up.value)) {
    for (const Accepted& accepted : delta->batches) {
      // The hub took a later own batch, so earlier ones still waiting were passed over. If 7 is
      // accepted while 5, 6 and 7 wait, 5 and 6 fail and 7 is at the front for `history_confirm`.
      // Batch ids of other authors are not comparable and are left out.
      if (accepted.author == history.client) {
        while (!history.pending.empty() && history.pending.front().batch_id < accepted.batch_id)
          fail_front(history);
      }
      auto confirmed = history_confirm(history, accepted, hook);
      if (!confirmed) return std::unexpected(std::move(confirmed.error()));
    }
  } else {
    const auto& snapshot = std::get<CatchUp::Snapshot>(catch_up.value);
    auto document = document_from_snapshot(snapshot.ops);
    if (!document) return std::unexpected(std::move(document.error()));
    document->document.next_free_id(history.client);
    history.confirmed = std::move(*document);
    history.seq = seq;
    while (!history.pending.empty() && history.pending.front().batch_id <= last) {
      const Batch& front = history.pending.front();
      // Every batch up to `last` was either refused or is already part of the snapshot.
      // `fail_front` removes the batch `front` refers to, hence the `continue` straight after it.
      if (std::find(processed.refused.begin(), processed.refused.end(), front.batch_id) !=
          processed.refused.end()) {
        fail_front(history);
        continue;
      }
      if (front.kind != BatchKind::FollowUp && front.change) {
        if (OwnChange* change = detail::find_own_change(history, *front.change)) {
          change->settled = true;
          change->in_flight.reset();
          // The snapshot holds the outcome of this batch: after an edit or a redo the change is in
          // effect, after an undo it is not.
          change->applied = front.kind != BatchKind::Undo;
        }
      }
      history.pending.pop_front();
    }
    for (auto* list : {&history.undo, &history.redo}) {
      for (auto& change : *list) {
        // Runs after the loop above has settled what the snapshot contains. Changes still waiting
        // for the hub are skipped, as their values are not expected in the confirmed document yet.
        if (!change.settled) continue;
        auto marked = mark_drifted_keys(change, history.confirmed);
        if (!marked) return std::unexpected(std::move(marked.error()));
      }
    }
    // What is left was made against the confirmed document that the snapshot has just replaced.
    for (Batch& b : history.pending) b.stale = true;
  }

  // In the delta case `seq` has to have been carried here by the confirmed batches. A delta that
  // stops at 41 while the hub is at 42 would leave a gap, so it is an error.
  if (history.seq != seq) {
    return std::unexpected(
        protocol(fmt::format("caught up to sequence {}, the server is at {}", history.seq, seq)));
  }
  while (!history.pending.empty() && history.pending.front().batch_id <= last) fail_front(history);
  // Batches still queued have ids above `last`, so the hub has not processed them. Clearing the
  // flag lets `send_pending` send them again.
  for (Batch& b : history.pending) b.sent = false;
  history.joined = true;
  rebuild_current(history);
  return send_pending(history, hook);
}

std::expected<std::vector<ClientMessage>, CollabError> history_restart(History& history,
                                                                       const ServerMessage& message) {
  // Follow-ups are left out because the user did not make them: two edits and one follow-up count
  // as 2.
  const auto unsent =
      static_cast<std::uint64_t>(std::count_if(history.pending.begin(), history.pending.end(),
                                               [](const Batch& b) { return b.kind != BatchKind::FollowUp; }));
  // The whole history is replaced below, so the notices the user has not seen are set aside first,
  // and put back on failure too.
  std::vector<HistoryNotice> notices = std::move(history.notices);
  history.notices.clear();
  // `history_from_welcome` sets the default limit, which would otherwise replace the one in use.
  const std::uint64_t undo_limit = history.undo_limit;
  auto fresh = history_from_welcome(message);
  if (!fresh) {
    history.notices = std::move(notices);
    return std::unexpected(std::move(fresh.error()));
  }
  history = std::move(*fresh);
  history.notices = std::move(notices);
  history.undo_limit = undo_limit;
  if (unsent != 0) history.notices.push_back(HistoryNotice{HistoryNotice::Restarted{unsent}});
  return std::vector<ClientMessage>{};
}

std::expected<std::vector<ClientMessage>, CollabError> history_receive(History& history,
                                                                       const ServerMessage& message,
                                                                       const CommitHook& hook) {
  using Result = std::expected<std::vector<ClientMessage>, CollabError>;
  return std::visit(
      base::Overloaded{
          [&](const ServerMessage::Welcome& welcome) -> Result {
            if (history.joined) return std::unexpected(protocol("already joined"));
            // Batch ids and pending work mean something only within the same session and for the
            // same client id. If either differs, the history starts anew from the welcome.
            if (welcome.session == history.session && welcome.client_id == history.client) {
              history.access = welcome.access;
              return history_catch_up(history, welcome.seq, welcome.catch_up, welcome.processed,
                                      welcome.peers, hook);
            }
            return history_restart(history, message);
          },
          [&](const ServerMessage::Changes& changes) -> Result {
            auto confirmed = history_confirm(history, changes.accepted, hook);
            if (!confirmed) return std::unexpected(std::move(confirmed.error()));
            return send_pending(history, hook);
          },
          [&](const ServerMessage::Reject& reject) -> Result { return handle_reject(history, reject, hook); },
          [&](const ServerMessage::PresenceOf& p) -> Result {
            history.presence[p.client_id] = p.presence;
            return Result{};
          },
          [&](const ServerMessage::PeerJoined& p) -> Result {
            history.peers[p.peer.client_id] = p.peer;
            return Result{};
          },
          [&](const ServerMessage::PeerLeft& p) -> Result {
            // Both maps are cleared together so that no presence outlives its peer. An unknown id
            // erases nothing and is no error.
            history.peers.erase(p.client_id);
            history.presence.erase(p.client_id);
            return Result{};
          },
          [&](const ServerMessage::Refused& r) -> Result { return std::unexpected(protocol(r.reason)); },
          [&](const auto& other) -> Result {
            using T = std::decay_t<decltype(other)>;
            // Reached by message types without a handler of their own above. These three are
            // errors on a guest's connection; the rest, such as a pong, are ignored with an empty
            // answer.
            if constexpr (std::is_same_v<T, ServerMessage::Admin> ||
                          std::is_same_v<T, ServerMessage::Library> ||
                          std::is_same_v<T, ServerMessage::Plugins>) {
              return std::unexpected(
                  protocol("an answer meant for a managing, library or plugin directory connection"));
            }
            return Result{};
          },
      },
      message.value);
}

// `resume` is left unset, as a first join has no earlier state to continue from.
ClientMessage guest_hello(std::string file, std::string token, std::string name, std::string color) {
  ClientMessage::Hello hello;
  hello.file = std::move(file);
  hello.token = std::move(token);
  hello.name = std::move(name);
  hello.color = std::move(color);
  hello.client = "0.6.3 signals hosting";
  hello.protocol = 2;
  return ClientMessage{std::move(hello)};
}

}  // namespace sketvane::collab
