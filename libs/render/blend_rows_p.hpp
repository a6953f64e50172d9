#pragma once
// Private to render: pixman's combiners of the separable operators other
// than source-over (add, multiply, screen, overlay, darken, lighten, hard
// light, difference, exclusion), worked out here one row at a time with
// pixman's rounding and saturation, for paint through 8-bit coverage (two
// pixels at a time in 32-bit lanes with AVX2, one at a time without).
// pixman takes these through its general path, which converts every
// source, mask and destination pixel to its own form and back around a
// combiner called once per scanline.
#include <cstddef>
#include <cstdint>

#include "render/raster.hpp"

namespace sketvane::render {

// Whether blend_through_coverage works the operator out itself.
bool blends_row_by_row(RasterOp op);

// pixman's composite under `op` of premultiplied paint (four bytes a
// pixel, alpha last) through the coverage bytes, each first times `scale`
// as mul255 rounds it, onto the destination's pixels: an operator
// blends_row_by_row takes. Pixels whose coverage comes to nothing keep
// their bytes, as every one of these operators leaves them.
void blend_through_coverage(RasterOp op, const std::uint32_t* paint, const std::uint8_t* coverage,
                            std::uint8_t* dest, std::size_t n, std::uint8_t scale = 255);

}  // namespace sketvane::render
