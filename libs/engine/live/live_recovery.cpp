#include "engine/live/live_recovery.hpp"

#include <string>
#include <utility>
#include <vector>

#include "collab/document_diff.hpp"
#include "collab/history.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

// The server's copy holds everything in the recovered one.
bool server_has_all(const collab::History& history, const doc::Document& copy) {
  auto diff = collab::diff_documents(history.current, copy);
  return diff && diff->ops.empty();
}

// Nothing reached the server since the copy was written, in the same
// session and as the same participant: what the copy holds beyond the
// server's document is this app's own unconfirmed work.
bool only_own_changes(const collab::History& history, const PendingRecovery& entry) {
  return history.session == entry.session && history.client == entry.client && history.seq == entry.seq;
}

void settle(Engine& engine, LiveSession& session, PendingRecovery entry) {
  const std::string name = entry.tab.document->name;
  if (server_has_all(*session.history, *entry.tab.document)) return;
  const OpenDoc* tab = session.edit_tab ? engine.tab_by_id(*session.edit_tab) : nullptr;
  if (tab && only_own_changes(*session.history, entry) && !edit_block_reason_for(engine, tab->id)) {
    const TabId id = tab->id;
    set_tab_document(engine, id, entry.tab.document);
    live_sync_edit(engine, id, "Recovered changes");
    engine.notice = "Recovered your changes to " + name + " that hadn't reached the server";
    return;
  }
  entry.tab.document.make_mut().name = name + " (recovered copy)";
  add_tab(engine, std::move(entry.tab));
  engine.notice = name + " changed on the server before your last changes reached it: they are open beside it as \u201c" +
                  name + " (recovered copy)\u201d";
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
