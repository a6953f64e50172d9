#pragma once
// The rasteriser: coverage from paths, shaders composited through coverage,
// and buffers drawn onto buffers. Coverage comes from cairo (A8 masks, both
// fill rules); compositing and blending from pixman; the per-pixel rules the
// document model fixes exactly (plus-darker, sweep gradients, masked copies)
// are written out here.
#include <cstdint>
#include <optional>
#include <vector>

#include "doc/paint/blend.hpp"
#include "geom/transform.hpp"
#include "render/pixel_buffer.hpp"
#include "render/raster_path.hpp"
#include "render/shader.hpp"

namespace sketvane::render {

// The compositing operators a fill or a layer can use.
enum class RasterOp : std::uint8_t {
  SourceOver,
  Source,
  Clear,
  Darken,
  Multiply,
  ColorBurn,
  Lighten,
  Screen,
  Plus,
  ColorDodge,
  Overlay,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
};

// The operator of a blend mode; plusDarker has none (it is composited by
// blend_plus_darker) and gives source-over here.
RasterOp raster_op(doc::BlendMode mode);

// One coverage value per pixel of a buffer-sized area.
struct CoverageMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> data;  // width × height bytes
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

// Fills the path (under the transform) into the buffer with the shader,
// anti-aliased; `clip` limits the drawing by its coverage when given (same
// size as the buffer). Nothing is drawn when the path misses the buffer.
void fill_path(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op, FillRule rule,
               const geom::Transform& transform, const CoverageMask* clip = nullptr);

// Strokes the path with a solid colour: width in path units, miter join
// with the limit, butt caps, anti-aliased, source-over.
void stroke_path_solid(PixelBuffer& buffer, const RasterPath& path, ShaderColor color, double width,
                       double miter_limit, const geom::Transform& transform);

// A coverage mask of the given size with the path filled in.
std::optional<CoverageMask> path_mask(std::uint32_t width, std::uint32_t height, const RasterPath& path,
                                      FillRule rule, const geom::Transform& transform,
                                      bool anti_alias = true);

// Masks from a buffer: its alpha, or its luminance (of the un-premultiplied
// colour, times alpha).
CoverageMask alpha_mask(const PixelBuffer& buffer);
CoverageMask luminance_mask(const PixelBuffer& buffer);

// Draws `image` onto `dest` with its top-left at (x, y), without scaling,
// through the operator at the opacity (clamped to 0..1) and through `mask`
// (the image's size, in its pixel grid) when one is given.
void draw_pixmap(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& image, float opacity,
                 RasterOp op, const CoverageMask* mask = nullptr);

// A layer put into its destination: plusDarker through blend_plus_darker,
// the other modes through their operator.
void composite_layer(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& layer,
                     float opacity, doc::BlendMode blend);

// result = max(Dc·Sa + Sc·Da − Sa·Da, 0) + Sc·(1 − Da) + Dc·(1 − Sa) per
// channel, alpha Sa + Da − Sa·Da, source scaled by the clamped opacity.
void blend_plus_darker(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& layer,
                       float opacity);

// A rectangle of the buffer (clipped to it); none when nothing is left.
std::optional<PixelBuffer> crop_pixels(const PixelBuffer& buffer, std::int64_t x, std::int64_t y,
                                       std::uint32_t width, std::uint32_t height);

// Writes `region` back at (x, y): a plain copy without a mask; with one, each
// pixel moves from the old value toward the region's by the mask's coverage
// (the mask is in the region's pixel grid).
void copy_pixels_masked(PixelBuffer& buffer, std::int64_t x, std::int64_t y, const PixelBuffer& region,
                        const CoverageMask* mask);

// Premultiplied 8-bit RGBA of a straight colour, channels rounded to bytes
// first.
std::uint32_t premultiplied_rgba8(ShaderColor color);

}  // namespace sketvane::render
