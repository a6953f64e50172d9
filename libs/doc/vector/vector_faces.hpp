#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "doc/vector/vector_network.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

// The faces of a vector network taken as a plane graph: the bounded areas
// between its segments, each with the boundaries of separate pieces of the
// network that sit inside it as holes. The paint tool fills and clears these
// areas whether or not they are regions yet.
//
// Faces come from the network as stored: segments that cross without sharing
// a vertex are not split, and corner radii are not applied.
namespace sketvane::doc {

// A segment walked one way: from `a` to `b` when forward.
struct HalfEdge {
  std::uint64_t segment = 0;
  bool forward = true;

  friend bool operator==(const HalfEdge&, const HalfEdge&) = default;
};

using SegmentLoops = std::vector<std::vector<std::uint64_t>>;

// One bounded face.
struct VectorFace {
  // The loops of the face's own boundary first (more than one when a segment
  // links an inner ring to the boundary), then those of each hole; shaped as
  // a region's loops.
  SegmentLoops loops;
  // Every loop as a closed sub-path, the holes' after the boundary's.
  geom::BezierPath path;
  // The area inside the boundary minus the areas of the holes; positive.
  double area = 0;

  friend bool operator==(const VectorFace&, const VectorFace&) = default;
};

// What a fill call left the face under the point as.
enum class FaceFill : std::uint8_t { Unfilled = 0, Filled = 1, NoFace = 2 };
// What a fill call does to the face under the point.
enum class FaceFillMode : std::uint8_t { Clear = 0, Fill = 1, Toggle = 2 };

// The bounded faces in the order their boundaries were traced.
std::vector<VectorFace> faces(const VectorNetwork& net);

// The smallest face whose path holds the point by the even-odd rule (the
// earliest on a tie); none when no face does.
std::optional<VectorFace> face_at(const VectorNetwork& net, double x, double y);

// Clears, fills or toggles the face under the point by removing or adding a
// region. When the regions do not match faces one for one they are first
// rebuilt face by face from the fill in force. Returns NoFace, changing
// nothing, when no face lies under the point. A drag passes Toggle for its
// first point and the outcome of that call (as a mode) for the rest, so one
// drag only fills or only clears.
FaceFill toggle_face_fill(VectorNetwork& net, double x, double y, FaceFillMode mode);

// Each loop appended as a closed sub-path, in order.
geom::BezierPath loops_path(const VectorNetwork& net, const SegmentLoops& loops);

// The closed loops (segment indices) that the half-edges chain into, in list
// order. A segment walked on both sides belongs to no boundary and is left
// out; a chain that cannot be completed is dropped.
SegmentLoops boundary_loops(const VectorNetwork& net, const std::vector<HalfEdge>& half_edges);

// One region per face whose inside point lies in the network's current
// fill: even-odd for a face with holes, else non-zero.
std::vector<Region> regions_from_fill(const VectorNetwork& net, const std::vector<VectorFace>& faces);

// A point inside a closed path: the middle of the widest inside stretch
// along a few horizontal lines across its box. None for a path whose box is
// empty in either direction or not finite.
std::optional<geom::Point> path_interior_point(const geom::BezierPath& path);

}  // namespace sketvane::doc
