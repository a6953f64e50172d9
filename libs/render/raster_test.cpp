#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

#include "geom/shapes.hpp"
#include "render/geometry.hpp"
#include "render/raster.hpp"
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

}  // namespace
}  // namespace sketvane::render
