#include "ui/canvas/view_state.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::ui {

namespace {

constexpr double kFitMargin = 128;  // 64 points on each side
constexpr double kMinFitArea = 50;
constexpr double kZoomFloor = 1e-9;

double safe_zoom(const engine::ViewState& view) { return std::max(view.zoom, kZoomFloor); }

}  // namespace

void view_fit(engine::ViewState& view, double x0, double y0, double x1, double y1, double max_zoom) {
  view.center_x = (x0 + x1) / 2;
  view.center_y = (y0 + y1) / 2;
  // A segment along one axis still fits: its other extent counts as 1e-6,
  // whose factor is huge, so the real extent decides.
  if (!std::isfinite(x0) || !(x1 - x0 > 0 || y1 - y0 > 0)) return;
  const double w = std::max(x1 - x0, 1e-6);
  const double h = std::max(y1 - y0, 1e-6);
  const double fx = std::max(view.view_width - kFitMargin, kMinFitArea) / w;
  const double fy = std::max(view.view_height - kFitMargin, kMinFitArea) / h;
  double f = std::min(fx, fy);
  if (std::isnan(fx)) f = fy;
  if (std::isnan(fy)) f = fx;
  if (std::isnan(f)) return;
  view.zoom = std::clamp(f, kMinZoom, std::max(max_zoom, kMinZoom));
}

void view_zoom_about(engine::ViewState& view, double zoom, double px, double py) {
  const double z1 = std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxZoom) : view.zoom;
  // A view whose zoom was already broken keeps its centre.
  const double ratio = z1 > 0 ? safe_zoom(view) / z1 : 1.0;
  view.center_x = px + (view.center_x - px) * ratio;
  view.center_y = py + (view.center_y - py) * ratio;
  view.zoom = z1;
}

PagePoint view_origin(const engine::ViewState& view) {
  const double z = safe_zoom(view);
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
