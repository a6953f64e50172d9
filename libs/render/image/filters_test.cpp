/*
 * Checks the pixel arithmetic with a table of small inputs worked out by hand, then the rounding
 * and limits of the integer key. Each table row runs one filter set through the in-place function
 * and compares all bytes, alpha included. The key test also covers how NaN counts as a filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/image/filters.hpp"

namespace sketvane::render {
namespace {

// Takes the pixels by value, so the table's input stays unchanged, and returns ints, which a
// failure message prints as plain numbers.
std::vector<int> filtered(std::vector<std::uint8_t> pixels, const doc::ImageFilters& f) {
  apply_image_filters(pixels, f);
  return {pixels.begin(), pixels.end()};
}

TEST(ImageFilters, PerPixelRules) {
  doc::ImageFilters exposure;
  exposure.exposure = 0.5f;
  doc::ImageFilters flat;
  flat.contrast = -1;
  doc::ImageFilters grey;
  grey.saturation = -1;
  doc::ImageFilters highlights;
  highlights.highlights = 1;
  doc::ImageFilters shadows;
  shadows.shadows = 1;
  // Blue ends at 100 - 38.25 = 61.75, written as 62; green follows tint, which is 0 here.
  doc::ImageFilters warm;
  warm.temperature = 1;
  // Without the clamp the factor would be 2^14, and 16, 8 and 4 would all saturate at 255.
  doc::ImageFilters beyond;
  beyond.exposure = 7;  // clamped to 1: m = 4
  const struct {
    const char* name;
    std::vector<std::uint8_t> in;
    doc::ImageFilters filters;
    std::vector<int> out;
  } cases[] = {
      // Straight red 0.5 doubles to 1.0 and is written back as 128.
      {"exposure 0.5", {64, 32, 16, 128}, exposure, {128, 64, 32, 128}},
      {"exposure clamped", {16, 8, 4, 255}, beyond, {64, 32, 16, 255}},
      // Mid grey 0.5 times alpha; 127.5 rounds away from zero.
      {"contrast -1", {10, 200, 30, 255}, flat, {128, 128, 128, 255}},
      {"contrast -1 at alpha 102", {10, 90, 30, 102}, flat, {51, 51, 51, 102}},
      // Luma of (1, 0, 0) is 0.2126: 54.2 → 54.
      {"saturation -1", {255, 0, 0, 255}, grey, {54, 54, 54, 255}},
      // 128 / 255 + 0.3 × (128 / 255)² = 0.57755 → 147.
      {"highlights 1", {128, 128, 128, 255}, highlights, {147, 147, 147, 255}},
      // Black gains 0.3 × 1²: 76.5 → 77.
      {"shadows 1", {0, 0, 0, 255}, shadows, {77, 77, 77, 255}},
      // Red gains 0.15 (38.25), blue loses it.
      {"temperature 1", {100, 100, 100, 255}, warm, {138, 100, 62, 255}},
      {"transparent pixel", {9, 9, 9, 0}, flat, {9, 9, 9, 0}},
      {"trailing bytes", {0, 0, 0, 255, 7, 7}, shadows, {77, 77, 77, 255, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filtered(c.in, c.filters), c.out);
  }
}

TEST(ImageFilters, KeysInThousandths) {
  doc::ImageFilters a;
  // 123.1 and 123.4 both round to 123, while 123.6 rounds to 124, so a and b share a key and c
  // does not.
  a.exposure = 0.1231f;
  doc::ImageFilters b;
  b.exposure = 0.1234f;
  doc::ImageFilters c;
  c.exposure = 0.1236f;
  EXPECT_EQ(filter_key(a)[0], 123);
  EXPECT_EQ(filter_key(a), filter_key(b));
  EXPECT_EQ(filter_key(c)[0], 124);
  doc::ImageFilters odd;
  odd.contrast = std::numeric_limits<float>::quiet_NaN();
  odd.saturation = 1e20f;
  odd.tint = -1e20f;
  odd.shadows = -0.0005f;  // halves go away from zero
  const auto key = filter_key(odd);
  // Indices follow the order in filter_key: contrast is 1, saturation 2, tint 4 and shadows 6.
  EXPECT_EQ(key[1], 0);
  EXPECT_EQ(key[2], std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(key[4], std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(key[6], -1);
  EXPECT_TRUE(has_filters(odd));
  EXPECT_FALSE(has_filters({}));
  // Needs its own value because odd has other nonzero filters. Its key is all zeros, like that of
  // neutral filters, yet has_filters still tells the two apart.
  doc::ImageFilters nan_only;
  nan_only.tint = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(has_filters(nan_only));
}

}  // namespace
}  // namespace sketvane::render
