/*
 * Decides which cursor the canvas shows, names it, and puts it on screen. choose_canvas_cursor
 * turns panning, zooming and the engine's cursor into a CursorCode, which set_canvas_cursor shows
 * in one of three ways: as a toolkit cursor, as a window system cursor, or painted at the pointer
 * with the system cursor hidden. The ways share the toolkit's flag
 * ImGuiConfigFlags_NoMouseCursorChange, which is on only for a window system cursor. It has to be
 * cleared before either of the others can take effect, and reset_canvas_cursor clears it when no
 * canvas cursor is to be set.
 */
#include "ui/canvas/canvas_cursor.hpp"

#include "base/overloaded.hpp"

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cmath>
#include <numbers>

namespace sketvane::ui {

namespace {

constexpr float kDegToRad = 0.0174533f;
constexpr float kRotateRadius = 11;
// In radians, to each side of the middle: the whole arc spans 1.6, about 92 degrees.
constexpr float kArcHalfSweep = 0.8f;
constexpr int kArcSteps = 12;

// The angle reduced into 0 … period; a negative remainder gets a period added.
double reduce_angle(double angle, double period) {
  double r = std::fmod(angle, period);
  return r < 0 ? r + period : r;
}

// Picks the nearest of four double-headed arrows, each covering 45 degrees around its own axis;
// the horizontal one takes both ends of the range, below 22.5 and from 157.5.
StandardCursor resize_cursor(double angle) {
  // Without this a NaN would fail every comparison below and come out as ResizeNeSw.
  if (!std::isfinite(angle)) return StandardCursor::Default;
  // Such an arrow looks the same after half a turn, so -30 becomes 150 and gives ResizeNeSw, as
  // 150 itself does.
  const double a = reduce_angle(angle, 180);
  if (a < 22.5 || a >= 157.5) return StandardCursor::ResizeHorizontal;
  if (a < 67.5) return StandardCursor::ResizeNwSe;
  if (a < 112.5) return StandardCursor::ResizeVertical;
  return StandardCursor::ResizeNeSw;
}

// Both ends are included, so there are kArcSteps + 1 points. Angles are in radians, and with y
// pointing down a growing angle turns clockwise on screen.
Polyline arc(Point c, float radius, float a0, float a1) {
  Polyline points;
  for (int i = 0; i <= kArcSteps; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / kArcSteps;
    points.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return points;
}

std::vector<Polyline> rotate_strokes(Point p, float degrees) {
  const float theta = degrees * kDegToRad;
  // The centre lies one radius behind the pointer, so the middle of the arc passes through it: for
  // 0 degrees at (100, 100) the centre is (89, 100).
  const Point c{p.x - kRotateRadius * std::cos(theta), p.y - kRotateRadius * std::sin(theta)};
  std::vector<Polyline> strokes{arc(c, kRotateRadius, theta - kArcHalfSweep, theta + kArcHalfSweep)};
  // An arrowhead at each end of the arc. `r` points outwards from the centre and `t` along the
  // arc, away from its middle; `s` turns `t` round for the first end. The tip lies 1 beyond the
  // end `e`, the two barbs 4.5 back and 3.5 to either side.
  for (float s : {-1.0f, 1.0f}) {
    const float w = theta + s * kArcHalfSweep;
    const Point r{std::cos(w), std::sin(w)};
    const Point t{s * -std::sin(w), s * std::cos(w)};
    const Point e{c.x + kRotateRadius * r.x, c.y + kRotateRadius * r.y};
    strokes.push_back({{e.x - 4.5f * t.x + 3.5f * r.x, e.y - 4.5f * t.y + 3.5f * r.y},
                       {e.x + t.x, e.y + t.y},
                       {e.x - 4.5f * t.x - 3.5f * r.x, e.y - 4.5f * t.y - 3.5f * r.y}});
  }
  return strokes;
}

// Four arms from 2.5 to 8 units out leave the point under the pointer uncovered. The badge is
// centred 10 units to the right and below, clear of the arms.
std::vector<Polyline> crosshair_strokes(Point p, std::uint8_t badge) {
  std::vector<Polyline> strokes{{{p.x - 8, p.y}, {p.x - 2.5f, p.y}},
                                {{p.x + 2.5f, p.y}, {p.x + 8, p.y}},
                                {{p.x, p.y - 8}, {p.x, p.y - 2.5f}},
                                {{p.x, p.y + 2.5f}, {p.x, p.y + 8}}};
  const Point b{p.x + 10, p.y + 10};
  constexpr float kPi = std::numbers::pi_v<float>;
  switch (badge) {
    case CustomCursor::Ring: {
      Polyline ring = arc(b, 3, 0, 2 * kPi);
      // The strokes are drawn as open lines, so the exact starting point is added to close the
      // ring; the last computed point may differ from it by rounding.
      ring.push_back({b.x + 3, b.y});
      strokes.push_back(std::move(ring));
      break;
    }
    case CustomCursor::Plus:
      strokes.push_back({{b.x - 3.5f, b.y}, {b.x + 3.5f, b.y}});
      strokes.push_back({{b.x, b.y - 3.5f}, {b.x, b.y + 3.5f}});
      break;
    case CustomCursor::QuarterArc:
      // Centred on the lower left corner of a 7 by 7 square around `b`, the arc runs from its
      // upper left to its lower right corner.
      strokes.push_back(arc({b.x - 3.5f, b.y + 3.5f}, 7, -kPi / 2, 0));
      break;
    default:
      break;
  }
  return strokes;
}

// ImGuiMouseCursor_COUNT is no cursor but the sign for set_canvas_cursor to turn to the window
// system.
ImGuiMouseCursor toolkit_cursor(StandardCursor c) {
  switch (c) {
    case StandardCursor::Default:
      return ImGuiMouseCursor_Arrow;
    case StandardCursor::Move:
      return ImGuiMouseCursor_ResizeAll;
    case StandardCursor::Text:
      return ImGuiMouseCursor_TextInput;
    case StandardCursor::PointingHand:
      return ImGuiMouseCursor_Hand;
    case StandardCursor::NotAllowed:
      return ImGuiMouseCursor_NotAllowed;
    case StandardCursor::ResizeHorizontal:
      return ImGuiMouseCursor_ResizeEW;
    case StandardCursor::ResizeVertical:
      return ImGuiMouseCursor_ResizeNS;
    case StandardCursor::ResizeNwSe:
      return ImGuiMouseCursor_ResizeNWSE;
    case StandardCursor::ResizeNeSw:
      return ImGuiMouseCursor_ResizeNESW;
    default:
      return ImGuiMouseCursor_COUNT;  // not among the toolkit's cursors
  }
}

// The window system's nearest cursor for those the toolkit lacks: the
// system set has no grab, copy or zoom shapes.
SDL_SystemCursor system_cursor(StandardCursor c) {
  switch (c) {
    case StandardCursor::Grab:
    case StandardCursor::Grabbing:
      return SDL_SYSTEM_CURSOR_HAND;
    case StandardCursor::Copy:
      return SDL_SYSTEM_CURSOR_ARROW;
    // Reached for the crosshair and both zoom cursors.
    default:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
  }
}

// Shows a cursor the toolkit has no name for. The toolkit's back-end is
// told to leave the cursor alone for the next frame; the flag is cleared
// again on the first frame that uses a toolkit cursor.
void show_system_cursor(SDL_SystemCursor which) {
  // One slot for each system cursor, filled on first use and kept, so that a cursor is not created
  // anew every frame. A failed creation leaves the slot null and is tried again next time.
  static std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors{};
  // Without the video system there is no cursor to create; the arrow asked for by the caller stays
  // the request.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Cursor*& cursor = cursors[static_cast<std::size_t>(which)];
  if (!cursor) cursor = SDL_CreateSystemCursor(which);
  if (!cursor) return;
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  SDL_SetCursor(cursor);
  // After a painted cursor the back-end has hidden the pointer, and with the flag set it no longer
  // shows it again by itself.
  SDL_ShowCursor(SDL_TRUE);
}

}  // namespace

CursorCode engine_cursor_code(const engine::Cursor& cursor) {
  using C = engine::Cursor;
  return std::visit(
      base::Overloaded{
          [](C::Default) -> CursorCode { return StandardCursor::Default; },
          [](C::Crosshair) -> CursorCode { return StandardCursor::Crosshair; },
          [](C::Move) -> CursorCode { return StandardCursor::Move; },
          [](const C::Resize& r) -> CursorCode { return resize_cursor(r.angle); },
          [](const C::Rotate& r) -> CursorCode {
            // An angle of -90 becomes 270; one that is not finite becomes 0, so the strokes get
            // usable coordinates.
            const double a = std::isfinite(r.angle) ? reduce_angle(r.angle, 360) : 0.0;
            return CustomCursor{.kind = CustomCursor::Rotate, .angle = static_cast<float>(a)};
          },
          [](C::Grab) -> CursorCode { return StandardCursor::Grab; },
          [](C::Grabbing) -> CursorCode { return StandardCursor::Grabbing; },
          [](C::Text) -> CursorCode { return StandardCursor::Text; },
          [](const C::Pen& p) -> CursorCode {
            // The badge is carried over by number, so the engine's badge values must match the
            // constants of CustomCursor that crosshair_strokes and canvas_cursor_name switch on.
            return CustomCursor{.kind = CustomCursor::Crosshair, .badge = static_cast<std::uint8_t>(p.badge)};
          },
          [](C::Copy) -> CursorCode { return StandardCursor::Copy; },
          [](C::Pointer) -> CursorCode { return StandardCursor::PointingHand; },
          [](C::Eyedropper) -> CursorCode { return CustomCursor{.kind = CustomCursor::Eyedropper}; },
          [](C::Comment) -> CursorCode { return CustomCursor{.kind = CustomCursor::Comment}; },
          [](C::NotAllowed) -> CursorCode { return StandardCursor::NotAllowed; },
      },
      cursor.value);
}

// Panning wins over zooming, and zooming over the engine's cursor. The button state matters only
// while panning, where it tells the closed hand from the open one.
CursorCode choose_canvas_cursor(bool panning, bool any_button_down, ZoomCursor zoom_cursor,
                                const engine::Cursor& cursor) {
  if (panning) return any_button_down ? StandardCursor::Grabbing : StandardCursor::Grab;
  if (zoom_cursor == ZoomCursor::In) return StandardCursor::ZoomIn;
  if (zoom_cursor == ZoomCursor::Out) return StandardCursor::ZoomOut;
  return engine_cursor_code(cursor);
}

std::string canvas_cursor_name(const CursorCode& code) {
  if (const auto* standard = std::get_if<StandardCursor>(&code)) {
    // There is no default here, so the compiler can warn when a new cursor has no name; a value
    // outside the list falls through to "other".
    switch (*standard) {
      case StandardCursor::Default: return "default";
      case StandardCursor::Crosshair: return "crosshair";
      case StandardCursor::Move: return "move";
      case StandardCursor::Text: return "text";
      case StandardCursor::Copy: return "copy";
      case StandardCursor::PointingHand: return "pointer";
      case StandardCursor::NotAllowed: return "not-allowed";
      case StandardCursor::Grab: return "grab";
      case StandardCursor::Grabbing: return "grabbing";
      case StandardCursor::ZoomIn: return "zoom-in";
      case StandardCursor::ZoomOut: return "zoom-out";
      case StandardCursor::ResizeHorizontal: return "ew-resize";
      case StandardCursor::ResizeVertical: return "ns-resize";
      case StandardCursor::ResizeNwSe: return "nwse-resize";
      case StandardCursor::ResizeNeSw: return "nesw-resize";
    }
    return "other";
  }
  const CustomCursor& custom = std::get<CustomCursor>(code);
  switch (custom.kind) {
    case CustomCursor::Rotate: {
      // Converting a NaN or an infinity to an integer is undefined, hence the check first. An
      // angle of 44.6 is named "rotate 45".
      const double degrees = std::isfinite(custom.angle) ? std::round(custom.angle) : 0.0;
      return "rotate " + std::to_string(static_cast<long long>(degrees));
    }
    case CustomCursor::Crosshair:
      switch (custom.badge) {
        case CustomCursor::Ring: return "pen-close";
        case CustomCursor::Plus: return "pen-add";
        case CustomCursor::QuarterArc: return "pen-bend";
        default: return "pen";
      }
    case CustomCursor::Eyedropper: return "eyedropper";
    case CustomCursor::Comment: return "comment";
    default: return "other";
  }
}

std::vector<Polyline> custom_cursor_strokes(float x, float y, const CustomCursor& cursor) {
  if (cursor.kind == CustomCursor::Rotate) return rotate_strokes({x, y}, cursor.angle);
  if (cursor.kind == CustomCursor::Crosshair) return crosshair_strokes({x, y}, cursor.badge);
  // The eyedropper and the comment cursor have no strokes; paint_canvas_cursor draws them as
  // icons.
  return {};
}

// The wide halo goes down first and the thin ink over it, which leaves a rim of 1 on each side and
// keeps the line visible on any background. Fewer than two points make no line.
void stroke_with_halo(ImDrawList* painter, const Polyline& points) {
  if (points.size() < 2) return;
  std::vector<ImVec2> v;
  v.reserve(points.size());
  for (const Point& p : points) v.emplace_back(p.x, p.y);
  const int n = static_cast<int>(v.size());
  painter->AddPolyline(v.data(), n, kCursorHalo, ImDrawFlags_None, 3.5f);
  painter->AddPolyline(v.data(), n, kCursorInk, ImDrawFlags_None, 1.5f);
}

void paint_icon_with_halo(ImDrawList* painter, float x, float y, Icon icon) {
  // A scale of zero or less, as before the display size is known, counts as 1.
  const float ppp =
      ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  constexpr std::array<std::array<float, 2>, 4> kShifts{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
  // Four copies, each moved by one unit, form the rim; the ink copy has to come last to lie on
  // top.
  for (const auto& [dx, dy] : kShifts)
    paint_icon(painter, {x + dx, y + dy, x + dx + 16, y + dy + 16}, icon, kCursorHalo, ppp);
  paint_icon(painter, {x, y, x + 16, y + 16}, icon, kCursorInk, ppp);
}

void paint_canvas_cursor(ImDrawList* painter, float x, float y, const CustomCursor& cursor) {
  // The offset puts the pointer 2.5 from the left and 13.5 from the top of the 16 unit icon, near
  // its lower left corner. For a pointer at (100, 100) the icon starts at (97.5, 86.5).
  if (cursor.kind == CustomCursor::Eyedropper)
    return paint_icon_with_halo(painter, x - 2.5f, y - 13.5f, Icon::Eyedropper);
  if (cursor.kind == CustomCursor::Comment)
    return paint_icon_with_halo(painter, x - 2.5f, y - 13.5f, Icon::Comment);
  for (const Polyline& stroke : custom_cursor_strokes(x, y, cursor)) stroke_with_halo(painter, stroke);
}

// Needed when the pointer leaves the canvas after a window system cursor: without a further
// set_canvas_cursor the flag would stay on, and the back-end would ignore the cursors of other
// widgets.
void reset_canvas_cursor() { ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange; }

// Must be called within a toolkit frame. The pointer position is used only for painted cursors;
// the other two kinds follow the mouse by themselves.
void set_canvas_cursor(const CursorCode& code, float pointer_x, float pointer_y) {
  ImGuiIO& io = ImGui::GetIO();
  if (const auto* standard = std::get_if<StandardCursor>(&code)) {
    const ImGuiMouseCursor c = toolkit_cursor(*standard);
    if (c != ImGuiMouseCursor_COUNT) {
      io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
      ImGui::SetMouseCursor(c);
      return;
    }
    // The arrow is what remains if the window system's cursor cannot be made, and it replaces any
    // request to hide the pointer.
    ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
    show_system_cursor(system_cursor(*standard));
    return;
  }
  // With the flag still on from an earlier frame, the back-end would not hide the system's
  // pointer, and it would show along with the painted one.
  io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::SetMouseCursor(ImGuiMouseCursor_None);
  // The tooltip layer: above panels, windows and popups, clipped to the
  // window.
  ImDrawList* painter = ImGui::GetForegroundDrawList();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  painter->PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), false);
  paint_canvas_cursor(painter, pointer_x, pointer_y, std::get<CustomCursor>(code));
  painter->PopClipRect();
}

}  // namespace sketvane::ui
