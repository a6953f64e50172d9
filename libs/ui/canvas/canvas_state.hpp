#pragma once

// What the canvas of a window remembers from one frame to the next. It
// lives as long as the editor application and is not reset when the active
// tab changes; an extra window keeps a copy of its own that the frame swaps
// in while that window draws.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/core_types.hpp"
#include "ui/canvas/canvas_cursor.hpp"
#include "ui/canvas/canvas_picture.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

struct PanDrag {
  std::array<float, 2> start_pointer{};  // screen points
  std::array<double, 2> start_center{};  // page units
};

// Where the canvas context menu opens and the layers it acts on (a copy of
// the selection when it opened).
struct CanvasContextMenu {
  std::array<float, 2> position{};
  std::vector<engine::NodeId> layers;
};

struct CanvasState {
  // The panel's rectangle this frame, screen points; other panels read it.
  Rect canvas_rect;
  // A primary press began on the canvas and its Up has not been sent.
  bool press_on_canvas = false;
  bool hover_sent = false;
  bool space_pan = false;
  std::optional<PanDrag> pan_drag;
  std::optional<std::array<float, 2>> zoom_drag_start;
  ZoomCursor zoom_cursor = ZoomCursor::In;
  // The force of the latest touch or pen event with a positive force.
  std::optional<float> pen_pressure;
  std::optional<std::array<double, 2>> last_pointer_page;
  std::optional<CursorCode> cursor_code;
  PictureState picture;
  std::optional<RequestKey> last_request;
  CanvasContextMenu context_menu;
  // The primary press in progress was the second of a double click, so its
  // release is reported as a double click.
  bool double_press = false;
};

}  // namespace sketvane::ui
