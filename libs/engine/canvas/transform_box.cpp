/*
 * Works out the box around a selection and answers questions about its handles, without changing
 * the document. A selection is cut down to its topmost layers, then one template picks the box: a
 * lone layer keeps its own axes, layers sharing a rotation get a box turned with them, and other
 * groups get a level one. The template reads layers through two adapters, one asking the document
 * on each call and one over facts the caller already holds, so both entry points follow the same
 * rules. The corner numbering set by `corners` is also the one the point list, cursor angles and
 * resize indices use.
 */
#include "engine/canvas/transform_box.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/corner_handles.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

// In radians, about 0.006 of a degree. It absorbs rounding both between layers and against the
// page axes.
constexpr double kSameAngle = 1e-4;
constexpr double kDegrees = 180 / std::numbers::pi;

using geom::distance;
using geom::dot;

// The topmost layers of a selection, each fact looked up when asked.
struct LookedUp {
  const doc::Document& d;
  std::span<const NodeId> ids;
  std::size_t size() const { return ids.size(); }
  const doc::Node* node(std::size_t i) const { return d.node(ids[i]); }
  geom::Transform world(std::size_t i) const { return doc::world_transform(d, ids[i]); }
  std::optional<geom::Bounds> bounds(std::size_t i) const { return doc::world_bounds(d, ids[i]); }
};

// The same facts, found before.
struct Found {
  std::span<const BoxedLayer> top;
  std::size_t size() const { return top.size(); }
  const doc::Node* node(std::size_t i) const { return top[i].node; }
  // Dereferenced unchecked, as are the bounds: both pointers must be set even for a layer whose
  // `node` is null.
  const geom::Transform& world(std::size_t i) const { return *top[i].world; }
  const std::optional<geom::Bounds>& bounds(std::size_t i) const { return *top[i].bounds; }
};

template <class Top>
std::optional<TransformBox> level_box(const Top& top) {
  std::optional<geom::Bounds> all;
  for (std::size_t i = 0; i < top.size(); ++i) all = geom::unite(all, top.bounds(i));
  if (!all) return std::nullopt;
  return TransformBox{{1, 0}, {0, 1}, {all->x0, all->y0}, all->width(), all->height()};
}

template <class Top>
double x_axis_angle(const Top& top, std::size_t i) {
  const geom::Transform t = top.world(i);
  return std::atan2(t.b, t.a);
}

// The box of layers sharing the rotation θ (modulo a half turn).
template <class Top>
std::optional<TransformBox> turned_box(const Top& top, double theta) {
  const double cs = std::cos(theta), sn = std::sin(theta);
  const geom::Transform back{cs, -sn, sn, cs, 0, 0};  // R⁻¹
  std::optional<geom::Bounds> all;
  for (std::size_t i = 0; i < top.size(); ++i) {
    const doc::Node* n = top.node(i);
    if (!n) continue;
    // Turning the page by −θ makes the layers' x axes run level, so plain bounds fit them closely.
    // An x axis half a turn off still runs level, which is why the angles need only agree modulo
    // π.
    const geom::Transform t = geom::affine_mul(back, top.world(i));
    all = geom::unite(all, geom::transformed_rect_bounds(t, geom::Bounds{0, 0, n->width, n->height}));
  }
  if (!all) return std::nullopt;
  // The minimum corner was found in the turned frame, so it is rotated by θ back onto the page;
  // width and height don't change under rotation.
  const geom::Point origin{cs * all->x0 - sn * all->y0, sn * all->x0 + cs * all->y0};
  return TransformBox{{cs, sn}, {-sn, cs}, origin, all->width(), all->height()};
}

template <class Top>
std::optional<TransformBox> box_of_topmost(const Top& top) {
  if (top.size() == 0) return std::nullopt;
  if (top.size() == 1) {
    const doc::Node* n = top.node(0);
    if (!n) return std::nullopt;
    // A lone layer's transform is taken as it is: scale and skew stay in the axes, width and
    // height in the layer's own units. There is no angle test, so one layer at 90° keeps its
    // turned axes where two would get a level box.
    const geom::Transform w = top.world(0);
    return TransformBox{{w.a, w.b}, {w.c, w.d}, {w.e, w.f}, n->width, n->height};
  }
  const double theta = x_axis_angle(top, 0);
  const double quarter = std::numbers::pi / 2;
  if (!std::isfinite(theta) || std::abs(theta - std::round(theta / quarter) * quarter) < kSameAngle)
    return level_box(top);
  for (std::size_t i = 1; i < top.size(); ++i) {
    if (!top.node(i)) continue;  // a missing layer contributes nothing
    // `fmod` keeps the sign of its first operand, so negative remainders are shifted up by π. For
    // 30° and 210° the second angle reads as −150°, the difference is −180° and the remainder 0.
    double delta = std::fmod(x_axis_angle(top, i) - theta, std::numbers::pi);
    if (delta < 0) delta += std::numbers::pi;
    // Rounding can leave equal directions just above 0 or just below π, so the nearer end counts.
    // The negated `<` also sends a NaN angle to the level box.
    if (!(std::min(delta, std::numbers::pi - delta) < kSameAngle)) return level_box(top);
  }
  return turned_box(top, theta);
}

}  // namespace

std::array<geom::Point, 4> TransformBox::corners() const {
  const geom::Point p1{origin.x + width * x_axis.x, origin.y + width * x_axis.y};
  return {origin, p1, geom::Point{p1.x + height * y_axis.x, p1.y + height * y_axis.y},
          geom::Point{origin.x + height * y_axis.x, origin.y + height * y_axis.y}};
}

std::optional<std::array<geom::Point, 9>> selection_box_points(const doc::Document& d, std::span<const NodeId> ids) {
  const std::optional<TransformBox> box = oriented_selection_box(d, ids);
  if (!box) return std::nullopt;
  const std::array<geom::Point, 4> c = box->corners();
  std::array<geom::Point, 9> points{};
  for (std::size_t i = 0; i < 4; ++i) {
    points[i] = c[i];
    points[4 + i] = (c[i] + c[(i + 1) % 4]) * 0.5;
  }
  points[8] = (c[0] + c[2]) * 0.5;
  return points;
}

std::optional<TransformBox> oriented_selection_box(const doc::Document& d, std::span<const NodeId> ids) {
  const std::vector<NodeId> top = topmost_ids(d, ids);
  return box_of_topmost(LookedUp{d, top});
}

std::optional<TransformBox> oriented_box_of_topmost(std::span<const BoxedLayer> top) {
  return box_of_topmost(Found{top});
}

bool node_is_locked(const doc::Document& d, NodeId id) {
  if (const doc::Node* n = d.node(id); n && n->locked) return true;
  for (NodeId up : doc::ancestor_ids(d, id)) {
    const doc::Node* n = d.node(up);
    if (n && n->locked) return true;
  }
  return false;
}

TransformHandle transform_handle_at(const doc::Document& d, std::span<const NodeId> ids, double x, double y,
                                    double zoom) {
  if (ids.empty()) return {};
  // Checks the ids as given, before nested ones are dropped, so a locked layer listed beside its
  // group still blocks the handles of the whole selection.
  for (NodeId id : ids)
    if (node_is_locked(d, id)) return {};
  const std::optional<TransformBox> box = oriented_selection_box(d, ids);
  if (!box) return {};
  const doc::Node* only = ids.size() == 1 ? d.node(ids[0]) : nullptr;
  return transform_handle_hit(box->corners(), x, y, zoom, only && only->is(doc::NodeType::Line));
}


Cursor handle_angle(const std::array<geom::Point, 4>& p, std::uint8_t kind, std::uint8_t index) {
  // An index past 3 gives the point (0, 0) instead of reading beyond the array.
  auto corner = [&](std::size_t i) { return i <= 3 ? p[i] : geom::Point{0, 0}; };
  auto degrees = [](geom::Point from, geom::Point to) { return std::atan2(to.y - from.y, to.x - from.x) * kDegrees; };
  if (kind == TransformHandle::kCorner) return {Cursor::Resize{degrees(corner(index), p[(index % 4) ^ 2])}};
  // The edge runs from its corner to the next, and 90 more gives the direction across it. The sum
  // isn't wrapped: the bottom edge of a level box gives 180 + 90 = 270.
  if (kind == TransformHandle::kEdge) return {Cursor::Resize{degrees(corner(index), p[(index + 1) % 4]) + 90}};
  const geom::Point centre{(p[0].x + p[1].x + p[2].x + p[3].x) / 4, (p[0].y + p[1].y + p[2].y + p[3].y) / 4};
  return {Cursor::Rotate{degrees(centre, corner(index))}};
}

ResizedBox resize_axis(std::uint8_t kind, std::uint8_t index, double px, double py, double w, double h,
                       bool keep_proportions, bool from_centre) {
  // The side opposite the dragged one stays put, or mirrors the pointer about the centre: with w =
  // 100, px = 150 puts the left side at −50.
  const double far_x = from_centre ? w - px : w, far_y = from_centre ? h - py : h;
  const double near_x = from_centre ? w - px : 0, near_y = from_centre ? h - py : 0;
  const bool corner = kind == TransformHandle::kCorner && index < 4;
  const bool edge = kind == TransformHandle::kEdge && index < 4;
  ResizedBox free{0, 0, w, h};
  if (corner) {
    const bool left = index == 0 || index == 3, top = index == 0 || index == 1;
    free.x0 = left ? px : near_x;
    free.x1 = left ? far_x : px;
    free.y0 = top ? py : near_y;
    free.y1 = top ? far_y : py;
  } else if (edge) {
    if (index == 0) free = {0, py, w, far_y};
    if (index == 1) free = {near_x, 0, px, h};
    if (index == 2) free = {0, near_y, w, py};
    if (index == 3) free = {px, 0, far_x, h};
  }
  // The scales divide by w and h, so a side that is zero, tiny or NaN gives up the proportions.
  // Leaving here for other kinds and indices also keeps the anchor lookups below in range.
  if (!keep_proportions || !(w > 1e-9) || !(h > 1e-9) || (!corner && !edge)) return free;
  const double sx = (free.x1 - free.x0) / w, sy = (free.y1 - free.y0) / h;
  double s = sx;
  // The larger change wins by magnitude but keeps its sign, so a box dragged past its anchor still
  // flips.
  if (corner) s = std::abs(sx) > std::abs(sy) ? sx : sy;
  if (edge && (index == 0 || index == 2)) s = sy;
  static constexpr std::array<std::array<double, 2>, 4> kCornerAnchor{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}};
  static constexpr std::array<std::array<double, 2>, 4> kEdgeAnchor{{{0.5, 1}, {0, 0.5}, {0.5, 0}, {1, 0.5}}};
  const auto& unit = from_centre ? std::array<double, 2>{0.5, 0.5} : corner ? kCornerAnchor[index] : kEdgeAnchor[index];
  const double ax = unit[0] * w, ay = unit[1] * h;
  // Each side's distance from the anchor is multiplied by s. Dragging the bottom edge of a 100×50
  // box to y = 100 gives s = 2 about (50, 0), so x runs from −50 to 150.
  return {ax - ax * s, ay - ay * s, ax + (w - ax) * s, ay + (h - ay) * s};
}

std::optional<ShapeDragHint> find_handle(const doc::Document& d, NodeId layer, std::uint8_t kind,
                                         std::uint64_t corner, double zoom) {
  if (kind > 1) return std::nullopt;
  const ShapeHandle target = kind == 0 ? ShapeHandle{ShapeHandle::Radius{corner}} : ShapeHandle{ShapeHandle::Ratio{}};
  // This lookup doesn't depend on zoom; a handle not shown at the current zoom is ruled out by the
  // search below.
  const std::optional<double> value = corner_handle_value(d, layer, target);
  if (!value) return std::nullopt;
  const NodeId one[] = {layer};
  for (const CornerHandle& h : corner_handles(d, one, zoom)) {
    if (h.target == target) return ShapeDragHint{h.target, *value, h.position};
  }
  return std::nullopt;
}

}  // namespace sketvane::engine
