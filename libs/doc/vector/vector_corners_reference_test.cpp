// Checks the rounding of a whole network against a plain, obviously correct
// version that rescans every loop for every corner.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/vector/vector_corners.hpp"
#include "doc/vector/vector_path_test_util.hpp"
#include "geom/segment.hpp"

namespace sketvane::doc {
namespace {

using geom::Point;
using testing::Loops;
using testing::make_net;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The reference: corner by corner, each loop is searched from its start for
// the first neighbouring pair of the corner's two segments and the arc is
// inserted there.
void reference_insert_arc(std::vector<std::uint64_t>& loop, std::uint64_t first, std::uint64_t second,
                          std::uint64_t m) {
  const std::size_t n = loop.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t p = loop[i];
    const std::uint64_t q = loop[(i + 1) % n];
    if ((p == first && q == second) || (p == second && q == first)) {
      loop.insert(loop.begin() + static_cast<std::ptrdiff_t>(i + 1), m);
      return;
    }
  }
}

std::optional<VectorNetwork> reference_rounded(const VectorNetwork& net) {
  bool any = false;
  for (const Vertex& v : net.vertices) any = any || v.radius > 0;
  if (!any) return std::nullopt;

  const auto ends = segment_ends(net);
  std::vector<RoundedCorner> corners;
  for (std::uint64_t v = 0; v < net.vertices.size(); ++v) {
    if (auto c = corner_at(net, v, ends)) corners.push_back(*c);
  }

  VectorNetwork out = net;
  for (Vertex& v : out.vertices) v.radius = 0;

  std::vector<std::pair<double, double>> ranges(net.segments.size(), {0.0, 1.0});
  for (const RoundedCorner& c : corners) {
    auto& r1 = ranges[c.first_segment];
    (c.first_at_a ? r1.first : r1.second) = c.first_t;
    auto& r2 = ranges[c.second_segment];
    (c.second_at_a ? r2.first : r2.second) = c.second_t;
  }
  for (std::size_t i = 0; i < net.segments.size(); ++i) {
    const auto [t0, t1] = ranges[i];
    Segment& s = out.segments[i];
    if ((t0 == 0 && t1 == 1) || s.is_straight()) continue;
    const Point a{net.vertices[s.a].x, net.vertices[s.a].y};
    const Point b{net.vertices[s.b].x, net.vertices[s.b].y};
    const geom::CubicSegment part = geom::CubicSegment{a, a + s.ta, b + s.tb, b}.subsegment(t0, t1);
    s.ta = part.p1 - part.p0;
    s.tb = part.p2 - part.p3;
  }

  for (const RoundedCorner& c : corners) {
    const std::uint64_t n = out.vertices.size();
    const std::uint64_t m = out.segments.size();
    out.vertices[c.vertex].x = c.start_point.x;
    out.vertices[c.vertex].y = c.start_point.y;
    Vertex end;
    end.x = c.end_point.x;
    end.y = c.end_point.y;
    out.vertices.push_back(end);
    Segment& second = out.segments[c.second_segment];
    (c.second_at_a ? second.a : second.b) = n;
    out.segments.push_back(Segment{c.vertex, n, c.start_handle, c.end_handle});
    for (Region& region : out.regions) {
      for (auto& loop : region.loops) reference_insert_arc(loop, c.first_segment, c.second_segment, m);
    }
  }
  return out;
}

// Exact equality that also holds between NaNs of the same bits.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same(Point a, Point b) { return same(a.x, b.x) && same(a.y, b.y); }

// The first difference between two networks, or empty.
std::string difference(const VectorNetwork& got, const VectorNetwork& want) {
  if (got.vertices.size() != want.vertices.size()) return "vertex count";
  for (std::size_t i = 0; i < got.vertices.size(); ++i) {
    const Vertex& g = got.vertices[i];
    const Vertex& w = want.vertices[i];
    if (!same(g.x, w.x) || !same(g.y, w.y) || !same(g.radius, w.radius) || g.mirror != w.mirror ||
        g.cap != w.cap || g.join != w.join) {
      return fmt::format("vertex {}", i);
    }
  }
  if (got.segments.size() != want.segments.size()) return "segment count";
  for (std::size_t i = 0; i < got.segments.size(); ++i) {
    const Segment& g = got.segments[i];
    const Segment& w = want.segments[i];
    if (g.a != w.a || g.b != w.b || !same(g.ta, w.ta) || !same(g.tb, w.tb)) return fmt::format("segment {}", i);
  }
  if (got.regions.size() != want.regions.size()) return "region count";
  for (std::size_t i = 0; i < got.regions.size(); ++i) {
    if (got.regions[i].winding != want.regions[i].winding) return fmt::format("region {} winding", i);
    if (got.regions[i].loops != want.regions[i].loops) return fmt::format("region {} loops", i);
  }
  return {};
}

// A random network that is mostly rings of segments, so many vertices are
// corners, mixed with what breaks corners and loops: vertices on one spot,
// zero-length and self-joined segments, missing vertices, odd radii, NaNs,
// loops that repeat a pair, name a segment twice or name missing segments.
VectorNetwork random_network(std::mt19937_64& rng) {
  const auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
  const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

  VectorNetwork net;
  const std::uint64_t vertex_count = 2 + below(24);
  for (std::uint64_t i = 0; i < vertex_count; ++i) {
    Vertex v;
    // A coarse grid makes coincident vertices and straight runs common.
    v.x = chance(0.8) ? static_cast<double>(below(5)) * 10 : std::uniform_real_distribution<double>(-50, 50)(rng);
    v.y = chance(0.8) ? static_cast<double>(below(5)) * 10 : std::uniform_real_distribution<double>(-50, 50)(rng);
    if (chance(0.02)) v.x = kNaN;
    static const double radii[] = {0, 0, 3, 8, 1e9, -2, kNaN, kInf, 0.25};
    v.radius = radii[below(std::size(radii))];
    net.vertices.push_back(v);
  }

  const auto handle = [&]() -> Point {
    if (chance(0.6)) return {0, 0};
    if (chance(0.03)) return {kNaN, 0};
    return {std::uniform_real_distribution<double>(-20, 20)(rng), std::uniform_real_distribution<double>(-20, 20)(rng)};
  };
  const auto add_segment = [&](std::uint64_t a, std::uint64_t b) {
    const bool curved = chance(0.3);
    net.segments.push_back(Segment{a, b, curved ? handle() : Point{}, curved ? handle() : Point{}});
    return net.segments.size() - 1;
  };

  std::vector<Region> regions(1 + below(3));
  const std::uint64_t ring_count = 1 + below(5);
  for (std::uint64_t r = 0; r < ring_count; ++r) {
    // Rings of two segments make both corners share one pair.
    const std::uint64_t len = 2 + below(6);
    const std::uint64_t v0 = below(vertex_count);
    std::vector<std::uint64_t> vs = {v0};
    for (std::uint64_t i = 1; i < len; ++i) vs.push_back(below(vertex_count));
    std::vector<std::uint64_t> loop;
    for (std::uint64_t i = 0; i < len; ++i) loop.push_back(add_segment(vs[i], vs[(i + 1) % len]));
    if (chance(0.3)) std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(below(len)), loop.end());
    if (chance(0.2)) std::reverse(loop.begin(), loop.end());
    regions[below(regions.size())].loops.push_back(loop);
    // The same ring named again elsewhere, sometimes twice in one loop.
    if (chance(0.3)) {
      std::vector<std::uint64_t> again = loop;
      if (chance(0.5)) again.insert(again.end(), loop.begin(), loop.end());
      regions[below(regions.size())].loops.push_back(again);
    }
  }
  const std::uint64_t extra = below(6);
  for (std::uint64_t i = 0; i < extra; ++i) {
    // Now and then a segment to a vertex that does not exist.
    add_segment(below(vertex_count), chance(0.1) ? vertex_count + below(3) : below(vertex_count));
  }
  const std::uint64_t loose_loops = below(4);
  for (std::uint64_t i = 0; i < loose_loops; ++i) {
    std::vector<std::uint64_t> loop(below(7));
    for (auto& s : loop) s = below(net.segments.size() + 4);
    regions[below(regions.size())].loops.push_back(loop);
  }
  net.regions = regions;
  return net;
}

TEST(VectorCornersReference, MatchesPlainVersionOnRandomNetworks) {
  std::mt19937_64 rng(20261217);
  std::size_t arcs = 0;
  std::size_t arcs_in_loops = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const VectorNetwork net = random_network(rng);
    const auto want = reference_rounded(net);
    const auto got = with_rounded_corners(net);
    ASSERT_EQ(got.has_value(), want.has_value()) << "trial " << trial;
    if (!want) continue;
    const std::string diff = difference(*got, *want);
    ASSERT_TRUE(diff.empty()) << "trial " << trial << ": " << diff;
    arcs += want->segments.size() - net.segments.size();
    for (const Region& r : want->regions) {
      for (const auto& loop : r.loops) {
        for (std::uint64_t s : loop) arcs_in_loops += s >= net.segments.size() && s < want->segments.size();
      }
    }
  }
  // The generator must actually round corners and put arcs into loops, or
  // the comparison proves nothing.
  EXPECT_GT(arcs, 1000u);
  EXPECT_GT(arcs_in_loops, 500u);
}

TEST(VectorCornersReference, ArcsTakeTheFirstFreePlaceInEachLoop) {
  struct Case {
    std::string name;
    VectorNetwork net;
    Loops want;
  };
  // Two curves between the same two vertices: both corners join segments
  // 0 and 1, so the second arc goes into the pair's second place.
  VectorNetwork lens =
      make_net({{0, 0}, {100, 0}}, {{0, 1, {30, 50}, {-30, 50}}, {0, 1, {30, -50}, {-30, -50}}}, {{{0, 1}, {1, 0}}});
  for (Vertex& v : lens.vertices) v.radius = 10;

  // A square rounded at vertex 0 only, between segments 0 and 3.
  const auto square = [](Loops loops) {
    VectorNetwork net = make_net({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {loops});
    net.vertices[0].radius = 10;
    return net;
  };
  const std::vector<Case> cases = {
      {"two corners on one pair", lens, {{0, 2, 1, 3}, {1, 2, 0, 3}}},
      {"pair across the loop's end", square({{0, 1, 2, 3}}), {{0, 1, 2, 3, 4}}},
      {"pair met twice takes one arc", square({{0, 3, 0, 3}}), {{0, 4, 3, 0, 3}}},
      {"every loop that has the pair",
       square({{3, 0}, {1, 2}, {}, {7}, {0, 9, 3, 1}}),
       {{3, 4, 0}, {1, 2}, {}, {7}, {0, 9, 3, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = with_rounded_corners(c.net);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->regions.size(), 1u);
    EXPECT_EQ(got->regions[0].loops, c.want);
  }
}

}  // namespace
}  // namespace sketvane::doc
