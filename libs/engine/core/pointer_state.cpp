/*
 * Creates the pointer state on demand, answers questions about it without creating it, and clears
 * the drag and pen path together when they end.
 */
#include "engine/core/pointer_state.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {

PointerState& pointer_state(Engine& engine) {
  if (!engine.pointer) engine.pointer = std::make_shared<PointerState>();
  return *engine.pointer;
}

bool pointer_drag_active(const Engine& engine) {
  return engine.pointer && !std::holds_alternative<std::monostate>(engine.pointer->drag);
}

std::optional<NodeId> hovered_layer(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  // The hover is stored with its tab, so one left from another tab gives none.
  if (!engine.pointer || !tab || !engine.pointer->hovered || engine.pointer->hovered->first != tab->id)
    return std::nullopt;
  return engine.pointer->hovered->second;
}

bool pen_path_active(const Engine& engine) { return engine.pointer && engine.pointer->pen.has_value(); }

std::expected<void, CommandError> end_pointer_drag(Engine& engine) {
  PointerState& ps = pointer_state(engine);
  const std::optional<PenPath> pen = std::exchange(ps.pen, std::nullopt);
  // Worked out before the drag is cleared below. A pen path counts only once it has a layer, so
  // ending one without a layer finishes no gesture by itself.
  const bool had = !std::holds_alternative<std::monostate>(ps.drag) || (pen && pen->layer);
  ps.drag = std::monostate{};
  ps.last_pointer.reset();
  engine.overlay.pen.clear();
  engine.overlay.rubber.reset();
  const OpenDoc* tab = engine.active_tab();
  if (had && tab && tab->gesture) return finish_gesture(engine);
  return {};
}

}  // namespace sketvane::engine
