#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/stroke.hpp"
#include "doc/vector/width_profile.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::pathops {

using geom::Point;

// Samples shared by all polylines of one variable-width stroke.
inline constexpr std::size_t kStrokeSampleBudget = 40'000;
// Dashing limits: a polyline whose pattern would repeat into this many
// entries or more is drawn undashed, and no stroke gets more dashes.
inline constexpr double kMaxDashEntries = 20'000;
inline constexpr std::size_t kMaxDashes = 20'000;
// Resampling step: each polyline's length over this.
inline constexpr double kSamplesPerPolyline = 128;

// The two half-widths at a sample: on the normal side (right-hand looking
// along the path, y down) and on the opposite side.
struct HalfWidths {
  double normal = 0;
  double opposite = 0;
  friend bool operator==(const HalfWidths&, const HalfWidths&) = default;
};

// One piece of a sampled polyline between consecutive samples.
struct WidthSegment {
  Point start;
  Point end;
  HalfWidths w0;  // at the start
  HalfWidths w1;  // at the end
  Point direction;  // unit
  Point normal;     // (−direction.y, direction.x)
};

// How the ends and corners of an outline are drawn.
struct OutlineStyle {
  doc::StrokeCap cap_start = doc::StrokeCap::None;
  doc::StrokeCap cap_end = doc::StrokeCap::None;
  doc::StrokeJoin join = doc::StrokeJoin::Miter;
  // Already clamped to 1..100.
  double miter_limit = 4;
};

// The usable dash entries (negative, NaN and infinite ones dropped; an odd
// count repeated once so entries alternate dash and gap); none when they sum
// to 0.01 or less.
std::optional<std::vector<double>> dash_pattern(const doc::StrokeProps& stroke);

// The segment between two samples; none when they are closer than 1e-9.
std::optional<WidthSegment> width_segment(Point a, HalfWidths wa, Point b, HalfWidths wb);

// The segments of consecutive samples (as many as both lists allow),
// dropping those shorter than 1e-9.
std::vector<WidthSegment> width_segments(std::span<const Point> samples, std::span<const HalfWidths> widths);

// The offset points of one side (+1 the normal side, −1 the opposite side),
// with joins between segments.
std::vector<Point> offset_side(std::span<const WidthSegment> segments, int side, bool closed, double miter_limit,
                               doc::StrokeJoin join);

// Appends the points of a cap at `end` bulging along the outward unit
// direction; `e` is the half-width on the side of the direction's normal and
// `f` the other.
void cap_points(std::vector<Point>& out, Point end, Point direction, double e, double f, doc::StrokeCap cap);

// Where an outline goes, piece by piece in order: each ring as its points
// (a polygon, closed), anything else (a dot's circle) as a path. A caller
// that encodes an outline of a million elements can take its rings as they
// are made rather than hold them all as path elements first. A ring may
// come in parts: each part's points follow the last part's, and the part
// marked `last` closes the ring (a ring of no points at all is nothing).
class OutlineSink {
 public:
  void ring(std::span<const Point> points) { ring_part(points, true); }
  virtual void ring_part(std::span<const Point> points, bool last) = 0;
  virtual void path(const geom::BezierPath& piece) = 0;
  // About how many points the rings still to come hold at most, said
  // before they come: a sink that keeps them takes the room once, rather
  // than growing through every size on the way and holding each copy in
  // turn.
  virtual void expect_points(std::size_t /*points*/) {}

 protected:
  ~OutlineSink() = default;
};

// Appends the filled outline (non-zero rule) of one sampled polyline: two
// rings of opposite direction when closed, one ring with caps when open, a dot
// for a single point with a round start cap.
void outline_polyline(geom::BezierPath& out, std::span<const Point> samples, std::span<const HalfWidths> widths,
                      bool closed, const OutlineStyle& style);
// The same outline handed to `out`: a ring is what the path form appends
// as a polygon.
void outline_polyline(OutlineSink& out, std::span<const Point> samples, std::span<const HalfWidths> widths,
                      bool closed, const OutlineStyle& style);
// The same with one half-width all along.
void outline_polyline(geom::BezierPath& out, std::span<const Point> samples, HalfWidths width, bool closed,
                      const OutlineStyle& style);
void outline_polyline(OutlineSink& out, std::span<const Point> samples, HalfWidths width, bool closed,
                      const OutlineStyle& style);

// One dash: its samples and their half-widths.
struct DashPiece {
  std::vector<Point> points;
  std::vector<HalfWidths> widths;
};

// Splits sampled points into dashes along the pattern, starting with a dash;
// stops after kMaxDashes.
std::vector<DashPiece> split_dashes(std::span<const Point> samples, std::span<const HalfWidths> widths,
                                    std::span<const double> pattern);

// Whether a polyline of this length is dashed with the pattern (its expected
// entry count stays below kMaxDashEntries).
bool dashing_fits(std::span<const double> pattern, double length);

// The outline of a stroke whose width follows the profile, filled with the
// non-zero rule. Empty for a weight that is not positive and finite; none
// when the path cannot be flattened or would need more than
// kStrokeSampleBudget samples (callers then draw the plain stroke).
std::optional<geom::BezierPath> variable_width_stroke(const geom::BezierPath& path, double weight,
                                                      const doc::StrokeProps& stroke,
                                                      const doc::WidthProfile& profile);

// Appends a circle (four cubic quarter arcs) of radius r about c.
void append_circle(geom::BezierPath& out, Point c, double r);

}  // namespace sketvane::pathops
