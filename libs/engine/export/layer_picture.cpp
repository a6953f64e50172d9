/*
 * Draws one layer to PNG in a fixed order: bounds, capped scale, side lengths, budget checks, then
 * rendering and encoding. Sizes stay doubles until both sides are within the renderer's limit, so
 * the casts and the 64-bit product can't overflow. Successive calls add up only through the `used`
 * count of the budget they are given.
 */
#include "engine/export/layer_picture.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/tree/geometry.hpp"
#include "render/encode/image_encode.hpp"
#include "render/pixel_buffer.hpp"
#include "render/render.hpp"
#include "render/text_layout_adapter.hpp"

namespace sketvane::engine {
namespace {

// One side of the picture in pixels, as the renderer sizes its buffer.
double picture_side(double extent, double scale) {
  // The small subtraction keeps rounding noise from adding a pixel: an extent of 10.0000001 at
  // scale 1 gives 10, while 10.5 gives 11. An extent of 0 still gives one pixel. NaN is tested
  // apart because std::max(NaN, 1.0) returns NaN.
  const double v = std::ceil(scale * extent - 0.000001);
  return std::isnan(v) ? 1.0 : std::max(v, 1.0);
}

// Text layers draw through the text module's layout; the services hold no
// state of their own, so every picture shares one.
const render::TextServices& text_services() {
  static const render::TextServices services = render::text_layout_services();
  return services;
}

}  // namespace

double picture_scale(double scale) {
  // Infinity is not normal either, so it gives 1 rather than 64; negative numbers can be normal
  // and need their own test.
  if (!std::isnormal(scale) || scale < 0) return 1;
  return std::min(scale, 64.0);
}

std::expected<std::optional<LayerPicture>, CommandError> layer_png(const doc::Document& document, NodeId id,
                                                                   double scale, PixelBudget& budget,
                                                                   std::string_view command) {
  const doc::Node* node = document.node(id);
  if (!node) return std::nullopt;
  const std::optional<geom::Bounds> bounds = doc::render_bounds(document, id);
  if (!bounds) return std::nullopt;
  const double s = picture_scale(scale);
  const double w = picture_side(bounds->width(), s);
  const double h = picture_side(bounds->height(), s);
  if (w > render::kMaxSide || h > render::kMaxSide) return std::nullopt;
  const auto pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  if (pixels > budget.per_picture) {
    return std::unexpected(CommandError::invalid_params_with(
        command, fmt::format("\"{}\" would need {} × {} pixels at this scale; one picture may have at most {}",
                             node->name, w, h, budget.per_picture)));
  }
  // Capping `used` first keeps the unsigned subtraction from wrapping: with 100 allowed and 120
  // used, 0 are left and the picture is refused.
  if (pixels > budget.per_command - std::min(budget.used, budget.per_command)) {
    return std::unexpected(CommandError::invalid_params_with(
        command, fmt::format("\"{}\" would take the pictures of this command past {} pixels in all; take fewer "
                             "layers or a smaller scale",
                             node->name, budget.per_command)));
  }
  const doc::NodeId ids[] = {id};
  std::optional<render::PixelBuffer> buffer = render::render_pixmap(document, ids, *bounds, s, 0, &text_services());
  if (!buffer) return std::nullopt;
  // Charged once the buffer exists: a picture that could not be drawn costs nothing, one whose
  // encoding fails still counts.
  budget.used += pixels;
  auto png = render::encode_png(*buffer);
  if (!png) return std::unexpected(CommandError::failed(png.error()));
  return LayerPicture{.bounds = *bounds, .width = buffer->width, .height = buffer->height, .png = std::move(*png)};
}

}  // namespace sketvane::engine
