#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/stroke.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// How the two handles at a vertex move together while editing.
enum class HandleMirror : std::uint8_t { None = 0, Angle = 1, AngleAndLength = 2 };

// The fill rule of a region.
enum class Winding : std::uint8_t { NonZero = 0, EvenOdd = 1 };

struct Vertex {
  double x = 0;
  double y = 0;
  // A finite value above 0 rounds the corner where exactly two segment ends meet.
  double radius = 0;
  // Absent: inferred from the geometry by `VectorNetwork::vertex_mirror`.
  std::optional<HandleMirror> mirror;
  // Absent: the layer's cap and join apply.
  std::optional<StrokeCap> cap;
  std::optional<StrokeJoin> join;

  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// A straight or cubic curve between two vertices (which may be the same).
struct Segment {
  // Vertex indices.
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  // The first control point relative to vertex a, the second relative to b.
  geom::Point ta;
  geom::Point tb;

  // All four handle numbers exactly 0 (a NaN counts as non-zero).
  bool is_straight() const { return ta.x == 0 && ta.y == 0 && tb.x == 0 && tb.y == 0; }

  friend bool operator==(const Segment&, const Segment&) = default;
};

struct Region {
  // Each loop lists segment indices that follow one another around one closed
  // boundary; the direction each is walked in is found when the loop is walked.
  std::vector<std::vector<std::uint64_t>> loops;
  Winding winding = Winding::NonZero;

  friend bool operator==(const Region&, const Region&) = default;
};

// The geometry of a vector layer, in the layer's own coordinates: vertices
// joined by segments, plus the filled regions. Vertices and segments are
// identified only by their index, so removing one renumbers those behind it.
struct VectorNetwork {
  std::vector<Vertex> vertices;
  std::vector<Segment> segments;
  std::vector<Region> regions;

  // One vertex per point joined in order by straight segments; closed (with
  // more than two points) adds the segment back to the first point and one
  // region around all segments.
  static VectorNetwork from_points(std::span<const geom::Point> points, bool closed);

  // One vertex per path point, one segment per drawing element. Closed
  // sub-paths, and sub-paths whose end returns to their start, become the
  // loops of one non-zero region.
  static VectorNetwork from_path(const geom::BezierPath& path);

  // Repairs the index references after vertices or segments were removed:
  // segments naming a missing vertex go (the rest are renumbered), and loops
  // naming a missing segment go. Regions and vertices are never removed.
  void normalized();

  // The vertex's own mirroring, else the one its two handles show (none when
  // it does not join exactly two segment ends, or the index is out of range).
  HandleMirror vertex_mirror(std::uint64_t vertex) const;

  // SipHash-1-3 of the connections and loops only: moving vertices or
  // handles and changing windings leave it unchanged.
  std::uint64_t topology_hash() const;

  // SipHash-1-3 of the whole content: every vertex (position, radius and
  // its own settings), segment (ends and handles) and region (loops and
  // winding). Equal networks give equal hashes; numbers are hashed by their
  // bits, so 0 and -0 differ.
  std::uint64_t hash() const;

  // The number of segment ends at the vertex; a segment from the vertex to
  // itself counts twice.
  std::size_t degree(std::uint64_t vertex) const;

  friend bool operator==(const VectorNetwork&, const VectorNetwork&) = default;
};

}  // namespace sketvane::doc
