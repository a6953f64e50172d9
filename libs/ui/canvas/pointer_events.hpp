#pragma once

// Raw pointer input on the canvas in engine terms: the pointer event that
// the engine's tools receive, and the preparation of the canvas context
// menu after a secondary click.

#include <cstdint>
#include <optional>

#include "engine/core/pointer_event.hpp"
#include "engine/core/engine.hpp"
#include "ui/canvas/canvas_state.hpp"

namespace sketvane::ui {

// The engine's pointer event, which the canvas builds.
using engine::PointerEvent;
using engine::PointerKind;

// The keyboard modifiers of the frame; `cmd` is the command modifier (Ctrl
// on this platform).
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool cmd = false;
};

// The canvas's top-left corner.
inline ScreenPoint canvas_origin(const CanvasState& canvas) {
  return {canvas.canvas_rect.min_x, canvas.canvas_rect.min_y};
}

// The page point under a screen point through the active tab's view; page
// (0, 0) without an active tab.
PagePoint canvas_screen_to_page(const engine::Engine& engine, const CanvasState& canvas, double sx,
                                double sy);

PointerEvent pointer_event_at(const engine::Engine& engine, const CanvasState& canvas, PointerKind kind,
                              float sx, float sy, Modifiers modifiers);

// The click tolerance of picking, in screen points.
inline constexpr double kPickTolerance = 2;

// Makes sure the layer under the point is selected (the layer a plain click
// there selects, or with `deep` the layer itself), then records the menu's
// position and a copy of the selection as its layers. Clicking empty canvas
// keeps the selection; without a tab the menu gets no layers.
void open_canvas_context_menu(engine::Engine& engine, CanvasState& canvas, double sx, double sy, bool deep);

}  // namespace sketvane::ui
