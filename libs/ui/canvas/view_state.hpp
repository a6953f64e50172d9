#pragma once

// The mapping between screen and page coordinates that every canvas painter
// uses, beside the two ways the view of a tab moves (fitting a page
// rectangle, zooming about a page point). They touch nothing but the view;
// callers count the change on the tab.

#include "engine/core/tab_state.hpp"
#include "engine/core/view_math.hpp"

namespace sketvane::ui {

inline constexpr double kMinZoom = engine::kMinZoom;
inline constexpr double kMaxZoom = engine::kMaxZoom;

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

// Fitting a page rectangle and zooming about a page point live with the
// engine, whose view commands move the view the same way.
using engine::view_fit;
using engine::view_zoom_about;

// The page point at the canvas's top-left corner.
PagePoint view_origin(const engine::ViewState& view);

// Through the view whose canvas has its top-left screen corner at `canvas`.
ScreenPoint page_to_screen(const engine::ViewState& view, ScreenPoint canvas, PagePoint page);
PagePoint screen_to_page(const engine::ViewState& view, ScreenPoint canvas, ScreenPoint screen);

}  // namespace sketvane::ui
