/*
 * Runs the canvas for one frame: it reads the toolkit's input, feeds it to the view or the
 * engine's tools, asks the worker for a picture, paints the newest one and sets the cursor.
 * `canvas_panel` drives this, and `canvas_input_step` decides who gets the pointer: prototype
 * connections, then wheel, zoom tool and pan, then the overlays, and last the engine. Drags span
 * frames, so `CanvasState` keeps what must survive between them, such as the pan start, the zoom
 * drag start and whether a press began on the canvas. The hooks are optional and are tested before
 * they are called. The texture class at the end owns the GL textures that the pictures are shown
 * from.
 */
#include "ui/canvas/canvas_panel.hpp"

#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/base64.hpp"
#include "text/layout_generation.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// A zoom factor this close to 1 counts as no zoom, which leaves the frame's input to scrolling.
constexpr double kZoomEpsilon = 0.0001;
// Panning divides by the zoom; this floor keeps a zoom of zero from giving an infinite centre.
constexpr double kPanZoomFloor = 0.000001;
// Measured in screen points, so the distance that tells a click from a drag does not depend on the
// zoom.
constexpr float kMarqueeMin = 4;
constexpr Rgba kMarqueeAccent = hex(0x0D99FF);
// The accent with its channels multiplied by the alpha 26/255 in whole numbers: 0x99 is 153, and
// 153 * 26 / 255 gives 15.
constexpr Rgba kMarqueeFill = rgba(0x0D * 26 / 255, 0x99 * 26 / 255, 0xFF * 26 / 255, 26);
// Wheel steps in screen points, and how a Ctrl+wheel becomes a zoom factor.
constexpr float kWheelStepPoints = 40;
// The factor is exp(points / 200): one step of 40 points gives exp(0.2), about 1.22, and a step
// back gives exp(-0.2), about 0.82. Their product is 1, so equal steps in and out restore the
// zoom.
constexpr float kWheelZoomPoints = 200;

// The values follow ImGui's mouse button order, since they index `io.MouseClicked` as well as
// `buttons_down`.
enum Button : std::size_t { Primary = 0, Secondary = 1, Middle = 2 };

bool text_editing(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab && tab->edit.text_edit.has_value();
}

void count_change(engine::OpenDoc& tab) { ++tab.change_counter; }

void run(const CanvasHooks& hooks, std::string_view id, const json::Value& args) {
  if (hooks.run_command) hooks.run_command(id, args);
}

json::Value page_number(double v) { return json::Value::f64_or_null(v); }

void import_dropped_files(engine::Engine& engine, const CanvasState& state, const CanvasInput& input,
                          const CanvasHooks& hooks) {
  // This runs before the test for a pointer inside the canvas, so a drop is imported even when the
  // toolkit reports no pointer position. Files dropped together share one point.
  if (input.dropped.empty()) return;
  const bool known = input.pointer.has_value();
  const PagePoint at = known ? canvas_screen_to_page(engine, state, (*input.pointer)[0], (*input.pointer)[1])
                             : PagePoint{0, 0};
  for (const DroppedFile& file : input.dropped) {
    if (auto args = dropped_file_args(file, at, known)) run(hooks, "file.import", *args);
  }
}

// Wheel and pinch over the canvas: a zoom about the pointer wins over a
// scroll in the same frame.
void wheel_and_pinch(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
                     const CanvasHooks& hooks) {
  // A press of any button over the canvas ends the keyboard selection, before the wheel is looked
  // at and whether or not a document is open.
  if (input.any_press && hooks.end_keyboard_selection) hooks.end_keyboard_selection();
  engine::OpenDoc* tab = engine.active_tab();
  // The caller has checked that the pointer is present; the zoom needs it as its fixed point.
  if (std::abs(static_cast<double>(input.zoom_factor) - 1) > kZoomEpsilon) {
    if (!tab) return;
    const PagePoint p = canvas_screen_to_page(engine, state, (*input.pointer)[0], (*input.pointer)[1]);
    // The page point under the pointer is handed over as the anchor of the zoom.
    view_zoom_about(tab->view, tab->view.zoom * input.zoom_factor, p.x, p.y);
    count_change(*tab);
    return;
  }
  auto [dx, dy] = input.scroll;
  if (dx == 0 && dy == 0) return;
  if (!tab) return;
  // Shift turns a purely vertical wheel sideways: (0, 40) becomes (40, 0). Input that already has
  // a horizontal part is left alone.
  if (dx == 0 && input.modifiers.shift) {
    dx = dy;
    dy = 0;
  }
  if (std::isfinite(dx) && std::isfinite(dy)) {
    // Scroll comes in screen points and the centre is in page units, hence the division: 40 points
    // at zoom 2 move the centre by 20.
    const double z = std::max(tab->view.zoom, kPanZoomFloor);
    tab->view.center_x -= dx / z;
    tab->view.center_y -= dy / z;
  }
  count_change(*tab);
}

// The zoom tool's drag: on release a click zooms a step about the pointer,
// a drag fits the dragged page area.
void zoom_drag(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
               const CanvasHooks& hooks) {
  // While the button is held there is nothing to do here; the marquee is painted from the stored
  // start point.
  if (input.buttons_down[Primary]) return;
  // Copied before the reset, which destroys the stored value. The reset comes before the command,
  // so the drag is over whatever the command does.
  const auto start = *state.zoom_drag_start;
  state.zoom_drag_start.reset();
  const auto end = *input.pointer;
  const PagePoint a = canvas_screen_to_page(engine, state, start[0], start[1]);
  const PagePoint b = canvas_screen_to_page(engine, state, end[0], end[1]);
  // Both sides must exceed the minimum for the area to be fitted. A drag of 100 by 3 points has
  // almost no height and is treated as a click.
  if (std::abs(end[1] - start[1]) > kMarqueeMin && std::abs(end[0] - start[0]) > kMarqueeMin) {
    run(hooks, "view.zoomAt",
        json::Value(json::Object{{"x", page_number(std::min(a.x, b.x))},
                                 {"y", page_number(std::min(a.y, b.y))},
                                 {"width", page_number(std::abs(b.x - a.x))},
                                 {"height", page_number(std::abs(b.y - a.y))}}));
    return;
  }
  // The click zooms about the release point, and Alt is read at release, so it can still be
  // pressed or let go during the press.
  run(hooks, "view.zoomAt",
      json::Value(json::Object{
          {"x", page_number(b.x)}, {"y", page_number(b.y)}, {"out", json::Value(input.modifiers.alt)}}));
}

// True when the frame's pointer went to a pan (started, moved or ended).
bool pan(engine::Engine& engine, CanvasState& state, const CanvasInput& input) {
  const bool middle = input.buttons_down[Middle];
  const bool primary = input.buttons_down[Primary];
  // The middle button pans by itself, the primary one with Space held.
  const bool pan_button = middle || (state.space_pan && primary);
  // A pan starts just over the canvas, but one that runs goes on without hover. It also gets the
  // frame in which its button is already up, so that it can end below.
  const bool runs = pan_button ? (state.pan_drag.has_value() || input.hovered) : state.pan_drag.has_value();
  if (!runs) return false;
  const auto pointer = *input.pointer;
  if (engine::OpenDoc* tab = engine.active_tab()) {
    if (!state.pan_drag) {
      // The first frame records the start and moves nothing.
      state.pan_drag = PanDrag{pointer, {tab->view.center_x, tab->view.center_y}};
    } else {
      // The centre is worked out from the start of the pan and not from the last frame, so
      // rounding does not add up. With a start centre of 100, zoom 2 and the pointer 30 points to
      // the right, it becomes 100 - 15 = 85.
      const double z = std::max(tab->view.zoom, kPanZoomFloor);
      tab->view.center_x =
          state.pan_drag->start_center[0] - (pointer[0] - state.pan_drag->start_pointer[0]) / z;
      tab->view.center_y =
          state.pan_drag->start_center[1] - (pointer[1] - state.pan_drag->start_pointer[1]) / z;
      count_change(*tab);
    }
  }
  // Space is not asked here: letting it go while the primary button is down keeps the pan running
  // until the button is up.
  if (!middle && !primary) state.pan_drag.reset();
  return true;
}

// Step 10: the zoom tool and panning; true when they used the frame's
// pointer, so nothing reaches the overlays or the engine.
bool zoom_and_pan(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
                  const CanvasHooks& hooks) {
  // While text is being edited or another widget takes typing, Z is a letter and not the zoom
  // tool.
  const bool blocked = text_editing(engine) || input.other_widget_focused;
  if (!blocked && !input.modifiers.cmd && input.z_held) {
    // Set on each frame with Z held, so the cursor follows Alt at once, even without a press.
    state.zoom_cursor = input.modifiers.alt ? ZoomCursor::Out : ZoomCursor::In;
    if (!state.zoom_drag_start && input.hovered && input.primary_pressed)
      state.zoom_drag_start = *input.pointer;
    // Called in the frame of the press too: if the button is already up again, the click is
    // finished right away.
    if (state.zoom_drag_start) zoom_drag(engine, state, input, hooks);
    // Z held takes the pointer even without a drag, so the engine sees no hover meanwhile.
    return true;
  }
  state.zoom_cursor = ZoomCursor::Engine;
  // Z was let go during the drag. The drag still runs to its release, otherwise its start point
  // would stay stored and the marquee with it.
  if (state.zoom_drag_start) {
    zoom_drag(engine, state, input, hooks);
    return true;
  }
  return pan(engine, state, input);
}

void forget_hover(CanvasState& state, const CanvasHooks& hooks) {
  // The flag lets the clearing happen once after a hover, not on each frame the pointer is away.
  if (!state.hover_sent) return;
  state.hover_sent = false;
  if (hooks.clear_vector_hover) hooks.clear_vector_hover();
}

// Builds the event at the screen point and hands it to the engine; an
// error becomes the notice, and the UI requests it queued are acted on.
void send_event(engine::Engine& engine, CanvasState& state, PointerKind kind, float sx, float sy,
                const Modifiers& modifiers, const CanvasHooks& hooks) {
  // The event is built from the state before an Up drops the pen pressure, so these two lines must
  // keep their order.
  const PointerEvent event = pointer_event_at(engine, state, kind, sx, sy, modifiers);
  if (kind == PointerKind::Up) state.pen_pressure.reset();
  // Kept in page units for `release_off_canvas`, which may need the point after the pointer has
  // left.
  state.last_pointer_page = std::array<double, 2>{event.x, event.y};
  if (hooks.handle_pointer) {
    if (std::optional<std::string> error = hooks.handle_pointer(event); error && hooks.set_notice) {
      hooks.set_notice(std::move(*error));
    }
  }
  // Runs after a refused event as well, since requests may have been queued before the error.
  if (hooks.handle_ui_requests) hooks.handle_ui_requests();
}

// Step 12: the event for the engine's tools.
void engine_event(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
                  const CanvasHooks& hooks, CanvasStepOutcome& outcome) {
  const auto [px, py] = *input.pointer;
  // A secondary click opens the menu and sends no event to the engine; a primary press in progress
  // stays as it was.
  if (input.secondary_click) {
    open_canvas_context_menu(engine, state, px, py, input.modifiers.cmd);
    if (hooks.open_context_menu) hooks.open_context_menu();
    return;
  }
  std::optional<PointerKind> kind;
  // Reported on the release of the second press, so it takes the place of that press's Up: the
  // engine gets Down, Up, Down, Double. Clearing the flag keeps a later frame from sending an
  // extra Up.
  if (input.primary_double) {
    kind = PointerKind::Double;
    state.press_on_canvas = false;
  } else if (input.hovered && input.primary_pressed) {
    kind = PointerKind::Down;
    state.press_on_canvas = true;
    // A press that reaches the engine closes open menus. The focus change is only noted in the
    // outcome, because `canvas_panel` makes it after the step.
    if (hooks.close_menus) hooks.close_menus();
    outcome.drop_keyboard_focus = true;
  } else if ((input.primary_released || !input.buttons_down[Primary]) && state.press_on_canvas) {
    // Also a release that came in the frame of its press, which sent only
    // the Down.
    kind = PointerKind::Up;
    state.press_on_canvas = false;
  } else if (input.buttons_down[Primary] && state.press_on_canvas) {
    // Needs no hover, so a drag goes on while something else lies under the pointer, as long as
    // the press began on the canvas.
    kind = PointerKind::Move;
  } else if (input.hovered) {
    kind = PointerKind::Hover;
    state.hover_sent = true;
  } else {
    // The pointer is inside the rectangle but the canvas is not hovered, for instance under a
    // popup, so an earlier hover is withdrawn.
    forget_hover(state, hooks);
    return;
  }
  // A missing, zero or non-finite force leaves the last pressure in place, so a gap in the
  // readings does not interrupt the stroke.
  if (input.touch_force && std::isfinite(*input.touch_force) && *input.touch_force > 0) {
    state.pen_pressure = input.touch_force;
  }
  send_event(engine, state, *kind, px, py, input.modifiers, hooks);
}

// A press begun on the canvas and let go over a side panel or outside the
// window still ends its drag: the Up reaches the engine at the last point
// the engine was given, where the drag was last shown. Left open, the drag
// would keep its layer unrecorded until the next press replaced it.
void release_off_canvas(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
                        const CanvasHooks& hooks) {
  // Cleared before the early return, so the release is dealt with once even when there is no
  // document to send it to.
  state.press_on_canvas = false;
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab || !state.last_pointer_page) return;
  const auto [x, y] = *state.last_pointer_page;
  // `send_event` takes screen points and turns them back into page units, so the stored page point
  // goes through the current view first.
  const ScreenPoint at = page_to_screen(tab->view, canvas_origin(state), {x, y});
  send_event(engine, state, PointerKind::Up, static_cast<float>(at.x), static_cast<float>(at.y), input.modifiers,
             hooks);
}

bool inside(const Rect& r, float x, float y) {
  return x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y;
}

// Stands in for the `screen_color` hook when none is set. The channels are multiplied by the
// alpha: white at alpha 0.5 gives 128 in all four bytes. Values that are not finite become 0.
Rgba plain_screen_color(const doc::Color& c) {
  auto byte = [](float v) {
    if (!std::isfinite(v)) return std::uint8_t{0};
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  const float a = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 0.0f;
  return rgba(byte(c.r * a), byte(c.g * a), byte(c.b * a), byte(a));
}

// The frame's input from the toolkit, read in one place.
CanvasInput read_canvas_input(CanvasState& state, bool hovered, bool secondary_click,
                              std::vector<DroppedFile> dropped) {
  const ImGuiIO& io = ImGui::GetIO();
  CanvasInput in;
  // ImGui marks an absent mouse with an invalid position; the pointer then stays empty rather than
  // becoming a huge coordinate.
  if (ImGui::IsMousePosValid(&io.MousePos)) in.pointer = std::array<float, 2>{io.MousePos.x, io.MousePos.y};
  for (int b = 0; b < 5; ++b) {
    in.buttons_down[static_cast<std::size_t>(b)] = io.MouseDown[b];
    in.any_press = in.any_press || io.MouseClicked[b];
  }
  in.primary_pressed = io.MouseClicked[Primary];
  in.primary_released = io.MouseReleased[Primary];
  // ImGui flags a double click on the press, while the canvas reports it on the release, so the
  // flag is stored in between. Each new press sets it afresh, and a press off the canvas clears
  // it.
  if (in.primary_pressed) state.double_press = hovered && io.MouseDoubleClicked[Primary];
  if (in.primary_released) {
    in.primary_double = state.double_press;
    state.double_press = false;
  }
  in.secondary_click = secondary_click;
  in.hovered = hovered;
  // Both `ctrl` and `cmd` are filled from the toolkit's Ctrl key.
  in.modifiers = {.alt = io.KeyAlt, .ctrl = io.KeyCtrl, .shift = io.KeyShift, .cmd = io.KeyCtrl};
  in.space_held = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Space));
  in.z_held = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Z));
  in.other_widget_focused = io.WantTextInput;
  const float wheel_x = -io.MouseWheelH * kWheelStepPoints;
  const float wheel_y = io.MouseWheel * kWheelStepPoints;
  // With Ctrl the wheel zooms and does not scroll. A purely horizontal turn then gives exp(0) = 1,
  // which counts as no zoom.
  if (io.KeyCtrl && (wheel_x != 0 || wheel_y != 0)) {
    in.zoom_factor = std::exp(wheel_y / kWheelZoomPoints);
  } else {
    in.scroll = {wheel_x, wheel_y};
  }
  // Falls back to 1 when the toolkit reports no scale, as the picture's pixel size depends on it.
  in.pixels_per_point = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  in.dropped = std::move(dropped);
  return in;
}

void paint_picture(ImDrawList* dl, const engine::Engine& engine, const CanvasState& state,
                   const CanvasHooks& hooks, const UiTokens& tokens) {
  const Rect& r = state.canvas_rect;
  const engine::OpenDoc* tab = engine.active_tab();
  // The theme's canvas colour remains when there is no document, no page or no page data.
  Rgba background = tokens.canvas;
  if (tab && tab->page) {
    if (const doc::Node* page = tab->document->node(*tab->page)) {
      if (const auto* data = page->as<doc::NodeKind::Page>()) {
        background = hooks.screen_color ? hooks.screen_color(data->background, tab->document->color_profile)
                                        : plain_screen_color(data->background);
      }
    }
  }
  // Painted before the picture is looked up, so the canvas has its background while no picture is
  // there or where it does not reach.
  dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), background);
  // Placed with the view of this frame, so a picture rendered for an earlier view still moves with
  // a pan or zoom until the next one arrives.
  const auto rect = picture_screen_rect(state.picture, tab ? &tab->view : nullptr, canvas_origin(state));
  if (!rect) return;
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*state.picture.texture)),
               ImVec2(static_cast<float>(rect->x0), static_cast<float>(rect->y0)),
               ImVec2(static_cast<float>(rect->x1), static_cast<float>(rect->y1)), ImVec2(0, 0), ImVec2(1, 1),
               IM_COL32_WHITE);
}

void paint_zoom_marquee(ImDrawList* dl, const CanvasState& state,
                        const std::optional<std::array<float, 2>>& pointer) {
  const auto m = zoom_marquee(state, pointer);
  if (!m) return;
  const ImVec2 a(static_cast<float>(m->x0), static_cast<float>(m->y0));
  const ImVec2 b(static_cast<float>(m->x1), static_cast<float>(m->y1));
  dl->AddRectFilled(a, b, kMarqueeFill);
  // The half-point inset keeps the one-point outline within the filled area.
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), kMarqueeAccent, 0,
              ImDrawFlags_None, 1);
}

}  // namespace

void sync_view_size(engine::Engine& engine, float width, float height) {
  engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return;
  engine::ViewState& v = tab->view;
  // Differences of up to half a point are ignored, so tiny layout changes do not alter the view.
  if (std::abs(v.view_width - width) <= 0.5 && std::abs(v.view_height - height) <= 0.5) return;
  // A view still at 1200 by 800 is taken as one that has not been shown yet. It is read before the
  // size is overwritten, and the page is fitted after, so that the fit can use the real size.
  const bool never_shown = v.view_width == 1200 && v.view_height == 800;
  v.view_width = width;
  v.view_height = height;
  if (never_shown) engine::fit_page_in_view(*tab);
}

std::optional<json::Value> dropped_file_args(const DroppedFile& file, PagePoint at, bool at_known) {
  const json::Value x = at_known ? page_number(at.x) : json::Value::f64_or_null(0.0);
  const json::Value y = at_known ? page_number(at.y) : json::Value::f64_or_null(0.0);
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!file.path.empty()) {
    // The overloads with an error code are used so that an unreadable path falls through to the
    // bytes instead of throwing.
    const fs::path absolute = fs::absolute(fs::path(file.path), ec);
    if (!ec && fs::is_regular_file(absolute, ec) && !ec) {
      return json::Value(json::Object{{"path", json::Value(absolute.string())}, {"x", x}, {"y", y}});
    }
  }
  // Neither a regular file nor bytes: the caller then skips this file and goes on with the rest.
  if (!file.bytes) return std::nullopt;
  std::string name = fs::path(file.path).filename().string();
  // Data dropped without a path has no file name, so it gets a fixed one.
  if (name.empty()) name = "dropped.png";
  return json::Value(json::Object{{"data", json::Value(base::base64_encode(*file.bytes))},
                                  {"name", json::Value(name)},
                                  {"x", x},
                                  {"y", y}});
}

std::optional<ScreenRect> zoom_marquee(const CanvasState& state,
                                       const std::optional<std::array<float, 2>>& pointer) {
  if (!state.zoom_drag_start || !pointer) return std::nullopt;
  const auto [sx, sy] = *state.zoom_drag_start;
  const auto [px, py] = *pointer;
  // Nothing is shown while both sides are within the minimum, so a plain click does not flash a
  // rectangle.
  if (std::abs(px - sx) <= kMarqueeMin && std::abs(py - sy) <= kMarqueeMin) return std::nullopt;
  // Sorting the corners lets the drag run in any direction: from (50, 50) to (20, 80) gives (20,
  // 50) to (50, 80).
  return ScreenRect{std::min(sx, px), std::min(sy, py), std::max(sx, px), std::max(sy, py)};
}

CanvasStepOutcome canvas_input_step(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
                                    const CanvasHooks& hooks) {
  CanvasStepOutcome outcome;
  // Asked first, because a connection drag owns the pointer in each of its frames. Its cursor is
  // kept even when the pointer is not taken.
  if (hooks.proto_canvas_connections) {
    const CanvasHooks::OverlayPointer connections = hooks.proto_canvas_connections(input.hovered);
    outcome.overlay_cursor = connections.cursor;
    if (connections.taken) return outcome;
  }
  // Space typed into text must not start a pan.
  state.space_pan = input.space_held && !text_editing(engine) && !input.other_widget_focused;
  import_dropped_files(engine, state, input, hooks);
  // Off the canvas, a press begun on it is either released or, with the button still down, left
  // waiting for the pointer to return or the button to go up. Without such a press the hover ends.
  if (!input.pointer || !inside(state.canvas_rect, (*input.pointer)[0], (*input.pointer)[1])) {
    if (state.press_on_canvas && !input.buttons_down[Primary]) {
      release_off_canvas(engine, state, input, hooks);
    } else if (!state.press_on_canvas) {
      forget_hover(state, hooks);
    }
    return outcome;
  }
  // Comes before the zoom tool and the pan, so those work with the view that the wheel has just
  // moved.
  if (input.hovered) wheel_and_pinch(engine, state, input, hooks);
  if (zoom_and_pan(engine, state, input, hooks)) return outcome;
  // While the engine holds a press the overlays are not asked, so a drag that crosses a pin or
  // handle is not taken over.
  if (!state.press_on_canvas) {
    const auto [px, py] = *input.pointer;
    // The first overlay to take the pointer stops the search. The comment pins are told whether
    // the canvas is hovered and run either way; the other two need the hover.
    const bool took = (hooks.comment_pins && hooks.comment_pins(px, py, input.hovered)) ||
                      (input.hovered && hooks.guides_panel && hooks.guides_panel(px, py)) ||
                      (input.hovered && hooks.canvas_handles && hooks.canvas_handles(px, py));
    if (took) {
      outcome.overlay_took_pointer = true;
      return outcome;
    }
  }
  engine_event(engine, state, input, hooks, outcome);
  return outcome;
}

void canvas_panel(CanvasPanelContext& cx, const Rect& rect) {
  CanvasState& state = cx.state;
  const CanvasHooks& hooks = cx.hooks;
  // Stored first, since the input step tests the pointer against it and the painting reads it.
  state.canvas_rect = rect;

  // The widget covers the panel's rectangle within the clip rectangle.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect clip = window->ClipRect;
  const ImVec2 a(std::max(rect.min_x, clip.Min.x), std::max(rect.min_y, clip.Min.y));
  const ImVec2 b(std::min(rect.max_x, clip.Max.x), std::min(rect.max_y, clip.Max.y));
  bool hovered = false, secondary = false, focused = false;
  // Computed up front so that the accessibility node has an id even when no button is made below.
  ImGuiID id = window->GetID("canvas");
  // ImGui does not accept an invisible button of zero size, so a canvas clipped away entirely gets
  // none and counts as not hovered.
  if (b.x > a.x && b.y > a.y) {
    ImGui::SetCursorScreenPos(a);
    ImGui::InvisibleButton("canvas", ImVec2(b.x - a.x, b.y - a.y),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    id = ImGui::GetItemID();
    hovered = ImGui::IsItemHovered();
    secondary = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    focused = ImGui::IsItemFocused();
  }
  canvas_a11y_node(cx.a11y, id, {a.x, a.y, b.x, b.y}, focused, cx.selection_box, hooks.a11y);
  // The view takes the new size before the input step, so that pointer positions are converted
  // with the size now on screen.
  sync_view_size(cx.engine, rect.max_x - rect.min_x, rect.max_y - rect.min_y);

  const CanvasInput input = read_canvas_input(state, hovered, secondary, std::move(cx.dropped));
  const CanvasStepOutcome outcome = canvas_input_step(cx.engine, state, input, hooks);
  if (outcome.drop_keyboard_focus) ImGui::SetWindowFocus(nullptr);
  if (hooks.publish_pointer_presence) hooks.publish_pointer_presence();
  if (hooks.commit_text_edit) hooks.commit_text_edit();

  // Render request, then the newest picture.
  const engine::OpenDoc* tab = cx.engine.active_tab();
  // Collected after the input step, so the request already reflects this frame's pan, zoom or
  // edit.
  PictureInputs pin{.tab = tab,
                    .canvas_width = rect.max_x - rect.min_x,
                    .canvas_height = rect.max_y - rect.min_y,
                    .pixels_per_point = input.pixels_per_point,
                    .text_preview = hooks.text_preview_document ? hooks.text_preview_document() : nullptr,
                    .font_generation = text::text_layout_generation()};
  if (auto planned = plan_render_request(pin))
    send_when_changed(state.last_request, std::move(*planned), cx.worker);
  // The worker may still be busy, in which case the earlier picture stays; a result taken here can
  // belong to a request from an earlier frame.
  if (auto result = take_render_result(cx.worker))
    receive_picture(state.picture, std::move(*result), tab, cx.textures);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // The last argument intersects this rectangle with the clip already in force, so nothing is
  // painted outside the parent. The order below puts the overlays over the picture and the zoom
  // marquee on top.
  dl->PushClipRect(ImVec2(rect.min_x, rect.min_y), ImVec2(rect.max_x, rect.max_y), true);
  paint_picture(dl, cx.engine, state, hooks, tokens);
  if (hooks.paint_overlays) hooks.paint_overlays(dl, tokens);
  paint_zoom_marquee(dl, state, input.pointer);
  dl->PopClipRect();

  reset_canvas_cursor();
  state.cursor_code.reset();
  // An overlay's cursor wins over panning, zoom and engine, and does not ask for hover, so it
  // holds while a drag leaves the canvas.
  if (outcome.overlay_cursor && input.pointer) {
    set_canvas_cursor(*outcome.overlay_cursor, (*input.pointer)[0], (*input.pointer)[1]);
    state.cursor_code = *outcome.overlay_cursor;
    return;
  }
  // The stored code stays empty here, which tells readers of the state that the canvas chose no
  // cursor this frame.
  if (outcome.overlay_took_pointer || !hovered || !input.pointer) return;
  const bool any_down =
      std::any_of(input.buttons_down.begin(), input.buttons_down.end(), [](bool d) { return d; });
  const engine::Cursor engine_cursor = hooks.engine_cursor ? hooks.engine_cursor() : engine::Cursor{};
  // Space alone already counts as panning, so the grab cursor shows before the button goes down.
  const CursorCode code = choose_canvas_cursor(state.pan_drag.has_value() || state.space_pan, any_down,
                                               state.zoom_cursor, engine_cursor);
  set_canvas_cursor(code, (*input.pointer)[0], (*input.pointer)[1]);
  state.cursor_code = code;
}

// ---- textures

GlCanvasTextures::~GlCanvasTextures() {
  // Deleting textures needs the GL context that made them to be current, so this object must go
  // before the context does.
  for (const Owned& t : owned_) {
    const GLuint id = static_cast<GLuint>(t.id);
    glDeleteTextures(1, &id);
  }
}

void GlCanvasTextures::upload(Owned& texture, const ColorImage& image, bool nearest) {
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture.id));
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Unpack settings are shared by the whole context, so they are set to tightly packed rows here
  // rather than relied upon.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // An empty image or one with too few bytes is refused before GL could read past its end. The
  // product is formed in `std::size_t` so that large sizes do not wrap at 32 bits.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() < std::size_t{image.width} * image.height * 4)
    return;
  const auto w = static_cast<GLsizei>(image.width), h = static_cast<GLsizei>(image.height);
  // Same size: the storage is kept and only the pixels are replaced.
  if (texture.width == image.width && texture.height == image.height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return;
  }
  // Allocates new storage, and the size is recorded after it, so a later upload of the same size
  // can take the shorter way above.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  texture.width = image.width;
  texture.height = image.height;
}

std::uint64_t GlCanvasTextures::create(const ColorImage& image, bool nearest) {
  GLuint id = 0;
  glGenTextures(1, &id);
  // The size starts at 0 by 0, which no accepted image has, so the first upload allocates the
  // storage.
  owned_.push_back({id, 0, 0});
  upload(owned_.back(), image, nearest);
  return id;
}

void GlCanvasTextures::update(std::uint64_t texture, const ColorImage& image, bool nearest) {
  // An id that is not owned here matches nothing, and the call has no effect.
  for (Owned& t : owned_) {
    if (t.id == texture) return upload(t, image, nearest);
  }
}

}  // namespace sketvane::ui
