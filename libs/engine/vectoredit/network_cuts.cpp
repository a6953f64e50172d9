// Opening vector networks: cutting a segment or a point apart, cutting along
// a line, finding the pieces that come apart, taking one piece out as a
// network of its own, and erasing under a circular brush.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "engine/vectoredit/network_ops_p.hpp"

namespace sketvane::engine::vectoredit {

using doc::Segment;
using doc::VectorNetwork;
using geom::Point;

namespace {

// A copy of a point made by a cut: its place and settings, no mirroring.
doc::Vertex cut_copy(const doc::Vertex& v) {
  doc::Vertex out = v;
  out.mirror.reset();
  return out;
}

std::array<Point, 4> cubic_of(const VectorNetwork& n, const Segment& s) {
  const Point a{n.vertices[s.a].x, n.vertices[s.a].y};
  const Point b{n.vertices[s.b].x, n.vertices[s.b].y};
  return {a, a + s.ta, b + s.tb, b};
}

Point cubic_at(const std::array<Point, 4>& p, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

constexpr int kEraseSamples = 64;
constexpr int kBisections = 30;
constexpr int kMaxErasePasses = 10'000;
constexpr double kEraseEndZone = 0.01;

// The first parameter range of the curve inside the circle, found by
// sampling and refined at both crossings; an excursion between two samples
// is not seen.
std::optional<std::pair<double, double>> first_erased_interval(const std::array<Point, 4>& cubic, Point centre,
                                                               double reach) {
  const auto inside = [&](double t) { return geom::distance(cubic_at(cubic, t), centre) < reach; };
  // Narrows [lo, hi] around the change of state, lo keeping its state.
  const auto refine = [&](double lo, double hi) {
    const bool lo_state = inside(lo);
    for (int i = 0; i < kBisections; ++i) {
      const double mid = (lo + hi) / 2;
      (inside(mid) == lo_state ? lo : hi) = mid;
    }
    return std::pair{lo, hi};
  };
  bool previous = inside(0);
  double start = 0;
  for (int k = 1; k <= kEraseSamples; ++k) {
    const double t0 = static_cast<double>(k - 1) / kEraseSamples;
    const double t = static_cast<double>(k) / kEraseSamples;
    const bool now = inside(t);
    if (now && !previous) start = refine(t0, t).first;
    if (!now && previous) return std::pair{start, refine(t0, t).second};
    previous = now;
  }
  if (previous) return std::pair{start, 1.0};
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> cut_segment_at(VectorNetwork& network, std::uint64_t segment,
                                                                      double t) {
  const std::optional<std::uint64_t> m = split_segment(network, segment, t);
  if (!m) return std::nullopt;
  const std::uint64_t c = network.vertices.size();
  network.vertices.push_back(cut_copy(network.vertices[*m]));
  network.segments.back().a = c;
  network.vertices[*m].mirror.reset();
  realign_loops(network);
  return std::pair{*m, c};
}

std::vector<std::uint64_t> detach_vertex(VectorNetwork& network, std::uint64_t vertex) {
  if (vertex >= network.vertices.size()) return {};
  std::vector<std::uint64_t> out{vertex};
  const std::vector<SegmentEnd> ends = segment_ends_at(network, vertex);
  for (std::size_t i = 1; i < ends.size(); ++i) {
    const std::uint64_t copy = network.vertices.size();
    network.vertices.push_back(cut_copy(network.vertices[vertex]));
    Segment& s = network.segments[ends[i].segment];
    (ends[i].start ? s.a : s.b) = copy;
    out.push_back(copy);
  }
  network.vertices[vertex].mirror.reset();
  realign_loops(network);
  return out;
}

std::vector<double> line_crossings(const VectorNetwork& network, std::uint64_t segment, const geom::CutLine& line) {
  std::optional<geom::CutCrossings> found = geom::cut_crossings(network, line, segment);
  return found ? std::move(found->params) : std::vector<double>{};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> cut_along_line(VectorNetwork& network, double x0, double y0,
                                                                    double x1, double y1) {
  const geom::CutLine line{{x0, y0}, {x1, y1}};
  if (!geom::is_finite(line.from) || !geom::is_finite(line.to) || !(geom::distance(line.from, line.to) >= 1e-9))
    return {};
  std::vector<std::pair<std::uint64_t, std::vector<double>>> crossings;
  for (std::uint64_t s = 0; s < network.segments.size(); ++s) {
    std::vector<double> params = line_crossings(network, s, line);
    if (!params.empty()) crossings.emplace_back(s, std::move(params));
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& [segment, params] : crossings) {
    // After a cut the segment keeps the part before it, whose own parameter
    // runs over 0..h of the old one.
    double h = 1;
    for (auto t = params.rbegin(); t != params.rend(); ++t) {
      if (auto cut = cut_segment_at(network, segment, *t / h)) out.push_back(*cut);
      h = *t;
    }
  }
  return out;
}

std::vector<std::vector<std::uint64_t>> vertex_components(const VectorNetwork& network) {
  const std::size_t n = network.vertices.size();
  std::vector<std::uint64_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](std::uint64_t v) {
    while (v < n && parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (const Segment& s : network.segments) {
    const std::uint64_t ra = root(s.a);
    const std::uint64_t rb = root(s.b);
    if (ra < n && rb < n && ra != rb) parent[rb] = ra;
  }
  std::vector<std::vector<std::uint64_t>> groups;
  std::vector<std::size_t> group_of(n, SIZE_MAX);
  for (std::uint64_t v = 0; v < n; ++v) {
    const std::uint64_t r = root(v);
    if (group_of[r] == SIZE_MAX) {
      group_of[r] = groups.size();
      groups.emplace_back();
    }
    groups[group_of[r]].push_back(v);
  }
  return groups;
}

VectorNetwork sub_network(const VectorNetwork& network, std::span<const std::uint64_t> vertices) {
  constexpr std::uint64_t kNone = UINT64_MAX;
  VectorNetwork out;
  std::vector<std::uint64_t> vertex_map(network.vertices.size(), kNone);
  for (std::uint64_t v : vertices) {
    if (v >= network.vertices.size()) continue;
    vertex_map[v] = out.vertices.size();
    out.vertices.push_back(network.vertices[v]);
  }
  const auto mapped = [&](std::uint64_t v) { return v < vertex_map.size() ? vertex_map[v] : kNone; };
  std::vector<std::uint64_t> segment_map(network.segments.size(), kNone);
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    Segment s = network.segments[i];
    if (mapped(s.a) == kNone || mapped(s.b) == kNone) continue;
    s.a = mapped(s.a);
    s.b = mapped(s.b);
    segment_map[i] = out.segments.size();
    out.segments.push_back(s);
  }
  for (const doc::Region& region : network.regions) {
    doc::Region kept{.loops = {}, .winding = region.winding};
    for (const auto& loop : region.loops) {
      std::vector<std::uint64_t> entries;
      for (std::uint64_t s : loop)
        if (s < segment_map.size() && segment_map[s] != kNone) entries.push_back(segment_map[s]);
      if (!entries.empty()) kept.loops.push_back(std::move(entries));
    }
    if (!kept.loops.empty()) out.regions.push_back(std::move(kept));
  }
  realign_loops(out);
  return out;
}

namespace {
// Whether any point of the cubic can lie within `reach` of the centre: a
// curve stays inside the box of its four points, so a box out of reach
// rules out every sample without evaluating one. A brush stroke tests each
// of its circles against the whole network, which makes this test the
// common case. Points that are not finite are left to the sampling.
bool box_within_reach(const std::array<Point, 4>& cubic, Point centre, double reach) {
  double x0 = cubic[0].x, x1 = cubic[0].x, y0 = cubic[0].y, y1 = cubic[0].y;
  for (const Point& p : cubic) {
    if (!geom::is_finite(p)) return true;
    x0 = p.x < x0 ? p.x : x0;
    x1 = p.x > x1 ? p.x : x1;
    y0 = p.y < y0 ? p.y : y0;
    y1 = p.y > y1 ? p.y : y1;
  }
  const double dx = centre.x < x0 ? x0 - centre.x : (centre.x > x1 ? centre.x - x1 : 0);
  const double dy = centre.y < y0 ? y0 - centre.y : (centre.y > y1 ? centre.y - y1 : 0);
  // The margin covers rounding in evaluating the curve near the box's edge.
  const double margin = 1e-9 * (1 + std::abs(x0) + std::abs(x1) + std::abs(y0) + std::abs(y1));
  return dx * dx + dy * dy <= (reach + margin) * (reach + margin);
}
}  // namespace

namespace {

// Slightly inside the circle, so that a point on its edge stays.
double erase_reach(double radius) { return radius * 0.999999999 - 1e-9; }

// Whether every index of the network points inside it and no loop lists a
// segment twice: then `CircleErase` can keep segments, points and loop
// entries under their first numbers until the circle is done.
bool indices_hold(const VectorNetwork& network) {
  const std::size_t segments = network.segments.size();
  for (const Segment& s : network.segments)
    if (s.a >= network.vertices.size() || s.b >= network.vertices.size()) return false;
  std::vector<std::size_t> seen(segments, 0);
  std::size_t stamp = 0;
  for (const doc::Region& region : network.regions) {
    for (const auto& loop : region.loops) {
      ++stamp;
      for (std::uint64_t entry : loop) {
        if (entry >= segments || seen[entry] == stamp) return false;
        seen[entry] = stamp;
      }
    }
  }
  return true;
}

// The cuts of one circle, made as `erase_segments_by_passes` makes them but
// without renumbering after each: a removed segment or point is only
// marked, a split appends its piece and point as the passes would, and the
// loops are linked lists over their entries, so that removing or inserting
// an entry touches only the loops that hold it. The network is compacted
// once at the end. Because a cut changes no other segment's curve, the
// segments before the one just cut still lie outside the circle, and the
// scan goes on from there instead of starting again at segment 0.
class CircleErase {
 public:
  explicit CircleErase(VectorNetwork& network) : n_(network) {
    alive_.assign(n_.segments.size(), 1);
    first_node_.assign(n_.segments.size(), kNone);
    degree_.assign(n_.vertices.size(), 0);
    vertex_gone_.assign(n_.vertices.size(), 0);
    for (const Segment& s : n_.segments) ++degree_[s.a], ++degree_[s.b];
    region_loops_.assign(n_.regions.size(), 0);
    region_gone_.assign(n_.regions.size(), 0);
    for (std::size_t r = 0; r < n_.regions.size(); ++r) {
      for (const auto& loop : n_.regions[r].loops) {
        const std::size_t id = loops_.size();
        loops_.push_back({.start = kNone, .size = loop.size(), .region = r});
        ++region_loops_[r];
        std::size_t first = kNone;
        for (std::uint64_t entry : loop) {
          const std::size_t node = nodes_.size();
          nodes_.push_back(
              {.prev = node - 1, .next = node + 1, .segment = entry, .loop = id, .same = first_node_[entry]});
          first_node_[entry] = node;
          if (first == kNone) first = node;
        }
        if (first != kNone) {
          nodes_[first].prev = nodes_.size() - 1;
          nodes_.back().next = first;
        }
        loops_.back().start = first;
      }
    }
    build_index();
  }

  bool alive(std::uint64_t segment) const { return alive_[segment] != 0; }

  // Whether the segments are filed in cells: not for a network without a
  // finite box.
  bool indexed() const { return !cells_.empty(); }

  // Ascending and once each, the segments whose control boxes may come
  // within `reach` of the centre: those filed in the cells under the square
  // around it, and those too large or not finite to file. A cut only
  // shrinks a segment inside its box, so its cells stay its cells.
  std::vector<std::uint64_t> near(Point centre, double reach) const {
    const double half = std::abs(reach) + margin_;
    std::vector<std::uint64_t> out = wide_;
    const auto [cx0, cy0] = cell_of({centre.x - half, centre.y - half});
    const auto [cx1, cy1] = cell_of({centre.x + half, centre.y + half});
    for (std::size_t y = cy0; y <= cy1; ++y)
      for (std::size_t x = cx0; x <= cx1; ++x)
        out.insert(out.end(), cells_[y * side_ + x].begin(), cells_[y * side_ + x].end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  // As `split_segment`: the new piece's index, or none when it fails.
  std::optional<std::uint64_t> split(std::uint64_t segment, double t) {
    std::optional<SplitPieces> pieces = split_pieces(n_, segment, t);
    if (!pieces) return std::nullopt;
    n_.vertices.push_back(pieces->added);
    degree_.push_back(2);
    vertex_gone_.push_back(0);
    n_.segments[segment] = pieces->first;
    const std::uint64_t piece = n_.segments.size();
    n_.segments.push_back(pieces->second);
    alive_.push_back(1);
    first_node_.push_back(kNone);
    if (indexed()) file(piece);
    for (std::size_t at = first_node_[segment]; at != kNone; at = nodes_[at].same) {
      const std::size_t loop = nodes_[at].loop;
      if (loops_[loop].gone) continue;
      const std::size_t node = nodes_.size();
      const std::size_t after = nodes_[at].next;
      nodes_.push_back({.prev = at, .next = after, .segment = piece, .loop = loop, .same = first_node_[piece]});
      first_node_[piece] = node;
      nodes_[at].next = node;
      nodes_[after].prev = node;
      ++loops_[loop].size;
      touch(loop);
    }
    return piece;
  }

  // As `delete_segments` of the one segment: its loop entries go, loops left
  // with fewer than two entries and regions left without loops go, its ends
  // go when no segment meets them any more, and the loops are realigned.
  void remove(std::uint64_t segment) {
    alive_[segment] = 0;
    const Segment& s = n_.segments[segment];
    --degree_[s.a];
    --degree_[s.b];
    for (std::size_t at = first_node_[segment]; at != kNone; at = nodes_[at].same) {
      Loop& loop = loops_[nodes_[at].loop];
      if (loop.gone) continue;
      const Node& node = nodes_[at];
      nodes_[node.prev].next = node.next;
      nodes_[node.next].prev = node.prev;
      if (loop.start == at) loop.start = loop.size > 1 ? node.next : kNone;
      --loop.size;
      touch(node.loop);
    }
    if (!removed_any_) {
      // The first removal also drops the loops and regions that were too
      // small from the start, and realigns every loop.
      removed_any_ = true;
      for (std::size_t id = 0; id < loops_.size(); ++id) touch(id);
      for (std::size_t r = 0; r < region_loops_.size(); ++r)
        if (region_loops_[r] == 0) region_gone_[r] = 1;
    }
    for (std::size_t id : touched_) {
      Loop& loop = loops_[id];
      if (loop.gone || loop.size >= 2) continue;
      loop.gone = true;
      if (--region_loops_[loop.region] == 0) region_gone_[loop.region] = 1;
    }
    for (std::uint64_t v : {s.a, s.b})
      if (degree_[v] == 0) vertex_gone_[v] = 1;
    for (std::size_t id : touched_) {
      loops_[id].touched = false;
      if (!loops_[id].gone) realign(loops_[id]);
    }
    touched_.clear();
  }

  // Writes the network with the removed parts gone and everything renumbered.
  void finish() {
    std::vector<std::uint64_t> vertex_at(n_.vertices.size(), kNone);
    std::vector<doc::Vertex> vertices;
    for (std::size_t v = 0; v < n_.vertices.size(); ++v) {
      if (vertex_gone_[v]) continue;
      vertex_at[v] = vertices.size();
      vertices.push_back(n_.vertices[v]);
    }
    std::vector<std::uint64_t> segment_at(n_.segments.size(), kNone);
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < n_.segments.size(); ++i) {
      if (!alive_[i]) continue;
      segment_at[i] = segments.size();
      Segment s = n_.segments[i];
      s.a = vertex_at[s.a];
      s.b = vertex_at[s.b];
      segments.push_back(s);
    }
    std::vector<doc::Region> regions;
    std::size_t id = 0;
    for (std::size_t r = 0; r < n_.regions.size(); ++r) {
      doc::Region region{.loops = {}, .winding = n_.regions[r].winding};
      for (std::size_t k = 0; k < n_.regions[r].loops.size(); ++k, ++id) {
        const Loop& loop = loops_[id];
        if (loop.gone) continue;
        std::vector<std::uint64_t> entries;
        entries.reserve(loop.size);
        std::size_t at = loop.start;
        for (std::size_t i = 0; i < loop.size; ++i, at = nodes_[at].next)
          entries.push_back(segment_at[nodes_[at].segment]);
        region.loops.push_back(std::move(entries));
      }
      if (!region_gone_[r]) regions.push_back(std::move(region));
    }
    n_.vertices = std::move(vertices);
    n_.segments = std::move(segments);
    n_.regions = std::move(regions);
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  struct Node {
    std::size_t prev, next;
    std::uint64_t segment;
    std::size_t loop;
    std::size_t same;  // the next node of the same segment
  };
  struct Loop {
    std::size_t start = kNone;
    std::size_t size = 0;
    std::size_t region = 0;
    bool gone = false;
    bool touched = false;
  };

  void touch(std::size_t id) {
    if (loops_[id].touched) return;
    loops_[id].touched = true;
    touched_.push_back(id);
  }

  // Files every segment in a grid of about one cell per segment over the
  // box of all their control points.
  void build_index() {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Segment& seg : n_.segments) {
      for (const Point& p : cubic_of(n_, seg)) {
        if (!geom::is_finite(p)) continue;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    }
    if (!(x0 <= x1) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return;
    side_ = static_cast<std::size_t>(std::clamp(std::ceil(std::sqrt(double(n_.segments.size()))), 1.0, 1024.0));
    origin_ = {x0, y0};
    cell_ = std::max(x1 - x0, y1 - y0) / static_cast<double>(side_);
    if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
    // `box_within_reach` widens the reach by at most this much for a box
    // inside these bounds.
    margin_ = 1e-9 * (1 + 4 * std::max({std::abs(x0), std::abs(x1), std::abs(y0), std::abs(y1)})) + 1e-300;
    cells_.assign(side_ * side_, {});
    for (std::uint64_t i = 0; i < n_.segments.size(); ++i) file(i);
  }

  std::pair<std::size_t, std::size_t> cell_of(Point p) const {
    const auto index = [&](double v, double o) {
      const double k = std::floor((v - o) / cell_);
      return static_cast<std::size_t>(std::clamp(std::isnan(k) ? 0.0 : k, 0.0, static_cast<double>(side_ - 1)));
    };
    return {index(p.x, origin_.x), index(p.y, origin_.y)};
  }

  void file(std::uint64_t segment) {
    constexpr std::size_t kMostCells = 64;
    const std::array<Point, 4> cubic = cubic_of(n_, n_.segments[segment]);
    Point lo = cubic[0], hi = cubic[0];
    for (const Point& p : cubic) {
      if (!geom::is_finite(p)) {
        wide_.push_back(segment);
        return;
      }
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const auto [cx0, cy0] = cell_of(lo);
    const auto [cx1, cy1] = cell_of(hi);
    if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMostCells) {
      wide_.push_back(segment);
      return;
    }
    for (std::size_t y = cy0; y <= cy1; ++y)
      for (std::size_t x = cx0; x <= cx1; ++x) cells_[y * side_ + x].push_back(segment);
  }

  // As `realign_loops` for one loop: it starts at its first break.
  void realign(Loop& loop) {
    if (loop.size < 2) return;
    std::size_t at = loop.start;
    for (std::size_t i = 0; i < loop.size; ++i, at = nodes_[at].next) {
      const Segment& cur = n_.segments[nodes_[at].segment];
      const Segment& prev = n_.segments[nodes_[nodes_[at].prev].segment];
      if (!(cur.a == prev.a || cur.a == prev.b || cur.b == prev.a || cur.b == prev.b)) {
        loop.start = at;
        return;
      }
    }
  }

  VectorNetwork& n_;
  std::vector<char> alive_;
  std::vector<std::size_t> first_node_;
  std::vector<std::size_t> degree_;
  std::vector<char> vertex_gone_;
  std::vector<Node> nodes_;
  std::vector<Loop> loops_;
  std::vector<std::size_t> region_loops_;
  std::vector<char> region_gone_;
  std::vector<std::size_t> touched_;
  bool removed_any_ = false;
  // The grid of segments: `side_` by `side_` cells of `cell_` units from
  // `origin_`, and the segments filed in none.
  std::vector<std::vector<std::uint64_t>> cells_;
  std::vector<std::uint64_t> wide_;
  std::size_t side_ = 0;
  Point origin_;
  double cell_ = 1;
  double margin_ = 0;
};

}  // namespace

namespace {

// One circle of a stroke on the cuts under way, set up at the stroke's
// first cut; whether it changed the network, or none when the network's
// numbers do not hold and the circle needs the passes instead.
std::optional<bool> erase_circle(VectorNetwork& network, std::optional<CircleErase>& cuts, Point centre,
                                 double radius) {
  if (!geom::is_finite(centre) || !std::isfinite(radius) || !(radius > 0)) return false;
  const double reach = erase_reach(radius);
  bool changed = false;
  int passes = 0;
  // Once the stroke's cuts are set up, only the segments filed near the
  // centre and the pieces this circle cuts off are looked at, in the order
  // of a scan over all of them.
  const bool filed = cuts && cuts->indexed();
  const std::vector<std::uint64_t> listed = filed ? cuts->near(centre, reach) : std::vector<std::uint64_t>{};
  const std::uint64_t first_piece = network.segments.size();
  const auto segment_at = [&](std::size_t k) -> std::uint64_t {
    if (!filed) return k;
    return k < listed.size() ? listed[k] : first_piece + (k - listed.size());
  };
  for (std::size_t k = 0; passes < kMaxErasePasses;) {
    const std::uint64_t i = segment_at(k);
    if (i >= network.segments.size()) break;
    if (cuts && !cuts->alive(i)) {
      ++k;
      continue;
    }
    const Segment& seg = network.segments[i];
    if (seg.a >= network.vertices.size() || seg.b >= network.vertices.size()) {
      ++k;
      continue;
    }
    const std::array<Point, 4> cubic = cubic_of(network, seg);
    const std::optional<std::pair<double, double>> interval =
        box_within_reach(cubic, centre, reach) ? first_erased_interval(cubic, centre, reach) : std::nullopt;
    if (!interval) {
      ++k;
      continue;
    }
    if (!cuts) {
      if (!indices_hold(network)) return std::nullopt;
      cuts.emplace(network);
    }
    ++passes;
    changed = true;
    const auto [s, e] = *interval;
    const bool from_start = s <= kEraseEndZone;
    const bool to_end = e >= 1 - kEraseEndZone;
    if (from_start && to_end) {
      cuts->remove(i);
      continue;
    }
    const std::optional<std::uint64_t> piece = cuts->split(i, from_start ? e : s);
    if (!piece) break;
    if (from_start) cuts->remove(i);
    else if (to_end) cuts->remove(*piece);
    // The segment is looked at again: what is left of it may still reach
    // into the circle.
  }
  return changed;
}

}  // namespace

bool erase_segments(VectorNetwork& network, double cx, double cy, double radius) {
  const Point centre[] = {{cx, cy}};
  return erase_segments(network, centre, radius);
}

// The circles of a stroke share one set of cuts: the segments and points
// keep their first numbers until the last circle, as renumbering after each
// circle would keep their order.
bool erase_segments(VectorNetwork& network, std::span<const Point> centres, double radius) {
  std::optional<CircleErase> cuts;
  bool changed = false;
  for (Point c : centres) {
    const std::optional<bool> erased = erase_circle(network, cuts, c, radius);
    changed = (erased ? *erased : erase_segments_by_passes(network, c.x, c.y, radius)) || changed;
  }
  if (cuts) cuts->finish();
  return changed;
}

bool erase_segments_by_passes(VectorNetwork& network, double cx, double cy, double radius) {
  const Point centre{cx, cy};
  if (!geom::is_finite(centre) || !std::isfinite(radius) || !(radius > 0)) return false;
  const double reach = erase_reach(radius);
  bool changed = false;
  for (int pass = 0; pass < kMaxErasePasses && !network.segments.empty(); ++pass) {
    std::optional<std::pair<std::uint64_t, std::pair<double, double>>> found;
    for (std::uint64_t i = 0; i < network.segments.size() && !found; ++i) {
      const Segment& s = network.segments[i];
      if (s.a >= network.vertices.size() || s.b >= network.vertices.size()) continue;
      const std::array<Point, 4> cubic = cubic_of(network, s);
      if (!box_within_reach(cubic, centre, reach)) continue;
      if (auto interval = first_erased_interval(cubic, centre, reach)) found = std::pair{i, *interval};
    }
    if (!found) break;
    const auto [segment, interval] = *found;
    const auto [s, e] = interval;
    changed = true;
    const bool from_start = s <= kEraseEndZone;
    const bool to_end = e >= 1 - kEraseEndZone;
    if (from_start && to_end) {
      const std::uint64_t whole[] = {segment};
      delete_segments(network, whole);
      continue;
    }
    // The covered part is cut off; a part in the middle is cut at its start
    // here and loses the rest at the start of the new segment in a later
    // pass.
    if (!split_segment(network, segment, from_start ? e : s)) return true;
    if (from_start) {
      const std::uint64_t first[] = {segment};
      delete_segments(network, first);
    } else if (to_end) {
      const std::uint64_t last[] = {network.segments.size() - 1};
      delete_segments(network, last);
    }
  }
  return changed;
}

}  // namespace sketvane::engine::vectoredit
