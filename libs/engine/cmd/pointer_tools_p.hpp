#pragma once

// The steps of the pointer entry that its three parts share: the presses,
// the drag step, the hover, and the live edit every editing drag uses.

#include <algorithm>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/canvas/gesture_snap.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/components/instance_edit_rules.hpp"
#include "engine/core/live_edit.hpp"

namespace sketvane::engine {

class LayerBoxIndex;
struct OpenDoc;

// Page units per screen point at the zoom.
inline double page_per_screen(double zoom) { return 1.0 / std::max(zoom, 0.000001); }

[[nodiscard]] std::expected<void, CommandError> select_tool_press(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> shape_tool_press(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> drag_node_edit(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> pointer_hover(Engine& engine, const PointerEvent& event);
// Every event of the Shape builder tool: a stroke collects the regions it
// crosses and its release merges or removes them; a click selects.
[[nodiscard]] std::expected<void, CommandError> shape_builder_pointer(Engine& engine, const PointerEvent& event);
// One drawing step of a shape tool from the drag's press point to the
// event's point (also the click's default-size step).
[[nodiscard]] std::expected<void, CommandError> draw_shape_to(Engine& engine, const PointerEvent& event,
                                                              DrawShapeDrag& drag);

// The label of an arc handle being dragged, placed at the handle for the
// drag's arc; none when the ellipse's arc frame is gone.
std::optional<ArcDragHint> arc_drag_hint(const doc::Document& document, const ArcHandleDrag& arc, double zoom);

// The innermost container under the page point, tried over the page's
// top-level layers from the topmost down; the page when none holds it. The
// page's index passes over the layers that cannot hold the point.
NodeId container_under(const doc::Document& document, NodeId page, geom::Point at,
                       const LayerBoxIndex* page_index = nullptr);

// The box index of the tab's page (from the engine's cache, made from the
// last one kept or waited for when it is being made ahead); none for a page
// of few children.
std::shared_ptr<const LayerBoxIndex> page_box_index(Engine& engine, const OpenDoc& tab);

// A press within `margin` screen points of the text being edited places
// the caret there (Shift extends the selection) and starts selecting; a
// press elsewhere ends the edit and goes on (none).
std::optional<std::expected<void, CommandError>> press_in_edited_text(Engine& engine, const PointerEvent& event,
                                                                      double margin);

// Whether a press of the Move or Scale tool without Shift, Cmd or Alt at
// the event's point lands on a plugin widget's click target: such a press
// is the widget's click, before any handle of the selection that lies
// there (a selected widget's corner-radius handles sit inside its frame,
// on what its plugin drew).
bool press_clicks_widget(const Engine& engine, const PointerEvent& event);

// The Text, Pen and Pick color presses.
[[nodiscard]] std::expected<void, CommandError> text_tool_press(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> pen_tool_press(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> pick_color(Engine& engine, const PointerEvent& event);

// The Pen tool's path: the vector layer rebuilt from the pen points (the
// first call with two points makes it and opens the "Pen" gesture), the
// snapped pointer while the pen is in use, the handle drag of the point
// just placed, and the switch to vector edit mode's pen on an open end.
[[nodiscard]] std::expected<void, CommandError> apply_pen_path(Engine& engine);
[[nodiscard]] std::expected<GestureSnap, CommandError> snap_pen_point(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> pen_handle_step(Engine& engine, PenHandleDrag drag,
                                                                const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> continue_pen_from(Engine& engine, NodeId layer,
                                                                  std::uint64_t vertex);

// The Pencil: a drag step adds the point once it lies more than half a
// screen point from the last; the release makes the stroke's layer (true)
// or nothing from fewer than two points (false).
void pencil_step(Engine& engine, PencilDrag drag, const PointerEvent& event);
[[nodiscard]] std::expected<bool, CommandError> release_pencil(Engine& engine, const PencilDrag& drag);
// The [t, w] pairs of a stroke's width from its pen pressures (at most 32);
// none without any pressure or for a stroke without length.
std::optional<base::json::Value> pencil_width_profile(std::span<const geom::Point> points,
                                                      std::span<const std::optional<float>> pressures);

// With a gesture open, whether a dragged layer now breaks an instance rule
// against the gesture's start: it left, entered or moved within an
// instance's locked structure, or changed a property an instance locks.
bool instance_rules_broken(const Engine& engine);

}  // namespace sketvane::engine
