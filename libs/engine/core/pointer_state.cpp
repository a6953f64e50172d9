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

}  // namespace sketvane::engine
