#pragma once

// Small geometric operations shared by the canvas tools, vector edit mode
// and a few structure commands: a layer's box in page space, the marker
// beside a selection, the drag threshold, polylines of a flattened path and
// the outward direction at the open end of a path.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

// The layer's own transform composed with its ancestors' up to, not
// including, its page (or a missing parent); at most 10,001 steps.
geom::Transform absolute_transform(const doc::Document& document, NodeId id);

// The layer's box (0, 0, width, height) through its absolute transform and
// then `extra`, as axis-aligned bounds; none for a missing layer.
std::optional<geom::Bounds> node_box_bounds(const doc::Document& document, const geom::Transform& extra, NodeId id);
// As above, and none when a coordinate is not finite (for snapping).
std::optional<geom::Bounds> node_box_snap_bounds(const doc::Document& document, const geom::Transform& extra,
                                                 NodeId id);

// The segment drawn beside the layers' united bounds: left of them when
// `vertical`, above them otherwise, offset by size / 2 clamped to 3 .. 24
// (3 when size is not finite). None without an active tab or bounds.
std::optional<std::pair<geom::Point, geom::Point>> side_marker_segment(const Engine& engine,
                                                                       std::span<const NodeId> ids, bool vertical,
                                                                       double size);

// The argument object of a keyboard guide command, with "frame" set to the
// owner when the guide belongs to a frame rather than to the page.
base::json::Value guide_args_with_frame(const base::json::Value& args, NodeId owner, NodeId page);

// A pointer gesture as far as the drag threshold needs it.
struct DragStart {
  geom::Point start;
  double pixel_scale = 1;
};
// Whether (x, y), mapped by the transform, lies at least 2 pixels from the
// gesture's start, the distance multiplied by its pixel scale.
bool drag_started(const DragStart& gesture, const geom::Transform& transform, double x, double y);

// (dx, dy) through the transform's linear part.
geom::Point transform_vector(const geom::Transform& transform, double dx, double dy);

// A move-to starts a list, a line-to adds to the last one (dropped when
// there is none); other elements are ignored.
std::vector<std::vector<geom::Point>> collect_polylines(std::span<const geom::PathEl> elements);

// Whether a segment meeting the vertex has a handle at that end that is not
// zero (a NaN component counts as non-zero).
bool vertex_has_handle(const doc::VectorNetwork& network, std::uint64_t vertex);

// The outward direction at the open end of a path, times `length`: at a
// vertex with exactly one segment, away from that segment's handle there,
// or, for a handle of 1e-9 or less, away from the segment's other end;
// `fallback` in every other case.
geom::Point end_vertex_direction(const doc::VectorNetwork& network, std::uint64_t vertex, double length,
                                 geom::Point fallback);

}  // namespace sketvane::engine
