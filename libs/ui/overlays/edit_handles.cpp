#include "ui/overlays/edit_handles.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/pointer_state.hpp"
#include "ui/overlays/gap_handles.hpp"
#include "ui/overlays/selection_box.hpp"

namespace sketvane::ui {

namespace {

// Black at alpha 120 of 255 over white: a line that shows on light and
// dark fills alike.
constexpr Rgba kContrastInk = rgba(0, 0, 0, 120);

void contrast_line(ShapeList& out, Vec2 a, Vec2 b) {
  out.add(LineShape{a, b, {2, kWhite}});
  out.add(LineShape{a, b, {1, kContrastInk}});
}

void end_point(ShapeList& out, Vec2 at, Rgba fill, Rgba ring) {
  out.add(CircleShape{at, 5, fill, {1.5f, ring}});
}

bool inside(const Rect& r, const std::optional<Vec2>& p) {
  return p && p->x >= r.min_x && p->x <= r.max_x && p->y >= r.min_y && p->y <= r.max_y;
}

Rect square(Vec2 centre, float side) {
  return {centre.x - side / 2, centre.y - side / 2, centre.x + side / 2, centre.y + side / 2};
}

void paint_gradient(const CanvasContext& ctx, ShapeList& out, const GradientTarget& target,
                    std::size_t selected_stop) {
  const doc::Gradient& g = target.gradient;
  const NodeId node = target.paint.node;
  const auto from = layer_unit_to_screen(ctx, node, g.from.x, g.from.y);
  const auto to = layer_unit_to_screen(ctx, node, g.to.x, g.to.y);
  const auto width = layer_unit_to_screen(ctx, node, g.width.x, g.width.y);
  if (!from || !to || !width) return;
  // The width point only shapes radial, angular and diamond gradients.
  const bool third = g.kind != doc::GradientKind::Linear;
  contrast_line(out, *from, *to);
  if (third) add_dashed_path(out, {*from, *width}, {1, kWhite}, 4, 3);
  for (std::size_t k = 0; k < g.stops.size(); ++k) {
    const doc::ColorStop& stop = g.stops[k];
    const float t = std::isfinite(stop.position) ? stop.position : 0.0f;
    const Vec2 at{from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t};
    doc::Color opaque = stop.color;
    opaque.a = 1;
    out.add(RectShape{square(at, 12), 2, document_colour(opaque)});
    out.add(RectShape{square(at, 12), 2, 0, {2, kWhite}});
    // The stop the colour picker edits, so the canvas tells which one a
    // colour change goes to.
    if (k == selected_stop) out.add(RectShape{square(at, 16), 3, 0, {1.5f, kAccent}});
  }
  end_point(out, *from, kWhite, kAccent);
  end_point(out, *to, kWhite, kAccent);
  if (third) end_point(out, *width, kWhite, kAccent);
}

// The blur's ends where the handles take them: a coordinate that is not a
// number takes the default end, any other stays within -1000..1000.
void paint_blur(const CanvasContext& ctx, ShapeList& out, const BlurTarget& target) {
  const doc::Blur* blur = nullptr;
  if (const auto* l = std::get_if<doc::LayerBlur>(&target.effect.kind)) blur = l;
  if (const auto* b = std::get_if<doc::BackgroundBlur>(&target.effect.kind)) blur = b;
  if (!blur) return;
  const geom::Point start = blur_handle_point(blur->start, {0.5, 0});
  const geom::Point end = blur_handle_point(blur->end, {0.5, 1});
  const auto s = layer_unit_to_screen(ctx, target.node, start.x, start.y);
  const auto e = layer_unit_to_screen(ctx, target.node, end.x, end.y);
  if (!s || !e) return;
  contrast_line(out, *s, *e);
  end_point(out, *s, kWhite, kAccent);
  end_point(out, *e, kAccent, kWhite);
}

void paint_crop(const CanvasContext& ctx, ShapeList& out, const CropTarget& target) {
  const auto corners = crop_rect_corners(ctx, target.paint.node, target.x0, target.y0, target.x1, target.y1);
  if (!corners) return;
  const std::vector<Vec2> outline(corners->begin(), corners->end());
  out.add(PathShape{outline, true, 0, {2, kWhite}});
  out.add(PathShape{outline, true, 0, {1, kAccent}});
  for (const Vec2& c : *corners) out.add(RectShape{square(c, 8), 0, kWhite, {1, kAccent}});
}

// The spacing colour of padding and gap bands.
constexpr Rgba kSpacing = rgba(242, 72, 140);

// A value in a pill of the spacing colour centred on (x, y): white
// semibold 10-point text, 4 points of room at the sides and 2 above and
// below.
void spacing_label(const CanvasContext& ctx, ShapeList& out, float x, float y, double value) {
  const std::string text = measure_text(value);
  const Vec2 size = ctx.measure ? ctx.measure(text, 10, FontFace::Semibold) : Vec2{6.0f * text.size(), 12};
  const Rect pill{x - (size.x + 8) / 2, y - (size.y + 4) / 2, x + (size.x + 8) / 2, y + (size.y + 4) / 2};
  out.add(RectShape{pill, 3, kSpacing});
  out.add(TextShape{{pill.min_x + 4, pill.min_y + 2}, text, 10, FontFace::Semibold, kWhite});
}

// With the Move tool the bands show unless the pointer is over a layer and
// nothing is dragged; with any other tool only while one is dragged.
bool spacing_shown(const engine::Engine& engine, const std::optional<HandleDrag>& drag) {
  if (engine.tool != engine::Tool::Move) return drag.has_value();
  return drag.has_value() || !engine::hovered_layer(engine);
}

void paint_layout(const CanvasContext& ctx, ShapeList& out, const std::optional<HandleDrag>& drag) {
  if (!ctx.engine || !spacing_shown(*ctx.engine, drag)) return;
  const auto handles = gap_handles(ctx);
  if (!handles) return;
  // Over a corner handle the box resizes, and no band is offered.
  const bool on_corner = ctx.pointer && on_resize_corner(ctx, *ctx.pointer);
  for (const TrackLine& line : handles->track_lines) {
    add_dashed_path(out, {{line.x0, line.y0}, {line.x1, line.y1}}, {1, with_alpha(kSpacing, 153)}, 3, 3);
  }
  const auto* dragged_side = drag ? std::get_if<HandleDrag::Padding>(&drag->value) : nullptr;
  const auto* dragged_gap = drag ? std::get_if<HandleDrag::Gap>(&drag->value) : nullptr;
  for (const PaddingHandle& band : handles->padding) {
    const bool hovered = inside(band.rect, ctx.pointer) && !on_corner;
    if (!hovered && !(dragged_side && dragged_side->side % 4 == band.side)) continue;
    const Rect& r = band.rect;
    out.add(RectShape{r, 0, with_alpha(kSpacing, 64)});
    spacing_label(ctx, out, (r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, band.value);
  }
  for (const GapHandle& gap : handles->gaps) {
    if (!inside(gap.rect, ctx.pointer) && !(dragged_gap && dragged_gap->key == gap.key)) continue;
    const Rect& r = gap.rect;
    const float cx = (r.min_x + r.max_x) / 2, cy = (r.min_y + r.max_y) / 2;
    out.add(RectShape{r, 0, with_alpha(kSpacing, 77)});
    out.add(LineShape{{cx - 3, cy}, {cx + 3, cy}, {1, kSpacing}});
    spacing_label(ctx, out, cx, cy, gap.value);
  }
}

}  // namespace

void paint_edit_handles(const CanvasContext& ctx, ShapeList& out, const HandleTargets& targets,
                        const std::optional<HandleDrag>& drag, std::size_t selected_stop) {
  if (!ctx.engine) return;
  if (auto gradient = editing_paint_target(*ctx.engine, targets)) {
    paint_gradient(ctx, out, *gradient, selected_stop);
    return;
  }
  // Only the first target that exists is drawn.
  if (auto blur = progressive_blur_target(*ctx.engine, targets)) {
    paint_blur(ctx, out, *blur);
    return;
  }
  if (auto crop = image_crop_target(*ctx.engine, targets)) {
    paint_crop(ctx, out, *crop);
    return;
  }
  paint_layout(ctx, out, drag);
}

}  // namespace sketvane::ui
