#pragma once

// The prototype editor on the canvas: each interaction as a curve from the
// layer that holds it to the frame its first navigating action leads to,
// round handles beside the selected layers from which a new connection is
// dragged onto a frame (or a section), and a click on a curve that opens
// its interaction. The curves are recomputed every frame; the list of
// layers that carry interactions is kept per window and rebuilt only for
// another document value or page.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/tab_state.hpp"
#include "ui/overlays/shape_list.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

class EditorApp;

// One cubic curve in screen points, from the layer (P0) to the destination
// (P3), with the layer and the interaction's index in its list.
struct ConnectionCurve {
  std::array<Vec2, 4> points;
  doc::NodeId source = 0;
  std::size_t interaction = 0;
  friend bool operator==(const ConnectionCurve&, const ConnectionCurve&) = default;
};

// Where the page is on the screen: the view and the canvas's top-left.
struct CanvasMapping {
  const engine::ViewState* view = nullptr;
  Vec2 canvas;
};

// The layers of the page's subtree that hold interactions, kept in
// `memory` for the very same document value (its handle, not its content)
// and page, and rebuilt otherwise.
std::shared_ptr<const std::vector<doc::NodeId>> connection_sources(WidgetMemory& memory,
                                                                    const std::shared_ptr<const doc::Document>& document,
                                                                    doc::NodeId page);

// The first action with a destination layer, depth first: a conditional's
// blocks are walked before the actions after it, down to 16 levels of
// nesting. None when there is no such action.
std::optional<doc::NodeId> first_destination(const std::vector<doc::Action>& actions);

// The page's curves, in source order and, within a source, interaction order.
std::vector<ConnectionCurve> connection_curves(WidgetMemory& memory,
                                               const std::shared_ptr<const doc::Document>& document,
                                               doc::NodeId page, const CanvasMapping& mapping);

// The topmost frame-like layer of the page under the screen point (bounds
// closed at their minimum, open at their maximum), else the last collected
// section there; none otherwise.
std::optional<doc::NodeId> connection_target_at(const doc::Document& document, doc::NodeId page,
                                                const CanvasMapping& mapping, Vec2 point);

// The curve at t in [0, 1].
Vec2 curve_point(const std::array<Vec2, 4>& p, float t);
// The distance from the point to the curve cut into 32 chords; infinity
// when none gives a number.
float curve_distance(const std::array<Vec2, 4>& p, Vec2 point);
// The filled head at P3: tip, then the base's two corners.
std::array<Vec2, 3> arrowhead(const std::array<Vec2, 4>& p);
// The connection under the point (closer than 5 points), the nearest; the
// earlier on equal distances.
std::optional<ConnectionCurve> nearest_connection(std::span<const ConnectionCurve> curves, Vec2 point);
// The curve a drag from `origin` to `current` shows.
std::array<Vec2, 4> drag_curve(Vec2 origin, Vec2 current);

// The handles beside the first 32 selected ids that are layers with
// bounds (not pages), 11 points right of each layer, at its middle.
struct ConnectionHandle {
  doc::NodeId layer = 0;
  Vec2 centre;
  friend bool operator==(const ConnectionHandle&, const ConnectionHandle&) = default;
};
std::vector<ConnectionHandle> connection_handles(const doc::Document& document, std::span<const doc::NodeId> selection,
                                                 const CanvasMapping& mapping);
// The first handle whose centre is at most 10 points away.
std::optional<ConnectionHandle> handle_at(std::span<const ConnectionHandle> handles, Vec2 point);

// A connection being dragged, kept in the window's memory.
struct ConnectionDrag {
  doc::NodeId source = 0;
  Vec2 origin;
  Vec2 current;
  friend bool operator==(const ConnectionDrag&, const ConnectionDrag&) = default;
};
std::optional<ConnectionDrag> connection_drag(const WidgetMemory& memory);

// What the overlay paints for one frame, given its inputs.
struct ProtoOverlayInput {
  const doc::Document* document = nullptr;
  doc::NodeId page = 0;
  CanvasMapping mapping;
  std::span<const doc::NodeId> selection;
  std::span<const ConnectionCurve> curves;
  std::optional<Vec2> pointer;
  std::optional<ConnectionDrag> drag;
  std::optional<std::pair<doc::NodeId, std::size_t>> open;
  bool text_editing = false;
};
void paint_proto_overlay(const ProtoOverlayInput& in, ShapeList& out);

// Both act only while the right panel shows the Prototype tab, nothing is
// presented and a tab is open. The overlay paints over the canvas.
void proto_canvas_overlay(EditorApp& app, ShapeList& out);

// One frame's pointer for the connections, before the canvas tools: starts,
// follows and drops a drag, or picks a curve. `taken` when it used the
// pointer (the tools then see none of it this frame); `crosshair` while the
// pointer rests on a connection handle or drags a connection.
struct ConnectionPointer {
  std::optional<Vec2> pointer;
  bool over_canvas = false;
  bool primary_down = false;
  bool primary_pressed = false;
  bool primary_released = false;
};
struct ConnectionOutcome {
  bool taken = false;
  bool crosshair = false;
};
ConnectionOutcome proto_canvas_connections(EditorApp& app, WidgetMemory& memory, const ConnectionPointer& input);

}  // namespace sketvane::ui
