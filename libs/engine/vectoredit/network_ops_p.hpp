#pragma once

// Edits of one vector network in the layer's own coordinates: moving points
// through an affine map, connecting and merging points, removing segments,
// and joining open end points in pairs. Indices are positions in the
// network's lists, so removing a vertex or segment renumbers those behind it.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/vector/vector_network.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::vectoredit {

// One end of a segment at a vertex: the segment and whether it starts there.
struct SegmentEnd {
  std::uint64_t segment = 0;
  bool start = false;
  friend bool operator==(const SegmentEnd&, const SegmentEnd&) = default;
};

// The segment ends at a vertex in segment order; a segment from the vertex
// to itself is listed once, as its start.
std::vector<SegmentEnd> segment_ends_at(const doc::VectorNetwork& network, std::uint64_t vertex);

// Rotates every loop so that it starts at its first break (a segment that
// shares no vertex with the one before it, or an index out of range).
void realign_loops(doc::VectorNetwork& network);

// The listed vertices (a set; indices past the end skipped) through the map,
// and the handles of their segment ends through its linear part. Nothing
// changes when any new number would not be finite.
void transform_vertices(doc::VectorNetwork& network, std::span<const std::uint64_t> vertices,
                        const geom::Transform& map);

// Adds the segment a → b with the given handles (non-finite ones become 0).
// When a and b were both open ends of one path, the new segment closes it and
// a region is added for the loop, unless a segment of that path already
// bounds a region. None when a = b or either is not a vertex.
std::optional<std::uint64_t> connect_vertices(doc::VectorNetwork& network, std::uint64_t a, std::uint64_t b,
                                              geom::Point handle_a, geom::Point handle_b);

// Moves every segment end of `merged` onto `kept`, drops the segments that
// then run from `kept` to itself without handles, and removes `merged`.
void merge_vertices(doc::VectorNetwork& network, std::uint64_t kept, std::uint64_t merged);

// Removes the listed segments (a set; others skipped), renumbers the rest in
// the loops, and drops loops left with fewer than two entries and regions
// left without loops. Vertices stay.
void remove_segments(doc::VectorNetwork& network, std::span<const std::uint64_t> segments);

// The handle of length `length` at an end point for a smooth join: outward
// along its one segment, else `fallback` scaled.
geom::Point join_handle(const doc::VectorNetwork& network, double length, std::uint64_t vertex, geom::Point fallback);

// Joins the listed points: two points under 0.5 apart are merged; otherwise
// the open ends and lone points among them (or exactly the two given) are
// connected in pairs, nearest first. Returns the number of joins made.
std::uint64_t join_end_points(doc::VectorNetwork& network, std::span<const std::uint64_t> vertices, bool smooth);

}  // namespace sketvane::engine::vectoredit
