/*
 * Looks up the engine's live sessions and adds, fails and updates their records. Lookups without
 * an id start from the active tab's document. Adding and failing stop a session's network side
 * before its record is erased or replaced, and outgoing messages reach the network services by
 * session id.
 */
#include <utility>

#include "base/log.hpp"
#include "engine/live/live.hpp"
#include "engine/support/text_args.hpp"

namespace sketvane::engine {

namespace {
std::optional<TabId> active_document(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  return tab ? std::optional<TabId>(tab->id) : std::nullopt;
}
}  // namespace

LiveSession* find_session(Engine& engine, SessionId id) {
  auto it = engine.live.sessions.find(id);
  return it == engine.live.sessions.end() ? nullptr : &it->second;
}

const LiveSession& live_session(const Engine& engine) {
  return live_session_or_local(engine.live, active_document(engine));
}

const LiveSession* find_live_session(const Engine& engine) {
  auto id = live_session_of(engine.live, active_document(engine));
  if (!id) return nullptr;
  auto it = engine.live.sessions.find(*id);
  return it == engine.live.sessions.end() ? nullptr : &it->second;
}

bool live_role(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return false;
  const LiveSession* s = first_editing_session(engine.live, tab->id);
  return s && s->history;
}

std::optional<std::string_view> edit_block_reason_for(const Engine& engine, TabId document) {
  const LiveSession* s = first_editing_session(engine.live, document);
  if (!s) return std::nullopt;
  return live_edit_block_reason(*s);
}

// A new session ends those with the same home tab that are no longer active, or that edit a
// document when the new one does too. Two empty home tabs compare equal, so sessions without a tab
// also replace each other. The ids are gathered first because erasing inside the loop would break
// its iteration.
void add_live_session(Engine& engine, LiveSession session) {
  std::vector<SessionId> ended;
  for (const auto& [id, s] : engine.live.sessions)
    if (s.home_tab == session.home_tab && (!s.status.active() || (session.edit_tab && s.edit_tab)))
      ended.push_back(id);
  NetServices* net = engine.services().net.get();
  for (SessionId id : ended) {
    if (net) net->stop_session(id);
    engine.live.sessions.erase(id);
  }
  const SessionId id = session.id;
  engine.live.sessions.insert_or_assign(id, std::move(session));
}

void fail_live_session(Engine& engine, SessionId id, std::string message) {
  base::logger("sketvane_engine::live")->warn("live session: {}", message);
  if (NetServices* net = engine.services().net.get()) net->stop_session(id);
  if (auto it = engine.live.sessions.find(id); it != engine.live.sessions.end()) {
    // The record is replaced, not erased: id, home tab and the reason carry over, while history,
    // inbox and edit tab are dropped. Callers must not use pointers into the old history
    // afterwards.
    LiveSession failed;
    failed.id = id;
    failed.home_tab = it->second.home_tab;
    failed.status = SessionStatus{.kind = SessionStatus::Kind::Failed, .attempt = 0, .reason = message};
    it->second = std::move(failed);
  }
  engine.notice = std::move(message);
}

std::function<void(collab::ClientMessage)> session_listener(Engine& engine, SessionId id) {
  NetServices* net = engine.services().net.get();
  if (!net) return {};
  // The listener holds the services pointer and the id, not the session, so it must not outlive
  // those services.
  return [net, id](collab::ClientMessage message) { net->send_to_session(id, std::move(message)); };
}

void emit_event(Engine& engine, SessionId id, collab::ClientMessage message) {
  emit_event_or_drop(session_listener(engine, id), std::optional(std::move(message)));
}

void emit_each(Engine& engine, SessionId id, std::vector<collab::ClientMessage> messages) {
  for (collab::ClientMessage& m : messages) emit_event(engine, id, std::move(m));
}

// These fields are copies, so this has to run again after the history changes. Without a history
// the old values stay.
void mirror_history(LiveSession& session) {
  if (!session.history) return;
  session.undo_titles.clear();
  for (const collab::OwnChange& change : session.history->undo) session.undo_titles.push_back(change.label);
  session.redo_count = session.history->redo.size();
  session.view_only = session.history->access == collab::Access::View;
}

}  // namespace sketvane::engine
