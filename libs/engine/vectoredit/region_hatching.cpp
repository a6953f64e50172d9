/*
 * Draws diagonal stripes over the highlighted regions of the edited vector layer and finds the
 * region under the pointer. For the stripes, each region's outline is mapped to the screen and
 * flattened, a grid of parallel lines is laid over its visible box, and every line is cut down to
 * the parts inside the fill. The grid hangs on the layer's origin, so stripes of neighbouring
 * regions line up and move with the layer. The hover test works the other way round: it brings the
 * pointer into layer units and gives way to points and segments close by.
 */
#include "engine/vectoredit/region_hatching.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "doc/tree/geometry.hpp"
#include "doc/vector/vector_corners.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/vector_session.hpp"
#include "geom/flatten.hpp"
#include "geom/segment.hpp"

namespace sketvane::engine::vectoredit {

using geom::Point;

namespace {

constexpr double kBaseSpacing = 8;       // screen points at each power-of-two zoom
constexpr double kFlattenTolerance = 0.225;  // screen units
// Upper limit on the index range of one grid; a grid beyond it is dropped whole, not thinned out.
constexpr std::int64_t kMaxSteps = 20'000;
constexpr double kHalfRoot = std::numbers::sqrt2 / 2;

// The path's subpaths as closed polylines of at least three points.
std::vector<std::vector<Point>> closed_polylines(const geom::BezierPath& path) {
  // The closing edge is not stored: clip_segment_to_fill joins the last point to the first. An
  // open subpath is therefore treated as closed, and one with fewer than three points is dropped
  // because it encloses no area.
  std::vector<std::vector<Point>> out;
  std::vector<Point> current;
  const auto finish = [&] {
    if (current.size() >= 3) out.push_back(std::move(current));
    current.clear();
  };
  geom::flatten(path, kFlattenTolerance, [&](const geom::PathEl& el) {
    if (const auto* move = std::get_if<geom::MoveTo>(&el)) {
      finish();
      current.push_back(move->p);
    } else if (const auto* line = std::get_if<geom::LineTo>(&el)) {
      current.push_back(line->p);
    } else if (std::holds_alternative<geom::ClosePath>(el)) {
      finish();
    }
    return true;
  });
  // Collects the last subpath when the path ends without a close.
  finish();
  return out;
}

// Zero, subnormal, infinite and NaN values fail isnormal, so a scale that passes can be divided
// by.
bool positive_normal(double v) { return std::isnormal(v) && v > 0; }

}  // namespace

std::vector<std::uint64_t> highlighted_regions(const VectorEditSession& session, bool suppress_hover) {
  std::vector<std::uint64_t> out = session.regions;
  if (session.region_hover && !suppress_hover) out.push_back(*session.region_hover);
  // unique drops only adjacent repeats, hence the sort: regions {3, 1} with 3 hovered become {3,
  // 1, 3}, then {1, 3}.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<HatchSegment> vector_region_hatching(const Engine& engine, const geom::Transform& view,
                                                 const std::optional<geom::Bounds>& clip) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return {};
  const VectorEditSession& session = *tab->edit.vector_edit;
  // The hovered region is left out while a pointer drag is going on; the selected ones stay.
  const std::vector<std::uint64_t> regions = highlighted_regions(session, pointer_drag_active(engine));
  return region_hatching(*tab->document, session, regions, view, clip);
}

std::vector<HatchSegment> region_hatching(const doc::Document& document, const VectorEditSession& session,
                                          std::span<const std::uint64_t> regions, const geom::Transform& view,
                                          const std::optional<geom::Bounds>& clip) {
  // The square root of the determinant is the view's mean scale, which also holds for a rotated or
  // mirrored view.
  const double z = std::sqrt(std::abs(view.a * view.d - view.b * view.c));
  if (!positive_normal(z) || !std::isfinite(z) || regions.empty()) return {};
  // Within a power-of-two step the stripes scale with the content; at each
  // step their density starts again.
  const double step = std::clamp(std::round(std::log2(z)), -1000.0, 1000.0);
  // At z = 3 the step is round(1.58) = 2 and the spacing 8 * 3 / 4 = 6. Inside the clamped range
  // the spacing stays between about 5.7 and 11.3 screen units.
  const double spacing = kBaseSpacing * z / std::exp2(step);
  if (!(spacing > 0) || !std::isfinite(spacing)) return {};
  const doc::VectorNetwork* own = vector_network_of(document, session.id);
  if (!own) return {};
  const std::optional<doc::VectorNetwork> rounded = doc::with_rounded_corners(*own);
  // Refers into rounded when corners were rounded, so rounded must outlive it. Region indices
  // below are checked against this network.
  const doc::VectorNetwork& network = rounded ? *rounded : *own;
  const geom::Transform m = geom::affine_mul(view, doc::world_transform(document, session.id));
  const Point anchor = m.apply({0, 0});
  const Point direction{kHalfRoot, -kHalfRoot};

  std::vector<HatchSegment> out;
  std::vector<std::uint64_t> done;
  for (std::uint64_t r : regions) {
    if (r >= network.regions.size() || std::find(done.begin(), done.end(), r) != done.end()) continue;
    done.push_back(r);
    const std::optional<geom::BezierPath> local = doc::region_path(network, r);
    if (!local) continue;
    // Mapped before flattening, so that the tolerance is measured in screen units at every zoom.
    const geom::BezierPath screen = geom::map_points(*local, [&](Point p) { return m.apply(p); });
    const std::vector<std::vector<Point>> polylines = closed_polylines(screen);
    std::optional<geom::Bounds> box = geom::path_bounding_box(screen);
    if (!box) continue;
    // Limits how many lines are laid, not how long the pieces are: those are cut by the region
    // alone and may run past the clip. A box from 0 to 50 against a clip from 80 to 200 gives 80
    // to 50, a negative width, and is skipped below.
    if (clip) *box = {std::max(box->x0, clip->x0), std::max(box->y0, clip->y0), std::min(box->x1, clip->x1),
                      std::min(box->y1, clip->y1)};
    if (!(box->width() > 0) || !(box->height() > 0)) continue;
    const bool even_odd = network.regions[r].winding == doc::Winding::EvenOdd;
    const Point centre{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
    for (const HatchLine& line : hatch_lines(*box, anchor, direction, spacing)) {
      const Point mid{(line.x0 + line.x1) / 2, (line.y0 + line.y1) / 2};
      // Long enough to cross the whole box.
      const double h = geom::distance(mid, centre) + std::hypot(box->width(), box->height()) + spacing;
      const HatchSegment across{mid.x - h * direction.x, mid.y - h * direction.y, mid.x + h * direction.x,
                                mid.y + h * direction.y};
      for (const HatchSegment& piece : clip_segment_to_fill(polylines, across, even_odd)) out.push_back(piece);
    }
  }
  return out;
}

// Line k lies at k * spacing from the anchor, measured across the stripes, so k names the same
// stripe whatever the box. For a box from (0, 0) to (20, 20), the anchor at (0, 0), the diagonal
// direction and spacing 8, the corners project to 0 and 28.28, which gives k = 0 to 4.
std::vector<HatchLine> hatch_lines(const geom::Bounds& box, Point anchor, Point direction, double spacing) {
  const bool finite = std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) &&
                      std::isfinite(box.y1) && geom::is_finite(anchor) && geom::is_finite(direction) &&
                      std::isfinite(spacing);
  const double length = geom::length(direction);
  if (!finite || !(spacing > 0) || !(length > 1e-12) || box.width() < 0 || box.height() < 0) return {};
  const Point d = direction / length;
  const Point n{-d.y, d.x};
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (Point corner : {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x1, box.y1}, Point{box.x0, box.y1}}) {
    const double p = geom::dot(corner - anchor, n);
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  const double kmin = std::floor(lo / spacing);
  const double kmax = std::ceil(hi / spacing);
  if (!std::isfinite(kmin) || !std::isfinite(kmax) || kmax - kmin > kMaxSteps) return {};
  const double half = std::max(std::hypot(box.width(), box.height()), spacing);
  const Point c{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  const double j = geom::dot(c - anchor, n);
  std::vector<HatchLine> out;
  out.reserve(static_cast<std::size_t>(kmax - kmin) + 1);
  for (auto k = static_cast<std::int64_t>(kmin); k <= static_cast<std::int64_t>(kmax); ++k) {
    const Point q = c + n * (spacing * static_cast<double>(k) - j);
    out.push_back({q.x - half * d.x, q.y - half * d.y, q.x + half * d.x, q.y + half * d.y, k});
  }
  return out;
}

// Crossings are taken on the endless line through the segment, with t = 0 at its start and 1 at
// its end. Those before the start must be kept: they tell whether the segment begins inside the
// fill.
std::vector<HatchSegment> clip_segment_to_fill(std::span<const std::vector<Point>> polylines,
                                               const HatchSegment& segment, bool even_odd) {
  const Point p0{segment.x0, segment.y0};
  const Point d{segment.x1 - segment.x0, segment.y1 - segment.y0};
  const double dd = geom::dot(d, d);
  if (!(dd > 1e-18) || !std::isfinite(dd)) return {};
  const Point u = Point{-d.y, d.x} / std::sqrt(dd);
  std::vector<std::pair<double, int>> crossings;
  for (const std::vector<Point>& line : polylines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Point a = line[i];
      const Point b = line[(i + 1) % line.size()];
      const double da = geom::dot(a - p0, u);
      const double db = geom::dot(b - p0, u);
      // Zero counts as the lower side, so an outline passing through the line at a vertex is
      // counted once: distances -2, 0, 3 give one upward crossing, on the second edge. An edge
      // lying on the line gives none.
      const bool up = da <= 0 && db > 0;
      const bool down = da > 0 && db <= 0;
      if (!up && !down) continue;
      // The ends lie on different sides, so da - db is not zero: -2 and 6 give -2 / -8 = 0.25 of
      // the edge.
      const Point at = a + (b - a) * (da / (da - db));
      const double t = geom::dot(at - p0, d) / dd;
      if (std::isfinite(t)) crossings.emplace_back(t, up ? 1 : -1);
    }
  }
  std::sort(crossings.begin(), crossings.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<HatchSegment> out;
  int winding = 0;
  double previous = 0;
  for (const auto& [t, count] : crossings) {
    // Uses the winding before this crossing, so it describes the span from previous to t. With
    // upward crossings at -0.2 and 0.4 and downward ones at 0.7 and 1.3, even-odd keeps 0 to 0.4
    // and 0.7 to 1; nonzero also keeps the middle, as three touching pieces.
    const bool inside = even_odd ? (winding % 2 != 0) : winding != 0;
    const double start = std::clamp(previous, 0.0, 1.0);
    const double end = std::clamp(t, 0.0, 1.0);
    if (inside && end > start) out.push_back({p0.x + d.x * start, p0.y + d.y * start, p0.x + d.x * end, p0.y + d.y * end});
    winding += count;
    previous = t;
  }
  return out;
}

std::optional<std::uint64_t> hovered_region(const doc::Document& document, const VectorEditSession& session,
                                            double x, double y, double zoom) {
  if (!positive_normal(zoom) || !std::isfinite(zoom)) return std::nullopt;
  const doc::Node* layer = document.node(session.id);
  const doc::VectorNetwork* network = vector_network_of(document, session.id);
  if (!layer || !network || network->regions.empty()) return std::nullopt;
  // Regions only show when the layer is filled.
  if (std::none_of(layer->fills.begin(), layer->fills.end(), [](const doc::Paint& p) { return p.visible; }))
    return std::nullopt;
  const geom::Transform w = doc::world_transform(document, session.id);
  const Point local = geom::affine_inverse(w).apply({x, y});
  if (!geom::is_finite(local)) return std::nullopt;
  // One screen unit in layer units: at zoom 2 and layer scale 1 it is 0.5, so a point claims the
  // pointer within 1.75. The floor keeps a layer scaled to nothing from dividing by zero.
  const double px = 1 / zoom / std::max(std::sqrt(std::abs(w.a * w.d - w.b * w.c)), 1e-9);
  // Points and then segments take precedence over the area.
  for (const doc::Vertex& v : network->vertices)
    if (geom::distance({v.x, v.y}, local) <= 3.5 * px) return std::nullopt;
  const double reach = 2 * px;
  for (const doc::Segment& s : network->segments) {
    if (s.a >= network->vertices.size() || s.b >= network->vertices.size()) continue;
    const Point a{network->vertices[s.a].x, network->vertices[s.a].y};
    const Point b{network->vertices[s.b].x, network->vertices[s.b].y};
    // Tangents are stored relative to their end points, so they are added to get the control
    // points.
    const geom::CubicSegment curve{a, a + s.ta, b + s.tb, b};
    if (geom::nearest(geom::PathSegment{curve}, local, 0.01).distance_sq <= reach * reach) return std::nullopt;
  }
  return doc::region_at(*network, local.x, local.y);
}

}  // namespace sketvane::engine::vectoredit
