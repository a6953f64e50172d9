#include "ui/overlays/edit_handles.hpp"

#include <cmath>

#include "ui/overlays/gap_handles.hpp"
#include "ui/overlays/selection_box.hpp"

namespace sketvane::ui {

namespace {

constexpr Rgba kHalo = rgba(255, 255, 255, 255);
constexpr Rgba kBandFill = rgba(2, 23, 38, 38);  // the accent at 15 %

void knob(ShapeList& out, Vec2 at, float radius) {
  out.add(CircleShape{at, radius + 1, kHalo});
  out.add(CircleShape{at, radius, kWhite, {1.5f, kAccent}});
}

void line_with_halo(ShapeList& out, Vec2 a, Vec2 b) {
  out.add(LineShape{a, b, {3, kHalo}});
  out.add(LineShape{a, b, {1, kAccent}});
}

bool inside(const Rect& r, const std::optional<Vec2>& p) {
  return p && p->x >= r.min_x && p->x <= r.max_x && p->y >= r.min_y && p->y <= r.max_y;
}

void paint_gradient(const CanvasContext& ctx, ShapeList& out, const GradientTarget& target) {
  const doc::Gradient& g = target.gradient;
  const NodeId node = target.paint.node;
  const auto from = layer_unit_to_screen(ctx, node, g.from.x, g.from.y);
  const auto to = layer_unit_to_screen(ctx, node, g.to.x, g.to.y);
  if (!from || !to) return;
  line_with_halo(out, *from, *to);
  if (g.kind != doc::GradientKind::Linear) {
    if (const auto width = layer_unit_to_screen(ctx, node, g.width.x, g.width.y)) {
      out.add(LineShape{*from, *width, {1, kAccent}});
      knob(out, *width, 4);
    }
  }
  knob(out, *from, 5);
  knob(out, *to, 5);
  for (const doc::ColorStop& stop : g.stops) {
    const float t = std::isfinite(stop.position) ? stop.position : 0.0f;
    const Vec2 at{from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t};
    out.add(RectShape{{at.x - 6, at.y - 6, at.x + 6, at.y + 6}, 3, kWhite, {1, kAccent}});
    out.add(RectShape{{at.x - 4, at.y - 4, at.x + 4, at.y + 4}, 2, document_colour(stop.color)});
  }
}

void paint_blur(const CanvasContext& ctx, ShapeList& out, const BlurTarget& target) {
  const doc::Blur* blur = nullptr;
  if (const auto* l = std::get_if<doc::LayerBlur>(&target.effect.kind)) blur = l;
  if (const auto* b = std::get_if<doc::BackgroundBlur>(&target.effect.kind)) blur = b;
  if (!blur) return;
  const auto s = layer_unit_to_screen(ctx, target.node, blur->start.x, blur->start.y);
  const auto e = layer_unit_to_screen(ctx, target.node, blur->end.x, blur->end.y);
  if (!s || !e) return;
  add_dashed_path(out, {*s, *e}, {1, kAccent});
  knob(out, *s, 5);
  knob(out, *e, 5);
}

void paint_crop(const CanvasContext& ctx, ShapeList& out, const CropTarget& target) {
  const auto corners = crop_rect_corners(ctx, target.paint.node, target.x0, target.y0, target.x1, target.y1);
  if (!corners) return;
  const auto& q = *corners;
  add_dashed_path(out, {q[0], q[1], q[2], q[3], q[0]}, {1, kAccent});
  for (const Vec2& c : q) out.add(RectShape{{c.x - 4, c.y - 4, c.x + 4, c.y + 4}, 1, kWhite, {1, kAccent}, true});
}

void paint_layout(const CanvasContext& ctx, ShapeList& out, const std::optional<HandleDrag>& drag) {
  if (!ctx.engine || ctx.engine->tool != engine::Tool::Move) return;
  const auto handles = gap_handles(ctx);
  if (!handles) return;
  for (const TrackLine& line : handles->track_lines) {
    add_dashed_path(out, {{line.x0, line.y0}, {line.x1, line.y1}}, {1, kAccent});
  }
  // The band being dragged, else the one under the pointer (padding first).
  std::optional<std::pair<Rect, double>> shown;
  if (drag) {
    if (const auto* p = std::get_if<HandleDrag::Padding>(&drag->value)) {
      const PaddingHandle& band = handles->padding[p->side % 4];
      shown = std::pair{band.rect, band.value};
    } else if (const auto* g = std::get_if<HandleDrag::Gap>(&drag->value)) {
      for (const GapHandle& gap : handles->gaps) {
        if (gap.key == g->key && !shown) shown = std::pair{gap.rect, gap.value};
      }
    }
  } else {
    for (const PaddingHandle& band : handles->padding) {
      if (!shown && inside(band.rect, ctx.pointer)) shown = std::pair{band.rect, band.value};
    }
    for (const GapHandle& gap : handles->gaps) {
      if (!shown && inside(gap.rect, ctx.pointer)) shown = std::pair{gap.rect, gap.value};
    }
  }
  for (const GapHandle& gap : handles->gaps) {
    // Every gap shows a thin marker across its middle, so it can be found.
    const bool wide = gap.rect.max_x - gap.rect.min_x > gap.rect.max_y - gap.rect.min_y;
    const float cx = (gap.rect.min_x + gap.rect.max_x) / 2, cy = (gap.rect.min_y + gap.rect.max_y) / 2;
    if (wide) {
      out.add(LineShape{{cx - 6, cy}, {cx + 6, cy}, {2, kAccent}});
    } else {
      out.add(LineShape{{cx, cy - 6}, {cx, cy + 6}, {2, kAccent}});
    }
  }
  if (!shown) return;
  const Rect& r = shown->first;
  out.add(RectShape{r, 0, kBandFill});
  out.add(RectShape{r, 0, 0, {1, kAccent}, true});
  accent_label(ctx, out, (r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2 - 9, true, measure_text(shown->second),
               kAccent);
}

}  // namespace

void paint_edit_handles(const CanvasContext& ctx, ShapeList& out, const HandleTargets& targets,
                        const std::optional<HandleDrag>& drag) {
  if (!ctx.engine) return;
  if (auto gradient = editing_paint_target(*ctx.engine, targets)) {
    paint_gradient(ctx, out, *gradient);
    return;
  }
  if (auto blur = progressive_blur_target(*ctx.engine, targets)) paint_blur(ctx, out, *blur);
  if (auto crop = image_crop_target(*ctx.engine, targets)) {
    paint_crop(ctx, out, *crop);
    return;
  }
  paint_layout(ctx, out, drag);
}

}  // namespace sketvane::ui
