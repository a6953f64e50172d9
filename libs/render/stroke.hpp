#pragma once
// A node's stroke as a filled area: the route it takes (per-side weights,
// aligned rectangle-like shapes and full ellipses, or the general outliner)
// and the process-wide cache of general outlines.
#include <cstdint>
#include <optional>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "render/geometry_cache.hpp"
#include "render/raster_path.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// The area of the node's stroke around `outline` (its local coordinates).
// `closed` says the outline is the node's filled shape, so that inside and
// outside alignment apply. Never null; an empty path draws nothing.
SharedPath stroke_path(const doc::Node& node, const geom::BezierPath& outline, bool closed);

// Whether stroke_path works the node's stroke out with the general outliner
// (and keeps it in the cache) rather than from its box.
bool stroke_outlined(const doc::Node& node, bool closed);

// A vector is long from this many steps of its segments flattened: a line
// is one, a curve as many as it takes within the outliner's tolerance
// (geom::kFlattenTolerance), so that a few thousand curves across a picture
// count as the lines their outline is made of.
inline constexpr std::size_t kLongPathSegments = std::size_t{1} << 14;

// Whether the network's segments flatten to at least kLongPathSegments
// steps; counting stops there. With `budget`, the segments looked at one by
// one are taken from it, and none is looked at once it is spent (a network
// of kLongPathSegments segments or more is long without a look).
bool long_path(const doc::VectorNetwork& network, std::size_t* budget = nullptr);

// Whether the node's stroke is drawn from streamed_stroke_raster rather
// than from stroke_path: a long vector (long_path) whose stroke takes the
// general outliner (stroke_outlined) and is its plain stroke alone
// (pathops::stroke_outline_is_plain). Held whole as path elements, the
// outline of a stroked polyline of 10^6 points took 336 MB, over a third of
// its render.
bool stroke_streamed(const doc::Node& node, bool closed);

// For a streamed stroke (stroke_streamed), the path to_raster_path gives of
// stroke_path's outline, made without the outline ever being held whole
// and without the cache; none when it has no segment or a point that is not
// finite.
std::optional<RasterPath> streamed_stroke_raster(const doc::Node& node, const geom::BezierPath& outline,
                                                 bool closed);

// The stroke area of a node on its own; none for pages, groups and text,
// without a visible stroke paint or with a weight that is not above 0.
std::optional<SharedPath> node_stroke_path(const doc::Document& document, const doc::Node& node,
                                           const TextServices* text = nullptr);

// The node's box outline moved inwards by d (outwards for negative d); none
// for a box that would vanish, for corner smoothing and for shapes that are
// not boxes or whole ellipses.
std::optional<geom::BezierPath> inset_shape_path(const doc::Node& node, double d);

// The stroke of a box with one weight per side (top, right, bottom, left),
// placed inside, centred on or outside the box: the outer and the inner
// rectangle, filled with the even-odd rule.
geom::BezierPath rect_stroke_outline(double width, double height, const std::array<double, 4>& sides,
                                     doc::StrokeAlign align);

// The first visible stroke paint decides that a node has a stroke.
bool has_visible_stroke_paint(const doc::Node& node);

// The geometry a node's stroke follows: a vector's network path, the
// combination of a boolean group, otherwise the shape.
std::optional<geom::BezierPath> stroke_geometry(const doc::Document& document, const doc::Node& node,
                                                const TextServices* text = nullptr);

// Whether the node fills an interior (lines and vectors without regions do
// not).
bool node_has_fill(const doc::Node& node);

}  // namespace sketvane::render
