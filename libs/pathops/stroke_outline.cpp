/*
 * Turns a path and its stroke settings into the geometry that fills the stroke's area.
 * build_outline runs the whole job: stroke_geometry picks network chains, a brush, a width profile
 * or the plain stroker, then an inside or outside stroke is clipped to its shape, or end markers
 * are added to an outline without an interior. The plain stroker flattens the path and outlines
 * each polyline or dash into a path or a sink. Plain strokes can also be streamed, whole or cut
 * into parts of limited size, without building the path first.
 */
#include "pathops/stroke_outline.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "base/mapped_blocks.hpp"
#include "doc/vector/vector_corners.hpp"
#include "geom/flatten.hpp"
#include "geom/path_boolean.hpp"
#include "pathops/brush.hpp"
#include "pathops/variable_stroke.hpp"

namespace sketvane::pathops {
namespace {

using doc::StrokeCap;
using doc::StrokeJoin;
using geom::BezierPath;
using geom::Point;

// NaN fails the first test and infinity the second, so zero, negative and non-finite weights are
// all refused.
bool usable_weight(double w) { return w > 0 && std::isfinite(w); }

// std::clamp would hand a NaN back unchanged, so it is caught first. A limit of 0.5 becomes 1, and
// infinity becomes 100.
double clamp_miter(double limit) {
  if (std::isnan(limit)) return 1;
  return std::clamp(limit, 1.0, 100.0);
}

// `more` must be a different path from `out`, as a container can't be inserted into itself.
void append(BezierPath& out, const BezierPath& more) {
  out.elements.insert(out.elements.end(), more.elements.begin(), more.elements.end());
}

// The stroker behind every plain outline: flattened polylines outlined at a
// constant half-width, dashed when a pattern is given. The polylines; none
// when there is nothing to outline.
std::optional<std::vector<geom::Polyline>> stroke_polylines(const BezierPath& path, double weight) {
  if (!usable_weight(weight) || !geom::all_finite(path)) return std::nullopt;
  // Every element is one step at least, so a path longer than the budget
  // is given one step per element: its outline is then as large as the path.
  return geom::flatten_path_coarsened(path, std::max(kPlainStrokeStepBudget, path.elements.size()));
}

// Each polyline's outline appended to `out`, a path or a sink, in order.
template <class Out>
void outline_polylines(Out& out, const std::vector<geom::Polyline>& polylines, double weight,
                       const OutlineStyle& style, const std::optional<std::vector<double>>& pattern) {
  const HalfWidths half{weight / 2, weight / 2};
  // Only dashing needs the widths listed.
  std::vector<HalfWidths, base::MappedBlockAllocator<HalfWidths>> widths;
  for (const geom::Polyline& pl : polylines) {
    // A pattern that doesn't fit the polyline's length is ignored, and the line is drawn solid.
    if (pattern && dashing_fits(*pattern, pl.total_length())) {
      widths.assign(pl.points.size(), half);
      for (const DashPiece& dash : split_dashes(pl.points, widths, *pattern)) {
        // A dash is outlined as an open line even when its polyline is closed, so both of its ends
        // take the style's caps.
        outline_polyline(out, dash.points, dash.widths, false, style);
      }
    } else {
      outline_polyline(out, pl.points, half, pl.closed, style);
    }
  }
}

// Into `out`, cleared first; its room is kept.
void stroke_path_into(BezierPath& out, const BezierPath& path, double weight, const OutlineStyle& style,
                      const std::optional<std::vector<double>>& pattern) {
  // `out` must not be the same object as `path`, which is read only after this.
  out.elements.clear();
  auto polylines = stroke_polylines(path, weight);
  if (!polylines) return;
  // Growing a large outline element by element costs more than the outline
  // itself; a rough estimate (two sides per point, caps per dash) avoids it.
  double estimate = 64;
  double period = 0;
  if (pattern) {
    for (double d : *pattern) period += d;
  }
  for (const geom::Polyline& pl : *polylines) {
    estimate += 3.0 * static_cast<double>(pl.points.size());
    // Adds 48 elements per repeat of the pattern. For 100 points, a length of 1000 and a pattern
    // of 6 and 4, the estimate is 64 + 300 + 48 * 1000 / 10 = 5164.
    if (pattern && dashing_fits(*pattern, pl.total_length())) estimate += 48.0 * pl.total_length() / period;
  }
  // The cap is applied while the estimate is still a double, so a huge value never reaches the
  // integer cast. It limits only the room reserved up front, not the size of the outline.
  out.elements.reserve(static_cast<std::size_t>(std::min(estimate, 4e6)));
  outline_polylines(out, *polylines, weight, style, pattern);
}

BezierPath stroke_path(const BezierPath& path, double weight, const OutlineStyle& style,
                       const std::optional<std::vector<double>>& pattern) {
  BezierPath out;
  stroke_path_into(out, path, weight, style, pattern);
  return out;
}

// Start and end points with the derivative of each drawn segment.
struct SegmentEnds {
  Point start, end;
  Point start_dir;  // outward at the start (negated derivative)
  Point end_dir;    // outward at the end (derivative)
};

// Walks the elements with a current point and the start of the open sub-path. A move adds no
// segment, so a path of moves alone gives an empty list. Both directions point away from the
// segment: a line from (0,0) to (10,0) has start_dir (-10,0) and end_dir (10,0).
std::vector<SegmentEnds> list_segments(const BezierPath& path) {
  std::vector<SegmentEnds> segs;
  Point cur{0, 0};
  Point start{0, 0};
  auto pick = [](Point strong, Point weak) { return geom::length(strong) < 1e-9 ? weak : strong; };
  for (const geom::PathEl& el : path.elements) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, geom::MoveTo>) {
            start = cur = e.p;
          } else if constexpr (std::is_same_v<E, geom::LineTo>) {
            segs.push_back({cur, e.p, cur - e.p, e.p - cur});
            cur = e.p;
          } else if constexpr (std::is_same_v<E, geom::QuadTo>) {
            segs.push_back({cur, e.p, (e.c - cur) * -2.0, (e.p - e.c) * 2.0});
            cur = e.p;
          } else if constexpr (std::is_same_v<E, geom::CurveTo>) {
            segs.push_back({cur, e.p, pick((e.c1 - cur) * -3.0, cur - e.c1), pick((e.p - e.c2) * 3.0, e.p - e.c2)});
            cur = e.p;
          } else {
            // A close is listed as a segment even when the current point is already at the start.
            // Its directions are then zero, and cap_marker gives no marker for them.
            segs.push_back({cur, start, cur - start, start - cur});
            cur = start;
          }
        },
        el);
  }
  return segs;
}

// A profile without points counts as no profile.
bool has_profile(const doc::StrokeProps& s) { return s.width_profile && !s.width_profile->points.empty(); }

// A vertex of degree 2 that carries its own join: its chains end butt there
// and a join piece is drawn over the meeting point.
bool joined_at(const NetworkStroke& ns, std::uint64_t v) {
  // The range test has to come first, because v may come from a segment or chain and both lists
  // are indexed with it. `degree` has one entry per vertex.
  return v < ns.network.vertices.size() && ns.network.vertices[v].join && ns.degree[v] == 2;
}

std::optional<StrokeCap> own_cap(const NetworkStroke& ns, std::uint64_t v) {
  return v < ns.network.vertices.size() ? ns.network.vertices[v].cap : std::nullopt;
}

// Per-vertex mode: each chain with its own caps, plus a join piece at every
// vertex of degree 2 that carries its own join.
BezierPath stroke_network_chains(const NetworkStroke& ns, const doc::StrokeProps& stroke, double weight) {
  BezierPath out;
  const doc::VectorNetwork& net = ns.network;
  const double miter = clamp_miter(stroke.miter_limit);
  auto end_cap = [&](std::uint64_t v, StrokeCap fallback) {
    // The join piece covers this end, so the vertex's own cap is ignored here. Elsewhere the
    // vertex's cap wins over the stroke's.
    if (joined_at(ns, v)) return StrokeCap::None;
    return own_cap(ns, v).value_or(fallback);
  };
  for (const doc::SegmentChain& chain : ns.chains) {
    const OutlineStyle style{end_cap(chain.start, stroke.cap_start), end_cap(chain.end, stroke.cap_end), stroke.join,
                             miter};
    // No dash pattern is passed, since per_vertex_mode lets only undashed strokes come this way.
    append(out, stroke_path(chain.path, weight, style, std::nullopt));
  }

  // The segments at each joined vertex, found in one pass over the segments.
  std::vector<std::vector<std::size_t>> meeting(net.vertices.size());
  for (std::size_t i = 0; i < net.segments.size(); ++i) {
    const doc::Segment& seg = net.segments[i];
    if (joined_at(ns, seg.a)) meeting[seg.a].push_back(i);
    // A segment that starts and ends at the same vertex is listed once, not twice.
    if (seg.b != seg.a && joined_at(ns, seg.b)) meeting[seg.b].push_back(i);
  }
  // The arms only need to be long enough to give the join its two directions: 0.5 at weight 10,
  // and never below 0.2.
  const double arm = std::max(0.05 * weight, 0.2);
  for (std::uint64_t v = 0; v < net.vertices.size(); ++v) {
    if (!joined_at(ns, v) || meeting[v].size() != 2) continue;
    const Point at{net.vertices[v].x, net.vertices[v].y};
    std::vector<Point> dirs;
    for (std::size_t i : meeting[v]) {
      const doc::Segment& seg = net.segments[i];
      const bool from_a = seg.a == v;
      const std::uint64_t other = from_a ? seg.b : seg.a;
      if (other >= net.vertices.size()) continue;
      const Point other_at{net.vertices[other].x, net.vertices[other].y};
      const Point own_handle = from_a ? seg.ta : seg.tb;
      // Handles are stored as offsets from their own vertex, so the far one is moved into this
      // vertex's frame. With this vertex at (0,0), the other at (10,0) and a far handle of (-3,4),
      // the result is (7,4).
      const Point other_handle = other_at + (from_a ? seg.tb : seg.ta) - at;
      // The first direction with a usable length wins: the own handle, then the far handle, then
      // the straight line to the other vertex. This is how a curve leaves the vertex when its
      // nearer handles are collapsed.
      for (Point d : {own_handle, other_handle, other_at - at}) {
        const double len = geom::length(d);
        if (len >= 1e-9 && std::isfinite(len)) {
          dirs.push_back(d / len);
          break;
        }
      }
    }
    // An elbow needs both directions; if either segment gave none, no join piece is drawn.
    if (dirs.size() != 2) continue;
    BezierPath elbow;
    elbow.move_to(at + dirs[0] * arm);
    elbow.line_to(at);
    elbow.line_to(at + dirs[1] * arm);
    // The join can be read without a check, as joined_at has already made sure that it is set.
    const OutlineStyle style{StrokeCap::None, StrokeCap::None, *net.vertices[v].join, miter};
    append(out, stroke_path(elbow, weight, style, std::nullopt));
  }
  return out;
}

// Per-vertex mode applies when some vertex carries its own cap or join and
// the stroke is a plain one.
bool per_vertex_mode(const doc::VectorNetwork* net, const doc::StrokeProps& stroke) {
  // With dashes, a width profile or a brush, the caps and joins of single vertices are not used,
  // and the outline is stroked as a whole.
  if (!net) return false;
  const bool own =
      std::any_of(net->vertices.begin(), net->vertices.end(), [](const doc::Vertex& v) { return v.cap || v.join; });
  return own && stroke.dashes.empty() && !has_profile(stroke) && !stroke.brush;
}

// Relies on the order of the enum: LineArrow and all values after it count as markers. A plain cap
// must therefore be declared before LineArrow.
bool is_marker(StrokeCap cap) { return cap >= StrokeCap::LineArrow; }

}  // namespace

BezierPath plain_stroke(const BezierPath& path, double weight, const doc::StrokeProps& stroke) {
  BezierPath out;
  plain_stroke_into(out, path, weight, stroke);
  return out;
}

namespace {

OutlineStyle plain_style(const doc::StrokeProps& stroke) {
  return {stroke.cap_start, stroke.cap_end, stroke.join, clamp_miter(stroke.miter_limit)};
}

}  // namespace

void plain_stroke_into(BezierPath& out, const BezierPath& path, double weight, const doc::StrokeProps& stroke) {
  stroke_path_into(out, path, weight, plain_style(stroke), dash_pattern(stroke));
}

// Sends nothing to the sink when the weight or the path can't be stroked.
void plain_stroke_to(OutlineSink& out, const BezierPath& path, double weight, const doc::StrokeProps& stroke) {
  if (auto polylines = stroke_polylines(path, weight))
    outline_polylines(out, *polylines, weight, plain_style(stroke), dash_pattern(stroke));
}

namespace {

// Counts the path elements of an outline without keeping it.
class ElementCount final : public OutlineSink {
 public:
  // Counts one element per point and one for closing the ring. A ring sent as 4 points and then 3
  // with `last` set counts 4 + 3 + 1 = 8. `open_` carries over between calls, so a ring without
  // points adds nothing for its close.
  void ring_part(std::span<const Point> points, bool last) override {
    count += points.size();
    if (!points.empty()) open_ = true;
    if (last && open_) {
      ++count;
      open_ = false;
    }
  }
  void path(const BezierPath& piece) override { count += piece.elements.size(); }
  std::size_t count = 0;

 private:
  bool open_ = false;
};

// Cuts polylines' outlines into parts (see plain_stroke_parts_to).
class PartCutter {
 public:
  // Keeps a reference to the sink, which must outlive the cutter. Call polyline for each line in
  // turn, then finish once to end the last part.
  PartCutter(OutlinePartsSink& out, double weight, const OutlineStyle& style, std::size_t most)
      : out_(out), half_{weight / 2, weight / 2}, style_(style), most_(most) {}

  void polyline(std::span<const Point> points, bool closed) {
    const std::size_t size = elements(points, closed, style_);
    // Three points or fewer are not cut further, so a single piece can still be larger than
    // `most_`.
    if (size <= most_ || points.size() <= 3) return place(points, closed, style_, size);
    OutlineStyle open = style_;
    if (closed) {
      // Opened where it starts, with its closing step and its first step
      // again, so that the join at the start is made.
      std::vector<Point> opened(points.begin(), points.end());
      // A square A B C D becomes A B C D A B. If the last point already lies on the start, that
      // start isn't added again, which would make a step of no length.
      if (geom::length(opened.back() - opened.front()) >= 1e-9) opened.push_back(opened.front());
      opened.push_back(points[1]);
      // The ring has no real ends, so its opening must not show caps.
      open.cap_start = open.cap_end = StrokeCap::None;
      return run(opened, open);
    }
    run(points, open);
  }

  // Does nothing when no piece has been placed since the last part ended, so it never ends an
  // empty part.
  void finish() {
    if (held_ > 0) out_.end_part();
    held_ = 0;
  }

 private:
  // Makes a trial run of the outline with the same arguments that place will use and counts what
  // comes out. The size is thus known before anything reaches the real sink.
  std::size_t elements(std::span<const Point> points, bool closed, const OutlineStyle& style) const {
    ElementCount count;
    outline_polyline(count, points, half_, closed, style);
    return count.count;
  }

  // An open run of points with the caps of its ends.
  void run(std::span<const Point> points, const OutlineStyle& style) {
    const std::size_t size = elements(points, false, style);
    if (size <= most_ || points.size() <= 3) return place(points, false, style, size);
    // The halves share the step from mid - 1 to mid; each has fewer points.
    const std::size_t mid = points.size() / 2;
    OutlineStyle first = style, second = style;
    first.cap_end = StrokeCap::None;
    second.cap_start = StrokeCap::None;
    run(points.first(mid + 1), first);
    run(points.subspan(mid - 1), second);
  }

  // `size` must be the count for these same points and style. With `most_` 1000 and 700 held, a
  // piece of 400 would make 1100, so the current part is ended first and the piece starts a new
  // one.
  void place(std::span<const Point> points, bool closed, const OutlineStyle& style, std::size_t size) {
    if (size == 0) return;
    if (held_ > 0 && held_ + size > most_) finish();
    outline_polyline(out_, points, half_, closed, style);
    held_ += size;
  }

  OutlinePartsSink& out_;
  HalfWidths half_;
  OutlineStyle style_;
  std::size_t most_;
  std::size_t held_ = 0;
};

}  // namespace

void plain_stroke_parts_to(OutlinePartsSink& out, const BezierPath& path, double weight,
                           const doc::StrokeProps& stroke, std::size_t most) {
  const auto polylines = stroke_polylines(path, weight);
  if (!polylines) return;
  const auto pattern = dash_pattern(stroke);
  // A dashed stroke is not cut: all its dashes go out as one part, whatever `most` is.
  if (pattern) {
    outline_polylines(out, *polylines, weight, plain_style(stroke), pattern);
    out.end_part();
    return;
  }
  PartCutter cutter(out, weight, plain_style(stroke), most);
  for (const geom::Polyline& pl : *polylines) cutter.polyline(pl.points, pl.closed);
  cutter.finish();
}

// Builds the marker from the end point e, the unit direction d pointing out of the path there, and
// its normal n. Gives none for a path without segments, an end without a usable direction, or a
// cap that has no marker shape.
std::optional<BezierPath> cap_marker(const BezierPath& path, StrokeCap cap, double weight, bool at_end) {
  const std::vector<SegmentEnds> segs = list_segments(path);
  if (segs.empty()) return std::nullopt;
  const Point e = at_end ? segs.back().end : segs.front().start;
  Point d = at_end ? segs.back().end_dir : segs.front().start_dir;
  const double len = geom::length(d);
  // Written as a negated test so that a NaN length is refused along with one near zero.
  if (!(len >= 1e-12) || !std::isfinite(len) || !geom::is_finite(e)) return std::nullopt;
  d = d / len;
  const Point n{-d.y, d.x};
  // Markers grow with the weight but keep a least size: weight 4 gives 12, weight 1 gives 6.
  const double m = std::max(3 * weight, 6.0);
  BezierPath out;
  switch (cap) {
    case StrokeCap::LineArrow: {
      BezierPath v;
      v.move_to(e - d * m + n * (0.7 * m));
      v.line_to(e);
      v.line_to(e - d * m - n * (0.7 * m));
      doc::StrokeProps s;
      s.join = StrokeJoin::Round;
      s.cap_start = s.cap_end = StrokeCap::Round;
      s.miter_limit = 4;
      // The open V is itself stroked, with round caps, so its arms are as thick as the line.
      // plain_stroke adds no markers, so this can't call back into cap_marker.
      return plain_stroke(v, weight, s);
    }
    case StrokeCap::TriangleArrow: {
      // The tip reaches half the weight past the end. At weight 4 it lies 2 beyond e, with the
      // base 12 behind e and 7.2 to each side.
      const Point pts[] = {e + d * (weight / 2), e - d * m + n * (0.6 * m), e - d * m - n * (0.6 * m)};
      geom::polygon_from_points(out, pts);
      return out;
    }
    case StrokeCap::ReversedTriangle: {
      // The base stands across the end point and the tip lies back along the line.
      const Point pts[] = {e - d * m, e + n * (0.6 * m), e - n * (0.6 * m)};
      geom::polygon_from_points(out, pts);
      return out;
    }
    case StrokeCap::CircleFilled:
      append_circle(out, e, 0.4 * m);
      return out;
    case StrokeCap::DiamondFilled: {
      const Point pts[] = {e + d * (0.5 * m), e + n * (0.5 * m), e - d * (0.5 * m), e - n * (0.5 * m)};
      geom::polygon_from_points(out, pts);
      return out;
    }
    default:
      return std::nullopt;
  }
}

// The network goes first, then the brush, then the profile. A brush that gives no result falls
// back to the plain stroke, not to the profile, even if there is one. `ctx.outline` isn't read
// when a network is set.
BezierPath stroke_geometry(const StrokeContext& ctx, double weight) {
  const doc::StrokeProps& stroke = *ctx.stroke;
  if (ctx.network) return stroke_network_chains(*ctx.network, stroke, weight);
  if (stroke.brush) {
    if (auto b = brush_stroke(*ctx.outline, weight, stroke, *stroke.brush)) return std::move(*b);
  } else if (has_profile(stroke)) {
    if (auto v = variable_width_stroke(*ctx.outline, weight, stroke, *stroke.width_profile)) return std::move(*v);
  }
  return plain_stroke(*ctx.outline, weight, stroke);
}

NetworkStroke network_stroke(const doc::VectorNetwork& network) {
  NetworkStroke ns;
  std::optional<doc::VectorNetwork> rounded = doc::with_rounded_corners(network);
  // The result holds its own network. Chains and degrees are taken from this copy, not from the
  // argument, so their vertex numbers agree.
  ns.network = rounded ? std::move(*rounded) : network;
  // Every radius of the rounded copy is 0, so the chains are walked on it as it is.
  ns.chains = doc::stroke_chains(ns.network);
  ns.degree.assign(ns.network.vertices.size(), 0);
  for (const doc::Segment& seg : ns.network.segments) {
    // Counts segment ends, so a segment looping back to its vertex adds 2. Ends that name no
    // existing vertex are skipped.
    if (seg.a < ns.degree.size()) ++ns.degree[seg.a];
    if (seg.b < ns.degree.size()) ++ns.degree[seg.b];
  }
  return ns;
}

namespace {

// What build_outline does when the clip fails: hand the error to the caller, or log a warning and
// draw the stroke centred.
enum class OnClipFailure { Report, DrawCentred };

[[nodiscard]] std::expected<BezierPath, StrokeOutlineError> build_outline(
    const BezierPath& outline, const doc::StrokeProps& stroke, bool has_interior, const doc::VectorNetwork* network,
    const PathBooleanFn& boolean, OnClipFailure on_failure) {
  const double weight = stroke.weight;
  // A weight that can't be drawn gives an empty outline, not an error.
  if (!usable_weight(weight)) return BezierPath{};
  std::optional<NetworkStroke> ns;
  if (per_vertex_mode(network, stroke)) ns = network_stroke(*network);
  // The context points into `ns`, so `ns` must stay alive and unchanged while it is used.
  const StrokeContext ctx{ns ? &*ns : nullptr, &stroke, &outline};

  if (has_interior && stroke.align != doc::StrokeAlign::Center) {
    // Half of a centred stroke falls on each side of the shape, so it is drawn at twice the weight
    // and the unwanted side cut off. At weight 4 the stroke is 8 wide, and Intersect keeps the 4
    // inside.
    const BezierPath doubled = stroke_geometry(ctx, 2 * weight);
    const geom::BooleanOp op =
        stroke.align == doc::StrokeAlign::Inside ? geom::BooleanOp::Intersect : geom::BooleanOp::Difference;
    // An empty `boolean` selects the library's own path_boolean.
    auto clipped = boolean ? boolean(doubled, outline, op) : geom::path_boolean(doubled, outline, op);
    if (clipped) return std::move(*clipped);
    const std::string message = "could not clip the " +
                                std::string(op == geom::BooleanOp::Intersect ? "inside" : "outside") +
                                " stroke to its shape: " + clipped.error().message;
    if (on_failure == OnClipFailure::Report) return std::unexpected(StrokeOutlineError{message});
    // The doubled stroke unclipped would draw twice as wide on both sides;
    // centred at its own weight it at least keeps its width and its place.
    spdlog::warn("stroke outline: {}; drawn centred instead", message);
    return stroke_geometry(ctx, weight);
  }

  BezierPath out = stroke_geometry(ctx, weight);
  // A shape with an interior gets no end markers, whatever caps are set.
  if (has_interior) return out;
  auto add = [&](const BezierPath& path, StrokeCap cap, bool at_end) {
    if (!is_marker(cap)) return;
    if (auto m = cap_marker(path, cap, weight, at_end)) append(out, *m);
  };
  if (!ns) {
    add(outline, stroke.cap_start, false);
    add(outline, stroke.cap_end, true);
    return out;
  }
  const std::size_t n = ns->chains.size();
  for (std::size_t i = 0; i < n; ++i) {
    const doc::SegmentChain& chain = ns->chains[i];
    // A closed chain has no ends to mark.
    if (chain.closed) continue;
    if (!joined_at(*ns, chain.start)) {
      // The stroke's own marker goes only on the start of the first chain and the end of the last.
      // With three chains that is the start of chain 0 and the end of chain 2; other free ends get
      // a marker only from their vertex's cap.
      add(chain.path, own_cap(*ns, chain.start).value_or(i == 0 ? stroke.cap_start : StrokeCap::None), false);
    }
    if (!joined_at(*ns, chain.end)) {
      add(chain.path, own_cap(*ns, chain.end).value_or(i + 1 == n ? stroke.cap_end : StrokeCap::None), true);
    }
  }
  return out;
}

}  // namespace

std::expected<BezierPath, StrokeOutlineError> try_stroke_outline(const BezierPath& outline,
                                                                 const doc::StrokeProps& stroke, bool has_interior,
                                                                 const doc::VectorNetwork* network,
                                                                 const PathBooleanFn& boolean) {
  return build_outline(outline, stroke, has_interior, network, boolean, OnClipFailure::Report);
}

// True when build_outline would give just the plain stroke at its own weight, with no clip and no
// markers. A new case there must be ruled out here too, or stroke_outline_to would draw something
// different.
bool stroke_outline_is_plain(const doc::StrokeProps& stroke, bool has_interior, const doc::VectorNetwork* network) {
  if (!usable_weight(stroke.weight) || per_vertex_mode(network, stroke) || stroke.brush || has_profile(stroke))
    return false;
  // Caps don't matter here, as build_outline adds no markers to a shape with an interior.
  if (has_interior) return stroke.align == doc::StrokeAlign::Center;
  return !is_marker(stroke.cap_start) && !is_marker(stroke.cap_end);
}

bool stroke_outline_to(OutlineSink& out, const BezierPath& outline, const doc::StrokeProps& stroke, bool has_interior,
                       const doc::VectorNetwork* network) {
  // False means that nothing was sent to the sink, and the caller has to get the outline another
  // way. An unusable weight also ends here.
  if (!stroke_outline_is_plain(stroke, has_interior, network)) return false;
  plain_stroke_to(out, outline, stroke.weight, stroke);
  return true;
}

BezierPath stroke_outline(const BezierPath& outline, const doc::StrokeProps& stroke, bool has_interior,
                          const doc::VectorNetwork* network, const PathBooleanFn& boolean) {
  // Only a failed clip is an error, and this mode draws it centred instead.
  return build_outline(outline, stroke, has_interior, network, boolean, OnClipFailure::DrawCentred)
      .value_or(BezierPath{});
}

}  // namespace sketvane::pathops
