#pragma once

// The canvas panel: the central area of a window. Once per frame it claims
// its rectangle, keeps the active tab's view size in step with it, turns
// the pointer, wheel, pinch, modifiers and dropped files into view changes,
// commands and pointer events for the engine's tools, asks the window's
// render worker for a new picture when the view or the document changed,
// shows the latest picture, lets the overlays paint on top and sets the
// pointer cursor. The document itself is never drawn here.
//
// The frame is split in two: `canvas_input_step` is the decision logic on
// a snapshot of the frame's input (testable without a window), and
// `canvas_panel` reads the toolkit, runs the step and paints.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/overlay_json.hpp"
#include "ui/canvas/canvas_a11y.hpp"
#include "ui/canvas/canvas_state.hpp"
#include "ui/canvas/pointer_events.hpp"
#include "ui/render_worker.hpp"
#include "ui/theme.hpp"

struct ImDrawList;

namespace sketvane::ui {

// A file dropped onto the window this frame.
struct DroppedFile {
  std::string path;
  std::optional<std::vector<std::uint8_t>> bytes;
};

// One frame's input, as the toolkit reports it for the canvas.
struct CanvasInput {
  std::optional<std::array<float, 2>> pointer;
  // Primary, secondary, middle and two extra buttons.
  std::array<bool, 5> buttons_down{};
  bool any_press = false;  // any button pressed this frame
  bool primary_pressed = false;
  bool primary_released = false;
  // The primary release that ends a double click.
  bool primary_double = false;
  // A right click or a long touch on the canvas.
  bool secondary_click = false;
  // The canvas widget is hovered.
  bool hovered = false;
  Modifiers modifiers;
  bool space_held = false;
  bool z_held = false;
  // Another widget than the canvas's focus region has keyboard focus.
  bool other_widget_focused = false;
  std::array<float, 2> scroll{};
  float zoom_factor = 1;
  float pixels_per_point = 1;
  std::vector<DroppedFile> dropped;
  // The latest positive, finite force of this frame's touch events.
  std::optional<float> touch_force;
};

// What the panel uses of the rest of the editor. Every member may be empty:
// the panel then leaves that part out (a missing tool entry receives no
// events, a missing overlay takes no pointer).
struct CanvasHooks {
  // Runs a command through the command runner, which reports failures.
  std::function<void(std::string_view id, const base::json::Value& args)> run_command;
  // The engine's pointer entry; an error text becomes the notice.
  std::function<std::optional<std::string>(const PointerEvent&)> handle_pointer;
  std::function<void()> handle_ui_requests;
  std::function<void(std::string text)> set_notice;
  // The overlays that may take the pointer first; true when they used it.
  // The prototype connections are told whether the canvas is hovered and
  // may choose the cursor, whether or not they used the pointer.
  struct OverlayPointer {
    bool taken = false;
    std::optional<CursorCode> cursor;
  };
  std::function<OverlayPointer(bool canvas_hovered)> proto_canvas_connections;
  std::function<bool(float x, float y, bool canvas_hovered)> comment_pins;
  std::function<bool(float x, float y)> guides_panel;
  std::function<bool(float x, float y)> canvas_handles;
  std::function<void()> clear_vector_hover;
  // Closes the open menu and the open toolbar flyout.
  std::function<void()> close_menus;
  // Removes the keyboard selection box and the layers panel's keyboard
  // navigation flag.
  std::function<void()> end_keyboard_selection;
  // The canvas context menu's content, opened after a secondary click.
  std::function<void()> open_context_menu;
  std::function<void()> publish_pointer_presence;
  std::function<void()> commit_text_edit;
  // The document with the text being typed, while an input method shows one.
  std::function<std::shared_ptr<const doc::Document>()> text_preview_document;
  // The engine's cursor for the current tool state.
  std::function<engine::Cursor()> engine_cursor;
  // A colour of the document for the screen, premultiplied.
  std::function<Rgba(const doc::Color&, doc::ColorProfile)> screen_color;
  // Paints everything over the picture (selection, handles, outlines,
  // frame titles, collaboration overlays, banners), clipped to the canvas.
  std::function<void(ImDrawList* painter, const UiTokens& tokens)> paint_overlays;
  // The canvas accessibility node's services.
  CanvasA11yServices a11y;
};

// What the input step decided beyond the state it changed.
struct CanvasStepOutcome {
  // An overlay took the pointer: it chooses the cursor.
  bool overlay_took_pointer = false;
  // A press on the canvas: the widget with keyboard focus loses it.
  bool drop_keyboard_focus = false;
  // The cursor an overlay chose over the tools' own.
  std::optional<CursorCode> overlay_cursor;
};

// Keeps the tab's view size in step with the canvas. A view of exactly
// 1200 by 800 that no canvas has shown yet is fitted to its page.
void sync_view_size(engine::Engine& engine, float width, float height);

// The pointer-related steps of the frame, from the overlays of the
// prototype editor to the event handed to the engine.
CanvasStepOutcome canvas_input_step(engine::Engine& engine, CanvasState& state, const CanvasInput& input,
                                    const CanvasHooks& hooks);

// The "file.import" arguments for a dropped file; none when the file is
// neither on disk nor carried as bytes.
std::optional<base::json::Value> dropped_file_args(const DroppedFile& file, PagePoint at, bool at_known);

// The zoom marquee: the drag rectangle once it exceeds 4 points either way.
std::optional<ScreenRect> zoom_marquee(const CanvasState& state,
                                       const std::optional<std::array<float, 2>>& pointer);

// Everything one window's canvas needs for a frame.
struct CanvasPanelContext {
  engine::Engine& engine;
  CanvasState& state;
  RenderWorkerHandle& worker;
  CanvasTextures& textures;
  CanvasA11yRecord& a11y;
  const CanvasHooks& hooks;
  // The keyboard selection box, when one is active.
  std::optional<SelectionQuad> selection_box;
  std::vector<DroppedFile> dropped;
};

// The panel in the rectangle (screen points), inside the current toolkit
// window, whose id the canvas widget's id is made from.
void canvas_panel(CanvasPanelContext& context, const Rect& rect);

// The texture of pictures through OpenGL (the window's context current).
class GlCanvasTextures : public CanvasTextures {
 public:
  ~GlCanvasTextures() override;
  std::uint64_t create(const ColorImage& image, bool nearest) override;
  void update(std::uint64_t texture, const ColorImage& image, bool nearest) override;

 private:
  struct Owned {
    std::uint64_t id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  static void upload(Owned& texture, const ColorImage& image, bool nearest);
  std::vector<Owned> owned_;
};

}  // namespace sketvane::ui
