#include "engine/core/pointer_state.hpp"

#include "engine/core/engine.hpp"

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
  if (!engine.pointer || !tab || !engine.pointer->hovered || engine.pointer->hovered->first != tab->id)
    return std::nullopt;
  return engine.pointer->hovered->second;
}

bool pen_path_active(const Engine& engine) { return engine.pointer && engine.pointer->pen.has_value(); }

}  // namespace sketvane::engine
