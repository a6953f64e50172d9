#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "doc/vector/vector_network.hpp"
#include "geom/point.hpp"

// Corner radii of a vector network. A radius is never baked into the stored
// geometry: whoever draws, strokes or fills the network asks for a copy in
// which each qualifying corner is cut back on its two segments and bridged by
// a cubic that approximates a circular arc, so the stored radius stays
// editable.
namespace sketvane::doc {

// One end of a segment at a vertex.
struct SegmentEnd {
  std::uint64_t segment = 0;
  // The segment's `a` end (else its `b` end).
  bool at_a = false;

  friend bool operator==(const SegmentEnd&, const SegmentEnd&) = default;
};

// The segment ends at every vertex, in segment order (a segment's `a` end
// before its `b` end); ends that name a missing vertex are left out.
std::vector<std::vector<SegmentEnd>> segment_ends(const VectorNetwork& net);

// The rounding of one vertex.
struct RoundedCorner {
  // Where the arc leaves the first segment and meets the second.
  geom::Point start_point;
  geom::Point end_point;
  // The arc's handles, relative to their points, each pointing along its
  // segment towards the corner.
  geom::Point start_handle;
  geom::Point end_handle;
  std::uint64_t vertex = 0;
  // The lower-indexed segment at the corner, then the other.
  std::uint64_t first_segment = 0;
  std::uint64_t second_segment = 0;
  // The parameters of start_point and end_point on their segments, in each
  // segment's own direction (0 at `a`, 1 at `b`).
  double first_t = 0;
  double second_t = 0;
  // Whether the corner is the segment's `a` end.
  bool first_at_a = false;
  bool second_at_a = false;

  friend bool operator==(const RoundedCorner&, const RoundedCorner&) = default;
};

// The rounding of vertex `vertex`, given the ends of `segment_ends`: none
// unless exactly two ends of two different segments meet there, the radius is
// finite and above 0, and the two segments neither leave in the same
// direction nor continue straight on. The arc never takes more than half of
// the shorter segment.
std::optional<RoundedCorner> corner_at(const VectorNetwork& net, std::uint64_t vertex,
                                       const std::vector<std::vector<SegmentEnd>>& ends);

// A copy with every qualifying corner rounded: the corner vertex moves to
// where its arc starts, a new vertex is added where the arc ends, a new
// segment carries the arc and each loop that turned the corner takes the arc
// between the corner's two segments. Every radius of the copy is 0. None when
// no vertex has a radius above 0; callers then use the network itself.
std::optional<VectorNetwork> with_rounded_corners(const VectorNetwork& net);

}  // namespace sketvane::doc
