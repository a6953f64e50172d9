#include "engine/core/view_math.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::engine {

namespace {

constexpr double kMinFitArea = 50;
constexpr double kZoomFloor = 1e-9;

}  // namespace

void view_fit(ViewState& view, double x0, double y0, double x1, double y1, double max_zoom) {
  // Halved first, so that the middle of a rectangle near the largest
  // number is still a number. An axis whose middle is not one (a layer that
  // runs past the largest number) keeps its centre: a centre that is no
  // number is one that no pan or zoom can come back from.
  const double mx = x0 / 2 + x1 / 2;
  const double my = y0 / 2 + y1 / 2;
  if (std::isfinite(mx)) view.center_x = mx;
  if (std::isfinite(my)) view.center_y = my;
  // The rectangle fits into the part of the view above what the toolbar
  // covers, and is centred there.
  const double covered =
      std::isfinite(view.covered_bottom) ? std::clamp(view.covered_bottom, 0.0, view.view_height / 2) : 0.0;
  // A segment along one axis still fits: its other extent counts as 1e-6,
  // whose factor is huge, so the real extent decides.
  if (!std::isfinite(x0) || !(x1 - x0 > 0 || y1 - y0 > 0)) return;
  const double w = std::max(x1 - x0, 1e-6);
  const double h = std::max(y1 - y0, 1e-6);
  const double fx = std::max(view.view_width - kFitMargin, kMinFitArea) / w;
  const double fy = std::max(view.view_height - covered - kFitMargin, kMinFitArea) / h;
  double f = std::min(fx, fy);
  if (std::isnan(fx)) f = fy;
  if (std::isnan(fy)) f = fx;
  if (std::isnan(f)) return;
  view.zoom = std::clamp(f, kMinZoom, std::max(max_zoom, kMinZoom));
  const double lowered = view.center_y + covered / 2 / view.zoom;
  if (std::isfinite(lowered)) view.center_y = lowered;
}

void view_zoom_about(ViewState& view, double zoom, double px, double py) {
  const double z1 = std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxZoom) : view.zoom;
  // A view whose zoom was already broken keeps its centre.
  const double ratio = z1 > 0 ? std::max(view.zoom, kZoomFloor) / z1 : 1.0;
  const double cx = px + (view.center_x - px) * ratio;
  const double cy = py + (view.center_y - py) * ratio;
  // About a point so far out that the new centre is no longer a number, the
  // centre stays where it was.
  if (std::isfinite(cx) && std::isfinite(cy)) {
    view.center_x = cx;
    view.center_y = cy;
  }
  view.zoom = z1;
}

}  // namespace sketvane::engine
