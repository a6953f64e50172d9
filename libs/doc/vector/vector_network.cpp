#include "doc/vector/vector_network.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "base/hash.hpp"
#include "doc/vector/handle_mirror.hpp"

namespace sketvane::doc {
namespace {

// Points closer than this are the same point.
constexpr double kSamePoint = 1e-6;

geom::Point position(const Vertex& v) { return {v.x, v.y}; }

// A plain vertex: radius 0, no mirror, cap or join of its own.
Vertex vertex_at(geom::Point p) {
  Vertex v;
  v.x = p.x;
  v.y = p.y;
  return v;
}

// Builds a network element by element; see `VectorNetwork::from_path`.
class PathBuilder {
 public:
  // Room for a path of `elements`: each gives at most one vertex and one
  // segment. The network stays in the document as long as the layer, and
  // grown by doubling it kept up to half again of unused room.
  explicit PathBuilder(std::size_t elements) {
    net_.vertices.reserve(elements);
    net_.segments.reserve(elements);
  }

  void move_to(geom::Point p) {
    implicit_close();
    loop_.clear();
    subpath_segments_ = net_.segments.size();
    const auto v = add_vertex(p);
    start_ = v;
    current_ = v;
  }

  void line_to(geom::Point p) {
    if (!current_) return;
    add_segment_to(p, {}, {});
  }

  void quad_to(geom::Point c, geom::Point p) {
    if (!current_) return;
    // The exact cubic form of the quadratic.
    const geom::Point p0 = position(net_.vertices[*current_]);
    add_segment_to(p, (c - p0) * (2.0 / 3.0), (c - p) * (2.0 / 3.0));
  }

  void curve_to(geom::Point c1, geom::Point c2, geom::Point p) {
    if (!current_) return;
    const geom::Point p0 = position(net_.vertices[*current_]);
    add_segment_to(p, c1 - p0, c2 - p);
  }

  void close() {
    if (!current_) return;
    const std::uint64_t s = *start_;
    const std::uint64_t l = *current_;
    if (l != s && close_enough(l, s)) {
      retarget_ends(l, s);
      if (l + 1 == net_.vertices.size()) net_.vertices.pop_back();
    } else if (l != s) {
      add_segment(l, s, {}, {});
    }
    if (!loop_.empty()) {
      loops_.push_back(std::move(loop_));
      loop_.clear();
    }
    current_ = s;
  }

  VectorNetwork finish() {
    implicit_close();
    if (!loops_.empty()) net_.regions.push_back(Region{std::move(loops_), Winding::NonZero});
    return std::move(net_);
  }

 private:
  // A sub-path whose last point returns to its start closes by itself.
  void implicit_close() {
    if (!current_ || !start_) return;
    const std::uint64_t l = *current_;
    const std::uint64_t s = *start_;
    if (l == s || loop_.size() < 2 || l + 1 != net_.vertices.size() || !close_enough(l, s)) return;
    retarget_ends(l, s);
    net_.vertices.pop_back();
    loops_.push_back(std::move(loop_));
    loop_.clear();
  }

  bool close_enough(std::uint64_t v, std::uint64_t w) const {
    return geom::distance(position(net_.vertices[v]), position(net_.vertices[w])) <= kSamePoint;
  }

  // Only segments drawn since the sub-path's move can end at `from` (the
  // current vertex, added after that move), so the scan starts there and a
  // path of many closed sub-paths stays linear.
  void retarget_ends(std::uint64_t from, std::uint64_t to) {
    for (std::size_t i = subpath_segments_; i < net_.segments.size(); ++i) {
      if (net_.segments[i].b == from) net_.segments[i].b = to;
    }
  }

  std::uint64_t add_vertex(geom::Point p) {
    net_.vertices.push_back(vertex_at(p));
    return net_.vertices.size() - 1;
  }

  void add_segment(std::uint64_t a, std::uint64_t b, geom::Point ta, geom::Point tb) {
    net_.segments.push_back(Segment{a, b, ta, tb});
    loop_.push_back(net_.segments.size() - 1);
  }

  void add_segment_to(geom::Point p, geom::Point ta, geom::Point tb) {
    const std::uint64_t from = *current_;
    const std::uint64_t to = add_vertex(p);
    add_segment(from, to, ta, tb);
    current_ = to;
  }

  VectorNetwork net_;
  std::optional<std::uint64_t> current_;
  std::optional<std::uint64_t> start_;
  // Index of the first segment of the current sub-path.
  std::size_t subpath_segments_ = 0;
  std::vector<std::uint64_t> loop_;
  std::vector<std::vector<std::uint64_t>> loops_;
};

}  // namespace

VectorNetwork VectorNetwork::from_points(std::span<const geom::Point> points, bool closed) {
  VectorNetwork net;
  net.vertices.reserve(points.size());
  for (const auto& p : points) net.vertices.push_back(vertex_at(p));
  const std::size_t n = points.size();
  for (std::size_t i = 0; i + 1 < n; ++i) net.segments.push_back(Segment{i, i + 1, {}, {}});
  if (closed && n > 2) {
    net.segments.push_back(Segment{n - 1, 0, {}, {}});
    std::vector<std::uint64_t> loop(n);
    for (std::size_t i = 0; i < n; ++i) loop[i] = i;
    net.regions.push_back(Region{{std::move(loop)}, Winding::NonZero});
  }
  return net;
}

VectorNetwork VectorNetwork::from_path(const geom::BezierPath& path) {
  PathBuilder builder(path.elements.size());
  for (const auto& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      builder.move_to(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      builder.line_to(l->p);
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      builder.quad_to(q->c, q->p);
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      builder.curve_to(c->c1, c->c2, c->p);
    } else {
      builder.close();
    }
  }
  return builder.finish();
}

void VectorNetwork::normalized() {
  const std::uint64_t vertex_count = vertices.size();
  auto valid = [&](const Segment& s) { return s.a < vertex_count && s.b < vertex_count; };

  if (std::all_of(segments.begin(), segments.end(), valid)) {
    const std::uint64_t segment_count = segments.size();
    for (auto& region : regions) {
      std::erase_if(region.loops, [&](const std::vector<std::uint64_t>& loop) {
        return std::any_of(loop.begin(), loop.end(), [&](std::uint64_t i) { return i >= segment_count; });
      });
    }
    return;
  }

  // new_index[i] is the new number of old segment i, or none when it goes.
  std::vector<std::optional<std::uint64_t>> new_index(segments.size());
  std::vector<Segment> kept;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!valid(segments[i])) continue;
    new_index[i] = kept.size();
    kept.push_back(segments[i]);
  }
  segments = std::move(kept);
  for (auto& region : regions) {
    std::vector<std::vector<std::uint64_t>> loops;
    for (auto& loop : region.loops) {
      bool keep = true;
      for (auto& i : loop) {
        if (i >= new_index.size() || !new_index[i]) {
          keep = false;
          break;
        }
        i = *new_index[i];
      }
      if (keep) loops.push_back(std::move(loop));
    }
    region.loops = std::move(loops);
  }
}

HandleMirror VectorNetwork::vertex_mirror(std::uint64_t vertex) const {
  if (vertex < vertices.size() && vertices[vertex].mirror) return *vertices[vertex].mirror;
  geom::Point handles[2];
  std::size_t count = 0;
  for (const auto& seg : segments) {
    if (seg.a != vertex && seg.b != vertex) continue;
    if (count == 2) return HandleMirror::None;
    handles[count++] = seg.a == vertex ? seg.ta : seg.tb;
  }
  if (count != 2) return HandleMirror::None;
  return mirror_of_handles(handles[0], handles[1]);
}

HandleMirror mirror_of_handles(geom::Point t1, geom::Point t2) {
  const double l1 = geom::length(t1);
  const double l2 = geom::length(t2);
  if (l1 < 1e-9 || l2 < 1e-9) return HandleMirror::None;
  // The handles must point in opposite directions along one line.
  if (geom::dot(t1, t2) / (l1 * l2) > -0.999) return HandleMirror::None;
  if (std::abs(geom::cross(t1, t2)) / (l1 * l2) > 0.001) return HandleMirror::None;
  if (std::abs(l1 - l2) <= std::max({l1, l2, 1.0}) * 1e-6) return HandleMirror::AngleAndLength;
  return HandleMirror::Angle;
}

std::vector<HandleMirror> vertex_mirrors(const VectorNetwork& network) {
  const std::size_t count = network.vertices.size();
  // The first two handles met at each vertex, and how many ends meet it
  // (counting stops at three: more than two all infer "none").
  std::vector<std::array<geom::Point, 2>> handles(count);
  std::vector<std::uint8_t> ends(count, 0);
  const auto meet = [&](std::uint64_t v, geom::Point handle) {
    if (v >= count || ends[v] > 2) return;
    if (ends[v] < 2) handles[v][ends[v]] = handle;
    ++ends[v];
  };
  for (const Segment& s : network.segments) {
    meet(s.a, s.ta);
    if (s.b != s.a) meet(s.b, s.tb);
  }
  std::vector<HandleMirror> out(count, HandleMirror::None);
  for (std::size_t v = 0; v < count; ++v) {
    if (network.vertices[v].mirror) {
      out[v] = *network.vertices[v].mirror;
    } else if (ends[v] == 2) {
      out[v] = mirror_of_handles(handles[v][0], handles[v][1]);
    }
  }
  return out;
}

std::uint64_t VectorNetwork::topology_hash() const {
  base::SipHasher13 h(0, 0);
  h.write_u64(segments.size());
  for (const auto& seg : segments) {
    h.write_u64(seg.a);
    h.write_u64(seg.b);
  }
  h.write_u64(regions.size());
  for (const auto& region : regions) {
    h.write_u64(region.loops.size());
    for (const auto& loop : region.loops) {
      h.write_u64(loop.size());
      for (const auto i : loop) h.write_u64(i);
    }
  }
  return h.finish();
}

std::uint64_t VectorNetwork::hash() const {
  base::SipHasher13 h(0, 0);
  const auto f64 = [&](double v) { h.write_u64(std::bit_cast<std::uint64_t>(v)); };
  // An absent setting and each value of it hash differently.
  const auto opt = [&](const auto& o) { h.write_u64(o ? static_cast<std::uint64_t>(*o) + 1 : 0); };
  h.write_u64(vertices.size());
  for (const auto& v : vertices) {
    f64(v.x);
    f64(v.y);
    f64(v.radius);
    opt(v.mirror);
    opt(v.cap);
    opt(v.join);
  }
  h.write_u64(segments.size());
  for (const auto& seg : segments) {
    h.write_u64(seg.a);
    h.write_u64(seg.b);
    f64(seg.ta.x);
    f64(seg.ta.y);
    f64(seg.tb.x);
    f64(seg.tb.y);
  }
  h.write_u64(regions.size());
  for (const auto& region : regions) {
    h.write_u64(static_cast<std::uint64_t>(region.winding));
    h.write_u64(region.loops.size());
    for (const auto& loop : region.loops) {
      h.write_u64(loop.size());
      for (const auto i : loop) h.write_u64(i);
    }
  }
  return h.finish();
}

std::size_t VectorNetwork::degree(std::uint64_t vertex) const {
  std::size_t n = 0;
  for (const auto& seg : segments) n += (seg.a == vertex) + (seg.b == vertex);
  return n;
}

}  // namespace sketvane::doc
