#include "geom/path_boolean.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>
#include <vector>

#include "geom/clipper_grid_p.hpp"
#include "geom/flatten.hpp"

namespace sketvane::geom {
namespace detail {

bool flatten_polygons(const BezierPath& path, double tol, std::size_t& budget, std::vector<Polygon>& out) {
  Polygon cur;
  Point pen{0, 0};
  Point start{0, 0};
  auto flush = [&] {
    if (cur.size() >= 3) out.push_back(std::move(cur));
    cur.clear();
  };
  const bool within = flatten(path, tol, [&](const PathEl& el) {
    if (const auto* m = std::get_if<MoveTo>(&el)) {
      flush();
      start = pen = m->p;
      return true;
    }
    if (const auto* l = std::get_if<LineTo>(&el)) {
      if (budget == 0) return false;
      --budget;
      if (cur.empty()) cur.push_back(pen);
      cur.push_back(l->p);
      pen = l->p;
      return true;
    }
    flush();
    pen = start;
    return true;
  });
  if (!within) return false;
  flush();
  return true;
}

double max_abs(const std::vector<Polygon>& polys, double m) {
  for (const Polygon& poly : polys) {
    for (const Point& p : poly) m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
  }
  return m;
}

ClipperLib::Paths to_clipper(const std::vector<Polygon>& polys, double scale) {
  ClipperLib::Paths out;
  out.reserve(polys.size());
  for (const Polygon& poly : polys) {
    ClipperLib::Path p;
    p.reserve(poly.size());
    for (const Point& q : poly) {
      p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(q.x * scale)),
                     static_cast<ClipperLib::cInt>(std::llround(q.y * scale)));
    }
    out.push_back(std::move(p));
  }
  return out;
}

double grid_scale(double max_coordinate) {
  // The integer grid keeps coordinates inside the fast 30-bit range of the
  // clipper: about a millionth of a unit for everyday documents, coarser
  // only for coordinates beyond a thousand units' reach of a billion.
  return max_coordinate > 0 ? std::min(1e6, 1.0e9 / max_coordinate) : 1e6;
}

}  // namespace detail

namespace {

using detail::Polygon;
using detail::kUnusable;
using detail::kTooComplex;
using detail::kFailed;

struct Prepared {
  std::vector<Polygon> a;
  std::vector<Polygon> b;
  double scale = 1;
};

std::expected<Prepared, BooleanError> prepare(const BezierPath& a, const BezierPath* b, double tolerance) {
  if (!all_finite(a) || (b && !all_finite(*b))) return std::unexpected(BooleanError{kUnusable});
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = kBooleanTolerance;
  Prepared p;
  std::size_t budget = kBooleanPointBudget;
  if (!detail::flatten_polygons(a, tolerance, budget, p.a)) return std::unexpected(BooleanError{kTooComplex});
  if (b && !detail::flatten_polygons(*b, tolerance, budget, p.b))
    return std::unexpected(BooleanError{kTooComplex});
  p.scale = detail::grid_scale(detail::max_abs(p.b, detail::max_abs(p.a, 0.0)));
  return p;
}

ClipperLib::ClipType clip_type(BooleanOp op) {
  switch (op) {
    case BooleanOp::Union: return ClipperLib::ctUnion;
    case BooleanOp::Intersect: return ClipperLib::ctIntersection;
    case BooleanOp::Difference: return ClipperLib::ctDifference;
    case BooleanOp::Xor: return ClipperLib::ctXor;
  }
  return ClipperLib::ctUnion;
}

std::expected<ClipperLib::Paths, BooleanError> run(const ClipperLib::Paths& a, const ClipperLib::Paths& b,
                                                   BooleanOp op, FillRule rule) {
  try {
    ClipperLib::Clipper clipper;
    // Polygons without area (flat or repeated points) are dropped as they
    // are added; when nothing is left the result is empty, which the clipper
    // would otherwise report as a failure.
    const bool any_a = clipper.AddPaths(a, ClipperLib::ptSubject, true);
    const bool any_b = clipper.AddPaths(b, ClipperLib::ptClip, true);
    if (!any_a && !any_b) return ClipperLib::Paths{};
    ClipperLib::Paths solution;
    if (!clipper.Execute(clip_type(op), solution, detail::fill_type(rule), detail::fill_type(rule))) {
      return std::unexpected(BooleanError{kFailed});
    }
    return solution;
  } catch (const std::exception&) {
    return std::unexpected(BooleanError{kFailed});
  }
}

// The solution back in path units, each polygon of at least 3 points a
// closed subpath. `reach` (when given) learns the largest absolute
// coordinate and the number of lines, as flattening the path would count.
struct Reach {
  double max_abs = 0;
  std::size_t lines = 0;
};
BezierPath from_grid(const ClipperLib::Paths& solution, double scale, Reach* reach) {
  BezierPath out;
  const double inv = 1.0 / scale;
  double m = 0;
  std::size_t lines = 0;
  for (const ClipperLib::Path& poly : solution) {
    if (poly.size() < 3) continue;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Point p{static_cast<double>(poly[i].X) * inv, static_cast<double>(poly[i].Y) * inv};
      if (i == 0) {
        out.move_to(p);
      } else {
        out.line_to(p);
      }
      m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
    }
    out.close_path();
    lines += poly.size() - 1;
  }
  if (reach) *reach = {m, lines};
  return out;
}

}  // namespace

std::expected<BezierPath, BooleanError> path_boolean(const BezierPath& a, const BezierPath& b, BooleanOp op,
                                                     FillRule rule, double tolerance) {
  auto prepared = prepare(a, &b, tolerance);
  if (!prepared) return std::unexpected(prepared.error());
  auto solution = run(detail::to_clipper(prepared->a, prepared->scale), detail::to_clipper(prepared->b, prepared->scale),
                      op, rule);
  if (!solution) return std::unexpected(solution.error());
  return from_grid(*solution, prepared->scale, nullptr);
}

struct BooleanChain::Grid {
  ClipperLib::Paths polys;  // every one of at least 3 points, as path_ holds them
  double scale = 1;
  double max_abs = 0;     // of path_'s coordinates
  std::size_t lines = 0;  // path_'s lines, as flattening counts them
};

BooleanChain::BooleanChain(BezierPath start) : path_(std::move(start)) {}
BooleanChain::BooleanChain(BooleanChain&&) noexcept = default;
BooleanChain& BooleanChain::operator=(BooleanChain&&) noexcept = default;
BooleanChain::~BooleanChain() = default;

std::optional<BooleanError> BooleanChain::apply(const BezierPath& operand, BooleanOp op, FillRule rule,
                                                double tolerance) {
  std::optional<ClipperLib::Paths> fresh;  // the path so far, put on the grid anew
  std::vector<Polygon> b;
  double scale = 1;
  if (grid_) {
    // The checks and the scale path_boolean would come to: path_ is finite
    // and flattens into grid_'s polygons, line for line. At the same scale
    // its coordinates also round back onto grid_'s points: a coordinate
    // times 1/scale times scale is off by a few ulps of at most 10^9, far
    // below half a grid unit.
    if (!all_finite(operand)) return BooleanError{kUnusable};
    if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = kBooleanTolerance;
    if (grid_->lines > kBooleanPointBudget) return BooleanError{kTooComplex};
    std::size_t budget = kBooleanPointBudget - grid_->lines;
    if (!detail::flatten_polygons(operand, tolerance, budget, b)) return BooleanError{kTooComplex};
    scale = detail::grid_scale(detail::max_abs(b, grid_->max_abs));
  }
  if (!grid_ || scale != grid_->scale) {
    auto prepared = prepare(path_, &operand, tolerance);
    if (!prepared) return prepared.error();
    fresh = detail::to_clipper(prepared->a, prepared->scale);
    b = std::move(prepared->b);
    scale = prepared->scale;
  }
  auto solution = run(fresh ? *fresh : grid_->polys, detail::to_clipper(b, scale), op, rule);
  if (!solution) return solution.error();
  auto grid = std::make_unique<Grid>();
  grid->scale = scale;
  Reach reach;
  path_ = from_grid(*solution, scale, &reach);
  grid->max_abs = reach.max_abs;
  grid->lines = reach.lines;
  std::erase_if(*solution, [](const ClipperLib::Path& poly) { return poly.size() < 3; });
  grid->polys = std::move(*solution);
  grid_ = std::move(grid);
  return std::nullopt;
}

std::expected<double, BooleanError> filled_area(const BezierPath& path, FillRule rule, double tolerance) {
  auto prepared = prepare(path, nullptr, tolerance);
  if (!prepared) return std::unexpected(prepared.error());
  auto solution = run(detail::to_clipper(prepared->a, prepared->scale), {}, BooleanOp::Union, rule);
  if (!solution) return std::unexpected(solution.error());
  double area = 0;
  for (const ClipperLib::Path& poly : *solution) area += ClipperLib::Area(poly);
  return std::fabs(area) / (prepared->scale * prepared->scale);
}

}  // namespace sketvane::geom
