#pragma once

// Edits of one vector network in the layer's own coordinates: splitting and
// bending segments, setting, mirroring and smoothing tangent handles, moving
// points through an affine map, connecting and merging points, removing
// segments and points, and joining open end points in pairs. Indices are
// positions in the network's lists, so removing a vertex or segment
// renumbers those behind it. None of them fails: an index out of range is
// skipped, and a number that is not finite is never written.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/vector/vector_network.hpp"
#include "geom/cut_line.hpp"
#include "geom/flatten.hpp"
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

// Splits the segment at t (clamped to 0.01..0.99, the middle when not
// finite) by subdividing its curve: a new vertex at the point on the curve,
// the old segment ending there and a new one from there to the old end,
// inserted after the old one's first occurrence in every loop. A straight
// segment gives straight halves; a curved one gives the new point "angle"
// mirroring. The new vertex's index, or none for an index out of range.
std::optional<std::uint64_t> split_segment(doc::VectorNetwork& network, std::uint64_t segment, double t);
// What `split_segment` would make, without making it: the segment's two
// pieces, joined at the point that would be the next vertex.
struct SplitPieces {
  doc::Segment first;
  doc::Segment second;
  doc::Vertex added;
};
std::optional<SplitPieces> split_pieces(const doc::VectorNetwork& network, std::uint64_t segment, double t);

// Sets the handle at one end of a segment. With `break_mirror` the point's
// mirroring becomes "none"; otherwise, where exactly two segment ends meet,
// the other handle follows the mirroring in force there before the change.
void set_handle(doc::VectorNetwork& network, std::uint64_t segment, bool at_start, geom::Point handle,
                bool break_mirror);

// Moves each listed handle from the value it had before the call by the
// offset, through `set_handle`. False, with nothing changed, when a moved
// handle would not be finite.
bool move_handles(doc::VectorNetwork& network, std::span<const SegmentEnd> handles, geom::Point offset,
                  bool break_mirror);

// Sets the listed points' mirroring; "angle" and "angleAndLength" also line
// up the two handles of a point where exactly two segment ends meet.
void set_vertex_mirroring(doc::VectorNetwork& network, std::span<const std::uint64_t> vertices,
                          doc::HandleMirror mode);

// Lays the two handles of a point with two segment ends along the line
// between its neighbours, a third of the way to each; mirroring "angle".
void smooth_vertex(doc::VectorNetwork& network, std::uint64_t vertex);

// The handles dragged out of a point: the drag along the segment it points
// most towards, its opposite along the one it points most away from.
void pull_handles(doc::VectorNetwork& network, std::uint64_t vertex, geom::Point drag);

// Replaces both handles so that the curve passes through `through` at t
// (clamped to 0.05..0.95). False, with nothing changed, when those handles
// would not be finite (a point absurdly far away); true also when there is
// nothing to bend.
bool bend_segment(doc::VectorNetwork& network, std::uint64_t segment, double t, geom::Point through);

// Whether the point lies on the side that the normal (-dy, dx) of the
// nearest of the paths points to at the fraction of its length: the
// right-hand side looking along the path, y down (on the path counts);
// none without a path.
std::optional<bool> side_of_paths(std::span<const geom::Polyline> paths, double fraction, geom::Point point);

// The listed vertices (a set; indices past the end skipped) through the map,
// and the handles of their segment ends through its linear part. Nothing
// changes when any new number would not be finite, and then the result is
// false.
bool transform_vertices(doc::VectorNetwork& network, std::span<const std::uint64_t> vertices,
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

// Removes the listed segments, then each of their end points left without
// a segment.
void delete_segments(doc::VectorNetwork& network, std::span<const std::uint64_t> segments);

// Removes the listed points with their segments. With `heal`, a point where
// exactly two segments from two different neighbours met is bridged by one
// segment between them, fitted to pass through where the point was.
void delete_vertices(doc::VectorNetwork& network, std::span<const std::uint64_t> vertices, bool heal);

// Joins the listed points: two points under 0.5 apart are merged; otherwise
// the open ends and lone points among them (or exactly the two given) are
// connected in pairs, nearest first. Returns the number of joins made.
std::uint64_t join_end_points(doc::VectorNetwork& network, std::span<const std::uint64_t> vertices, bool smooth);

// ---- cutting, separating and erasing

// Splits the segment at t (as `split_segment`) and moves the second half
// onto a copy of the new point, so the two halves no longer meet: the point
// that ends the first half and the copy that starts the second, or none for
// a segment that does not exist. Neither point keeps a mirroring of its own.
std::optional<std::pair<std::uint64_t, std::uint64_t>> cut_segment_at(doc::VectorNetwork& network,
                                                                      std::uint64_t segment, double t);

// Gives every segment end at the point after the first a copy of the point
// of its own: the point followed by its copies, or nothing for an index that
// is not a point.
std::vector<std::uint64_t> detach_vertex(doc::VectorNetwork& network, std::uint64_t vertex);

// The curve parameters, ascending, at which the segment crosses the line
// from `line.from` to `line.to` within both, leaving out crossings within
// 0.01 of the segment's ends and repeats within 1e-6.
std::vector<double> line_crossings(const doc::VectorNetwork& network, std::uint64_t segment,
                                   const geom::CutLine& line);

// Cuts every segment that existed before the first cut wherever the line
// crosses it, the later crossings of a segment first: the point pairs of
// the cuts in the order made. Nothing for a line that is not finite or is
// shorter than 1e-9.
std::vector<std::pair<std::uint64_t, std::uint64_t>> cut_along_line(doc::VectorNetwork& network, double x0,
                                                                    double y0, double x1, double y1);

// The groups of points connected through segments, in the order of their
// lowest point, each ascending; a point without segments is a group alone.
std::vector<std::vector<std::uint64_t>> vertex_components(const doc::VectorNetwork& network);

// A network of the listed points (in list order), the segments between
// them and the region loops over those segments, loops realigned; a loop of
// one segment is kept.
doc::VectorNetwork sub_network(const doc::VectorNetwork& network, std::span<const std::uint64_t> vertices);

// Removes the parts of the segments inside the circle (local units),
// cutting them at its edge and dropping points left without segments;
// whether anything changed. A centre that is not finite or a radius that is
// not a finite number above 0 erases nothing.
bool erase_segments(doc::VectorNetwork& network, double cx, double cy, double radius);
// The same, one pass at a time over the whole network: each pass takes the
// first segment inside the circle, cuts it with `split_segment` and
// `delete_segments`, and starts again at segment 0. `erase_segments` gives
// the same network without the repeated scans and renumbering; this is its
// reference, and it serves networks whose indices point outside them.
bool erase_segments_by_passes(doc::VectorNetwork& network, double cx, double cy, double radius);
// The same for each centre in order, as a brush stroke.
bool erase_segments(doc::VectorNetwork& network, std::span<const geom::Point> centres, double radius);

}  // namespace sketvane::engine::vectoredit
