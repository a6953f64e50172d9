#pragma once

// The pointer cursor over the canvas: panning and the zoom tool choose their
// own, otherwise the engine's tool state decides. Most are standard system
// cursors; the rotate arrow, the pen crosshair with its badge, the
// eyedropper and the comment pin are painted by the canvas over everything
// while the system cursor is hidden. Every painted stroke has a white halo
// so the cursor stays visible on light and dark content alike.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/overlay_json.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"

struct ImDrawList;

namespace sketvane::ui {

enum class StandardCursor : std::uint8_t {
  Default,
  Crosshair,
  Move,
  Text,
  Copy,
  PointingHand,
  NotAllowed,
  Grab,
  Grabbing,
  ZoomIn,
  ZoomOut,
  ResizeHorizontal,
  ResizeVertical,
  ResizeNwSe,
  ResizeNeSw,
};

// A cursor the canvas paints itself.
struct CustomCursor {
  enum Kind : std::uint8_t { Rotate = 0, Crosshair = 1, Eyedropper = 2, Comment = 3 };
  enum Badge : std::uint8_t { None = 0, Ring = 1, Plus = 2, QuarterArc = 3 };
  std::uint8_t kind = Rotate;
  std::uint8_t badge = None;
  // Rotate only: the direction in degrees.
  float angle = 0;
  friend bool operator==(const CustomCursor&, const CustomCursor&) = default;
};

using CursorCode = std::variant<StandardCursor, CustomCursor>;

// Which cursor the zoom tool state asks for.
enum class ZoomCursor : std::uint8_t { In = 0, Out = 1, Engine = 2 };

// The canvas cursor for the engine's cursor.
CursorCode engine_cursor_code(const engine::Cursor& cursor);

// The choice of a frame in which the canvas is hovered and no overlay took
// the pointer: panning shows grab (grabbing with a button down), the zoom
// tool zoom in or out, anything else the engine's cursor.
CursorCode choose_canvas_cursor(bool panning, bool any_button_down, ZoomCursor zoom_cursor,
                                const engine::Cursor& cursor);

// Applies the code for this frame: a standard cursor through the toolkit
// (or the window system for those the toolkit lacks), a custom one by
// hiding the system cursor and painting it at the pointer above every
// window and popup.
void set_canvas_cursor(const CursorCode& code, float pointer_x, float pointer_y);
// Hands the cursor back to the toolkit; the canvas calls it every frame
// before choosing, so a cursor it stops choosing does not stay behind.
void reset_canvas_cursor();

// The cursor's name as control clients read it ("default", "ew-resize",
// "rotate 45", "pen-add", ...).
std::string canvas_cursor_name(const CursorCode& code);

// ---- painting

inline constexpr Rgba kCursorHalo = hex(0xFFFFFF);
inline constexpr Rgba kCursorInk = hex(0x1E1E1E);

using Polyline = std::vector<Point>;

// The open polylines of a rotate or crosshair cursor with its hot spot at
// (x, y); empty for the icon cursors.
std::vector<Polyline> custom_cursor_strokes(float x, float y, const CustomCursor& cursor);

// Strokes the open polyline 3.5 points wide in white, then 1.5 in #1E1E1E.
void stroke_with_halo(ImDrawList* painter, const Polyline& points);
// The icon in the 16 × 16 box at (x, y): four white copies moved one point
// left, right, up and down, then the icon itself in #1E1E1E.
void paint_icon_with_halo(ImDrawList* painter, float x, float y, Icon icon);
void paint_canvas_cursor(ImDrawList* painter, float x, float y, const CustomCursor& cursor);

}  // namespace sketvane::ui
