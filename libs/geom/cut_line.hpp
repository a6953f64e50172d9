#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "geom/point.hpp"

namespace sketvane::geom {

// A straight cut drawn across a vector network: parameters along it run from
// 0 at `from` to 1 at `to`.
struct CutLine {
  Point from;
  Point to;
};

struct CutCrossings {
  std::size_t segment = 0;
  // Ascending curve parameters in 0.01..0.99, no two closer than 1e-6.
  std::vector<double> params;
};

// The curve parameters (ascending, deduplicated) at which the drawn cut
// crosses the cubic p0, p1, p2, p3, leaving out crossings within 0.01 of
// either end so that a cut through a vertex leaves no slivers.
std::vector<double> cubic_cut_params(const std::array<Point, 4>& cubic, const CutLine& cut);

// The intersections of a cubic with the infinite line through a and b: pairs
// of (curve parameter in 0..1, line parameter), in ascending curve order. A
// cubic lying on the line, or a line of zero length, gives none.
std::vector<std::pair<double, double>> cubic_line_intersections(
    const std::array<Point, 4>& cubic, Point a, Point b);

namespace detail {
inline Point as_point(const Point& p) { return p; }
template <class Pair>
  requires requires(const Pair& p) { p.first; p.second; }
Point as_point(const Pair& p) {
  return {static_cast<double>(p.first), static_cast<double>(p.second)};
}
template <class Arr>
  requires requires(const Arr& p) { p[1]; }
Point as_point(const Arr& p) {
  return {static_cast<double>(p[0]), static_cast<double>(p[1])};
}
}  // namespace detail

// The crossings of the cut with one segment of a vector network (vertices
// with x and y; segments with vertex indices a and b and handles ta and tb
// relative to their vertices). None when the segment or one of its vertices
// does not exist, or when no crossing remains.
template <class Network>
std::optional<CutCrossings> cut_crossings(const Network& network, const CutLine& cut,
                                          std::size_t segment_index) {
  if (segment_index >= network.segments.size()) return std::nullopt;
  const auto& seg = network.segments[segment_index];
  if (seg.a >= network.vertices.size() || seg.b >= network.vertices.size()) return std::nullopt;
  const auto& va = network.vertices[seg.a];
  const auto& vb = network.vertices[seg.b];
  const Point a{va.x, va.y};
  const Point b{vb.x, vb.y};
  std::vector<double> params =
      cubic_cut_params({a, a + detail::as_point(seg.ta), b + detail::as_point(seg.tb), b}, cut);
  if (params.empty()) return std::nullopt;
  return CutCrossings{segment_index, std::move(params)};
}

}  // namespace sketvane::geom
