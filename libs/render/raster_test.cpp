#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

#include "geom/shapes.hpp"
#include "render/geometry.hpp"
#include "render/raster.hpp"
#include "render/raster_p.hpp"
#include "render/raster_path.hpp"

namespace sketvane::render {
namespace {

struct MaskRequest {
  std::uint32_t width;
  std::uint32_t height;
  RasterPath path;
  FillRule rule;
  geom::Transform transform;
  bool anti_alias;
  std::optional<CoverageMask> make() const { return path_mask(width, height, path, rule, transform, anti_alias); }
};

RasterPath star(double cx, double cy, double r) {
  geom::BezierPath p;
  for (int k = 0; k < 5; ++k) {
    const double a = k * 4 * std::numbers::pi / 5;
    const geom::Point at{cx + r * std::cos(a), cy + r * std::sin(a)};
    if (k == 0)
      p.move_to(at);
    else
      p.line_to(at);
  }
  p.close_path();
  return *to_raster_path(p);
}

// Masks take their bytes from a store the thread keeps from the mask
// before: one made right after a larger one, which left its store full of
// coverage, has the bytes of one made on a thread that has made none.
TEST(PathMask, SameBytesAfterALargerMaskOnTheThread) {
  const RasterPath full = *to_raster_path(rect_path({-5, -5, 905, 705}));
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 30, -20};
  struct Case {
    const char* name;
    MaskRequest before;
    MaskRequest mask;
  };
  const Case cases[] = {
      {"ellipse after a full rectangle",
       {900, 700, full, FillRule::NonZero, {}, true},
       {300, 200, *to_raster_path(geom::ellipse_path(280, 190, 0, 2 * std::numbers::pi, 0)), FillRule::NonZero,
        {1, 0, 0, 1, 10, 5}, true}},
      {"even-odd star, turned, after a full rectangle",
       {900, 700, full, FillRule::NonZero, {}, true},
       {500, 400, star(200, 200, 180), FillRule::EvenOdd, turned, true}},
      {"aliased star after the same size",
       {640, 480, full, FillRule::NonZero, {}, false},
       {640, 480, star(320, 240, 230), FillRule::NonZero, {}, false}},
      {"a mask larger than the one before",
       {200, 100, full, FillRule::NonZero, {}, true},
       {800, 600, star(400, 300, 290), FillRule::NonZero, {}, true}},
  };
  for (const Case& c : cases) {
    std::optional<CoverageMask> fresh;
    std::thread([&] { fresh = c.mask.make(); }).join();
    ASSERT_TRUE(c.before.make().has_value()) << c.name;
    const std::optional<CoverageMask> again = c.mask.make();
    ASSERT_TRUE(fresh && again) << c.name;
    EXPECT_TRUE(fresh->data == again->data) << c.name;
    // Both covered and uncovered pixels, so that left-over coverage shows.
    EXPECT_TRUE(std::count(fresh->data.begin(), fresh->data.end(), 0) > 0) << c.name;
    EXPECT_TRUE(std::count(fresh->data.begin(), fresh->data.end(), 255) > 0) << c.name;
  }
}

// A destination cut across a shape's rows (a band of the view, a piece of a
// pattern's tile, a layer cut to the pixels a request needs) gets the
// coverage the whole shape has in those rows. cairo's coverage of a sliver
// changes with where its surface ends: this spike, 1/64 px wide at its
// foot, came out fully opaque down rows of a tall mask and clear in a mask
// ending a few rows lower, before rows were scan converted in bands that go
// with the shape.
TEST(PathMask, RowsCutFromAShapeHaveTheWholeShapesCoverage) {
  geom::BezierPath spike;
  spike.move_to({14, 0.3});
  spike.line_to({14 + 1.0 / 128, 100.3});
  spike.line_to({14 - 1.0 / 128, 100.3});
  spike.close_path();
  const RasterPath spike_path = *to_raster_path(spike);
  // The same spike with 600 points along its foot: a path of many points
  // is banded in taller bands.
  geom::BezierPath many;
  many.move_to({14, 0.3});
  for (int i = 0; i <= 600; ++i) many.line_to({14 + (1 - i / 300.0) / 128, 100.3});
  many.close_path();
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 12.5, -6.2};
  struct Shape {
    const char* name;
    RasterPath path;
    geom::Transform transform;
  };
  const Shape shapes[] = {
      {"spike", spike_path, {}},
      {"spike scaled, at a fraction", spike_path, {1, 0, 0, 1.3, 0.5, 7.6}},
      {"spike of many points", *to_raster_path(many), {1, 0, 0, 1, 0, 0}},
      {"pentagram turned", star(20, 60, 55), turned},
      {"ellipse turned", *to_raster_path(geom::ellipse_path(30, 120, 0, 2 * std::numbers::pi, 0)), turned},
  };
  // The destination's rows [top, bottom) of the whole mask's.
  const std::pair<std::uint32_t, std::uint32_t> cuts[] = {{0, 5},   {0, 6},   {0, 30},  {0, 49},  {0, 50},
                                                          {1, 4},   {2, 51},  {20, 23}, {47, 90}, {60, 140},
                                                          {63, 66}, {64, 65}, {0, 139}, {99, 101}};
  constexpr std::uint32_t kWidth = 48;
  for (const Shape& shape : shapes) {
    const std::optional<CoverageMask> whole =
        path_mask(kWidth, 140, shape.path, FillRule::NonZero, shape.transform, true);
    ASSERT_TRUE(whole.has_value()) << shape.name;
    ASSERT_TRUE(std::any_of(whole->data.begin(), whole->data.end(), [](auto v) { return v != 0; }))
        << shape.name;
    for (const auto& [top, bottom] : cuts) {
      const geom::Transform moved =
          geom::affine_mul(geom::Transform{1, 0, 0, 1, 0, -double(top)}, shape.transform);
      const std::optional<CoverageMask> part =
          path_mask(kWidth, bottom - top, shape.path, FillRule::NonZero, moved, true);
      ASSERT_TRUE(part.has_value()) << shape.name;
      const auto first = whole->data.begin() + std::ptrdiff_t{top} * kWidth;
      EXPECT_TRUE(std::equal(part->data.begin(), part->data.end(), first))
          << shape.name << ", rows " << top << " to " << bottom;
    }
  }
}

// Coverage is worked out beyond a destination's sides and rows, in bytes
// that are never read: whatever the thread's kept store held there, the
// destination's pixels are those of a destination holding the whole shape.
TEST(PathMask, CutCoverageIsTheWholeShapesWhateverItsStoreHeld) {
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 12.5, -6.2};
  struct Shape {
    const char* name;
    RasterPath path;
    geom::Transform transform;
    bool stroke;
  };
  const Shape shapes[] = {
      {"ellipse turned", *to_raster_path(geom::ellipse_path(150, 90, 0, 2 * std::numbers::pi, 0)), turned, false},
      {"pentagram", star(80, 75, 70), {}, false},
      {"pentagram stroked", star(80, 75, 70), {1, 0, 0, 1, 0.5, 0.25}, true},
  };
  // The destinations' corners and sizes in the whole one's pixels.
  const std::array<std::uint32_t, 4> cuts[] = {{0, 0, 20, 20}, {40, 30, 50, 7}, {100, 90, 60, 69}, {3, 100, 157, 1}};
  constexpr std::uint32_t kWhole = 160;
  auto draw = [](const Shape& shape, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const geom::Transform moved = geom::affine_mul(geom::Transform{1, 0, 0, 1, -double(x), -double(y)}, shape.transform);
    if (!shape.stroke) return path_mask(w, h, shape.path, FillRule::NonZero, moved, true)->data;
    PixelBuffer buffer = *PixelBuffer::make(w, h);
    stroke_path_solid(buffer, shape.path, {1, 1, 1, 1}, 3.5, 4, moved);
    return buffer.pixels;
  };
  // A store large enough for every rectangle below is kept.
  ASSERT_TRUE(path_mask(1000, 1000, star(500, 500, 480), FillRule::NonZero, {}, true).has_value());
  for (const Shape& shape : shapes) {
    fill_kept_coverage(0);
    const auto whole = draw(shape, 0, 0, kWhole, kWhole);
    for (const std::uint8_t poison : {0xFF, 0x5A, 0x01}) {
      for (const auto& [x, y, w, h] : cuts) {
        fill_kept_coverage(poison);
        const auto part = draw(shape, x, y, w, h);
        const std::size_t pixel = part.size() / (std::size_t{w} * h);
        std::size_t differ = 0;
        for (std::uint32_t j = 0; j < h; ++j) {
          const auto from = whole.begin() + static_cast<std::ptrdiff_t>(((y + j) * std::size_t{kWhole} + x) * pixel);
          differ += !std::equal(from, from + std::ptrdiff_t(w * pixel),
                                part.begin() + static_cast<std::ptrdiff_t>(j * std::size_t{w} * pixel));
        }
        EXPECT_EQ(differ, 0u) << shape.name << ", poison " << int{poison} << ", at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace sketvane::render
