/*
 * Adjusts premultiplied RGBA bytes in place through one fixed chain per pixel: undo the alpha,
 * then exposure, contrast, saturation with temperature and tint, a lift weighted by brightness,
 * and the alpha again. The same seven values are also reduced to integers for use as a key. The
 * pixel path clamps each value to -1..1 and the key does not, so exposures 1 and 7 give equal
 * pixels under different keys.
 */
#include "render/image/filters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sketvane::render {
namespace {

float clamp_unit_range(float v) { return std::clamp(v, -1.0f, 1.0f); }

std::int32_t thousandths(float v) {
  // NaN would pass both limit checks below and reach the integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double scaled = std::round(static_cast<double>(v) * 1000);
  // Double holds both limits exactly; float would round the maximum up to 2147483648.
  if (scaled <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (scaled >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(scaled);
}

}  // namespace

bool has_filters(const doc::ImageFilters& f) { return !f.is_neutral(); }

std::array<std::int32_t, 7> filter_key(const doc::ImageFilters& f) {
  return {thousandths(f.exposure),    thousandths(f.contrast), thousandths(f.saturation),
          thousandths(f.temperature), thousandths(f.tint),     thousandths(f.highlights),
          thousandths(f.shadows)};
}

void apply_image_filters(std::span<std::uint8_t> pixels, const doc::ImageFilters& filters) {
  // The factor runs from 0.25 to 4.
  const float m = std::exp2(2 * clamp_unit_range(filters.exposure));
  const float k = 1 + clamp_unit_range(filters.contrast);
  const float s = 1 + clamp_unit_range(filters.saturation);
  const float t = 0.15f * clamp_unit_range(filters.temperature);
  const float n = 0.15f * clamp_unit_range(filters.tint);
  const float h = 0.3f * clamp_unit_range(filters.highlights);
  const float w = 0.3f * clamp_unit_range(filters.shadows);
  const std::size_t count = pixels.size() / 4 * 4;
  for (std::size_t i = 0; i < count; i += 4) {
    std::uint8_t* px = pixels.data() + i;
    const std::uint8_t a = px[3];
    // Dividing by u below needs a nonzero alpha.
    if (a == 0) continue;
    const float u = a / 255.0f;
    float c1[3];
    for (int c = 0; c < 3; ++c) {
      const float straight = px[c] / 255.0f / u;
      c1[c] = (straight * m - 0.5f) * k + 0.5f;
    }
    const float luma = 0.2126f * c1[0] + 0.7152f * c1[1] + 0.0722f * c1[2];
    const float c2[3] = {(c1[0] - luma) * s + luma + t, (c1[1] - luma) * s + luma + n,
                         (c1[2] - luma) * s + luma - t};
    const float l2 = std::clamp(0.2126f * c2[0] + 0.7152f * c2[1] + 0.0722f * c2[2], 0.0f, 1.0f);
    // Black gets all of w, white all of h, and brightness 0.5 a quarter of each.
    const float offset = h * l2 * l2 + w * (1 - l2) * (1 - l2);
    for (int c = 0; c < 3; ++c) {
      // Clamping to 1 before the multiplication by u keeps each colour byte at or below alpha, as
      // premultiplied pixels require.
      const float v = std::round(std::clamp(c2[c] + offset, 0.0f, 1.0f) * u * 255.0f);
      // A NaN (from a NaN filter value) writes 0, as a saturating cast would.
      px[c] = std::isnan(v) ? 0 : static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
  }
}

}  // namespace sketvane::render
