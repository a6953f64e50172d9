/*
 * Turns one paint into a shader that draws in box coordinates. paint_shader branches on the kind
 * the paint holds: a solid becomes a colour, a gradient becomes stops plus a gradient-to-box
 * matrix, and pattern and image paints go to their own functions. A diamond gradient is instead
 * drawn into a small picture and returned as an image shader. For a decoded picture, image_shader
 * works out the placement matrix first and then adds a transparent frame where the picture may
 * leave part of the box bare. An empty optional means nothing is to be drawn.
 */
#include "render/paint_shader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/draw.hpp"
#include "render/image/image_paint.hpp"
#include "render/raster.hpp"

namespace sketvane::render {
namespace {

bool unit(float v) { return std::isfinite(v) && v >= 0 && v <= 1; }

// std::clamp hands a NaN back unchanged, so non-finite values are caught first; an infinity also
// becomes 0, not 1.
float clamp_unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The diamond gradient as a 256 × 256 picture over gradient space −1..1.
// A pixel's t is |i − 127.5| / 128 + |j − 127.5| / 128, which is key / 128
// exactly for the whole key (|2i − 255| + |2j − 255|) / 2 from 1 to 255 (the
// sum is even, and each term is a multiple of 1/256 summed without
// rounding): each colour is looked up once, before the rows are filled.
std::shared_ptr<const PixelBuffer> diamond_pixmap(const doc::Gradient& g, float opacity) {
  auto buffer = PixelBuffer::make(256, 256);
  if (!buffer) return nullptr;
  std::array<std::array<std::uint8_t, 4>, 256> colours{};
  // Key 0 cannot occur: with an even side no pixel centre lies on an axis, so both terms are at
  // least 1.
  for (std::uint32_t key = 1; key < 256; ++key) {
    const doc::Color c = g.color_at(static_cast<float>(key) / 128);
    const std::uint32_t rgba = premultiplied_rgba8({c.r, c.g, c.b, clamp_unit(c.a * opacity)});
    // Shifting takes the low byte first, so the byte order in the buffer does not depend on the
    // machine's.
    for (int k = 0; k < 4; ++k) colours[key][k] = static_cast<std::uint8_t>(rgba >> (8 * k));
  }
  for (std::uint32_t j = 0; j < 256; ++j) {
    // |2j − 255| without dropping below zero in unsigned arithmetic: j = 0 gives 255, and j = 127
    // and j = 128 both give 1.
    const std::uint32_t down = j * 2 > 255 ? j * 2 - 255 : 255 - j * 2;
    std::uint8_t* p = buffer->row(j);
    for (std::uint32_t i = 0; i < 256; ++i, p += 4) {
      const std::uint32_t across = i * 2 > 255 ? i * 2 - 255 : 255 - i * 2;
      std::memcpy(p, colours[(across + down) / 2].data(), 4);
    }
  }
  return std::make_shared<const PixelBuffer>(std::move(*buffer));
}

// The picture inside a one-pixel transparent frame.
std::shared_ptr<const PixelBuffer> bordered(const PixelBuffer& image) {
  // Widened before the addition so that a width or height near the 32-bit limit cannot wrap to a
  // tiny one.
  auto out = PixelBuffer::make(std::uint64_t{image.width} + 2, std::uint64_t{image.height} + 2);
  if (!out) return nullptr;
  for (std::uint32_t j = 0; j < image.height; ++j)
    std::copy_n(image.row(j), image.width * 4, out->row(j + 1) + 4);
  return std::make_shared<const PixelBuffer>(std::move(*out));
}

bool crop_usable(const doc::ImagePaint& paint) {
  if (!paint.crop) return false;
  const geom::Transform& t = *paint.crop;
  // crop_covers_box divides by a and d, so neither may be close to zero.
  return t.is_finite() && std::abs(t.a) > 1e-9 && std::abs(t.d) > 1e-9;
}

// Whether the picture covers the whole box under the crop.
bool crop_covers_box(const doc::ImagePaint& paint) {
  // image_paint_transform places such a picture as Fill does, which leaves no part of the box
  // bare.
  if (!crop_usable(paint)) return true;
  const geom::Transform& t = *paint.crop;
  // A skewed or turned crop is not tested further: it counts as uncovered and gets the frame.
  if (t.b != 0 || t.c != 0) return false;
  // The crop takes box position x to picture position s·x + tr, so p and q are where the picture's
  // two edges fall in the box. With tr = 0, s = 0.5 gives 0 and 2, which covers 0..1; s = 2 gives
  // 0 and 0.5, which does not. A negative s mirrors the picture and swaps the two, hence min and
  // max.
  auto axis = [](double s, double tr) {
    const double p = -tr / s;
    const double q = (1 - tr) / s;
    return std::min(p, q) <= 0 && std::max(p, q) >= 1;
  };
  return axis(t.a, t.e) && axis(t.d, t.f);
}

}  // namespace

std::vector<ShaderStop> prepared_stops(const doc::Gradient& gradient, float opacity) {
  // A gradient without stops is one the rasteriser refuses.
  std::vector<ShaderStop> stops;
  if (gradient.stops.empty()) return stops;
  for (const doc::ColorStop& s : gradient.sorted_stops()) {
    ShaderColor c{s.color.r, s.color.g, s.color.b, clamp_unit(s.color.a * opacity)};
    if (!unit(c.r) || !unit(c.g) || !unit(c.b)) c = {0, 0, 0, clamp_unit(opacity)};
    stops.push_back({std::isfinite(s.position) ? std::clamp(s.position, 0.0f, 1.0f) : 0.0f, c});
  }
  return stops;
}

geom::Transform gradient_transform(const doc::Gradient& g, double width, double height) {
  // A box with no width or height still gets a tiny extent, so its axes are not multiplied by
  // zero.
  const double w = std::max(width, 1e-6);
  const double h = std::max(height, 1e-6);
  // With from (0, 0.5), to (1, 0.5), width (0, 1) and a 100 × 20 box this is {100, 0, 0, 10, 0,
  // 10}, which takes (1, 0) to (100, 10).
  return {(g.to.x - g.from.x) * w,
          (g.to.y - g.from.y) * h,
          (g.width.x - g.from.x) * w,
          (g.width.y - g.from.y) * h,
          g.from.x * w,
          g.from.y * h};
}

geom::Transform image_paint_transform(const doc::ImagePaint& paint, double iw, double ih, double bw,
                                      double bh) {
  iw = std::max(iw, 1.0);
  ih = std::max(ih, 1.0);
  // The second modulo brings negative turns into 0..3: −1 becomes 3, and 5 becomes 1.
  const int q = ((paint.rotation % 4) + 4) % 4;
  const double W = q % 2 == 0 ? iw : ih;
  const double H = q % 2 == 0 ? ih : iw;
  // Quarter turns clockwise on screen, the turned picture's corner at 0.
  geom::Transform turn;
  switch (q) {
    case 1:
      turn = {0, 1, -1, 0, ih, 0};
      break;
    case 2:
      turn = {-1, 0, 0, -1, iw, ih};
      break;
    case 3:
      turn = {0, -1, 1, 0, 0, iw};
      break;
    default:
      break;
  }
  const double sx = bw / W;
  const double sy = bh / H;
  // Turns first, then scales by s and centres. A 200 × 100 picture in a 100 × 100 box has sx = 0.5
  // and sy = 1: Fill takes 1 and shifts x by −50, Fit takes 0.5 and shifts y by 25.
  auto placed = [&](double s) {
    return affine_mul(geom::Transform{s, 0, 0, s, (bw - W * s) / 2, (bh - H * s) / 2}, turn);
  };
  switch (paint.scale_mode) {
    case doc::ScaleMode::Fill:
      return placed(std::max(sx, sy));
    case doc::ScaleMode::Fit:
      return placed(std::min(sx, sy));
    case doc::ScaleMode::Crop: {
      if (!crop_usable(paint) || !geom::is_invertible(*paint.crop)) return placed(std::max(sx, sy));
      // Turned picture → unit square → (inverse crop) box unit square → box.
      const geom::Transform to_unit{1 / W, 0, 0, 1 / H, 0, 0};
      const geom::Transform to_box{bw, 0, 0, bh, 0, 0};
      return affine_mul(to_box, affine_mul(geom::affine_inverse(*paint.crop), affine_mul(to_unit, turn)));
    }
    case doc::ScaleMode::Tile: {
      // Tiles start at the box corner and are not centred; a scale that is not finite and positive
      // counts as 1.
      const double s = std::isfinite(paint.scale) && paint.scale > 0 ? paint.scale : 1.0;
      return affine_mul(geom::Transform{s, 0, 0, s, 0, 0}, turn);
    }
  }
  return placed(std::max(sx, sy));
}

std::optional<Shader> image_shader(const doc::ImagePaint& paint, std::shared_ptr<const PixelBuffer> pixmap,
                                   double width, double height, float opacity) {
  if (!pixmap) return std::nullopt;
  // Worked out from the unframed size; the frame is made up for below.
  geom::Transform t = image_paint_transform(paint, pixmap->width, pixmap->height, width, height);
  bool repeat = false;
  bool border = paint.scale_mode == doc::ScaleMode::Fit;
  if (paint.scale_mode == doc::ScaleMode::Tile) repeat = true;
  if (paint.scale_mode == doc::ScaleMode::Crop) border = !crop_covers_box(paint);
  if (border) {
    pixmap = bordered(*pixmap);
    if (!pixmap) return std::nullopt;
    // Pixel (1, 1) of the framed picture is the old (0, 0), so stepping back by one keeps the
    // picture where it was.
    t = affine_mul(t, geom::Transform{1, 0, 0, 1, -1, -1});
  }
  return ImageShader{std::move(pixmap), repeat, Sampling::Bicubic, opacity, t};
}

std::optional<Shader> paint_shader(const doc::Paint& paint, double width, double height, double pixel_scale,
                                   const doc::Document& document, double time, const TextServices* text) {
  // Written as a negated comparison so that a NaN opacity is refused too.
  if (!paint.visible || !(paint.opacity > 0)) return std::nullopt;
  const float o = std::min(paint.opacity, 1.0f);
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    doc::Color c = solid->color;
    // The replacement drops the colour's own alpha as well, leaving the paint's opacity alone to
    // set the transparency.
    if (!unit(c.r) || !unit(c.g) || !unit(c.b)) c = {0, 0, 0, 1};
    const float alpha = o * c.a;
    if (!std::isfinite(alpha) || !(alpha > 0)) return std::nullopt;
    return SolidShader{{c.r, c.g, c.b, std::min(alpha, 1.0f)}};
  }
  if (const auto* g = std::get_if<doc::Gradient>(&paint.kind)) {
    const geom::Transform t = gradient_transform(*g, width, height);
    std::vector<ShaderStop> stops = prepared_stops(*g, o);
    if (stops.empty()) return std::nullopt;
    switch (g->kind) {
      case doc::GradientKind::Linear:
        return LinearShader{std::move(stops), t};
      case doc::GradientKind::Radial:
        return RadialShader{std::move(stops), t};
      case doc::GradientKind::Angular:
        return AngularShader{std::move(stops), t};
      case doc::GradientKind::Diamond: {
        auto pixmap = diamond_pixmap(*g, o);
        if (!pixmap) return std::nullopt;
        // Pixels 0..256 map to −1..1 of gradient space before t applies. The opacity is already in
        // the pixels, so the shader's own is 1.
        return ImageShader{std::move(pixmap), false, Sampling::Bilinear, 1.0f,
                           affine_mul(t, geom::Transform{1.0 / 128, 0, 0, 1.0 / 128, -1, -1})};
      }
    }
  }
  if (const auto* pattern = std::get_if<doc::PatternPaint>(&paint.kind)) {
    return pattern_shader(document, *pattern, width, height, pixel_scale, time, o, text);
  }
  if (const auto* image = std::get_if<doc::ImagePaint>(&paint.kind))
    return image_paint_shader(*image, document, width, height, time, o);
  return std::nullopt;
}

}  // namespace sketvane::render
