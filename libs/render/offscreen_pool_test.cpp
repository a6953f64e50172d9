#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "geom/shapes.hpp"
#include "render/backdrop.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/layer_test_support.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/raster.hpp"
#include "render/raster_path.hpp"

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

// A store given back after a small layer still has the room of a larger
// one, past its size the bytes the larger one left: a layer taken in that
// room is transparent all the same.
// Takes every kept store, to be freed.
void empty_kept_stores() {
  for (int i = 0; i < 40; ++i) (void)take_offscreen_for_overwrite(1, 1);
}

TEST(OffscreenPool, RoomPastAKeptStoresSizeComesBackTransparent) {
  empty_kept_stores();
  PixelBuffer used = *PixelBuffer::make(300, 200);
  std::fill(used.pixels.begin(), used.pixels.end(), 0xab);
  keep_offscreen(std::move(used));
  PixelBuffer small = *take_offscreen(17, 9);
  ASSERT_GE(small.pixels.capacity(), std::size_t{300} * 200 * 4);
  keep_offscreen(std::move(small));
  const PixelBuffer taken = *take_offscreen(250, 180);
  ASSERT_EQ(taken.pixels.size(), std::size_t{250} * 180 * 4);
  EXPECT_TRUE(std::all_of(taken.pixels.begin(), taken.pixels.end(), [](std::uint8_t v) { return v == 0; }));
}

// Empties the kept stores and keeps a dozen 900 × 600 ones full of `byte`.
void soil_kept_stores(std::uint8_t byte) {
  empty_kept_stores();
  for (int i = 0; i < 12; ++i) {
    PixelBuffer big = *PixelBuffer::make(900, 600);
    std::fill(big.pixels.begin(), big.pixels.end(), byte);
    keep_offscreen(std::move(big));
  }
}

// Detail everywhere, some of it translucent.
PixelBuffer picture(std::uint32_t w, std::uint32_t h) {
  PixelBuffer b = *PixelBuffer::make(w, h);
  for (std::size_t i = 0; i < b.pixels.size(); i += 4) {
    const auto v = static_cast<std::uint32_t>(i * 2654435761u);
    const std::uint8_t a = (i / 4) % 3 ? 255 : static_cast<std::uint8_t>(60 + (v >> 26));
    b.pixels[i] = static_cast<std::uint8_t>((v >> 8) % (a + 1u));
    b.pixels[i + 1] = static_cast<std::uint8_t>((v >> 16) % (a + 1u));
    b.pixels[i + 2] = static_cast<std::uint8_t>((i / 4 / w) % (a + 1u));
    b.pixels[i + 3] = a;
  }
  return b;
}

RenderPath star(double cx, double cy) {
  geom::BezierPath p;
  for (int k = 0; k < 10; ++k) {
    const double r = k % 2 ? 50 : 150;
    const double a = k * std::numbers::pi / 5;
    const geom::Point at{cx + r * std::cos(a), cy + r * std::sin(a)};
    if (k == 0)
      p.move_to(at);
    else
      p.line_to(at);
  }
  p.close_path();
  return {p, false};
}

// Steps that write into a kept store without clearing it first (each one
// writes every byte) give the bytes of the plain steps on a cleared
// buffer, whatever the kept stores held.
TEST(OffscreenPool, StepsOnUnclearedStoresWriteEveryByte) {
  const PixelBuffer source = picture(420, 300);
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 30, -20};
  auto padded = [&](std::int64_t x, std::int64_t y, std::uint32_t w, std::uint32_t h) {
    PixelBuffer plain = *PixelBuffer::make(w, h);
    copy_into(plain, -x, -y, source);
    return plain;
  };
  doc::BackgroundBlur background;
  background.radius = 12;
  const auto through_shape = [&] {
    doc::Node node;
    node.width = 300;
    node.height = 200;
    node.cold_mut().effects = {doc::Effect{background}};
    return node;
  }();
  struct Case {
    const char* name;
    std::function<PixelBuffer()> step;
    // The plain steps' picture; none where the step is checked only
    // against itself on stores that held other bytes.
    std::function<PixelBuffer()> plain;
  };
  const Case cases[] = {
      {"blurred copy", [&] { return *blurred(source, 6.5); },
       [&] {
         PixelBuffer copy = source;
         blur(copy, 6.5);
         return copy;
       }},
      {"padded crop inside", [&] { return *crop_padded(source, 30, 20, 200, 150); }, [&] { return padded(30, 20, 200, 150); }},
      {"padded crop over the top left", [&] { return *crop_padded(source, -25, -40, 300, 200); },
       [&] { return padded(-25, -40, 300, 200); }},
      {"padded crop over the bottom right", [&] { return *crop_padded(source, 300, 250, 200, 120); },
       [&] { return padded(300, 250, 200, 120); }},
      {"padded crop around the whole", [&] { return *crop_padded(source, -10, -10, 450, 330); },
       [&] { return padded(-10, -10, 450, 330); }},
      {"padded crop beside it", [&] { return *crop_padded(source, 430, 0, 50, 40); }, [&] { return padded(430, 0, 50, 40); }},
      {"crop", [&] { return *crop_pixels(source, 13, 7, 390, 280); },
       [&] { return padded(13, 7, 390, 280); }},
      {"background blur through a turned shape, partly beyond the backdrop",
       [&] { return *apply_backdrop_effects(through_shape, star(150, 110), source, 20, 420, 300, turned, 1); },
       [&] {
         PixelBuffer copy = source;
         blur(copy, blur_sigma(background.radius, 1));
         PixelBuffer plain = *PixelBuffer::make(420, 300);
         copy_into(plain, -20, -20, copy);
         const RenderPath shape = star(150, 110);
         mask_by_alpha(plain, *render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, turned, 420, 300), false);
         return plain;
       }},
      {"shape inner shadow",
       [&] {
         doc::Shadow shadow;
         shadow.offset = {-5, 6};
         shadow.radius = 9;
         shadow.color = {0.1f, 0.2f, 0.7f, 0.8f};
         return *shape_inner_shadow(star(170, 130), 360, 260, turned, 1, shadow);
       },
       nullptr},
      {"glass",
       [&] {
         doc::Glass glass;
         glass.depth = 25;
         glass.frost = 6;
         return *glass_layer(glass, star(170, 130), source, 20, 360, 260, {}, 1);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    soil_kept_stores(0xab);
    const PixelBuffer first = c.step();
    soil_kept_stores(0x5c);
    const PixelBuffer second = c.step();
    EXPECT_EQ(testing::differences(first, second), "") << c.name;
    if (c.plain) {
      EXPECT_EQ(testing::differences(first, c.plain()), "") << c.name;
    }
  }
}

}  // namespace
}  // namespace sketvane::render
