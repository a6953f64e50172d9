/*
 * Turns a live session and the engine around it into the JSON object that describes its state.
 * live_status picks the session for the active document and live_status_json builds the object,
 * with the small helpers each supplying one value. Nothing here changes the engine. A value that
 * doesn't apply is written as null rather than left out, so the set of keys stays the same
 * whatever state the session is in.
 */
#include <cmath>
#include <utility>

#include "engine/json/live_session_json.hpp"
#include "engine/collab/join_codes.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using Kind = SessionStatus::Kind;

template <class T>
Value or_null(const std::optional<T>& v) {
  return v ? Value(*v) : Value();
}

const char* access_name(collab::Access access) { return access == collab::Access::View ? "view" : "edit"; }

// The index of the first tab showing the session's document.
std::optional<std::size_t> document_index(const Engine& engine, const LiveSession& s) {
  if (!s.edit_tab) return std::nullopt;
  // The result is a position in the tab list, not a tab id, so it goes stale as soon as tabs are
  // closed or reordered.
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (engine.tabs[i].id == *s.edit_tab) return i;
  return std::nullopt;
}

Value layer_name(const OpenDoc* tab, NodeId node) {
  if (!tab) return Value();
  // A peer's node id comes from its presence and may name a layer this document doesn't hold; the
  // name is then null while the id is still reported.
  const doc::Node* n = tab->document->node(node);
  return n ? Value(n->name) : Value();
}

Value editing_value(const OpenDoc* tab, NodeId node, std::uint64_t caret,
                    const std::optional<std::pair<std::uint64_t, std::uint64_t>>& selection) {
  return Value(Object{{"caret", Value(caret)},
                      {"layer", layer_name(tab, node)},
                      {"node", Value(node)},
                      {"selection", selection ? Value(Array{Value(selection->first), Value(selection->second)})
                                              : Value()}});
}

// Parts the peer left out stay empty here too, so a missing cursor isn't mistaken for one at 0, 0.
Presence engine_presence(const collab::Presence& p) {
  Presence out;
  if (p.cursor) out.cursor = std::pair{p.cursor->page, std::array<double, 2>{p.cursor->x, p.cursor->y}};
  out.selection = p.selection;
  if (p.viewport)
    out.viewport = std::pair{p.viewport->page, std::array<double, 4>{p.viewport->x, p.viewport->y,
                                                                      p.viewport->width, p.viewport->height}};
  if (p.editing_text)
    out.editing_text = EditingText{
        .node = p.editing_text->node, .caret = p.editing_text->caret, .selection = p.editing_text->selection};
  return out;
}

Value role_of(const LiveSession& s) {
  if (!s.connection) return Value();
  return Value(s.connection->guest ? "guest" : "host");
}

Value reason_of(const LiveSession& s) { return s.status.kind == Kind::Failed ? Value(s.status.reason) : Value(); }

Value share_value(const ShareState& share) {
  const std::optional<Shared>& links = share.links;
  auto code = [](const std::optional<std::string>& c) { return c ? Value(format_join_code(*c)) : Value(); };
  // The view link can be missing while the edit link exists, so it is tested on its own and both
  // view fields turn null together.
  const SharedLink* view = links && links->view ? &*links->view : nullptr;
  return Value(Object{{"access", Value(access_name(share.access))},
                      {"editCode", links ? code(links->edit.code) : Value()},
                      {"editLink", links ? Value(links->edit.link) : Value()},
                      {"shared", Value(links.has_value())},
                      {"via", Value(share.local ? "local" : "online")},
                      {"viewCode", view ? code(view->code) : Value()},
                      {"viewLink", view ? Value(view->link) : Value()}});
}

// Gives the code that matches the access being shared: the edit code for Edit, otherwise the view
// code. If View is shared but there is no view link, the pointer stays null and so does the
// result; it never falls back to the edit code.
Value code_of(const LiveSession& s) {
  if (!s.share || !s.share->links) return Value();
  const Shared& links = *s.share->links;
  const std::optional<std::string>* code = nullptr;
  if (s.share->access == collab::Access::Edit) code = &links.edit.code;
  else if (links.view) code = &links.view->code;
  return code && *code ? Value(format_join_code(**code)) : Value();
}

bool read_only(const Engine& engine, const LiveSession& s) {
  if (!s.edit_tab) return false;
  // The answer comes from the first session editing the document, which need not be the one passed
  // in. Once that session has a history, its view-only flag decides. Before that, an active
  // session is read-only while it has no connection or is joined as a guest, but not for a host.
  const LiveSession* first = first_editing_session(engine.live, *s.edit_tab);
  if (!first) return false;
  if (first->history) return first->view_only;
  return first->status.active() && (!first->connection || first->connection->guest);
}

}  // namespace

Value host_info_json(const collab::HostInfo& info) {
  Value idle;
  // Zero seconds gives null. Other values become days rounded to two decimals: 100000 seconds is
  // 1.157 days and is written as 1.16. A very short time such as 400 seconds rounds to 0, which is
  // still a number and not null.
  if (info.idle_secs != 0) {
    const double days = static_cast<double>(info.idle_secs) / 86400.0;
    idle = Value::f64_or_null(std::round(days * 100.0) / 100.0);
  }
  return Value(Object{{"expires", or_null(info.expires)},
                      {"idleDays", std::move(idle)},
                      {"maxFileMb", Value(info.max_file_mb)},
                      {"open", Value(info.open)},
                      {"operator", Value(info.operator_name)},
                      {"terms", Value(info.terms)}});
}

Value live_status_json(const Engine& engine, const LiveSession& s) {
  const auto index = document_index(engine, s);
  // The tab is the one showing the session's document, which may not be the active one. It stays
  // null for a session without an edit tab, and layer names then come out null.
  const OpenDoc* tab = index ? &engine.tabs[*index] : nullptr;

  Array peers;
  for (const auto& [client, peer] : s.peers) {
    // Presence and chat are kept apart from the peer list under the same client id, and a peer may
    // have neither yet, so each lookup has to allow for a miss.
    auto presence = s.presence.find(client);
    auto chat = s.peer_chats.find(client);
    Value editing;
    if (presence != s.presence.end() && presence->second.editing_text) {
      const collab::EditingText& t = *presence->second.editing_text;
      editing = editing_value(tab, t.node, t.caret, t.selection);
    }
    peers.emplace_back(Object{
        {"chat", chat != s.peer_chats.end() ? Value(chat->second) : Value()},
        {"color", Value(peer.color)},
        {"editing", std::move(editing)},
        {"id", Value(peer.client_id)},
        {"name", Value(peer.name)},
        {"presence", presence != s.presence.end() ? presence_to_value(engine_presence(presence->second)) : Value()}});
  }

  Value editing;
  if (tab && tab->edit.text_edit) {
    const TextEditSession& t = *tab->edit.text_edit;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    // The range is put in ascending order while the caret keeps its own place: caret 3 with anchor
    // 7 gives selection 3 to 7 and caret 3. When both are equal nothing is selected and the
    // selection is null.
    if (t.caret != t.anchor) range = std::pair{std::min(t.caret, t.anchor), std::max(t.caret, t.anchor)};
    editing = editing_value(tab, t.node, t.caret, range);
  }

  Array sessions;
  // Lists the sessions of the whole engine, so the one described by the outer object appears here
  // as well if it is in the table.
  for (const auto& [id, other] : engine.live.sessions) {
    const auto other_index = document_index(engine, other);
    sessions.emplace_back(Object{
        {"document", or_null(other_index)},
        {"fileName", other.connection ? Value(other.connection->document_name) : Value()},
        {"link", other.connection ? Value(other.connection->invite_link) : Value()},
        {"peers", Value(other.peers.size())},
        {"reason", reason_of(other)},
        {"role", role_of(other)},
        {"session", Value(id)},
        {"status", Value(live_status_name(other.status.kind))}});
  }

  const NetServices* net = engine.services().net.get();
  Value access;
  // The history's access, mirrored in view_only, takes precedence over the access recorded when
  // the connection was made. With neither, access is null.
  if (s.history) access = Value(access_name(s.view_only ? collab::Access::View : collab::Access::Edit));
  else if (s.connection) access = Value(access_name(s.connection->access));

  const std::optional<SessionRecord>& c = s.connection;
  Value pages;
  if (c) {
    Array list;
    for (const auto& [name, id] : c->pages) list.push_back(page_entry_to_value(PageEntry{.id = id, .name = name}));
    pages = Value(std::move(list));
  }
  Value published;
  if (s.published) {
    const PublishReply& p = *s.published;
    published = published_file_to_value(PublishedFile{.server = p.server,
                                                      .file = p.file,
                                                      .name = p.name,
                                                      .edit = p.edit_link,
                                                      .view = p.view_link,
                                                      .owner = p.owner_token,
                                                      .expires = p.expires});
  }

  // Most fields about the connection are null until there is one. The attempt number is given only
  // while reconnecting and the reason only after a failure, so a leftover value from another state
  // doesn't show. A session id of 0 is written as null, and syncing turns true once the session
  // has a history.
  return Value(Object{
      {"access", std::move(access)},
      {"address", c ? Value(c->server_text) : Value()},
      {"attempt", s.status.kind == Kind::Reconnecting ? Value(s.status.attempt) : Value()},
      {"available", Value(net != nullptr)},
      {"canHost", Value(net != nullptr && net->can_host())},
      {"chat", Value(s.chat)},
      {"code", code_of(s)},
      {"color", c ? Value(c->color) : Value()},
      {"document", or_null(index)},
      {"editing", std::move(editing)},
      {"fileName", c ? Value(c->document_name) : Value()},
      {"follow", or_null(s.following)},
      {"hosting", s.hosting ? host_info_json(*s.hosting) : Value()},
      {"lastLeft", s.last_left ? Value(Object{{"id", Value(s.last_left->client_id)},
                                              {"name", Value(s.last_left->name)},
                                              {"reason", Value(s.last_left->why)}})
                               : Value()},
      {"link", c ? Value(c->invite_link) : Value()},
      {"me", c ? Value(c->client_id) : Value()},
      {"name", c ? Value(c->name) : Value()},
      {"network", c ? Value(c->remote) : Value()},
      {"pages", std::move(pages)},
      {"peers", Value(std::move(peers))},
      {"published", std::move(published)},
      {"readOnly", Value(read_only(engine, s))},
      {"reason", reason_of(s)},
      {"role", role_of(s)},
      {"session", s.id ? Value(s.id) : Value()},
      {"sessions", Value(std::move(sessions))},
      {"share", s.share ? share_value(*s.share) : Value()},
      {"signals", Value(s.signals)},
      {"spotlight", or_null(s.spotlight)},
      {"spotlighting", Value(s.spotlighting)},
      {"status", Value(live_status_name(s.status.kind))},
      {"syncing", Value(s.history != nullptr)},
      {"url", c ? Value(c->ws_link) : Value()},
  });
}

Value live_status(const Engine& engine) { return live_status_json(engine, live_session(engine)); }

}  // namespace sketvane::engine
