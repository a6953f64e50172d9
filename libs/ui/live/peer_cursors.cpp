/*
 * Draws the other people of a live session over the canvas and stores the user's own pointer in
 * the session. plan_live_overlay works out outlines, pointers, bubbles and the next repaint from
 * the session and the state kept between frames, without painting; follow_view gathers its inputs,
 * paints the plan and passes on the repaint. track_own_pointer clears that kept state when the
 * session changes, so it has to run before follow_view, or a new session's first frame starts from
 * the old one's positions. peer_text_carets paints separately and keeps nothing between frames.
 */
#include "ui/live/peer_cursors.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/live/live.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/editor_app.hpp"
#include "ui/live/live_paint_p.hpp"
#include "ui/overlays/text_overlay.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"

namespace sketvane::ui {

namespace {

// The pointer's glide: the share of the way covered per second, and the
// longest frame gap it counts (a pause does not make it jump).
constexpr double kGlideRate = 20.0;
// At this cap the factor is 1 − e^−2, about 0.86, so even after a long pause some of the way is
// left to glide.
constexpr double kLongestStep = 0.1;

// Keeps the earliest wish; an empty slot means that nobody has asked for a repaint yet.
void min_into(std::optional<double>& slot, double seconds) {
  if (!slot || seconds < *slot) slot = seconds;
}

}  // namespace

// The share depends on time, not on the number of frames: 16 ms covers about 27 % of the way, and
// two steps of 8 ms cover just as much. A clock that runs backwards gives 0, so the pointer stays
// put.
double pointer_step_factor(double dt, bool reduce_motion) {
  if (reduce_motion) return 1.0;
  // NaN is tested first because clamp would hand it back unchanged.
  const double step = std::isnan(dt) ? 0.0 : std::clamp(dt, 0.0, kLongestStep);
  return 1.0 - std::exp(-kGlideRate * step);
}

// A pointer without an earlier position starts on its target and counts as still. Otherwise it
// covers the share k: from 0 towards 100 with k = 0.27 it is drawn at 27 and reported as moving,
// which makes the caller ask for another frame.
PointerStep step_pointer(std::optional<std::array<double, 2>> drawn, std::array<double, 2> target, double k,
                         double zoom) {
  const std::array<double, 2> from = drawn.value_or(target);
  std::array<double, 2> next{from[0] + (target[0] - from[0]) * k, from[1] + (target[1] - from[1]) * k};
  // The distance is multiplied by the zoom to be measured on screen, so the snap looks the same at
  // any zoom.
  const double left = std::hypot(target[0] - next[0], target[1] - next[1]) * std::max(zoom, 1e-9);
  // NaN distances (a non-finite pointer) put it on its target too.
  if (!(left >= kPointerSnap)) return {target, false};
  return {next, true};
}

// An age goes through hold, fade and gone, and each result says when the picture changes next. The
// hold needs one wake-up at its end, the fade one every frame, and a bubble that is gone needs
// none. A NaN age fails both comparisons and counts as gone.
BubbleFade bubble_fade(double age, bool reduce_motion) {
  if (age < kBubbleHold) return {1.0f, kBubbleHold - age};
  if (age < kBubbleGone) {
    // With reduced motion the bubble stays at full strength and then vanishes, so one repaint at
    // the end is enough.
    if (reduce_motion) return {1.0f, kBubbleGone - age};
    // The seconds left serve directly as the opacity. The fade therefore starts at 1 only while
    // the two limits are one second apart; if they change, this needs a division.
    const double opacity = kBubbleGone - age;
    if (opacity <= 0) return {std::nullopt, std::nullopt};
    return {static_cast<float>(opacity), 0.0};
  }
  return {std::nullopt, std::nullopt};
}

// Unchanged text keeps its time, or the bubble would never age. Changed text starts again: "hel"
// seen at 10 and "hello" at 12 leaves 12 as the start.
void update_chat_seen(ChatSeen& seen, const std::map<std::uint32_t, std::string>& chats, double now) {
  // Withdrawn texts are forgotten, so the same words sent again later count as new and get a full
  // hold.
  std::erase_if(seen, [&](const auto& entry) {
    const auto it = chats.find(entry.first);
    return it == chats.end() || it->second.empty();
  });
  for (const auto& [client, text] : chats) {
    if (text.empty()) continue;
    auto it = seen.find(client);
    if (it != seen.end() && it->second.text == text) continue;
    seen[client] = ChatSeenEntry{text, now};
  }
}

// The selection is cut to the limit before the ids are looked at, so skipped ids count towards it
// as well.
std::vector<Quad> selection_outlines(const doc::Document& document, doc::NodeId page,
                                     std::span<const doc::NodeId> selection) {
  std::vector<Quad> out;
  const std::size_t n = std::min(selection.size(), kMaxOutlinedLayers);
  for (std::size_t i = 0; i < n; ++i) {
    const doc::NodeId id = selection[i];
    const doc::Node* node = document.node(id);
    // The ids come from other people and may name a layer this document does not have, or one on
    // another page.
    if (!node || node->is(doc::NodeType::Page) || doc::page_of(document, id) != page) continue;
    const geom::Transform m = doc::world_transform(document, id);
    // The corners go through the layer's full transform one by one, so a rotated layer gets a
    // rotated outline and not its bounding box.
    const geom::Point corners[4] = {{0, 0}, {node->width, 0}, {node->width, node->height}, {0, node->height}};
    Quad q;
    for (std::size_t c = 0; c < 4; ++c) {
      const geom::Point p = m.apply(corners[c]);
      q[c] = {p.x, p.y};
    }
    out.push_back(q);
  }
  return out;
}

// The session must not be null; the document and the view may be. Each call moves the glide on by
// the time since the last one, so it should run once a frame.
OverlayPlan plan_live_overlay(LiveOverlayState& state, const OverlayInputs& in) {
  OverlayPlan plan;
  const engine::LiveSession& s = *in.session;
  // With nobody else there, positions and chat times are dropped. The clock may stay as it is: a
  // long gap is capped later, and a newcomer starts on the target.
  if (s.peers.empty()) {
    state.cursor_positions.clear();
    state.chat_seen.clear();
    return plan;
  }
  const double now = in.now;
  // Comes before the pointers are planned, so a new text has age 0 in this very frame.
  update_chat_seen(state.chat_seen, s.peer_chats, now);

  struct Queued {
    std::uint32_t client;
    // Points into the session's own table, which stays unchanged during this call.
    const collab::Peer* peer;
    std::array<double, 2> target;
  };
  std::vector<Queued> queued;
  // The switch hides pointers along with their tags and bubbles; selection outlines are still
  // drawn.
  const bool cursors_on = in.view && in.view->multiplayer_cursors;
  for (const auto& [client, presence] : s.presence) {
    const auto peer = s.peers.find(client);
    // Someone with presence but no peer entry has no name or colour to draw with.
    if (peer == s.peers.end()) continue;
    const Rgba colour = person_color(peer->second.color);
    if (in.syncing && in.document) {
      // The viewport's page counts before the cursor's. With neither, the value is empty, equals
      // no page, and nothing is outlined.
      const std::optional<doc::NodeId> their_page = presence.viewport ? std::optional(presence.viewport->page)
                                                    : presence.cursor ? std::optional(presence.cursor->page)
                                                                      : std::nullopt;
      if (their_page == in.page && presence.selection) {
        for (const Quad& q : selection_outlines(*in.document, in.page, *presence.selection))
          plan.outlines.push_back({colour, q});
      }
    }
    if (!presence.cursor || !cursors_on) continue;
    // Page numbers are compared only while syncing; otherwise each pointer is taken to lie on the
    // shown page.
    if (in.syncing && presence.cursor->page != in.page) continue;
    queued.push_back({client, &peer->second, {presence.cursor->x, presence.cursor->y}});
  }

  if (s.following) {
    if (const auto peer = s.peers.find(*s.following); peer != s.peers.end())
      plan.follow = FollowFrame{peer->second.name, person_color(peer->second.color)};
  }

  // The first frame counts as no time passed. That holds nobody back, since pointers without an
  // earlier position are put on their target.
  const double dt = state.last_overlay_time ? now - *state.last_overlay_time : 0.0;
  state.last_overlay_time = now;
  const double k = pointer_step_factor(dt, in.reduce_motion);
  const double zoom = in.view ? in.view->zoom : 1.0;
  CursorPositions drawn;
  bool moving = false;
  for (const Queued& q : queued) {
    const auto last = state.cursor_positions.find(q.client);
    const PointerStep step = step_pointer(
        last != state.cursor_positions.end() ? std::optional(last->second) : std::nullopt, q.target, k, zoom);
    moving = moving || step.moving;
    drawn[q.client] = step.position;
    OverlayPointer p{.client = q.client,
                     .name = q.peer->name,
                     .colour = person_color(q.peer->color),
                     .position = step.position};
    // Once the bubble has faded out, the text stays unset and the painter goes back to the name
    // tag.
    if (const auto seen = state.chat_seen.find(q.client); seen != state.chat_seen.end()) {
      const BubbleFade fade = bubble_fade(now - seen->second.since, in.reduce_motion);
      // With bubbles due in 3 and 1.2 seconds the plan asks for 1.2; a pointer still gliding
      // lowers that to 0 below.
      if (fade.repaint_in) min_into(plan.repaint_in, *fade.repaint_in);
      if (fade.opacity) {
        p.bubble = seen->second.text;
        p.opacity = *fade.opacity;
      }
    }
    plan.pointers.push_back(std::move(p));
  }
  // The new map replaces the old one whole, so whoever left, changed page or was hidden is
  // forgotten and later appears on the target without gliding from an old place.
  state.cursor_positions = std::move(drawn);
  if (moving) min_into(plan.repaint_in, 0.0);
  return plan;
}

// All four bytes are scaled, alpha with the rest, so their order does not matter. At opacity 0.5 a
// byte of 255 becomes 128; a NaN opacity counts as 0.
Rgba scaled_colour(Rgba colour, float opacity) {
  const float o = std::clamp(std::isnan(opacity) ? 0.0f : opacity, 0.0f, 1.0f);
  Rgba out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto c = static_cast<float>((colour >> shift) & 0xFF);
    out |= static_cast<Rgba>(std::clamp(std::lround(c * o), 0L, 255L)) << shift;
  }
  return out;
}

// The tip is at (x, y). The shape has a notch at m and is not convex, so it is filled as two
// triangles that share the edge from t to m.
void peer_cursor_arrow(ImDrawList* painter, float x, float y, Rgba colour) {
  const ImVec2 t{x, y}, l{x + 3.5f, y + 15.5f}, m{x + 7.5f, y + 8.5f}, r{x + 15.5f, y + 4.0f};
  painter->AddTriangleFilled(t, l, m, colour);
  painter->AddTriangleFilled(t, m, r, colour);
  const ImVec2 outline[4] = {t, l, m, r};
  painter->AddPolyline(outline, 4, IM_COL32_WHITE, ImDrawFlags_Closed, 1.5f);
}

// The anchors say which part of the tag lies on (x, y): with End across, x = 100 and a width of 40
// put the left edge at 60. The size is the text plus 6 points on either side and 3 above and
// below.
void peer_name_tag(ImDrawList* painter, float x, float y, TagAnchor horizontal, TagAnchor vertical,
                   std::string_view name, Rgba colour) {
  const KitFont font = semibold_font(11.0f);
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = live_paint::text_size(face, 11.0f, name);
  const float w = size.x + 12.0f, h = size.y + 6.0f;
  const float left = horizontal == TagAnchor::Start ? x : horizontal == TagAnchor::Centre ? x - w / 2 : x - w;
  const float top = vertical == TagAnchor::Start ? y : vertical == TagAnchor::Centre ? y - h / 2 : y - h;
  painter->AddRectFilled({left, top}, {left + w, top + h}, colour, 4.0f);
  live_paint::text(painter, face, 11.0f, left + 6.0f, top + 3.0f, contrast_text_color(colour), name);
}

// (x, y) is the pointer's tip. A message of 80 × 12 under a name of 50 × 10 gives a heading height
// of 12 and a box of 100 × 36.
void chat_bubble(ImDrawList* painter, float x, float y, std::string_view name, std::string_view text, Rgba colour,
                 float opacity) {
  const Rgba ink = scaled_colour(contrast_text_color(colour), opacity);
  ImFont* body = ui_font(12.0f).font ? ui_font(12.0f).font : ImGui::GetFont();
  // The wrap width must be the one used for drawing below, or the lines would break elsewhere and
  // leave the box.
  const ImVec2 message = live_paint::text_size(body, 12.0f, text, 220.0f);
  ImFont* heading = semibold_font(10.0f).font ? semibold_font(10.0f).font : ImGui::GetFont();
  const ImVec2 name_size = name.empty() ? ImVec2{0, 0} : live_paint::text_size(heading, 10.0f, name);
  const float a = name.empty() ? 0.0f : name_size.y + 2.0f;
  // The arrow reaches 15.5 points below its tip, so the box starts just under it.
  const float left = x + 12.0f, top = y + 16.0f;
  const float w = std::max(message.x, name_size.x) + 20.0f, h = message.y + a + 12.0f;
  live_paint::speech_shape(painter, {left, top, left + w, top + h}, scaled_colour(colour, opacity));
  if (!name.empty())
    live_paint::text(painter, heading, 10.0f, left + 10.0f, top + 6.0f, scaled_colour(ink, 0.8f), name);
  live_paint::text(painter, body, 12.0f, left + 10.0f, top + 6.0f + a, ink, text, 220.0f);
}

bool live_reduce_motion(const EditorApp& app) {
  if (app.engine.prefs.reduce_motion) return true;
  // The host may leave this callback unset, so it is tested before the call.
  return app.host.system_reduce_motion && app.host.system_reduce_motion();
}

void track_own_pointer(EditorApp& app) {
  LiveOverlayState& overlay = app.live_overlay;
  const engine::LiveSession& current = engine::live_session(app.engine);
  // Also true when the session ends or the user goes to a document with another one. Client
  // numbers belong to one session, so kept positions could otherwise pass to a different person.
  if (overlay.seen_session != current.id) {
    overlay.seen_session = current.id;
    overlay.cursor_positions.clear();
    overlay.chat_seen.clear();
    overlay.last_pointer.reset();
    overlay.chat_box.reset();
  }
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The lookup gives a session that can be written to; id 0 means there is none.
  engine::LiveSession* session = current.id ? engine::find_session(app.engine, current.id) : nullptr;
  if (!session || !tab || session->status.kind != engine::SessionStatus::Kind::Live) {
    // Forgetting the last pointer makes a mouse that has not moved be stored again once the
    // session is live.
    overlay.last_pointer.reset();
    return;
  }
  // Stays empty while the mouse is off the canvas, so leaving the canvas clears the stored cursor
  // too.
  std::optional<std::pair<double, double>> pointer;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const Rect canvas = app.canvas.canvas_rect;
  if (ImGui::IsMousePosValid(&mouse) && canvas.contains(mouse.x, mouse.y)) {
    const PagePoint p = screen_to_page(tab->view, ScreenPoint{canvas.min_x, canvas.min_y}, ScreenPoint{mouse.x, mouse.y});
    pointer = std::pair{p.x, p.y};
  }
  // The comparison is in page coordinates, so panning or zooming under a resting mouse counts as a
  // move, while a still view writes nothing.
  if (pointer == overlay.last_pointer) return;
  overlay.last_pointer = pointer;
  session->cursor = pointer;
}

void follow_view(EditorApp& app, ImDrawList* painter, const FrameContext& frame) {
  const engine::LiveSession& session = engine::live_session(app.engine);
  const engine::OpenDoc* tab = app.engine.active_tab();
  OverlayInputs in{.session = &session,
                   .syncing = engine::live_role(app.engine),
                   .document = tab ? &*tab->document : nullptr,
                   .page = tab ? tab->page.value_or(0) : 0,
                   .view = tab ? &tab->view : nullptr,
                   .now = frame.time,
                   .reduce_motion = live_reduce_motion(app)};
  // Planned even without a tab, so that the kept state and its clock move on; everything after the
  // next line needs the tab's view.
  const OverlayPlan plan = plan_live_overlay(app.live_overlay, in);
  if (!tab) return;
  const Rect canvas = app.canvas.canvas_rect;
  const ScreenPoint origin{canvas.min_x, canvas.min_y};
  auto screen = [&](const std::array<double, 2>& p) {
    const ScreenPoint s = page_to_screen(tab->view, origin, PagePoint{p[0], p[1]});
    return ImVec2{static_cast<float>(s.x), static_cast<float>(s.y)};
  };
  for (const OverlayOutline& o : plan.outlines) {
    const ImVec2 pts[4] = {screen(o.corners[0]), screen(o.corners[1]), screen(o.corners[2]), screen(o.corners[3])};
    painter->AddPolyline(pts, 4, o.colour, ImDrawFlags_Closed, 1.5f);
  }
  if (plan.follow) {
    const Rgba colour = plan.follow->colour;
    painter->AddRect({canvas.min_x + 2.0f, canvas.min_y + 2.0f}, {canvas.max_x - 2.0f, canvas.max_y - 2.0f}, colour,
                     0.0f, 0, 2.0f);
    const std::string label =
        tr_fill("Following {name} · {key} to stop", {{"name", plan.follow->name}, {"key", platform_key_label("Escape")}});
    const KitFont font = semibold_font(11.0f);
    ImFont* face = font.font ? font.font : ImGui::GetFont();
    const ImVec2 size = live_paint::text_size(face, 11.0f, label);
    const float w = size.x + 16.0f, h = size.y + 6.0f;
    // The label is centred on the canvas and hangs from the top edge of the frame, hence the
    // rounding at its bottom corners only.
    const float left = (canvas.min_x + canvas.max_x - w) / 2, top = canvas.min_y + 2.0f;
    painter->AddRectFilled({left, top}, {left + w, top + h}, colour, 6.0f, ImDrawFlags_RoundCornersBottom);
    live_paint::text(painter, face, 11.0f, left + 8.0f, top + 3.0f, contrast_text_color(colour), label);
  }
  // Painted last, so pointers lie over outlines and the follow frame. The bubble adds its own
  // offset from the tip; the tag is given the same 12 and 16 here.
  for (const OverlayPointer& p : plan.pointers) {
    const ImVec2 s = screen(p.position);
    peer_cursor_arrow(painter, s.x, s.y, p.colour);
    if (p.bubble) chat_bubble(painter, s.x, s.y, p.name, *p.bubble, p.colour, p.opacity);
    else peer_name_tag(painter, s.x + 12.0f, s.y + 16.0f, TagAnchor::Start, TagAnchor::Start, p.name, p.colour);
  }
  // No value means that nothing will change by itself, so no frame is asked for.
  if (plan.repaint_in && frame.request_repaint) frame.request_repaint(*plan.repaint_in);
}

void peer_text_carets(const EditorApp& app, const CanvasContext& ctx, ImDrawList* painter) {
  if (!engine::live_role(app.engine)) return;
  const engine::LiveSession& session = engine::live_session(app.engine);
  if (session.presence.empty()) return;
  PeerTexts texts;
  // Everybody's name and colour is copied, but below only those editing text get a presence entry.
  for (const auto& [client, peer] : session.peers) texts.peers.emplace(client, PeerInfo{peer.name, peer.color});
  for (const auto& [client, presence] : session.presence) {
    if (!presence.editing_text) continue;
    const collab::EditingText& t = *presence.editing_text;
    texts.presence[client].editing_text = engine::EditingText{t.node, t.caret, t.selection};
  }
  ShapeList shapes;
  // Each tag goes over its own caret and under the next person's marks.
  peer_text_overlay(ctx, shapes, texts, [painter](ShapeList& out, Vec2 at, std::string_view label, Rgba colour) {
    // Paints the marks gathered so far before the tag that belongs on top of them. They are
    // cleared so that the next call does not paint them twice.
    out.draw(painter);
    out.clear();
    peer_name_tag(painter, at.x, at.y, TagAnchor::Start, TagAnchor::End, label, colour);
  });
  // Paints what was added after the last tag, or everything if there was no tag.
  shapes.draw(painter);
}

}  // namespace sketvane::ui
