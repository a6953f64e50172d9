/*
 * Draws what marks the current selection: outlines, box, handles, size label, scale pivot and
 * rotation origin. paint_selection drives the rest, taking its facts from the context or working
 * them out, and the other painters only append shapes to the list it passes on. Layer bounds and
 * the box are in page units and are converted just before drawing, while handle sizes and label
 * offsets are screen points. The size label's rectangle is handed back so that other labels can
 * keep off it.
 */
#include "ui/overlays/selection_box.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/rotation_origin.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/components/instance_rules.hpp"
#include "ui/overlays/layer_outlines.hpp"
#include "ui/overlays/selection_facts.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// Gives the fewest digits that read back as the same double, with no trailing zeros: 12.50 becomes
// "12.5".
std::string shortest(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

bool is_single_line(const doc::Document& document, const std::vector<NodeId>& selection) {
  if (selection.size() != 1) return false;
  const doc::Node* n = document.node(selection[0]);
  return n && n->is(doc::NodeType::Line);
}

void handle_disc(ShapeList& out, Vec2 at, float radius, Rgba colour) {
  out.add(CircleShape{at, radius, kWhite, {1, colour}});
}

}  // namespace

std::string measure_text(double value) {
  const double v = std::round(value * 100.0) / 100.0;
  const double whole = std::round(v);
  // The finite check must come before the cast below, as converting NaN or infinity to an integer
  // is undefined.
  if (std::isfinite(v) && std::abs(v - whole) < 1e-9) {
    if (std::abs(whole) < 1e15) return std::to_string(static_cast<long long>(whole));
    char buf[400];
    // Fixed notation keeps large whole numbers free of an exponent; the longest finite double has
    // 309 digits, so 400 characters hold it.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    return ec == std::errc() ? std::string(buf, end) : shortest(whole);
  }
  return shortest(v);
}

// `x` is the middle of the box when `centred`, else its left edge; `y` is its top either way.
// Empty text still draws the padded box.
Rect accent_label(const CanvasContext& ctx, ShapeList& out, float x, float y, bool centred, std::string_view text,
                  Rgba colour) {
  const Vec2 size = ctx.measure ? ctx.measure(text, 11, FontFace::Semibold) : Vec2{0, 11};
  const float w = size.x + 8, h = size.y + 4;
  const float left = centred ? x - w / 2 : x;
  const Rect box{left, y, left + w, y + h};
  out.add(RectShape{box, 3, colour});
  if (!text.empty()) out.add(TextShape{{left + 4, y + 2}, std::string(text), 11, FontFace::Semibold, kWhite});
  return box;
}

std::optional<Rect> paint_selection_box(const CanvasContext& ctx, ShapeList& out, const std::array<Vec2, 4>& corners,
                                        Rgba colour, bool outline, int handles, std::string_view label) {
  if (outline) add_closed_quad(out, corners, {1, colour});
  // The clamp keeps the index inside the four corners; a count of 2 marks the first two.
  for (int i = 0; i < std::clamp(handles, 0, 4); ++i) {
    const Vec2 c = corners[static_cast<std::size_t>(i)];
    out.add(RectShape{{c.x - 4, c.y - 4, c.x + 4, c.y + 4}, 1, kWhite, {1, colour}, true});
  }
  const bool show = ctx.engine && ctx.engine->prefs.show_dimensions;
  if (!show) return std::nullopt;
  // The label hangs below the lowest corner and is centred on the mean of all four, so it stays
  // under a rotated box as well.
  float mean_x = 0, max_y = -std::numeric_limits<float>::infinity();
  for (const Vec2& c : corners) {
    mean_x += c.x / 4;
    max_y = std::max(max_y, c.y);
  }
  return accent_label(ctx, out, mean_x, max_y + kSizeLabelGap, true, label, colour);
}

// True for a component set itself and for a layer the engine finds to belong to a component or to
// lie in an instance; a missing layer gives false.
bool is_component_related(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return false;
  return n->is(doc::NodeType::ComponentSet) || engine::owning_component(document, id).has_value() ||
         engine::enclosing_instance(document, id).has_value();
}

Rgba hover_outline_color(const doc::Document& document, NodeId id) {
  return is_component_related(document, id) ? kComponentPurple : kAccent;
}

// A given pivot wins. Otherwise each anchor value of 0, 1 or 2 picks the start, middle or end of a
// box side, and larger values count as 2. On a box of 200 × 100, anchor {2, 1} gives offsets of
// 200 and 50, which are then taken along the box's own axes so that the point turns with it.
std::optional<geom::Point> scale_pivot_point(std::optional<geom::Point> pivot, const doc::Document& document,
                                             const std::vector<NodeId>& selection, std::array<std::uint8_t, 2> anchor) {
  if (pivot) return pivot;
  const auto box = engine::oriented_selection_box(document, selection);
  if (!box) return std::nullopt;
  const double ax = std::min<int>(anchor[0], 2) * box->width / 2, ay = std::min<int>(anchor[1], 2) * box->height / 2;
  return geom::Point{box->origin.x + ax * box->x_axis.x + ay * box->y_axis.x,
                     box->origin.y + ax * box->x_axis.y + ay * box->y_axis.y};
}

void paint_arc_handles(const CanvasContext& ctx, ShapeList& out, Rgba colour) {
  if (!ctx.arc_handles) return;
  const engine::ArcHandles& h = *ctx.arc_handles;
  auto radius = [&](engine::ArcHandle which) {
    return ctx.overlay.arc_hover && *ctx.overlay.arc_hover == which ? 5.0f : 4.0f;
  };
  // Ratio and start handles are optional, but the sweep handle is drawn whenever there are arc
  // handles. The small dot tells the start from the other two.
  if (h.ratio) handle_disc(out, ctx.to_screen(*h.ratio), radius(engine::ArcHandle::Ratio), colour);
  if (h.start) {
    const Vec2 s = ctx.to_screen(*h.start);
    handle_disc(out, s, radius(engine::ArcHandle::Start), colour);
    out.add(CircleShape{s, 1.5f, colour});
  }
  handle_disc(out, ctx.to_screen(h.sweep), radius(engine::ArcHandle::Sweep), colour);
  if (ctx.overlay.arc) {
    const Vec2 at = ctx.to_screen(ctx.overlay.arc->at);
    accent_label(ctx, out, at.x + 12, at.y + 12, false, ctx.overlay.arc->label, colour);
  }
}

void paint_shape_handles(const CanvasContext& ctx, ShapeList& out, Rgba colour) {
  for (const engine::CornerHandle& h : ctx.shape_handles) {
    const bool hovered = ctx.overlay.shape_hover && *ctx.overlay.shape_hover == h.target;
    handle_disc(out, ctx.to_screen(h.position), hovered ? 4.5f : 3.5f, colour);
  }
  if (const auto& hint = ctx.overlay.shape) {
    const bool ratio = std::holds_alternative<engine::ShapeHandle::Ratio>(hint->handle.value);
    // The value is printed as it comes, neither scaled nor rounded: a ratio must already be a
    // percentage, so 38.2 reads "38.2%".
    std::string text = ratio ? std::string(tr("Ratio")) + " " + shortest(hint->value) + "%"
                             : std::string(tr("Radius")) + " " + shortest(hint->value);
    const Vec2 at = ctx.to_screen(hint->at);
    accent_label(ctx, out, at.x + 12, at.y + 12, false, text, colour);
  }
}

std::optional<Rect> paint_selection(const CanvasContext& ctx, ShapeList& out) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || tab->selection.empty()) return std::nullopt;
  const doc::Document& document = *tab->document;
  const std::vector<NodeId>& selection = tab->selection;
  std::shared_ptr<const SelectionFacts> facts = ctx.selection_facts;
  // Without facts in the context they are computed here for this call only.
  if (!facts) facts = std::make_shared<const SelectionFacts>(selection_facts(document, selection));
  const Rgba colour = facts->component_related ? kComponentPurple : kAccent;
  // Only the layers that meet the canvas are outlined: a selection of
  // thousands of layers mostly lies outside it.
  const geom::Point a = ctx.to_page({ctx.canvas.min_x, ctx.canvas.min_y});
  const geom::Point b = ctx.to_page({ctx.canvas.max_x, ctx.canvas.max_y});
  // Two screen points in page units, 4 at zoom 0.5, so that a layer just past the edge is still
  // outlined. The floor avoids dividing by a zoom of zero.
  const double margin = 2 / std::max(ctx.zoom(), 1e-9);
  const geom::Bounds seen{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
                          std::max(a.y, b.y) + margin};
  // The bounds match the selection by index, and the loop stops at the shorter list. A layer
  // without bounds is skipped.
  for (std::size_t i = 0; i < selection.size() && i < facts->bounds.size(); ++i) {
    const std::optional<geom::Bounds>& on_page = facts->bounds[i];
    if (!on_page || on_page->x1 < seen.x0 || on_page->x0 > seen.x1 || on_page->y1 < seen.y0 || on_page->y0 > seen.y1)
      continue;
    paint_layer_outline(ctx, out, document, selection[i], {1, colour});
  }
  const engine::Tool tool = ctx.engine->tool;
  // This tool keeps the layer outlines but gets no box, handles or label.
  if (tool == engine::Tool::ShapeBuilder) return std::nullopt;
  const std::optional<engine::TransformBox>& box = facts->box;
  if (!box) return std::nullopt;
  const double w = box->width, h = box->height;
  const std::array<Vec2, 4> corners = quad_to_screen(ctx, box->corners());
  const bool line = is_single_line(document, selection);
  std::string label = line ? measure_text(w) : measure_text(w) + " × " + measure_text(h);
  // The factor's sign is dropped, so scaling by -1.5 also reads "1.5x".
  if (ctx.overlay.scale) label += " · " + measure_text(std::abs(ctx.overlay.scale->factor)) + "x";
  int handles = 4;
  // Locked is tested first, so a locked line has no handles either.
  if (facts->locked) {
    handles = 0;
  } else if (line) {
    handles = 2;
  } else {
    // Handles go once the longer side is under 16 points on the screen: with axes of length 1, a
    // 150 × 90 box at zoom 0.1 measures 15 and has none, at 0.2 it measures 30 and has four. A
    // line keeps its two at any zoom.
    const double side = std::max(geom::length(box->x_axis) * w, geom::length(box->y_axis) * h);
    handles = ctx.zoom() * side < 16 ? 0 : 4;
  }
  // The box outline is drawn only around several layers; a single one has just its own outline
  // from the loop above.
  std::optional<Rect> label_rect =
      paint_selection_box(ctx, out, corners, colour, selection.size() > 1, handles, label);
  paint_arc_handles(ctx, out, colour);
  paint_shape_handles(ctx, out, colour);
  if (tool == engine::Tool::Scale) {
    std::optional<geom::Point> given;
    // A scale in progress supplies its own pivot; before that the chosen anchor decides.
    if (ctx.overlay.scale) given = ctx.overlay.scale->pivot;
    if (auto p = scale_pivot_point(given, document, selection, ctx.scale_anchor)) {
      const Vec2 c = ctx.to_screen(*p);
      out.add(CircleShape{c, 4, kWhite, {1.5f, colour}});
      out.add(CircleShape{c, 1.5f, colour});
    }
  }
  if (const auto origin = engine::rotation_origin_marker(*tab)) {
    const Vec2 c = ctx.to_screen(*origin);
    out.add(CircleShape{c, 5, kWhite, {1.5f, colour}});
    // Each axis gives two ticks, from 5 to 10 points either side of the centre, so they start at
    // the rim of the circle.
    for (const Vec2 e : {Vec2{1, 0}, Vec2{0, 1}}) {
      out.add(LineShape{{c.x - 10 * e.x, c.y - 10 * e.y}, {c.x - 5 * e.x, c.y - 5 * e.y}, {1.5f, colour}});
      out.add(LineShape{{c.x + 5 * e.x, c.y + 5 * e.y}, {c.x + 10 * e.x, c.y + 10 * e.y}, {1.5f, colour}});
    }
    out.add(CircleShape{c, 1.5f, colour});
  }
  return label_rect;
}

}  // namespace sketvane::ui
