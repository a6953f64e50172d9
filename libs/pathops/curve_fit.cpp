#include "pathops/curve_fit.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <tuple>
#include <vector>

#include "geom/flatten.hpp"
#include "geom/segment.hpp"

namespace sketvane::pathops {

namespace {

using geom::Point;

// Refitting samples every stretch of a path; a path that would take more
// samples than this is left as it is.
constexpr std::size_t kMaxFitPoints = std::size_t{1} << 20;

struct Cubic {
  Point p0, p1, p2, p3;
};

Point unit(Point v) {
  const double len = geom::length(v);
  return len > 0 ? v / len : Point{0, 0};
}

Point eval(const Cubic& c, double t) {
  const double s = 1 - t;
  return c.p0 * (s * s * s) + c.p1 * (3 * s * s * t) + c.p2 * (3 * s * t * t) + c.p3 * (t * t * t);
}
Point eval_d1(const Cubic& c, double t) {
  const double s = 1 - t;
  return (c.p1 - c.p0) * (3 * s * s) + (c.p2 - c.p1) * (6 * s * t) + (c.p3 - c.p2) * (3 * t * t);
}
Point eval_d2(const Cubic& c, double t) {
  return (c.p2 - c.p1 * 2 + c.p0) * (6 * (1 - t)) + (c.p3 - c.p2 * 2 + c.p1) * (6 * t);
}

// The cubic from pts[first] to pts[last] leaving along t0 and arriving
// along -t1 whose handle lengths minimise the squared distances at the
// parameters u (Schneider's least-squares step).
Cubic least_squares(std::span<const Point> pts, std::size_t first, std::size_t last, std::span<const double> u,
                    Point t0, Point t1) {
  const Point a = pts[first];
  const Point b = pts[last];
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const double t = u[i];
    const double s = 1 - t;
    const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    const Point v0 = t0 * b1;
    const Point v1 = t1 * b2;
    c00 += geom::dot(v0, v0);
    c01 += geom::dot(v0, v1);
    c11 += geom::dot(v1, v1);
    const Point rest = pts[first + i] - (a * (b0 + b1) + b * (b2 + b3));
    x0 += geom::dot(v0, rest);
    x1 += geom::dot(v1, rest);
  }
  const double det = c00 * c11 - c01 * c01;
  double alpha0 = 0, alpha1 = 0;
  if (std::abs(det) > 1e-12) {
    alpha0 = (x0 * c11 - c01 * x1) / det;
    alpha1 = (c00 * x1 - c01 * x0) / det;
  }
  const double chord = geom::distance(a, b);
  const double eps = 1e-6 * chord;
  // Handles that come out backwards or vanishing fall back to a third of
  // the chord, which never overshoots wildly.
  if (!std::isfinite(alpha0) || !std::isfinite(alpha1) || alpha0 < eps || alpha1 < eps) {
    alpha0 = alpha1 = chord / 3;
  }
  return {a, a + t0 * alpha0, b + t1 * alpha1, b};
}

// The largest distance of a point from the curve at its parameter, and
// the point's index.
std::pair<double, std::size_t> worst_point(std::span<const Point> pts, std::size_t first, const Cubic& c,
                                           std::span<const double> u) {
  double worst = 0;
  std::size_t at = first + u.size() / 2;
  for (std::size_t i = 1; i + 1 < u.size(); ++i) {
    const double d = geom::distance(eval(c, u[i]), pts[first + i]);
    if (d > worst) {
      worst = d;
      at = first + i;
    }
  }
  return {worst, at};
}

// One Newton step towards each point's nearest parameter.
void reparameterise(std::span<const Point> pts, std::size_t first, const Cubic& c, std::vector<double>& u) {
  for (std::size_t i = 1; i + 1 < u.size(); ++i) {
    const Point d = eval(c, u[i]) - pts[first + i];
    const Point d1 = eval_d1(c, u[i]);
    const Point d2 = eval_d2(c, u[i]);
    const double num = geom::dot(d, d1);
    const double den = geom::dot(d1, d1) + geom::dot(d, d2);
    if (std::abs(den) < 1e-12) continue;
    const double next = u[i] - num / den;
    if (std::isfinite(next)) u[i] = std::clamp(next, 0.0, 1.0);
  }
}

std::vector<double> chord_parameters(std::span<const Point> pts, std::size_t first, std::size_t last) {
  std::vector<double> u(last - first + 1, 0.0);
  for (std::size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + geom::distance(pts[i], pts[i - 1]);
  const double total = u.back();
  for (double& v : u) v = total > 0 ? v / total : 0;
  return u;
}

struct Piece {
  std::size_t first;
  std::size_t last;
  Point t0;  // leaving the first point
  Point t1;  // arriving at the last point, pointing back
};

// Where a piece that misses is cut in two: at its worst point, which suits
// a drawn stroke whose detail sits anywhere, or halfway along it, which
// cuts a smooth curve into even pieces (a circle into quarters).
enum class SplitAt { WorstPoint, Middle };

// The sample nearest halfway along the piece, strictly inside it.
std::size_t middle_point(std::size_t first, std::size_t last, std::span<const double> u) {
  std::size_t at = first + 1;
  while (at + 1 < last && u[at - first] < 0.5) ++at;
  return at;
}

// Fits pts[first..last] leaving along t0 and arriving along -t1 (both
// pointing into the run).
void fit_run(std::span<const Point> pts, std::size_t first, std::size_t last, Point t0, Point t1, double accuracy,
             SplitAt split, geom::BezierPath& out) {
  std::vector<Piece> stack{{first, last, t0, t1}};
  while (!stack.empty()) {
    const Piece p = stack.back();
    stack.pop_back();
    const double chord = geom::distance(pts[p.first], pts[p.last]);
    if (p.last == p.first + 1) {
      out.curve_to(pts[p.first] + p.t0 * (chord / 3), pts[p.last] + p.t1 * (chord / 3), pts[p.last]);
      continue;
    }
    std::vector<double> u = chord_parameters(pts, p.first, p.last);
    Cubic c = least_squares(pts, p.first, p.last, u, p.t0, p.t1);
    auto [worst, at] = worst_point(pts, p.first, c, u);
    // Close misses are worth a few reparameterisations before splitting. A
    // smooth curve's samples lie on a cubic that their chord parameters
    // only roughly find, so there every miss is worth them.
    const bool smooth = split == SplitAt::Middle;
    for (int i = 0; i < (smooth ? 8 : 4) && worst > accuracy && (smooth || worst < 4 * accuracy); ++i) {
      reparameterise(pts, p.first, c, u);
      c = least_squares(pts, p.first, p.last, u, p.t0, p.t1);
      std::tie(worst, at) = worst_point(pts, p.first, c, u);
    }
    if (worst <= accuracy) {
      out.curve_to(c.p1, c.p2, c.p3);
      continue;
    }
    if (split == SplitAt::Middle) at = middle_point(p.first, p.last, u);
    Point centre = unit(pts[at - 1] - pts[at + 1]);
    if (centre == Point{0, 0}) centre = unit(pts[at - 1] - pts[at]);
    // Right half first on the stack, so the left half is written first.
    stack.push_back({at, p.last, -centre, p.t1});
    stack.push_back({p.first, at, p.t0, centre});
  }
}

// The points without consecutive repeats; none when one is not finite.
std::optional<std::vector<Point>> distinct_points(std::span<const Point> points) {
  std::vector<Point> pts;
  pts.reserve(points.size());
  for (const Point& p : points) {
    if (!geom::is_finite(p)) return std::nullopt;
    if (pts.empty() || pts.back() != p) pts.push_back(p);
  }
  return pts;
}

// Appends the curves through pts (at least two distinct points, the first
// already written), split where the polyline turns back on itself. The ends
// leave along `start` and arrive along -`end` when those are given, else
// along the first and last chords.
void fit_points(std::span<const Point> pts, double accuracy, double angle_threshold, std::optional<Point> start,
                std::optional<Point> end, SplitAt split, geom::BezierPath& out) {
  std::size_t from = 0;
  Point leave = start.value_or(unit(pts[1] - pts[0]));
  for (std::size_t k = 1; k + 1 < pts.size(); ++k) {
    const Point back = unit(pts[k - 1] - pts[k]);
    const Point ahead = unit(pts[k + 1] - pts[k]);
    const double inner = std::acos(std::clamp(geom::dot(back, ahead), -1.0, 1.0));
    if (inner < angle_threshold) {
      fit_run(pts, from, k, leave, back, accuracy, split, out);
      from = k;
      leave = ahead;
    }
  }
  const std::size_t last = pts.size() - 1;
  fit_run(pts, from, last, leave, end.value_or(unit(pts[last - 1] - pts[last])), accuracy, split, out);
}

double sanitised_accuracy(double accuracy) { return accuracy > 0 && std::isfinite(accuracy) ? accuracy : 0.75; }

// ---- refitting a path ----

Point start_tangent(const geom::PathSegment& seg) {
  if (const auto* c = std::get_if<geom::CubicSegment>(&seg)) {
    if (c->p1 != c->p0) return c->p1 - c->p0;
    if (c->p2 != c->p0) return c->p2 - c->p0;
    return c->p3 - c->p0;
  }
  if (const auto* q = std::get_if<geom::QuadSegment>(&seg)) return q->p1 != q->p0 ? q->p1 - q->p0 : q->p2 - q->p0;
  const auto& l = std::get<geom::LineSegment>(seg);
  return l.p1 - l.p0;
}

Point end_tangent(const geom::PathSegment& seg) {
  if (const auto* c = std::get_if<geom::CubicSegment>(&seg)) {
    if (c->p3 != c->p2) return c->p3 - c->p2;
    if (c->p3 != c->p1) return c->p3 - c->p1;
    return c->p3 - c->p0;
  }
  if (const auto* q = std::get_if<geom::QuadSegment>(&seg)) return q->p2 != q->p1 ? q->p2 - q->p1 : q->p2 - q->p0;
  const auto& l = std::get<geom::LineSegment>(seg);
  return l.p1 - l.p0;
}

bool degenerate(const geom::PathSegment& seg) {
  return std::visit(
      [](const auto& s) {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, geom::CubicSegment>)
          return s.p0 == s.p1 && s.p0 == s.p2 && s.p0 == s.p3;
        else if constexpr (std::is_same_v<std::decay_t<decltype(s)>, geom::QuadSegment>)
          return s.p0 == s.p1 && s.p0 == s.p2;
        else
          return s.p0 == s.p1;
      },
      seg);
}

// The segment's control polygon length, never shorter than the curve.
double hull_length(const geom::PathSegment& seg) {
  if (const auto* c = std::get_if<geom::CubicSegment>(&seg))
    return geom::distance(c->p0, c->p1) + geom::distance(c->p1, c->p2) + geom::distance(c->p2, c->p3);
  if (const auto* q = std::get_if<geom::QuadSegment>(&seg))
    return geom::distance(q->p0, q->p1) + geom::distance(q->p1, q->p2);
  const auto& l = std::get<geom::LineSegment>(seg);
  return geom::distance(l.p0, l.p1);
}

void append_segment(const geom::PathSegment& seg, geom::BezierPath& out) {
  if (const auto* c = std::get_if<geom::CubicSegment>(&seg)) return out.curve_to(c->p1, c->p2, c->p3);
  if (const auto* q = std::get_if<geom::QuadSegment>(&seg)) return out.quad_to(q->p1, q->p2);
  out.line_to(std::get<geom::LineSegment>(seg).p1);
}

// The direction turns by more than the threshold from `in` to `out`.
bool is_corner(Point in, Point out, double angle_threshold) {
  const Point a = unit(in);
  const Point b = unit(out);
  return std::atan2(std::abs(geom::cross(a, b)), geom::dot(a, b)) > angle_threshold;
}

class Refit {
 public:
  Refit(double accuracy, double angle_threshold) : accuracy_(accuracy), angle_(angle_threshold) {}

  // A sub-path's segments (none degenerate) from `start`, closed or open.
  bool add_subpath(std::span<const geom::PathSegment> segs, Point start, bool closed) {
    if (segs.empty()) {
      out_.move_to(start);
      if (closed) close();
      return true;
    }
    const std::size_t n = segs.size();
    std::vector<std::size_t> corners;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0 && !closed) continue;
      const geom::PathSegment& before = segs[(i + n - 1) % n];
      if (is_corner(end_tangent(before), start_tangent(segs[i]), angle_)) corners.push_back(i);
    }
    if (closed && corners.empty()) {
      out_.move_to(geom::start_point(segs[0]));
      if (!add_ring(segs)) return false;
      close();
      return true;
    }
    // A closed sub-path starts at its first corner, so every stretch between
    // two corners is fitted as one.
    const std::size_t shift = closed ? corners.front() : 0;
    out_.move_to(geom::start_point(segs[shift]));
    std::size_t from = 0;
    for (std::size_t k = 1; k <= n; ++k) {
      const bool cut = k == n || std::ranges::find(corners, (k + shift) % n) != corners.end();
      if (!cut) continue;
      if (!add_stretch(segs, shift, from, k)) return false;
      from = k;
    }
    if (closed) close();
    return true;
  }

  geom::BezierPath take() { return std::move(out_); }

 private:
  // Closes the sub-path begun by the last move; a straight line back to its
  // start is left to the close.
  void close() {
    const auto move = std::ranges::find_if(out_.elements.rbegin(), out_.elements.rend(), [](const geom::PathEl& el) {
      return std::holds_alternative<geom::MoveTo>(el);
    });
    if (move != out_.elements.rend() && move != out_.elements.rbegin()) {
      const auto* line = std::get_if<geom::LineTo>(&out_.elements.back());
      if (line && line->p == std::get<geom::MoveTo>(*move).p) out_.elements.pop_back();
    }
    out_.close_path();
  }

  // Samples of the segments from..to (indices shifted round a ring), close
  // enough that a curve within the accuracy of each is within it of the run.
  bool sample(std::span<const geom::PathSegment> segs, std::size_t shift, std::size_t from, std::size_t to,
              std::vector<Point>& pts) {
    const std::size_t n = segs.size();
    pts.push_back(geom::start_point(segs[(from + shift) % n]));
    for (std::size_t i = from; i < to; ++i) {
      const geom::PathSegment& seg = segs[(i + shift) % n];
      const double by_length = std::ceil(hull_length(seg) / (4 * accuracy_));
      if (!(by_length < static_cast<double>(kMaxFitPoints))) return false;
      const std::size_t steps =
          std::max(geom::flatten_steps(seg, accuracy_ / 8), static_cast<std::size_t>(by_length));
      if (steps > kMaxFitPoints - std::min(kMaxFitPoints, total_)) return false;
      total_ += steps;
      for (std::size_t s = 1; s < steps; ++s)
        pts.push_back(geom::eval(seg, static_cast<double>(s) / static_cast<double>(steps)));
      pts.push_back(geom::end_point(seg));
    }
    return true;
  }

  // Segments from..to between two corners: one stays as it is, several are
  // fitted anew, leaving and arriving along the original directions.
  bool add_stretch(std::span<const geom::PathSegment> segs, std::size_t shift, std::size_t from, std::size_t to) {
    const std::size_t n = segs.size();
    if (to - from == 1) {
      append_segment(segs[(from + shift) % n], out_);
      return true;
    }
    std::vector<Point> pts;
    if (!sample(segs, shift, from, to, pts)) return false;
    const std::optional<std::vector<Point>> distinct = distinct_points(pts);
    if (!distinct || distinct->size() < 2) return false;
    geom::BezierPath fitted;
    fit_points(*distinct, accuracy_, angle_, unit(start_tangent(segs[(from + shift) % n])),
               unit(-end_tangent(segs[(to - 1 + shift) % n])), SplitAt::Middle, fitted);
    // Refitting never makes a stretch of more pieces than it had.
    if (fitted.size() >= to - from) {
      for (std::size_t i = from; i < to; ++i) append_segment(segs[(i + shift) % n], out_);
      return true;
    }
    out_.elements.insert(out_.elements.end(), fitted.elements.begin(), fitted.elements.end());
    return true;
  }

  // A sub-path smooth all round: fitted as two halves meeting smoothly at
  // the sample farthest from the start, so that no piece starts and ends at
  // one point.
  bool add_ring(std::span<const geom::PathSegment> segs) {
    std::vector<Point> pts;
    if (!sample(segs, 0, 0, segs.size(), pts)) return false;
    const std::optional<std::vector<Point>> distinct = distinct_points(pts);
    if (!distinct || distinct->size() < 3) return false;
    const std::vector<Point>& p = *distinct;
    std::size_t far = 1;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
      if (geom::distance(p[i], p[0]) > geom::distance(p[far], p[0])) far = i;
    }
    Point centre = unit(p[far - 1] - p[far + 1]);
    if (centre == Point{0, 0}) centre = unit(p[far - 1] - p[far]);
    const Point leave = unit(start_tangent(segs.front()));
    const Point arrive = unit(-end_tangent(segs.back()));
    geom::BezierPath fitted;
    fit_points(std::span(p).first(far + 1), accuracy_, angle_, leave, centre, SplitAt::Middle, fitted);
    fit_points(std::span(p).subspan(far), accuracy_, angle_, -centre, arrive, SplitAt::Middle, fitted);
    if (fitted.size() >= segs.size()) {
      for (const geom::PathSegment& seg : segs) append_segment(seg, out_);
      return true;
    }
    out_.elements.insert(out_.elements.end(), fitted.elements.begin(), fitted.elements.end());
    return true;
  }

  double accuracy_;
  double angle_;
  std::size_t total_ = 0;
  geom::BezierPath out_;
};

}  // namespace

geom::BezierPath fit_polyline(std::span<const Point> points, double accuracy, double angle_threshold) {
  geom::BezierPath out;
  const std::optional<std::vector<Point>> pts = distinct_points(points);
  if (!pts) return {};
  if (pts->empty()) return out;
  out.move_to(pts->front());
  if (pts->size() == 1) return out;
  fit_points(*pts, sanitised_accuracy(accuracy), angle_threshold, std::nullopt, std::nullopt, SplitAt::WorstPoint,
             out);
  return out;
}

std::optional<geom::BezierPath> fit_path(const geom::BezierPath& path, double accuracy, double angle_threshold) {
  if (!geom::all_finite(path)) return std::nullopt;
  Refit refit(sanitised_accuracy(accuracy), angle_threshold);
  std::vector<geom::PathSegment> segs;
  Point start{};
  Point cur{};
  bool started = false;
  auto flush = [&](bool closed) {
    const bool ok = !started || refit.add_subpath(segs, start, closed);
    segs.clear();
    started = false;
    return ok;
  };
  auto add = [&](geom::PathSegment seg) {
    started = true;
    cur = geom::end_point(seg);
    if (!degenerate(seg)) segs.push_back(seg);
  };
  for (const geom::PathEl& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      if (!flush(false)) return std::nullopt;
      start = cur = m->p;
      started = true;
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      add(geom::LineSegment{cur, l->p});
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      add(geom::QuadSegment{cur, q->c, q->p});
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      add(geom::CubicSegment{cur, c->c1, c->c2, c->p});
    } else {
      add(geom::LineSegment{cur, start});
      if (!flush(true)) return std::nullopt;
      cur = start;
    }
  }
  if (!flush(false)) return std::nullopt;
  return refit.take();
}

}  // namespace sketvane::pathops
