#include "engine/vectoredit/network_ops_p.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace sketvane::engine::vectoredit {

using doc::Segment;
using doc::VectorNetwork;
using geom::Point;

namespace {

// The listed indices below `size`, ascending, without repeats.
std::vector<std::uint64_t> index_set(std::span<const std::uint64_t> indices, std::size_t size) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i : indices)
    if (i < size) out.push_back(i);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool share_vertex(const Segment& s, const Segment& t) { return s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b; }

Point position(const VectorNetwork& n, std::uint64_t v) { return {n.vertices[v].x, n.vertices[v].y}; }

Point finite_or_zero(Point p) { return geom::is_finite(p) ? p : Point{}; }

// The segments from `from` back to `to` found breadth first without using
// `skip`, listed from `from` to `to`; empty when there is no such chain.
std::vector<std::uint64_t> chain_between(const VectorNetwork& n, std::uint64_t from, std::uint64_t to,
                                         std::uint64_t skip) {
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  // For each vertex reached: the segment it was reached by, and the vertex before.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> came(n.vertices.size(), {kNone, kNone});
  std::vector<bool> seen(n.vertices.size(), false);
  std::deque<std::uint64_t> queue{from};
  seen[from] = true;
  while (!queue.empty()) {
    const std::uint64_t v = queue.front();
    queue.pop_front();
    if (v == to) break;
    for (const SegmentEnd& end : segment_ends_at(n, v)) {
      if (end.segment == skip) continue;
      const Segment& s = n.segments[end.segment];
      const std::uint64_t other = end.start ? s.b : s.a;
      if (other >= n.vertices.size() || seen[other]) continue;
      seen[other] = true;
      came[other] = {end.segment, v};
      queue.push_back(other);
    }
  }
  if (!seen[to] || from == to) return {};
  std::vector<std::uint64_t> back;
  for (std::uint64_t v = to; v != from; v = came[v].second) back.push_back(came[v].first);
  std::reverse(back.begin(), back.end());
  return back;
}

}  // namespace

std::vector<SegmentEnd> segment_ends_at(const VectorNetwork& network, std::uint64_t vertex) {
  std::vector<SegmentEnd> out;
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    const Segment& s = network.segments[i];
    if (s.a == vertex) {
      out.push_back({i, true});
    } else if (s.b == vertex) {
      out.push_back({i, false});
    }
  }
  return out;
}

void realign_loops(VectorNetwork& network) {
  const std::size_t count = network.segments.size();
  for (doc::Region& region : network.regions) {
    for (auto& loop : region.loops) {
      if (loop.size() < 2) continue;
      for (std::size_t h = 0; h < loop.size(); ++h) {
        const std::uint64_t cur = loop[h];
        const std::uint64_t prev = loop[h == 0 ? loop.size() - 1 : h - 1];
        if (cur >= count || prev >= count || !share_vertex(network.segments[cur], network.segments[prev])) {
          std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(h), loop.end());
          break;
        }
      }
    }
  }
}

void transform_vertices(VectorNetwork& network, std::span<const std::uint64_t> vertices, const geom::Transform& map) {
  const std::vector<std::uint64_t> listed = index_set(vertices, network.vertices.size());
  if (listed.empty()) return;
  auto in_list = [&](std::uint64_t v) { return std::binary_search(listed.begin(), listed.end(), v); };
  auto linear = [&](Point p) { return Point{map.a * p.x + map.c * p.y, map.b * p.x + map.d * p.y}; };
  VectorNetwork out = network;
  for (std::uint64_t v : listed) {
    const Point p = map.apply(position(network, v));
    if (!geom::is_finite(p)) return;
    out.vertices[v].x = p.x;
    out.vertices[v].y = p.y;
  }
  for (Segment& s : out.segments) {
    if (in_list(s.a)) s.ta = linear(s.ta);
    if (in_list(s.b)) s.tb = linear(s.tb);
    if (!geom::is_finite(s.ta) || !geom::is_finite(s.tb)) return;
  }
  network = std::move(out);
}

std::optional<std::uint64_t> connect_vertices(VectorNetwork& network, std::uint64_t a, std::uint64_t b,
                                              Point handle_a, Point handle_b) {
  const std::size_t n = network.vertices.size();
  if (a == b || a >= n || b >= n) return std::nullopt;
  const bool both_open = network.degree(a) == 1 && network.degree(b) == 1;
  const std::uint64_t added = network.segments.size();
  network.segments.push_back(Segment{.a = a, .b = b, .ta = finite_or_zero(handle_a), .tb = finite_or_zero(handle_b)});
  if (!both_open) return added;
  const std::vector<std::uint64_t> chain = chain_between(network, b, a, added);
  if (chain.empty()) return added;
  for (const doc::Region& region : network.regions) {
    for (const auto& loop : region.loops) {
      for (std::uint64_t s : chain)
        if (std::find(loop.begin(), loop.end(), s) != loop.end()) return added;
    }
  }
  doc::Region region;
  region.loops.emplace_back();
  region.loops.back().push_back(added);
  region.loops.back().insert(region.loops.back().end(), chain.begin(), chain.end());
  region.winding = doc::Winding::NonZero;
  network.regions.push_back(std::move(region));
  return added;
}

void remove_segments(VectorNetwork& network, std::span<const std::uint64_t> segments) {
  const std::vector<std::uint64_t> gone = index_set(segments, network.segments.size());
  if (gone.empty()) return;
  constexpr std::uint64_t kGone = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> renumber(network.segments.size(), kGone);
  std::vector<Segment> kept;
  kept.reserve(network.segments.size() - gone.size());
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    if (std::binary_search(gone.begin(), gone.end(), i)) continue;
    renumber[i] = kept.size();
    kept.push_back(network.segments[i]);
  }
  network.segments = std::move(kept);
  for (doc::Region& region : network.regions) {
    for (auto& loop : region.loops) {
      std::vector<std::uint64_t> entries;
      for (std::uint64_t s : loop)
        if (s < renumber.size() && renumber[s] != kGone) entries.push_back(renumber[s]);
      loop = std::move(entries);
    }
    std::erase_if(region.loops, [](const auto& loop) { return loop.size() < 2; });
  }
  std::erase_if(network.regions, [](const doc::Region& r) { return r.loops.empty(); });
}

void merge_vertices(VectorNetwork& network, std::uint64_t kept, std::uint64_t merged) {
  const std::size_t n = network.vertices.size();
  if (kept == merged || kept >= n || merged >= n) return;
  for (Segment& s : network.segments) {
    if (s.a == merged) s.a = kept;
    if (s.b == merged) s.b = kept;
  }
  std::vector<std::uint64_t> loops_to_self;
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    const Segment& s = network.segments[i];
    if (s.a == kept && s.b == kept && s.is_straight()) loops_to_self.push_back(i);
  }
  remove_segments(network, loops_to_self);
  network.vertices.erase(network.vertices.begin() + static_cast<std::ptrdiff_t>(merged));
  for (Segment& s : network.segments) {
    if (s.a > merged) --s.a;
    if (s.b > merged) --s.b;
  }
  realign_loops(network);
}

Point join_handle(const VectorNetwork& network, double length, std::uint64_t vertex, Point fallback) {
  const std::vector<SegmentEnd> ends = segment_ends_at(network, vertex);
  Point direction = fallback;
  if (ends.size() == 1) {
    const Segment& s = network.segments[ends[0].segment];
    const Point handle = ends[0].start ? s.ta : s.tb;
    const std::uint64_t other = ends[0].start ? s.b : s.a;
    if (geom::length(handle) > 1e-9) {
      direction = -handle / geom::length(handle);
    } else if (other < network.vertices.size() && vertex < network.vertices.size()) {
      const Point chord = position(network, other) - position(network, vertex);
      if (geom::length(chord) > 1e-9) direction = -chord / geom::length(chord);
    }
  }
  return direction * length;
}

std::uint64_t join_end_points(VectorNetwork& network, std::span<const std::uint64_t> vertices, bool smooth) {
  std::vector<std::uint64_t> points = index_set(vertices, network.vertices.size());
  std::vector<std::uint64_t> pairs;
  if (points.size() == 2) {
    if (geom::distance(position(network, points[0]), position(network, points[1])) < 0.5) {
      merge_vertices(network, points[0], points[1]);
      return 1;
    }
    pairs = points;
  } else {
    for (std::uint64_t v : points)
      if (network.degree(v) < 2) pairs.push_back(v);
  }
  std::uint64_t joins = 0;
  while (pairs.size() >= 2) {
    const std::uint64_t d = pairs.front();
    pairs.erase(pairs.begin());
    const Point pd = position(network, d);
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const double dist = geom::distance(pd, position(network, pairs[i]));
      if (dist < best) {
        best = dist;
        nearest = i;
      }
    }
    const std::uint64_t h = pairs[nearest];
    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(nearest));
    Point handle_d;
    Point handle_h;
    if (smooth) {
      const Point ph = position(network, h);
      const double span = geom::distance(pd, ph);
      const Point u = span > 1e-9 ? (ph - pd) / span : Point{};
      handle_d = join_handle(network, span / 3, d, u);
      handle_h = join_handle(network, span / 3, h, -u);
    }
    if (connect_vertices(network, d, h, handle_d, handle_h)) ++joins;
  }
  return joins;
}

}  // namespace sketvane::engine::vectoredit
