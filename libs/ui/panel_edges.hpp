#pragma once

// The draggable inner edges of the side panels. Each edge senses the
// pointer in a strip a few points either side of it, above whatever the
// panels and the canvas drew there; while hovered or dragged it shows the
// horizontal-resize cursor and an accent line, and a drag sets the panel's
// width (clamped to its limits), in the window and, for the main window,
// in the preferences.

#include <array>
#include <span>
#include <string>

#include "ui/window_model.hpp"

namespace sketvane::ui {

// Points either side of an edge that grab it: the toolkit's own window
// resize border.
inline constexpr float kPanelEdgeGrabRadius = 4.0f;

struct PanelEdge {
  std::string name;     // "left" or "right"
  float x = 0;          // the edge's screen x
  float width = 0;      // the panel's width drawn this frame
  float direction = 1;  // +1 for the left panel, -1 for the right one
};

// A stored width within a panel's limits (left 200…480, right 240…480);
// one that is not finite counts as 240.
float clamp_panel_width(float width, bool left);

// Draws and runs the edges, in order, over `region` (the area below the
// tab bar: the edges span its height). `widths` are the window's stored
// widths (left, right); a drag that changes one stores both clamped there,
// and in `pref_widths` too when `main_window` is set, and sets `dirty`.
// Needs a current toolkit context inside a frame.
void panel_edges(const Rect& region, std::span<const PanelEdge> edges, std::array<float, 2>& widths,
                 bool main_window, std::array<float, 2>& pref_widths, bool& dirty);

}  // namespace sketvane::ui
