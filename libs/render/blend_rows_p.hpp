#pragma once
// Private to render: pixman's combiners of the blend operators other than
// source-over, worked out here one row at a time for paint through 8-bit
// coverage. Those pixman blends in integers (add, multiply, screen,
// overlay, darken, lighten, hard light, difference, exclusion) take its
// rounding and saturation, two pixels at a time in 32-bit lanes with AVX2,
// one at a time without; those it blends in floats (colour dodge, colour
// burn, soft light, hue, saturation, colour, luminosity) take its float
// operations in their order and its conversions to floats and back.
// pixman takes all of them through its general path, which converts every
// source, mask and destination pixel to its own form and back around a
// combiner called once per scanline.
#include <cstddef>
#include <cstdint>

#include "render/raster.hpp"

namespace sketvane::render {

// Which of a row's paint and coverage pixman holds as one solid value: a
// solid colour's channels and a solid mask's alpha are 16 bits (the byte
// times 257), whose float is not always the float of the byte that a
// picture or a mask of bytes gives. The integer blends take the same bytes
// either way.
enum RowGiven : unsigned { SolidPaint = 1, UniformCoverage = 2 };

// Whether blend_through_coverage works the operator out itself.
bool blends_row_by_row(RasterOp op);

// pixman's composite under `op` of premultiplied paint (four bytes a
// pixel, alpha last) through the coverage bytes, each first times `scale`
// as mul255 rounds it, onto the destination's pixels: an operator
// blends_row_by_row takes. `given` (RowGiven) says whether the paint is
// one solid colour and the coverage one solid value throughout, as pixman
// was given them. Pixels whose coverage comes to nothing keep their bytes
// under every one of these operators but the HSL modes, as pixman's do.
void blend_through_coverage(RasterOp op, const std::uint32_t* paint, const std::uint8_t* coverage,
                            std::uint8_t* dest, std::size_t n, std::uint8_t scale = 255, unsigned given = 0);

}  // namespace sketvane::render
