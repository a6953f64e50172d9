/*
 * Turns the comment threads of the current page into screen-space pins, paints them and runs
 * hover, press, drag and release on them. visible_comment_pins makes the entries and
 * comment_pin_layout groups them; the overlay walks that list forwards and the pointer code
 * backwards, so the item painted last is hit first. A press lives across frames in the drag_
 * fields of CommentsPanel, and while it lasts the pin is placed from drag_pos, not from the
 * document. Zooming to a cluster and moving a comment go through run_command, the move once, at
 * release.
 */
#include "ui/comments/comment_pins.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/comments/comments.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/editor_app.hpp"
#include "ui/ui_fonts.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr Rgba kPinWhite = hex(0xFFFFFF);
constexpr float kDragSlop = 3.0f;
// The bubble's square corner is the bottom-left one, at the anchor.
constexpr ImDrawFlags kBubbleCorners =
    ImDrawFlags_RoundCornersTopLeft | ImDrawFlags_RoundCornersTopRight | ImDrawFlags_RoundCornersBottomRight;

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// Screen y grows downwards, so the box lies above and to the right of its anchor: (100, 200) gives
// x 100 to 128 and y 172 to 200.
Rect pin_rect(float x, float y) { return Rect{x, y - kPinSize, x + kPinSize, y}; }

bool contains(const Rect& r, float x, float y) { return x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y; }

Rect moved(const Rect& r, float dx, float dy) { return Rect{r.min_x + dx, r.min_y + dy, r.max_x + dx, r.max_y + dy}; }

void bubble(ImDrawList* dl, const Rect& r, Rgba colour) {
  dl->AddRectFilled(v(r.min_x, r.min_y), v(r.max_x, r.max_y), colour, 14.0f, kBubbleCorners);
}

void bubble_outline(ImDrawList* dl, const Rect& r) {
  // One point inside the edge.
  dl->AddRect(v(r.min_x + 0.5f, r.min_y + 0.5f), v(r.max_x - 0.5f, r.max_y - 0.5f), rgba(0, 0, 0, 30), 13.5f,
              kBubbleCorners, 1.0f);
}

void centred_text(ImDrawList* dl, float cx, float cy, std::string_view text, KitFont font, Rgba colour) {
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 s = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(face, font.size, v(std::round(cx - s.x * 0.5f), std::round(cy - s.y * 0.5f)), colour, text.data(),
              text.data() + text.size());
}

// Starts at 1, so 0 counts as one digit and cluster_badge_rect can subtract 1 without wrapping
// below zero. 100 goes to 10, then to 1, giving 3.
std::size_t decimal_digits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

const engine::OpenDoc* active(const EditorApp& app) { return app.engine.active_tab(); }

ScreenPoint canvas_origin(const EditorApp& app) {
  return ScreenPoint{app.canvas.canvas_rect.min_x, app.canvas.canvas_rect.min_y};
}

json::Value finite_or_null(double d) { return json::Value::f64_or_null(d); }

}  // namespace

std::string comment_user_name(const EditorApp& app) {
  std::string name(base::utf8::trim_white_space(app.engine.prefs.user_name));
  return name.empty() ? std::string("You") : name;
}

// The anchor comes from the caller, since a held pin is not where its thread says. `mine` is an
// exact comparison of names and later decides whether a press can become a drag.
PinEntry comment_pin_entry(const doc::Comment& thread, std::string_view me, float x, float y) {
  return PinEntry{.author = thread.message.author,
                  .id = thread.id,
                  .x = x,
                  .y = y,
                  .resolved = thread.resolved,
                  .unread = doc::is_comment_unread(thread, me),
                  .mine = thread.message.author == me};
}

std::vector<PinEntry> visible_comment_pins(const EditorApp& app) {
  const engine::OpenDoc* tab = active(app);
  if (!tab || !tab->page) return {};
  const doc::Document& document = *tab->document;
  const CommentsPanel& c = app.ui.comments;
  const std::string me = comment_user_name(app);
  engine::CommentListOptions options{.page = *tab->page, .sort = CommentSort::Date, .filter = c.filter};
  std::vector<const doc::Comment*> threads = engine::list_comments(document, options, me);
  // Oldest first, so newer pins come later and paint over older ones.
  std::reverse(threads.begin(), threads.end());
  if (c.open_thread) {
    const auto open = std::find_if(threads.begin(), threads.end(), [&](const doc::Comment* t) { return t->id == *c.open_thread; });
    if (open != threads.end()) {
      // Brings the open thread to the end and keeps the order of the others: 1, 2, 3, 4 with 2
      // open becomes 1, 3, 4, 2.
      std::rotate(open, open + 1, threads.end());
    } else {
      // The filter left the open thread out, so it is looked up in the whole document. The page
      // must match too, or a thread of another page would get a pin here.
      for (const doc::Comment& t : document.comments) {
        if (t.id == *c.open_thread && t.page == *tab->page) threads.push_back(&t);
      }
    }
  }
  std::vector<PinEntry> pins;
  pins.reserve(threads.size());
  const bool pressing = c.drag_phase != CommentsPanel::kDragIdle;
  for (const doc::Comment* t : threads) {
    float x = 0, y = 0;
    // Until the release the document keeps the old position, so the held pin follows drag_pos,
    // which is already in screen coordinates.
    if (pressing && c.drag_thread == t->id) {
      x = c.drag_pos[0];
      y = c.drag_pos[1];
    } else {
      const doc::CommentPoint p = doc::comment_position(*t, document);
      const ScreenPoint s = page_to_screen(tab->view, canvas_origin(app), PagePoint{p.x, p.y});
      x = static_cast<float>(s.x);
      y = static_cast<float>(s.y);
    }
    pins.push_back(comment_pin_entry(*t, me, x, y));
  }
  return pins;
}

std::vector<std::vector<std::size_t>> cluster_pins(std::span<const std::array<float, 2>> points, float radius) {
  std::vector<std::vector<std::size_t>> clusters;
  // sums[k] is the total of the points in clusters[k], so both vectors must grow together. A
  // cluster starts with one point, so dividing by its size never divides by zero.
  std::vector<std::array<double, 2>> sums;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto [px, py] = points[i];
    bool placed = false;
    for (std::size_t k = 0; k < clusters.size() && !placed; ++k) {
      const double n = static_cast<double>(clusters[k].size());
      const double dx = sums[k][0] / n - px, dy = sums[k][1] / n - py;
      // Joining shifts the mean, so the input order matters and a cluster can reach further than
      // the radius: at x = 0, 23, 34 with radius 24, 23 joins 0, the mean becomes 11.5, and 34
      // joins at 22.5 from it.
      if (std::sqrt(dx * dx + dy * dy) < radius) {
        clusters[k].push_back(i);
        sums[k][0] += px;
        sums[k][1] += py;
        placed = true;
      }
    }
    if (!placed) {
      clusters.push_back({i});
      sums.push_back({px, py});
    }
  }
  return clusters;
}

std::vector<PinItem> comment_pin_layout(std::span<const PinEntry> pins, std::optional<std::uint64_t> open,
                                        std::optional<std::uint64_t> pressed) {
  std::vector<const PinEntry*> kept_out, rest;
  for (const PinEntry& p : pins) {
    const bool active_pin = p.id == open || p.id == pressed;
    (active_pin ? kept_out : rest).push_back(&p);
  }
  std::vector<std::array<float, 2>> centres;
  centres.reserve(rest.size());
  // The middle of each bubble. The shift is the same for each pin, so distances equal those
  // between the anchors.
  for (const PinEntry* p : rest) centres.push_back({p->x + 14.0f, p->y - 14.0f});
  std::vector<PinItem> items;
  for (const std::vector<std::size_t>& members : cluster_pins(centres, kClusterRadius)) {
    if (members.size() == 1) {
      items.emplace_back(*rest[members[0]]);
      continue;
    }
    PinCluster cluster;
    double sx = 0, sy = 0;
    for (const std::size_t m : members) {
      cluster.ids.push_back(rest[m]->id);
      sx += rest[m]->x;
      sy += rest[m]->y;
    }
    cluster.count = members.size();
    cluster.x = static_cast<float>(sx / static_cast<double>(members.size()));
    cluster.y = static_cast<float>(sy / static_cast<double>(members.size()));
    items.emplace_back(std::move(cluster));
  }
  // Last in the list means on top and hit first. These keep the order of `pins`, where
  // visible_comment_pins has put the open thread last.
  for (const PinEntry* p : kept_out) items.emplace_back(*p);
  return items;
}

std::vector<PinItem> comment_pin_layout(const EditorApp& app) {
  const CommentsPanel& c = app.ui.comments;
  // drag_thread keeps its old id after a release, so it counts only while the phase is not idle.
  const std::optional<std::uint64_t> pressed =
      c.drag_phase != CommentsPanel::kDragIdle ? std::optional(c.drag_thread) : std::nullopt;
  return comment_pin_layout(visible_comment_pins(app), c.open_thread, pressed);
}

Rect cluster_badge_rect(float x, float y, std::size_t count) {
  return Rect{x, y - kPinSize, x + kPinSize + 7.0f * static_cast<float>(decimal_digits(count) - 1), y};
}

void paint_comment_pin(ImDrawList* dl, const Rect& r, const PinEntry& entry, bool highlighted) {
  bubble(dl, moved(r, 0, 1), rgba(0, 0, 0, 40));
  bubble(dl, r, highlighted ? kCommentAccent : kPinWhite);
  bubble_outline(dl, r);
  const float cx = (r.min_x + r.max_x) * 0.5f, cy = (r.min_y + r.max_y) * 0.5f;
  dl->AddCircleFilled(v(cx, cy), 11.0f, entry.resolved ? hex(0x969696) : author_color(entry.author));
  centred_text(dl, cx, cy, avatar_initials(entry.author), semibold_font(9.0f), kPinWhite);
  if (entry.unread) {
    // 2 points in from the top and right edges of a 28-point pin: for x 100 to 128 and y 172 to
    // 200 the centre is (126, 174). The larger white disc leaves a 1-point ring round the dot.
    dl->AddCircleFilled(v(r.min_x + 26.0f, r.max_y - 26.0f), 4.5f, kPinWhite);
    dl->AddCircleFilled(v(r.min_x + 26.0f, r.max_y - 26.0f), 3.5f, kCommentAccent);
  }
  if (entry.resolved) {
    // A check mark in a 10-point box centred 3 points in from the
    // bottom-right corner, on a 16-unit grid, snapped to whole pixels.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    const float bx = r.max_x - 3.0f - 5.0f, by = r.max_y - 3.0f - 5.0f;
    const auto at = [&](float gx, float gy) {
      return v(std::round((bx + gx / 16.0f * 10.0f) * scale) / scale, std::round((by + gy / 16.0f * 10.0f) * scale) / scale);
    };
    const ImVec2 points[] = {at(3, 8.5f), at(6.5f, 12), at(13, 4.5f)};
    // At least one framebuffer pixel wide: 0.5625 points rounds to 1 pixel at scale 1 and also at
    // scale 2, where that is 0.5 points.
    const float width = std::max(1.0f, std::round(0.9f / 16.0f * 10.0f * scale)) / scale;
    dl->AddPolyline(points, 3, kCommentAccent, ImDrawFlags_None, width);
  }
}

bool comment_pins_shown(const EditorApp& app) {
  const engine::OpenDoc* tab = active(app);
  const CommentsPanel& c = app.ui.comments;
  return app.engine.tool == engine::Tool::Comment || (tab && tab->view.comments) || c.open_thread || c.new_comment;
}

void comment_pin_overlay(const EditorApp& app, ImDrawList* dl, std::optional<std::array<float, 2>> hover) {
  if (!comment_pins_shown(app)) return;
  const CommentsPanel& c = app.ui.comments;
  for (const PinItem& item : comment_pin_layout(app)) {
    if (const auto* cluster = std::get_if<PinCluster>(&item)) {
      const Rect g = cluster_badge_rect(cluster->x, cluster->y, cluster->count);
      const bool lit = hover && contains(g, (*hover)[0], (*hover)[1]);
      // A second bubble showing from behind, up and to the right; hover and hit test use `g`
      // alone.
      const Rect card = moved(g, 3, -3);
      bubble(dl, card, kPinWhite);
      bubble_outline(dl, card);
      bubble(dl, moved(g, 0, 1), rgba(0, 0, 0, 40));
      bubble(dl, g, lit ? kCommentAccent : kPinWhite);
      bubble_outline(dl, g);
      dl->AddRectFilled(v(g.min_x + 3, g.min_y + 3), v(g.max_x - 3, g.max_y - 3), hex(0x2C2C2C), 11.0f);
      centred_text(dl, (g.min_x + g.max_x) * 0.5f, (g.min_y + g.max_y) * 0.5f, std::to_string(cluster->count),
                   semibold_font(11.0f), kPinWhite);
      continue;
    }
    const PinEntry& pin = std::get<PinEntry>(item);
    const Rect r = pin_rect(pin.x, pin.y);
    const bool lit = pin.id == c.open_thread || (hover && contains(r, (*hover)[0], (*hover)[1]));
    paint_comment_pin(dl, r, pin, lit);
  }
  const engine::OpenDoc* tab = active(app);
  // The draft is painted after the layout and is not part of it, so the pointer code never hits
  // it.
  if (c.new_comment && tab) {
    const ScreenPoint s = page_to_screen(tab->view, canvas_origin(app), PagePoint{c.new_comment->x, c.new_comment->y});
    const Rect r = pin_rect(static_cast<float>(s.x), static_cast<float>(s.y));
    bubble(dl, r, kCommentAccent);
    dl->AddCircleFilled(v((r.min_x + r.max_x) * 0.5f, (r.min_y + r.max_y) * 0.5f), 3.0f, kPinWhite);
  }
}

// A small state machine, stepped once a frame: idle becomes pressed when a press lands on a pin,
// pressed becomes dragging past the slop, and either ends on release.
PinOutcome comment_pins(EditorApp& app, const PinPointer& p) {
  CommentsPanel& c = app.ui.comments;
  if (!comment_pins_shown(app)) {
    // Pins hidden in the middle of a press drop it, with neither a toggle nor a move.
    c.drag_phase = CommentsPanel::kDragIdle;
    return {};
  }
  const std::uint8_t previous = c.drag_phase;
  // Idle is the default for this frame; only a fresh press on a pin and a held button set another
  // phase, so any other return ends the press.
  c.drag_phase = CommentsPanel::kDragIdle;
  PinOutcome out;
  if (previous == CommentsPanel::kDragIdle) {
    const std::vector<PinItem> items = comment_pin_layout(app);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (const auto* cluster = std::get_if<PinCluster>(&*it)) {
        if (!contains(cluster_badge_rect(cluster->x, cluster->y, cluster->count), p.x, p.y)) continue;
        out.cursor = StandardCursor::ZoomIn;
        if (p.pressed) {
          json::Array ids;
          for (const std::uint64_t id : cluster->ids) ids.emplace_back(id);
          (void)run_command(app, "comment.zoom", json::Value(json::Object{{"ids", json::Value(std::move(ids))}}));
        }
        out.taken = true;
        return out;
      }
      const PinEntry& pin = std::get<PinEntry>(*it);
      if (!contains(pin_rect(pin.x, pin.y), p.x, p.y)) continue;
      out.cursor = StandardCursor::PointingHand;
      if (p.pressed) {
        c.drag_thread = pin.id;
        c.drag_press[0] = p.x;
        c.drag_press[1] = p.y;
        // Where the pin was gripped: pressed at (105, 95) with the anchor at (100, 100) gives (5,
        // -5), and a pointer at (125, 95) then puts the anchor at (120, 100). Without it the
        // corner would jump to the pointer.
        c.drag_offset[0] = p.x - pin.x;
        c.drag_offset[1] = p.y - pin.y;
        c.drag_pos[0] = pin.x;
        c.drag_pos[1] = pin.y;
        c.drag_movable = pin.mine;
        c.drag_phase = CommentsPanel::kDragPressed;
      }
      out.taken = true;
      return out;
    }
    // Empty canvas: a press closes the open thread; with the Comment tool
    // it goes on to the tool too, which may start a new comment.
    if (p.pressed && c.open_thread) {
      close_thread(c);
      out.taken = app.engine.tool != engine::Tool::Comment;
    }
    return out;
  }
  // A held pin keeps the pointer wherever it goes, through the release frame.
  out.taken = true;
  if (p.down) {
    const float dx = p.x - c.drag_press[0], dy = p.y - c.drag_press[1];
    // Once dragging, coming back within 3 points does not turn it into a click again. Another
    // author's pin never leaves the pressed phase, however far the pointer goes.
    const bool dragging = previous == CommentsPanel::kDragging ||
                          (c.drag_movable && std::sqrt(dx * dx + dy * dy) > kDragSlop);
    if (dragging) {
      c.drag_pos[0] = p.x - c.drag_offset[0];
      c.drag_pos[1] = p.y - c.drag_offset[1];
      out.cursor = StandardCursor::Grabbing;
    }
    c.drag_phase = dragging ? CommentsPanel::kDragging : CommentsPanel::kDragPressed;
    return out;
  }
  if (previous == CommentsPanel::kDragPressed) {
    if (c.open_thread == c.drag_thread) {
      close_thread(c);
    } else {
      open_thread(c, c.drag_thread);
    }
    return out;
  }
  // The phase is already idle, so with no tab left the drop is discarded.
  const engine::OpenDoc* tab = active(app);
  if (!tab) return out;
  // The anchor is converted, not the pointer, as it stood in the last frame with the button down.
  const PagePoint page = screen_to_page(tab->view, canvas_origin(app), ScreenPoint{c.drag_pos[0], c.drag_pos[1]});
  (void)run_command(app, "comment.move",
                    json::Value(json::Object{{"id", json::Value(c.drag_thread)},
                                             {"x", finite_or_null(page.x)},
                                             {"y", finite_or_null(page.y)}}));
  return out;
}

}  // namespace sketvane::ui
