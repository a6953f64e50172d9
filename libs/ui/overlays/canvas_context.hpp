#pragma once

// What every canvas overlay painter works from in one frame: the engine and
// its active tab, the canvas rectangle and the page-to-screen mapping of the
// tab's view, the theme, the text measure, and the tool feedback that the
// canvas input hands over. Read only; nothing here changes the document.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/canvas/corner_handles.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/overlay_json.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"
#include "ui/overlays/shape_list.hpp"

namespace sketvane::ui {

using doc::NodeId;

struct SelectionFacts;
class OutlineCache;

inline constexpr Rgba kAccent = rgba(13, 153, 255);
inline constexpr Rgba kComponentPurple = rgba(151, 71, 255);
inline constexpr Rgba kGuideRed = rgba(242, 72, 34);
inline constexpr Rgba kWhite = rgba(255, 255, 255);

// A guide's identity: the layer it belongs to (a page or a frame) and its
// index in that layer's list.
struct GuideId {
  NodeId owner = 0;
  std::uint32_t index = 0;
  friend bool operator==(const GuideId&, const GuideId&) = default;
};

// A guide being dragged, in its current position (page units along the
// owner's axis).
struct DraggedGuide {
  GuideId id;
  bool vertical = false;
  double position = 0;
  geom::Transform frame;  // the owner's page transform (identity for a page)
};

// The composition shown while an input method is composing: the document
// with it inserted, its character range and the caret in it.
struct CompositionPreview {
  const doc::Document* document = nullptr;
  std::uint64_t start = 0, end = 0;
  std::uint64_t caret = 0;
};

struct CanvasContext {
  const engine::Engine* engine = nullptr;
  Rect canvas;  // screen points
  UiTokens tokens = light_tokens();
  TextMeasure measure;
  // The engine's tool feedback for this frame.
  engine::ToolOverlay overlay;
  std::optional<NodeId> hovered_layer;
  std::optional<engine::Quad> a11y_selection_box;
  std::optional<engine::ArcHandles> arc_handles;
  std::vector<engine::CornerHandle> shape_handles;
  // Horizontal and vertical bytes of the Scale tool's anchor: 0 start,
  // 1 centre, 2 end (larger counts as 2).
  std::array<std::uint8_t, 2> scale_anchor{1, 1};
  // The pointer in screen points, when it is over the window.
  std::optional<Vec2> pointer;
  std::optional<DraggedGuide> dragged_guide;
  // True while a guide drag is under way (the dragged guide may be none
  // for a frame when it is off the canvas).
  bool guide_drag_active = false;
  // The frame's input clock in seconds, for the caret's blink.
  double time = 0;
  std::optional<CompositionPreview> composition;
  std::function<void(double seconds)> request_repaint;
  // The shape builder's regions for the current document and selection
  // (each a list of closed page polygons); none when stale or absent.
  const std::vector<std::vector<std::vector<geom::Point>>>* builder_regions = nullptr;
  // The selection facts of the tab's document and selection when the
  // caller keeps them between frames; none: the painter works them out.
  std::shared_ptr<const SelectionFacts> selection_facts;
  // The device pixels of a screen point.
  float pixels_per_point = 1;
  // Where the caller keeps traced layer outlines between frames; none:
  // every outline is traced again.
  OutlineCache* outlines = nullptr;

  const engine::OpenDoc* tab() const { return engine ? engine->active_tab() : nullptr; }
  // The zoom of the active tab, 1 without one.
  double zoom() const;
  Vec2 to_screen(double x, double y) const;
  Vec2 to_screen(geom::Point p) const { return to_screen(p.x, p.y); }
  geom::Point to_page(Vec2 screen) const;
};

// A document colour as the overlays paint it (premultiplied 8-bit sRGB).
Rgba document_colour(const doc::Color& colour);

// The layer's four corners (0, 0), (w, 0), (w, h), (0, h) on the page.
std::array<geom::Point, 4> layer_page_corners(const doc::Document& document, NodeId id);
std::array<Vec2, 4> quad_to_screen(const CanvasContext& ctx, const std::array<geom::Point, 4>& quad);

// An outline of four screen points: closed, or dashed (4-point dashes and
// 3-point gaps from the first corner round to it again).
void add_closed_quad(ShapeList& out, const std::array<Vec2, 4>& q, Stroke stroke, Rgba fill = 0);
void add_dashed_path(ShapeList& out, const std::vector<Vec2>& points, Stroke stroke, float dash = 4, float gap = 3);

}  // namespace sketvane::ui
