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
#include "doc/vector/vector_path.hpp"
#include "geom/bezier_path.hpp"
#include "geom/path_boolean.hpp"
#include "pathops/variable_stroke.hpp"

namespace sketvane::pathops {

// The plain stroke flattens within this many steps (or one per element of a
// longer path); a path that would take more is flattened more coarsely.
inline constexpr std::size_t kPlainStrokeStepBudget = 500'000;

// A vector layer's network prepared for per-vertex caps and joins: the
// network with its corner radii applied, its stroke chains (broken at every
// vertex with its own join; vertex indices refer to `network`) and the
// number of segment ends at each of its vertices.
struct NetworkStroke {
  doc::VectorNetwork network;
  std::vector<doc::SegmentChain> chains;
  std::vector<std::size_t> degree;
};

// Rounds the network's corners and walks it into stroke chains.
NetworkStroke network_stroke(const doc::VectorNetwork& network);

// What stroke_geometry strokes: the network's chains (per-vertex mode) or
// else the whole outline path.
struct StrokeContext {
  const NetworkStroke* network = nullptr;  // set only in per-vertex mode
  const doc::StrokeProps* stroke = nullptr;
  const geom::BezierPath* outline = nullptr;
};

// The stroke's outline at `weight` with its joins, caps and dashes, built
// from the path flattened within 0.05 (more coarsely where that would pass
// kPlainStrokeStepBudget); empty for a bad weight or an unusable path.
geom::BezierPath plain_stroke(const geom::BezierPath& path, double weight, const doc::StrokeProps& stroke);
// As plain_stroke, into `out` (cleared first), whose room is kept: a caller
// that outlines many large paths one after another reuses one buffer rather
// than having the system hand it fresh pages for each.
void plain_stroke_into(geom::BezierPath& out, const geom::BezierPath& path, double weight,
                       const doc::StrokeProps& stroke);
// As plain_stroke, handed to `out` ring by ring: the same outline without
// it ever being held whole as path elements.
void plain_stroke_to(OutlineSink& out, const geom::BezierPath& path, double weight, const doc::StrokeProps& stroke);

// Where plain_stroke_parts_to hands an outline: as a sink, the parts one
// after another, each ended by end_part.
class OutlinePartsSink : public OutlineSink {
 public:
  virtual void end_part() = 0;

 protected:
  ~OutlinePartsSink() = default;
};

// As plain_stroke_to, the outline cut into parts of at most `most` path
// elements each (a ring of n points is n + 1: a move, its lines and a
// close), for a writer whose format holds no larger path. Each polyline's
// outline stays whole where it fits, with a closed one's two rings
// together, as the inner ring is a hole in the outer; a longer one is
// outlined in runs of its points, each open with butt ends where it was
// cut and sharing its last step with the next run, so that every join is
// made and the runs together cover what the polyline's outline covers.
// Every outline winds the same way around what it covers, so the parts
// filled each alone or as one path (non-zero rule) draw the same as the
// whole outline. Parts are filled with whole outlines in order while they
// fit. A run of three points that is still too long is handed as it is; a
// dashed stroke is handed whole as one part.
void plain_stroke_parts_to(OutlinePartsSink& out, const geom::BezierPath& path, double weight,
                           const doc::StrokeProps& stroke, std::size_t most);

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

// The filled outline of a layer's stroke (non-zero rule). `network` is the
// vector layer's own network (none for other layers): its vertices' own caps
// and joins apply when the stroke is neither dashed, profiled nor brushed.
// Inside and outside strokes of layers with an interior are the
// double-weight stroke clipped to (or cut by) the outline; when that
// clipping fails the error is returned, never the unclipped stroke.
[[nodiscard]] std::expected<geom::BezierPath, StrokeOutlineError> try_stroke_outline(
    const geom::BezierPath& outline, const doc::StrokeProps& stroke, bool has_interior,
    const doc::VectorNetwork* network = nullptr, const PathBooleanFn& boolean = {});

// Whether stroke_outline of a path with these settings is the plain stroke
// alone (plain_stroke at the stroke's weight): a usable weight, no brush,
// width profile or per-vertex caps and joins, no inside or outside
// alignment on an interior, no markers at an open path's ends.
bool stroke_outline_is_plain(const doc::StrokeProps& stroke, bool has_interior,
                             const doc::VectorNetwork* network = nullptr);

// stroke_outline handed to `out` ring by ring when it is the plain stroke
// (stroke_outline_is_plain), so that it is never held whole as path
// elements; false, with nothing handed, otherwise.
bool stroke_outline_to(OutlineSink& out, const geom::BezierPath& outline, const doc::StrokeProps& stroke,
                       bool has_interior, const doc::VectorNetwork* network = nullptr);

// try_stroke_outline for drawing: when clipping an inside or outside stroke
// fails, the failure is logged and the stroke is drawn centred at its own
// weight, so that it neither vanishes nor doubles in width.
geom::BezierPath stroke_outline(const geom::BezierPath& outline, const doc::StrokeProps& stroke, bool has_interior,
                                const doc::VectorNetwork* network = nullptr, const PathBooleanFn& boolean = {});

}  // namespace sketvane::pathops
