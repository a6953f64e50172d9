#pragma once

// The handles of one selected auto-layout frame: a band along each side
// for its padding, one over every space between neighbouring children (or
// lines, or grid tracks), and the edges of a grid's tracks. Geometry only,
// in screen points, built afresh for the frame as it is laid out now.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

struct PaddingHandle {
  Rect rect;
  unsigned side = 0;  // 0 top, 1 right, 2 bottom, 3 left
  double value = 0;
};

struct GapHandle {
  std::string key;  // "gap" or "crossGap", also the property a drag sets
  Rect rect;
  double value = 0;
  bool vertical = false;  // measured along y: a vertical drag changes it
};

struct TrackLine {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct LayoutHandles {
  std::array<PaddingHandle, 4> padding{};
  std::vector<GapHandle> gaps;
  std::vector<TrackLine> track_lines;
  NodeId node = 0;
};

// None unless exactly one layer with auto layout is selected, nothing is
// being text- or vector-edited, and the frame is not turned.
std::optional<LayoutHandles> gap_handles(const CanvasContext& ctx);

// Whether the pointer (screen points) is on a corner handle of the
// selection's box. The two padding bands that meet at a corner reach into
// it, and there the corner resizes the frame: a press on it is the box's,
// never the padding's.
bool on_resize_corner(const CanvasContext& ctx, Vec2 pointer);

}  // namespace sketvane::ui
