#pragma once

// The two ways the view of a tab moves: fitting a page rectangle into the
// canvas and zooming about a page point that stays put. Both the engine's
// view commands and the canvas use them; they touch nothing but the view,
// and callers count the change on the tab.

#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

inline constexpr double kMinZoom = 0.02;
inline constexpr double kMaxZoom = 256;
// What a fit leaves around the rectangle: 64 screen points on each side.
inline constexpr double kFitMargin = 128;

// Centres the view on the page rectangle and, when it has an extent, zooms
// so that it fits with a margin of 64 screen points on every side (in an
// area of at least 50 by 50), the zoom limited to 0.02 … max_zoom. The
// view's covered bottom (the window's toolbar) counts as outside the view.
// An axis whose middle is not a number keeps its centre.
void view_fit(ViewState& view, double x0, double y0, double x1, double y1, double max_zoom);

// Sets the zoom (limited to 0.02 … 256; a zoom that is not finite keeps
// the current one) so that the page point stays where it is on screen.
void view_zoom_about(ViewState& view, double zoom, double px, double py);

}  // namespace sketvane::engine
