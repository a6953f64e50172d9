#include "ui/overlays/canvas_handles.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/overlays/gap_handles.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kHitRadius = 8;
constexpr float kLineRadius = 5;

WidgetId drag_id() { return widget_id("sketvane_handle_drag"); }

CanvasContext mapping(const engine::Engine& engine, const Rect& canvas) {
  CanvasContext ctx;
  ctx.engine = &engine;
  ctx.canvas = canvas;
  return ctx;
}

double zoom_of(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab ? std::max(tab->view.zoom, 1e-6) : 1.0;
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

const doc::Paint* paint_at(const doc::Node& node, bool fill, std::size_t index) {
  const auto& list = fill ? node.fills : node.strokes;
  return index < list.size() ? &list[index] : nullptr;
}

json::Value ids_of(NodeId node) {
  json::Array ids;
  ids.push_back(json::Value(node));
  return json::Value(std::move(ids));
}

void send_paint(engine::Engine& engine, NodeId node, bool fill, std::size_t index, const doc::Paint& paint) {
  const NodeId ids[] = {node};
  auto args = engine::paint_set_args(ids, index, paint);
  if (!args) return;
  (void)engine::execute_command(engine, fill ? "fill.set" : "stroke.set", std::move(*args));
}

void send_props(engine::Engine& engine, NodeId node, json::Object props) {
  json::Object args;
  args.insert("ids", ids_of(node));
  args.insert("props", json::Value(std::move(props)));
  (void)engine::execute_command(engine, "node.set", json::Value(std::move(args)));
}

void begin(engine::Engine& engine, WidgetMemory& memory, std::string title, HandleDrag drag) {
  (void)engine::begin_gesture(engine, std::move(title));
  memory.store(drag_id(), std::move(drag));
}

// Rounds halves away from zero; never below 0.
double drag_value(double start, double moved, double zoom) { return std::max(0.0, std::round(start + moved / zoom)); }

const doc::Node* active_node(const engine::Engine& engine, NodeId id) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab ? tab->document->node(id) : nullptr;
}

// ---- drag steps

void gradient_step(engine::Engine& engine, const CanvasContext& ctx, const HandleDrag::Gradient& d, Vec2 pointer) {
  const auto unit = screen_to_layer_unit(ctx, d.node, pointer);
  const doc::Node* node = active_node(engine, d.node);
  if (!unit || !node) return;
  const doc::Paint* found = paint_at(*node, d.fill, d.index);
  if (!found) return;
  doc::Paint paint = *found;
  if (auto* g = std::get_if<doc::Gradient>(&paint.kind)) {
    if (d.handle <= 2) {
      (d.handle == 0 ? g->from : d.handle == 1 ? g->to : g->width) = *unit;
      if (d.handle <= 1 && g->kind == doc::GradientKind::Linear) {
        double W = node->width, H = node->height;
        if (!(std::isfinite(W) && std::isfinite(H) && W > 0 && H > 0)) W = H = 1;
        const double dx = g->to.x - g->from.x, dy = g->to.y - g->from.y;
        g->width = {g->from.x - dy * H / W, g->from.y + dx * W / H};
      }
    } else {
      const std::size_t k = d.handle - 3;
      const auto from = layer_unit_to_screen(ctx, d.node, g->from.x, g->from.y);
      const auto to = layer_unit_to_screen(ctx, d.node, g->to.x, g->to.y);
      if (from && to && k < g->stops.size()) {
        if (auto t = project_on_segment(*from, *to, pointer)) g->stops[k].position = t->first;
      }
    }
  }
  send_paint(engine, d.node, d.fill, d.index, paint);
}

void blur_step(engine::Engine& engine, const CanvasContext& ctx, const HandleDrag::Blur& d, Vec2 pointer) {
  const auto unit = screen_to_layer_unit(ctx, d.node, pointer);
  const doc::Node* node = active_node(engine, d.node);
  if (!unit || !node || d.index >= node->cold().effects.size()) return;
  doc::Effect effect = node->cold().effects[d.index];
  auto set = [&](doc::Blur& b) { (d.handle == 0 ? b.start : b.end) = *unit; };
  if (auto* l = std::get_if<doc::LayerBlur>(&effect.kind)) set(*l);
  if (auto* b = std::get_if<doc::BackgroundBlur>(&effect.kind)) set(*b);
  auto value = engine::effect_kind_to_value_in_ui(effect);
  if (!value) return;
  json::Object args;
  args.insert("ids", ids_of(d.node));
  args.insert("index", json::Value(static_cast<std::uint64_t>(d.index)));
  args.insert("effect", std::move(*value));
  (void)engine::execute_command(engine, "effect.set", json::Value(std::move(args)));
}

void crop_step(engine::Engine& engine, const CanvasContext& ctx, const HandleDrag::Crop& d, Vec2 pointer,
               bool shift) {
  const auto p = screen_to_layer_unit(ctx, d.node, pointer);
  const doc::Node* node = active_node(engine, d.node);
  if (!p || !node) return;
  const doc::Paint* found = paint_at(*node, d.fill, d.index);
  if (!found) return;
  double x0 = d.x0, y0 = d.y0, x1 = d.x1, y1 = d.y1;
  if (d.handle == 4) {
    const double dx = p->x - d.start.x, dy = p->y - d.start.y;
    x0 += dx;
    x1 += dx;
    y0 += dy;
    y1 += dy;
  } else {
    const std::array<geom::Point, 4> corners{geom::Point{x0, y0}, geom::Point{x1, y0}, geom::Point{x1, y1},
                                             geom::Point{x0, y1}};
    const geom::Point corner = corners[d.handle % 4];
    const geom::Point anchor = corners[(d.handle % 4) ^ 2];
    const geom::Point h{corner.x - anchor.x, corner.y - anchor.y};
    geom::Point u{p->x - anchor.x, p->y - anchor.y};
    const double W = node->width, H = node->height;
    if (!shift) {
      const double s = std::max(std::abs(u.x * W) / std::max(std::abs(h.x * W), 1e-9),
                                std::abs(u.y * H) / std::max(std::abs(h.y * H), 1e-9));
      u = {h.x * s, h.y * s};
    }
    if (std::abs(u.x) < 0.001 || std::abs(u.y) < 0.001 || std::signbit(u.x) != std::signbit(h.x) ||
        std::signbit(u.y) != std::signbit(h.y)) {
      return;
    }
    x0 = std::min(anchor.x, anchor.x + u.x);
    x1 = std::max(anchor.x, anchor.x + u.x);
    y0 = std::min(anchor.y, anchor.y + u.y);
    y1 = std::max(anchor.y, anchor.y + u.y);
  }
  doc::Paint paint = *found;
  if (auto* image = std::get_if<doc::ImagePaint>(&paint.kind)) {
    const double a = 1 / std::max(std::abs(x1 - x0), 1e-6), dd = 1 / std::max(std::abs(y1 - y0), 1e-6);
    image->crop = geom::Transform{a, 0, 0, dd, -std::min(x0, x1) * a, -std::min(y0, y1) * dd};
  }
  send_paint(engine, d.node, d.fill, d.index, paint);
}

void padding_step(engine::Engine& engine, const HandleDrag::Padding& d, Vec2 p, bool shift) {
  const float moved = d.side == 0 ? p.y - d.start.y : d.side == 1 ? d.start.x - p.x
                      : d.side == 2 ? d.start.y - p.y : p.x - d.start.x;
  const double value = drag_value(d.start_value, moved, zoom_of(engine));
  static constexpr const char* kSides[] = {"paddingTop", "paddingRight", "paddingBottom", "paddingLeft"};
  const char* key = shift ? (d.side % 2 == 0 ? "paddingVertical" : "paddingHorizontal") : kSides[d.side % 4];
  json::Object props;
  props.insert(key, json::Value::f64_or_null(value));
  send_props(engine, d.node, std::move(props));
}

void gap_step(engine::Engine& engine, const HandleDrag::Gap& d, Vec2 p) {
  const double moved = d.vertical ? p.y - d.start.y : p.x - d.start.x;
  json::Object props;
  props.insert(d.key, json::Value::f64_or_null(drag_value(d.start_value, moved, zoom_of(engine))));
  if (const doc::Node* node = active_node(engine, d.node); node && node->layout) {
    const doc::AutoLayout& layout = *node->layout;
    const bool spaced = layout.main_align == doc::MainAlign::SpaceBetween ||
                        layout.main_align == doc::MainAlign::SpaceAround ||
                        layout.main_align == doc::MainAlign::SpaceEvenly;
    if (d.key == "gap" && spaced && layout.mode != doc::LayoutMode::Grid) props.insert("mainAlign", json::Value("min"));
    if (d.key == "crossGap" && layout.content_align == doc::ContentAlign::SpaceBetween) {
      props.insert("contentAlign", json::Value("auto"));
    }
  }
  send_props(engine, d.node, std::move(props));
}

// ---- hit tests

HandleFrame gradient_branch(engine::Engine& engine, WidgetMemory& memory, const CanvasContext& ctx,
                            const GradientTarget& target, const HandleInput& in) {
  const doc::Gradient& g = target.gradient;
  const NodeId node = target.paint.node;
  const auto from = layer_unit_to_screen(ctx, node, g.from.x, g.from.y);
  const auto to = layer_unit_to_screen(ctx, node, g.to.x, g.to.y);
  const auto width = layer_unit_to_screen(ctx, node, g.width.x, g.width.y);
  auto start = [&](unsigned handle, std::string title) {
    if (in.pressed) {
      begin(engine, memory, std::move(title),
            HandleDrag{HandleDrag::Gradient{target.paint.fill, node, target.paint.index, handle}});
    }
  };
  std::optional<unsigned> end_hit;
  if (from && distance(*from, in.pointer) <= kHitRadius) {
    end_hit = 0;
  } else if (to && distance(*to, in.pointer) <= kHitRadius) {
    end_hit = 1;
  } else if (g.kind != doc::GradientKind::Linear && width && distance(*width, in.pointer) <= kHitRadius) {
    end_hit = 2;
  }
  if (end_hit) {
    start(*end_hit, "Edit gradient");
    return {true, HandleCursor::Grab};
  }
  if (!from || !to) return {};
  for (std::size_t k = 0; k < g.stops.size(); ++k) {
    const float t = g.stops[k].position;
    const Vec2 at{from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t};
    if (distance(at, in.pointer) <= kHitRadius) {
      if (in.pressed) memory.store(widget_id("cp_stop"), k);
      start(static_cast<unsigned>(3 + k), "Edit gradient");
      return {true, HandleCursor::Grab};
    }
  }
  const auto projected = project_on_segment(*from, *to, in.pointer);
  if (!projected || projected->second > kLineRadius) return {};
  if (in.pressed) {
    doc::Gradient added = g;
    added.stops.push_back({projected->first, g.color_at(projected->first)});
    const std::size_t k = added.stops.size() - 1;
    (void)engine::begin_gesture(engine, "Add gradient stop");
    set_paint_gradient(engine, node, target.paint.fill, target.paint.index, added);
    memory.store(widget_id("cp_stop"), k);
    memory.store(drag_id(), HandleDrag{HandleDrag::Gradient{target.paint.fill, node, target.paint.index,
                                                            static_cast<unsigned>(3 + k)}});
  }
  return {true, HandleCursor::Copy};
}

std::optional<HandleFrame> blur_branch(engine::Engine& engine, WidgetMemory& memory, const CanvasContext& ctx,
                                       const BlurTarget& target, const HandleInput& in) {
  const doc::Blur* blur = nullptr;
  if (const auto* l = std::get_if<doc::LayerBlur>(&target.effect.kind)) blur = l;
  if (const auto* b = std::get_if<doc::BackgroundBlur>(&target.effect.kind)) blur = b;
  if (!blur) return std::nullopt;
  const geom::Point start = blur_handle_point(blur->start, {0.5, 0});
  const geom::Point end = blur_handle_point(blur->end, {0.5, 1});
  const auto s = layer_unit_to_screen(ctx, target.node, start.x, start.y);
  const auto e = layer_unit_to_screen(ctx, target.node, end.x, end.y);
  if (!s || !e) return std::nullopt;
  std::optional<unsigned> handle;
  if (distance(*s, in.pointer) <= kHitRadius) {
    handle = 0;
  } else if (distance(*e, in.pointer) <= kHitRadius) {
    handle = 1;
  }
  if (!handle) return std::nullopt;
  if (in.pressed) {
    begin(engine, memory, "Edit progressive blur", HandleDrag{HandleDrag::Blur{target.node, target.index, *handle}});
  }
  return HandleFrame{true, HandleCursor::Grab};
}

HandleFrame crop_branch(engine::Engine& engine, WidgetMemory& memory, const CanvasContext& ctx,
                        const CropTarget& target, const HandleInput& in) {
  const NodeId node = target.paint.node;
  const auto corners = crop_rect_corners(ctx, node, target.x0, target.y0, target.x1, target.y1);
  if (!corners) return {};
  const geom::Point unit = screen_to_layer_unit(ctx, node, in.pointer).value_or(geom::Point{0, 0});
  std::optional<unsigned> handle;
  for (unsigned k = 0; k < 4 && !handle; ++k) {
    if (distance((*corners)[k], in.pointer) <= kHitRadius) handle = k;
  }
  const bool inside = unit.x >= std::min(target.x0, target.x1) && unit.x <= std::max(target.x0, target.x1) &&
                      unit.y >= std::min(target.y0, target.y1) && unit.y <= std::max(target.y0, target.y1);
  if (!handle && inside) handle = 4;
  if (!handle) return {};
  if (in.pressed) {
    begin(engine, memory, "Crop image",
          HandleDrag{HandleDrag::Crop{target.paint.fill, node, target.paint.index, *handle, unit, target.x0, target.y0,
                                      target.x1, target.y1}});
  }
  const HandleCursor cursor = *handle == 4 ? HandleCursor::Move
                              : (*handle % 2 == 0) ? HandleCursor::ResizeNwSe
                                                   : HandleCursor::ResizeNeSw;
  return {true, cursor};
}

HandleFrame layout_branch(engine::Engine& engine, WidgetMemory& memory, const CanvasContext& ctx,
                          const HandleTargets& targets, const HandleInput& in) {
  if (engine.tool != engine::Tool::Move || targets.engine_drag_active) return {};
  const auto handles = gap_handles(ctx);
  if (!handles || on_resize_corner(ctx, in.pointer)) return {};
  auto contains = [&](const Rect& r) {
    return in.pointer.x >= r.min_x && in.pointer.x <= r.max_x && in.pointer.y >= r.min_y && in.pointer.y <= r.max_y;
  };
  for (const PaddingHandle& band : handles->padding) {
    if (!contains(band.rect)) continue;
    if (in.pressed) begin(engine, memory, "Padding", HandleDrag{HandleDrag::Padding{handles->node, band.side, in.pointer, band.value}});
    return {in.pressed, band.side % 2 == 0 ? HandleCursor::ResizeVertical : HandleCursor::ResizeHorizontal};
  }
  for (const GapHandle& gap : handles->gaps) {
    if (!contains(gap.rect)) continue;
    if (in.pressed) {
      begin(engine, memory, "Gap", HandleDrag{HandleDrag::Gap{gap.vertical, handles->node, in.pointer, gap.value, gap.key}});
    }
    return {in.pressed, gap.vertical ? HandleCursor::ResizeVertical : HandleCursor::ResizeHorizontal};
  }
  return {};
}

}  // namespace

std::optional<Vec2> layer_unit_to_screen(const CanvasContext& ctx, NodeId node, double u, double v) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab) return std::nullopt;
  const doc::Node* n = tab->document->node(node);
  if (!n) return std::nullopt;
  return ctx.to_screen(doc::world_transform(*tab->document, node).apply({u * n->width, v * n->height}));
}

std::optional<geom::Point> screen_to_layer_unit(const CanvasContext& ctx, NodeId node, Vec2 screen) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab) return std::nullopt;
  const doc::Node* n = tab->document->node(node);
  if (!n) return std::nullopt;
  const geom::Transform t = doc::world_transform(*tab->document, node);
  const double det = t.a * t.d - t.b * t.c;
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  const geom::Point local = geom::affine_inverse(t).apply(ctx.to_page(screen));
  return geom::Point{local.x / std::max(n->width, 1e-9), local.y / std::max(n->height, 1e-9)};
}

std::optional<std::array<Vec2, 4>> crop_rect_corners(const CanvasContext& ctx, NodeId node, double x0, double y0,
                                                     double x1, double y1) {
  const auto a = layer_unit_to_screen(ctx, node, x0, y0), b = layer_unit_to_screen(ctx, node, x1, y0);
  const auto c = layer_unit_to_screen(ctx, node, x1, y1), d = layer_unit_to_screen(ctx, node, x0, y1);
  if (!a || !b || !c || !d) return std::nullopt;
  return std::array<Vec2, 4>{*a, *b, *c, *d};
}

geom::Point blur_handle_point(geom::Point stored, geom::Point fallback) {
  auto usable = [](double v, double otherwise) {
    return std::isfinite(v) ? std::clamp(v, -1000.0, 1000.0) : otherwise;
  };
  return {usable(stored.x, fallback.x), usable(stored.y, fallback.y)};
}

std::optional<std::pair<float, float>> project_on_segment(Vec2 a, Vec2 b, Vec2 p) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  if (!(len2 >= 1e-6f)) return std::nullopt;
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
  return std::pair<float, float>{t, distance(p, {a.x + dx * t, a.y + dy * t})};
}

void set_paint_gradient(engine::Engine& engine, NodeId node, bool fill, std::size_t index,
                        const doc::Gradient& gradient) {
  const doc::Node* n = active_node(engine, node);
  if (!n) return;
  const doc::Paint* found = paint_at(*n, fill, index);
  if (!found) return;
  doc::Paint paint = *found;
  paint.kind = gradient;
  send_paint(engine, node, fill, index, paint);
}

std::optional<GradientTarget> editing_paint_target(const engine::Engine& engine, const HandleTargets& targets) {
  if (!targets.picker_paint) return std::nullopt;
  const PaintEditRef& ref = *targets.picker_paint;
  const doc::Node* n = active_node(engine, ref.node);
  if (!n) return std::nullopt;
  const doc::Paint* paint = paint_at(*n, ref.fill, ref.index);
  if (!paint) return std::nullopt;
  const auto* g = std::get_if<doc::Gradient>(&paint->kind);
  if (!g) return std::nullopt;
  return GradientTarget{ref, *g};
}

std::optional<CropTarget> image_crop_target(const engine::Engine& engine, const HandleTargets& targets) {
  if (!targets.picker_paint) return std::nullopt;
  const PaintEditRef& ref = *targets.picker_paint;
  const engine::OpenDoc* tab = engine.active_tab();
  const doc::Node* n = active_node(engine, ref.node);
  if (!tab || !n) return std::nullopt;
  const doc::Paint* paint = paint_at(*n, ref.fill, ref.index);
  if (!paint) return std::nullopt;
  const auto* image = std::get_if<doc::ImagePaint>(&paint->kind);
  if (!image || image->scale_mode != doc::ScaleMode::Crop) return std::nullopt;
  const auto stored = tab->document->images.find(image->image);
  if (stored == tab->document->images.end()) return std::nullopt;
  const geom::Transform t =
      doc::image_crop_transform(*image, stored->second.width, stored->second.height, n->width, n->height);
  if (!(t.a != 0 && t.d != 0)) return std::nullopt;
  return CropTarget{ref, -t.e / t.a, -t.f / t.d, (1 - t.e) / t.a, (1 - t.f) / t.d};
}

std::optional<BlurTarget> progressive_blur_target(const engine::Engine& engine, const HandleTargets& targets) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!targets.design_tab || !tab || tab->selection.size() != 1) return std::nullopt;
  const doc::Node* n = tab->document->node(tab->selection[0]);
  if (!n) return std::nullopt;
  for (std::size_t i = 0; i < n->cold().effects.size(); ++i) {
    const doc::Effect& e = n->cold().effects[i];
    const doc::Blur* blur = nullptr;
    if (const auto* l = std::get_if<doc::LayerBlur>(&e.kind)) blur = l;
    if (const auto* b = std::get_if<doc::BackgroundBlur>(&e.kind)) blur = b;
    if (!e.visible || !blur || blur->blur_type != doc::BlurType::Progressive) continue;
    if (!targets.effect_row_open || !targets.effect_row_open(n->id, i)) continue;
    return BlurTarget{n->id, i, e};
  }
  return std::nullopt;
}

HandleFrame canvas_handles(engine::Engine& engine, WidgetMemory& memory, const Rect& canvas,
                           const HandleInput& in, const HandleTargets& targets) {
  const CanvasContext ctx = mapping(engine, canvas);
  auto finish = [&] {
    (void)engine::finish_gesture(engine);
    memory.remove<HandleDrag>(drag_id());
  };
  if (const auto drag = memory.get<HandleDrag>(drag_id())) {
    if (in.down || in.released) {
      // A release brings the pointer's last position: moves and release
      // that came in one frame still end the drag where the pointer ended.
      {
        std::visit(
            [&](const auto& d) {
              using T = std::decay_t<decltype(d)>;
              if constexpr (std::is_same_v<T, HandleDrag::Gradient>) gradient_step(engine, ctx, d, in.pointer);
              if constexpr (std::is_same_v<T, HandleDrag::Blur>) blur_step(engine, ctx, d, in.pointer);
              if constexpr (std::is_same_v<T, HandleDrag::Crop>) crop_step(engine, ctx, d, in.pointer, in.shift);
              if constexpr (std::is_same_v<T, HandleDrag::Padding>) padding_step(engine, d, in.pointer, in.shift);
              if constexpr (std::is_same_v<T, HandleDrag::Gap>) gap_step(engine, d, in.pointer);
            },
            drag->value);
      }
      if (in.released || !in.down) finish();
      return {true, HandleCursor::Grabbing};
    }
    finish();
    return {true, HandleCursor::None};
  }
  if (auto gradient = editing_paint_target(engine, targets)) return gradient_branch(engine, memory, ctx, *gradient, in);
  if (auto blur = progressive_blur_target(engine, targets)) {
    if (auto taken = blur_branch(engine, memory, ctx, *blur, in)) return *taken;
  }
  if (auto crop = image_crop_target(engine, targets)) return crop_branch(engine, memory, ctx, *crop, in);
  return layout_branch(engine, memory, ctx, targets, in);
}

}  // namespace sketvane::ui
