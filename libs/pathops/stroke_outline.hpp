#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/paint/stroke.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/bezier_path.hpp"
#include "geom/path_boolean.hpp"

namespace sketvane::pathops {

// The plain stroke flattens within this many steps; a larger path gets an
// empty outline.
inline constexpr std::size_t kPlainStrokeStepBudget = 500'000;

// One chain of connected segments of a vector network, stroked on its own
// when vertices carry their own caps or joins.
struct StrokeChain {
  geom::BezierPath path;
  std::uint64_t start = 0;  // first vertex
  std::uint64_t end = 0;    // last vertex (start again when closed)
  bool closed = false;
};

// A vector layer's network for per-vertex caps and joins: the network with
// its corner radii applied and its stroke chains (broken at every vertex
// with its own join).
struct NetworkStroke {
  const doc::VectorNetwork* network = nullptr;
  std::vector<StrokeChain> chains;
};

// What stroke_geometry strokes: the network's chains (per-vertex mode) or
// else the whole outline path.
struct StrokeContext {
  const NetworkStroke* network = nullptr;  // set only in per-vertex mode
  const doc::StrokeProps* stroke = nullptr;
  const geom::BezierPath* outline = nullptr;
};

// The stroke's outline at `weight` with its joins, caps and dashes, built
// from the path flattened within 0.05; empty for a bad weight or an unusable
// path.
geom::BezierPath plain_stroke(const geom::BezierPath& path, double weight, const doc::StrokeProps& stroke);

// The marker that an arrow-like cap adds at the start or end of a path
// (lineArrow and the filled kinds); none for other kinds or a path without
// a usable direction there.
std::optional<geom::BezierPath> cap_marker(const geom::BezierPath& path, doc::StrokeCap cap, double weight,
                                           bool at_end);

// The stroke drawn at `weight`: brush, width profile or plain, or the
// network's chains with their own caps and joins.
geom::BezierPath stroke_geometry(const StrokeContext& context, double weight);

struct StrokeOutlineError {
  std::string message;
};

// The boolean operation used to clip inside and outside strokes.
using PathBooleanFn = std::function<std::expected<geom::BezierPath, geom::BooleanError>(
    const geom::BezierPath&, const geom::BezierPath&, geom::BooleanOp)>;

// The filled outline of a layer's stroke (non-zero rule). Inside and
// outside strokes of layers with an interior are the double-weight stroke
// clipped to (or cut by) the outline; when that clipping fails the error is
// returned, never the unclipped stroke.
std::expected<geom::BezierPath, StrokeOutlineError> try_stroke_outline(const geom::BezierPath& outline,
                                                                       const doc::StrokeProps& stroke,
                                                                       bool has_interior,
                                                                       const NetworkStroke* network = nullptr,
                                                                       const PathBooleanFn& boolean = {});

// try_stroke_outline for drawing: a failure is logged and draws nothing.
geom::BezierPath stroke_outline(const geom::BezierPath& outline, const doc::StrokeProps& stroke, bool has_interior,
                                const NetworkStroke* network = nullptr);

}  // namespace sketvane::pathops
