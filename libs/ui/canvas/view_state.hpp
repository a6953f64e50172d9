#pragma once

// The two ways the view of a tab moves (fitting a page rectangle into the
// canvas, zooming about a page point that stays put) and the mapping
// between screen and page coordinates that every canvas painter uses. They
// touch nothing but the view; callers count the change on the tab.

#include "engine/tab_state.hpp"

namespace sketvane::ui {

inline constexpr double kMinZoom = 0.02;
inline constexpr double kMaxZoom = 256;

struct ScreenPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct PagePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const PagePoint&, const PagePoint&) = default;
};

// Centres the view on the page rectangle and, when it has an extent, zooms
// so that it fits with a margin of 64 screen points on every side (in an
// area of at least 50 by 50), the zoom limited to 0.02 … max_zoom.
void view_fit(engine::ViewState& view, double x0, double y0, double x1, double y1, double max_zoom);

// Sets the zoom (limited to 0.02 … 256; a zoom that is not finite keeps
// the current one) so that the page point stays where it is on screen.
void view_zoom_about(engine::ViewState& view, double zoom, double px, double py);

// The page point at the canvas's top-left corner.
PagePoint view_origin(const engine::ViewState& view);

// Through the view whose canvas has its top-left screen corner at `canvas`.
ScreenPoint page_to_screen(const engine::ViewState& view, ScreenPoint canvas, PagePoint page);
PagePoint screen_to_page(const engine::ViewState& view, ScreenPoint canvas, ScreenPoint screen);

}  // namespace sketvane::ui
