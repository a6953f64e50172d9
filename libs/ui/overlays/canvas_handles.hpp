#pragma once

// On-canvas handles of the paint or effect being edited: gradient end
// points, width point and stops, an image's crop, a progressive blur's
// ends, and the padding and gap bands of an auto-layout frame. Each drag is
// one gesture (one undo step) that sends one command per frame, rebuilt
// from the values at the press and the pointer's total movement.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "doc/paint/effect.hpp"
#include "doc/paint/gradient.hpp"
#include "ui/overlays/canvas_context.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// The drag in progress, kept in the widget memory under
// "sketvane_handle_drag" until the button is released.
struct HandleDrag {
  struct Gradient {
    bool fill = true;
    NodeId node = 0;
    std::size_t index = 0;
    unsigned handle = 0;  // 0 from, 1 to, 2 width, 3 + k stop k
  };
  struct Padding {
    NodeId node = 0;
    unsigned side = 0;
    Vec2 start;
    double start_value = 0;
  };
  struct Gap {
    bool vertical = false;
    NodeId node = 0;
    Vec2 start;
    double start_value = 0;
    std::string key;
  };
  struct Blur {
    NodeId node = 0;
    std::size_t index = 0;
    unsigned handle = 0;  // 0 start, 1 end
  };
  struct Crop {
    bool fill = true;
    NodeId node = 0;
    std::size_t index = 0;
    unsigned handle = 0;  // 0..3 corner, 4 move
    geom::Point start;
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  };
  std::variant<Gradient, Padding, Gap, Blur, Crop> value;
};

// The paint the colour picker is editing: one layer's fill or stroke.
struct PaintEditRef {
  NodeId node = 0;
  bool fill = true;
  std::size_t index = 0;
};

// What the handles need from the panels around the canvas.
struct HandleTargets {
  std::optional<PaintEditRef> picker_paint;
  bool design_tab = true;
  // Whether the design panel shows the effect row expanded.
  std::function<bool(NodeId node, std::size_t effect)> effect_row_open;
  // The engine is running a pointer drag of its own.
  bool engine_drag_active = false;
};

struct HandleInput {
  Vec2 pointer;
  bool pressed = false;   // the primary button went down this frame
  bool released = false;  // and up
  bool down = false;      // it is held
  bool shift = false;
};

enum class HandleCursor : std::uint8_t {
  None, Grab, Grabbing, Copy, Move, ResizeHorizontal, ResizeVertical, ResizeNeSw, ResizeNwSe
};

struct HandleFrame {
  bool taken = false;  // the engine's tools get no pointer event this frame
  HandleCursor cursor = HandleCursor::None;
};

HandleFrame canvas_handles(engine::Engine& engine, WidgetMemory& memory, const Rect& canvas,
                           const HandleInput& input, const HandleTargets& targets);

struct GradientTarget {
  PaintEditRef paint;
  doc::Gradient gradient;
};
struct BlurTarget {
  NodeId node = 0;
  std::size_t index = 0;
  doc::Effect effect;
};
struct CropTarget {
  PaintEditRef paint;
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

std::optional<GradientTarget> editing_paint_target(const engine::Engine& engine, const HandleTargets& targets);
std::optional<CropTarget> image_crop_target(const engine::Engine& engine, const HandleTargets& targets);
std::optional<BlurTarget> progressive_blur_target(const engine::Engine& engine, const HandleTargets& targets);

// A point of a layer's unit square ((0, 0) top-left, (1, 1) bottom-right)
// on the screen, and back.
std::optional<Vec2> layer_unit_to_screen(const CanvasContext& ctx, NodeId node, double u, double v);
std::optional<geom::Point> screen_to_layer_unit(const CanvasContext& ctx, NodeId node, Vec2 screen);
// The crop rectangle's corners (x0, y0), (x1, y0), (x1, y1), (x0, y1).
std::optional<std::array<Vec2, 4>> crop_rect_corners(const CanvasContext& ctx, NodeId node, double x0, double y0,
                                                     double x1, double y1);
// A progressive blur's end where its handle is drawn and grabbed: each
// coordinate that is not a number takes the default end's, any other stays
// within -1000..1000.
geom::Point blur_handle_point(geom::Point stored, geom::Point fallback);
// The projection's place on a→b (0..1) and the pointer's distance from it.
std::optional<std::pair<float, float>> project_on_segment(Vec2 a, Vec2 b, Vec2 p);

// Replaces the paint's kind with the gradient and sends "fill.set" or
// "stroke.set"; nothing when the layer or index is gone.
void set_paint_gradient(engine::Engine& engine, NodeId node, bool fill, std::size_t index,
                        const doc::Gradient& gradient);

}  // namespace sketvane::ui
