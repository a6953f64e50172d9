/*
 * Turns a list of document nodes into pixels. render_pixmap clamps the scale, sizes and allocates
 * the buffer, then hands it to draw_nodes, which also works on a caller's own buffer and viewport.
 * Both sizing and drawing take the scale through pixmap_scale, so the picture's size and its
 * contents agree. draw_nodes fills one RenderContext with pointers to its own locals and passes it
 * to draw_node for each id in order, so later nodes land on top.
 */
#include "render/render.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "doc/tree/geometry.hpp"
#include "render/draw.hpp"
#include "render/parallel_rows_p.hpp"

namespace sketvane::render {

namespace {

double pixmap_scale(double scale) { return std::isfinite(scale) && scale > 0 ? std::min(scale, kMaxPixmapScale) : 1.0; }

}  // namespace

PixmapSize pixmap_size(const geom::Bounds& region, double scale) {
  const double s = pixmap_scale(scale);
  auto side = [&](double extent) {
    // The small allowance keeps rounding noise from adding a pixel: 100.0000001 at scale 1 gives
    // 100, while 100.5 gives 101.
    const double v = std::ceil(s * extent - 0.000001);
    // std::max would pass NaN through as its first argument, so it is tested apart.
    return std::isnan(v) ? 1.0 : std::max(v, 1.0);
  };
  return {side(region.x1 - region.x0), side(region.y1 - region.y0)};
}

std::optional<PixelBuffer> render_pixmap(const doc::Document& document, std::span<const doc::NodeId> ids,
                                         const geom::Bounds& region, double scale, double time,
                                         const TextServices* text) {
  const double s = pixmap_scale(scale);
  // Only this corner needs a test: an infinite x1 or y1 ends as a side that is too large or as 1.
  if (!std::isfinite(region.x0) || !std::isfinite(region.y0)) return std::nullopt;
  const auto [w, h] = pixmap_size(region, scale);
  // Compared as doubles, since casting an infinite or huge side to an integer is undefined.
  if (w > kMaxSide || h > kMaxSide) return std::nullopt;
  auto buffer = PixelBuffer::make(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
  if (!buffer) return std::nullopt;
  const CanvasViewport viewport{region.x0, region.y0, s, buffer->width, buffer->height};
  draw_nodes(document, ids, viewport, *buffer, time, text);
  return buffer;
}

void draw_nodes(const doc::Document& document, std::span<const doc::NodeId> ids,
                const CanvasViewport& viewport, PixelBuffer& buffer, double time, const TextServices* text,
                DrawStats* stats) {
  // The calling thread composes the picture: what it draws is the chain.
  const ChainScope chain(true);
  RenderContext context;
  context.stats = stats;
  context.document = &document;
  context.zoom = viewport.zoom;
  context.time = time;
  context.text = text;
  BackdropNeeds needs;
  context.needs = &needs;
  context.needed = PixelRect{0, 0, buffer.width, buffer.height};
  context.parallel = true;
  const geom::Transform view = viewport.view_transform();
  const ShapesAhead shapes(document, ids, view, *context.needed, text);
  TilesAhead tiles(document, ids, view, *context.needed, time, text);
  context.tiles = &tiles;
  std::optional<FirstReaders> first_readers;
  // The optional stays filled past the loop, so its counts can be read below.
  if (first_readers_on()) context.first_readers = &first_readers.emplace();
  for (doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    // An unknown id is skipped and the rest still draw.
    if (!node) continue;
    // The node's own transform is applied by draw_node; its ancestors' (up
    // to the page) come first.
    geom::Transform parent = view;
    if (node->parent) parent = affine_mul(view, doc::world_transform(document, *node->parent));
    draw_node(context, buffer, id, parent, 0);
  }
  // Comes before the counts are read.
  tiles.stop();
  if (stats) {
    stats->tiles_ahead += tiles.drawn();
    stats->tiles_taken += tiles.taken();
    if (first_readers) {
      stats->first_readers += first_readers->started();
      stats->first_readers_taken += first_readers->taken();
    }
  }
}

}  // namespace sketvane::render
