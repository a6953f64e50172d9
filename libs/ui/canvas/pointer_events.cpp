/*
 * Turns screen points into page points through the active tab's view, and builds the tool events
 * and the context menu's target on that. Both paths go through canvas_screen_to_page, which takes
 * the canvas corner from CanvasState, so canvas_rect must be current before either runs. The menu
 * path may change the engine's selection and then copies it into the canvas state.
 */
#include "ui/canvas/pointer_events.hpp"

#include <algorithm>

#include "doc/tree/hit_testing.hpp"
#include "engine/cmd/pointer_tools.hpp"

namespace sketvane::ui {

PagePoint canvas_screen_to_page(const engine::Engine& engine, const CanvasState& canvas, double sx,
                                double sy) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return {0, 0};
  return screen_to_page(tab->view, canvas_origin(canvas), {sx, sy});
}

PointerEvent pointer_event_at(const engine::Engine& engine, const CanvasState& canvas, PointerKind kind,
                              float sx, float sy, Modifiers modifiers) {
  const PagePoint p = canvas_screen_to_page(engine, canvas, sx, sy);
  const engine::OpenDoc* tab = engine.active_tab();
  return PointerEvent{.pressure = canvas.pen_pressure,
                      .x = p.x,
                      .y = p.y,
                      .sx = sx,
                      .sy = sy,
                      .zoom = tab ? tab->view.zoom : 1.0,
                      .shift = modifiers.shift,
                      .alt = modifiers.alt,
                      .cmd = modifiers.cmd,
                      .ctrl = modifiers.ctrl,
                      .kind = kind};
}

void open_canvas_context_menu(engine::Engine& engine, CanvasState& canvas, double sx, double sy, bool deep) {
  const PagePoint p = canvas_screen_to_page(engine, canvas, sx, sy);
  if (const engine::OpenDoc* tab = engine.active_tab(); tab && tab->page) {
    const doc::Document& d = *tab->document;
    // Turns the tolerance into page units: at zoom 10, 2 screen points are 0.2. The lower bound
    // keeps a zero zoom from dividing by zero.
    const double tolerance = kPickTolerance / std::max(tab->view.zoom, 0.000001);
    // Picked as a click there picks: within the dev-mode focus, and by the
    // outline rules while the view shows outlines.
    if (auto hit = engine::layer_at_point(engine, {p.x, p.y}, tolerance)) {
      const doc::NodeId target = doc::selectable_ancestor(d, *hit, tab->selection, deep);
      // A target that is already selected leaves the selection alone, so the menu still acts on
      // several layers at once.
      if (std::find(tab->selection.begin(), tab->selection.end(), target) == tab->selection.end()) {
        engine::set_selection(engine, {target});
      }
    }
  }
  // Must follow the selection change, or the menu would act on the layers selected before the
  // click.
  canvas.context_menu.layers = engine::current_selection(engine);
  canvas.context_menu.position = {static_cast<float>(sx), static_cast<float>(sy)};
}

}  // namespace sketvane::ui
