/*
 * Builds the overlay a tool starts with and reports it as JSON together with the handles. The
 * cursor and mode are stored in the engine by reset_tool_overlay, while the handles are worked out
 * from the tool, selection and zoom on each call, so a change to those shows in the next report
 * without a reset.
 */
#include "engine/canvas/tool_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/point_json.hpp"
#include "engine/canvas/arc_handles.hpp"

namespace sketvane::engine {

namespace json = base::json;

Cursor default_cursor(Tool tool) {
  switch (tool) {
    case Tool::Move:
    case Tool::Scale: return {Cursor::Default{}};
    case Tool::Hand: return {Cursor::Grab{}};
    case Tool::Pen: return {Cursor::Pen{PenCursor::New}};
    case Tool::Comment: return {Cursor::Comment{}};
    case Tool::Eyedropper: return {Cursor::Eyedropper{}};
    // The drawing tools, Text and ShapeBuilder land here, as would a Tool value added without its
    // own case.
    default: return {Cursor::Crosshair{}};
  }
}

ToolOverlay empty_tool_overlay(Tool tool, bool builder_remove) {
  ToolOverlay out;
  out.cursor = default_cursor(tool);
  // The mode is dropped for other tools, so a remove mode left on in the engine does not leak into
  // their overlays.
  out.builder_remove = tool == Tool::ShapeBuilder && builder_remove;
  return out;
}

void reset_tool_overlay(Engine& engine) { 
  engine.overlay = empty_tool_overlay(engine.tool, engine.shape_builder_mode);
}

namespace {

// The tab whose selection shows arc and corner handles: the Move tool,
// outside text and vector edit sessions.
const OpenDoc* handles_tab(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || engine.tool != Tool::Move) return nullptr;
  if (tab->edit.text_edit || tab->edit.vector_edit) return nullptr;
  return tab;
}

// A drag hides the arc and corner handles, except the drag of one of them.
bool handles_stay(const Engine& engine) {
  // This return comes first because engine.pointer is dereferenced below, which needs a drag in
  // progress.
  if (!pointer_drag_active(engine)) return true;
  const DragState& drag = engine.pointer->drag;
  // Either kind of drag keeps both sets of handles: dragging an arc handle does not hide the
  // corner ones.
  return std::holds_alternative<ArcHandleDrag>(drag) || std::holds_alternative<CornerRadiusDrag>(drag);
}

}  // namespace

std::vector<CornerHandle> overlay_shape_handles(const Engine& engine) {
  const OpenDoc* tab = handles_tab(engine);
  if (!tab) return {};
  if (!handles_stay(engine)) return {};
  return corner_handles(*tab->document, tab->selection, tab->view.zoom);
}

std::optional<ArcHandles> overlay_arc_handles(const Engine& engine) {
  const OpenDoc* tab = handles_tab(engine);
  if (!tab || !handles_stay(engine)) return std::nullopt;
  return arc_handles(*tab->document, tab->selection, tab->view.zoom);
}

json::Value tool_overlay_json(const Engine& engine) {
  json::Array shapes;
  for (const CornerHandle& h : overlay_shape_handles(engine)) {
    shapes.emplace_back(json::Object{{"at", point_to_value(h.position)}, {"handle", shape_handle_to_value(h.target)}});
  }
  const std::optional<ArcHandles> arcs = overlay_arc_handles(engine);
  const std::optional<NodeId> hovered = hovered_layer(engine);
  // Absent arc handles and an absent hovered layer are written as null and no shape handles as an
  // empty array, so readers find the same keys in each report.
  return json::Value(json::Object{{"arcHandles", arcs ? arc_handles_to_value(*arcs) : json::Value()},
                                  {"busy", json::Value(pointer_drag_active(engine))},
                                  {"hovered", hovered ? json::Value(*hovered) : json::Value()},
                                  {"overlay", tool_overlay_to_value(engine.overlay)},
                                  {"shapeHandles", json::Value(std::move(shapes))},
                                  {"tool", json::Value(tool_name(engine.tool))}});
}

}  // namespace sketvane::engine
