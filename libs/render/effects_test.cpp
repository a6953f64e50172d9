#include "render/effects.hpp"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geom/shapes.hpp"
#include "render/draw.hpp"
#include "render/draw_p.hpp"
#include "render/box_means_p.hpp"
#include "render/layer_test_support.hpp"
#include "render/node_render.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using testing::px;
using testing::filled;
using testing::Px;

void set(PixelBuffer& b, std::uint32_t x, std::uint32_t y, Px value) {
  std::copy(value.begin(), value.end(), b.pixels.begin() + (std::size_t{y} * b.width + x) * 4);
}

// A picture with detail everywhere: stripes of varying colour and alpha.
PixelBuffer stripes(std::uint32_t w, std::uint32_t h) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto a = static_cast<std::uint8_t>((x / 3 + y / 2) % 2 ? 255 : 120);
      set(b, x, y, {static_cast<std::uint8_t>(a * ((x * 7) % 5) / 4), 0, static_cast<std::uint8_t>(a / 2), a});
    }
  return b;
}

PixelBuffer rect_mask(std::uint32_t w, std::uint32_t h, double x, double y, double rw, double rh, double expand,
                      const geom::Transform& t = {}) {
  const RenderPath shape{rect_path({x, y, x + rw, y + rh}), false};
  return *render_shape_mask(std::span<const RenderPath>(&shape, 1), expand, t, w, h);
}

TEST(Blur, BoxSizesFollowSigma) {
  struct Case {
    double sigma;
    std::array<std::uint32_t, 3> radii;
  };
  const Case cases[] = {
      {2, {1, 1, 2}},    // sizes 3, 3, 5
      {1, {0, 0, 1}},    // sizes 1, 1, 3
      {10, {9, 9, 10}},  // sizes 19, 19, 21
      {0.31, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(blur_box_radii(c.sigma), c.radii) << c.sigma;
}

TEST(Blur, SinglePixelSpreadsByTheTruncatingPasses) {
  PixelBuffer b = *PixelBuffer::make(13, 13);
  set(b, 6, 6, {255, 255, 255, 255});
  blur(b, 2);
  // The passes 1, 1, 2 reach four pixels. Along the row the pixel's 255 is
  // truncated three times before the columns are blurred, which leaves the
  // ends of the reach empty; the column through it starts from the row's
  // 50 and keeps a 1 at its ends.
  const std::uint8_t row[] = {0, 0, 0, 2, 6, 9, 9, 9, 6, 2, 0, 0, 0};
  const std::uint8_t column[] = {0, 0, 1, 3, 6, 8, 9, 8, 6, 3, 1, 0, 0};
  for (std::uint32_t i = 0; i < 13; ++i) {
    EXPECT_EQ(px(b, i, 6), (Px{row[i], row[i], row[i], row[i]})) << "x " << i;
    EXPECT_EQ(px(b, 6, i)[3], column[i]) << "y " << i;
  }
  for (std::uint32_t y = 0; y < 13; ++y)
    for (std::uint32_t x = 0; x < 13; ++x)
      if (std::max(std::abs(int(x) - 6), std::abs(int(y) - 6)) > 4) { EXPECT_EQ(px(b, x, y)[3], 0) << x << "," << y; }
}

// The blur by its definition: three box passes along the rows, then three
// down the columns, each output the truncated mean of the 2r + 1 values
// around it with values outside counting as 0.
PixelBuffer plain_blur(PixelBuffer b, double sigma) {
  const auto radii = blur_box_radii(std::min(sigma, kMaxBlurSigma));
  // Each line's window sums as differences of its running totals, in
  // 64 bits: pictures with radii in the hundreds both ways stay quick.
  auto pass = [&](bool rows, std::int64_t r) {
    const PixelBuffer in = b;
    const std::int64_t w = b.width;
    const std::int64_t h = b.height;
    const std::int64_t lines = rows ? h : w;
    const std::int64_t n = rows ? w : h;
    std::vector<std::uint64_t> total(static_cast<std::size_t>(n) + 1);
    for (std::int64_t line = 0; line < lines; ++line)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](std::int64_t i) {
          return static_cast<std::size_t>(((rows ? line * w + i : i * w + line) * 4) + c);
        };
        for (std::int64_t i = 0; i < n; ++i) total[i + 1] = total[i] + in.pixels[at(i)];
        for (std::int64_t i = 0; i < n; ++i) {
          const std::uint64_t sum = total[std::min(n, i + r + 1)] - total[std::max<std::int64_t>(0, i - r)];
          b.pixels[at(i)] = static_cast<std::uint8_t>(sum / (2 * r + 1));
        }
      }
  };
  for (const bool rows : {true, false})
    for (std::uint32_t r : radii) pass(rows, r);
  return b;
}

TEST(Blur, EqualsThePlainTruncatedMeans) {
  struct Case {
    const char* name;
    PixelBuffer picture;
    double sigma;
  };
  PixelBuffer white_row = *PixelBuffer::make(2100, 2);
  std::fill(white_row.pixels.begin(), white_row.pixels.end(), 255);
  auto white = [](std::uint32_t w, std::uint32_t h) {
    PixelBuffer b = *PixelBuffer::make(w, h);
    std::fill(b.pixels.begin(), b.pixels.end(), 255);
    return b;
  };
  const Case cases[] = {
      {"small", stripes(24, 16), 1.7},
      {"wide, in pieces over the pool", stripes(300, 140), 3.3},
      {"tall", stripes(40, 500), 9},
      // Sides that are not whole blocks of four pixels.
      {"odd sides", stripes(37, 23), 2.1},
      {"odd sides over the pool", stripes(251, 203), 4.6},
      // Sums of 255 × 1001 along the rows: the largest the passes make.
      {"at the cap", white_row, 500},
      // Radii of 126 and 127, whose sums of up to 255 × 255 are kept in
      // 16 bits, then of 127 and 128, one pass in 16 bits and the next in
      // 32, and past 16 bits, with the picture as large both ways.
      {"the largest 16-bit sums", white(300, 290), 127},
      {"16-bit sums, then 32-bit ones", white(290, 300), 128},
      {"16-bit sums, then 32-bit ones, on stripes", stripes(300, 300), 128},
      {"sums past 16 bits", white(320, 330), 140},
      {"at the cap both ways", white(1100, 1050), 500},
      // Sides of one pixel, a row past the blocks of 64 rows the passes
      // along the rows take, radii of 0 (every value its own mean) and of
      // 0 then 1, and pictures shorter than the radii down the columns, in
      // 16 bits and past them.
      {"a row past a block of 64", stripes(90, 65), 5.5},
      {"wide and short", stripes(200, 61), 7},
      {"one column", stripes(1, 80), 3},
      {"radii of 0", stripes(70, 30), 0.4},
      {"radii of 0, then 1", stripes(70, 30), 0.6},
      {"shorter than the radii", stripes(130, 9), 20},
      {"one row", stripes(70, 1), 2},
      {"radii of 127 down 3 rows", white(130, 3), 127},
      {"radii past 127 on stripes", stripes(140, 300), 150},
  };
  for (const Case& c : cases) {
    PixelBuffer b = c.picture;
    blur(b, c.sigma);
    EXPECT_EQ(testing::differences(plain_blur(c.picture, c.sigma), b), "") << c.name;
  }
  // Blurs started at once from many tasks (some waiting inside one while
  // another runs on their thread) give each one's picture.
  const PixelBuffer picture = stripes(260, 130);
  PixelBuffer alone = picture;
  blur(alone, 2.5);
  std::vector<PixelBuffer> many(24, picture);
  tbb::parallel_for(std::size_t{0}, many.size(), [&](std::size_t i) { blur(many[i], 2.5); });
  for (const PixelBuffer& b : many) EXPECT_EQ(b.pixels, alone.pixels);
}

TEST(Blur, IgnoredSigmasAndTheCap) {
  const PixelBuffer original = stripes(24, 16);
  for (double sigma : {0.0, 0.3, -5.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
    PixelBuffer b = original;
    blur(b, sigma);
    EXPECT_EQ(b.pixels, original.pixels) << sigma;
  }
  PixelBuffer capped = original;
  PixelBuffer at_cap = original;
  blur(capped, 1000);
  blur(at_cap, 500);
  EXPECT_EQ(capped.pixels, at_cap.pixels);
}

TEST(Blur, LayerBlurSigmaIsHalfTheRadiusTimesZoom) {
  const PixelBuffer original = stripes(30, 20);
  PixelBuffer layer = original;
  doc::Blur settings;
  settings.radius = 4;
  layer_blur(layer, settings, 30, 20, {}, 2);
  PixelBuffer reference = original;
  blur(reference, 4);
  EXPECT_EQ(layer.pixels, reference.pixels);
}

TEST(Blur, ProgressiveBlurRunsFromSharpToBlurred) {
  const PixelBuffer original = stripes(80, 12);
  PixelBuffer b = original;
  // From the centre of the first column to that of the last.
  progressive_blur(b, 0, 6, {0.5, 0}, {79.5, 0});
  PixelBuffer full = original;
  blur(full, 6);
  for (std::uint32_t y = 0; y < 12; ++y) {
    EXPECT_EQ(px(b, 0, y), px(original, 0, y)) << y;  // t ≈ 0: untouched
    EXPECT_EQ(px(b, 79, y), px(full, 79, y)) << y;    // t ≈ 1: the full blur
  }

  // Equal radii or coinciding points: a uniform blur of the end sigma.
  struct Case {
    double s0;
    geom::Point p0, p1;
  };
  const Case uniform[] = {{6, {0, 0}, {80, 0}}, {6.03, {0, 0}, {80, 0}}, {0, {10, 5}, {10, 5}},
                          {0, {std::numeric_limits<double>::quiet_NaN(), 0}, {80, 0}}};
  for (const Case& c : uniform) {
    PixelBuffer u = original;
    progressive_blur(u, c.s0, 6, c.p0, c.p1);
    EXPECT_EQ(u.pixels, full.pixels) << c.s0;
  }

  // Through layer_blur: start and end are fractions of the node's box.
  doc::Blur settings;
  settings.blur_type = doc::BlurType::Progressive;
  settings.radius = 12;
  settings.start_radius = 0;
  settings.start = {0, 0.5};
  settings.end = {1, 0.5};
  PixelBuffer layer = original;
  layer_blur(layer, settings, 40, 6, {2, 0, 0, 2, 0, 0}, 1);
  PixelBuffer reference = original;
  progressive_blur(reference, 0, 6, {0, 6}, {80, 6});
  EXPECT_EQ(layer.pixels, reference.pixels);
  EXPECT_NE(layer.pixels, full.pixels);
}

// Premultiplied pixels of no pattern, a third of them clear or opaque.
PixelBuffer scattered(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  std::uint32_t v = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < b.pixels.size(); i += 4) {
    v = v * 1664525u + 1013904223u;
    const std::uint32_t pick = v >> 29;
    const std::uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : (v >> 8) & 255;
    for (int c = 0; c < 3; ++c) b.pixels[i + c] = static_cast<std::uint8_t>(((v >> (c * 7)) & 255) % (a + 1));
    b.pixels[i + 3] = static_cast<std::uint8_t>(a);
  }
  return b;
}

// A window of the blur against the same pixels of the whole blur of the
// image alone, bit for bit: windows in the middle, on the edges and in the
// corners, of one pixel and of the whole image, images inside a larger
// picture, reaches short of the image and past it, radii of 0 in the
// passes, and an image large enough to be split over the pool.
TEST(Blur, PartMatchesTheWholeBlur) {
  struct Case {
    std::uint32_t w, h;
    PixelRect image, window;
    double sigma;
  };
  const Case cases[] = {
      {60, 40, {0, 0, 60, 40}, {10, 8, 50, 30}, 3},     {60, 40, {0, 0, 60, 40}, {0, 0, 60, 40}, 3},
      {60, 40, {0, 0, 60, 40}, {0, 0, 7, 5}, 6},        {60, 40, {0, 0, 60, 40}, {52, 33, 60, 40}, 6},
      {60, 40, {0, 0, 60, 40}, {30, 20, 31, 21}, 2.5},  {60, 40, {5, 3, 47, 39}, {9, 10, 40, 20}, 4},
      {60, 40, {5, 3, 47, 39}, {5, 3, 47, 39}, 40},     {60, 40, {0, 0, 60, 40}, {20, 0, 40, 40}, 0.4},
      {80, 70, {0, 0, 80, 70}, {1, 60, 79, 69}, 12},    {64, 96, {10, 0, 30, 96}, {12, 30, 28, 90}, 1.2},
      {500, 300, {0, 0, 500, 300}, {40, 30, 460, 270}, 9}, {500, 300, {20, 10, 480, 290}, {25, 12, 200, 280}, 30},
  };
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    const PixelBuffer source = scattered(c.w, c.h, seed++);
    auto alone = crop_pixels(source, c.image.x0, c.image.y0, static_cast<std::uint32_t>(c.image.x1 - c.image.x0),
                             static_cast<std::uint32_t>(c.image.y1 - c.image.y0));
    ASSERT_TRUE(alone.has_value());
    const auto whole = blurred(*alone, c.sigma);
    ASSERT_TRUE(whole.has_value());
    const auto expected = crop_pixels(*whole, c.window.x0 - c.image.x0, c.window.y0 - c.image.y0,
                                      static_cast<std::uint32_t>(c.window.x1 - c.window.x0),
                                      static_cast<std::uint32_t>(c.window.y1 - c.window.y0));
    const auto part = blurred_part(source, c.image, c.sigma, c.window);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->width, expected->width);
    EXPECT_EQ(part->pixels, expected->pixels) << "window " << c.window.x0 << "," << c.window.y0 << " of image "
                                              << c.image.x0 << "," << c.image.y0 << ", sigma " << c.sigma;
  }
  // No blur, and windows or images that do not fit: nothing.
  const PixelBuffer source = scattered(20, 10, 3);
  EXPECT_FALSE(blurred_part(source, {0, 0, 20, 10}, 0.3, {0, 0, 5, 5}).has_value());
  EXPECT_FALSE(blurred_part(source, {0, 0, 20, 10}, 2, {0, 0, 21, 5}).has_value());
  EXPECT_FALSE(blurred_part(source, {0, 0, 20, 11}, 2, {0, 0, 5, 5}).has_value());
  EXPECT_FALSE(blurred_part(source, {2, 2, 20, 10}, 2, {1, 2, 5, 5}).has_value());
  EXPECT_FALSE(blurred_part(source, {0, 0, 20, 10}, 2, {5, 5, 5, 9}).has_value());
}

// The blur's working images and the stores its results take are not
// cleared before it: whatever they hold, poison bytes of every kind here,
// the result is the plain blur's. The integer means, in pieces
// over the pool and not, and the float means (radii past 127); the whole
// picture in place, blurred into a store of its own, and a window of it.
TEST(Blur, OutputDoesNotDependOnWhatItsStoresHeld) {
  struct Case {
    std::uint32_t w, h;
    double sigma;
    PixelRect window;
  };
  const Case cases[] = {
      {37, 23, 2.1, {3, 2, 30, 20}},
      {300, 140, 3.3, {17, 9, 283, 131}},
      {64, 40, 6, {0, 0, 64, 40}},
      {140, 150, 150, {20, 30, 120, 140}},
  };
  std::uint32_t seed = 7;
  for (const Case& c : cases) {
    const PixelBuffer source = scattered(c.w, c.h, seed++);
    const PixelBuffer expected = plain_blur(source, c.sigma);
    const auto ww = static_cast<std::uint32_t>(c.window.x1 - c.window.x0);
    const auto wh = static_cast<std::uint32_t>(c.window.y1 - c.window.y0);
    const auto expected_window = crop_pixels(expected, c.window.x0, c.window.y0, ww, wh);
    ASSERT_TRUE(expected_window.has_value());
    // A first blur makes the working images as large as the case needs, so
    // that the poison reaches every byte the next ones work in.
    PixelBuffer first = source;
    blur(first, c.sigma);
    for (const std::uint8_t poison : {0x00, 0xFF, 0x5A, 0x81}) {
      const Px poisoned{poison, poison, poison, poison};
      fill_kept_blur_images(poison);
      PixelBuffer in_place = source;
      blur(in_place, c.sigma);
      EXPECT_EQ(testing::differences(expected, in_place), "") << c.w << "x" << c.h << ", poison " << int{poison};
      fill_kept_blur_images(poison);
      keep_offscreen(filled(c.w, c.h, poisoned));
      const auto whole = blurred(source, c.sigma);
      ASSERT_TRUE(whole.has_value());
      EXPECT_EQ(testing::differences(expected, *whole), "") << c.w << "x" << c.h << ", poison " << int{poison};
      fill_kept_blur_images(poison);
      keep_offscreen(filled(ww, wh, poisoned));
      const auto part = blurred_part(source, {0, 0, c.w, c.h}, c.sigma, c.window);
      ASSERT_TRUE(part.has_value());
      EXPECT_EQ(testing::differences(*expected_window, *part), "") << c.w << "x" << c.h << ", poison " << int{poison};
    }
  }
}

// Masked by the blur's own last pieces of columns, a blurred window has the
// bytes of masking it after the blur, on one thread and on eight: small
// and large radii (the latter take the float means), windows at the edges
// and wide enough to be split.
TEST(BlurredPartMasked, MatchesMaskingAfterTheBlur) {
  struct Case {
    std::uint32_t w, h;
    PixelRect window;
    double sigma;
  };
  const Case cases[] = {
      {60, 40, {10, 8, 50, 30}, 3},          {500, 300, {40, 30, 460, 270}, 9},
      {500, 300, {0, 0, 500, 300}, 2.5},     {620, 340, {25, 12, 600, 330}, 180},
      {700, 90, {300, 0, 700, 90}, 30},      {90, 700, {0, 20, 90, 690}, 14},
  };
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  std::uint32_t seed = 11;
  for (const Case& c : cases) {
    const PixelBuffer source = scattered(c.w, c.h, seed++);
    const PixelBuffer coverage = scattered(static_cast<std::uint32_t>(c.window.x1 - c.window.x0),
                                           static_cast<std::uint32_t>(c.window.y1 - c.window.y0), seed++);
    const PixelRect image{0, 0, c.w, c.h};
    std::optional<PixelBuffer> expected;
    std::optional<PixelBuffer> alone;
    std::optional<PixelBuffer> pieces;
    one.execute([&] {
      expected = blurred_part(source, image, c.sigma, c.window);
      alone = blurred_part_masked(source, image, c.sigma, c.window, coverage);
    });
    eight.execute([&] { pieces = blurred_part_masked(source, image, c.sigma, c.window, coverage); });
    ASSERT_TRUE(expected && alone && pieces) << c.sigma;
    scale_by_alphas(expected->pixels.data(), coverage.pixels.data(), coverage.pixels.size() / 4, false);
    EXPECT_EQ(testing::differences(*expected, *alone), "") << c.w << "x" << c.h << ", sigma " << c.sigma;
    EXPECT_EQ(testing::differences(*expected, *pieces), "") << c.w << "x" << c.h << ", sigma " << c.sigma;
  }
  // A coverage of another size, or no blur: nothing.
  const PixelBuffer source = scattered(40, 30, 3);
  EXPECT_FALSE(blurred_part_masked(source, {0, 0, 40, 30}, 2, {0, 0, 20, 10}, scattered(20, 11, 4)).has_value());
  EXPECT_FALSE(blurred_part_masked(source, {0, 0, 40, 30}, 2, {0, 0, 20, 10}, scattered(19, 10, 4)).has_value());
  EXPECT_FALSE(blurred_part_masked(source, {0, 0, 40, 30}, 0.3, {0, 0, 20, 10}, scattered(20, 10, 4)).has_value());
}

// An image given by its rows as the blur asks for them has the blur of the
// image stored whole, bit for bit, on one thread and on eight: bands of
// one row, of a few and of more than a piece, windows at the edges and in
// the middle, radii read by running totals and radii past them (read in
// blocks turned into columns), masked and not. Each request must lie inside
// the image and within the band. The rows it gives are copied into a store
// of their own, the store before them overwritten, so that a blur that
// reads what it did not ask for, or what it asked for earlier, fails; or
// they are read where they lie in the image, rows wider apart than asked.
TEST(BlurredPart, RowsGivenAsAskedMatchTheStoredImage) {
  struct Case {
    std::uint32_t w, h;
    PixelRect window;
    double sigma;
    std::size_t band;
    bool masked;
    bool in_place;
  };
  const Case cases[] = {
      {60, 40, {10, 8, 50, 30}, 3, 1, false, false},         {60, 40, {0, 0, 60, 40}, 6, 5, true, false},
      {500, 300, {40, 30, 460, 270}, 9, 7, false, false},    {500, 300, {0, 0, 500, 300}, 2.5, 3, true, false},
      {500, 300, {20, 10, 480, 290}, 30, 100, false, false}, {620, 340, {25, 12, 600, 330}, 180, 11, false, false},
      {300, 700, {0, 20, 300, 690}, 140, 64, true, false},   {500, 300, {40, 30, 460, 270}, 9, 40, false, true},
      {620, 340, {25, 12, 600, 330}, 180, 9, true, true},
  };
  std::uint32_t seed = 21;
  for (const Case& c : cases) {
    const PixelBuffer source = scattered(c.w, c.h, seed++);
    const PixelBuffer coverage = scattered(static_cast<std::uint32_t>(c.window.x1 - c.window.x0),
                                           static_cast<std::uint32_t>(c.window.y1 - c.window.y0), seed++);
    std::atomic<int> bad{0};
    auto give = [&](std::size_t y0, std::size_t y1, std::size_t x0, std::size_t x1) -> ImageRows::At {
      if (!(y0 < y1 && y1 <= c.h && x0 < x1 && x1 <= c.w && y1 - y0 <= c.band)) {
        ++bad;
        // Something to read that matches nothing.
        x1 = std::clamp<std::size_t>(x1, 1, c.w);
        x0 = std::min(x0, x1 - 1);
        y1 = std::clamp<std::size_t>(y1, 1, c.h);
        y0 = std::min(y0, y1 - 1);
      }
      if (c.in_place)
        return {source.at(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)), source.width};
      thread_local std::vector<std::uint8_t> stores[2];
      thread_local int turn = 0;
      turn ^= 1;
      std::fill(stores[1 - turn].begin(), stores[1 - turn].end(), std::uint8_t{0xA5});
      std::vector<std::uint8_t>& store = stores[turn];
      const std::size_t columns = x1 - x0;
      store.resize((y1 - y0) * columns * 4);
      for (std::size_t y = y0; y < y1; ++y)
        std::copy_n(source.at(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y)), columns * 4,
                    store.data() + (y - y0) * columns * 4);
      return {store.data(), columns};
    };
    const ImageRows rows{c.w, c.h, c.band, give};
    const PixelRect image{0, 0, c.w, c.h};
    auto blur = [&](bool given) {
      if (c.masked)
        return given ? blurred_part_masked(rows, c.sigma, c.window, coverage)
                     : blurred_part_masked(source, image, c.sigma, c.window, coverage);
      return given ? blurred_part(rows, c.sigma, c.window) : blurred_part(source, image, c.sigma, c.window);
    };
    std::optional<PixelBuffer> stored;
    std::optional<PixelBuffer> alone;
    std::optional<PixelBuffer> pieces;
    tbb::task_arena(1).execute([&] {
      stored = blur(false);
      alone = blur(true);
    });
    tbb::task_arena(8).execute([&] { pieces = blur(true); });
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ", sigma " + std::to_string(c.sigma);
    ASSERT_TRUE(stored && alone && pieces) << name;
    EXPECT_EQ(bad.load(), 0) << name;
    EXPECT_EQ(testing::differences(*stored, *alone), "") << name;
    EXPECT_EQ(testing::differences(*stored, *pieces), "") << name;
  }
  // What the stored image's blur refuses is refused.
  const ImageRows none{20, 10, 4, [](std::size_t, std::size_t, std::size_t, std::size_t) { return ImageRows::At{}; }};
  EXPECT_FALSE(blurred_part(none, 0.3, {0, 0, 5, 5}).has_value());
  EXPECT_FALSE(blurred_part(none, 2, {0, 0, 21, 5}).has_value());
  EXPECT_FALSE(blurred_part_masked(none, 2, {0, 0, 20, 10}, scattered(19, 10, 4)).has_value());
}

// The blur that holds two levels at a time against the one that sums them
// all, bit for bit, over the whole buffer and over windows of it: sigma
// rising and falling, starting below 1 and above it, along slanted lines,
// from far outside, and over a small buffer and a large one (split over the
// pool).
TEST(Blur, ProgressiveMatchesTheSummedLevels) {
  struct Case {
    std::uint32_t w, h;
    double s0, s1;
    geom::Point p0, p1;
  };
  const Case cases[] = {
      {80, 12, 0, 6, {0.5, 0}, {79.5, 0}},       {80, 12, 6, 0.2, {0.5, 0}, {79.5, 0}},
      {61, 47, 1.5, 30, {5, 40}, {50, 3}},         {61, 47, 40, 2, {-100, -50}, {200, 90}},
      {300, 220, 0.4, 14, {20, 200}, {280, 10}},  {300, 220, 9, 8.5, {150, 0}, {150, 220}},
      {33, 90, 0, 500, {16, 0}, {16, 3}},
  };
  for (const Case& c : cases) {
    const PixelBuffer original = stripes(c.w, c.h);
    PixelBuffer fast = original;
    PixelBuffer plain = original;
    progressive_blur(fast, c.s0, c.s1, c.p0, c.p1);
    progressive_blur_summed(plain, c.s0, c.s1, c.p0, c.p1);
    EXPECT_EQ(fast.pixels, plain.pixels) << c.w << " x " << c.h << ", " << c.s0 << " to " << c.s1;
    EXPECT_NE(fast.pixels, original.pixels);
    // Worked out only for a window's pixels: inside, on an edge, in a
    // corner, a single pixel, and the whole buffer.
    const std::int64_t w = c.w;
    const std::int64_t h = c.h;
    const PixelRect windows[] = {{w / 4, h / 3, w / 2 + 1, h / 2 + 2}, {0, 0, w, 1},     {w - 3, h / 2, w, h},
                                 {w / 2, h / 2, w / 2 + 1, h / 2 + 1}, {0, 0, w, h}};
    for (const PixelRect& window : windows) {
      PixelBuffer part = original;
      progressive_blur(part, c.s0, c.s1, c.p0, c.p1, window);
      for (std::int64_t y = window.y0; y < window.y1; ++y)
        for (std::int64_t x = window.x0; x < window.x1; ++x)
          ASSERT_EQ(std::memcmp(part.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)),
                                plain.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), 4),
                    0)
              << c.w << " x " << c.h << ", " << c.s0 << " to " << c.s1 << ", window from " << window.x0 << ", "
              << window.y0 << ": pixel " << x << ", " << y;
    }
  }
}

// A row's levels and weights eight pixels at a time against one at a
// time, with the columns each level is read at: two to eight levels,
// sigma rising and falling, along lines level, steep and slanted, rows
// from a few pixels (no whole eight) to long ones starting anywhere, a
// slow rise that gives the weight every byte, and one whose weights are
// halves.
TEST(Blur, ProgressiveRowLevelsEightAtATimeMatchOneByOne) {
  if (!has_wide_double_lanes()) GTEST_SKIP() << "no AVX-512 here for the eight lanes";
  std::mt19937 random(29);
  std::uniform_real_distribution<double> any(-200, 200);
  std::uniform_real_distribution<double> sigma(0, 40);
  struct Row {
    LevelLine line;
    std::uint32_t x0, x1;
  };
  std::vector<std::vector<double>> held;
  std::vector<Row> rows;
  const double slow[] = {1, 1.4};
  rows.push_back({{0, 1, 1031.0 * 1031.0, 0, 1, 1.4, slow, 2}, 0, 1031});
  // Weights of whole numbers and a half, 0.5 … 254.5.
  const double unit[] = {0, 1};
  rows.push_back({{0, 1, 255, 0, 0, 1, unit, 2}, 0, 255});
  for (int k = 0; k < 3000; ++k) {
    const std::size_t count = 2 + static_cast<std::size_t>(random() % 7);
    std::vector<double>& levels = held.emplace_back(count);
    double at = sigma(random) / 4;
    for (double& level : levels) level = at += sigma(random) / 8;
    const double dx = k % 5 == 0 ? 0 : any(random);
    const double dy = any(random);
    const double length2 = dx * dx + dy * dy + 1e-3;
    const auto x0 = static_cast<std::uint32_t>(random() % 40);
    const auto x1 = x0 + static_cast<std::uint32_t>(random() % (k % 3 == 0 ? 7 : 300));
    const bool falling = k % 2 == 0;
    rows.push_back({{any(random), dx, length2, any(random) * dy, falling ? levels.back() : levels.front(),
                     falling ? levels.front() : levels.back(), levels.data(), count},
                    x0,
                    x1});
  }
  std::size_t pixels = 0;
  for (const Row& row : rows) {
    std::vector<std::uint8_t> levels[2];
    std::vector<std::uint8_t> weights[2];
    std::vector<std::int64_t> first[2];
    std::vector<std::int64_t> last[2];
    for (int eights = 0; eights < 2; ++eights) {
      levels[eights].assign(row.x1 + 1, 0xAA);
      weights[eights].assign(row.x1 + 1, 0xAA);
      first[eights].assign(row.line.count, std::numeric_limits<std::int64_t>::max());
      last[eights].assign(row.line.count, -1);
      progressive_row_levels(row.line, row.x0, row.x1, levels[eights].data(), weights[eights].data(),
                             first[eights].data(), last[eights].data(), eights != 0);
    }
    ASSERT_EQ(levels[1], levels[0]) << row.x0 << " to " << row.x1 << ", " << row.line.count << " levels";
    ASSERT_EQ(weights[1], weights[0]) << row.x0 << " to " << row.x1 << ", " << row.line.count << " levels";
    ASSERT_EQ(first[1], first[0]);
    ASSERT_EQ(last[1], last[0]);
    pixels += row.x1 - row.x0;
  }
  EXPECT_GT(pixels, 300'000u);
}

// rounded_byte against the library's rounding, clamped: halves, the double
// just below a half, both ends, and beyond them.
TEST(Rounding, MatchesTheLibrary) {
  std::vector<double> values = {0,     0.5,   1.5,   2.5,  127.5, 254.5, 255,   255.49, 300, -0.2,
                                -0.5,  -3,    1e300, -1e300, 0.49999999999999994, 254.49999999999997,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (int i = 0; i <= 2600; ++i) values.push_back(i / 10.0 - 2);
  for (int i = 0; i <= 255; ++i) {
    values.push_back(std::nextafter(i + 0.5, 0.0));
    values.push_back(i + 0.5);
  }
  for (const double v : values)
    EXPECT_EQ(rounded_byte(v), static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0))) << v;
  // rounded_whole against lround, with the halves on both sides of zero
  // and values too large for a fraction.
  for (int i = -300; i <= 300; ++i) {
    values.push_back(i + 0.5);
    values.push_back(std::nextafter(i + 0.5, 0.0));
    values.push_back(std::nextafter(i + 0.5, 1e9));
  }
  for (const double v : {0x1p52 + 1, -0x1p52 - 3, 0x1p61, -0x1p61, 4e18, -4e18, 1025.4999999999998}) values.push_back(v);
  for (const double v : values) {
    if (!(std::abs(v) < 9e18)) continue;
    EXPECT_EQ(rounded_whole(v), std::lround(v)) << v;
  }
}

// rounded_byte four at a time against one at a time: halves and the
// doubles beside them, both ends and beyond, negative zero, NaN and the
// infinities, and a dense sweep; each value in every lane.
TEST(Rounding, LanesMatchOneAtATime) {
  std::vector<double> values = {0, -0.0, 0.5, 254.5, 255, 255.49, 256, 300, -0.2, -0.5, -300, 1e300, -1e300,
                                4.9e-324, 0.49999999999999994, 254.49999999999997,
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  for (int i = 0; i <= 255; ++i) {
    values.push_back(std::nextafter(i + 0.5, 0.0));
    values.push_back(i + 0.5);
    values.push_back(std::nextafter(i + 0.5, 1e9));
  }
  for (int i = -2000; i <= 260000; ++i) values.push_back(i / 1000.0);
  // Four values from each on: every value goes through every lane.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    double four[4];
    for (std::size_t lane = 0; lane < 4; ++lane) four[lane] = values[(i + lane) % values.size()];
    const std::uint32_t bytes = rounded_byte_lanes(_mm_loadu_pd(four), _mm_loadu_pd(four + 2));
    for (std::size_t lane = 0; lane < 4; ++lane)
      wrong += static_cast<std::uint8_t>(bytes >> (8 * lane)) != rounded_byte(four[lane]);
  }
  EXPECT_EQ(wrong, 0u);
}

// A pixel moved toward another by a weight, in lanes, against the integer
// division, for every byte of each, every weight and every channel.
TEST(BlendPixelLanes, EveryPairOfBytesAtEveryWeight) {
  std::size_t wrong = 0;
  for (std::uint32_t g = 0; g <= 255; ++g)
    for (std::uint32_t a = 0; a < 256; a += 4)
      for (std::uint32_t b = 0; b < 256; ++b) {
        const std::uint8_t p[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a + 1),
                                   static_cast<std::uint8_t>(a + 2), static_cast<std::uint8_t>(a + 3)};
        const std::uint8_t q[4] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(255 - b),
                                   static_cast<std::uint8_t>(b ^ 0x5A), static_cast<std::uint8_t>(b * 7)};
        std::uint8_t d[4];
        blend_pixel_lanes(p, q, g, d);
        for (int c = 0; c < 4; ++c) wrong += d[c] != (p[c] * (255 - g) + q[c] * g + 127) / 255;
      }
  EXPECT_EQ(wrong, 0u);
}

// The channels scaled four pixels at a time against mul255, over every
// pair of a byte and an alpha (either way round) or a coverage byte, with
// counts that leave a few pixels over.
TEST(ScaleByAlphas, EveryByteTimesEveryAlpha) {
  constexpr std::size_t kCount = 65536;
  std::vector<std::uint8_t> pixels(kCount * 4);
  std::vector<std::uint8_t> mask(kCount * 4);
  for (std::size_t i = 0; i < kCount; ++i) {
    for (std::size_t c = 0; c < 4; ++c) pixels[i * 4 + c] = static_cast<std::uint8_t>((i + c * 85) & 255);
    mask[i * 4 + 3] = static_cast<std::uint8_t>(i >> 8);
    mask[i * 4] = static_cast<std::uint8_t>(i);  // not read
  }
  for (const bool inverted : {false, true}) {
    for (const std::size_t count : {kCount, kCount - 3}) {
      std::vector<std::uint8_t> scaled = pixels;
      scale_by_alphas(scaled.data(), mask.data(), count, inverted);
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < kCount; ++i) {
        const std::uint8_t a = mask[i * 4 + 3];
        const std::uint8_t m = i < count ? (inverted ? static_cast<std::uint8_t>(255 - a) : a) : 255;
        for (std::size_t c = 0; c < 4; ++c) wrong += scaled[i * 4 + c] != mul255(pixels[i * 4 + c], m);
      }
      EXPECT_EQ(wrong, 0u) << (inverted ? "inverted, " : "") << count;
    }
  }
  // By a coverage byte a pixel.
  std::vector<std::uint8_t> coverage(kCount);
  for (std::size_t i = 0; i < kCount; ++i) coverage[i] = mask[i * 4 + 3];
  for (const std::size_t count : {kCount, kCount - 1}) {
    std::vector<std::uint8_t> scaled = pixels;
    scale_by_coverage(scaled.data(), coverage.data(), count);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
      const std::uint8_t m = i < count ? coverage[i] : 255;
      for (std::size_t c = 0; c < 4; ++c) wrong += scaled[i * 4 + c] != mul255(pixels[i * 4 + c], m);
    }
    EXPECT_EQ(wrong, 0u) << "coverage, " << count;
  }
}

TEST(SpreadAlpha, GrowsAndShrinksByAtMost400) {
  PixelBuffer row = *PixelBuffer::make(1000, 1);
  set(row, 0, 0, {10, 20, 30, 200});
  spread_alpha(row, 1000);
  EXPECT_EQ(px(row, 400, 0), (Px{200, 200, 200, 200}));
  EXPECT_EQ(px(row, 401, 0)[3], 0);

  PixelBuffer block = filled(900, 900, {255, 255, 255, 255});
  spread_alpha(block, -1000);
  EXPECT_EQ(px(block, 399, 450)[3], 0);
  EXPECT_EQ(px(block, 400, 450)[3], 255);
  EXPECT_EQ(px(block, 499, 450)[3], 255);
  EXPECT_EQ(px(block, 500, 450)[3], 0);
  EXPECT_EQ(px(block, 450, 399)[3], 0);

  PixelBuffer small = filled(5, 5, {0, 0, 0, 0});
  set(small, 2, 2, {255, 0, 0, 255});
  PixelBuffer untouched = small;
  spread_alpha(untouched, 0);
  EXPECT_EQ(untouched.pixels, small.pixels);
  spread_alpha(small, 1);
  EXPECT_EQ(px(small, 1, 1)[3], 255);  // the window is square
  EXPECT_EQ(px(small, 0, 2)[3], 0);
}

// Every pixel takes the largest (grown) or smallest (shrunk) alpha of the
// square of 2r + 1 pixels about it, cut to the buffer when growing, and 0
// when shrinking where the square reaches outside: buffers whose widths
// are and are not a whole number of sixteen-column blocks, squares smaller
// than the buffer and larger than it, on alpha of every value.
TEST(SpreadAlpha, EachPixelTakesTheExtremeOfItsSquare) {
  std::uint32_t state = 4242;
  for (const auto& [w, h] :
       {std::pair{37u, 29u}, std::pair{64u, 40u}, std::pair{16u, 50u}, std::pair{100u, 7u}})
    for (const std::int64_t distance : {1, 3, 20, 70, -1, -3, -12, -70}) {
      PixelBuffer buffer = *PixelBuffer::make(w, h);
      for (std::size_t i = 0; i < buffer.pixels.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        // Mostly clear with scattered marks, so that windows differ.
        buffer.pixels[i + 3] = state >> 28 == 0 ? static_cast<std::uint8_t>(state >> 20) : 0;
        if (distance < 0) buffer.pixels[i + 3] = static_cast<std::uint8_t>(255 - buffer.pixels[i + 3]);
      }
      const PixelBuffer before = buffer;
      spread_alpha(buffer, distance);
      const bool grow = distance > 0;
      const std::int64_t r = grow ? distance : -distance;
      for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
          const bool outside = x < r || y < r || x + r >= w || y + r >= h;
          int want = grow ? 0 : 255;
          for (std::int64_t v = std::max<std::int64_t>(0, y - r); v <= std::min<std::int64_t>(h - 1, y + r);
               ++v)
            for (std::int64_t u = std::max<std::int64_t>(0, x - r); u <= std::min<std::int64_t>(w - 1, x + r);
                 ++u) {
              const int a = before.at(static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(v))[3];
              want = grow ? std::max(want, a) : std::min(want, a);
            }
          if (!grow && outside) want = 0;
          const Px got = px(buffer, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
          ASSERT_EQ(got, (Px{std::uint8_t(want), std::uint8_t(want), std::uint8_t(want), std::uint8_t(want)}))
              << w << " x " << h << ", distance " << distance << ", at " << x << "," << y;
        }
    }
}

TEST(ShapeMask, GrowsAndShrinksInPathUnits) {
  const PixelBuffer plain = rect_mask(30, 30, 10, 10, 10, 10, 0);
  const PixelBuffer grown = rect_mask(30, 30, 10, 10, 10, 10, 2);
  const PixelBuffer shrunk = rect_mask(30, 30, 10, 10, 10, 10, -2);
  EXPECT_EQ(px(plain, 10, 15), (Px{255, 255, 255, 255}));
  EXPECT_EQ(px(plain, 9, 15)[3], 0);
  EXPECT_EQ(px(grown, 8, 15)[3], 255);
  EXPECT_EQ(px(grown, 8, 8)[3], 255);  // miter corners
  EXPECT_EQ(px(grown, 7, 15)[3], 0);
  EXPECT_EQ(px(shrunk, 11, 15)[3], 0);
  EXPECT_EQ(px(shrunk, 12, 15)[3], 255);
  // Under a zoom of 2 the distance doubles in pixels.
  const PixelBuffer zoomed = rect_mask(60, 60, 10, 10, 10, 10, 2, {2, 0, 0, 2, 0, 0});
  EXPECT_EQ(px(zoomed, 16, 30)[3], 255);
  EXPECT_EQ(px(zoomed, 15, 30)[3], 0);
  const RenderPath shape{rect_path({0, 0, 1, 1}), false};
  EXPECT_FALSE(render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, {}, 0, 4).has_value());
  EXPECT_FALSE(render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, {}, 1u << 29, 1).has_value());
}

// A node layer: a 10 × 10 opaque square at (5, 5) of a 30 × 20 layer.
struct ShadowLayer {
  PixelBuffer layer = *PixelBuffer::make(30, 20);
  ShadowLayer() {
    for (std::uint32_t y = 5; y < 15; ++y)
      for (std::uint32_t x = 5; x < 15; ++x) set(layer, x, y, {0, 0, 255, 255});
  }
  ShadowSource source() const {
    ShadowSource s;
    s.layer = &layer;
    return s;
  }
};

doc::Shadow plain_shadow(geom::Point offset, bool show_behind) {
  doc::Shadow s;
  s.color = {1, 0, 0, 1};
  s.offset = offset;
  s.radius = 0;
  s.spread = 0;
  s.show_behind = show_behind;
  return s;
}

TEST(DropShadow, OffsetMovesTheAlphaInTheShadowColour) {
  ShadowLayer l;
  auto image = drop_shadow(l.source(), plain_shadow({10, 0}, true));
  ASSERT_TRUE(image.has_value());
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) {
      const bool inside = x >= 15 && x < 25 && y >= 5 && y < 15;
      EXPECT_EQ(px(*image, x, y), inside ? (Px{255, 0, 0, 255}) : (Px{0, 0, 0, 0})) << x << "," << y;
    }
  // The colour's alpha scales the shadow; not finite components count as 0.
  doc::Shadow faint = plain_shadow({0, 0}, true);
  faint.color = {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0.5f};
  EXPECT_EQ(px(*drop_shadow(l.source(), faint), 7, 7), (Px{0, 128, 0, 128}));
}

TEST(DropShadow, HiddenBehindTheNodeInProportionToItsCoverage) {
  ShadowLayer l;
  set(l.layer, 14, 10, {0, 0, 102, 102});  // 40 % coverage
  auto image = drop_shadow(l.source(), plain_shadow({5, 0}, false));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(px(*image, 12, 10)[3], 0);    // under the opaque node
  EXPECT_EQ(px(*image, 14, 10)[3], 153);  // 255 × (255 − 102) / 255
  EXPECT_EQ(px(*image, 17, 10), (Px{255, 0, 0, 255}));
  // With a spread the shadow grows by whole device pixels.
  doc::Shadow spread = plain_shadow({0, 0}, true);
  spread.spread = 1;
  ShadowSource zoomed = l.source();
  zoomed.zoom = 2;
  auto grown = drop_shadow(zoomed, spread);
  EXPECT_EQ(px(*grown, 3, 10)[3], 255);
  EXPECT_EQ(px(*grown, 2, 10)[3], 0);
}

TEST(InnerShadow, PlainShadowOnlyColoursTheAntialiasedEdge) {
  const RenderPath circle{geom::ellipse_path(20, 20, 0, 2 * 3.141592653589793, 0), false};
  doc::Shadow shadow = plain_shadow({0, 0}, false);
  auto image = shape_inner_shadow(circle, 24, 24, {1, 0, 0, 1, 2, 2}, 1, shadow);
  ASSERT_TRUE(image.has_value());
  const PixelBuffer coverage = *render_shape_mask(std::span<const RenderPath>(&circle, 1), 0,
                                                  {1, 0, 0, 1, 2, 2}, 24, 24);
  int coloured = 0;
  for (std::uint32_t y = 0; y < 24; ++y)
    for (std::uint32_t x = 0; x < 24; ++x) {
      const std::uint8_t a = px(coverage, x, y)[3];
      const std::uint8_t s = px(*image, x, y)[3];
      if (a == 0 || a == 255) { EXPECT_EQ(s, 0) << x << "," << y; }
      if (s) ++coloured;
    }
  EXPECT_GT(coloured, 20);

  // An offset (3, 0) shades a band along the left inner edge of a square.
  const RenderPath square{rect_path({0, 0, 10, 10}), false};
  auto band = shape_inner_shadow(square, 10, 10, {}, 1, plain_shadow({3, 0}, false));
  EXPECT_EQ(px(*band, 2, 5), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(*band, 3, 5)[3], 0);
  doc::Shadow lost = shadow;
  lost.offset = {std::numeric_limits<double>::infinity(), 0};
  EXPECT_FALSE(shape_inner_shadow(square, 10, 10, {}, 1, lost).has_value());
}

TEST(InnerShadow, OfAGroupLayer) {
  ShadowLayer l;
  auto image = group_inner_shadow(l.layer, 1, plain_shadow({0, 2}, false));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(px(*image, 8, 6), (Px{255, 0, 0, 255}));  // the top band, two rows
  EXPECT_EQ(px(*image, 8, 7)[3], 0);
  EXPECT_EQ(px(*image, 8, 3)[3], 0);  // nothing outside the layer's alpha
  // A spread of 1 thickens the band by a pixel.
  doc::Shadow spread = plain_shadow({0, 2}, false);
  spread.spread = 1;
  auto wide = group_inner_shadow(l.layer, 1, spread);
  EXPECT_EQ(px(*wide, 8, 7)[3], 255);
  EXPECT_EQ(px(*wide, 6, 10)[3], 0);
  EXPECT_EQ(px(*wide, 5, 10)[3], 255);
}

TEST(Compositing, PlusDarkerFollowsTheFormulaInEightBits) {
  // White over white stays white. 50 % grey over 50 % grey is 128 + 128 −
  // 255 = 1 in eight bits, not black: 128 / 255 is slightly above a half.
  struct Case {
    std::uint8_t grey;
    std::uint8_t out;
  };
  for (const Case c : {Case{255, 255}, Case{128, 1}, Case{127, 0}}) {
    PixelBuffer dest = filled(1, 1, {c.grey, c.grey, c.grey, 255});
    blend_plus_darker(dest, 0, 0, filled(1, 1, {c.grey, c.grey, c.grey, 255}), 1);
    EXPECT_EQ(px(dest, 0, 0), (Px{c.out, c.out, c.out, 255})) << int(c.grey);
  }
}

// Effects through node drawing.
struct EffectScene : testing::SolidLayers {
  PixelBuffer draw(std::uint32_t w = 40, std::uint32_t h = 30, double zoom = 1) {
    PixelBuffer buffer = *PixelBuffer::make(w, h);
    RenderContext context;
    context.document = &t.doc;
    context.zoom = zoom;
    draw_node(context, buffer, t.page, {zoom, 0, 0, zoom, 0, 0}, 0);
    return buffer;
  }
  // A blue 10 × 10 square at (5, 5) with one drop shadow.
  doc::NodeId shadowed_square(const doc::Shadow& settings) {
    const auto node = add(NodeType::Rectangle, t.page, 5, 5, 10, 10, doc::Color{0, 0, 1, 1});
    set_shadow(node, settings);
    return node;
  }
  void set_shadow(doc::NodeId node, const doc::Shadow& settings) {
    doc::DropShadow shadow;
    static_cast<doc::Shadow&>(shadow) = settings;
    t.edit(node).cold_mut().effects = {doc::Effect{shadow}};
  }
};

TEST(EffectDrawing, DropShadowUnderTheNodeWithItsOpacity) {
  EffectScene s;
  doc::Shadow shadow = plain_shadow({10, 0}, true);
  const auto node = s.shadowed_square(shadow);
  s.t.edit(node).opacity = 0.5f;
  const PixelBuffer picture = s.draw();
  EXPECT_EQ(px(picture, 20, 10), (Px{128, 0, 0, 128}));
  EXPECT_EQ(px(picture, 10, 10), (Px{0, 0, 128, 128}));  // show_behind: red under the half-blue
  const Px overlap = px(picture, 14, 10);
  EXPECT_EQ(overlap[3], 128);
  // The node with shadow hidden behind: the overlap shows only the node.
  shadow.show_behind = false;
  s.set_shadow(node, shadow);
  s.t.edit(node).opacity = 1;
  const PixelBuffer hidden = s.draw();
  EXPECT_EQ(px(hidden, 10, 10), (Px{0, 0, 255, 255}));
  EXPECT_EQ(px(hidden, 20, 10), (Px{255, 0, 0, 255}));
  // A shadow with its own blend mode uses it.
  s.add(NodeType::Rectangle, s.t.page, 0, 20, 40, 10, doc::Color{0, 1, 0, 1});
  s.t.edit(node).transform = {1, 0, 0, 1, 5, 15};
  shadow.blend = doc::BlendMode::Multiply;
  s.set_shadow(node, shadow);
  // The node was added first, so it lies below the green strip: move it up.
  auto& children = s.t.edit(s.t.page).children;
  const doc::NodeId first = children.front();
  children.set(0, children.back());
  children.set(children.size() - 1, first);
  const PixelBuffer multiplied = s.draw();
  EXPECT_EQ(px(multiplied, 20, 22), (Px{0, 0, 0, 255}));  // red × green
}

// A layer makes its first few drop shadows ahead and the rest one at a time
// while it is composed: every visible shadow is drawn, in list order (a
// later one over an earlier), a hidden one is not, and the direct drawing
// and the parallel renderer agree.
TEST(EffectDrawing, EveryDropShadowOfAManyIsDrawnInListOrder) {
  EffectScene s;
  const auto node = s.add(NodeType::Rectangle, s.t.page, 5, 5, 10, 10, doc::Color{0, 0, 1, 1});
  const doc::Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, yellow{1, 1, 0, 1};
  std::vector<doc::Effect> effects;
  for (int i = 0; i < 8; ++i) {
    doc::DropShadow shadow;
    static_cast<doc::Shadow&>(shadow) = plain_shadow({12.0 * std::min(i + 1, 7), 0}, true);
    shadow.color = i == 7 ? yellow : i % 2 ? green : red;
    effects.push_back(doc::Effect{shadow, i != 3});
  }
  s.t.edit(node).cold_mut().effects = effects;
  ASSERT_GT(effects.size(), kShadowsMadeAhead + 2);
  const PixelBuffer picture = s.draw(120, 30);
  const Px want[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0},
                     {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(px(picture, 10 + 12 * (i + 1), 10), want[i]);
  }
  EXPECT_EQ(px(picture, 10, 10), (Px{0, 0, 255, 255}));
  const doc::NodeId ids[] = {s.t.page};
  auto rendered = render_pixmap(s.t.doc, ids, {0, 0, 120, 30}, 1, 0);
  ASSERT_TRUE(rendered);
  // (Where no shadow falls the page's background shows.)
  for (int i = 0; i < 7; ++i)
    if (i != 3) {
      EXPECT_EQ(px(*rendered, 10 + 12 * (i + 1), 10), want[i]) << i;
    }
}

TEST(EffectDrawing, RasterisedLayerKeepsItsDropShadow) {
  EffectScene s;
  const auto node = s.shadowed_square(plain_shadow({10, 0}, false));
  auto picture = rasterize_node(s.t.doc, node, {0, 0, 1, 30, 20}, false);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(px(*picture, 20, 10), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(*picture, 10, 10), (Px{0, 0, 255, 255}));
  auto content = rasterize_node(s.t.doc, node, {0, 0, 1, 30, 20}, true);
  EXPECT_EQ(px(*content, 20, 10)[3], 0);
}

TEST(EffectDrawing, InnerShadowAboveFillsBelowChildrenAndStroke) {
  EffectScene s;
  const auto frame = s.add(NodeType::Frame, s.t.page, 0, 0, 20, 20, doc::Color{1, 1, 1, 1});
  s.add(NodeType::Rectangle, frame, 0, 0, 5, 20, doc::Color{0, 1, 0, 1});
  doc::InnerShadow shadow;
  static_cast<doc::Shadow&>(shadow) = plain_shadow({3, 0}, false);
  s.t.edit(frame).cold_mut().effects = {doc::Effect{shadow}};
  const PixelBuffer picture = s.draw();
  EXPECT_EQ(px(picture, 2, 10), (Px{0, 255, 0, 255}));  // the child covers the shadow
  EXPECT_EQ(px(picture, 10, 10), (Px{255, 255, 255, 255}));
  s.t.edit(s.t.edit(frame).children[0]).visible = false;
  EXPECT_EQ(px(s.draw(), 2, 10), (Px{255, 0, 0, 255}));
  // Hidden effects are not applied.
  s.t.edit(frame).cold_mut().effects = {doc::Effect{shadow, false}};
  EXPECT_EQ(px(s.draw(), 2, 10), (Px{255, 255, 255, 255}));
}

TEST(EffectDrawing, GroupInnerShadowAndLayerBlur) {
  EffectScene s;
  const auto group = s.add(NodeType::Group, s.t.page, 0, 0, 20, 20, std::nullopt);
  s.add(NodeType::Rectangle, group, 0, 0, 20, 20, doc::Color{1, 1, 1, 1});
  doc::InnerShadow shadow;
  static_cast<doc::Shadow&>(shadow) = plain_shadow({0, 2}, false);
  s.t.edit(group).cold_mut().effects = {doc::Effect{shadow}};
  const PixelBuffer picture = s.draw();
  EXPECT_EQ(px(picture, 10, 1), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(picture, 10, 2), (Px{255, 255, 255, 255}));

  // A layer blur of radius 4 at zoom 2 blurs the layer with sigma 4.
  EffectScene b;
  const auto node = b.add(NodeType::Rectangle, b.t.page, 5, 5, 5, 5, doc::Color{0, 0, 1, 1});
  doc::LayerBlur blur_effect;
  blur_effect.radius = 4;
  b.t.edit(node).cold_mut().effects = {doc::Effect{blur_effect}};
  const PixelBuffer blurred = b.draw(40, 40, 2);
  b.t.edit(node).cold_mut().effects = {};
  PixelBuffer reference = b.draw(40, 40, 2);
  blur(reference, 4);
  // The layer spans the node grown by its reach; blurring the whole sharp
  // picture gives the same pixels.
  EXPECT_EQ(blurred.pixels, reference.pixels);
}

}  // namespace
}  // namespace sketvane::render
