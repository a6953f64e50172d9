#pragma once
// The canvas picture of one window, kept between frames. A window's render
// worker calls render_canvas_frame with a document snapshot; when the view
// only moved by whole device pixels or a few layers changed, the last
// frame's pixels are scrolled and only the stale rectangles are rendered
// again, otherwise the whole view is rendered through render_parallel.
// Every check that rules reuse out falls back to the full render, which
// draws the same picture.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "render/page_render.hpp"
#include "render/pixel_buffer.hpp"
#include "render/scene_index.hpp"
#include "render/text_services.hpp"

namespace sketvane::render {

// Facts about a whole document (every page, every layer, visible or not)
// that partial redraws need; built once per document snapshot.
struct SceneSummary {
  // Drawn bounds (page coordinates) of every layer with a visible noise or
  // texture effect, whose grain depends on the layer's whole box.
  std::vector<geom::Bounds> noise_bounds;
  // The source layer of every pattern paint of every layer (repeats kept).
  std::vector<doc::NodeId> pattern_sources;
  // The largest backdrop reach of any visible effect.
  double backdrop_reach = 0;
  // Whether any layer has a background blur or glass (has_backdrop_effects):
  // without one, no layer reads what lies behind it.
  bool backdrop_effects = false;
};

// The last frame of a window and what decides its reuse.
struct RetainedScene {
  RenderOptions options;
  PixelBuffer pixels;
  std::shared_ptr<const doc::Document> document;
  std::shared_ptr<const SceneSummary> summary;
  // What the frames of this document have found of its layers.
  std::shared_ptr<const SceneIndex> index;
  doc::NodeId page = 0;
  double zoom = 1;
  // Device-pixel position of the buffer's top-left corner.
  std::int64_t origin_x = 0;
  std::int64_t origin_y = 0;
  std::uint64_t layout_generation = 0;
};

// The caller's slot: empty, or the scene of the last frame. Owned by one
// render worker thread.
using RetainedSlot = std::optional<RetainedScene>;

// How a frame was produced: no pixel rendered, some pixels rendered, or
// the whole view rendered.
struct RedrawUnchanged {
  friend bool operator==(const RedrawUnchanged&, const RedrawUnchanged&) = default;
};
struct RedrawPartial {
  std::uint64_t pixels = 0;
  friend bool operator==(const RedrawPartial&, const RedrawPartial&) = default;
};
struct RedrawFull {
  friend bool operator==(const RedrawFull&, const RedrawFull&) = default;
};
using FrameRedraw = std::variant<RedrawUnchanged, RedrawPartial, RedrawFull>;

struct CanvasFrame {
  // The slot's pixels, valid until the next call with the same slot.
  const PixelBuffer* pixels = nullptr;
  // The snapped viewport the pixels cover.
  CanvasViewport viewport;
  FrameRedraw redraw;
};

// The picture of `page` for the viewport, reusing the slot's last frame
// where it can. The viewport is snapped to whole device pixels (and grown by
// one pixel each way to cover the fraction dropped). None, with the slot
// left empty, for a zoom that is not a positive finite number or an origin
// at 10^15 device pixels or more.
std::optional<CanvasFrame> render_canvas_frame(RetainedSlot& slot, std::shared_ptr<const doc::Document> document,
                                               doc::NodeId page, const CanvasViewport& viewport,
                                               const RenderOptions& options, const TextServices* text = nullptr);

// The scene's pixels updated to the new document and snapped viewport
// (origin ox, oy in device pixels), with the number of pixels rendered
// again; none when only a full render is correct.
std::optional<std::pair<PixelBuffer, std::uint64_t>> draw_retained(
    RetainedScene scene, const std::shared_ptr<const doc::Document>& document, doc::NodeId page,
    const CanvasViewport& viewport, std::int64_t ox, std::int64_t oy, const RenderOptions& options,
    const SceneSummary& summary, const TextServices* text = nullptr, const SceneIndex* index = nullptr);

SceneSummary build_scene_summary(const doc::Document& document, const TextServices* text = nullptr);

// Appends the page-space areas that a change of layer `id` touches on
// `page`; false when only a full redraw is correct (a change of the page
// itself, a mask directly under the page, bounds that cannot be computed).
bool node_damage_rects(const doc::Document& document, doc::NodeId page, doc::NodeId id,
                       std::vector<geom::Bounds>& list, const TextServices* text = nullptr);

// Moves the buffer's content in place by −dx columns and −dy rows; what no
// source reaches keeps its old content. False for a shift the buffer
// cannot hold.
bool scroll_pixels(PixelBuffer& pixels, std::int64_t dx, std::int64_t dy);

// Fills the slot from the frame just drawn.
void store_retained_scene(RetainedSlot& slot, const RenderOptions& options, PixelBuffer pixels,
                          std::shared_ptr<const doc::Document> document,
                          std::shared_ptr<const SceneSummary> summary, doc::NodeId page, double zoom,
                          std::int64_t origin_x, std::int64_t origin_y, std::uint64_t layout_generation,
                          std::shared_ptr<const SceneIndex> index = nullptr);

}  // namespace sketvane::render
