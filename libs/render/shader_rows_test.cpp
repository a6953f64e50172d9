// Gradients and sampled pictures worked out by ShaderRows against pixman's
// own sources, and whole fills against the fill pixman alone draws: the
// same bytes over many random paints.
#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <thread>

#include "geom/shapes.hpp"
#include "render/geometry.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"
#include "render/raster_p.hpp"
#include "render/raster_path.hpp"
#include "render/shader_rows_p.hpp"

namespace sketvane::render {
namespace {

using Random = std::mt19937;

double uniform(Random& random, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
std::uint32_t below(Random& random, std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); }

// Premultiplied pixels, a quarter opaque and some clear.
std::vector<std::uint32_t> random_pixels(Random& random, std::size_t count) {
  std::vector<std::uint32_t> out(count);
  for (std::uint32_t& p : out) {
    const std::uint32_t a = below(random, 4) == 0 ? 255 : below(random, 8) == 0 ? 0 : below(random, 256);
    p = below(random, a + 1) | below(random, a + 1) << 8 | below(random, a + 1) << 16 | a << 24;
  }
  return out;
}

// Stops as pixman takes them: sorted, often on the ends or on each other.
std::vector<pixman_gradient_stop_t> random_stops(Random& random) {
  std::vector<double> at(1 + below(random, 6));
  for (double& p : at) p = below(random, 3) == 0 ? below(random, 3) * 0.5 : uniform(random, 0, 1);
  std::sort(at.begin(), at.end());
  std::vector<pixman_gradient_stop_t> stops;
  for (double p : at) {
    auto channel = [&] { return static_cast<std::uint16_t>(below(random, 256) * 257); };
    stops.push_back({pixman_double_to_fixed(p), {channel(), channel(), channel(), channel()}});
  }
  return stops;
}

// An affine transform from destination pixels to source space: turned,
// sheared, scaled over four orders of magnitude, or only scaled or moved.
pixman_transform_t random_transform(Random& random, double scale, double reach) {
  pixman_f_transform f{};
  const double s = scale * std::pow(10.0, uniform(random, -2, 2));
  f.m[0][0] = uniform(random, -1, 1) * s;
  f.m[0][1] = uniform(random, -1, 1) * s;
  f.m[1][0] = uniform(random, -1, 1) * s;
  f.m[1][1] = uniform(random, -1, 1) * s;
  f.m[0][2] = uniform(random, -reach, reach);
  f.m[1][2] = uniform(random, -reach, reach);
  f.m[2][2] = 1;
  switch (below(random, 4)) {
    case 0:
      f.m[0][1] = f.m[1][0] = 0;
      break;
    case 1:
      f.m[0][0] = f.m[1][1] = 1;
      f.m[0][1] = f.m[1][0] = 0;
      f.m[0][2] = std::round(f.m[0][2] * 2) / 2;
      f.m[1][2] = std::round(f.m[1][2] * 2) / 2;
      break;
    default:
      break;
  }
  pixman_transform_t t;
  EXPECT_TRUE(pixman_transform_from_pixman_f_transform(&t, &f));
  return t;
}

struct PixmanDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, PixmanDeleter>;

// pixman's pixels of the source over the area, every row started at x0,
// or each column composited on its own (so each pixel is pixman's pixel of
// its own point, wherever a row starts).
std::vector<std::uint32_t> pixman_pixels(pixman_image_t* source, const SourceArea& area, bool columns = false) {
  const auto w = static_cast<std::uint32_t>(area.x1 - area.x0);
  const auto h = static_cast<std::uint32_t>(area.y1 - area.y0);
  std::vector<std::uint32_t> out(std::size_t{w} * h);
  const Image dest(pixman_image_create_bits(PIXMAN_a8b8g8r8, static_cast<int>(w), static_cast<int>(h), out.data(),
                                            static_cast<int>(w * 4)));
  const std::uint32_t step = columns ? 1 : w;
  for (std::uint32_t i = 0; i < w; i += step)
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest.get(), area.x0 + static_cast<std::int32_t>(i),
                             area.y0, 0, 0, static_cast<std::int32_t>(i), 0, static_cast<int>(step),
                             static_cast<int>(h));
  return out;
}

// The rows' pixels over the area, each row in two spans split at random,
// so that a span starting inside a row is checked too.
std::vector<std::uint32_t> row_pixels(const ShaderRows& rows, const SourceArea& area, Random& random) {
  const auto w = static_cast<std::uint32_t>(area.x1 - area.x0);
  std::vector<std::uint32_t> out(std::size_t{w} * static_cast<std::uint32_t>(area.y1 - area.y0));
  for (std::int32_t y = area.y0; y < area.y1; ++y) {
    std::uint32_t* row = out.data() + std::size_t{w} * static_cast<std::uint32_t>(y - area.y0);
    const auto split = static_cast<std::int32_t>(below(random, w + 1));
    rows.row(y, area.x0, area.x0 + split, row);
    rows.row(y, area.x0 + split, area.x1, row + split);
  }
  return out;
}

SourceArea random_area(Random& random) {
  const auto x = static_cast<std::int32_t>(below(random, 400)) - 100;
  const auto y = static_cast<std::int32_t>(below(random, 400)) - 100;
  return {x, y, x + 1 + static_cast<std::int32_t>(below(random, 96)),
          y + 1 + static_cast<std::int32_t>(below(random, 24))};
}

std::size_t mismatches(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(ShaderRows, GradientsAreThePixelsOfPixman) {
  Random random(72);
  for (const bool radial : {false, true}) {
    std::size_t pixels = 0;
    std::size_t wrong = 0;
    int refused = 0;
    for (int k = 0; k < 4500; ++k) {
      auto stops = random_stops(random);
      // A quarter of the gradients have their stops beyond both ends, so
      // that positions before the first one run far below zero.
      if (k % 4 == 3)
        for (pixman_gradient_stop_t& s : stops) s.x += s.x / 2 - pixman_fixed_1 / 4;
      // Gradient space is 256 across, so transforms around 256 / 100 span
      // the gradient over about a hundred pixels.
      const pixman_transform_t t = random_transform(random, kGradientLength / 100, 600);
      const SourceArea area = random_area(random);
      Image source;
      if (radial) {
        const pixman_point_fixed_t centre{0, 0};
        source.reset(pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_double_to_fixed(kGradientLength),
                                                         stops.data(), static_cast<int>(stops.size())));
      } else {
        const pixman_point_fixed_t p1{0, 0};
        const pixman_point_fixed_t p2{pixman_double_to_fixed(kGradientLength), 0};
        source.reset(pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size())));
      }
      pixman_image_set_transform(source.get(), &t);
      pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
      const auto rows = radial ? ShaderRows::radial(stops, t, area) : ShaderRows::linear(stops, t, area);
      // The steepest transforms reach beyond pixman's fixed point.
      if (!rows) {
        ++refused;
        continue;
      }
      // pixman's linear gradient rounds its steps from where a composite's
      // row starts; the rows give each pixel its own point's colour.
      const auto expected = pixman_pixels(source.get(), area, !radial);
      std::size_t bad = mismatches(row_pixels(*rows, area, random), expected);
      EXPECT_EQ(bad, 0u) << (radial ? "radial " : "linear ") << k;
      // With room for too few colours, the linear gradient's pixels are
      // picked from pixman's rows at whole shifts of position and the
      // radial one is none; the second time their stops are drawn so,
      // both are looked up in their whole table.
      for (const char* way : {"picked", "whole table"}) {
        const auto small = radial ? ShaderRows::radial(stops, t, area, 1) : ShaderRows::linear(stops, t, area, 1);
        if (radial && way[0] == 'p') continue;
        ASSERT_TRUE(small) << k;
        const std::size_t wrong_small = mismatches(row_pixels(*small, area, random), expected);
        EXPECT_EQ(wrong_small, 0u) << (radial ? "radial " : "linear ") << way << " " << k;
        bad += wrong_small;
      }
      pixels += expected.size();
      wrong += bad;
    }
    EXPECT_GT(pixels, 2'500'000u);
    EXPECT_EQ(wrong, 0u);
    EXPECT_LT(refused, 450);
  }
}

TEST(ShaderRows, PicturesAreThePixelsOfPixman) {
  Random random(73);
  std::size_t pixels = 0;
  int refused = 0;
  for (int k = 0; k < 6000; ++k) {
    const bool repeat = k % 2 != 0;
    const bool bilinear = k / 2 % 2 != 0;
    const std::uint32_t w = 1 + below(random, k % 7 == 0 ? 3 : 40);
    const std::uint32_t h = 1 + below(random, k % 5 == 0 ? 3 : 40);
    PixelBuffer picture = *PixelBuffer::make(w, h);
    const auto values = random_pixels(random, std::size_t{w} * h);
    std::memcpy(picture.pixels.data(), values.data(), picture.pixels.size());
    const pixman_transform_t t = random_transform(random, 1, 300);
    const SourceArea area = random_area(random);
    const Image source(pixman_image_create_bits(PIXMAN_a8b8g8r8, static_cast<int>(w), static_cast<int>(h),
                                                reinterpret_cast<std::uint32_t*>(picture.pixels.data()),
                                                static_cast<int>(w * 4)));
    pixman_image_set_transform(source.get(), &t);
    pixman_image_set_repeat(source.get(), repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
    pixman_image_set_filter(source.get(), bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    const auto rows = ShaderRows::image(picture, repeat, bilinear, t, area);
    if (!rows) {
      ++refused;
      continue;
    }
    const auto expected = pixman_pixels(source.get(), area);
    EXPECT_EQ(mismatches(row_pixels(*rows, area, random), expected), 0u)
        << k << (repeat ? " repeat" : " pad") << (bilinear ? " bilinear" : " nearest") << " " << w << "x" << h;
    pixels += expected.size();
  }
  EXPECT_GT(pixels, 3'000'000u);
  EXPECT_LT(refused, 600);
}

// Stops of every kind a gradient's colour table is walked over: one to
// twelve, sorted or in any order, on the ends, on each other or a few units
// apart, beyond both ends, and channels of any 16 bits.
std::vector<pixman_gradient_stop_t> walker_stops(Random& random) {
  const auto n = 1 + below(random, below(random, 4) == 0 ? 12 : 5);
  std::vector<pixman_fixed_t> at(n);
  for (pixman_fixed_t& x : at) {
    switch (below(random, 5)) {
      case 0:
        x = static_cast<pixman_fixed_t>(below(random, 3) * (pixman_fixed_1 / 2));
        break;
      case 1:
        x = static_cast<pixman_fixed_t>(below(random, 3 * pixman_fixed_1)) - pixman_fixed_1;
        break;
      default:
        x = static_cast<pixman_fixed_t>(below(random, pixman_fixed_1 + 1));
        break;
    }
  }
  if (below(random, 5) != 0) std::sort(at.begin(), at.end());
  // Neighbours on each other or a few units apart (runs of a position or
  // two between stops), or all of them so.
  const bool dense = below(random, 4) == 0;
  for (std::size_t i = 1; i < n; ++i)
    if (dense || below(random, 6) == 0) at[i] = at[i - 1] + static_cast<pixman_fixed_t>(below(random, 6));
  const bool bytes = below(random, 2) == 0;
  auto channel = [&] {
    return static_cast<std::uint16_t>(bytes ? below(random, 256) * 257 : below(random, 0x10000));
  };
  std::vector<pixman_gradient_stop_t> stops;
  for (const pixman_fixed_t x : at) stops.push_back({x, {channel(), channel(), channel(), channel()}});
  return stops;
}

// The walker's colour table against pixman's own gradient, byte for byte,
// from positions before the first stop to beyond the last, from one
// colour to whole tables of the gradient's every position.
TEST(GradientColours, AreThoseOfPixman) {
  Random random(85);
  std::size_t colours = 0;
  std::size_t wrong = 0;
  for (int k = 0; k < 3000; ++k) {
    const auto stops = walker_stops(random);
    const std::int64_t lowest =
        static_cast<std::int64_t>(below(random, 5 * pixman_fixed_1)) - 2 * pixman_fixed_1;
    const std::int64_t count = below(random, 20) == 0 ? 3 * pixman_fixed_1 / 2 : 1 + below(random, 3000);
    const auto ours = gradient_colours(stops, lowest, count);
    const auto theirs = gradient_colours_by_library(stops, lowest, count);
    ASSERT_EQ(ours.size(), theirs.size()) << k;
    ASSERT_GE(ours.size(), static_cast<std::size_t>(count)) << k;
    const std::size_t bad = mismatches(ours, theirs);
    EXPECT_EQ(bad, 0u) << k << ": " << stops.size() << " stops, from " << lowest << ", " << count;
    colours += ours.size();
    wrong += bad;
  }
  EXPECT_GT(colours, 10'000'000u);
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(gradient_colours({}, 0, 10).empty());
}

// The sweep's colour index two and eight points at a time against one at a
// time: the origin, both zeros, the axes and diagonals on every side,
// points just off them, the turn's start from either side, tiny and huge
// coordinates, random ones and ones on the roundings between two colours;
// each point in every lane.
TEST(ShaderRows, SweepIndexLanesMatchOneAtATime) {
  std::vector<std::pair<double, double>> points = {
      {0, 0},        {-0.0, 0},      {0, -0.0},     {-0.0, -0.0},  {1, 0},         {-1, 0},      {0, 1},
      {0, -1},       {1, 1},         {-1, 1},       {1, -1},       {-1, -1},       {3, 3},       {1e-300, 1},
      {-1e-300, 1},  {1e-300, -1},   {-1e-300, -1}, {1, 1e-300},   {1, -1e-300},   {-1, 1e-300}, {1e300, 1e300},
      {-1e300, 2e300}, {5e-324, 0},  {0, 5e-324},   {1e9, -3e-9},  {-7.25, 7.25},  {2, 2.0000000000000004}};
  std::mt19937 random(11);
  std::uniform_real_distribution<double> near(-50, 50);
  for (int i = 0; i < 20000; ++i) points.emplace_back(near(random), near(random));
  // The last point of each colour and the first of the next along circles
  // of a few radii, found by halving: there an operation rounded otherwise
  // moves the index.
  for (const double radius : {1.0, 37.0}) {
    const auto at = [&](double turn) { return std::pair{radius * std::cos(turn), radius * std::sin(turn)}; };
    const auto index = [&](double turn) {
      const auto [x, y] = at(turn);
      return sweep_index(y, x);
    };
    const double step = 2 * std::numbers::pi / ShaderRows::kSweepSteps;
    for (std::int64_t n = 0; n + 1 < ShaderRows::kSweepSteps; ++n) {
      double below = (static_cast<double>(n) + 0.2) * step;
      double above = (static_cast<double>(n) + 0.8) * step;
      if (index(below) == index(above)) continue;
      for (int k = 0; k < 60; ++k) {
        const double middle = (below + above) / 2;
        (index(middle) == index(below) ? below : above) = middle;
      }
      points.push_back(at(below));
      points.push_back(at(above));
    }
  }
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& [x0, y0] = points[i];
    const auto& [x1, y1] = points[(i + 1) % points.size()];
    const double xs[2] = {x0, x1};
    const double ys[2] = {y0, y1};
    std::int32_t indexes[2];
    sweep_index_lanes(ys, xs, indexes);
    wrong += indexes[0] != sweep_index(y0, x0);
    wrong += indexes[1] != sweep_index(y1, x1);
  }
  EXPECT_EQ(wrong, 0u);
  if (!has_wide_double_lanes()) GTEST_SKIP() << "no AVX-512 here for the eight lanes";
  std::size_t wrong_of_eight = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double xs[8];
    double ys[8];
    for (std::size_t k = 0; k < 8; ++k) std::tie(xs[k], ys[k]) = points[(i + k) % points.size()];
    std::int32_t indexes[8];
    sweep_index_eights(ys, xs, indexes);
    for (std::size_t k = 0; k < 8; ++k) wrong_of_eight += indexes[k] != sweep_index(ys[k], xs[k]);
  }
  EXPECT_EQ(wrong_of_eight, 0u);
}

TEST(ShaderRows, RefusesCoordinatesBeyondPixmansFixedPoint) {
  const std::vector<pixman_gradient_stop_t> stops{{0, {0, 0, 0, 0xffff}}, {pixman_fixed_1, {0xffff, 0, 0, 0xffff}}};
  const PixelBuffer picture = *PixelBuffer::make(4, 4);
  struct Case {
    const char* name;
    double scale;
    double offset;
    bool made;
  };
  const Case cases[] = {
      {"near", 1, 1000, true},
      {"far offset", 1, 32760, false},
      {"steep", 3000, 0, false},
  };
  for (const Case& c : cases) {
    pixman_f_transform f{};
    f.m[0][0] = f.m[1][1] = c.scale;
    f.m[0][2] = f.m[1][2] = c.offset;
    f.m[2][2] = 1;
    pixman_transform_t t;
    ASSERT_TRUE(pixman_transform_from_pixman_f_transform(&t, &f)) << c.name;
    const SourceArea area{0, 0, 20, 20};
    EXPECT_EQ(ShaderRows::linear(stops, t, area).has_value(), c.made) << c.name;
    EXPECT_EQ(ShaderRows::radial(stops, t, area).has_value(), c.made) << c.name;
    EXPECT_EQ(ShaderRows::image(picture, true, true, t, area).has_value(), c.made) << c.name;
  }
}

RasterPath raster(const geom::BezierPath& path) { return *to_raster_path(path); }

PixelBuffer random_buffer(Random& random, std::uint32_t w, std::uint32_t h) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  const auto values = random_pixels(random, std::size_t{w} * h);
  std::memcpy(b.pixels.data(), values.data(), b.pixels.size());
  return b;
}

// Every operator over every kind of paint, through shapes that leave much
// of their box uncovered, with and without a clip, on buffers large enough
// to be split over the pool: the fill gives the library fill's bytes.
TEST(FillPath, GivesTheBytesOfTheLibraryFill) {
  Random random(74);
  constexpr std::uint32_t kW = 420, kH = 300;
  geom::BezierPath star;
  for (int k = 0; k < 10; ++k) {
    const double r = k % 2 ? 40 : 150;
    const double a = k * std::numbers::pi / 5;
    const geom::Point at{r * std::cos(a), r * std::sin(a)};
    if (k == 0)
      star.move_to(at);
    else
      star.line_to(at);
  }
  star.close_path();
  const RasterPath shapes[] = {raster(star), raster(geom::ellipse_path(260, 180, 0, 2 * std::numbers::pi, 0)),
                               raster(rect_path({0, 0, 230, 140}))};
  const geom::Transform places[] = {{1, 0, 0, 1, 200, 150}, {0.8, 0.6, -0.6, 0.8, 90, 40},
                                    {1.3, 0, 0.4, 1.1, -60, -30}};
  const auto picture = std::make_shared<const PixelBuffer>(random_buffer(random, 37, 23));
  const std::vector<ShaderStop> stops{{0, {1, 0, 0, 1}}, {0.3f, {0, 1, 0, 0.4f}}, {0.3f, {1, 1, 0, 1}}, {1, {0, 0, 1, 0.8f}}};
  const Shader shaders[] = {
      SolidShader{{0.2f, 0.6f, 0.9f, 0.7f}},
      LinearShader{stops, {180, 40, -40, 150, 30, 20}},
      RadialShader{stops, {120, 30, -50, 90, 10, 5}},
      AngularShader{stops, {100, 0, 0, 100, 0, 0}},
      ImageShader{picture, true, Sampling::Bilinear, 0.8f, {3.3, 0.4, -0.2, 2.9, 7, 5}},
      ImageShader{picture, false, Sampling::Bicubic, 1, {4, 0, 0, 4, -9, 3}},
      ImageShader{picture, true, Sampling::Nearest, 1, {2.5, 0.5, 0, 2, 1, 1}},
      // Far beyond pixman's fixed point: the fill falls back to pixman's
      // own source and still gives its bytes.
      LinearShader{stops, {1e-4, 0, 0, 1e-4, 0, 0}},
  };
  CoverageMask clip{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH)};
  for (std::size_t i = 0; i < clip.data.size(); ++i)
    clip.data[i] = static_cast<std::uint8_t>((i % kW) / 30 % 3 == 0 ? 0 : (i * 7) % 256);
  const RasterOp ops[] = {RasterOp::SourceOver, RasterOp::Source,     RasterOp::Clear,     RasterOp::Darken,
                          RasterOp::Multiply,   RasterOp::ColorBurn,  RasterOp::Lighten,   RasterOp::Screen,
                          RasterOp::Plus,       RasterOp::ColorDodge, RasterOp::Overlay,   RasterOp::SoftLight,
                          RasterOp::HardLight,  RasterOp::Difference, RasterOp::Exclusion, RasterOp::Hue,
                          RasterOp::Saturation, RasterOp::Color,      RasterOp::Luminosity};
  int n = 0;
  for (const RasterOp op : ops) {
    for (const Shader& shader : shaders) {
      const RasterPath& shape = shapes[n % 3];
      const geom::Transform& place = places[n / 3 % 3];
      const CoverageMask* c = n % 4 == 0 ? &clip : nullptr;
      const PixelBuffer start = random_buffer(random, kW, kH);
      PixelBuffer library = start;
      PixelBuffer fill = start;
      fill_path_by_library(library, shape, shader, op, FillRule::NonZero, place, c);
      fill_path(fill, shape, shader, op, FillRule::NonZero, place, c);
      EXPECT_EQ(fill.pixels, library.pixels) << "op " << static_cast<int>(op) << " shader " << shader.index()
                                             << " case " << n;
      ++n;
    }
  }
}

// Sweeps of random stops under the separable float modes, which take the
// sweep's rows over the coverage alone: the library fill's bytes, through
// shapes turned and scaled over destinations of any bytes.
TEST(FillPath, SweepsUnderTheFloatModesGiveTheBytesOfTheLibraryFill) {
  Random random(86);
  constexpr std::uint32_t kW = 160, kH = 120;
  const RasterPath shape = raster(geom::ellipse_path(70, 50, 0, 2 * std::numbers::pi, 0));
  for (const RasterOp op : {RasterOp::ColorDodge, RasterOp::ColorBurn, RasterOp::SoftLight}) {
    for (int k = 0; k < 12; ++k) {
      std::vector<ShaderStop> stops;
      for (std::uint32_t n = 1 + below(random, 4), i = 0; i < n; ++i) {
        auto unit = [&] { return static_cast<float>(below(random, 256)) / 255; };
        stops.push_back({static_cast<float>(i) / static_cast<float>(n), {unit(), unit(), unit(), unit()}});
      }
      const double a = uniform(random, 0, 2 * std::numbers::pi);
      const double scale = uniform(random, 20, 120);
      const AngularShader sweep{stops, {scale * std::cos(a), scale * std::sin(a), -scale * std::sin(a),
                                        scale * std::cos(a), uniform(random, -20, 20), uniform(random, -20, 20)}};
      const geom::Transform place{1, 0, 0, 1, uniform(random, 40, 120), uniform(random, 30, 90)};
      const PixelBuffer start = random_buffer(random, kW, kH);
      PixelBuffer library = start;
      PixelBuffer fill = start;
      fill_path_by_library(library, shape, sweep, op, FillRule::NonZero, place, nullptr);
      fill_path(fill, shape, sweep, op, FillRule::NonZero, place, nullptr);
      EXPECT_EQ(fill.pixels, library.pixels) << "op " << static_cast<int>(op) << " case " << k;
    }
  }
}

// The four HSL modes through a clip with empty stripes, over paints whose
// pixman sources skip the pixels the clip leaves out: those pixels keep the
// destination's bytes, and the fill on one thread gives the bytes of the
// fill split over eight.
TEST(FillPath, HslModesLeaveUncoveredPixelsWhateverTheThreads) {
  Random random(91);
  constexpr std::uint32_t kW = 400, kH = 330;
  const RasterPath shape = raster(geom::ellipse_path(380, 310, 0, 2 * std::numbers::pi, 0));
  const geom::Transform place{1, 0, 0, 1, 10, 10};
  const auto picture = std::make_shared<const PixelBuffer>(random_buffer(random, 37, 23));
  const std::vector<ShaderStop> stops{{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0.4f}}, {1, {0, 0, 1, 0.8f}}};
  const Shader shaders[] = {
      ImageShader{picture, true, Sampling::Bilinear, 1, {3.3, 0.4, -0.2, 2.9, 7, 5}},
      ImageShader{picture, false, Sampling::Nearest, 0.8f, {2.5, 0.5, 0, 2, 1, 1}},
      LinearShader{stops, {180, 40, -40, 150, 30, 20}},
      RadialShader{stops, {120, 30, -50, 90, 10, 5}},
  };
  CoverageMask clip{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH)};
  for (std::size_t i = 0; i < clip.data.size(); ++i)
    clip.data[i] = static_cast<std::uint8_t>(i % 7 == 0 || (i / kW) % 5 == 0 ? 0 : 1 + (i * 13) % 255);
  const PixelBuffer start = random_buffer(random, kW, kH);
  for (const RasterOp op : {RasterOp::Hue, RasterOp::Saturation, RasterOp::Color, RasterOp::Luminosity}) {
    for (std::size_t k = 0; k < std::size(shaders); ++k) {
      PixelBuffer alone = start;
      PixelBuffer split = start;
      tbb::task_arena(1).execute(
          [&] { fill_path(alone, shape, shaders[k], op, FillRule::NonZero, place, &clip); });
      tbb::task_arena(8).execute(
          [&] { fill_path(split, shape, shaders[k], op, FillRule::NonZero, place, &clip); });
      EXPECT_EQ(alone.pixels, split.pixels) << "op " << static_cast<int>(op) << " shader " << k;
      std::size_t changed = 0;
      for (std::size_t i = 0; i < clip.data.size(); ++i)
        changed += clip.data[i] == 0 && std::memcmp(&alone.pixels[i * 4], &start.pixels[i * 4], 4) != 0;
      EXPECT_EQ(changed, 0u) << "op " << static_cast<int>(op) << " shader " << k;
    }
  }
}

// A w × h bow: a path that crosses itself.
RasterPath bow_path(double w, double h) {
  geom::BezierPath crossing;
  crossing.move_to({0, 0});
  crossing.line_to({w, h});
  crossing.line_to({w, 0});
  crossing.line_to({0, h});
  crossing.close_path();
  return raster(crossing);
}

// A fill whose coverage was worked out ahead on another thread only blends
// through it: the bytes of working it out at once, for every paint, clip
// and operator. Coverage worked out for another path, rule, transform or
// buffer size is not taken; that for the very fill is.
TEST(FillPath, ThroughCoverageWorkedOutAheadGivesTheBytesOfWorkingItOut) {
  Random random(78);
  constexpr std::uint32_t kW = 360, kH = 260;
  const RasterPath ellipse = raster(geom::ellipse_path(300, 200, 0, 2 * std::numbers::pi, 0));
  // Wider than the buffer beyond the spare its coverage is worked out in.
  const RasterPath wide = raster(rect_path({-3000, 20, 5200, 90}));
  const RasterPath bow = bow_path(220, 180);
  const geom::Transform turned{0.8, 0.6, -0.6, 0.8, 120, -30};
  const geom::Transform moved{1, 0, 0, 1, 20.5, 10.25};
  const auto picture = std::make_shared<const PixelBuffer>(random_buffer(random, 29, 17));
  const std::vector<ShaderStop> stops{{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0.4f}}, {1, {0, 0, 1, 0.8f}}};
  const Shader solid = SolidShader{{0.3f, 0.5f, 0.9f, 0.6f}};
  const Shader linear = LinearShader{stops, {200, 30, -30, 160, 40, 20}};
  const Shader image = ImageShader{picture, true, Sampling::Bilinear, 0.7f, {3, 0.5, -0.3, 2.5, 4, 6}};
  CoverageMask clip{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH)};
  for (std::size_t i = 0; i < clip.data.size(); ++i) clip.data[i] = static_cast<std::uint8_t>((i * 13) % 256);
  struct Ahead {
    const RasterPath* path;
    FillRule rule;
    geom::Transform transform;
    std::uint32_t width;
    std::uint32_t height;
  };
  struct Case {
    const char* name;
    const RasterPath* path;
    FillRule rule;
    geom::Transform transform;
    const Shader* shader;
    RasterOp op;
    const CoverageMask* clip;
    Ahead ahead;
  };
  const Case cases[] = {
      {"ellipse, turned", &ellipse, FillRule::NonZero, turned, &solid, RasterOp::SourceOver, nullptr,
       {&ellipse, FillRule::NonZero, turned, kW, kH}},
      {"ellipse, gradient through a clip", &ellipse, FillRule::NonZero, moved, &linear, RasterOp::Multiply, &clip,
       {&ellipse, FillRule::NonZero, moved, kW, kH}},
      {"crossing path, even-odd, picture", &bow, FillRule::EvenOdd, turned, &image, RasterOp::SourceOver, nullptr,
       {&bow, FillRule::EvenOdd, turned, kW, kH}},
      {"wider than the spare, cleared", &wide, FillRule::NonZero, turned, &solid, RasterOp::Clear, nullptr,
       {&wide, FillRule::NonZero, turned, kW, kH}},
      {"not taken: another transform", &ellipse, FillRule::NonZero, turned, &solid, RasterOp::SourceOver, nullptr,
       {&ellipse, FillRule::NonZero, moved, kW, kH}},
      {"not taken: another rule", &bow, FillRule::NonZero, moved, &linear, RasterOp::Screen, nullptr,
       {&bow, FillRule::EvenOdd, moved, kW, kH}},
      {"not taken: another buffer size", &bow, FillRule::NonZero, moved, &solid, RasterOp::SourceOver, &clip,
       {&bow, FillRule::NonZero, moved, kW - 40, kH}},
      {"not taken: another path", &ellipse, FillRule::NonZero, moved, &image, RasterOp::SourceOver, nullptr,
       {&bow, FillRule::NonZero, moved, kW, kH}},
  };
  for (const Case& c : cases) {
    std::vector<PreparedCoverage> given;
    std::thread([&] {
      given.push_back(prepare_coverage(*c.ahead.path, c.ahead.rule, c.ahead.transform, c.ahead.width, c.ahead.height));
    }).join();
    const PixelBuffer start = random_buffer(random, kW, kH);
    PixelBuffer plain = start;
    PixelBuffer through = start;
    fill_path(plain, *c.path, *c.shader, c.op, c.rule, c.transform, c.clip);
    {
      const CoverageGiven scope(&given);
      fill_path(through, *c.path, *c.shader, c.op, c.rule, c.transform, c.clip);
    }
    EXPECT_EQ(through.pixels, plain.pixels) << c.name;
    EXPECT_NE(plain.pixels, start.pixels) << c.name;
  }
  // A shape's coverage given is blended through by each of its paints in
  // turn; a paint that scales it (a picture's opacity) or clips it does so
  // for itself alone, and the paints after it get the coverage as given.
  {
    const std::vector<PreparedCoverage> once{prepare_coverage(ellipse, FillRule::NonZero, turned, kW, kH)};
    struct Paint {
      const Shader* shader;
      const CoverageMask* clip;
    };
    const Paint paints[] = {{&image, nullptr}, {&solid, nullptr}, {&linear, &clip}, {&solid, nullptr}, {&image, nullptr}};
    const PixelBuffer start = random_buffer(random, kW, kH);
    PixelBuffer plain = start;
    PixelBuffer through = start;
    for (const Paint& p : paints) fill_path(plain, ellipse, *p.shader, RasterOp::SourceOver, FillRule::NonZero, turned, p.clip);
    {
      const CoverageGiven scope(&once);
      for (const Paint& p : paints)
        fill_path(through, ellipse, *p.shader, RasterOp::SourceOver, FillRule::NonZero, turned, p.clip);
    }
    EXPECT_EQ(through.pixels, plain.pixels);
  }
  // The coverage given for the very fill is what it blends through: one
  // worked out for another shape but given as this one's fills that shape.
  std::vector<PreparedCoverage> given{prepare_coverage(bow, FillRule::NonZero, moved, kW, kH)};
  given.front().path = ellipse;
  const PixelBuffer start = random_buffer(random, kW, kH);
  PixelBuffer other = start;
  PixelBuffer through = start;
  fill_path(other, bow, solid, RasterOp::SourceOver, FillRule::NonZero, moved);
  {
    const CoverageGiven scope(&given);
    fill_path(through, ellipse, solid, RasterOp::SourceOver, FillRule::NonZero, moved);
  }
  EXPECT_EQ(through.pixels, other.pixels);
}

// A paint worked out ahead over coverage worked out ahead, on other
// threads, is only blended by the fill: the bytes of filling it at once.
// Only what the fill would work out itself and blend row by row is kept
// (not solid paint, a picture's opacity, or an operator pixman composites
// a plain picture to other bytes under); the rows are taken only for the
// very paint and operator they were worked out for, and only through the
// coverage given.
TEST(FillPath, PaintWorkedOutAheadGivesTheBytesOfWorkingItOut) {
  Random random(83);
  constexpr std::uint32_t kW = 330, kH = 250;
  const RasterPath ellipse = raster(geom::ellipse_path(290, 210, 0, 2 * std::numbers::pi, 0));
  const RasterPath bow = bow_path(240, 190);
  const geom::Transform turned{0.8, 0.6, -0.6, 0.8, 110, -20};
  const geom::Transform moved{1, 0, 0, 1, 20.5, 10.25};
  const auto picture = std::make_shared<const PixelBuffer>(random_buffer(random, 31, 19));
  const std::vector<ShaderStop> stops{{0, {1, 0, 0, 1}}, {0.4f, {0, 1, 0, 0.3f}}, {1, {0, 0, 1, 0.9f}}};
  const Shader linear = LinearShader{stops, {190, 35, -35, 150, 30, 20}};
  const Shader radial = RadialShader{stops, {110, 25, -45, 95, 12, 6}};
  const Shader angular = AngularShader{stops, {90.5, 30.25, -30.25, 90.5, 115.3, 85.7}};
  const Shader repeated = ImageShader{picture, true, Sampling::Bilinear, 1, {3.1, 0.4, -0.3, 2.7, 4, 6}};
  const Shader nearest = ImageShader{picture, false, Sampling::Nearest, 1, {2.5, 0.5, 0, 2, 1, 1}};
  const Shader faded = ImageShader{picture, true, Sampling::Bilinear, 0.7f, {3, 0.5, -0.3, 2.5, 4, 6}};
  const Shader solid = SolidShader{{0.3f, 0.5f, 0.9f, 0.6f}};
  struct Case {
    const char* name;
    const RasterPath* path;
    FillRule rule;
    geom::Transform transform;
    const Shader* shader;
    RasterOp op;
    bool kept;
  };
  const Case cases[] = {
      {"linear", &ellipse, FillRule::NonZero, turned, &linear, RasterOp::SourceOver, true},
      {"radial, multiplied", &ellipse, FillRule::NonZero, moved, &radial, RasterOp::Multiply, true},
      {"sweep, burnt", &bow, FillRule::EvenOdd, turned, &angular, RasterOp::ColorBurn, true},
      {"picture repeated, even-odd", &bow, FillRule::EvenOdd, moved, &repeated, RasterOp::SourceOver, true},
      {"picture padded, nearest, screened", &ellipse, FillRule::NonZero, turned, &nearest, RasterOp::Screen,
       true},
      {"not kept: solid paint", &ellipse, FillRule::NonZero, moved, &solid, RasterOp::SourceOver, false},
      {"not kept: a picture's opacity", &ellipse, FillRule::NonZero, turned, &faded, RasterOp::SourceOver,
       false},
      {"not kept: a gradient burnt", &bow, FillRule::NonZero, moved, &linear, RasterOp::ColorBurn, false},
      {"not kept: a hue", &ellipse, FillRule::NonZero, turned, &angular, RasterOp::Hue, false},
  };
  const int paint = 0;
  const PaintKey key{&paint, 100, 80};
  for (const Case& c : cases) {
    std::vector<PreparedCoverage> given;
    std::thread([&] {
      given.push_back(prepare_coverage(*c.path, c.rule, c.transform, kW, kH));
      tbb::task_arena(3).execute([&] { prepare_paint(given.front(), *c.shader, c.op, key); });
    }).join();
    EXPECT_EQ(!given.front().paints.empty(), c.kept) << c.name;
    const PixelBuffer start = random_buffer(random, kW, kH);
    PixelBuffer plain = start;
    PixelBuffer through = start;
    fill_path(plain, *c.path, *c.shader, c.op, c.rule, c.transform);
    {
      const CoverageGiven scope(&given);
      const bool ready = fill_prepared_paint(through, *c.path, c.rule, c.transform, c.op, key);
      EXPECT_EQ(ready, c.kept) << c.name;
      if (!ready) fill_path(through, *c.path, *c.shader, c.op, c.rule, c.transform);
    }
    EXPECT_EQ(through.pixels, plain.pixels) << c.name;
    EXPECT_NE(plain.pixels, start.pixels) << c.name;
  }
  // Rows kept for one paint and operator are not another's, and without
  // the coverage given they are not found: nothing is drawn.
  std::vector<PreparedCoverage> given{prepare_coverage(ellipse, FillRule::NonZero, turned, kW, kH)};
  prepare_paint(given.front(), linear, RasterOp::SourceOver, key);
  ASSERT_EQ(given.front().paints.size(), 1u);
  const int other = 0;
  const PixelBuffer start = random_buffer(random, kW, kH);
  PixelBuffer through = start;
  EXPECT_FALSE(fill_prepared_paint(through, ellipse, FillRule::NonZero, turned, RasterOp::SourceOver, key));
  {
    const CoverageGiven scope(&given);
    EXPECT_FALSE(fill_prepared_paint(through, ellipse, FillRule::NonZero, turned, RasterOp::SourceOver,
                                     {&other, 100, 80}));
    EXPECT_FALSE(fill_prepared_paint(through, ellipse, FillRule::NonZero, turned, RasterOp::SourceOver,
                                     {&paint, 100, 81}));
    EXPECT_FALSE(fill_prepared_paint(through, ellipse, FillRule::NonZero, turned, RasterOp::Multiply, key));
    EXPECT_FALSE(fill_prepared_paint(through, ellipse, FillRule::NonZero, moved, RasterOp::SourceOver, key));
  }
  EXPECT_EQ(through.pixels, start.pixels);
}

// Paints' rows worked out ahead are kept only while those held on all
// threads stay within their bound, and count until the last fill holding
// them lets them go: a shape whose paint is not kept is filled the plain
// way, with the same bytes.
TEST(FillPath, PaintsWorkedOutAheadAreHeldWithinABound) {
  constexpr std::uint32_t kW = 2048, kH = 1024;
  static_assert(std::uint64_t{kW} * kH == kMostPreparedPaint);
  const RasterPath whole = raster(rect_path({0, 0, double{kW}, double{kH}}));
  const std::vector<ShaderStop> stops{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}};
  const Shader linear = LinearShader{stops, {2048, 0, 0, 1024, 0, 0}};
  const int paint = 0;
  const PaintKey key{&paint, 10, 10};
  ASSERT_EQ(prepared_paint_held(), 0u);
  constexpr std::uint64_t kHeldAtOnce = kMostHeldPreparedPaint / kMostPreparedPaint;
  std::vector<PreparedCoverage> given;
  for (std::uint64_t i = 0; i <= kHeldAtOnce; ++i) {
    given.push_back(prepare_coverage(whole, FillRule::NonZero, {}, kW, kH));
    prepare_paint(given.back(), linear, RasterOp::SourceOver, key);
    EXPECT_EQ(given.back().paints.size(), i < kHeldAtOnce ? 1u : 0u) << i;
  }
  EXPECT_EQ(prepared_paint_held(), kMostHeldPreparedPaint);
  // A kept paint is blended, one not kept is left to the fill; one let go
  // makes room.
  PixelBuffer plain = *PixelBuffer::make(kW, kH);
  fill_path(plain, whole, linear, RasterOp::SourceOver, FillRule::NonZero, {});
  for (const bool kept : {true, false}) {
    PixelBuffer through = *PixelBuffer::make(kW, kH);
    const std::vector<PreparedCoverage> one{kept ? given.front() : given.back()};
    const CoverageGiven scope(&one);
    EXPECT_EQ(fill_prepared_paint(through, whole, FillRule::NonZero, {}, RasterOp::SourceOver, key), kept);
    if (!kept) fill_path(through, whole, linear, RasterOp::SourceOver, FillRule::NonZero, {});
    EXPECT_EQ(through.pixels, plain.pixels) << kept;
  }
  given.erase(given.begin());
  EXPECT_EQ(prepared_paint_held(), kMostHeldPreparedPaint - kMostPreparedPaint);
  prepare_paint(given.back(), linear, RasterOp::SourceOver, key);
  EXPECT_EQ(given.back().paints.size(), 1u);
  given.clear();
  EXPECT_EQ(prepared_paint_held(), 0u);
}

// Where the buffer starts on the device: its origin's pixel and its size.
struct Cut {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t w;
  std::uint32_t h;
};

// A destination's pixel that depends only on its place on the device.
std::uint32_t backdrop_at(std::int64_t x, std::int64_t y) {
  const auto v = static_cast<std::uint32_t>((x * 73856093) ^ (y * 19349663)) * 2654435761u;
  const std::uint32_t a = v >> 24 | 0x3f;
  return (v & 0xff) % (a + 1) | ((v >> 8 & 0xff) % (a + 1)) << 8 | ((v >> 16 & 0xff) % (a + 1)) << 16 | a << 24;
}

PixelBuffer backdrop(const Cut& cut) {
  PixelBuffer b = *PixelBuffer::make(cut.w, cut.h);
  for (std::uint32_t j = 0; j < cut.h; ++j) {
    for (std::uint32_t i = 0; i < cut.w; ++i) {
      const std::uint32_t v = backdrop_at(cut.x + std::int64_t{i}, cut.y + std::int64_t{j});
      std::memcpy(b.row(j) + std::size_t{i} * 4, &v, 4);
    }
  }
  return b;
}

// The pixels of `part` (drawn at `cut`) that differ from the whole picture's
// (drawn at the device's origin) where the two overlap.
std::size_t differing(const PixelBuffer& whole, const PixelBuffer& part, const Cut& cut) {
  std::size_t n = 0;
  for (std::uint32_t j = 0; j < cut.h; ++j) {
    for (std::uint32_t i = 0; i < cut.w; ++i) {
      const std::int64_t x = cut.x + std::int64_t{i};
      const std::int64_t y = cut.y + std::int64_t{j};
      if (x < 0 || y < 0 || x >= whole.width || y >= whole.height) continue;
      n += std::memcmp(part.row(j) + std::size_t{i} * 4, whole.row(static_cast<std::uint32_t>(y)) + x * 4, 4) != 0;
    }
  }
  return n;
}

// A fill drawn into buffers that start elsewhere on the device (a view's
// tile, a layer cut to the pixels it needs, an offscreen at another whole
// offset) gives each pixel the colour it has in the whole picture: every
// transformed source under a turn, a scale and a fractional move, through
// the rows worked out here, pixman's own sources (the library fill, and a
// blend mode that keeps pixman's gradient) alike.
TEST(FillPath, APixelsColourDoesNotDependOnWhereTheBufferStarts) {
  Random random(75);
  const Cut whole_cut{0, 0, 340, 280};
  const RasterPath shape = raster(geom::ellipse_path(230, 170, 0, 2 * std::numbers::pi, 0));
  const geom::Transform place{0.96, 0.28, -0.28, 0.96, 52.37, 14.81};
  const auto picture = std::make_shared<const PixelBuffer>(random_buffer(random, 37, 23));
  const std::vector<ShaderStop> stops{{0, {1, 0, 0, 1}}, {0.35f, {0, 1, 0.2f, 0.5f}}, {1, {0, 0.1f, 1, 0.9f}}};
  struct Kind {
    const char* name;
    Shader shader;
  };
  const Kind kinds[] = {
      {"linear", LinearShader{stops, {151.3, 37.7, -41.9, 133.1, 12.43, 7.71}}},
      {"radial", RadialShader{stops, {97.3, 21.1, -35.7, 80.9, 115.6, 85.2}}},
      {"angular", AngularShader{stops, {90.5, 30.25, -30.25, 90.5, 115.3, 85.7}}},
      // The diamond gradient is a padded picture sampled bilinearly.
      {"padded bilinear", ImageShader{picture, false, Sampling::Bilinear, 1, {5.73, 1.31, -1.17, 6.21, 3.37, -2.61}}},
      {"repeated", ImageShader{picture, true, Sampling::Bicubic, 0.8f, {2.37, 0.61, -0.43, 2.11, 7.13, 5.29}}},
      {"nearest", ImageShader{picture, true, Sampling::Nearest, 1, {3.1, -0.7, 0.9, 2.6, 1.5, 0.75}}},
  };
  // Whole offsets on either side of the origin, odd and even, parts inside
  // the shape and parts reaching past the whole picture.
  const Cut cuts[] = {{37, 0, 90, 60},     {-13, -7, 120, 80},  {101, 57, 73, 91},  {-41, 90, 400, 41},
                      {150, 110, 150, 110}, {1, 1, 338, 278},   {233, -5, 81, 290}, {-300, -200, 700, 600},
                      {171, 3, 1, 250},    {5, 141, 320, 1}};
  for (const Kind& kind : kinds) {
    for (const RasterOp op : {RasterOp::SourceOver, RasterOp::ColorDodge}) {
      for (const bool library : {false, true}) {
        auto draw = [&](const Cut& cut) {
          PixelBuffer b = backdrop(cut);
          const geom::Transform t = geom::affine_mul(geom::Transform{1, 0, 0, 1, -1.0 * cut.x, -1.0 * cut.y}, place);
          if (library)
            fill_path_by_library(b, shape, kind.shader, op, FillRule::NonZero, t);
          else
            fill_path(b, shape, kind.shader, op, FillRule::NonZero, t);
          return b;
        };
        const PixelBuffer whole = draw(whole_cut);
        for (const Cut& cut : cuts) {
          EXPECT_EQ(differing(whole, draw(cut), cut), 0u)
              << kind.name << " op " << static_cast<int>(op) << (library ? " library" : "") << " cut at " << cut.x
              << "," << cut.y << " " << cut.w << "x" << cut.h;
        }
      }
    }
  }
}

// A part of a picture placed by its first pixel gives the whole picture's
// pixels where a fill reads only inside the part: a pattern's tile drawn
// only where the fill samples it.
TEST(FillPath, APartOfAPicturePlacedByItsOriginIsTheWholePicture) {
  Random random(76);
  const PixelBuffer picture = random_buffer(random, 37, 23);
  PixelBuffer part = *PixelBuffer::make(20, 14);
  for (std::uint32_t j = 0; j < part.height; ++j) std::memcpy(part.row(j), picture.row(j + 5) + 9 * 4, 20 * 4);
  // The part's middle, the picture's pixel (19, 12), at the middle of the box.
  const geom::Transform to_box{6.03, 1.01, -0.97, 5.94, -82.93, -75.47};
  const RasterPath shape = raster(geom::ellipse_path(40, 30, 0, 2 * std::numbers::pi, 0));
  for (const Sampling quality : {Sampling::Bilinear, Sampling::Nearest}) {
    for (const geom::Transform& place : {geom::Transform{1, 0, 0, 1, 102.5, 86.25}, geom::Transform{0.9, 0.3, -0.3, 0.9, 110.7, 80.1}}) {
      const Shader whole = ImageShader{std::make_shared<const PixelBuffer>(picture), true, quality, 1, to_box};
      const Shader cut = ImageShader{std::make_shared<const PixelBuffer>(part), false, quality, 1, to_box, 9, 5};
      PixelBuffer a = *PixelBuffer::make(240, 200);
      PixelBuffer b = *PixelBuffer::make(240, 200);
      fill_path(a, shape, whole, RasterOp::SourceOver, FillRule::NonZero, place);
      fill_path(b, shape, cut, RasterOp::SourceOver, FillRule::NonZero, place);
      EXPECT_EQ(differing(a, b, {0, 0, 240, 200}), 0u) << (quality == Sampling::Nearest ? "nearest" : "bilinear");
      EXPECT_NE(a.pixels, PixelBuffer(*PixelBuffer::make(240, 200)).pixels);
    }
  }
}

}  // namespace
}  // namespace sketvane::render
