/*
 * Draws layer names along the upper edge of frames and sections, and paints and hit-tests the
 * ruler guides. A name is laid out as if its layer stood upright; then its shapes and its hit
 * rectangle are turned by the same angle about the same start point, so that clicks match what is
 * painted. Guides are gathered afresh from the document into a list that is painted from its first
 * entry and searched from its last. A guide being dragged is skipped in that pass and drawn at the
 * end from the drag's own state.
 */
#include "ui/overlays/frame_label.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "render/page_render.hpp"
#include "ui/dev_mode/focus_bar.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }

// The angle comes in as its cosine and sine. With y pointing down a positive angle turns
// clockwise: about (0, 0) with cs 0 and sn 1, (1, 0) goes to (0, 1).
Vec2 turn_about(Vec2 p, Vec2 pivot, float cs, float sn) {
  const Vec2 d = sub(p, pivot);
  return {pivot.x + d.x * cs - d.y * sn, pivot.y + d.x * sn + d.y * cs};
}

void guide_pill(const CanvasContext& ctx, ShapeList& out, Vec2 start, double position) {
  const Rect& c = ctx.canvas;
  // Below 20 points the clamps further down would get a lower bound above their upper one, which
  // std::clamp does not allow, so no pill is drawn.
  if (c.max_x - c.min_x < 20 || c.max_y - c.min_y < 20) return;
  const std::string text = measure_text(position);
  const Vec2 size = ctx.measure ? ctx.measure(text, 10, FontFace::Semibold) : Vec2{0, 10};
  const float x = std::clamp(start.x, c.min_x + 20, c.max_x) + 4;
  const float y = std::clamp(start.y, c.min_y + 20, c.max_y) + 4;
  out.add(RectShape{{x, y, x + size.x + 8, y + size.y + 4}, 3, kGuideRed});
  out.add(TextShape{{x + 4, y + 2}, text, 10, FontFace::Semibold, kWhite});
}

// The layer's handoff badge as the focus bar paints it: a pill the text's
// size plus 10 × 4 points, its left edge at `x`, centred on `centre_y`.
// It is not part of the label's area: a click on it does not pick the name.
void status_badge_shapes(const TextMeasure& measure, ShapeList& out, const doc::Node& layer, float x,
                         float centre_y) {
  const std::optional<dev_mode::StatusBadge> badge = dev_mode::status_badge(layer);
  if (!badge) return;
  const std::string text(tr(badge->label));
  const Vec2 size = measure ? measure(text, 10, FontFace::Semibold) : Vec2{0, 10};
  const Rect r{x, centre_y - (size.y + 4) / 2, x + size.x + 10, centre_y + (size.y + 4) / 2};
  out.add(RectShape{r, 4, badge->colour});
  out.add(TextShape{{r.min_x + 5, r.min_y + 2}, text, 10, FontFace::Semibold, kWhite});
}

// The names stand on the page's background, which the file sets, not on
// the theme's canvas colour: on a light page they take the light set's
// greys and on a dark one the dark set's, whichever theme the window
// shows, so that a name stays readable in both.
const UiTokens& label_tokens(const CanvasContext& ctx, const doc::Document& document) {
  const engine::OpenDoc* tab = ctx.tab();
  const doc::Node* page = tab && tab->page ? document.node(*tab->page) : nullptr;
  const auto* p = page ? page->as<doc::NodeKind::Page>() : nullptr;
  // Without a page there is no background to judge by, and the window's theme decides.
  if (!p) return ctx.tokens.dark ? dark_tokens() : light_tokens();
  return render::light_outlines_for(p->background) ? dark_tokens() : light_tokens();
}

bool same_guide(const GuideLine& a, const GuideLine& b) {
  return a.id == b.id && a.vertical == b.vertical && a.position == b.position && a.on_frame == b.on_frame &&
         (!a.on_frame || a.frame == b.frame);
}

}  // namespace

std::string elide_to_width(const TextMeasure& measure, std::string_view text, float size, FontFace face,
                           float max_width) {
  if (!measure) return std::string(text);
  // Right-to-left names are shortened in reading order and reordered.
  const MeasureText width = [&](std::string_view s) { return measure(s, size, face).x; };
  return elide_text(text, LabelFont{size, face == FontFace::Proportional}, std::max(max_width, 1.0f), width, nullptr);
}

LabelQuad frame_label(const CanvasContext& ctx, ShapeList& out, const doc::Document& document, NodeId node,
                      bool selected, bool hovered) {
  const doc::Node* n = document.node(node);
  if (!n) return {};
  const geom::Transform t = doc::world_transform(document, node);
  // The layer's origin, the far end of its top edge and the far end of its left edge on the
  // screen; e and s then hold those two edges as vectors, with turns, flips and zoom included.
  const Vec2 a = ctx.to_screen(t.apply({0, 0}));
  const Vec2 b = ctx.to_screen(t.apply({n->width, 0}));
  const Vec2 l = ctx.to_screen(t.apply({0, n->height}));
  const Vec2 e = sub(b, a), s = sub(l, a);
  const float length = std::hypot(e.x, e.y);
  Vec2 start = a;
  float angle = 0;
  // A collapsed or non-finite top edge gives no direction, so the label stays upright at the
  // layer's origin.
  if (length > 0.001f && std::isfinite(length)) {
    Vec2 d = e;
    // A negative cross product of e and s means the layer is mirrored. If its top edge also runs
    // leftwards, the name starts at the other end so that it does not run backwards: with a at
    // (300, 50), b at (200, 50) and s pointing down, start becomes (200, 50) and d (100, 0), an
    // angle of 0.
    if (e.x < 0 && e.x * s.y - e.y * s.x < 0) {
      d = {-e.x, -e.y};
      start = b;
    }
    // When the layer's body lies above the reading direction, as after an upside-down flip, the
    // label moves to the opposite edge. With d (100, 0) and s (0, -40), 0 > -4000 holds and start
    // moves up by 40, so a frame's name stands outside the frame, not over it.
    if (s.x * d.y > s.y * d.x) start = add(start, s);
    angle = std::atan2(d.y, d.x);
  }
  // Shapes from here on belong to this label; the rotation below must not touch those added
  // earlier by other callers of the list.
  const std::size_t mark = out.size();
  const TextMeasure& measure = ctx.measure;
  const UiTokens& on_page = label_tokens(ctx, document);
  const float L = std::isfinite(length) ? length : 0;
  Rect bounds;
  if (const auto* section = n->as<doc::kinds::Section>()) {
    const bool hidden = section->contents_hidden;
    const float S = hidden ? 16 : 0;
    // The name gives up 8 points of padding on either side and 16 more for the eye icon, but its
    // limit stays between 20 and 480: a hidden section 100 points long leaves 68.
    const float limit = std::min(480.0f, std::max(20.0f, L - 16 - S));
    const std::string name = elide_to_width(measure, n->name, 11, FontFace::Semibold, limit);
    const Vec2 size = measure ? measure(name, 11, FontFace::Semibold) : Vec2{0, 11};
    const Rgba text_colour = selected ? kWhite : ctx.tokens.text;
    bounds = {start.x, start.y, start.x + 16 + S + size.x, start.y + 8 + size.y};
    // The pill brings its own background, so it takes the window theme's colours and not on_page.
    out.add(RectShape{bounds, 4, selected ? kAccent : ctx.tokens.bg_hover});
    if (hidden) {
      const float cy = (bounds.min_y + bounds.max_y) / 2;
      out.add(IconShape{{start.x + 8, cy - 6, start.x + 20, cy + 6}, Icon::EyeOff, text_colour});
    }
    out.add(TextShape{{start.x + S + 8, start.y + 4}, name, 11, FontFace::Semibold, text_colour});
    status_badge_shapes(measure, out, *n, bounds.max_x + 6, (bounds.min_y + bounds.max_y) / 2);
  } else {
    const bool component = n->is(doc::NodeType::Component) || n->is(doc::NodeType::ComponentSet);
    const Rgba colour = component ? kComponentPurple : (selected || hovered) ? kAccent : on_page.text_secondary;
    Vec2 text_at{start.x, start.y - 16};
    if (component) {
      out.add(IconShape{{start.x, start.y - 16, start.x + 12, start.y - 4}, Icon::Component, colour});
      text_at.x += 14;
    }
    const float limit = std::max(20.0f, L - (component ? 14.0f : 0.0f));
    const std::string name = elide_to_width(measure, n->name, 11, FontFace::Proportional, limit);
    const Vec2 size = measure ? measure(name, 11, FontFace::Proportional) : Vec2{0, 11};
    out.add(TextShape{text_at, name, 11, FontFace::Proportional, colour});
    bounds = {start.x, start.y - 16, text_at.x + size.x, std::max(start.y - 16 + size.y, start.y - 4)};
    status_badge_shapes(measure, out, *n, text_at.x + size.x + 6, start.y - 9);
  }
  // std::isnormal is false for 0 as well as for NaN, so upright labels are left unturned; the
  // corners below use the same test and therefore match.
  if (std::isnormal(angle)) out.rotate_from(mark, angle, start);
  if (const auto* section = n->as<doc::kinds::Section>(); section && section->contents_hidden) {
    // This hint is added after the rotation, so it stays level at the section's centre. It needs a
    // top edge longer than 120 screen points and a side longer than 60.
    if (L > 120 && std::hypot(s.x, s.y) > 60) {
      const std::string_view text = tr("Contents hidden");
      const Vec2 size = measure ? measure(text, 11, FontFace::Proportional) : Vec2{0, 11};
      const Vec2 centre = ctx.to_screen(t.apply({n->width / 2, n->height / 2}));
      out.add(TextShape{{centre.x - size.x / 2, centre.y - size.y / 2}, std::string(text), 11,
                        FontFace::Proportional, on_page.text_tertiary});
    }
  }
  LabelQuad quad{true, {}};
  const float cs = std::cos(std::isnormal(angle) ? angle : 0.0f), sn = std::sin(std::isnormal(angle) ? angle : 0.0f);
  const std::array<Vec2, 4> box{Vec2{bounds.min_x, bounds.min_y}, Vec2{bounds.max_x, bounds.min_y},
                                Vec2{bounds.max_x, bounds.max_y}, Vec2{bounds.min_x, bounds.max_y}};
  for (std::size_t i = 0; i < 4; ++i) quad.corners[i] = turn_about(box[i], start, cs, sn);
  return quad;
}

// Page guides come first and frame guides after them in child order, so guide_at prefers a frame's
// guide to a page guide at the same place. An id's index is the place in its owner's own list, so
// it shifts when an earlier guide there is removed.
std::vector<GuideLine> page_guides(const doc::Document& document, NodeId page) {
  std::vector<GuideLine> out;
  const doc::Node* p = document.node(page);
  if (!p) return out;
  if (const auto* kind = p->as<doc::kinds::Page>()) {
    for (std::size_t i = 0; i < kind->guides.size(); ++i) {
      out.push_back({{page, static_cast<std::uint32_t>(i)}, kind->guides[i].vertical, kind->guides[i].offset});
    }
  }
  for (NodeId child : p->children) {
    const doc::Node* c = document.node(child);
    if (!c || !c->visible || c->rare().guides.empty()) continue;
    const geom::Transform t = doc::world_transform(document, child);
    const auto& guides = c->rare().guides;
    for (std::size_t i = 0; i < guides.size(); ++i) {
      out.push_back({{child, static_cast<std::uint32_t>(i)}, guides[i].vertical, guides[i].offset, true, t, c->width,
                     c->height});
    }
  }
  return out;
}

std::array<Vec2, 2> guide_segment(const CanvasContext& ctx, const GuideLine& g) {
  // A frame guide's position is in the frame's coordinates, and mapping both ends through the
  // transform makes the line turn with the frame.
  if (g.on_frame) {
    const geom::Point p0 = g.vertical ? geom::Point{g.position, 0} : geom::Point{0, g.position};
    const geom::Point p1 = g.vertical ? geom::Point{g.position, g.frame_height} : geom::Point{g.frame_width, g.position};
    return {ctx.to_screen(g.frame.apply(p0)), ctx.to_screen(g.frame.apply(p1))};
  }
  const Rect& c = ctx.canvas;
  if (g.vertical) {
    const float x = ctx.to_screen(g.position, 0).x;
    return {Vec2{x, c.min_y}, Vec2{x, c.max_y}};
  }
  const float y = ctx.to_screen(0, g.position).y;
  return {Vec2{c.min_x, y}, Vec2{c.max_x, y}};
}

std::optional<GuideLine> guide_at(const CanvasContext& ctx, const std::vector<GuideLine>& guides, Vec2 point) {
  for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
    const auto seg = guide_segment(ctx, *it);
    const Vec2 d = sub(seg[1], seg[0]);
    const float len2 = d.x * d.x + d.y * d.y;
    // Projects the point onto the segment, 0 at its start and 1 at its end; a zero-length segment
    // takes 0 to avoid the division. From (0, 0) to (0, 100), the point (3, 50) gives 0.5 and
    // distance 3, a hit; (0, 105) is clamped to 1 and misses at distance 5.
    float t = len2 > 0 ? ((point.x - seg[0].x) * d.x + (point.y - seg[0].y) * d.y) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vec2 nearest{seg[0].x + d.x * t, seg[0].y + d.y * t};
    if (std::hypot(point.x - nearest.x, point.y - nearest.y) <= 4) return *it;
  }
  return std::nullopt;
}

void guide_overlay(const CanvasContext& ctx, ShapeList& out) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || !tab->view.rulers) return;
  const doc::Document& document = *tab->document;
  const NodeId page = tab->page.value_or(0);
  std::vector<GuideLine> guides = page_guides(document, page);
  std::optional<GuideLine> hovered;
  // No guide lights up under the pointer while a drag runs. The canvas's right and bottom edges
  // count as outside.
  if (!ctx.guide_drag_active && ctx.pointer && ctx.pointer->x >= ctx.canvas.min_x &&
      ctx.pointer->x < ctx.canvas.max_x && ctx.pointer->y >= ctx.canvas.min_y && ctx.pointer->y < ctx.canvas.max_y) {
    hovered = guide_at(ctx, guides, *ctx.pointer);
  }
  const auto selected = tab->edit.selected_guide;
  for (const GuideLine& g : guides) {
    // The stored guide would otherwise show at its stored place beside the dragged one.
    if (ctx.dragged_guide && ctx.dragged_guide->id == g.id) continue;
    const bool strong = (hovered && same_guide(*hovered, g)) ||
                        (selected && selected->first == g.id.owner && selected->second == g.id.index);
    const auto seg = guide_segment(ctx, g);
    out.add(LineShape{seg[0], seg[1], {strong ? 2.0f : 1.0f, kGuideRed}});
    if (strong) guide_pill(ctx, out, seg[0], g.position);
  }
  if (const auto& d = ctx.dragged_guide) {
    GuideLine g{d->id, d->vertical, d->position, d->id.owner != page, d->frame};
    // The frame's size is looked up in the document. If the owner is not found it stays 0, and the
    // segment's two ends coincide.
    if (g.on_frame) {
      if (const doc::Node* owner = document.node(d->id.owner)) {
        g.frame_width = owner->width;
        g.frame_height = owner->height;
      }
    }
    const auto seg = guide_segment(ctx, g);
    out.add(LineShape{seg[0], seg[1], {1, kGuideRed}});
    guide_pill(ctx, out, seg[0], d->position);
  }
}

}  // namespace sketvane::ui
