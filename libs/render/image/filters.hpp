#pragma once
// The seven adjustments of an image paint, applied to decoded pixels.
#include <array>
#include <cstdint>
#include <span>

#include "doc/paint/gradient.hpp"

namespace sketvane::render {

// Changes premultiplied RGBA bytes in place (a trailing partial pixel is
// left alone); transparent pixels stay as they are.
void apply_image_filters(std::span<std::uint8_t> pixels, const doc::ImageFilters& filters);

// Each value as the nearest integer to v × 1000 (halves away from zero),
// saturating at the 32-bit limits, 0 for NaN: paints whose filters agree to
// three decimals share decoded images.
std::array<std::int32_t, 7> filter_key(const doc::ImageFilters& filters);

// Whether any value differs from 0 (a NaN does).
bool has_filters(const doc::ImageFilters& filters);

}  // namespace sketvane::render
