#pragma once

// The handles inside the corners of the one selected shape: where each
// sits on the page, which one lies under the pointer, what dragging it sets
// and the number shown beside it. A star has one more handle for the depth
// of its points. Everything here reads the document and changes nothing.

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// One corner that can be rounded, in the layer's own coordinates.
struct CornerRecord {
  geom::Point point;
  // Unit vector from the corner into the shape along its bisector.
  geom::Point direction;
  double half_angle = 0;  // radians
  double maximum = 0;
  double radius = 0;
  friend bool operator==(const CornerRecord&, const CornerRecord&) = default;
};

// A draggable handle: the radius of one corner (its index in the layer's
// records) or a star's inner radius, at a page position.
struct CornerHandle {
  ShapeHandle target;
  geom::Point position;
  friend bool operator==(const CornerHandle&, const CornerHandle&) = default;
};

// Frames, sections, rectangles, components, component sets and instances.
bool is_rectangle_like(const doc::Node& layer);

// Four records for a rectangle-like layer, the top point's record for a
// polygon or star, none for other kinds. A width or height that is negative
// or not finite gives none: its largest radius would be negative.
std::vector<CornerRecord> corner_handle_records(const doc::Node& layer);
// The record of the first point of a closed list (at least two points);
// none for a degenerate corner.
std::optional<CornerRecord> polygon_corner_record(std::span<const geom::Point> points, double radius);

// The page position of each corner's radius handle, numbered on from
// `first`: inside the corner along its direction, at the radius (clamped to
// the corner's largest) divided by the sine of its angle and never nearer
// than `minimum` (a `minimum` that is not a number sets no floor), mapped
// through the layer's page transform.
std::vector<CornerHandle> corner_handle_points(std::span<const CornerRecord> corners, const geom::Transform& transform,
                                               double minimum, std::size_t first = 0);

// The handles of the selection at the zoom: only for one visible, unlocked
// shape whose smaller side is at least 48 screen points.
std::vector<CornerHandle> corner_handles(const doc::Document& document, std::span<const NodeId> ids, double zoom);
// The nearest handle within 6 screen points, the first on a tie.
std::optional<std::pair<NodeId, ShapeHandle>> corner_handle_at(const doc::Document& document,
                                                                std::span<const NodeId> ids, double x, double y,
                                                                double zoom);
// The node properties that a drag of the handle to the page point sets, as
// a JSON object ({"cornerRadius": r}, a single corner's radius when
// `separate` on a rectangle-like layer, or {"innerRadius": ratio}).
std::optional<base::json::Value> corner_handle_drag(const doc::Document& document, NodeId layer,
                                                    const ShapeHandle& target, double x, double y, bool separate);
// The value beside the handle: the corner's radius, or a star's inner ratio
// in percent, rounded to one decimal.
std::optional<double> corner_handle_value(const doc::Document& document, NodeId layer, const ShapeHandle& target);

}  // namespace sketvane::engine
