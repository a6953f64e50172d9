#pragma once
// Private to the rasteriser: pixman's images and composites, the blends done here, a fill's paint.
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/blend_rows_p.hpp"
#include "render/over_coverage_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_buffer.hpp"
#include "render/raster.hpp"
#include "render/raster_coverage_p.hpp"
#include "render/raster_p.hpp"
#include "render/shader.hpp"
#include "render/shader_rows_p.hpp"

namespace sketvane::render::raster_detail {

struct PixmanDeleter {
  void operator()(pixman_image_t* image) const {
    if (image) pixman_image_unref(image);
  }
};

using PixmanImage = std::unique_ptr<pixman_image_t, PixmanDeleter>;

pixman_op_t pixman_op(RasterOp op);

inline std::uint8_t unit_byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

pixman_color_t pixman_premultiplied(std::uint32_t rgba);

PixmanImage bits_image(pixman_format_code_t format, std::uint32_t w, std::uint32_t h, void* data,
                       int stride);

PixmanImage buffer_image(const PixelBuffer& b);

// The images of one composite: source, mask (none for none) and
// destination.
struct CompositeImages {
  PixmanImage source;
  PixmanImage mask;
  PixmanImage dest;
};

// Where a composite reads and writes: the source's and the mask's pixel
// under the destination's (dst_x, dst_y), and the size.
struct CompositeArea {
  std::int32_t src_x = 0;
  std::int32_t src_y = 0;
  std::int32_t mask_x = 0;
  std::int32_t mask_y = 0;
  std::int32_t dst_x = 0;
  std::int32_t dst_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// pixman_image_composite32 of x..x + width of a row band, or of each of
// those columns on its own: pixman's linear gradient steps along a row from
// the composite's first pixel with a rounding that depends on where that
// is, and one column at a time gives each pixel its own point's colour.
void composite_band(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask, pixman_image_t* dest,
                    const CompositeArea& area, std::int32_t x, std::int32_t y, std::uint32_t width,
                    std::uint32_t height, bool columns);

// pixman_image_composite32 over the area, in pieces of whole rows on the
// thread pool. Pixman works one scanline at a time, and a scanline's
// result depends only on its own row (a transformed source is stepped
// from the row's first pixel, whose place each piece computes as the whole
// call does), so the pieces give the bytes of one call. Each piece makes
// its own images with `make`: an image sets itself up on first use, which
// two threads must not do at once.
template <class Make>
void composite_in_rows(pixman_op_t op, const Make& make, const CompositeArea& area, bool columns = false) {
  for_each_row_piece(area.width, area.height, [&](std::size_t first, std::size_t last) {
    const CompositeImages images = make();
    if (!images.source || !images.dest) return;
    composite_band(op, images.source.get(), images.mask.get(), images.dest.get(), area, 0,
                   static_cast<std::int32_t>(first), area.width, static_cast<std::uint32_t>(last - first), columns);
  });
}

inline bool hsl_op(RasterOp op) {
  return op == RasterOp::Hue || op == RasterOp::Saturation || op == RasterOp::Color || op == RasterOp::Luminosity;
}

// Whether the blend of paint through coverage under `op` is worked out
// here, row by row, rather than by pixman's composite.
inline bool blends_here(RasterOp op) {
  return !(plain_ways & PlainRaster::LibraryBlends) && (op == RasterOp::SourceOver || blends_row_by_row(op));
}

// pixman's composite under `op` of n pixels of paint through coverage
// bytes, each first times `scale`, for an operator blends_here takes.
inline void blend_row_here(RasterOp op, const std::uint32_t* paint, const std::uint8_t* coverage,
                           std::uint8_t* dest, std::size_t n, std::uint8_t scale = 255, unsigned given = 0) {
  if (op == RasterOp::SourceOver) {
    over_through_coverage_fast(paint, coverage, dest, n, scale);
  } else {
    blend_through_coverage(op, paint, coverage, dest, n, scale, given);
  }
}

// What a fill's paint is made of, worked out once for all the pieces of
// its composite: a gradient's stops for pixman, the sweep's picture, where
// the paint's source lies, and the rows worked out here where they are
// (not for `library`, nor where pixman composites a plain picture to other
// bytes). None where the fill draws nothing.
struct FillPaint {
  std::vector<pixman_gradient_stop_t> stops;
  std::unique_ptr<std::uint32_t[]> sweep;
  std::optional<pixman_transform_t> to_source;
  std::optional<ShaderRows> rows;
};

std::optional<FillPaint> fill_paint(const Shader& shader, const geom::Transform& transform,
                                    const MaskRect& rect, const geom::Bounds& path_bounds, RasterOp op,
                                    bool library);

}  // namespace sketvane::render::raster_detail
