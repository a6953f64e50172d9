#include "engine/live/live_recovery.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "collab/document_diff.hpp"
#include "collab/history.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

// The node id a change creates or sets, if any.
std::optional<NodeId> changed_node(const collab::RecordOp& op) {
  if (const auto* create = std::get_if<collab::RecordOp::Create>(&op.value)) return create->id;
  if (const auto* set = std::get_if<collab::RecordOp::Set>(&op.value)) return set->id;
  return std::nullopt;
}

// Nothing reached the server since the copy was written, in the same
// session and as the same participant, and every layer the changes create
// or set is one this participant made: what the copy holds beyond the
// server's document is this app's own unconfirmed work.
bool only_own_changes(const collab::History& history, const PendingRecovery& entry,
                      std::span<const collab::RecordOp> changes) {
  if (history.session != entry.session || history.client != entry.client || history.seq != entry.seq) return false;
  return std::ranges::all_of(changes, [&](const collab::RecordOp& op) {
    const std::optional<NodeId> id = changed_node(op);
    return !id || (*id >> 32) == entry.client;
  });
}

void open_beside(Engine& engine, PendingRecovery entry) {
  const std::string name = entry.tab.document->name;
  entry.tab.document.make_mut().name = name + " (recovered copy)";
  // The server's copy stays in front; the recovered one waits beside it.
  add_tab(engine, std::move(entry.tab), TabFocus::Behind);
  engine.notice = name + " changed on the server before your last changes reached it: they are open beside it as \u201c" +
                  name + " (recovered copy)\u201d";
}

void settle(Engine& engine, LiveSession& session, PendingRecovery entry) {
  const std::string name = entry.tab.document->name;
  // Changes that can't be worked out can't be checked or replayed safely.
  const auto changes = collab::diff_documents(session.history->current, *entry.tab.document);
  if (!changes) return open_beside(engine, std::move(entry));
  if (changes->ops.empty()) return;
  const OpenDoc* tab = session.edit_tab ? engine.tab_by_id(*session.edit_tab) : nullptr;
  if (!tab || !only_own_changes(*session.history, entry, changes->ops) || edit_block_reason_for(engine, tab->id))
    return open_beside(engine, std::move(entry));
  const TabId id = tab->id;
  // Layers made after the replay take ids of this participant that the
  // recovered ones don't hold.
  entry.tab.document.make_mut().next_free_id(entry.client);
  set_tab_document(engine, id, entry.tab.document);
  live_sync_edit(engine, id, "Recovered changes");
  engine.notice = "Recovered your changes to " + name + " that hadn't reached the server";
}

}  // namespace

void apply_recovered_changes(Engine& engine) {
  if (engine.pending_recoveries.empty()) return;
  std::vector<PendingRecovery> entries = std::move(engine.pending_recoveries);
  engine.pending_recoveries.clear();
  std::vector<PendingRecovery> waiting;
  for (PendingRecovery& entry : entries) {
    LiveSession* session = find_session(engine, entry.live);
    if (session && session->history) {
      settle(engine, *session, std::move(entry));
      continue;
    }
    if (session && session->status.active()) {
      waiting.push_back(std::move(entry));
      continue;
    }
    const std::string name = entry.tab.document->name;
    add_tab(engine, std::move(entry.tab));
    engine.notice = name + " couldn't be opened from its server: your recovered copy is open, with its unsaved changes";
  }
  engine.pending_recoveries = std::move(waiting);
}

}  // namespace sketvane::engine
