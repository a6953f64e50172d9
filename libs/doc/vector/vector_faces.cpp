/*
 * Turns a network of curved segments into its bounded faces, then uses those faces to paint. Each
 * segment counts as two opposite half-edges; these are sorted by angle around their vertices and
 * followed into closed walks, whose signed area tells faces (positive) from the outside of a
 * connected piece (negative). Outsides lying in another piece's face become its holes. The paint
 * functions recompute the faces on each call, pick one under a point, and keep regions matched to
 * faces by comparing sorted segment indices. Faces hold indices into the network's segments, so
 * they go stale once those segments are renumbered.
 */
#include "doc/vector/vector_faces.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "doc/vector/vector_path.hpp"
#include "geom/flatten.hpp"
#include "geom/segment.hpp"

namespace sketvane::doc {
namespace {

using geom::BezierPath;
using geom::CubicSegment;
using geom::Point;

// A direction or an area no larger than this counts as none.
constexpr double kUsable = 1e-9;

Point position(const Vertex& v) { return {v.x, v.y}; }

// A key whose integer order is the IEEE total order of the doubles, so
// sorting never meets an unordered NaN.
std::int64_t total_order_key(double d) {
  auto bits = std::bit_cast<std::int64_t>(d);
  // Flipping every bit but the sign reverses the order of negative doubles, whose raw bits grow
  // with magnitude: -2.0 then sorts below -1.0, and -0.0 becomes -1, just below the 0 of +0.0.
  if (bits < 0) bits ^= INT64_MAX;
  return bits;
}

bool usable(Point d) {
  const double len = geom::length(d);
  // The comparison is false for a NaN length, so a NaN direction falls through to the next
  // fallback just as a zero one does.
  return len > kUsable;
}

// Half-edge number h is segment h / 2, forward when h is even.
HalfEdge he_of(std::uint64_t index) { return {index / 2, index % 2 == 0}; }

std::uint64_t origin(const VectorNetwork& net, const HalfEdge& h) {
  const Segment& s = net.segments[h.segment];
  return h.forward ? s.a : s.b;
}
std::uint64_t arrival(const VectorNetwork& net, const HalfEdge& h) {
  const Segment& s = net.segments[h.segment];
  return h.forward ? s.b : s.a;
}

// The half-edge's curve, starting at its origin. Both vertices must exist.
CubicSegment curve_of(const VectorNetwork& net, const HalfEdge& h) {
  const Segment& s = net.segments[h.segment];
  const Point a = position(net.vertices[s.a]);
  const Point b = position(net.vertices[s.b]);
  if (h.forward) return {a, a + s.ta, b + s.tb, b};
  // Walking backward swaps both the end points and the handles. Each handle is an offset from its
  // own vertex, so tb still goes with b.
  return {b, b + s.tb, a + s.ta, a};
}

bool has_vertices(const VectorNetwork& net, const Segment& s) {
  // Segments may name vertices that do not exist. This must hold before curve_of or any per-vertex
  // list is indexed.
  return s.a < net.vertices.size() && s.b < net.vertices.size();
}

// A half-edge filed at its origin under the angle it leaves at, then the
// angle it bends towards (to order edges that leave along one tangent).
struct Filed {
  std::uint64_t he = 0;
  std::int64_t angle = 0;
  std::int64_t bend = 0;
};

Filed file_half_edge(const VectorNetwork& net, std::uint64_t he) {
  const HalfEdge h = he_of(he);
  const CubicSegment c = curve_of(net, h);
  // The tangent at the start is tried first. A straight segment without handles has p1 equal to
  // p0, so the direction comes from p2 instead, and from p3 when p2 coincides too.
  Point d = (c.p1 - c.p0) * 3.0;
  if (!usable(d)) d = c.p2 - c.p0;
  if (!usable(d)) d = c.p3 - c.p0;
  // A segment with no extent still needs a place in the order; its two half-edges get opposite
  // directions so that they do not share one angle.
  if (!usable(d)) d = h.forward ? Point{1, 0} : Point{-1, 0};
  // A point a quarter of the way along separates edges with equal tangents. From (0, 0), a line to
  // (100, 0) has bend angle 0, while a curve with controls (50, 0), (100, 50) and end (100, 100)
  // is near (36.7, 8.6) there, so it sorts after the line.
  Point e = c.eval(0.25) - c.p0;
  if (!usable(e)) e = d;
  return {he, total_order_key(std::atan2(d.y, d.x)), total_order_key(std::atan2(e.y, e.x))};
}

// Connected pieces by union and find; each piece is named by its
// lowest-indexed vertex.
class Pieces {
 public:
  explicit Pieces(std::size_t n) : parent_(n) {
    for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
  }
  std::size_t find(std::size_t v) {
    while (parent_[v] != v) {
      // Relinking each visited vertex to its grandparent shortens later searches without changing
      // any root.
      parent_[v] = parent_[parent_[v]];
      v = parent_[v];
    }
    return v;
  }
  void join(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    // The lower root always becomes the parent, which is what keeps a piece's name equal to its
    // lowest vertex index.
    if (b < a) std::swap(a, b);
    parent_[b] = a;
  }

 private:
  std::vector<std::size_t> parent_;
};

struct Walk {
  std::vector<HalfEdge> half_edges;
  double area = 0;
  std::size_t piece = 0;
};

// The outside of one piece, ready to be cut from a face of another piece. The area is stored
// positive, the negation of its walk's.
struct Hole {
  std::size_t piece = 0;
  SegmentLoops loops;
  BezierPath path;
  double area = 0;
};

// Signed area of a non-empty walk, with curves included. A result that is not finite becomes 0,
// which passes neither the face test nor the outside test, so such a walk is ignored by both.
double walk_area(const VectorNetwork& net, const std::vector<HalfEdge>& walk) {
  BezierPath path;
  path.move_to(position(net.vertices[origin(net, walk.front())]));
  for (const HalfEdge& h : walk) {
    const CubicSegment c = curve_of(net, h);
    path.curve_to(c.p1, c.p2, c.p3);
  }
  path.close_path();
  const double area = geom::signed_area(path);
  return std::isfinite(area) ? area : 0.0;
}

// The closed walks around every face of the plane graph, outer boundaries
// included, in tracing order.
std::vector<Walk> trace_walks(const VectorNetwork& net) {
  const std::size_t nv = net.vertices.size();
  const std::size_t ns = net.segments.size();
  std::vector<std::vector<Filed>> at(nv);
  Pieces pieces(nv);
  for (std::uint64_t i = 0; i < ns; ++i) {
    const Segment& s = net.segments[i];
    if (!has_vertices(net, s)) continue;
    at[s.a].push_back(file_half_edge(net, 2 * i));
    at[s.b].push_back(file_half_edge(net, 2 * i + 1));
    pieces.join(s.a, s.b);
  }
  // Place of each half-edge in its origin's sorted list. Half-edges of skipped segments keep 0,
  // but they are never filed and so never looked up.
  std::vector<std::size_t> pos(2 * ns, 0);
  for (auto& list : at) {
    // Half-edges equal in both angles keep segment order, so the same network gives the same walks
    // each time.
    std::stable_sort(list.begin(), list.end(), [](const Filed& p, const Filed& q) {
      return p.angle != q.angle ? p.angle < q.angle : p.bend < q.bend;
    });
    for (std::size_t k = 0; k < list.size(); ++k) pos[list[k].he] = k;
  }

  std::vector<bool> traced(2 * ns, false);
  std::vector<Walk> walks;
  for (std::uint64_t i = 0; i < ns; ++i) {
    if (!has_vertices(net, net.segments[i])) continue;
    // Both directions are tried because the two sides of a segment can border different faces.
    // Each half-edge ends up in one walk only.
    for (const std::uint64_t start : {2 * i, 2 * i + 1}) {
      if (traced[start]) continue;
      std::vector<HalfEdge> walk;
      std::uint64_t h = start;
      bool closed = false;
      for (std::size_t steps = 0;; ++steps) {
        traced[h] = true;
        walk.push_back(he_of(h));
        // The twin is filed at the arrival vertex, since that is its origin.
        const std::uint64_t twin = h ^ 1;
        const auto& list = at[arrival(net, he_of(h))];
        const std::size_t p = pos[twin];
        // Turn into the half-edge filed just before the twin, wrapping from place 0 to the last.
        // This constant turning sense keeps one face on the same side and gives bounded faces
        // positive area. At a dead end the list holds only the twin, so the walk goes back along
        // the same segment.
        const std::uint64_t next = list[(p + list.size() - 1) % list.size()].he;
        if (next == start) {
          closed = true;
          break;
        }
        if (traced[next] || steps > 2 * ns) break;
        h = next;
      }
      if (!closed) continue;
      Walk w;
      w.area = walk_area(net, walk);
      w.piece = pieces.find(origin(net, walk.front()));
      w.half_edges = std::move(walk);
      walks.push_back(std::move(w));
    }
  }
  return walks;
}

bool odd_inside(const BezierPath& path, Point p) { return geom::winding_number(path, p) % 2 != 0; }

}  // namespace

SegmentLoops boundary_loops(const VectorNetwork& net, const std::vector<HalfEdge>& half_edges) {
  const std::size_t ns = net.segments.size();
  std::map<std::uint64_t, std::size_t> uses;
  for (const HalfEdge& h : half_edges) ++uses[h.segment];
  std::vector<HalfEdge> edges;
  for (const HalfEdge& h : half_edges) {
    // Spurs and links between rings are walked both ways and drop out here. A face whose outer
    // ring is linked to an inner ring by one segment thus falls apart into two loops.
    if (h.segment < ns && uses[h.segment] == 1) edges.push_back(h);
  }

  const std::size_t m = edges.size();
  std::vector<bool> taken(m, false);
  SegmentLoops loops;
  for (std::size_t i = 0; i < m; ++i) {
    if (taken[i]) continue;
    taken[i] = true;
    std::vector<std::uint64_t> loop{edges[i].segment};
    std::uint64_t current = arrival(net, edges[i]);
    const std::uint64_t target = origin(net, edges[i]);
    std::size_t last = i;
    bool complete = true;
    while (current != target) {
      std::optional<std::size_t> found;
      for (std::size_t k = 1; k <= m; ++k) {
        // The search starts after the last edge used and wraps, so where several edges leave one
        // vertex the next in walk order wins.
        const std::size_t j = (last + k) % m;
        if (!taken[j] && origin(net, edges[j]) == current) {
          found = j;
          break;
        }
      }
      if (!found) {
        // Edges of a broken chain stay taken, so they are not tried again as part of a later loop.
        complete = false;
        break;
      }
      taken[*found] = true;
      loop.push_back(edges[*found].segment);
      current = arrival(net, edges[*found]);
      last = *found;
    }
    if (complete) loops.push_back(std::move(loop));
  }
  return loops;
}

BezierPath loops_path(const VectorNetwork& net, const SegmentLoops& loops) {
  BezierPath path;
  for (const auto& loop : loops) append_loop(net, path, loop);
  return path;
}

std::vector<VectorFace> faces(const VectorNetwork& net) {
  const std::vector<Walk> walks = trace_walks(net);

  // The outside of each piece: its most negative walk.
  std::map<std::size_t, std::size_t> outer;  // piece -> walk
  std::map<std::size_t, Point> test_vertex;  // piece -> a vertex of it
  for (std::size_t i = 0; i < walks.size(); ++i) {
    const Walk& w = walks[i];
    test_vertex.try_emplace(w.piece, position(net.vertices[origin(net, w.half_edges.front())]));
    // Open chains enclose nothing and have area near 0, so they get no outside and never become
    // holes.
    if (!(w.area < -kUsable)) continue;
    auto [it, fresh] = outer.try_emplace(w.piece, i);
    if (!fresh && w.area < walks[it->second].area) it->second = i;
  }
  std::vector<Hole> holes;
  for (const auto& [piece, i] : outer) {
    SegmentLoops loops = boundary_loops(net, walks[i].half_edges);
    if (loops.empty()) continue;
    BezierPath path = loops_path(net, loops);
    holes.push_back({piece, std::move(loops), std::move(path), -walks[i].area});
  }

  std::vector<VectorFace> out;
  for (const Walk& w : walks) {
    if (!(w.area > kUsable)) continue;
    VectorFace face;
    face.loops = boundary_loops(net, w.half_edges);
    if (face.loops.empty()) continue;
    face.path = loops_path(net, face.loops);
    face.area = w.area;

    std::vector<const Hole*> candidates;
    for (const Hole& h : holes) {
      // One vertex decides for the whole piece, which relies on pieces not crossing each other.
      // The face's path must still be free of holes here, so they are appended only after all
      // candidates are gathered.
      if (h.piece != w.piece && odd_inside(face.path, test_vertex.at(h.piece))) candidates.push_back(&h);
    }
    // Only the holes directly inside the face: one inside another candidate
    // belongs to a face nested deeper.
    for (const Hole* h : candidates) {
      const Point p = test_vertex.at(h->piece);
      // With squares of side 100, 20 and 10 nested in each other, both inner ones are candidates
      // for the largest. The smallest lies inside the middle one and is skipped, giving areas
      // 10000 - 400 = 9600, 400 - 100 = 300 and 100.
      const bool nested = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const Hole* o) { return o != h && odd_inside(o->path, p); });
      if (nested) continue;
      face.loops.insert(face.loops.end(), h->loops.begin(), h->loops.end());
      face.path.elements.insert(face.path.elements.end(), h->path.elements.begin(), h->path.elements.end());
      face.area -= h->area;
    }
    out.push_back(std::move(face));
  }
  return out;
}

namespace {

// The smallest face that holds the point (even-odd), the earliest on a tie.
std::optional<std::size_t> pick_face(const std::vector<VectorFace>& all, Point p) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!odd_inside(all[i].path, p)) continue;
    if (!best || total_order_key(all[i].area) < total_order_key(all[*best].area)) best = i;
  }
  return best;
}

}  // namespace

std::optional<VectorFace> face_at(const VectorNetwork& net, double x, double y) {
  std::vector<VectorFace> all = faces(net);
  const auto best = pick_face(all, {x, y});
  if (!best) return std::nullopt;
  return std::move(all[*best]);
}

namespace {

// The loops with each loop's indices sorted and the loops sorted, so that two
// descriptions of one set of boundaries compare equal.
SegmentLoops canonical(SegmentLoops loops) {
  // Walk order and starting segment are lost on purpose: {2, 0, 1} and {1, 2, 0} both become {0,
  // 1, 2}. Use the result for comparing only, never as a region's loops.
  for (auto& loop : loops) std::sort(loop.begin(), loop.end());
  std::sort(loops.begin(), loops.end());
  return loops;
}

Region region_for(const VectorFace& face) {
  // Loops carry no direction, so a hole could not be told from its boundary by winding; even-odd
  // leaves it open either way.
  return Region{face.loops, face.loops.size() > 1 ? Winding::EvenOdd : Winding::NonZero};
}

}  // namespace

FaceFill toggle_face_fill(VectorNetwork& net, double x, double y, FaceFillMode mode) {
  const std::vector<VectorFace> all = faces(net);
  const auto picked = pick_face(all, {x, y});
  if (!picked) return FaceFill::NoFace;
  const VectorFace& face = all[*picked];
  const SegmentLoops target = canonical(face.loops);

  std::vector<SegmentLoops> face_forms;
  face_forms.reserve(all.size());
  for (const VectorFace& f : all) face_forms.push_back(canonical(f.loops));
  const bool face_by_face = std::all_of(net.regions.begin(), net.regions.end(), [&](const Region& r) {
    const SegmentLoops form = canonical(r.loops);
    return !r.loops.empty() && std::find(face_forms.begin(), face_forms.end(), form) != face_forms.end();
  });
  // A square split by a diagonal may be filled by one region around its outside, which matches
  // neither triangle. It is replaced by one region per triangle, so clearing one leaves the other
  // filled. An empty region list counts as matching.
  if (!face_by_face) net.regions = regions_from_fill(net, all);

  // This search has to follow the rebuild, which replaces the whole region list.
  const auto found = std::find_if(net.regions.begin(), net.regions.end(),
                                  [&](const Region& r) { return canonical(r.loops) == target; });
  if (found != net.regions.end()) {
    if (mode == FaceFillMode::Fill) return FaceFill::Filled;
    net.regions.erase(found);
    return FaceFill::Unfilled;
  }
  if (mode == FaceFillMode::Clear) return FaceFill::Unfilled;
  net.regions.push_back(region_for(face));
  return FaceFill::Filled;
}

std::vector<Region> regions_from_fill(const VectorNetwork& net, const std::vector<VectorFace>& faces) {
  std::vector<Region> out;
  if (net.regions.empty()) return out;
  const BezierPath fill = fill_path(net);
  const Winding rule = fill_rule(net);
  for (const VectorFace& face : faces) {
    // The fill is drawn with rounded corners while face paths keep sharp ones, so a single inside
    // point is tested instead of comparing outlines. A face that yields no such point gets no
    // region.
    const auto p = path_interior_point(face.path);
    if (p && fill_contains(fill, rule, *p)) out.push_back(region_for(face));
  }
  return out;
}

std::optional<Point> path_interior_point(const BezierPath& path) {
  const auto box = geom::path_bounding_box(path);
  if (!box) return std::nullopt;
  const double w = box->width();
  const double h = box->height();
  // Written as negated comparisons so that a NaN size is rejected along with zero.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;

  std::vector<geom::LineSegment> pieces;
  geom::for_each_segment(geom::flattened(path, std::max(w, h) * 0.001), [&](const geom::PathSegment& s) {
    if (const auto* l = std::get_if<geom::LineSegment>(&s)) pieces.push_back(*l);
  });

  std::optional<Point> best;
  double best_width = 0;
  std::vector<double> xs;
  for (const double fraction : {0.5, 0.3, 0.7, 0.15, 0.85, 0.05, 0.95}) {
    // The small offset keeps the line off vertices placed at round fractions.
    const double y = box->y0 + (fraction + 0.0001234567) * h;
    xs.clear();
    for (const geom::LineSegment& l : pieces) {
      const double ya = l.p0.y;
      const double yb = l.p1.y;
      // The half-open test counts a vertex on the line once when the outline passes through it,
      // and not at all or twice where it only touches. Horizontal pieces never pass, so the
      // division below cannot be by zero.
      if (!((y >= ya && y < yb) || (y < ya && y >= yb))) continue;
      const double x = l.p0.x + (l.p1.x - l.p0.x) * (y - ya) / (yb - ya);
      if (std::isfinite(x)) xs.push_back(x);
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as entry and exit under the even-odd rule. In a 100-unit square
    // with a hole from 40 to 60 both ways, the first line crosses at 0, 40, 60 and 100 and offers
    // width 40; the line at 0.3 misses the hole, offers 100 and wins with x = 50.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const double width = xs[i + 1] - xs[i];
      if (width > kUsable && width > best_width) {
        best_width = width;
        best = Point{(xs[i] + xs[i + 1]) / 2, y};
      }
    }
  }
  return best;
}

}  // namespace sketvane::doc
