/*
 * Answers every pointer event with a NotAvailable error naming `ui.pointer`, reading neither the
 * engine nor the event.
 */
#include "engine/canvas/pointer_event.hpp"

namespace sketvane::engine {

std::expected<void, doc::CommandError> handle_pointer(Engine&, const PointerEvent&) {
  return std::unexpected(doc::CommandError::not_available(
      "ui.pointer", "the canvas tools' pointer input (drawing, selecting and moving with the pointer) is not in "
                    "this build yet"));
}

}  // namespace sketvane::engine
