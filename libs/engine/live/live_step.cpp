/*
 * Moves live sessions forward one tick at a time. live_tick first drops sessions whose tab is
 * gone, then for each remaining one takes in server messages, syncs local edits and sends
 * presence, in that order. Steps that may replace or remove a record are followed by a fresh
 * lookup by id. Following a peer is shared between two functions: apply_followed_view records the
 * view it set, and live_pump_events ends the following when the tab no longer matches it.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/collab/follow.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kMaxPresenceSelection = 10'000;

std::vector<SessionId> session_ids(const Engine& engine) {
  std::vector<SessionId> ids;
  ids.reserve(engine.live.sessions.size());
  for (const auto& [id, s] : engine.live.sessions) ids.push_back(id);
  return ids;
}

bool differs(double a, double b) { return std::abs(a - b) > std::max({std::abs(a), std::abs(b), 1.0}) * 1e-9; }

collab::Presence presence_of(const Engine& engine, const LiveSession& s) {
  collab::Presence p;
  const OpenDoc* tab = engine.active_tab();
  // When the session's home tab isn't in front, an empty presence is returned, which clears what
  // was sent before.
  if (!tab || s.home_tab != tab->id) return p;
  const NodeId page = tab->page.value_or(0);
  if (s.cursor && std::isfinite(s.cursor->first) && std::isfinite(s.cursor->second))
    p.cursor = collab::Presence::Cursor{.page = page, .x = s.cursor->first, .y = s.cursor->second};
  std::vector<NodeId> selection(tab->selection.begin(),
                                tab->selection.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(tab->selection.size(), kMaxPresenceSelection)));
  p.selection = std::move(selection);
  const ViewState& v = tab->view;
  // The floor keeps a zoom of zero from dividing by zero. With centre 100, view width 800 and zoom
  // 2, x is 100 - 800 / 4 = -100 and the width is 400, so the viewport runs from -100 to 300.
  const double z = std::max(v.zoom, 1e-9);
  const double x = v.center_x - v.view_width / (2 * z);
  const double y = v.center_y - v.view_height / (2 * z);
  const double w = v.view_width / z;
  const double h = v.view_height / z;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)
    p.viewport = collab::Presence::Viewport{.page = page, .x = x, .y = y, .width = w, .height = h};
  if (const auto& t = tab->edit.text_edit) {
    collab::EditingText editing{.node = t->node, .caret = t->caret, .selection = std::nullopt};
    if (t->caret != t->anchor) editing.selection = std::pair{std::min(t->caret, t->anchor), std::max(t->caret, t->anchor)};
    p.editing_text = editing;
  }
  return p;
}

}  // namespace

void close_orphaned_sessions(Engine& engine) {
  const OpenDoc* active = engine.active_tab();
  const std::optional<TabId> front = active ? std::optional<TabId>(active->id) : std::nullopt;
  std::vector<std::pair<SessionId, bool>> ended;  // (id, tell the user)
  for (auto& [id, s] : engine.live.sessions) {
    // A session without a home tab belongs as long as no tab is in front. Once one is, a session
    // still joining adopts it, and one that has ended is removed.
    const bool belongs = s.home_tab ? engine.tab_by_id(*s.home_tab) != nullptr : !front.has_value();
    if (belongs) continue;
    if (s.edit_tab) {
      ended.emplace_back(id, s.status.kind == SessionStatus::Kind::Live);
    } else if (s.status.active()) {
      // A join still on its way carries on in the tab in front.
      s.home_tab = front;
    } else {
      ended.emplace_back(id, false);
    }
  }
  NetServices* net = engine.services().net.get();
  for (const auto& [id, tell] : ended) {
    if (net) net->stop_session(id);
    engine.live.sessions.erase(id);
    if (tell) engine.notice = std::string(kFileClosedNotice);
  }
}

void live_check_in_step(Engine& engine, SessionId id) {
  LiveSession* s = find_session(engine, id);
  if (!s || s->inbox.empty() || !s->history || !s->edit_tab) return;
  const TabId document = *s->edit_tab;
  const OpenDoc* tab = engine.tab_by_id(document);
  // Returning before the inbox is taken leaves the messages queued for a later tick, so a document
  // isn't swapped in the middle of a gesture or preview.
  if (!tab || tab->gesture || tab->preview.version_preview || tab->preview.text_preview_base) return;
  // A local change not sent yet joins the history first, so that the
  // history rebases it onto what arrived.
  live_sync_edit(engine, document, std::nullopt);
  // The sync may have failed the session, which drops its history, so both are checked again
  // before use.
  s = find_session(engine, id);
  if (!s || !s->history) return;
  std::vector<collab::ServerMessage> inbox = std::exchange(s->inbox, {});
  std::vector<collab::ClientMessage> outgoing;
  const collab::CommitHook hook = commit_hook(engine);
  for (const collab::ServerMessage& message : inbox) {
    auto out = collab::history_receive(*s->history, message, hook);
    if (!out) {
      // Failing overwrites the record that s points to, history included, so the loop must stop
      // here. Replies gathered so far are not sent.
      fail_live_session(engine, id, "The live session got out of step (" + out.error().to_string() + "); join again");
      return;
    }
    for (collab::ClientMessage& m : *out) outgoing.push_back(std::move(m));
  }
  DocHandle now = shown_document(*s->history, engine.tab_by_id(document));
  if (!s->history->notices.empty()) {
    std::string text;
    for (const collab::HistoryNotice& n : std::exchange(s->history->notices, {})) {
      if (!text.empty()) text += "; ";
      text += collab::history_notice_text(n);
    }
    engine.notice = std::move(text);
  }
  s->synced_doc = now;
  mirror_history(*s);
  emit_each(engine, id, std::move(outgoing));
  set_tab_document(engine, document, std::move(now));
}

void live_pump_events(Engine& engine, SessionId id) {
  LiveSession* s = find_session(engine, id);
  if (!s || s->status.kind != SessionStatus::Kind::Live) return;
  if (s->followed_view && s->home_tab) {
    if (const OpenDoc* tab = engine.tab_by_id(*s->home_tab)) {
      const FollowedView& f = *s->followed_view;
      if (tab->page != f.page || differs(tab->view.center_x, f.center_x) ||
          differs(tab->view.center_y, f.center_y) || differs(tab->view.zoom, f.zoom))
        end_following(*s);
    }
  }
  collab::Presence p = presence_of(engine, *s);
  // An unchanged presence isn't sent again, so an idle tick causes no traffic.
  if (s->sent_presence && *s->sent_presence == p) return;
  if (NetServices* net = engine.services().net.get()) net->send_presence(id, p);
  s->sent_presence = std::move(p);
}

void apply_followed_view(Engine& engine, SessionId id) {
  LiveSession* s = find_session(engine, id);
  if (!s || !s->following) return;
  if (!s->peers.contains(*s->following)) {
    end_following(*s);
    return;
  }
  auto presence = s->presence.find(*s->following);
  if (presence == s->presence.end() || !presence->second.viewport) return;
  const collab::Presence::Viewport v = *presence->second.viewport;
  OpenDoc* tab = s->home_tab ? engine.tab_by_id(*s->home_tab) : nullptr;
  if (!tab) return;
  const auto& pages = tab->document->pages;
  // The selection and text edit belong to the page being left, so they are cleared along with the
  // switch.
  if (s->history && tab->page != v.page && std::ranges::find(pages, v.page) != pages.end()) {
    tab->page = v.page;
    tab->selection.clear();
    tab->edit.text_edit.reset();
  }
  if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.width) && std::isfinite(v.height) &&
        v.width > 0 && v.height > 0))
    return;
  // A viewport at the edge of the numbers has its centre beyond them: it
  // would leave a view nothing can draw or come back from.
  const double cx = v.x + v.width / 2;
  const double cy = v.y + v.height / 2;
  if (!std::isfinite(cx) || !std::isfinite(cy)) return;
  tab->view.center_x = cx;
  tab->view.center_y = cy;
  // The smaller ratio keeps the peer's whole viewport visible: a view of 800 by 600 and a viewport
  // of 400 by 200 give 2 and 3, so the zoom is 2.
  const double z = std::clamp(std::min(tab->view.view_width / v.width, tab->view.view_height / v.height), 0.02, 256.0);
  if (std::isfinite(z)) tab->view.zoom = z;
  ++tab->change_counter;
  s->followed_view = FollowedView{.page = tab->page.value_or(0),
                                  .center_x = tab->view.center_x,
                                  .center_y = tab->view.center_y,
                                  .zoom = tab->view.zoom};
}

void live_tick(Engine& engine) {
  if (engine.live.sessions.empty()) return;
  close_orphaned_sessions(engine);
  // The ids are copied first, so no iterator into the table is held while the steps run.
  for (SessionId id : session_ids(engine)) {
    live_check_in_step(engine, id);
    // The check-in returns early on an empty inbox, so local edits need this sync of their own.
    if (const LiveSession* s = find_session(engine, id); s && s->edit_tab) live_sync_edit(engine, *s->edit_tab, std::nullopt);
    live_pump_events(engine, id);
  }
}

}  // namespace sketvane::engine
