/*
 * Maps between page and screen by a scale and an offset, with both directions starting from
 * view_origin so that they agree on the canvas's corner.
 */
#include "ui/canvas/view_state.hpp"

#include <algorithm>

namespace sketvane::ui {

namespace {

constexpr double kZoomFloor = 1e-9;

double safe_zoom(const engine::ViewState& view) { return std::max(view.zoom, kZoomFloor); }

}  // namespace

PagePoint view_origin(const engine::ViewState& view) {
  const double z = safe_zoom(view);
  // Half the canvas in page units lies on each side of the centre: 800 points at zoom 2 centred on
  // 100 start at 100 - 200 = -100.
  return {view.center_x - view.view_width / (2 * z), view.center_y - view.view_height / (2 * z)};
}

ScreenPoint page_to_screen(const engine::ViewState& view, ScreenPoint canvas, PagePoint page) {
  const PagePoint o = view_origin(view);
  return {(page.x - o.x) * view.zoom + canvas.x, (page.y - o.y) * view.zoom + canvas.y};
}

PagePoint screen_to_page(const engine::ViewState& view, ScreenPoint canvas, ScreenPoint screen) {
  const PagePoint o = view_origin(view);
  const double z = safe_zoom(view);
  return {(screen.x - canvas.x) / z + o.x, (screen.y - canvas.y) / z + o.y};
}

}  // namespace sketvane::ui
