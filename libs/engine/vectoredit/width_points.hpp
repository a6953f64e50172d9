#pragma once

// Variable-width strokes in vector edit mode: the command that adds, moves,
// resizes and removes width points, the writing of the profile back to the
// layer, and the geometry the width tool and the canvas use: where each
// width point's handles lie on the page, a preview of the width anywhere
// along the path, and what lies under the pointer.

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/width_profile.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/tab_state.hpp"
#include "geom/flatten.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::engine::vectoredit {

// The layer's outline flattened into measured polylines, its width profile
// (none without one) and its stroke weight.
struct StrokeGeometry {
  std::vector<geom::Polyline> polylines;
  std::optional<std::vector<doc::WidthPoint>> points;
  double weight = 1;
};

// One drawn width point: the point on the path and the two edges of the
// stroke there (page), its width in the layer's units, and whether its two
// sides differ. A preview of the width at some place has no point index.
struct WidthMark {
  static constexpr std::uint64_t kNoPoint = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t index = kNoPoint;
  geom::Point centre;
  geom::Point right;
  geom::Point left;
  double width = 0;
  bool one_sided = false;
  friend bool operator==(const WidthMark&, const WidthMark&) = default;
};

// Writes the points as the layer's width profile through the property
// setter (an empty list removes it), with "vector.edit.widthPoint" in its
// messages.
[[nodiscard]] std::expected<void, CommandError> set_width_point(doc::Document& document, NodeId id,
                                                              std::span<const doc::WidthPoint> points);

// None when the layer is missing or its outline cannot be flattened.
std::optional<StrokeGeometry> stroke_polylines(const doc::Document& document, NodeId id);

// Every width point of the active layer's profile on every subpath, in
// profile order per subpath; the handles stay at least 8 screen points from
// the centre line so that they can be grabbed. Nothing without a profile.
std::vector<WidthMark> width_point_marks(const doc::Document& document, const VectorEditSession& session,
                                         double zoom);

// The width at fraction t on each subpath, as marks without a point index.
std::vector<WidthMark> width_probe(const doc::Document& document, NodeId id, double t, double zoom);

// Within 6 screen points: a handle end (before centres), a centre, or a
// place on the stroke with the side of the pointer; none otherwise.
std::optional<WidthHover> width_point_hit(const doc::Document& document, const VectorEditSession& session,
                                          double x, double y, double zoom);

// What the canvas draws for the width tool: the marks of the active layer,
// and the preview of a new point at fraction t.
std::vector<WidthMark> width_points_overlay(const doc::Document& document, const VectorEditSession& session,
                                            double zoom);
std::vector<WidthMark> width_hover_overlay(const doc::Document& document, const VectorEditSession& session,
                                           double t, double zoom);

// "vector.edit.widthPoint" → {"index": n or null, "points": count}.
CommandResult width_point_command(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine::vectoredit
