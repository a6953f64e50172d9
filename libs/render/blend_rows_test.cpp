#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "render/blend_rows_p.hpp"
#include "render/raster_p.hpp"

namespace sketvane::render {
namespace {

// Every operator blended here row by row gives pixman's composite of the
// same row: runs of every length with coverage clear, whole and between,
// over paint clear, opaque, premultiplied and not (whose colour exceeds its
// alpha, which pixman saturates) and destinations of any bytes; every paint
// alpha against every destination alpha; every coverage byte against every
// paint alpha; every coverage byte at every opacity; and, as pixman is given
// them as solid images (whose floats are not always those of the same
// bytes), one colour of every alpha through every coverage byte and one
// coverage byte throughout against every paint alpha.
TEST(BlendThroughCoverage, GivesPixmansBytes) {
  const RasterOp ops[] = {RasterOp::Plus,       RasterOp::Multiply,   RasterOp::Screen,    RasterOp::Overlay,
                          RasterOp::Darken,     RasterOp::Lighten,    RasterOp::HardLight, RasterOp::Difference,
                          RasterOp::Exclusion,  RasterOp::ColorDodge, RasterOp::ColorBurn, RasterOp::SoftLight,
                          RasterOp::Hue,        RasterOp::Saturation, RasterOp::Color,     RasterOp::Luminosity};
  std::mt19937 random(29);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
  // kind 0 clear, 1 opaque, 2 premultiplied, 3 any bytes.
  auto pixel = [&](int kind, std::uint32_t a) -> std::uint32_t {
    std::uint32_t p = a << 24;
    for (int c = 0; c < 3; ++c) p |= (kind == 3 ? byte() : (a ? byte() % (a + 1) : 0)) << (8 * c);
    return p;
  };
  auto any_pixel = [&](int kind) { return pixel(kind, kind == 0 ? 0 : kind == 1 ? 255 : byte()); };
  std::vector<std::uint8_t> every(256);
  for (std::uint32_t m = 0; m < 256; ++m) every[m] = static_cast<std::uint8_t>(m);
  for (const RasterOp op : ops) {
    ASSERT_TRUE(blends_row_by_row(op));
    const std::string name = "operator " + std::to_string(static_cast<int>(op));
    int changed = 0;
    auto check = [&](const std::vector<std::uint32_t>& paint, const std::vector<std::uint8_t>& coverage,
                     const std::vector<std::uint8_t>& dest, const std::string& what, std::uint8_t scale = 255,
                     unsigned given = 0) {
      std::vector<std::uint8_t> ours = dest;
      std::vector<std::uint8_t> library = dest;
      blend_through_coverage(op, paint.data(), coverage.data(), ours.data(), paint.size(), scale, given);
      blend_through_coverage_by_library(op, paint, coverage, library, scale, given);
      EXPECT_TRUE(ours == library) << name << ", " << what;
      changed += ours != dest;
    };
    for (int run = 0; run < 200; ++run) {
      const std::size_t n = 1 + random() % 70;
      const int paints = static_cast<int>(random() % 5);
      const int covers = static_cast<int>(random() % 4);
      std::vector<std::uint32_t> paint(n);
      std::vector<std::uint8_t> coverage(n);
      std::vector<std::uint8_t> dest(4 * n);
      for (std::size_t i = 0; i < n; ++i) {
        paint[i] = any_pixel(paints == 4 ? static_cast<int>(random() % 4) : paints);
        coverage[i] = covers == 0 ? 0 : covers == 1 ? 255 : covers == 2 && random() % 3 ? byte() : 255;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = any_pixel(static_cast<int>(random() % 4));
        for (int c = 0; c < 4; ++c) dest[4 * i + c] = static_cast<std::uint8_t>(d >> (8 * c));
      }
      check(paint, coverage, dest, "run " + std::to_string(run));
    }
    EXPECT_GT(changed, 100) << name;
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      std::vector<std::uint32_t> paint(256);
      std::vector<std::uint8_t> dest(4 * 256);
      for (std::uint32_t da = 0; da < 256; ++da) {
        paint[da] = pixel(sa % 2 ? 3 : 2, sa);
        const std::uint32_t d = pixel(da % 3 ? 2 : 3, da);
        for (int c = 0; c < 4; ++c) dest[4 * da + c] = static_cast<std::uint8_t>(d >> (8 * c));
      }
      check(paint, std::vector<std::uint8_t>(256, 255), dest, "paint alpha " + std::to_string(sa));
    }
    for (std::uint32_t m = 0; m < 256; ++m) {
      std::vector<std::uint32_t> paint;
      for (std::uint32_t a = 0; a < 256; ++a) paint.push_back(pixel(2, a));
      std::vector<std::uint8_t> dest(4 * paint.size());
      for (auto& d : dest) d = byte();
      check(paint, std::vector<std::uint8_t>(paint.size(), static_cast<std::uint8_t>(m)), dest,
            "coverage " + std::to_string(m) + " against every alpha");
    }
    for (std::uint32_t scale = 0; scale < 256; ++scale) {
      std::vector<std::uint32_t> paint(256);
      for (auto& p : paint) p = any_pixel(static_cast<int>(random() % 4));
      std::vector<std::uint8_t> dest(4 * paint.size());
      for (auto& d : dest) d = byte();
      check(paint, every, dest, "every coverage at opacity " + std::to_string(scale),
            static_cast<std::uint8_t>(scale));
    }
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      const std::vector<std::uint32_t> paint(256, pixel(2, sa));
      std::vector<std::uint8_t> dest(4 * 256);
      for (std::uint32_t da = 0; da < 256; ++da) {
        const std::uint32_t d = pixel(da % 3 ? 2 : 3, da);
        for (int c = 0; c < 4; ++c) dest[4 * da + c] = static_cast<std::uint8_t>(d >> (8 * c));
      }
      std::vector<std::uint8_t> coverage = every;
      std::shuffle(coverage.begin(), coverage.end(), random);
      check(paint, coverage, dest, "solid paint of alpha " + std::to_string(sa), 255, SolidPaint);
    }
    for (std::uint32_t m = 0; m < 256; ++m) {
      std::vector<std::uint32_t> paint;
      for (std::uint32_t a = 0; a < 256; ++a) paint.push_back(pixel(a % 2 ? 2 : 3, a));
      std::vector<std::uint8_t> dest(4 * paint.size());
      for (auto& d : dest) d = byte();
      check(paint, std::vector<std::uint8_t>(paint.size(), static_cast<std::uint8_t>(m)), dest,
            "uniform coverage " + std::to_string(m), 255, UniformCoverage);
    }
  }
}

}  // namespace
}  // namespace sketvane::render
