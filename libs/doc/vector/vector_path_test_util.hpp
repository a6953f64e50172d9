#pragma once

// Small builders and readers shared by the tests of vector network paths,
// corners and faces.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "doc/vector/vector_network.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::doc::testing {

using Loop = std::vector<std::uint64_t>;
using Loops = std::vector<Loop>;

struct SegmentDef {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  geom::Point ta{};
  geom::Point tb{};
};

inline Vertex vertex(double x, double y) {
  Vertex v;
  v.x = x;
  v.y = y;
  return v;
}

inline VectorNetwork make_net(const std::vector<geom::Point>& points, const std::vector<SegmentDef>& segs,
                              const std::vector<Loops>& regions = {}, Winding winding = Winding::NonZero) {
  VectorNetwork net;
  for (geom::Point p : points) {
    Vertex v;
    v.x = p.x;
    v.y = p.y;
    net.vertices.push_back(v);
  }
  for (const SegmentDef& s : segs) net.segments.push_back(Segment{s.a, s.b, s.ta, s.tb});
  for (const Loops& loops : regions) net.regions.push_back(Region{loops, winding});
  return net;
}

// An axis-aligned square as a closed ring of straight segments, appended to
// the network: vertices (x, y), (x + side, y), (x + side, y + side),
// (x, y + side) and segments between them in that order.
inline Loop add_square(VectorNetwork& net, double x, double y, double side) {
  const std::uint64_t v0 = net.vertices.size();
  const std::uint64_t s0 = net.segments.size();
  for (geom::Point p : {geom::Point{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}) {
    Vertex v;
    v.x = p.x;
    v.y = p.y;
    net.vertices.push_back(v);
  }
  for (std::uint64_t i = 0; i < 4; ++i) net.segments.push_back(Segment{v0 + i, v0 + (i + 1) % 4, {}, {}});
  return {s0, s0 + 1, s0 + 2, s0 + 3};
}

// A path written compactly, "M0,0 L10,0 C1,2 3,4 5,6 Z", for comparisons
// that show the whole path on failure.
inline std::string describe(const geom::BezierPath& path) {
  std::string out;
  for (const geom::PathEl& el : path.elements) {
    if (!out.empty()) out += ' ';
    switch (el.index()) {
      case 0: out += fmt::format("M{},{}", std::get<geom::MoveTo>(el).p.x, std::get<geom::MoveTo>(el).p.y); break;
      case 1: out += fmt::format("L{},{}", std::get<geom::LineTo>(el).p.x, std::get<geom::LineTo>(el).p.y); break;
      case 2: {
        const auto& q = std::get<geom::QuadTo>(el);
        out += fmt::format("Q{},{} {},{}", q.c.x, q.c.y, q.p.x, q.p.y);
        break;
      }
      case 3: {
        const auto& c = std::get<geom::CurveTo>(el);
        out += fmt::format("C{},{} {},{} {},{}", c.c1.x, c.c1.y, c.c2.x, c.c2.y, c.p.x, c.p.y);
        break;
      }
      default: out += 'Z'; break;
    }
  }
  return out;
}

}  // namespace sketvane::doc::testing
