/*
 * Applies what the network threads reported about a live session to the record its id names.
 * `apply_session_event` finds the record and passes the event to the step for its type; some steps
 * erase or reset the record, so nothing may read it after them. The first welcome message creates
 * the shared history and ties it to a tab, while other document messages wait in the inbox. Texts
 * for the user go into the engine's single notice, where a newer one replaces the older.
 */
#include <utility>
#include <variant>

#include "collab/hub_messages.hpp"
#include "engine/collab/follow.hpp"
#include "engine/core/tool_reset.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

using Kind = SessionStatus::Kind;

void post(Engine& engine, std::string text) { engine.notice = std::move(text); }

// Any reference to the record is dead after this, so it must be the last step that touches the
// session. The id is taken by value, which lets callers pass `s.id`.
void end_session(Engine& engine, SessionId id) {
  if (NetServices* net = engine.services().net.get()) net->stop_session(id);
  engine.live.sessions.erase(id);
}

void apply_status(Engine& engine, LiveSession& s, const NetEvent::Status& status) {
  if (const auto* failed = std::get_if<std::string>(&status.state)) {
    fail_live_session(engine, s.id, *failed);
    return;
  }
  const SessionState& state = std::get<SessionState>(status.state);
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, SessionState::Closed>) {
          end_session(engine, s.id);
        } else if constexpr (std::is_same_v<T, SessionState::Connecting>) {
          s.status = SessionStatus{.kind = Kind::Connecting, .attempt = 0, .reason = {}};
        } else if constexpr (std::is_same_v<T, SessionState::Connected>) {
          s.status = SessionStatus{.kind = Kind::Live, .attempt = 0, .reason = {}};
        } else {
          s.status = SessionStatus{.kind = Kind::Reconnecting, .attempt = v.attempt, .reason = {}};
          // What belonged to the lost connection goes; following stays.
          s.peers.clear();
          s.presence.clear();
          s.peer_chats.clear();
          s.sent_presence.reset();
          s.signals = false;
          s.chat.clear();
          s.spotlight.reset();
          // The history itself is kept, so a welcome message after the reconnect goes to the inbox
          // instead of `first_welcome`, and the file isn't opened a second time.
          if (s.history) s.history->joined = false;
        }
      },
      state.value);
}

void apply_welcome(LiveSession& s, NetEvent::Joined joined) {
  // A record that comes without a document name takes the name and the pages of the previous one,
  // so a new welcome doesn't blank what is already known.
  if (s.connection && joined.record.document_name.empty()) {
    joined.record.document_name = s.connection->document_name;
    joined.record.pages = s.connection->pages;
  }
  s.status = SessionStatus{.kind = Kind::Live, .attempt = 0, .reason = {}};
  s.kind = joined.record.guest ? LiveKind::Guest : LiveKind::Hosting;
  s.connection = std::move(joined.record);
  // The list received replaces the whole roster, and presence and following are then checked
  // against it. Following therefore outlasts a reconnect only when the followed client id is
  // listed again.
  s.peers.clear();
  for (collab::Peer& p : joined.peers) {
    const std::uint32_t client = p.client_id;
    s.peers.insert_or_assign(client, std::move(p));
  }
  std::erase_if(s.presence, [&](const auto& entry) { return !s.peers.contains(entry.first); });
  if (s.following && !s.peers.contains(*s.following)) end_following(s);
  s.sent_presence.reset();
}

void apply_signal(Engine& engine, LiveSession& s, const NetEvent::Signal& event) {
  auto signal = collab::sanitize_signal(event.signal);
  if (!signal) return;
  const std::uint32_t sender = event.client_id;
  auto peer = s.peers.find(sender);
  // Comes before the peer check because it counts only with this app's own client id, which need
  // not be among the peers. A spotlight that is on is announced again here, since a reconnect
  // clears `signals`.
  if (signal->kind == "ready") {
    if (s.connection && s.connection->client_id == sender) {
      s.signals = true;
      if (s.spotlighting)
        emit_event(engine, s.id,
                   collab::ClientMessage{collab::ClientMessage::SignalMessage{collab::spotlight_signal(true)}});
    }
    return;
  }
  if (peer == s.peers.end()) return;
  const std::string name = peer->second.name;
  if (signal->kind == "spotlight") {
    if (signal->text == "on") {
      // One spotlight is kept and the latest wins: if client 3 and then client 5 turn it on, an
      // empty text from 3 is ignored and one from 5 ends it.
      s.spotlight = sender;
      s.spotlighting = false;
      s.following = sender;
      s.followed_view.reset();
      post(engine, name + " is spotlighting: you follow their view (move it to stop)");
    } else if (signal->text.empty() && s.spotlight == sender) {
      s.spotlight.reset();
      if (s.following == sender) end_following(s);
      post(engine, name + " stopped spotlighting");
    }
    return;
  }
  if (signal->kind == "chat") {
    if (signal->text.empty()) s.peer_chats.erase(sender);
    else s.peer_chats.insert_or_assign(sender, signal->text);
  }
}

// The hub's first welcome: the history starts, a joined file opens in a tab
// of its own, and a hosted file keeps its document with new ids in the
// range the hub gave this app.
void first_welcome(Engine& engine, SessionId id, const collab::ServerMessage& message) {
  auto made = collab::history_from_welcome(message);
  if (!made) {
    fail_live_session(engine, id, "Couldn't open the shared file: " + made.error().to_string());
    return;
  }
  LiveSession* s = find_session(engine, id);
  auto history = std::make_shared<collab::History>(std::move(*made));
  OpenDoc* tab = s->edit_tab ? engine.tab_by_id(*s->edit_tab) : nullptr;
  std::optional<DocHandle> synced;
  TabId document = 0;
  if (!tab) {
    // The connection must already be set by a Joined event. A host whose tab is gone has no
    // document to tie the history to, so none is stored.
    if (!s->connection || !s->connection->guest) return;
    OpenDoc opened = open_document(doc::Document(history->current.document));
    const std::string name = opened.document->name;
    document = opened.id;
    synced = opened.document;
    add_tab(engine, std::move(opened));
    post(engine, "Joined " + name);
  } else {
    if (!s->connection) return;
    document = tab->id;
    // Read before the tab's document changes below. A file with nothing unsaved then takes the new
    // document as its saved one, so that going live doesn't mark it as edited.
    const bool unsaved = tab->unsaved();
    if (s->connection->guest) {
      set_tab_document(engine, document, shown_document(*history, tab));
      synced = tab->document;
    } else {
      tab->document.make_mut().next_free_id(history->client);
    }
    // From here on undo goes through the session's history, which takes back only the user's own
    // changes, so the tab's own steps are dropped.
    tab->undo.clear();
    tab->redo.clear();
    if (!unsaved) tab->saved = tab->document;
  }
  if (history->access == collab::Access::View) {
    const OpenDoc* active = engine.active_tab();
    if (active && active->id == document && engine.tool != Tool::Move && engine.tool != Tool::Hand)
      reset_tool_state(engine, Tool::Move);
  }
  // Looked up again because the tab functions above work on the whole engine, so the earlier
  // pointer isn't relied on.
  s = find_session(engine, id);
  if (!s) return;
  if (s->connection) {
    const doc::Document& d = history->current.document;
    s->connection->document_name = d.name;
    s->connection->pages.clear();
    for (NodeId page : d.pages) {
      const doc::Node* n = d.node(page);
      s->connection->pages.emplace_back(n ? n->name : std::string(), page);
    }
  }
  s->edit_tab = document;
  s->home_tab = document;
  s->synced_doc = std::move(synced);
  // The local pointer is null after this move, so the access and the page names have to be read
  // above; `mirror_history` needs the history in place.
  s->history = std::move(history);
  // Messages that came before there was a history were queued here; the document just received
  // replaces them.
  s->inbox.clear();
  mirror_history(*s);
}

}  // namespace

std::string file_suffix(const Engine& engine, const LiveSession& s) {
  std::string name;
  // For the file "Logo" with another tab active the result is " Logo", so a notice ends in "joined
  // Logo"; with the session's home tab active it is empty.
  if (const OpenDoc* tab = s.edit_tab ? engine.tab_by_id(*s.edit_tab) : nullptr) name = tab->document->name;
  else if (s.connection) name = s.connection->document_name;
  else if (s.published) name = s.published->name;
  if (name.empty()) return {};
  const OpenDoc* active = engine.active_tab();
  if (s.home_tab && active && active->id == *s.home_tab) return {};
  if (!s.home_tab && !active) return {};
  return " " + name;
}

void apply_session_event(Engine& engine, SessionId id, NetEvent event) {
  LiveSession* found = find_session(engine, id);
  if (!found) {
    (void)apply_left_publication(engine, id, event);
    return;
  }
  LiveSession& s = *found;
  // Built before the event is applied, as a copy, so it can still be used while the record
  // changes.
  const std::string suffix = file_suffix(engine, s);
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, NetEvent::Status>) {
          apply_status(engine, s, v);
        } else if constexpr (std::is_same_v<T, NetEvent::Joined>) {
          apply_welcome(s, std::move(v));
        } else if constexpr (std::is_same_v<T, NetEvent::PeerJoined>) {
          // Posted before the peer is moved into the map, which may leave its name empty.
          post(engine, v.peer.name + " joined" + suffix);
          const std::uint32_t client = v.peer.client_id;
          s.peers.insert_or_assign(client, std::move(v.peer));
        } else if constexpr (std::is_same_v<T, NetEvent::PeerLeaving>) {
          s.leaving.insert_or_assign(v.client_id, std::move(v.why));
        } else if constexpr (std::is_same_v<T, NetEvent::PeerLeft>) {
          s.presence.erase(v.client_id);
          s.peer_chats.erase(v.client_id);
          if (s.spotlight == v.client_id) s.spotlight.reset();
          std::optional<std::string> why;
          // A PeerLeaving event may have stored the reason earlier; it is taken out here so that
          // it can't be used for a later departure.
          if (auto said = s.leaving.find(v.client_id); said != s.leaving.end()) {
            why = std::move(said->second);
            s.leaving.erase(said);
          }
          if (auto it = s.peers.find(v.client_id); it != s.peers.end()) {
            // With the suffix " Logo" and the reason "timed out", a peer named Guest gives "Guest
            // left Logo: timed out". A client that isn't listed leaves without a notice.
            post(engine, it->second.name + " left" + suffix + (why ? ": " + *why : std::string()));
            if (why) s.last_left = LiveSession::PeerGone{v.client_id, it->second.name, *why};
            s.peers.erase(it);
          }
          if (s.following == v.client_id) end_following(s);
        } else if constexpr (std::is_same_v<T, NetEvent::Presence>) {
          if (s.peers.contains(v.client_id)) s.presence.insert_or_assign(v.client_id, std::move(v.presence));
        } else if constexpr (std::is_same_v<T, NetEvent::Signal>) {
          apply_signal(engine, s, v);
        } else if constexpr (std::is_same_v<T, NetEvent::Message>) {
          if (std::holds_alternative<collab::ServerMessage::Welcome>(v.message.value) && !s.history)
            first_welcome(engine, id, v.message);
          else
            s.inbox.push_back(std::move(v.message));
        } else if constexpr (std::is_same_v<T, NetEvent::Ended>) {
          // `substr(1)` drops the blank that starts the suffix, so " Logo" gives "Logo: " and the
          // reason.
          post(engine, suffix.empty() ? v.reason : suffix.substr(1) + ": " + v.reason);
          end_session(engine, id);
        } else if constexpr (std::is_same_v<T, NetEvent::Hosting>) {
          s.hosting = sanitize_host_info(std::move(v.info));
        } else if constexpr (std::is_same_v<T, NetEvent::Published>) {
          // Only an upload this app started reports a file kept and its
          // links: any other session (a share on the local network with its
          // own code, a joined file) keeps what it has.
          if (s.publishing) apply_published(engine, s, std::move(v.reply));
        } else if constexpr (std::is_same_v<T, NetEvent::Links>) {
          if (s.publishing) apply_share_links(engine, s, std::move(v.links));
        } else if constexpr (std::is_same_v<T, NetEvent::Reported>) {
          post(engine, v.error ? "The report wasn't sent: " + *v.error
                               : std::string("Your report was sent to the server's operator"));
        }
      },
      event.value);
}

}  // namespace sketvane::engine
