// Composites: operators, blends through coverage, pictures and layers drawn, pixels copied and cropped.
#include "render/raster.hpp"

#include "base/vector_intrinsics.hpp"
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "render/blend_rows_p.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/over_coverage_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_composite_p.hpp"
#include "render/raster_coverage_p.hpp"
#include "render/raster_p.hpp"

namespace sketvane::render {
namespace raster_detail {

// The switch lists the enumerators without a default, so compiler warnings can point at an
// operator added to RasterOp but not mapped here.
pixman_op_t pixman_op(RasterOp op) {
  switch (op) {
    case RasterOp::SourceOver:
      return PIXMAN_OP_OVER;
    case RasterOp::Source:
      return PIXMAN_OP_SRC;
    case RasterOp::Clear:
      return PIXMAN_OP_CLEAR;
    case RasterOp::Darken:
      return PIXMAN_OP_DARKEN;
    case RasterOp::Multiply:
      return PIXMAN_OP_MULTIPLY;
    case RasterOp::ColorBurn:
      return PIXMAN_OP_COLOR_BURN;
    case RasterOp::Lighten:
      return PIXMAN_OP_LIGHTEN;
    case RasterOp::Screen:
      return PIXMAN_OP_SCREEN;
    case RasterOp::Plus:
      return PIXMAN_OP_ADD;
    case RasterOp::ColorDodge:
      return PIXMAN_OP_COLOR_DODGE;
    case RasterOp::Overlay:
      return PIXMAN_OP_OVERLAY;
    case RasterOp::SoftLight:
      return PIXMAN_OP_SOFT_LIGHT;
    case RasterOp::HardLight:
      return PIXMAN_OP_HARD_LIGHT;
    case RasterOp::Difference:
      return PIXMAN_OP_DIFFERENCE;
    case RasterOp::Exclusion:
      return PIXMAN_OP_EXCLUSION;
    case RasterOp::Hue:
      return PIXMAN_OP_HSL_HUE;
    case RasterOp::Saturation:
      return PIXMAN_OP_HSL_SATURATION;
    case RasterOp::Color:
      return PIXMAN_OP_HSL_COLOR;
    case RasterOp::Luminosity:
      return PIXMAN_OP_HSL_LUMINOSITY;
  }
  // Reached only by a value outside the enumerators; without it such a value would run off the end
  // of the function.
  return PIXMAN_OP_OVER;
}

// Splits a packed colour with red in the low byte and alpha in the top one. The channels are taken
// as already multiplied by alpha, which is what pixman expects of a solid colour; nothing is
// multiplied here.
pixman_color_t pixman_premultiplied(std::uint32_t rgba) {
  // Times 257 repeats the byte in both halves of the 16-bit channel, so the range maps exactly:
  // 255 gives 65535 and 128 gives 32896 (0x8080).
  auto ch = [&](int shift) { return static_cast<std::uint16_t>(((rgba >> shift) & 0xff) * 257); };
  return {ch(0), ch(8), ch(16), ch(24)};
}

// The image borrows `data` rather than copying it, so the pixels must outlive the returned handle.
// The stride is in bytes and has to be a multiple of 4 for pixman. The handle is null when pixman
// can't make the image.
PixmanImage bits_image(pixman_format_code_t format, std::uint32_t w, std::uint32_t h, void* data,
                       int stride) {
  return PixmanImage(pixman_image_create_bits(format, static_cast<int>(w), static_cast<int>(h),
                                              static_cast<std::uint32_t*>(data), stride));
}

PixmanImage buffer_image(const PixelBuffer& b) {
  // pixman takes a writable pointer for sources and destinations alike, hence the cast. Only a
  // buffer the caller holds as non-const may be used as a destination.
  return bits_image(PIXMAN_a8b8g8r8, b.width, b.height, const_cast<std::uint8_t*>(b.pixels.data()),
                    static_cast<int>(b.width * 4));
}

// Composites one rectangle of the area. The same (x, y) offset is added to the source, mask and
// destination origins, so the three grids stay aligned however the area is split.
void composite_band(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask, pixman_image_t* dest,
                    const CompositeArea& area, std::int32_t x, std::int32_t y, std::uint32_t width,
                    std::uint32_t height, bool columns) {
  // Without `columns` the loop makes one call for the full width; with it, a width of 5 makes five
  // calls one pixel wide. A width of 0 makes no call, so a step of 0 can't loop forever.
  const std::uint32_t step = columns ? 1 : width;
  for (std::uint32_t i = 0; i < width; i += step) {
    const auto dx = x + static_cast<std::int32_t>(i);
    pixman_image_composite32(op, source, mask, dest, area.src_x + dx, area.src_y + y, area.mask_x + dx,
                             area.mask_y + y, area.dst_x + dx, area.dst_y + y, static_cast<int>(step),
                             static_cast<int>(height));
  }
}

}  // namespace raster_detail

using namespace raster_detail;

RasterOp raster_op(doc::BlendMode mode) {
  using doc::BlendMode;
  switch (mode) {
    case BlendMode::PassThrough:
    case BlendMode::Normal:
    case BlendMode::PlusDarker:
      return RasterOp::SourceOver;
    case BlendMode::Darken:
      return RasterOp::Darken;
    case BlendMode::Multiply:
      return RasterOp::Multiply;
    case BlendMode::ColorBurn:
      return RasterOp::ColorBurn;
    case BlendMode::Lighten:
      return RasterOp::Lighten;
    case BlendMode::Screen:
      return RasterOp::Screen;
    // pixman's add saturates per channel, so 200 plus 100 gives 255 rather than wrapping.
    case BlendMode::PlusLighter:
      return RasterOp::Plus;
    case BlendMode::ColorDodge:
      return RasterOp::ColorDodge;
    case BlendMode::Overlay:
      return RasterOp::Overlay;
    case BlendMode::SoftLight:
      return RasterOp::SoftLight;
    case BlendMode::HardLight:
      return RasterOp::HardLight;
    case BlendMode::Difference:
      return RasterOp::Difference;
    case BlendMode::Exclusion:
      return RasterOp::Exclusion;
    case BlendMode::Hue:
      return RasterOp::Hue;
    case BlendMode::Saturation:
      return RasterOp::Saturation;
    case BlendMode::Color:
      return RasterOp::Color;
    case BlendMode::Luminosity:
      return RasterOp::Luminosity;
  }
  return RasterOp::SourceOver;
}

// Alpha becomes a byte first, and the colour bytes are multiplied by that rounded alpha, not by
// the float. Opaque red gives 0xff0000ff, in the channel order pixman_premultiplied takes apart.
std::uint32_t premultiplied_rgba8(ShaderColor c) {
  const std::uint32_t a = unit_byte(c.a);
  const std::uint32_t r = mul255(unit_byte(c.r), a);
  const std::uint32_t g = mul255(unit_byte(c.g), a);
  const std::uint32_t b = mul255(unit_byte(c.b), a);
  return r | (g << 8) | (b << 16) | (a << 24);
}

// Blends one row through pixman. The flags in `given` are the caller's promise that the paint or
// the coverage is the same along the row: the first entry then stands for the rest as a solid
// fill, and the other entries have no effect.
void blend_through_coverage_by_library(RasterOp op, std::span<const std::uint32_t> paint,
                                       std::span<const std::uint8_t> coverage, std::span<std::uint8_t> dest,
                                       std::uint8_t scale, unsigned given) {
  // The shortest span sets the row's length, the destination counting four bytes a pixel: 10
  // paints, 8 coverage values and 36 bytes give min(10, 8, 9) = 8 pixels.
  const std::size_t n = std::min({paint.size(), coverage.size(), dest.size() / 4});
  // Has to come before paint[0] and bytes[0] are read below.
  if (n == 0) return;
  std::vector<std::uint32_t> source(paint.begin(), paint.begin() + static_cast<std::ptrdiff_t>(n));
  // Held as 32-bit words so that the A8 row has the alignment and the stride pixman needs: 5
  // pixels take 2 words, a stride of 8 bytes.
  std::vector<std::uint32_t> mask((n + 3) / 4);
  auto* const bytes = reinterpret_cast<std::uint8_t*>(mask.data());
  for (std::size_t i = 0; i < n; ++i) bytes[i] = mul255(coverage[i], scale);
  const pixman_color_t colour = pixman_premultiplied(paint[0]);
  const pixman_color_t solid_mask{0, 0, 0, static_cast<std::uint16_t>(bytes[0] * 257)};
  const PixmanImage s = given & SolidPaint ? PixmanImage(pixman_image_create_solid_fill(&colour))
                                           : bits_image(PIXMAN_a8b8g8r8, static_cast<std::uint32_t>(n), 1,
                                                        source.data(), static_cast<int>(n * 4));
  const PixmanImage m = given & UniformCoverage ? PixmanImage(pixman_image_create_solid_fill(&solid_mask))
                                                : bits_image(PIXMAN_a8, static_cast<std::uint32_t>(n), 1, mask.data(),
                                                             static_cast<int>(mask.size() * 4));
  const PixmanImage d = bits_image(PIXMAN_a8b8g8r8, static_cast<std::uint32_t>(n), 1, dest.data(), static_cast<int>(n * 4));
  // If an image could not be made, nothing is drawn and the destination keeps its pixels.
  if (s && m && d) pixman_image_composite32(pixman_op(op), s.get(), m.get(), d.get(), 0, 0, 0, 0, 0, 0, static_cast<int>(n), 1);
}

// Source-over for one row, by pixman or by the fast routine. Both ways stop at the shortest of the
// three spans, and an empty one leaves the destination as it was.
void over_through_coverage(std::span<const std::uint32_t> paint, std::span<const std::uint8_t> coverage,
                           std::span<std::uint8_t> dest, bool by_library, std::uint8_t scale) {
  if (by_library) {
    blend_through_coverage_by_library(RasterOp::SourceOver, paint, coverage, dest, scale);
    return;
  }
  const std::size_t n = std::min({paint.size(), coverage.size(), dest.size() / 4});
  if (n > 0) over_through_coverage_fast(paint.data(), coverage.data(), dest.data(), n, scale);
}

void draw_pixmap(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& image, float opacity,
                 RasterOp op, const CoverageMask* mask) {
  // Rejects an image wholly outside the destination. The sums are 64-bit, so a far-off position
  // does not wrap as 32-bit ones would; an image 10 wide at x = -10 ends at column 0 and is
  // rejected.
  if (x >= dest.width || y >= dest.height || x + image.width <= 0 || y + image.height <= 0) return;
  const std::uint8_t alpha = unit_byte(std::isfinite(opacity) ? opacity : 0.0f);
  // At zero opacity most operators leave the destination alone, but Source still replaces it with
  // transparent pixels and Clear still erases it, so those two go on.
  if (alpha == 0 && op != RasterOp::Source && op != RasterOp::Clear) return;
  // A mask of another size is ignored and the image is drawn at the opacity alone. The code below
  // relies on this when it steps through mask rows by the image's width.
  const bool image_mask = mask && mask->width == image.width && mask->height == image.height;
  // The part of the image that lands in the destination: pixman would clip
  // to it too, and the rows are split over that part only.
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + image.width, dest.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + image.height, dest.height);
  // Where the visible part starts in the image. An image 10 wide at x = -3 on a destination 5 wide
  // has x0 = 0, x1 = 5 and sx = 3: its columns 3 to 7 land in columns 0 to 4.
  const auto sx = static_cast<std::int32_t>(x0 - x);
  const auto sy = static_cast<std::int32_t>(y0 - y);
  if (blends_here(op)) {
    // pixman's composite through the mask, the opacity or neither is the
    // one blend through coverage, here row by row; the mask is scaled by
    // the opacity as it is read.
    const auto w = static_cast<std::size_t>(x1 - x0);
    for_each_row_piece(w, static_cast<std::size_t>(y1 - y0), [&](std::size_t first, std::size_t last) {
      thread_local std::vector<std::uint8_t> uniform;
      // The row is kept per thread between calls and may hold another draw's width and opacity, so
      // it is refilled for every piece.
      if (!image_mask) uniform.assign(w, alpha);
      for (std::size_t j = first; j < last; ++j) {
        const std::size_t row = static_cast<std::size_t>(sy) + j;
        // The opacity enters once: as the scale when the coverage is the image's mask, or as the
        // coverage itself, with a scale of 255, when there is none.
        blend_row_here(
            op, reinterpret_cast<const std::uint32_t*>(image.pixels.data() + (row * image.width + sx) * 4),
            image_mask ? mask->data.data() + row * image.width + sx : uniform.data(),
            dest.pixels.data() + ((static_cast<std::size_t>(y0) + j) * dest.width + x0) * 4, w,
            image_mask ? alpha : std::uint8_t{255}, image_mask ? 0u : UniformCoverage);
      }
    });
    return;
  }
  // pixman's way: the mask scaled by the opacity into a copy first.
  std::vector<std::uint8_t> scaled;
  int mask_stride = 0;
  if (image_mask) {
    // Rounded up to a multiple of 4 for pixman: a width of 5 gives a stride of 8.
    mask_stride = static_cast<int>((image.width + 3) / 4 * 4);
    scaled.resize(static_cast<std::size_t>(mask_stride) * image.height);
    // The mask is scaled over the whole image, not just the visible part, because the composite
    // below addresses it from the image's origin with sx and sy.
    for_each_row_piece(image.width, image.height, [&](std::size_t first, std::size_t last) {
      for (std::size_t j = first; j < last; ++j) {
        std::uint8_t* row = scaled.data() + j * mask_stride;
        const std::uint8_t* m = mask->data.data() + j * image.width;
        for (std::uint32_t i = 0; i < image.width; ++i) row[i] = mul255(m[i], alpha);
        std::fill(row + image.width, row + mask_stride, std::uint8_t{0});
      }
    });
  }
  const pixman_color_t solid{0, 0, 0, static_cast<std::uint16_t>(alpha * 257)};
  composite_in_rows(
      pixman_op(op),
      [&] {
        CompositeImages images{buffer_image(image), nullptr, buffer_image(dest)};
        // With neither a mask nor reduced opacity the mask stays null, and pixman takes the source
        // unscaled. The images are views on `image`, `scaled` and `dest`, which must stay in place
        // until the composite is done.
        if (image_mask) {
          images.mask = bits_image(PIXMAN_a8, image.width, image.height, scaled.data(), mask_stride);
        } else if (alpha != 255) {
          images.mask.reset(pixman_image_create_solid_fill(&solid));
        }
        return images;
      },
      // A solid mask has no grid; an image mask lies on the image's.
      {sx, sy, sx, sy, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
       static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)});
}

void composite_layer(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& layer,
                     float opacity, doc::BlendMode blend) {
  // Caught before raster_op is asked, since that would turn this mode into plain source-over.
  if (blend == doc::BlendMode::PlusDarker) {
    blend_plus_darker(dest, x, y, layer, opacity);
    return;
  }
  // The finite test has to come before the clamp: std::clamp hands a NaN back unchanged.
  draw_pixmap(dest, x, y, layer, std::clamp(std::isfinite(opacity) ? opacity : 0.0f, 0.0f, 1.0f),
              raster_op(blend));
}

void blend_plus_darker(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& layer,
                       float opacity) {
  const double o = std::isfinite(opacity) ? std::clamp(static_cast<double>(opacity), 0.0, 1.0) : 0.0;
  auto store = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  // Row j of the layer writes row y + j of the destination and no other, so pieces running at once
  // never write the same bytes.
  for_each_row_piece(layer.width, layer.height, [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      const std::int64_t dy = y + j;
      if (dy < 0 || dy >= dest.height) continue;
      for (std::uint32_t i = 0; i < layer.width; ++i) {
        const std::int64_t dx = x + i;
        if (dx < 0 || dx >= dest.width) continue;
        const std::uint8_t* s = layer.at(i, j);
        std::uint8_t* d = dest.row(static_cast<std::uint32_t>(dy)) + dx * 4;
        const double sa = s[3] / 255.0 * o;
        // A source pixel without alpha leaves the destination as it is, which is also what the
        // formula gives for premultiplied colour, where sc is then 0.
        if (sa <= 0) continue;
        const double da = d[3] / 255.0;
        for (int c = 0; c < 3; ++c) {
          // The channels are premultiplied, so the opacity scales the colour as well as the alpha.
          const double sc = s[c] / 255.0 * o;
          const double dc = d[c] / 255.0;
          // With both pixels opaque the last two terms vanish: a source of 204 (0.8) on 153 (0.6)
          // gives 0.6 + 0.8 - 1 = 0.4, stored as 102. When the two add up to less than 1 the
          // result is 0.
          d[c] = store(std::max(dc * sa + sc * da - sa * da, 0.0) + sc * (1 - da) + dc * (1 - sa));
        }
        d[3] = store(std::max(sa + da - sa * da, 0.0));
      }
    }
  });
}

// The result starts at the clipped corner, not at (x, y): x = -2 with a width of 5 gives 3
// columns, starting at the buffer's column 0. A caller placing it back must allow for that shift.
std::optional<PixelBuffer> crop_pixels(const PixelBuffer& buffer, std::int64_t x, std::int64_t y,
                                       std::uint32_t width, std::uint32_t height) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + width, buffer.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + height, buffer.height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  // Every row is copied over whole.
  auto out = take_offscreen_for_overwrite(static_cast<std::uint64_t>(x1 - x0), static_cast<std::uint64_t>(y1 - y0));
  // An empty result can thus also mean that no buffer was to be had, not just that the rectangle
  // missed.
  if (!out) return std::nullopt;
  for_each_moved_row_piece(out->width, out->height, [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      std::copy_n(buffer.at(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0 + j)), out->width * 4,
                  out->row(j));
    }
  });
  return out;
}

void copy_pixels_masked(PixelBuffer& buffer, std::int64_t x, std::int64_t y, const PixelBuffer& region,
                        const CoverageMask* mask) {
  // The columns of the region inside the buffer.
  const std::int64_t i0 = std::clamp<std::int64_t>(-x, 0, region.width);
  // The lower bound i0 keeps the range from turning round. A region 10 wide at x = -2 in a buffer
  // 5 wide gives columns 2 to 6; at x = 20 both ends are 0 and nothing is written.
  const std::int64_t i1 = std::clamp<std::int64_t>(std::int64_t{buffer.width} - x, i0, region.width);
  if (i1 <= i0) return;
  const auto rows = [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      const std::int64_t dy = y + j;
      if (dy < 0 || dy >= buffer.height) continue;
      const std::uint8_t* s = region.at(static_cast<std::uint32_t>(i0), j);
      std::uint8_t* d = buffer.row(static_cast<std::uint32_t>(dy)) + (x + i0) * 4;
      if (!mask) {
        std::copy_n(s, static_cast<std::size_t>(i1 - i0) * 4, d);
        continue;
      }
      // Rows are stepped by the mask's own width but indexed with the region's columns, so the
      // mask must reach at least column i1 and have a row for each region row that lands in the
      // buffer.
      const std::uint8_t* m = mask->data.data() + static_cast<std::size_t>(j) * mask->width;
      for (std::int64_t i = i0; i < i1; ++i, s += 4, d += 4) {
        const std::uint32_t c = m[i];
        // Skipping 0 and copying at 255 give the same bytes as the formula below, without the
        // arithmetic.
        if (c == 0) continue;
        if (c == 255) {
          std::copy_n(s, 4, d);
          continue;
        }
        // The 127 rounds to nearest: from 100 toward 200 at coverage 128 gives (12700 + 25600 +
        // 127) / 255 = 150. Alpha moves by the same weight as the colours, so premultiplied pixels
        // stay premultiplied.
        for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>((d[k] * (255 - c) + s[k] * c + 127) / 255);
      }
    }
  };
  if (mask)
    for_each_row_piece(region.width, region.height, rows);
  else
    for_each_moved_row_piece(region.width, region.height, rows);
}

}  // namespace sketvane::render
