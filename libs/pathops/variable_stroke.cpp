/*
 * Turns sampled polylines with two half-widths per sample into filled outlines.
 * variable_width_stroke flattens a path, resamples each polyline, looks up the half-widths in the
 * profile, cuts dashes if they fit, and passes the pieces to outline_polyline. That walks the
 * samples as segments, builds one side's offset points at a time and hands the rings to a sink,
 * one of which appends them to a path. Cap and join points rely on the order of an open ring:
 * normal side forward, end cap, opposite side backward, start cap.
 */
#include "pathops/variable_stroke.hpp"

#include <algorithm>
#include <cmath>

#include "base/mapped_blocks.hpp"
#include "geom/flatten.hpp"

namespace sketvane::pathops {
namespace {

using doc::StrokeCap;
using doc::StrokeJoin;

double side_width(const HalfWidths& w, int side) { return side > 0 ? w.normal : w.opposite; }

HalfWidths lerp(const HalfWidths& a, const HalfWidths& b, double u) {
  return {a.normal + u * (b.normal - a.normal), a.opposite + u * (b.opposite - a.opposite)};
}

// Pieces of a round arc whose chords stay within 0.05 of radius r.
int arc_steps(double sweep, double r) {
  // A chord over angle t misses the arc by r(1 - cos(t/2)), so setting that to 0.05 gives the
  // step. For r = 1 it is about 0.635, and a half circle takes ceil(4.95) = 5 pieces. The clamp
  // keeps acos defined for a tiny r.
  const double step = std::max(2 * std::acos(std::clamp(1 - 0.05 / r, -1.0, 1.0)), 0.001);
  const double k = std::ceil(std::fabs(sweep) / step);
  // Written negated so that NaN also lands on 2. Two pieces is the least that puts a point between
  // the ends, as callers loop from 1 to k - 1. The upper cap wins over the tolerance on large
  // radii.
  if (!(k >= 3)) return 2;
  return k > 64 ? 64 : static_cast<int>(k);
}

}  // namespace

std::optional<std::vector<double>> dash_pattern(const doc::StrokeProps& stroke) {
  std::vector<double> pattern;
  double sum = 0;
  for (double d : stroke.dashes) {
    if (std::isfinite(d) && d >= 0) {
      pattern.push_back(d);
      sum += d;
    }
  }
  if (!(sum > 0.01)) return std::nullopt;
  if (pattern.size() % 2 == 1) {
    const std::size_t n = pattern.size();
    // The bound is the old size, since the list grows in the loop: {1, 2, 3} becomes {1, 2, 3, 1,
    // 2, 3}.
    for (std::size_t i = 0; i < n; ++i) pattern.push_back(pattern[i]);
  }
  return pattern;
}

std::optional<WidthSegment> width_segment(Point a, HalfWidths wa, Point b, HalfWidths wb) {
  const Point d = b - a;
  const double len = geom::length(d);
  // The negated test turns away a NaN length as well, and nothing is divided by a near-zero one.
  if (!(len >= 1e-9)) return std::nullopt;
  const Point dir = d / len;
  return WidthSegment{a, b, wa, wb, dir, Point{-dir.y, dir.x}};
}

std::vector<WidthSegment> width_segments(std::span<const Point> samples, std::span<const HalfWidths> widths) {
  std::vector<WidthSegment> out;
  const std::size_t n = std::min(samples.size(), widths.size());
  if (n < 2) return out;
  out.reserve(n - 1);
  for (std::size_t i = 1; i < n; ++i) {
    if (auto s = width_segment(samples[i - 1], widths[i - 1], samples[i], widths[i])) out.push_back(*s);
  }
  return out;
}

namespace {

// The segments of a list, one at a time.
class ListedSegments {
 public:
  explicit ListedSegments(std::span<const WidthSegment> segs) : segs_(segs) {}
  const WidthSegment* next() { return at_ < segs_.size() ? &segs_[at_++] : nullptr; }
  const WidthSegment* last() const { return segs_.empty() ? nullptr : &segs_.back(); }

 private:
  std::span<const WidthSegment> segs_;
  std::size_t at_ = 0;
};

// The segments width_segments lists, made one at a time from the samples
// as they are walked: a segment is six points, and a long outline (half a
// million steps) held them all while each side was offset.
template <class Widths>
class SampledSegments {
 public:
  SampledSegments(std::span<const Point> samples, Widths widths)
      : samples_(samples), widths_(widths), n_(std::min(samples.size(), widths.size())) {
    // Searches back from the end past pairs too close to form a segment. Finding nothing leaves it
    // empty, which tells users that there is nothing to offset.
    for (std::size_t i = n_; i-- > 1 && !last_;) last_ = segment(i);
  }
  // The pointer refers to current_, so the next call overwrites what it points to.
  const WidthSegment* next() {
    while (at_ < n_) {
      current_ = segment(at_++);
      if (current_) return &*current_;
    }
    return nullptr;
  }
  const WidthSegment* last() const { return last_ ? &*last_ : nullptr; }

 private:
  std::optional<WidthSegment> segment(std::size_t i) const {
    return width_segment(samples_[i - 1], widths_[i - 1], samples_[i], widths_[i]);
  }
  std::span<const Point> samples_;
  Widths widths_;
  std::size_t n_;
  std::size_t at_ = 1;
  std::optional<WidthSegment> current_;
  std::optional<WidthSegment> last_;
};

// The offset points of one side appended to `out`, the segments taken from
// `segs` in order.
template <class Out, class Segments>
void offset_side(Out& out, Segments segs, int side, bool closed, double miter_limit, StrokeJoin join) {
  const WidthSegment* const final_segment = segs.last();
  if (!final_segment) return;
  const double s = side > 0 ? 1.0 : -1.0;
  // The segment before the one being offset: the last for the first of a
  // closed polyline.
  WidthSegment prev_copy = *final_segment;
  for (std::size_t i = 0;; ++i) {
    const WidthSegment* next = segs.next();
    if (!next) break;
    const WidthSegment seg = *next;
    const double w0 = side_width(seg.w0, side);
    if (i == 0 && !closed) {
      out.push_back(seg.start + seg.normal * (s * w0));
      prev_copy = seg;
      continue;
    }
    const WidthSegment& prev = prev_copy;
    const double pw1 = side_width(prev.w1, side);
    const Point vertex = seg.start;
    // A corner gives the end of the previous offset edge, then what the join adds, then the start
    // of the new one. With nothing added the two are linked directly, which is the bevel.
    out.push_back(prev.end + prev.normal * (s * pw1));
    const double cr = geom::cross(prev.direction, seg.direction);
    const double dt = geom::dot(prev.direction, seg.direction);
    const bool straight = std::fabs(cr) < 1e-12;
    if (!(dt > 0 && straight)) {
      // cr > 0 means a turn towards the normal, making the +1 side the inner one. An exact
      // reversal has no turning side, so it counts as positive: the -1 side gets the join.
      const double side_sign = s * (straight ? 1.0 : cr);
      if (side_sign >= 0) {
        // Inner side of the turn: through the shared vertex.
        out.push_back(vertex);
      } else {
        const double turn = straight ? M_PI : std::atan2(cr, dt);
        if (join == StrokeJoin::Miter) {
          // 1 / c is the miter's length relative to the half-width: 1.414 at a right angle, so a
          // limit of 1.4 leaves a bevel. A reversal has c near 0 and fails the first test.
          const double c = std::cos(turn / 2);
          const Point sum = prev.normal + seg.normal;
          const double m = geom::length(sum);
          if (c > 1e-6 && 1 / c <= miter_limit && m > 1e-9) {
            // sum / m is the unit bisector; the tip lies the mean of both half-widths over c from
            // the vertex. Half-widths of 1 at a right angle put it 1.414 away.
            out.push_back(vertex + sum * (s * (pw1 + w0) / 2 / c / m));
          }
        } else if (join == StrokeJoin::Round) {
          const double r = std::max(pw1, w0);
          if (r > 0.05 && std::isfinite(turn)) {
            const int k = arc_steps(turn, r);
            // The point just pushed gives the start angle, so the signed turn sweeps towards the
            // new edge on either side. The radius runs from pw1 to w0 along the way; j skips both
            // ends, which are pushed outside this loop.
            const Point from = out.back() - vertex;
            const double a0 = std::atan2(from.y, from.x);
            for (int j = 1; j < k; ++j) {
              const double f = static_cast<double>(j) / k;
              const double a = a0 + turn * f;
              out.push_back(vertex + Point{std::cos(a), std::sin(a)} * (pw1 + f * (w0 - pw1)));
            }
          }
        }
      }
    }
    out.push_back(seg.start + seg.normal * (s * w0));
    prev_copy = seg;
  }
  // A closed line needs no such point: its first corner already covered the end of the last
  // segment.
  if (!closed) {
    const WidthSegment& last = *final_segment;
    out.push_back(last.end + last.normal * (s * side_width(last.w1, side)));
  }
}

}  // namespace

std::vector<Point> offset_side(std::span<const WidthSegment> segs, int side, bool closed, double miter_limit,
                               StrokeJoin join) {
  std::vector<Point> out;
  offset_side<std::vector<Point>>(out, ListedSegments(segs), side, closed, miter_limit, join);
  return out;
}

namespace {

template <class Out>
void cap_points(Out& out, Point end, Point dir, double e, double f, StrokeCap cap) {
  // n and c are chosen so that the cap spans exactly the outline's end: c + n * u is end + n * e,
  // and c - n * u is end - n * f. With e = 3 and f = 1, the centre moves by 1 and u is 2.
  const Point n{-dir.y, dir.x};
  const Point c = end + n * ((e - f) / 2);
  const double u = (e + f) / 2;
  switch (cap) {
    case StrokeCap::Round:
    case StrokeCap::CircleFilled: {
      if (!(u > 0.05)) return;
      const int k = arc_steps(M_PI, u);
      const double h = std::atan2(n.y, n.x);
      for (int i = 1; i < k; ++i) {
        // n is dir turned by +90 degrees, so going down from h passes through dir at the middle
        // and bulges outward. Both ends are left out, as the sides supply them.
        const double a = h - M_PI * i / k;
        out.push_back(c + Point{std::cos(a), std::sin(a)} * u);
      }
      return;
    }
    case StrokeCap::Square:
    case StrokeCap::DiamondFilled:
      out.push_back(c + n * u + dir * u);
      out.push_back(c - n * u + dir * u);
      return;
    default:
      return;
  }
}

}  // namespace

void cap_points(std::vector<Point>& out, Point end, Point dir, double e, double f, StrokeCap cap) {
  cap_points<std::vector<Point>>(out, end, dir, e, f, cap);
}

void append_circle(geom::BezierPath& out, Point c, double r) {
  const double k = 0.5522847498307936 * r;
  out.move_to({c.x + r, c.y});
  out.curve_to({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
  out.curve_to({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
  out.curve_to({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
  out.curve_to({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
  out.close_path();
}

namespace {

// One half-width along a whole polyline, as a list of them: a plain
// stroke's, where a list would be megabytes of one value for a long one.
struct UniformWidths {
  HalfWidths width;
  std::size_t count;
  HalfWidths operator[](std::size_t) const { return width; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
};

template <class Widths>
void outline_polyline_into(OutlineSink& out, std::span<const Point> samples, Widths widths, bool closed,
                           const OutlineStyle& style) {
  // Its cursor must stay at the start: both sides and the lookup of the first segment work on
  // copies of it.
  const SampledSegments segs(samples, widths);
  // One point, or points too close together, gives no segment. The dot's radius is the mean of the
  // first two half-widths, and cap_start alone decides whether it is drawn.
  if (!segs.last()) {
    if (samples.empty() || widths.empty()) return;
    const double h = (widths[0].normal + widths[0].opposite) / 2;
    if ((style.cap_start == StrokeCap::Round || style.cap_start == StrokeCap::CircleFilled) && h > 0) {
      geom::BezierPath dot;
      append_circle(dot, samples[0], h);
      out.path(dot);
    }
    return;
  }
  const WidthSegment first = *SampledSegments(segs).next();
  const WidthSegment last = *segs.last();
  // Each side is handed over before the other is made: only one is held.
  // A long polyline's side is megabytes, given back as soon as it goes.
  std::vector<Point, base::MappedBlockAllocator<Point>> side;
  // A side has up to three points a segment, more at round joins: the room
  // for three is taken at once, as the system hands in only the pages a
  // side writes, where growing step by step brought in every step's afresh.
  side.reserve(3 * samples.size() + 64);
  out.expect_points(2 * side.capacity());
  offset_side(side, segs, +1, closed, style.miter_limit, style.join);
  if (closed) {
    out.ring(side);
    side.clear();
    offset_side(side, segs, -1, closed, style.miter_limit, style.join);
    // Reversed, the second ring winds against the first, so under the non-zero rule the middle
    // stays empty.
    std::reverse(side.begin(), side.end());
    out.ring(side);
    return;
  }
  // An open polyline's ring: one side, the end cap, the other side back
  // and the start cap.
  cap_points(side, last.end, last.direction, last.w1.normal, last.w1.opposite, style.cap_end);
  out.ring_part(side, false);
  side.clear();
  offset_side(side, segs, -1, closed, style.miter_limit, style.join);
  std::reverse(side.begin(), side.end());
  // Facing backwards swaps the sides: the normal of -first.direction points to the opposite side,
  // so that half-width comes first. The reversed side ends there, where the cap starts.
  cap_points(side, first.start, -first.direction, first.w0.opposite, first.w0.normal, style.cap_start);
  out.ring_part(side, true);
}

// The outline appended to a path, each ring as a polygon.
template <class Widths>
void outline_polyline_into(geom::BezierPath& out, std::span<const Point> samples, Widths widths, bool closed,
                           const OutlineStyle& style) {
  struct Into final : OutlineSink {
    geom::BezierPath& out;
    // Whether the current ring has a point yet. It carries over between parts, so the second part
    // continues with line_to, and a ring without points adds nothing.
    bool open = false;
    explicit Into(geom::BezierPath& out) : out(out) {}
    void ring_part(std::span<const Point> points, bool last) override {
      for (const Point p : points) {
        if (open)
          out.line_to(p);
        else
          out.move_to(p);
        open = true;
      }
      if (last && open) out.close_path();
      if (last) open = false;
    }
    void path(const geom::BezierPath& piece) override {
      out.elements.insert(out.elements.end(), piece.elements.begin(), piece.elements.end());
    }
  } into(out);
  outline_polyline_into(into, samples, widths, closed, style);
}

}  // namespace

void outline_polyline(OutlineSink& out, std::span<const Point> samples, std::span<const HalfWidths> widths,
                      bool closed, const OutlineStyle& style) {
  outline_polyline_into(out, samples, widths, closed, style);
}
void outline_polyline(geom::BezierPath& out, std::span<const Point> samples, std::span<const HalfWidths> widths,
                      bool closed, const OutlineStyle& style) {
  outline_polyline_into(out, samples, widths, closed, style);
}
void outline_polyline(OutlineSink& out, std::span<const Point> samples, HalfWidths width, bool closed,
                      const OutlineStyle& style) {
  outline_polyline_into(out, samples, UniformWidths{width, samples.size()}, closed, style);
}
void outline_polyline(geom::BezierPath& out, std::span<const Point> samples, HalfWidths width, bool closed,
                      const OutlineStyle& style) {
  outline_polyline_into(out, samples, UniformWidths{width, samples.size()}, closed, style);
}

bool dashing_fits(std::span<const double> pattern, double length) {
  double sum = 0;
  for (double d : pattern) sum += d;
  // Expected entries, dashes and gaps alike: {4, 2} over 100 gives 2 * 100 / 6, about 33. The
  // pattern must have a positive sum, which dash_pattern ensures.
  const double expected = static_cast<double>(pattern.size()) * (length / sum);
  return expected < kMaxDashEntries;
}

std::vector<DashPiece> split_dashes(std::span<const Point> samples, std::span<const HalfWidths> widths,
                                    std::span<const double> pattern) {
  std::vector<DashPiece> dashes;
  const std::size_t n = std::min(samples.size(), widths.size());
  if (n == 0 || pattern.empty()) return dashes;
  std::size_t index = 0;
  bool drawing = true;
  double remaining = pattern[0];
  DashPiece current;
  current.points.push_back(samples[0]);
  current.widths.push_back(widths[0]);

  for (std::size_t i = 1; i < n; ++i) {
    const Point a = samples[i - 1];
    const Point b = samples[i];
    const HalfWidths wa = widths[i - 1];
    const HalfWidths wb = widths[i];
    const double len = geom::distance(a, b);
    double walked = 0;
    // Strictly greater, so an entry ending exactly on a sample changes over in the next piece, and
    // a gap ending exactly at the line's end starts no further dash.
    while (len - walked > remaining) {
      walked += remaining;
      const double u = len > 0 ? walked / len : 0.0;
      const Point q = a + (b - a) * u;
      const HalfWidths wq = lerp(wa, wb, u);
      if (drawing) {
        current.points.push_back(q);
        current.widths.push_back(wq);
        dashes.push_back(std::move(current));
        current = DashPiece{};
        if (dashes.size() >= kMaxDashes) return dashes;
      } else {
        current = DashPiece{{q}, {wq}};
      }
      index = (index + 1) % pattern.size();
      drawing = !drawing;
      remaining = pattern[index];
    }
    remaining -= len - walked;
    if (drawing) {
      current.points.push_back(b);
      current.widths.push_back(wb);
    }
  }
  if (drawing && !current.points.empty()) dashes.push_back(std::move(current));
  return dashes;
}

std::optional<geom::BezierPath> variable_width_stroke(const geom::BezierPath& path, double weight,
                                                      const doc::StrokeProps& stroke,
                                                      const doc::WidthProfile& profile) {
  // An empty path, not none: none would make callers fall back to the plain stroke.
  if (!(weight > 0) || !std::isfinite(weight)) return geom::BezierPath{};
  const doc::WidthProfile normalized{doc::WidthProfile::normalized_points(profile.points)};
  auto polylines = geom::flatten_path(path);
  if (!polylines) return std::nullopt;

  // Infinity takes the upper bound; NaN and minus infinity take 1.
  const double miter_limit = std::isfinite(stroke.miter_limit) ? std::clamp(stroke.miter_limit, 1.0, 100.0)
                             : stroke.miter_limit > 0           ? 100.0
                                                                : 1.0;
  const OutlineStyle style{stroke.cap_start, stroke.cap_end, stroke.join, miter_limit};
  const OutlineStyle dash_style = style;
  const double half = weight / 2;
  const auto pattern = dash_pattern(stroke);
  std::size_t budget = kStrokeSampleBudget;

  geom::BezierPath out;
  std::vector<Point> samples;
  std::vector<HalfWidths> widths;
  for (const geom::Polyline& pl : *polylines) {
    const double total = pl.total_length();
    if (!(total > 1e-9)) continue;

    // Resample finely so the profile's shape shows between the path's own
    // points; the count is checked before anything is built.
    const double step = total / kSamplesPerPolyline;
    samples.clear();
    std::vector<double> at;  // cumulative length of each sample
    samples.push_back(pl.points[0]);
    at.push_back(0);
    for (std::size_t i = 1; i < pl.points.size(); ++i) {
      const double dl = pl.lengths[i] - pl.lengths[i - 1];
      // A straight line of 100 has a step of 0.78125, so 128 pieces and 129 samples. A piece
      // shorter than a step still gets one, keeping the path's own points.
      const double pieces = std::clamp(std::ceil(dl / step), 1.0, 40'000.0);
      const auto n = static_cast<std::size_t>(pieces);
      // samples.size() counts this polyline alone, while budget is already reduced by earlier
      // ones. The check keeps the subtraction after the loop from wrapping.
      if (samples.size() + n > budget) return std::nullopt;
      for (std::size_t j = 1; j < n; ++j) {
        const double u = static_cast<double>(j) / pieces;
        samples.push_back(geom::lerp(pl.points[i - 1], pl.points[i], u));
        at.push_back(pl.lengths[i - 1] + u * dl);
      }
      samples.push_back(pl.points[i]);
      at.push_back(pl.lengths[i]);
    }
    budget -= samples.size();

    widths.clear();
    widths.reserve(samples.size());
    for (double s : at) {
      // width_at takes the fraction of the length walked. The right-hand value belongs to the
      // normal side, and a value of 2 at weight 10 gives a half-width of 10.
      const auto [left, right] = normalized.width_at(s / total);
      widths.push_back({right * half, left * half});
    }

    // Two sides per sample plus caps; reserving avoids regrowing a large
    // outline many times.
    const std::size_t needed = out.size() + 3 * samples.size() + 64;
    if (needed > out.elements.capacity()) out.elements.reserve(std::max(needed, 2 * out.elements.capacity()));
    if (pattern && dashing_fits(*pattern, total)) {
      // Each dash is outlined as an open line with its own caps, even on a closed polyline, where
      // no dash is joined across the start point.
      for (const DashPiece& dash : split_dashes(samples, widths, *pattern)) {
        outline_polyline(out, dash.points, dash.widths, false, dash_style);
      }
    } else {
      outline_polyline(out, samples, widths, pl.closed, style);
    }
  }
  return out;
}

}  // namespace sketvane::pathops
