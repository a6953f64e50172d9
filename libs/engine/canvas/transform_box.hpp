#pragma once

// The box the move tool shows around a selection and its handles: which
// box a selection has (turned with its layers when they share a rotation,
// else level), which handle lies under the pointer at a zoom, the cursor
// angle of a handle, how a handle drag changes the box, and the lookup of
// one corner-radius handle with its value. Read only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/transform_handle.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// A selection's box on the page: one unit along its width is `x_axis`,
// along its height `y_axis`; `origin` is its local (0, 0).
struct TransformBox {
  geom::Point x_axis{1, 0};
  geom::Point y_axis{0, 1};
  geom::Point origin;
  double width = 0;
  double height = 0;
  // Top-left, top-right, bottom-right, bottom-left in the box's own frame.
  std::array<geom::Point, 4> corners() const;
  friend bool operator==(const TransformBox&, const TransformBox&) = default;
};


// The box after a handle drag, in its local coordinates before the drag;
// x1 < x0 or y1 < y0 once the pointer crossed the opposite side.
struct ResizedBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const ResizedBox&, const ResizedBox&) = default;
};

std::optional<TransformBox> oriented_selection_box(const doc::Document& document, std::span<const NodeId> ids);
// A layer of the selection that no other selected layer holds, as its box
// reads it: its record (none when missing), `doc::world_transform` and
// `doc::world_bounds`.
// A layer's facts where its caller keeps them (a list of a hundred
// thousand layers is pointed into, not copied).
struct BoxedLayer {
  const doc::Node* node = nullptr;
  const geom::Transform* world = nullptr;
  const std::optional<geom::Bounds>* bounds = nullptr;
};
// The box of the selection whose topmost layers (`topmost_ids`) are `top`,
// in order, already looked up: the same as `oriented_selection_box`.
std::optional<TransformBox> oriented_box_of_topmost(std::span<const BoxedLayer> top);
// The nine points of the selection's oriented box, in page coordinates: its
// four corners (top left first, clockwise), the midpoints of its top, right,
// bottom and left edges and, last, its centre. None without a box.
std::optional<std::array<geom::Point, 9>> selection_box_points(const doc::Document& document,
                                                               std::span<const NodeId> ids);
// The layer or one of its ancestors carries the lock.
bool node_is_locked(const doc::Document& document, NodeId id);
// The handle of the selection's box under a page point; none when a listed
// layer is locked.
TransformHandle transform_handle_at(const doc::Document& document, std::span<const NodeId> ids, double x, double y,
                                    double zoom);
// Resize with the direction in degrees for corners and edges, Rotate with
// the angle from the centre for anything else.
Cursor handle_angle(const std::array<geom::Point, 4>& corners, std::uint8_t kind, std::uint8_t index);
// The box (0, 0, width, height) after dragging the handle to the box-local
// pointer; anchored at the opposite side, or at the centre.
ResizedBox resize_axis(std::uint8_t kind, std::uint8_t index, double px, double py, double width, double height,
                       bool keep_proportions, bool from_centre);
// The corner-radius handle (kind 0 with its corner) or star-ratio handle
// (kind 1) of the layer with the value beside it; none when the layer does
// not show it at this zoom.
std::optional<ShapeDragHint> find_handle(const doc::Document& document, NodeId layer, std::uint8_t kind,
                                         std::uint64_t corner, double zoom);

}  // namespace sketvane::engine
