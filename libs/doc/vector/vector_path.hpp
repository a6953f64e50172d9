#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "doc/vector/vector_network.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

// The paths drawn from a vector network: the stroke path (its segments
// walked into chains), the fill path (the loops of its regions), the path of
// one region, and whether a point lies in the fill.
//
// A segment walked from `a` to `b` is a cubic through a + ta and b + tb, or a
// line when all four handle numbers are 0; walked from `b` to `a` the same
// curve reversed. A segment one of whose vertices does not exist draws
// nothing. Unless a function says otherwise, it works on the network with
// its corner radii applied (`with_rounded_corners`).
namespace sketvane::doc {

// One run of connected segments.
struct SegmentChain {
  // A move to the first vertex, one line or cubic per segment, and a close
  // when the chain is closed.
  geom::BezierPath path;
  // The first vertex, and the one where the walk stopped (equal to `start`
  // for a closed chain).
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool closed = false;

  friend bool operator==(const SegmentChain&, const SegmentChain&) = default;
};

// Every segment walked into chains that pass through vertices where exactly
// two segment ends meet and stop at vertices for which `is_break` holds.
// Chains start at endpoints and junctions first (ascending index), then at
// the remaining vertices, which lie on closed rings. Works on the network as
// stored (radii not applied).
std::vector<SegmentChain> chains(const VectorNetwork& net,
                                 const std::function<bool(std::uint64_t)>& is_break);

// The chains (never broken) with their elements concatenated: the stroke
// path and, for a network without fill, the outline.
geom::BezierPath to_path(const VectorNetwork& net);

// The chains broken at every vertex that carries its own join, for stroking
// each chain with per-vertex caps and joins.
std::vector<SegmentChain> stroke_chains(const VectorNetwork& net);

// Appends `loop` (segment indices) to `path` as one closed sub-path, walking
// each segment in the direction that continues from the one before. Works on
// `net` as given.
void append_loop(const VectorNetwork& net, geom::BezierPath& path, const std::vector<std::uint64_t>& loop);

// Every loop of every region as a closed sub-path, in order. Empty when the
// network has no region or only empty loops.
geom::BezierPath fill_path(const VectorNetwork& net);

// The fill rule of the whole network: even-odd when any region is even-odd.
Winding fill_rule(const VectorNetwork& net);

// The path of one region as stored (radii not applied), each loop closed and
// gaps between its segments bridged by lines. None when the index is out of
// range or nothing could be drawn.
std::optional<geom::BezierPath> region_path(const VectorNetwork& net, std::uint64_t region);

// The winding number of the point against `region_path`: none for an index
// out of range, 0 when the region draws nothing.
std::optional<std::int32_t> region_winding(const VectorNetwork& net, std::uint64_t region, double x, double y);

// Whether the point lies in the network's fill, under its fill rule. A
// network without regions contains no point.
bool contains(const VectorNetwork& net, double x, double y);
// The same against a fill path already built by `fill_path`.
bool fill_contains(const geom::BezierPath& fill, Winding rule, geom::Point p);

// The topmost (last) region that contains the point under its own winding;
// none for a point that is not finite or lies in no region.
std::optional<std::uint64_t> region_at(const VectorNetwork& net, double x, double y);

// The end vertices of every segment the region's loops name, ascending and
// without repeats. Segment indices past the end are skipped; a region index
// past the end gives an empty list.
std::vector<std::uint64_t> region_vertices(const VectorNetwork& net, std::uint64_t region);

}  // namespace sketvane::doc
