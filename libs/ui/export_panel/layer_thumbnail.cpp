/*
 * Renders one layer into a small picture and decides how a cached picture is used: whether it
 * still serves and how large it appears. The scale follows from the layer's render bounds, and a
 * missing layer, unusable bounds or an empty buffer ends in nullopt. Nothing is cached here; the
 * caller supplies the stamp and the current time to keep_preview.
 */
#include "ui/export_panel/layer_thumbnail.hpp"

#include <algorithm>
#include <cmath>

#include "render/node_render.hpp"

namespace sketvane::ui::export_panel {

std::optional<double> thumbnail_scale(double width, double height, std::uint32_t size) {
  const double side = std::max(width, height);
  // Written as a negation so that a NaN side is refused too; infinity passes the first test and
  // needs the second.
  if (!(side > 0) || !std::isfinite(side)) return std::nullopt;
  // A side of 100 at size 240 gives 2.4, capped to 2; at size 50 it gives 0.5.
  return std::min(static_cast<double>(size) / side, 2.0);
}

std::optional<ColorImage> layer_thumbnail(const doc::Document& document, doc::NodeId layer, std::uint32_t size) {
  if (!document.node(layer) || size == 0) return std::nullopt;
  const std::optional<geom::Bounds> bounds = render::node_render_bounds(document, layer);
  if (!bounds) return std::nullopt;
  const std::optional<double> scale = thumbnail_scale(bounds->width(), bounds->height(), size);
  if (!scale) return std::nullopt;
  std::optional<render::PixelBuffer> buffer = render::render_node_pixmap(document, layer, *scale, &canvas_text_services());
  if (!buffer || buffer->width == 0 || buffer->height == 0) return std::nullopt;
  return screen_image(*buffer, document.color_profile, false);
}

bool keep_preview(const PreviewStamp& cached, doc::NodeId layer, std::uint64_t counter, double now, bool& repaint) {
  repaint = false;
  if (cached.layer != layer) return false;
  if (cached.counter == counter) return true;
  // Rendered at 10.0 and changed since, the picture stays at 10.1 with repaint set, and is given
  // up at 10.4.
  if (now - cached.time < kPreviewInterval) {
    repaint = true;
    return true;
  }
  return false;
}

ShownSize preview_shown_size(std::uint32_t w, std::uint32_t h, float width, float height, float pixels_per_point) {
  if (w == 0 || h == 0) return {};
  const float tw = static_cast<float>(w), th = static_cast<float>(h);
  // The floor of 0.5 keeps a zero density from dividing and limits the enlargement to two points
  // per pixel.
  float scale = 1.0f / std::max(pixels_per_point, 0.5f);
  scale = std::min({scale, (width - 16.0f) / tw, (height - 16.0f) / th});
  // A rectangle under 16 points wide or high makes the scale negative; the picture then shrinks to
  // nothing instead of flipping.
  scale = std::max(scale, 0.0f);
  return {tw * scale, th * scale};
}

}  // namespace sketvane::ui::export_panel
