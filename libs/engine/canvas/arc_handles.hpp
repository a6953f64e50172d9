#pragma once

// The arc handles of a selected ellipse: the sweep, start and inner-ratio
// handles, where they lie on the page, what dragging one does to the arc,
// and the "node.set" arguments with which a drag is written back.

#include <optional>
#include <span>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// The arc geometry of one ellipse: its world transform W, the radii (half
// its size) and the arc (radians; the ratio is the hole's radius as a
// fraction of the outer one). The point at angle θ on the ellipse is
// (rx·(1 + cos θ), ry·(1 + sin θ)) in the layer's coordinates.
struct EllipseArcFrame {
  geom::Transform world;
  double rx = 0;
  double ry = 0;
  double start = 0;
  double sweep = 0;
  double ratio = 0;
};

// The arc values of a drag: start, sweep (radians) and ratio.
struct ArcValues {
  double start = 0;
  double sweep = 0;
  double ratio = 0;
  friend bool operator==(const ArcValues&, const ArcValues&) = default;
};

// None unless the layer is an ellipse with positive finite radii and a
// usable world transform (|det W| above 1e-12). The sweep is clamped to
// ±2π and the ratio to 0..1; values that are not finite read as 0.
std::optional<EllipseArcFrame> ellipse_arc_frame(const doc::Document& document, NodeId id);

// The handles of the one selected ellipse (the set the tool report calls
// "arcHandles"): none unless exactly one visible, unlocked ellipse is given,
// the zoom is positive and it stands at least 40 screen points on its
// shorter side. The sweep handle always, the start handle for an open arc,
// the ratio handle for an open arc or a ring.
std::optional<ArcHandles> arc_handles(const doc::Document& document, std::span<const NodeId> ids, double zoom);

// Where one handle lies for the given arc values instead of the stored
// ones; a zoom that is not positive and finite counts as 1.
std::optional<geom::Point> arc_handle_position(const doc::Document& document, NodeId id, ArcHandle handle,
                                               ArcValues arc, double zoom);

// The arc after dragging the handle to the page point (x, y), from the arc
// at the press; `snap` rounds to 15° or 0.05. None when the frame is gone or
// a value would not be finite.
std::optional<ArcValues> arc_handle_drag(const doc::Document& document, NodeId id, ArcHandle handle,
                                         ArcValues pressed, double x, double y, bool snap, double zoom);

// {"arcStart", "arcSweep" (degrees), "arcInner"}; non-finite values null.
base::json::Value arc_node_set_args(ArcValues arc);

}  // namespace sketvane::engine
