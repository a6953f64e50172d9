#include "render/grain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "render/draw.hpp"
#include "render/grain_p.hpp"
#include "render/layer_test_support.hpp"

namespace sketvane::render {
namespace {

using testing::px;
using testing::Px;

PixelBuffer opaque(std::uint32_t w, std::uint32_t h) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  for (std::size_t i = 0; i < b.pixels.size(); i += 4) b.pixels[i + 3] = 255;
  return b;
}

doc::Noise mono(double density, double size = 2) {
  doc::Noise n;
  n.mode = doc::NoiseMode::Mono;
  n.size = size;
  n.density = density;
  n.color = {1, 1, 1, 1};
  return n;
}

// What the grain works out from a cell's hash and where its cells lie, as
// the per-pixel references below take them: bits a … a + 15 of the hash as
// a fraction, and layer pixels to the cells of a square grain of `size`.
double bits16(std::uint64_t h, int a) { return static_cast<double>((h >> a) & 0xFFFF) / 65536.0; }

geom::Transform pixels_to_cells(const geom::Transform& transform, double size) {
  const double side = 2 * size;
  return geom::affine_mul(geom::Transform{1 / side, 0, 0, 1 / side, 0, 0}, geom::affine_inverse(transform));
}

std::size_t dot_count(const PixelBuffer& dots) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < dots.pixels.size(); i += 4) n += dots.pixels[i] != 0;
  return n;
}

TEST(Noise, DensityIsTheShareOfCellsWithADot) {
  const PixelBuffer layer = opaque(64, 64);
  // Cells of 4 × 4 pixels: density 1 fills every one.
  auto all = noise_layer(layer, mono(1), {}, 7);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(dot_count(*all), 64u * 64u);
  EXPECT_EQ(px(*all, 5, 9), (Px{255, 255, 255, 255}));
  EXPECT_FALSE(noise_layer(layer, mono(0), {}, 7).has_value());
  EXPECT_FALSE(noise_layer(layer, mono(std::numeric_limits<double>::quiet_NaN()), {}, 7).has_value());
  // Half the cells, in whole cells; nothing where the layer is empty.
  PixelBuffer half_layer = layer;
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 32; x < 64; ++x) half_layer.pixels[(std::size_t{y} * 64 + x) * 4 + 3] = 0;
  auto half = noise_layer(half_layer, mono(0.5), {}, 7);
  const std::size_t count = dot_count(*half);
  EXPECT_GT(count, 32u * 64u / 4);
  EXPECT_LT(count, 32u * 64u * 3 / 4);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      EXPECT_EQ(px(*half, x, y)[3], px(*half, x / 4 * 4, y / 4 * 4)[3]) << x << "," << y;
      if (x >= 32) { EXPECT_EQ(px(*half, x, y)[3], 0); }
    }
  // A degenerate transform does nothing.
  EXPECT_FALSE(noise_layer(layer, mono(1), {0, 0, 0, 0, 0, 0}, 7).has_value());
}

TEST(Noise, AttachedToTheNodeAndItsId) {
  const PixelBuffer layer = opaque(48, 48);
  const doc::Noise n = mono(0.5, 1.5);
  auto here = noise_layer(layer, n, {}, 11);
  // The node 5 pixels further right: the same dots, moved with it.
  auto moved = noise_layer(layer, n, {1, 0, 0, 1, 5, 0}, 11);
  for (std::uint32_t y = 0; y < 48; ++y)
    for (std::uint32_t x = 0; x + 5 < 48; ++x) ASSERT_EQ(px(*here, x, y), px(*moved, x + 5, y)) << x << "," << y;
  auto other = noise_layer(layer, n, {}, 12);
  EXPECT_NE(here->pixels, other->pixels);
  // A size of 0 counts as 0.01, as does any size below it.
  doc::Noise tiny = n;
  tiny.size = 0;
  doc::Noise smallest = n;
  smallest.size = 0.01;
  const geom::Transform zoomed{100, 0, 0, 100, 0, 0};
  EXPECT_EQ(noise_layer(layer, tiny, zoomed, 3)->pixels, noise_layer(layer, smallest, zoomed, 3)->pixels);
}

TEST(Noise, DuoAndMultiColours) {
  const PixelBuffer layer = opaque(128, 128);
  doc::Noise duo = mono(1, 0.5);  // one-pixel cells
  duo.mode = doc::NoiseMode::Duo;
  duo.color = {1, 0, 0, 1};
  duo.secondary = {0, 0, 1, 1};
  auto dots = noise_layer(layer, duo, {}, 5);
  std::size_t red = 0, blue = 0;
  for (std::size_t i = 0; i < dots->pixels.size(); i += 4) {
    red += dots->pixels[i] == 255;
    blue += dots->pixels[i + 2] == 255;
  }
  EXPECT_EQ(red + blue, 128u * 128u);
  EXPECT_NEAR(static_cast<double>(red) / (red + blue), 0.5, 0.05);

  doc::Noise multi = duo;
  multi.mode = doc::NoiseMode::Multi;
  multi.opacity = 0.4f;
  auto colours = noise_layer(layer, multi, {}, 5);
  for (std::size_t i = 0; i < colours->pixels.size(); i += 4) ASSERT_EQ(colours->pixels[i + 3], 102);

  // Applied, the dots are composited with the noise's blend mode.
  PixelBuffer target = layer;
  apply_noise(target, mono(1), {}, 1);
  EXPECT_EQ(px(target, 3, 3), (Px{255, 255, 255, 255}));
}

// Every covered pixel of a cell that has a dot takes the cell's colour
// times the pixel's coverage, worked out one pixel at a time: coverage
// that changes from pixel to pixel and runs of one coverage, uncovered
// pixels among them, in every mode, over plain and turned cells.
TEST(Noise, EachDotIsItsCellsColourTimesThePixelsCoverage) {
  PixelBuffer layer = *PixelBuffer::make(61, 47);
  std::uint32_t state = 99;
  for (std::uint32_t y = 0; y < layer.height; ++y)
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      state = state * 1664525u + 1013904223u;
      std::uint8_t* p = layer.pixels.data() + (std::size_t{y} * layer.width + x) * 4;
      // Left: a coverage of its own for every pixel; right: bands of one.
      p[3] = x < 30 ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>((y / 5) * 40 % 256);
      if (state % 7 == 0) p[3] = 0;
    }
  const double turn = std::numbers::pi / 5;
  const geom::Transform transforms[] = {
      {}, {3, 0, 0, 3, 0.5, 0.25}, {std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 9, -4}};
  for (const geom::Transform& transform : transforms)
    for (const doc::NoiseMode mode : {doc::NoiseMode::Mono, doc::NoiseMode::Duo, doc::NoiseMode::Multi})
      for (const double density : {0.3, 1.0}) {
        doc::Noise noise = mono(density, 1.5);
        noise.mode = mode;
        noise.color = {0.9f, 0.2f, 0.4f, 0.8f};
        noise.secondary = {0.1f, 0.7f, 0.3f, 1};
        noise.opacity = 0.6f;
        const std::uint32_t seed = 31;
        const auto dots = noise_layer(layer, noise, transform, seed);
        ASSERT_TRUE(dots);
        const geom::Transform cells = pixels_to_cells(transform, 1.5);
        PixelBuffer expected = *PixelBuffer::make(layer.width, layer.height);
        for (std::uint32_t y = 0; y < layer.height; ++y)
          for (std::uint32_t x = 0; x < layer.width; ++x) {
            const std::uint8_t coverage = layer.at(x, y)[3];
            const auto [cx, cy] = grain_cell_at(cells, x, y);
            const std::uint64_t h = cell_hash(seed, cx, cy);
            if (coverage == 0 || bits16(h, 0) >= density) continue;
            double r = bits16(h, 16), g = bits16(h, 32), b = bits16(h, 48), a = noise.opacity;
            if (mode != doc::NoiseMode::Multi) {
              const doc::Color& c =
                  mode == doc::NoiseMode::Duo && (h >> 63) != 0 ? noise.secondary : noise.color;
              r = c.r, g = c.g, b = c.b, a = c.a;
            }
            const double alpha = coverage / 255.0 * a;
            std::uint8_t* p = expected.pixels.data() + (std::size_t{y} * layer.width + x) * 4;
            p[0] = rounded_byte(255 * (r * alpha));
            p[1] = rounded_byte(255 * (g * alpha));
            p[2] = rounded_byte(255 * (b * alpha));
            p[3] = rounded_byte(255 * alpha);
          }
        ASSERT_EQ(dots->pixels, expected.pixels) << "transform " << transform.a << " " << transform.b
                                                 << ", mode " << int(mode) << ", density " << density;
      }
}

TEST(Texture, ScattersWithinTheRadius) {
  // Every pixel encodes its own position.
  PixelBuffer layer = *PixelBuffer::make(64, 64);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      std::uint8_t* p = layer.pixels.data() + (std::size_t{y} * 64 + x) * 4;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[3] = 255;
    }
  doc::Texture texture;
  texture.size = 2;
  texture.radius = 3;
  PixelBuffer scattered = layer;
  apply_texture(scattered, texture, {}, 2, 9);
  int moved = 0;
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      const Px p = px(scattered, x, y);
      if (p[3] == 0) continue;
      const double d = std::hypot(double(p[0]) - x, double(p[1]) - y);
      EXPECT_LE(d, 6 + 1.5) << x << "," << y;
      moved += d > 0;
      // A whole cell moves by one offset.
      const Px corner = px(scattered, x / 4 * 4, y / 4 * 4);
      if (corner[3]) { EXPECT_EQ(int(p[0]) - int(x), int(corner[0]) - int(x / 4 * 4)) << x << "," << y; }
    }
  EXPECT_GT(moved, 64 * 64 / 2);

  // Below half a device pixel nothing moves; the radius is capped at 2048.
  PixelBuffer still = layer;
  texture.radius = 0.2;
  apply_texture(still, texture, {}, 1, 9);
  EXPECT_EQ(still.pixels, layer.pixels);
  PixelBuffer huge = layer;
  PixelBuffer capped = layer;
  texture.radius = 5000;
  apply_texture(huge, texture, {}, 1, 9);
  texture.radius = 2048;
  apply_texture(capped, texture, {}, 1, 9);
  EXPECT_EQ(huge.pixels, capped.pixels);
}

TEST(Texture, ClipToShapeKeepsTheOldCoverage) {
  PixelBuffer layer = *PixelBuffer::make(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) std::fill_n(layer.pixels.data() + (std::size_t{y} * 32 + x) * 4, 4, 255);
  doc::Texture texture;
  texture.size = 1;
  texture.radius = 4;
  auto outside_alpha = [&](bool clip) {
    texture.clip_to_shape = clip;
    PixelBuffer out = layer;
    apply_texture(out, texture, {}, 1, 4);
    int sum = 0;
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 16; x < 32; ++x) sum += px(out, x, y)[3];
    return sum;
  };
  EXPECT_GT(outside_alpha(false), 0);
  EXPECT_EQ(outside_alpha(true), 0);
}

// Every pixel takes the pixel under its centre moved by its cell's offset,
// or nothing where that lies outside the layer, as one pixel at a time
// works it out: cells of under a pixel, of a few pixels and turned,
// mirrored or sheared, offsets that stay inside the layer and ones that
// carry pixels out of it, with and without keeping the old coverage.
TEST(Texture, EachPixelTakesThePixelUnderItsMovedCentre) {
  PixelBuffer layer = *PixelBuffer::make(67, 53);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : layer.pixels) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  const double turn = std::numbers::pi / 6;
  const geom::Transform transforms[] = {
      {},
      {2, 0, 0, 2, 0.3, 0.7},
      {std::cos(turn) * 1.5, std::sin(turn) * 1.5, -std::sin(turn) * 1.5, std::cos(turn) * 1.5, 20.25, -3.5},
      {-1.5, 0, 0, 1.5, 60, 0.125},
      {1, 0, 0.4, 1, -5, 2},
  };
  for (const geom::Transform& transform : transforms)
    for (const double size : {0.4, 1.0, 3.3})
      for (const double radius : {3.0, 11.7, 40.0})
        for (const bool clip : {false, true}) {
          doc::Texture texture;
          texture.size = size;
          texture.radius = radius;
          texture.clip_to_shape = clip;
          const double zoom = 1.5;
          const std::uint32_t seed = 77;
          PixelBuffer moved = layer;
          apply_texture(moved, texture, transform, zoom, seed);
          const geom::Transform cells = pixels_to_cells(transform, size);
          const double reach = radius * zoom;
          PixelBuffer expected = layer;
          for (std::uint32_t y = 0; y < layer.height; ++y)
            for (std::uint32_t x = 0; x < layer.width; ++x) {
              const auto [cx, cy] = grain_cell_at(cells, x, y);
              const std::uint64_t h = cell_hash(std::uint64_t{seed} ^ 0x7E57, cx, cy);
              const float angle = static_cast<float>(bits16(h, 0)) * 2 * std::numbers::pi_v<float>;
              const double distance = std::sqrt(bits16(h, 16)) * reach;
              const double sx = x + 0.5 + std::cos(angle) * distance;
              const double sy = y + 0.5 + std::sin(angle) * distance;
              std::uint8_t* p = expected.pixels.data() + (std::size_t{y} * layer.width + x) * 4;
              if (sx >= 0 && sy >= 0 && sx < layer.width && sy < layer.height)
                std::copy_n(layer.at(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy)), 4, p);
              else
                std::fill_n(p, 4, std::uint8_t{0});
              if (clip)
                for (int c = 0; c < 4; ++c) p[c] = mul255(p[c], layer.at(x, y)[3]);
            }
          ASSERT_EQ(moved.pixels, expected.pixels)
              << "transform " << transform.a << " " << transform.b << " " << transform.c << ", size " << size
              << ", radius " << radius << (clip ? ", clipped" : "");
        }
}

// The runs of a row against the cell of each pixel: cells much smaller than
// a pixel, of one pixel with centres on their edges, larger ones, turned,
// mirrored, sheared and far from the origin, rows of one pixel and long
// ones, coordinates large enough to overflow along the row, and steps whose
// sums fall within a rounding of a cell's edge.
TEST(CellRuns, MatchTheCellOfEachPixel) {
  struct Case {
    geom::Transform cells;
    std::uint32_t width;
    std::uint32_t y;
  };
  const double turn = std::numbers::pi / 6;
  const Case cases[] = {
      {{1.0 / 8, 0, 0, 1.0 / 8, 0, 0}, 1000, 3},
      {{1, 0, 0, 1, 0, 0}, 37, 0},
      {{25, 0, 0, 25, 0, 0}, 64, 5},
      {{1 / 2.7, 0, 0, 1 / 2.7, 0.1, 0}, 200, 4},
      {{1 / 9.3, 1 / 40.0, 0, 1 / 9.3, 0, 0}, 900, 17},
      {{0.5, 0, 0, 0.5, 0, 0}, 1, 0},
      {{0.5, 0, 0, 0.5, 0, 0}, 2, 9},
      {{std::cos(turn) / 3, std::sin(turn) / 3, -std::sin(turn) / 3, std::cos(turn) / 3, 0.25, -7}, 500, 77},
      {{0, 0.2, -0.2, 0, 0, 0}, 300, 40},
      {{-0.3, 0, 0, -0.3, 5, 5}, 300, 12},
      {{0.1, 0.07, 0.35, 0.1, -1e9, 3e12}, 700, 1000},
      {{1.0 / 1024, 0, 0, 1.0 / 2048, 0, 0}, 4096, 2},
      {{1e299, 1e299, -1e299, 1e299, 0, 0}, 50, 1},
      {{0, 0, 0, 0, 0.5, 0.5}, 20, 0},
      // Steps of tenths and offsets of twentieths, whose sums fall within a
      // rounding of whole cells.
      {{0.1, 0.3, 0.1, 0.1, 0.1, 0.05}, 1000, 3},
      {{0.1, 0.1, 0.2, 0.3, 0.35, 0.15}, 1000, 0},
      {{0.1, 0.7, 0.1, 0.2, 0.3, 0.65}, 1000, 0},
  };
  std::vector<CellRun> runs;
  for (const Case& c : cases) {
    std::vector<CellRun> plain;
    for (std::uint32_t x = 0; x < c.width; ++x) {
      const auto [cx, cy] = grain_cell_at(c.cells, x, c.y);
      if (!plain.empty() && plain.back().cx == cx && plain.back().cy == cy)
        plain.back().x1 = x + 1;
      else
        plain.push_back({x, x + 1, cx, cy});
    }
    cell_runs(c.cells, c.y, c.width, runs);
    EXPECT_EQ(runs, plain) << c.width << " pixels, row " << c.y << ", scale " << c.cells.a;
  }
}

TEST(Grain, SameInEveryBand) {
  // Two bands of one picture draw the node's grain identically.
  testing::SolidLayers s;
  const auto node = s.add(doc::NodeType::Rectangle, s.t.page, 0, 0, 40, 40, doc::Color{0, 0, 1, 1});
  s.t.edit(node).cold_mut().effects = {doc::Effect{mono(0.5, 1)}, doc::Effect{doc::Texture{}}};
  auto draw = [&](double y0, std::uint32_t h) {
    PixelBuffer buffer = *PixelBuffer::make(40, h);
    RenderContext context;
    context.document = &s.t.doc;
    draw_node(context, buffer, s.t.page, {1, 0, 0, 1, 0, -y0}, 0);
    return buffer;
  };
  const PixelBuffer whole = draw(0, 40);
  const PixelBuffer band = draw(20, 20);
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 40; ++x) ASSERT_EQ(px(band, x, y), px(whole, x, y + 20)) << x << "," << y;
}

}  // namespace
}  // namespace sketvane::render
