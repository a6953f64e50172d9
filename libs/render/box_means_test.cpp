#include "render/box_means_p.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "render/effects.hpp"
#include "render/layer_test_support.hpp"

namespace sketvane::render {
namespace {

TEST(BoxMeans, TheIntegerReciprocalGivesTheFloatMeanOfEverySum) {
  for (std::uint32_t r = 1; r <= kLargestNarrowRadius; ++r) {
    const BoxReciprocal integer = box_reciprocal(r);
    ASSERT_NE(integer.multiplier, 0) << "no reciprocal for radius " << r;
    const float reciprocal = box_float_reciprocal(r);
    std::uint32_t wrong = 0;
    std::uint32_t first_wrong = 0;
    for (std::uint32_t s = 0; s <= 255 * (2 * r + 1); ++s) {
      if (integer_box_mean(s + integer.bias, integer) ==
          float_box_mean(static_cast<std::int32_t>(s), reciprocal))
        continue;
      if (wrong++ == 0) first_wrong = s;
    }
    EXPECT_EQ(wrong, 0u) << "radius " << r << ", first at the sum " << first_wrong;
  }
}

// Blocks of 8 × 8 pixels, each noise, all 255, all 0 or a ramp: sums at
// both ends of their range, and steps between them, in every channel.
PixelBuffer blocks(std::uint32_t w, std::uint32_t h, std::mt19937& random) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  const std::uint32_t across = (w + 7) / 8;
  std::vector<std::uint32_t> kinds(std::size_t{across} * ((h + 7) / 8));
  for (std::uint32_t& k : kinds) k = random() % 4;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 4; ++c) {
        const std::uint32_t kind = kinds[std::size_t{y / 8} * across + x / 8];
        const std::uint32_t value = kind == 0   ? random() % 256
                                    : kind == 1 ? 255
                                    : kind == 2 ? 0
                                                : (x * 9 + y + c * 50) % 256;
        b.pixels[(std::size_t{y} * w + x) * 4 + c] = static_cast<std::uint8_t>(value);
      }
  return b;
}

// Every integer kernel this processor runs, over random pictures and
// radii, against the plain float means: the same bytes. The sides cover
// vector steps with and without a tail, and pictures shorter than the
// radii; sigmas reach radii of 127, where the sums are largest, and past
// it, where both ways take the float means of 32-bit sums.
TEST(BoxMeans, EveryIntegerKernelBlursAsTheFloatMeans) {
  std::vector<BoxMeans> kernels;
  for (const BoxMeans means : {BoxMeans::IntegerAvx2, BoxMeans::IntegerAvx512})
    if (runs_box_means(means)) kernels.push_back(means);
  if (kernels.empty()) GTEST_SKIP() << "this processor has neither vector unit; blurs take the float means";
  std::mt19937 random(76);
  struct Case {
    PixelBuffer picture;
    double sigma;
  };
  std::vector<Case> cases;
  PixelBuffer white = *PixelBuffer::make(300, 290);
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  cases.push_back({white, 127});
  cases.push_back({white, 126.5});
  for (int i = 0; i < 24; ++i) {
    const std::uint32_t w = 1 + random() % 260;
    const std::uint32_t h = 1 + random() % 200;
    // Log-uniform from 0.5 to 160.
    const double sigma = 0.5 * std::pow(320.0, std::uniform_real_distribution<double>(0, 1)(random));
    cases.push_back({blocks(w, h, random), sigma});
  }
  for (const Case& c : cases) {
    PixelBuffer plain = c.picture;
    blur_by(plain, c.sigma, BoxMeans::Float);
    for (const BoxMeans means : kernels) {
      PixelBuffer fast = c.picture;
      blur_by(fast, c.sigma, means);
      EXPECT_EQ(testing::differences(plain, fast), "")
          << c.picture.width << "×" << c.picture.height << " at sigma " << c.sigma << ", kernel "
          << static_cast<int>(means);
    }
  }
}

}  // namespace
}  // namespace sketvane::render
