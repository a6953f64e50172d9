#include <gtest/gtest.h>

#include <algorithm>

#include "render/offscreen_pool_p.hpp"

namespace sketvane::render {
namespace {

// A kept store comes back cleared and sized to the new layer, whatever it
// held and however large it was; sizes make refuses are refused.
TEST(OffscreenPool, KeptStoresComeBackTransparent) {
  struct Case {
    const char* name;
    std::uint32_t kept_w, kept_h;
    std::uint64_t w, h;
    bool made;
  };
  const Case cases[] = {
      {"same size", 64, 32, 64, 32, true},
      {"smaller than the store", 300, 200, 17, 9, true},
      {"larger than every store", 8, 8, 500, 400, true},
      {"no width", 16, 16, 0, 10, false},
      {"too wide", 16, 16, kMaxRasterWidth, 1, false},
  };
  for (const Case& c : cases) {
    PixelBuffer used = *PixelBuffer::make(c.kept_w, c.kept_h);
    std::fill(used.pixels.begin(), used.pixels.end(), 0xab);
    keep_offscreen(std::move(used));
    const auto taken = take_offscreen(c.w, c.h);
    ASSERT_EQ(taken.has_value(), c.made) << c.name;
    if (!taken) continue;
    EXPECT_EQ(taken->width, c.w) << c.name;
    EXPECT_EQ(taken->height, c.h) << c.name;
    ASSERT_EQ(taken->pixels.size(), c.w * c.h * 4) << c.name;
    EXPECT_TRUE(std::all_of(taken->pixels.begin(), taken->pixels.end(), [](std::uint8_t v) { return v == 0; }))
        << c.name;
  }
}

}  // namespace
}  // namespace sketvane::render
