#include "geom/path_boolean.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <span>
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
                                                   BooleanOp op, ClipperLib::PolyFillType a_fill,
                                                   ClipperLib::PolyFillType b_fill) {
  try {
    ClipperLib::Clipper clipper;
    // Polygons without area (flat or repeated points) are dropped as they
    // are added; when nothing is left the result is empty, which the clipper
    // would otherwise report as a failure.
    const bool any_a = clipper.AddPaths(a, ClipperLib::ptSubject, true);
    const bool any_b = clipper.AddPaths(b, ClipperLib::ptClip, true);
    if (!any_a && !any_b) return ClipperLib::Paths{};
    ClipperLib::Paths solution;
    if (!clipper.Execute(clip_type(op), solution, a_fill, b_fill)) {
      return std::unexpected(BooleanError{kFailed});
    }
    return solution;
  } catch (const std::exception&) {
    return std::unexpected(BooleanError{kFailed});
  }
}

std::expected<ClipperLib::Paths, BooleanError> run(const ClipperLib::Paths& a, const ClipperLib::Paths& b,
                                                   BooleanOp op, FillRule rule) {
  return run(a, b, op, detail::fill_type(rule), detail::fill_type(rule));
}

// The region the rings fill under the rule, as rings that wind once around
// it (their holes the other way).
std::expected<ClipperLib::Paths, BooleanError> region_of(const ClipperLib::Paths& rings, FillRule rule) {
  return run(rings, {}, BooleanOp::Union, rule);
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

  // A step's solution kept as the path so far, in `path` and on the grid.
  static std::unique_ptr<Grid> keep(ClipperLib::Paths solution, double scale, BezierPath& path) {
    auto grid = std::make_unique<Grid>();
    grid->scale = scale;
    Reach reach;
    path = from_grid(solution, scale, &reach);
    grid->max_abs = reach.max_abs;
    grid->lines = reach.lines;
    std::erase_if(solution, [](const ClipperLib::Path& poly) { return poly.size() < 3; });
    grid->polys = std::move(solution);
    return grid;
  }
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
  grid_ = Grid::keep(std::move(*solution), scale, path_);
  return std::nullopt;
}

std::optional<BooleanError> BooleanChain::apply_run(std::span<const BezierPath> operands, BooleanOp op,
                                                    FillRule rule, double tolerance, const ForEachIndex& each) {
  auto step_by_step = [&]() -> std::optional<BooleanError> {
    for (const BezierPath& operand : operands) {
      if (auto error = apply(operand, op, rule, tolerance)) return error;
    }
    return std::nullopt;
  };
  if (operands.size() < 2 || op == BooleanOp::Intersect) return step_by_step();
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = kBooleanTolerance;
  // The path so far and every operand flattened within one budget, as the
  // steps would check them in turn. When the run as a whole goes over it
  // the steps are taken one by one: their results may stay small enough
  // (a union of overlapping operands), and their errors are the reference.
  if (!grid_ && !all_finite(path_)) return BooleanError{kUnusable};
  std::size_t budget = kBooleanPointBudget;
  std::vector<Polygon> start;
  double reach = 0;
  if (grid_) {
    if (grid_->lines > budget) return step_by_step();
    budget -= grid_->lines;
    reach = grid_->max_abs;
  } else {
    if (!detail::flatten_polygons(path_, tolerance, budget, start)) return step_by_step();
    reach = detail::max_abs(start, 0.0);
  }
  std::vector<std::vector<Polygon>> flat(operands.size());
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (!all_finite(operands[i])) return BooleanError{kUnusable};
    if (!detail::flatten_polygons(operands[i], tolerance, budget, flat[i])) return step_by_step();
    reach = detail::max_abs(flat[i], reach);
  }
  const double scale = detail::grid_scale(reach);
  if (grid_ && scale != grid_->scale) {
    std::size_t again = kBooleanPointBudget;
    if (!detail::flatten_polygons(path_, tolerance, again, start)) return BooleanError{kTooComplex};
  }
  // Each operand counts where its own rule fills it, so the operands'
  // windings must not add up or cancel each other: each is first made its
  // filled region alone, whose outer rings wind once and holes run the
  // other way (winding 0 or 1 everywhere). Then one sweep of them all
  // gives the steps' set: their union under non-zero, the region covered
  // an odd number of times under even-odd. Even-odd operands excluded need
  // no such step: the parity of all their windings together is the same.
  const bool exclusive = op == BooleanOp::Xor;
  const bool regions = !exclusive || rule != FillRule::EvenOdd;
  std::vector<ClipperLib::Paths> rings(flat.size());
  std::vector<std::optional<BooleanError>> failed(flat.size());
  const auto make = [&](std::size_t i) {
    rings[i] = detail::to_clipper(flat[i], scale);
    if (!regions) return;
    auto region = region_of(rings[i], rule);
    if (region) {
      rings[i] = std::move(*region);
    } else {
      failed[i] = std::move(region.error());
    }
  };
  if (each && regions) {
    each(flat.size(), make);
  } else {
    for (std::size_t i = 0; i < flat.size(); ++i) make(i);
  }
  // The first operand's error in their order, as the steps would meet it.
  ClipperLib::Paths clip;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    if (failed[i]) return std::move(*failed[i]);
    clip.insert(clip.end(), std::make_move_iterator(rings[i].begin()), std::make_move_iterator(rings[i].end()));
  }
  // The path so far needs no such step: the clipper counts the windings of
  // its subject and of its clip apart, each under its own rule.
  const bool on_grid = grid_ && scale == grid_->scale;
  const ClipperLib::Paths fresh = on_grid ? ClipperLib::Paths{} : detail::to_clipper(start, scale);
  auto solution = run(on_grid ? grid_->polys : fresh, clip, op, detail::fill_type(rule),
                      exclusive ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
  if (!solution) return solution.error();
  grid_ = Grid::keep(std::move(*solution), scale, path_);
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
