#pragma once

// The guest's shared history of one document in a live session: the
// document as the hub confirmed it, the user's own batches the hub has not
// confirmed yet, the document the user sees (the confirmed one with those
// batches on top), and the user's own changes for undo and redo. It does no
// input or output: the engine feeds it the hub's messages and sends the
// messages it returns.

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "collab/own_change.hpp"
#include "collab/record.hpp"
#include "collab/wire_records.hpp"

namespace sketvane::collab {

// The engine's document commit, lent to the history for documents it
// builds from operations the user did not make here: it gets the built
// document, the one it was built from and the layers the operations
// changed, and may change the document further. Empty: does nothing.
struct CommitHook {
  std::function<void(KeyedDocument& document, const KeyedDocument& before, const std::set<NodeId>& changed)>
      commit;

  void operator()(KeyedDocument& document, const KeyedDocument& before,
                  const std::set<NodeId>& changed) const {
    if (commit) commit(document, before, changed);
  }
};

// One pending own batch.
struct Batch {
  std::optional<std::uint64_t> change;
  std::vector<RecordOp> ops;
  std::uint64_t batch_id = 0;
  std::uint64_t base_seq = 0;
  bool stale = false;
  bool sent = false;
  BatchKind kind = BatchKind::Edit;
};

// A message for the user.
struct HistoryNotice {
  struct Failed {
    std::string message;
    std::uint64_t batch_id = 0;
    BatchKind kind = BatchKind::Edit;
  };
  struct Restarted {
    std::uint64_t unsent = 0;
  };
  // Too many batches piled up while disconnected: they were folded into
  // one that carries the whole difference, and their undo steps were let go.
  struct Folded {
    std::uint64_t batches = 0;
  };
  std::variant<Failed, Restarted, Folded> value;
};

std::string history_notice_text(const HistoryNotice& notice);

// While disconnected, at most this many batches wait; past it the unsent
// ones are folded into one (see HistoryNotice::Folded), so the queue and
// the rebuild of the shown document stay bounded however long the user
// works offline.
inline constexpr std::size_t kMaxPendingBatches = 1000;
inline constexpr std::uint64_t kUndoLimit = 1000;

// The most record operations one batch of a live session carries: the
// hub refuses a batch of more, and a local change of more is refused before
// it is recorded.
inline constexpr std::uint64_t kMaxBatchChanges = 500000;

// "{changes} changes in one batch (at most {limit})".
std::string too_many_changes_text(std::uint64_t changes, std::uint64_t limit);

struct History {
  KeyedDocument confirmed;
  KeyedDocument current;
  std::deque<Batch> pending;
  std::vector<OwnChange> undo;
  std::vector<OwnChange> redo;
  std::vector<HistoryNotice> notices;
  std::uint64_t session = 0;
  std::uint64_t seq = 0;
  std::uint64_t next_batch = 1;
  NodeId id_floor = 0;
  std::map<std::uint32_t, Peer> peers;
  std::map<std::uint32_t, Presence> presence;
  std::uint64_t next_change = 1;
  std::uint64_t undo_limit = kUndoLimit;
  // The most record operations a local change may make: one batch of the
  // hub's at most.
  std::uint64_t max_batch_changes = kMaxBatchChanges;
  // Why the last local change was refused before it was recorded (more
  // record operations than one batch carries); none when it was not.
  std::optional<std::string> refused;
  std::uint32_t client = 0;
  bool joined = false;
  Access access = Access::Edit;
};

// ---- local batches and the rebase ----

// After a committed edit: `edited` is the tab's document, `label` the
// command title of an undoable step. The message to send, if any. A change
// of more than `max_batch_changes` record operations is not recorded:
// nothing is sent, and `refused` says why.
[[nodiscard]] std::expected<std::optional<ClientMessage>, CollabError> history_record_local(
    History& history, const doc::Document& edited, std::optional<std::string> label);

// The wire messages of the batches that can go now, in order.
std::vector<ClientMessage> send_pending(History& history, const CommitHook& hook);

// `current` = `confirmed` with every pending batch applied leniently.
void rebuild_current(History& history);

// Gives `current` the history's id space and keeps new ids above what
// pending batches have used.
void apply_id_floor(History& history);
// The variant for documents built for the commit hook.
void apply_hook_id_floor(const History& history, KeyedDocument& document);

// ---- confirmations ----

[[nodiscard]] std::expected<Batch, CollabError> take_confirmed_batch(History& history, std::uint64_t batch_id,
                                                                     std::string_view context);
[[nodiscard]] std::expected<void, CollabError> history_confirm(History& history, Accepted batch,
                                                               const CommitHook& hook);

// ---- hub messages and catch-up ----

[[nodiscard]] std::expected<History, CollabError> history_from_welcome(const ServerMessage& message);
[[nodiscard]] std::expected<std::vector<ClientMessage>, CollabError> history_receive(
    History& history, const ServerMessage& message, const CommitHook& hook);
[[nodiscard]] std::expected<std::vector<ClientMessage>, CollabError> history_catch_up(
    History& history, std::uint64_t seq, const CatchUp& catch_up, const Processed& processed,
    const std::vector<Peer>& peers, const CommitHook& hook);
[[nodiscard]] std::expected<std::vector<ClientMessage>, CollabError> history_restart(
    History& history, const ServerMessage& message);
void history_batch_failed(History& history, const Batch& batch, std::string message);
[[nodiscard]] std::expected<KeyedDocument, CollabError> document_from_snapshot(std::span<const RecordOp> ops);
ClientMessage guest_hello(std::string file, std::string token, std::string name, std::string color);

// ---- own-change undo and redo ----

[[nodiscard]] std::expected<std::vector<ClientMessage>, CollabError> history_undo_redo(
    History& history, bool redo, const CommitHook& hook);
[[nodiscard]] std::expected<std::vector<RecordOp>, CollabError> own_change_operations(
    const OwnChange& change, bool redo, const KeyedDocument& document);
void apply_in_passes(KeyedDocument& document, std::span<const RecordOp> ops, std::vector<RecordOp>& accepted);
bool try_apply(KeyedDocument& document, const RecordOp& op);

}  // namespace sketvane::collab
