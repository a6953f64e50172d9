#pragma once

// What lies under a point in vector edit mode, and where the things that the
// canvas draws for it lie: the hit test of a network (tangent handles, then
// points, then segments), the handles that are shown, the hover over every
// edited layer, the page-space overlay that the canvas draws and
// "vector.edit.state" reports, and the box around the selected points.
// None of it changes the document; all of it reads without copying.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/json/editor_state_json.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// The reach of the pointer in screen points.
inline constexpr double kHitScreenPoints = 6;
// The accuracy of the nearest point on a curve, in the layer's units.
inline constexpr double kCurveAccuracy = 0.01;

// The tolerance in page units of `screen_points` at the zoom (the zoom
// first raised to at least 0.000001).
double screen_tolerance(double screen_points, double zoom);

// What lies within `tolerance` (page units) of the page point on the
// session's active layer: a shown handle (the first in `visible_handles`
// order), else the nearest point, else the nearest segment; on equal
// distances the lower index. The tolerance is taken into the layer's units
// by dividing by √|det W|.
std::optional<VectorHover> vector_hit_test(const doc::Document& document, const VectorEditSession& session,
                                           double x, double y, double tolerance);

// The tangent handles shown and hit: segment by segment, the start handle
// then the end handle, when that tangent is not exactly zero and the
// segment is selected or the point at that end is selected on its own (not
// only through a region).
std::vector<HandleRef> visible_handles(const doc::VectorNetwork& network, const VectorEditSession& session);

// The hit on the active layer, else on the other edited layers in order
// (each with its own selection's handles), with the layer it lies on.
std::optional<std::pair<NodeId, VectorHover>> vector_hover(const doc::Document& document,
                                                           const VectorEditSession& session, double x, double y,
                                                           double tolerance);

// The active layer in page coordinates; none when it is missing or not a
// vector.
std::optional<VectorEditOverlay> vector_edit_overlay(const doc::Document& document, const VectorEditSession& session);

// The box of the selected points when the move tool can transform them as a
// group: the mode open with the move tool and no pen path, nothing selected
// on the other layers, and at least two touched points spanning more than
// 1e-9 on some axis.
std::optional<TouchedVertices> vertex_selection_box(const Engine& engine);
std::optional<TouchedVertices> vertex_selection_box(const doc::Document& document, const VectorEditSession& session);
// The corners of that box on the page, top-left first, clockwise, which the
// canvas draws; while a drag turns the points, the box at the press turned
// by the drag's angle.
std::optional<std::array<geom::Point, 4>> vector_points_box(const Engine& engine);

// F(0, 0), F(w, 0), F(w, h), F(0, h) of the box with frame F.
std::array<geom::Point, 4> box_corners(const TouchedVertices& box);
// The page-space map F·S·F⁻¹ where S takes the box rectangle onto the one
// from p to q (box coordinates); an axis of size 1e-9 or less is left alone.
geom::Transform box_resize_transform(const TouchedVertices& box, geom::Point p, geom::Point q);

}  // namespace vectoredit
}  // namespace sketvane::engine
