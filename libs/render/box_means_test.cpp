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
// vector steps with and without a tail, every tail of rows up to 40
// pixels, and pictures shorter than the radii; sigmas reach radii of 127,
// where the sums are largest, and past it, where both ways take the float
// means of 32-bit sums.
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
  // Every width up to 40: rows shorter than a step of either kernel, and
  // every length of the part past the last whole step, which a whole step
  // ending at the row's end takes.
  for (std::uint32_t w = 1; w <= 40; ++w) cases.push_back({blocks(w, 6, random), 1.5});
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

// One pass down the columns by every integer kernel this processor runs,
// against sums taken row by row: every span of whole pixels up to five
// vector steps (a span shorter than a step is masked; the values past the
// last whole step are taken by a whole step ending at the span's end),
// odd and even counts of rows (which the kernels take four at a time),
// one row, rows near both edges, and radius 127 over 255s, where the sums
// are largest, with the rows starting at every place of whole pixels in a
// cache line (a span of four steps or more goes on from a whole step at
// its start to the first vector boundary, so every place meets every
// length of the last step). Each row is written only within its span and
// only the rows asked for.
TEST(BoxMeans, EveryIntegerKernelPassesDownTheColumnsAsTheTruncatedMeans) {
  std::vector<BoxMeans> kernels;
  for (const BoxMeans means : {BoxMeans::IntegerAvx2, BoxMeans::IntegerAvx512})
    if (runs_box_means(means)) kernels.push_back(means);
  if (kernels.empty()) GTEST_SKIP() << "this processor has neither vector unit";
  struct Case {
    std::size_t height, first, last;
    std::uint32_t r;
    bool full;  // every byte 255, else noise
  };
  const Case cases[] = {
      {9, 0, 9, 1, false},   {9, 2, 7, 2, false},      {9, 3, 4, 1, false},         {12, 0, 12, 30, false},
      {12, 5, 11, 4, false}, {300, 0, 300, 127, true}, {300, 100, 201, 127, false},
  };
  constexpr std::size_t kLongest = 320;
  constexpr std::size_t kStride = kLongest + 64;
  constexpr std::uint8_t kUntouched = 0xA5;
  std::mt19937 random(78);
  constexpr std::size_t kLine = 64;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> store(c.height * kStride + 2 * kLine);
    for (std::uint8_t& b : store) b = c.full ? 255 : static_cast<std::uint8_t>(random());
    const auto line_start = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(store.data()) % kLine);
    // The tall cases, which are about the sums, at a few places only.
    const std::size_t places_apart = c.height > 100 ? 20 : 4;
    for (std::size_t place = 0; place < kLine; place += places_apart) {
      const std::uint8_t* in = store.data() + line_start + place;
      const BoxReciprocal reciprocal = box_reciprocal(c.r);
      const std::uint32_t d = 2 * c.r + 1;
      // The window sums of every row, each added up on its own.
      std::vector<std::uint32_t> sums(c.height * kLongest);
      for (std::size_t y = 0; y < c.height; ++y)
        for (std::size_t k = y > c.r ? y - c.r : 0; k <= std::min(c.height - 1, y + c.r); ++k)
          for (std::size_t i = 0; i < kLongest; ++i) sums[y * kLongest + i] += in[k * kStride + i];
      auto sum = [&](std::size_t y, std::size_t i) { return sums[y * kLongest + i]; };
      for (std::size_t span = 4; span <= kLongest; span += 4)
        for (const BoxMeans means : kernels) {
          std::vector<std::uint16_t> acc(span);
          for (std::size_t i = 0; i < span; ++i)
            acc[i] = static_cast<std::uint16_t>(sum(c.first, i) + reciprocal.bias);
          const std::vector<std::uint8_t> zero(span, 0);
          std::vector<std::uint8_t> out((c.last - c.first) * kStride, kUntouched);
          integer_box_rows(means, {in, out.data(), kStride, c.height, c.first, c.last, c.r, zero.data()},
                           span, reciprocal, acc.data());
          std::size_t wrong = 0;
          std::string first_wrong;
          for (std::size_t y = c.first; y < c.last; ++y)
            for (std::size_t i = 0; i < kStride; ++i) {
              const std::uint32_t expected = i < span ? sum(y, i) / d : kUntouched;
              const std::uint8_t got = out[(y - c.first) * kStride + i];
              if (got == expected) continue;
              if (wrong++ == 0)
                first_wrong = "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
                              std::to_string(got) + " for " + std::to_string(expected);
            }
          EXPECT_EQ(wrong, 0u) << "kernel " << static_cast<int>(means) << ", span " << span << ", rows "
                               << c.first << "-" << c.last << " of " << c.height << ", radius " << c.r
                               << ", at byte " << place << " of a line, " << first_wrong;
        }
    }
  }
}

// The three passes down the columns in one walk, against the three passes
// added up row by row: every span of whole pixels up to five vectors and
// a bit (shorter than a vector, masked; past the last pair or vector of
// them, a vector ending at the span's end), windows cut from the rows
// (each pass working out only the rows the next reads), pictures shorter
// than the radii, and radius 127 over 255s, where the sums are largest.
// Only the window's rows are written, and within the span. Passes it has
// no walk for are refused, having done nothing.
TEST(BoxMeans, ThreePassesInOneWalkAreThoseOneAfterAnother) {
  if (!runs_box_means(BoxMeans::IntegerAvx512)) GTEST_SKIP() << "this processor has no wide vector unit";
  struct Case {
    std::size_t height, top, bottom;  // the window: rows top … bottom − 1
    std::array<std::uint32_t, 3> radii;
    bool full;  // every byte 255, else noise
  };
  const Case cases[] = {
      {40, 0, 40, {3, 3, 4}, false},        {40, 11, 23, {2, 5, 1}, false}, {9, 0, 9, {6, 6, 7}, false},
      {12, 4, 5, {1, 9, 2}, false},         {1, 0, 1, {2, 2, 2}, false},    {70, 30, 69, {19, 19, 20}, false},
      {300, 0, 300, {127, 127, 127}, true},
  };
  constexpr std::size_t kLongest = 336;
  constexpr std::size_t kStride = kLongest + 64;
  constexpr std::uint8_t kUntouched = 0xA5;
  std::mt19937 random(79);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> in(c.height * kStride);
    for (std::uint8_t& b : in) b = c.full ? 255 : static_cast<std::uint8_t>(random());
    // Each pass over every row, as the plain sums give it.
    std::vector<std::uint32_t> pass(in.begin(), in.end());
    for (const std::uint32_t r : c.radii) {
      std::vector<std::uint32_t> next(pass.size());
      for (std::size_t y = 0; y < c.height; ++y)
        for (std::size_t i = 0; i < kStride; ++i) {
          std::uint32_t sum = 0;
          for (std::size_t k = y > r ? y - r : 0; k <= std::min(c.height - 1, y + r); ++k)
            sum += pass[k * kStride + i];
          next[y * kStride + i] = sum / (2 * r + 1);
        }
      pass = std::move(next);
    }
    const std::size_t r2 = c.radii[2], r12 = c.radii[1] + r2;
    const ColumnPasses passes{
        in.data(),
        nullptr,
        kStride,
        c.height,
        {c.top > r12 ? c.top - r12 : 0, c.top > r2 ? c.top - r2 : 0, c.top},
        {std::min(c.height, c.bottom + r12), std::min(c.height, c.bottom + r2), c.bottom},
        c.radii};
    const std::size_t rows = c.bottom - c.top;
    for (std::size_t span = 4; span <= kLongest; span += c.height > 100 ? 28 : 4) {
      std::vector<std::uint8_t> out(rows * kStride, kUntouched);
      ColumnPasses into = passes;
      into.out = out.data();
      ASSERT_TRUE(box_passes_down(BoxMeans::IntegerAvx512, into, span));
      std::size_t wrong = 0;
      std::string first_wrong;
      for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t i = 0; i < kStride; ++i) {
          const std::uint32_t expected = i < span ? pass[(c.top + y) * kStride + i] : kUntouched;
          const std::uint8_t got = out[y * kStride + i];
          if (got == expected) continue;
          if (wrong++ == 0)
            first_wrong = "row " + std::to_string(c.top + y) + " byte " + std::to_string(i) + ": " +
                          std::to_string(got) + " for " + std::to_string(expected);
        }
      EXPECT_EQ(wrong, 0u) << "span " << span << ", rows " << c.top << "-" << c.bottom << " of " << c.height
                           << ", " << first_wrong;
    }
  }
  // Refused: another unit's means, a radius the 16-bit sums do not take or
  // one of 0, no rows to work out, and a pass reading rows the one before
  // does not work out.
  std::vector<std::uint8_t> in(30 * kStride, 7);
  std::vector<std::uint8_t> out(30 * kStride, kUntouched);
  const ColumnPasses fine{in.data(), out.data(), kStride, 30, {0, 2, 4}, {30, 28, 26}, {2, 2, 2}};
  std::vector<std::pair<const char*, ColumnPasses>> refused;
  auto with = [&](const char* name, auto change) {
    ColumnPasses p = fine;
    change(p);
    refused.emplace_back(name, p);
  };
  with("radius 128", [](ColumnPasses& p) { p.radii[1] = 128; });
  with("radius 0", [](ColumnPasses& p) { p.radii[2] = 0; });
  with("no rows", [](ColumnPasses& p) { p.last[2] = p.first[2]; });
  with("rows past the picture", [](ColumnPasses& p) { p.last[0] = 31; });
  with("reads above the rows before", [](ColumnPasses& p) { p.first[0] = 1; });
  with("reads below the rows before", [](ColumnPasses& p) { p.last[0] = 29; });
  with("reads below the rows before, later", [](ColumnPasses& p) { p.last[1] = 27; });
  for (const auto& [name, p] : refused) EXPECT_FALSE(box_passes_down(BoxMeans::IntegerAvx512, p, 64)) << name;
  EXPECT_FALSE(box_passes_down(BoxMeans::IntegerAvx2, fine, 64));
  EXPECT_FALSE(box_passes_down(BoxMeans::Float, fine, 64));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == kUntouched; }));
  EXPECT_TRUE(box_passes_down(BoxMeans::IntegerAvx512, fine, 64));
}

}  // namespace
}  // namespace sketvane::render
