#include "render/backdrop.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>

#include "geom/shapes.hpp"
#include "render/effects.hpp"
#include "render/layer_test_support.hpp"
#include "render/node_render.hpp"
#include "render/raster.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using testing::busy;
using testing::differences;
using testing::px;
using testing::filled;
using testing::Px;

// Opaque squares of `cell` pixels, alternating between two colours.
PixelBuffer checkerboard(std::uint32_t w, std::uint32_t h, std::uint32_t cell, Px a, Px b) {
  PixelBuffer out = *PixelBuffer::make(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Px& v = ((x / cell + y / cell) % 2) ? a : b;
      std::copy(v.begin(), v.end(), out.pixels.begin() + (std::size_t{y} * w + x) * 4);
    }
  return out;
}

doc::Node node_with(std::initializer_list<doc::Effect> effects, double w = 20, double h = 20) {
  doc::Node node;
  node.width = w;
  node.height = h;
  node.cold_mut().effects = effects;
  return node;
}

doc::Glass clear_glass() {
  doc::Glass g;
  g.refraction = 0;
  g.frost = 0;
  g.light_intensity = 0;
  return g;
}

RenderPath rect(double x0, double y0, double x1, double y1) { return {rect_path({x0, y0, x1, y1}), false}; }

TEST(BackdropPad, LargestReachOfTheBackdropEffects) {
  doc::BackgroundBlur blur;
  blur.radius = 10;
  doc::DropShadow shadow;
  shadow.radius = 100;  // not a backdrop effect: no pad
  EXPECT_EQ(backdrop_pad(node_with({doc::Effect{blur}, doc::Effect{shadow}}), 2), 33u);
  EXPECT_EQ(backdrop_pad(node_with({doc::Effect{shadow}}), 2), 0u);
  EXPECT_EQ(backdrop_pad(node_with({doc::Effect{blur, false}}), 2), 0u);
  blur.radius = 1e9;
  EXPECT_EQ(backdrop_pad(node_with({doc::Effect{blur}}), 2), 2048u);

  EXPECT_TRUE(has_backdrop_effects(node_with({doc::Effect{doc::Glass{}}})));
  blur.radius = 0;
  EXPECT_FALSE(has_backdrop_effects(node_with({doc::Effect{blur}})));
  EXPECT_FALSE(has_backdrop_effects(node_with({doc::Effect{doc::Glass{}, false}})));
}

TEST(CropPadded, OutsideIsTransparentAndBadRequestsGiveNone) {
  const PixelBuffer source = filled(4, 4, {1, 2, 3, 255});
  auto crop = crop_padded(source, -2, 3, 4, 3);
  ASSERT_TRUE(crop.has_value());
  EXPECT_EQ(px(*crop, 2, 0), (Px{1, 2, 3, 255}));
  EXPECT_EQ(px(*crop, 1, 0)[3], 0);
  EXPECT_EQ(px(*crop, 2, 1)[3], 0);
  EXPECT_FALSE(crop_padded(source, 0, 0, 0, 3).has_value());
  EXPECT_FALSE(crop_padded(source, std::numeric_limits<std::int32_t>::min(), 0, 2, 2).has_value());
  EXPECT_FALSE(crop_padded(source, 0, 0, 1u << 29, 1).has_value());
}

TEST(ComposeBackdrop, ThroughTheChainOfLayers) {
  // A page buffer in red; a frame layer at (2, 1) at half opacity holding
  // blue; the node's backdrop is read inside the frame's layer.
  const PixelBuffer page = filled(10, 10, {255, 0, 0, 255});
  const PixelBuffer frame = filled(6, 6, {0, 0, 255, 255});
  const LayerLink outer{2, 1, nullptr, nullptr, &page, 0.5f, doc::BlendMode::Normal, false};
  auto seen = backdrop_pixels(frame, &outer, 1, 1, 2, 2);
  ASSERT_TRUE(seen.has_value());
  const Px half = px(*seen, 0, 0);
  EXPECT_NEAR(half[0], 127, 1);
  EXPECT_NEAR(half[2], 128, 1);
  EXPECT_EQ(half[3], 255);
  EXPECT_EQ(backdrop_pixels(frame, nullptr, 1, 1, 2, 2)->pixels, crop_padded(frame, 1, 1, 2, 2)->pixels);

  // A clipping region copy is written into what lies below through its
  // mask (placed at the region's pixel grid).
  CoverageMask mask{2, 1, {255, 0}};
  const PixelBuffer region = filled(2, 1, {0, 255, 0, 255});
  const LayerLink clip{3, 3, &mask, nullptr, &page, 1, doc::BlendMode::Normal, true};
  auto clipped = backdrop_pixels(region, &clip, 0, 0, 2, 1);
  EXPECT_EQ(px(*clipped, 0, 0), (Px{0, 255, 0, 255}));
  EXPECT_EQ(px(*clipped, 1, 0), (Px{255, 0, 0, 255}));

  // A mask group's content is scaled by its mask; outside the mask nothing.
  const LayerLink masked{0, 0, &mask, nullptr, &page, 1, doc::BlendMode::Normal, false};
  auto through = backdrop_pixels(region, &masked, 0, 0, 3, 1);
  EXPECT_EQ(px(*through, 0, 0), (Px{0, 255, 0, 255}));
  EXPECT_EQ(px(*through, 1, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(*through, 2, 0), (Px{255, 0, 0, 255}));

  const LayerLink far{std::numeric_limits<std::int32_t>::max(), 0, nullptr, nullptr, &page, 1,
                      doc::BlendMode::Normal, false};
  EXPECT_FALSE(backdrop_pixels(frame, &far, 1, 0, 2, 2).has_value());
}

// A mask whose coverage rises along each row and moves on by `step` from
// one row to the next.
CoverageMask ramp_mask(std::uint32_t w, std::uint32_t h, std::uint32_t step) {
  CoverageMask ramp{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
  for (std::size_t i = 0; i < ramp.data.size(); ++i)
    ramp.data[i] = static_cast<std::uint8_t>((i % w + i / w * step) % 256);
  return ramp;
}

// Composed a band of rows at a time through every enclosing layer, the
// backdrop has the bytes of composing each layer's part whole in turn, on
// one thread and on eight; requests that are refused are refused both ways.
TEST(ComposeBackdrop, BandsThroughAllLayersMatchLayerByLayer) {
  const PixelBuffer page = busy(900, 620, 1);
  const PixelBuffer frame = busy(760, 540, 2);
  const PixelBuffer group = busy(700, 480, 3);
  const PixelBuffer inner = busy(640, 470, 4);
  const PixelBuffer wide_page = busy(17000, 4, 5);
  const PixelBuffer wide = busy(16900, 4, 6);
  const CoverageMask ramp = ramp_mask(700, 480, 3);
  using doc::BlendMode;
  // Each chain leads from `inner` (or `wide`) out to the page.
  const LayerLink onto_page{40, 30, nullptr, nullptr, &page, 0.6f, BlendMode::Normal, false};
  const LayerLink multiplied{-15, 25, nullptr, nullptr, &page, 1, BlendMode::Multiply, false};
  const LayerLink frame_on_page{30, -20, nullptr, &multiplied, &frame, 0.8f, BlendMode::Screen, false};
  const LayerLink masked_group{12, 9, &ramp, &frame_on_page, &group, 1, BlendMode::Normal, false};
  const LayerLink darker{-7, 14, nullptr, &masked_group, &group, 0.9f, BlendMode::PlusDarker, false};
  const LayerLink clip_through_mask{20, 8, &ramp, &darker, &frame, 1, BlendMode::Normal, true};
  const LayerLink copied_through{5, -6, nullptr, &clip_through_mask, &group, 1, BlendMode::Normal, true};
  const LayerLink hue{-3, 2, nullptr, &copied_through, &frame, 0.7f, BlendMode::Hue, false};
  const LayerLink wide_onto{40, 0, nullptr, nullptr, &wide_page, 0.5f, BlendMode::Overlay, false};
  const LayerLink no_destination{0, 0, nullptr, &onto_page, nullptr, 1, BlendMode::Normal, false};
  const LayerLink far{std::numeric_limits<std::int32_t>::max() - 10, 0, nullptr, nullptr, &page, 1,
                      BlendMode::Normal, false};
  const LayerLink far_through{5, 0, nullptr, &far, &frame, 1, BlendMode::Normal, true};
  struct Case {
    const char* name;
    const PixelBuffer* buffer;
    const LayerLink* link;
    std::int64_t x, y;
    std::uint32_t width, height;
    bool refused;
  };
  const Case cases[] = {
      {"no layer", &inner, nullptr, -30, 20, 600, 400, false},
      {"one layer at part opacity", &inner, &onto_page, 10, -12, 600, 440, false},
      {"two layers, screen over multiply", &inner, &frame_on_page, -25, 30, 660, 420, false},
      {"a masked group, partly outside the mask", &inner, &masked_group, 40, 60, 640, 400, false},
      {"plus darker over a masked group", &inner, &darker, 0, 0, 640, 470, false},
      {"a clip written through its mask", &inner, &clip_through_mask, 15, 5, 600, 450, false},
      {"eight layers, every way, past every edge", &inner, &hue, -60, -40, 760, 560, false},
      {"small enough for one piece", &inner, &hue, 3, 4, 90, 60, false},
      {"wider than a band", &wide, &wide_onto, -20, -1, 16990, 5, false},
      {"a layer without a destination", &inner, &no_destination, 0, 0, 300, 200, true},
      {"a layer too far out", &inner, &far, 20, 0, 300, 200, true},
      {"too far out past a clip", &inner, &far_through, 20, 0, 300, 200, true},
      {"the lowest corner", &inner, &onto_page, std::numeric_limits<std::int32_t>::min(), 0, 300, 200, true},
      {"no rows", &inner, &onto_page, 0, 0, 300, 0, true},
  };
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  for (const Case& c : cases) {
    std::optional<PixelBuffer> plain;
    std::optional<PixelBuffer> alone;
    std::optional<PixelBuffer> pieces;
    one.execute([&] {
      plain = backdrop_pixels_by_layers(*c.buffer, c.link, c.x, c.y, c.width, c.height);
      alone = backdrop_pixels(*c.buffer, c.link, c.x, c.y, c.width, c.height);
    });
    eight.execute([&] { pieces = backdrop_pixels(*c.buffer, c.link, c.x, c.y, c.width, c.height); });
    ASSERT_EQ(plain.has_value(), !c.refused) << c.name;
    ASSERT_EQ(alone.has_value(), !c.refused) << c.name;
    ASSERT_EQ(pieces.has_value(), !c.refused) << c.name;
    if (c.refused) continue;
    EXPECT_EQ(differences(*plain, *alone), "") << c.name;
    EXPECT_EQ(differences(*plain, *pieces), "") << c.name;
  }
}

// Composed a band at a time straight into the blur that is all that reads
// it, the backdrop gives the effects' image of composing it whole first, on
// one thread and on eight: a background blur, frosted glass, a progressive
// blur (which alone may blur the composed backdrop in its own store), and
// (composed whole either way) glass without frost and two effects that
// read it; under no layer, inside and past the buffer's edge,
// and through a chain of layers with masks, a clip and blend modes; with
// the shapes worked out ahead and not. A refused place is refused both ways.
TEST(BackdropEffects, ComposedIntoTheBlurMatchComposedWhole) {
  const PixelBuffer page = busy(700, 520, 1);
  const PixelBuffer frame = busy(600, 450, 2);
  const PixelBuffer inner = busy(420, 330, 4);
  const CoverageMask ramp = ramp_mask(640, 480, 5);
  using doc::BlendMode;
  const LayerLink multiplied{-15, 25, nullptr, nullptr, &page, 0.8f, BlendMode::Multiply, false};
  const LayerLink masked_frame{30, -20, &ramp, &multiplied, &frame, 1, BlendMode::Normal, false};
  const LayerLink clip{12, 9, &ramp, &masked_frame, &frame, 1, BlendMode::Normal, true};
  const LayerLink screened{-7, 14, nullptr, &clip, &frame, 0.9f, BlendMode::Screen, false};
  const LayerLink far{std::numeric_limits<std::int32_t>::max() - 10, 0, nullptr, nullptr, &page, 1,
                      BlendMode::Normal, false};
  doc::BackgroundBlur soft;
  soft.radius = 10;
  doc::BackgroundBlur progressive = soft;
  progressive.blur_type = doc::BlurType::Progressive;
  doc::BackgroundBlur flat = soft;
  flat.radius = 0;
  doc::Glass frosted;
  frosted.depth = 16;
  frosted.frost = 6;
  frosted.dispersion = 0.5;
  frosted.light_intensity = 0.6;
  doc::Glass clear = frosted;
  clear.frost = 0;
  struct Effects {
    const char* name;
    std::vector<doc::Effect> effects;
  };
  const Effects kinds[] = {
      {"a background blur", {doc::Effect{soft}}},
      {"frosted glass beside a blur that reads nothing", {doc::Effect{flat}, doc::Effect{frosted}}},
      {"a blur and a hidden glass", {doc::Effect{soft}, doc::Effect{frosted, false}}},
      {"glass without frost", {doc::Effect{clear}}},
      {"a progressive blur", {doc::Effect{progressive}}},
      {"a progressive blur and glass", {doc::Effect{progressive}, doc::Effect{frosted}}},
      {"a blur and glass", {doc::Effect{soft}, doc::Effect{frosted}}},
  };
  struct Place {
    const char* name;
    const LayerLink* link;
    std::int64_t x, y;
    std::uint32_t width, height;
  };
  const Place places[] = {
      {"under no layer, inside", nullptr, 30, 20, 260, 170},
      {"under no layer, past the edge", nullptr, -40, 250, 260, 120},
      {"through four layers", &screened, -20, 10, 300, 200},
      {"too far out", &far, 20, 0, 100, 80},
  };
  const RenderPath shape{geom::ellipse_path(150, 100, 0, 6.2, 0.2), false};
  const geom::Transform turned{0.9, 0.3, -0.3, 0.9, 20, -10};
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  for (const Effects& kind : kinds) {
    doc::Node node = node_with({}, 300, 200);
    node.cold_mut().effects = kind.effects;
    const std::uint32_t pad = backdrop_pad(node, 1);
    for (const Place& at : places) {
      for (const bool ahead : {false, true}) {
        auto run = [&](bool by_steps) {
          std::optional<BackdropShapes> made;
          if (ahead) made = backdrop_shapes(node, shape, at.width, at.height, turned, 1);
          BackdropShapes* shapes = made ? &*made : nullptr;
          return by_steps ? backdrop_effects_by_steps(inner, at.link, at.x, at.y, node, shape, pad, at.width,
                                                      at.height, turned, 1, std::nullopt, shapes)
                          : backdrop_effects(inner, at.link, at.x, at.y, node, shape, pad, at.width, at.height,
                                             turned, 1, std::nullopt, shapes);
        };
        std::optional<PixelBuffer> plain;
        std::optional<PixelBuffer> alone;
        std::optional<PixelBuffer> pieces;
        one.execute([&] {
          plain = run(true);
          alone = run(false);
        });
        eight.execute([&] { pieces = run(false); });
        const std::string name = std::string(kind.name) + ", " + at.name + (ahead ? ", shapes ahead" : "");
        ASSERT_EQ(plain.has_value(), at.link != &far) << name;
        ASSERT_EQ(alone.has_value(), plain.has_value()) << name;
        ASSERT_EQ(pieces.has_value(), plain.has_value()) << name;
        if (!plain) continue;
        EXPECT_EQ(differences(*plain, *alone), "") << name;
        EXPECT_EQ(differences(*plain, *pieces), "") << name;
      }
    }
  }
}

TEST(BackdropEffects, NothingWithoutReachOrCoverage) {
  const PixelBuffer backdrop = checkerboard(28, 28, 2, {255, 255, 255, 255}, {0, 0, 0, 255});
  doc::BackgroundBlur none;
  none.radius = 0;
  const RenderPath shape = rect(0, 0, 20, 20);
  EXPECT_FALSE(apply_backdrop_effects(node_with({doc::Effect{none}}), shape, backdrop, 4, 20, 20, {}, 1));
  EXPECT_FALSE(apply_backdrop_effects(node_with({}), shape, backdrop, 4, 20, 20, {}, 1));
  // A shape that covers nothing of the layer leaves glass transparent.
  auto empty = apply_backdrop_effects(node_with({doc::Effect{doc::Glass{}}}), rect(100, 100, 120, 120), backdrop,
                                      4, 20, 20, {}, 1);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(std::all_of(empty->pixels.begin(), empty->pixels.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(BackdropEffects, ClearGlassShowsTheBackdropInsideTheShape) {
  constexpr std::uint32_t kPad = 5;
  const PixelBuffer backdrop = checkerboard(30 + 2 * kPad, 24 + 2 * kPad, 3, {250, 250, 250, 255}, {20, 60, 200, 255});
  // The right edge at 25.5 is anti-aliased.
  const RenderPath shape = rect(2, 2, 25.5, 22);
  auto glass = glass_layer(clear_glass(), shape, backdrop, kPad, 30, 24, {}, 1);
  ASSERT_TRUE(glass.has_value());
  const PixelBuffer coverage = *render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, {}, 30, 24);
  for (std::uint32_t y = 0; y < 24; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) {
      const double v = px(coverage, x, y)[3] / 255.0;
      const Px under = px(backdrop, x + kPad, y + kPad);
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(px(*glass, x, y)[c], static_cast<std::uint8_t>(std::round(v * under[c]))) << x << "," << y;
    }
  EXPECT_EQ(px(*glass, 25, 10)[3], 128);
}

TEST(BackdropEffects, DispersionSplitsTheChannels) {
  const PixelBuffer backdrop = checkerboard(60, 60, 4, {255, 255, 255, 255}, {0, 0, 0, 255});
  doc::Glass g = clear_glass();
  g.refraction = 1;
  g.depth = 10;
  const RenderPath shape = rect(0, 0, 40, 40);
  auto split_count = [&](double dispersion) {
    g.dispersion = dispersion;
    auto image = glass_layer(g, shape, backdrop, 10, 40, 40, {}, 1);
    int split = 0;
    for (std::size_t i = 0; i < image->pixels.size(); i += 4)
      if (image->pixels[i] != image->pixels[i + 1] || image->pixels[i + 1] != image->pixels[i + 2]) ++split;
    return split;
  };
  EXPECT_EQ(split_count(0), 0);
  EXPECT_GT(split_count(1), 50);
}

TEST(BackdropEffects, RimLightIsStrongestAgainstTheLight) {
  const PixelBuffer backdrop = filled(60, 60, {0, 0, 0, 255});
  doc::Glass g = clear_glass();
  g.light_intensity = 1;
  // At angle 0 the light term is −n.y: the top edge (inward normal +y) is
  // lit fully, the bottom edge half as strongly, the sides not at all.
  g.light_angle = 0;
  auto image = glass_layer(g, rect(0, 0, 40, 40), backdrop, 10, 40, 40, {}, 1);
  ASSERT_TRUE(image.has_value());
  const std::uint8_t top = px(*image, 20, 0)[0];
  const std::uint8_t bottom = px(*image, 20, 39)[0];
  EXPECT_GT(top, 150);
  EXPECT_NEAR(bottom, top / 2.0, 2);
  EXPECT_LT(px(*image, 0, 20)[0], 5);
  EXPECT_EQ(px(*image, 20, 20)[0], 0);  // far from the edge
  EXPECT_EQ(px(*image, 20, 0)[3], 255);
}

// Opaque pixels of random colours.
PixelBuffer noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  std::mt19937 random(seed);
  PixelBuffer out = *PixelBuffer::make(w, h);
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) out.pixels[i + c] = static_cast<std::uint8_t>(random() & 0xFF);
    out.pixels[i + 3] = 255;
  }
  return out;
}

// A 60 × 50 glass layer cut at (30, 20) out of a 120 × 90 one, worked out
// over the larger one's field, under shapes whose normals point out of it
// on each side in turn: it is the larger layer's pixels there, and it
// reads nothing of its backdrop farther than glass_read from itself.
TEST(GlassRead, ACutLayerReadsOnlyThatFarAndGivesTheWholeLayersPixels) {
  struct Case {
    double depth, refraction, dispersion, frost, splay, zoom;
  };
  const Case cases[] = {
      {40, 1, 1, 0, 1, 1},       {100, 0.7, 0, 12, 0.2, 2.5}, {8, 0.3, 0.5, 0.4, 0, 1},
      {25, 0, 1, 30, 0.5, 1},    {60, 1, 1, 3, 0.6, 1.5},     {1, 1, 1, 1, 1, 0.5},
  };
  // Each holds a sliver along one side of the cut layer, with its inside
  // beyond that side: its samples there move farthest out of the layer.
  const RenderPath shapes[] = {rect(88.5, -300, 400, 400), rect(-300, 68.5, 400, 400), rect(-300, -300, 31.5, 400),
                               rect(-300, -300, 400, 21.5)};
  constexpr std::uint32_t kW = 60;
  constexpr std::uint32_t kH = 50;
  constexpr std::int64_t kX = 30;
  constexpr std::int64_t kY = 20;
  for (const Case& c : cases) {
    doc::Glass g;
    g.depth = c.depth;
    g.refraction = c.refraction;
    g.dispersion = c.dispersion;
    g.frost = c.frost;
    g.splay = c.splay;
    g.light_intensity = 0.6;
    const double read = glass_read(g, c.zoom);
    ASSERT_GE(read, 3) << c.depth;
    // A pad as large as the read, and two pixels more to see past it.
    const auto pad = static_cast<std::uint32_t>(std::ceil(read)) + 2;
    const auto r = static_cast<std::int64_t>(std::ceil(read));
    const PixelBuffer whole_backdrop = noise(120 + 2 * pad, 90 + 2 * pad, 3);
    for (const RenderPath& shape : shapes) {
      const auto whole = glass_layer(g, shape, whole_backdrop, pad, 120, 90, {}, c.zoom);
      ASSERT_TRUE(whole);
      const PixelBuffer backdrop = *crop_pixels(whole_backdrop, kX, kY, kW + 2 * pad, kH + 2 * pad);
      const geom::Transform cut_transform{1, 0, 0, 1, -static_cast<double>(kX), -static_cast<double>(kY)};
      const PixelRect field{-kX, -kY, 120 - kX, 90 - kY};
      const auto cut = glass_layer(g, shape, backdrop, pad, kW, kH, cut_transform, c.zoom, field);
      ASSERT_TRUE(cut);
      EXPECT_EQ(testing::differences(*cut, *crop_pixels(*whole, kX, kY, kW, kH)), "")
          << "depth " << c.depth << " zoom " << c.zoom;
      // Every backdrop pixel farther than the read from the layer changed.
      PixelBuffer changed = noise(backdrop.width, backdrop.height, 5);
      for (std::int64_t y = pad - r; y < pad + kH + r; ++y)
        for (std::int64_t x = pad - r; x < pad + kW + r; ++x)
          std::memcpy(changed.pixels.data() + (y * changed.width + x) * 4,
                      backdrop.pixels.data() + (y * backdrop.width + x) * 4, 4);
      const auto moved = glass_layer(g, shape, changed, pad, kW, kH, cut_transform, c.zoom, field);
      ASSERT_TRUE(moved);
      EXPECT_EQ(testing::differences(*moved, *cut), "") << "depth " << c.depth << " zoom " << c.zoom;
    }
  }
}

// What the effects work out from the shape alone, worked out first (as a
// layer waiting for its backdrop does), gives the image of working all of
// it out at once: glass with and without a field, over a background blur,
// two glasses, a hidden one, a progressive blur, a turned shape.
TEST(BackdropShapes, WorkedOutFirstGiveTheSameImage) {
  doc::Glass lens;
  lens.depth = 30;
  lens.frost = 4;
  lens.dispersion = 0.6;
  lens.light_intensity = 0.7;
  doc::Glass thin = lens;
  thin.depth = 6;
  thin.refraction = 0.4;
  thin.splay = 0.8;
  doc::BackgroundBlur soft;
  soft.radius = 5;
  doc::BackgroundBlur progressive = soft;
  progressive.blur_type = doc::BlurType::Progressive;
  progressive.radius = 9;
  const RenderPath ring{geom::ellipse_path(62, 50, 0, 6.2, 0.3), false};
  // Its left side lies beyond the layer's left side by more than the
  // glass's depth: only the wider field sees it.
  const RenderPath sliver = rect(-16.5, -200, 30.5, 300);
  struct Case {
    const char* name;
    std::vector<doc::Effect> effects;
    const RenderPath* shape;
    geom::Transform transform;
    std::optional<PixelRect> field;
  };
  const geom::Transform turned{0.9, 0.35, -0.35, 0.9, 14, -6};
  const Case cases[] = {
      {"glass", {doc::Effect{lens}}, &ring, {}, std::nullopt},
      {"glass over a wider field", {doc::Effect{thin}}, &sliver, {}, PixelRect{-60, -40, 130, 100}},
      {"blur then glass", {doc::Effect{soft}, doc::Effect{lens}}, &ring, turned, std::nullopt},
      {"two glasses, one hidden", {doc::Effect{thin}, doc::Effect{lens, false}, doc::Effect{lens}}, &ring, turned,
       std::nullopt},
      {"progressive blur and a blur", {doc::Effect{progressive}, doc::Effect{soft}}, &ring, turned, std::nullopt},
  };
  constexpr std::uint32_t kW = 70;
  constexpr std::uint32_t kH = 56;
  for (const Case& c : cases) {
    const RenderPath& shape = *c.shape;
    doc::Node node = node_with({}, 62, 50);
    node.cold_mut().effects = c.effects;
    const std::uint32_t pad = backdrop_pad(node, 1.5);
    const PixelBuffer backdrop = noise(kW + 2 * pad, kH + 2 * pad, 7);
    const auto whole = apply_backdrop_effects(node, shape, backdrop, pad, kW, kH, c.transform, 1.5, c.field);
    ASSERT_TRUE(whole) << c.name;
    BackdropShapes made = backdrop_shapes(node, shape, kW, kH, c.transform, 1.5, c.field);
    const auto ahead = apply_backdrop_effects(node, shape, backdrop, pad, kW, kH, c.transform, 1.5, c.field, &made);
    ASSERT_TRUE(ahead) << c.name;
    EXPECT_EQ(testing::differences(*ahead, *whole), "") << c.name;
  }
}

// Runs fn on pools of one, three and eight threads, with their size.
template <class Fn>
void on_pools(const Fn& fn) {
  for (const int threads : {1, 3, 8}) {
    tbb::task_arena arena(threads);
    arena.execute([&] { fn(threads); });
  }
}

// A glass's shape as the tests of its fields take it: its depth, the
// zoom, the layer's size and transform, and the field.
struct GlassShapeCase {
  const char* name;
  RenderPath shape;
  double depth;
  double zoom;
  std::uint32_t width, height;
  geom::Transform transform;
  std::optional<PixelRect> field;
};

// The glass's shape worked out in pieces of rows, each with the rows of
// the distance field on either side of it worked out again, against each
// step whole, bit for bit: shapes turned and cut out of a wider field,
// depths that smooth the normals by 1 to 8 pixels, fields of one, two and
// three rows, and pieces on pools of several sizes.
TEST(GlassShape, PiecesOfRowsMatchTheSteps) {
  using Case = GlassShapeCase;
  const geom::Transform turned{0.9, 0.35, -0.35, 0.9, 40, -30};
  const Case cases[] = {
      {"ring", {geom::ellipse_path(300, 210, 0, 6.2, 0.3), false}, 20, 1, 300, 210, {}, std::nullopt},
      {"turned, deep", rect(20, 10, 260, 230), 60, 1.5, 320, 260, turned, std::nullopt},
      {"sliver over a wider field", rect(-16.5, -200, 30.5, 300), 6, 1, 240, 180, {}, PixelRect{-60, -40, 300, 220}},
      {"one row", rect(-5, -5, 400, 400), 0.2, 1, 50, 1, {}, std::nullopt},
      {"shallow, small", rect(2, 2, 9, 6), 1, 1, 12, 8, {}, std::nullopt},
  };
  on_pools([&](int threads) {
    for (const Case& c : cases) {
      doc::Glass glass;
      glass.depth = c.depth;
      const auto pieces = glass_shape(glass, c.shape, c.width, c.height, c.transform, c.zoom, c.field);
      const auto steps = glass_shape_by_steps(glass, c.shape, c.width, c.height, c.transform, c.zoom, c.field);
      ASSERT_TRUE(pieces && steps) << c.name;
      ASSERT_EQ(testing::differences(pieces->mask, steps->mask), "") << c.name;
      EXPECT_EQ(std::tie(pieces->q, pieces->fx, pieces->fy), std::tie(steps->q, steps->fx, steps->fy)) << c.name;
      const std::size_t cells = pieces->distance.values.size();
      ASSERT_EQ(cells, std::size_t{pieces->mask.width} * pieces->mask.height) << c.name;
      ASSERT_EQ(steps->distance.values.size(), cells) << c.name;
      EXPECT_EQ(std::memcmp(pieces->distance.values.data(), steps->distance.values.data(), cells * sizeof(float)), 0)
          << c.name << " on " << threads;
      EXPECT_EQ(std::memcmp(pieces->gx.get(), steps->gx.get(), cells * sizeof(float)), 0)
          << c.name << " on " << threads;
      EXPECT_EQ(std::memcmp(pieces->gy.get(), steps->gy.get(), cells * sizeof(float)), 0)
          << c.name << " on " << threads;
    }
  });
}

// The glass's fields worked out only around the part of the layer its
// shape is shown in, against every step whole over the field, bit for bit:
// the distance over all they hold, the normals over that part, and the
// layer's bytes drawn from each; no pixel outside that part is covered.
// Layers cut out of a wider field on every side, at the field's corner,
// and alone with only the glass's own margin around them (the fields end
// inside the mask on all four sides), shapes larger than the layer and
// smaller; shapes whose edges and corners cross
// the layer, turned; normals smoothed by 1 to 8 pixels; pools of several
// sizes.
TEST(GlassShape, OfTheLayerMatchesTheWholeField) {
  struct Case : GlassShapeCase {
    bool whole_layer_shown;
  };
  const geom::Transform turned{0.9, 0.35, -0.35, 0.9, 40, -30};
  const geom::Transform small_turned{0.9, 0.35, -0.35, 0.9, 50, 12};
  const RenderPath ring{geom::ellipse_path(300, 210, 0, 6.2, 0.3), false};
  const RenderPath small_ring{geom::ellipse_path(60, 44, 0, 6.2, 0.3), false};
  const Case cases[] = {
      {{"ring cut on every side", ring, 40, 1, 70, 60, {1, 0, 0, 1, -110, -70}, PixelRect{-110, -70, 190, 140}},
       true},
      {{"deep, turned, cut on every side", rect(20, 10, 260, 230), 60, 1.5, 90, 40, turned,
        PixelRect{-120, -150, 200, 110}},
       true},
      {{"shallow corner cut on every side", rect(30.5, 20.5, 400, 400), 4, 1, 30, 24, {1, 0, 0, 1, -20, -12},
        PixelRect{-20, -12, 60, 50}},
       false},
      {{"layer at the field's top-left corner", rect(-16.5, 6.5, 30.5, 300), 9, 1, 50, 40, {},
        PixelRect{0, 0, 120, 90}},
       false},
      {{"alone, deep", ring, 80, 1, 120, 90, {1, 0, 0, 1, -60, -40}, std::nullopt}, true},
      {{"alone, one pixel of smoothing", ring, 8, 1, 100, 70, {1, 0, 0, 1, -50, -20}, std::nullopt}, true},
      {{"small ring inside a wider layer", small_ring, 30, 1, 140, 100, {1, 0, 0, 1, 37.3, 21.6}, std::nullopt},
       false},
      {{"small ring, turned, inside a field cut on every side", small_ring, 12, 1.5, 110, 90, small_turned,
        PixelRect{-40, -30, 170, 140}},
       false},
  };
  PixelBuffer bright = noise(700, 600, 4);
  on_pools([&](int threads) {
    for (const Case& c : cases) {
      doc::Glass glass;
      glass.depth = c.depth;
      glass.splay = 0.7;
      glass.light_intensity = 0.8;
      glass.dispersion = 0.5;
      auto near = glass_shape_of_layer(glass, c.shape, c.width, c.height, c.transform, c.zoom, c.field);
      auto whole = glass_shape_by_steps(glass, c.shape, c.width, c.height, c.transform, c.zoom, c.field);
      ASSERT_TRUE(near && whole) << c.name;
      ASSERT_EQ(testing::differences(near->mask, whole->mask), "") << c.name;
      ASSERT_EQ(std::tie(near->q, near->fx, near->fy), std::tie(whole->q, whole->fx, whole->fy)) << c.name;
      const std::uint32_t W = whole->mask.width;
      const std::uint32_t w = near->distance.width;
      const std::uint32_t h = near->distance.height;
      // Each case's fields end inside the mask on every side.
      ASSERT_TRUE(near->x0 > 0 && near->y0 > 0 && near->x0 + w < W && near->y0 + h < whole->mask.height) << c.name;
      ASSERT_EQ(near->distance.values.size(), std::size_t{w} * h) << c.name;
      for (std::uint32_t y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(near->distance.values.data() + std::size_t{y} * w,
                              whole->distance.values.data() + std::size_t{near->y0 + y} * W + near->x0,
                              w * sizeof(float)),
                  0)
            << c.name << ": distance, row " << y << " on " << threads;
      // The shape covers no pixel of the layer outside the part it is
      // shown in, and the normals are the whole field's over that part.
      const PixelRect shown = near->shown;
      ASSERT_TRUE(shown.x0 >= 0 && shown.y0 >= 0 && shown.x0 < shown.x1 && shown.y0 < shown.y1 &&
                  shown.x1 <= c.width && shown.y1 <= c.height)
          << c.name;
      EXPECT_EQ(shown == (PixelRect{0, 0, c.width, c.height}), c.whole_layer_shown) << c.name;
      const std::uint64_t left = near->q + near->fx;
      const std::uint64_t top = near->q + near->fy;
      for (std::uint32_t y = 0; y < c.height; ++y)
        for (std::uint32_t x = 0; x < c.width; ++x)
          if (y < shown.y0 || y >= shown.y1 || x < shown.x0 || x >= shown.x1) {
            ASSERT_EQ(whole->mask.at(static_cast<std::uint32_t>(left + x), static_cast<std::uint32_t>(top + y))[3],
                      0)
                << c.name << ": " << x << ", " << y;
          }
      ASSERT_TRUE(left + shown.x0 >= near->x0 && top + shown.y0 >= near->y0 && left + shown.x1 <= near->x0 + w &&
                  top + shown.y1 <= near->y0 + h)
          << c.name;
      const auto span = static_cast<std::size_t>(shown.x1 - shown.x0);
      for (auto y = static_cast<std::uint64_t>(shown.y0); y < static_cast<std::uint64_t>(shown.y1); ++y) {
        const std::size_t at = (top + y - near->y0) * w + (left + shown.x0 - near->x0);
        const std::size_t whole_at = (top + y) * W + left + shown.x0;
        ASSERT_EQ(std::memcmp(near->gx.get() + at, whole->gx.get() + whole_at, span * sizeof(float)), 0)
            << c.name << ": gx, layer row " << y << " on " << threads;
        ASSERT_EQ(std::memcmp(near->gy.get() + at, whole->gy.get() + whole_at, span * sizeof(float)), 0)
            << c.name << ": gy, layer row " << y << " on " << threads;
      }
      const auto pad = static_cast<std::uint32_t>(std::ceil(glass_read(glass, c.zoom))) + 2;
      const PixelBuffer backdrop = *crop_padded(bright, 0, 0, c.width + 2 * pad, c.height + 2 * pad);
      const auto from_near = glass_layer(glass, std::move(*near), backdrop, pad, c.width, c.height, c.zoom);
      const auto from_whole = glass_layer(glass, std::move(*whole), backdrop, pad, c.width, c.height, c.zoom);
      ASSERT_TRUE(from_near && from_whole) << c.name;
      EXPECT_EQ(testing::differences(*from_near, *from_whole), "") << c.name << " on " << threads;
    }
  });
}

// The glass's fields are made in kept stores, left as an earlier field
// wrote them: filled with poison bytes, they change no value of the shape's
// mask, distance, normals or of the distance field alone. Each shape is
// first made once and let go, so that its own stores come back poisoned.
TEST(GlassShape, OutputDoesNotDependOnWhatItsStoresHeld) {
  struct Case {
    const char* name;
    RenderPath shape;
    std::uint32_t width, height;
    std::optional<PixelRect> field;
  };
  const Case cases[] = {
      {"ring with empty rows", {geom::ellipse_path(150, 60, 0, 6.2, 0.3), false}, 240, 160, std::nullopt},
      {"sliver over a wider field", rect(-16.5, -200, 30.5, 300), 120, 90, PixelRect{-60, -40, 180, 120}},
  };
  doc::Glass glass;
  glass.depth = 14;
  for (const Case& c : cases) {
    const auto expected = glass_shape_by_steps(glass, c.shape, c.width, c.height, {}, 1, c.field);
    ASSERT_TRUE(expected) << c.name;
    const std::size_t cells = expected->distance.values.size();
    for (const std::uint8_t poison : {0x00, 0xFF, 0x7F, 0xA5}) {
      glass_shape(glass, c.shape, c.width, c.height, {}, 1, c.field).reset();
      fill_kept_field_stores(poison);
      const auto made = glass_shape(glass, c.shape, c.width, c.height, {}, 1, c.field);
      ASSERT_TRUE(made) << c.name;
      ASSERT_EQ(made->distance.values.size(), cells) << c.name;
      EXPECT_EQ(testing::differences(made->mask, expected->mask), "") << c.name;
      EXPECT_EQ(std::memcmp(made->distance.values.data(), expected->distance.values.data(), cells * sizeof(float)), 0)
          << c.name << ", poison " << int{poison};
      EXPECT_EQ(std::memcmp(made->gx.get(), expected->gx.get(), cells * sizeof(float)), 0)
          << c.name << ", poison " << int{poison};
      EXPECT_EQ(std::memcmp(made->gy.get(), expected->gy.get(), cells * sizeof(float)), 0)
          << c.name << ", poison " << int{poison};
      distance_field(made->mask);
      fill_kept_field_stores(poison);
      const FloatField alone = distance_field(made->mask);
      EXPECT_EQ(std::memcmp(alone.values.data(), expected->distance.values.data(), cells * sizeof(float)), 0)
          << c.name << ", poison " << int{poison};
    }
  }
}

// A fully covered pixel deep inside the glass, taken straight from the
// frosted backdrop, and split samples each with only its own colour and
// alpha, against every pixel through the full sampling lanes: with and
// without frost, displacement, dispersion and rim light, over a backdrop
// whose colours lie partly above their alphas and one partly transparent;
// and rims faint enough to be left out where they cannot change a byte,
// over the partly covered pixels of an undisplaced edge, where a value
// without the rim may lie close to a half.
TEST(GlassLayer, ShortcutsMatchTheLanes) {
  doc::Glass lens;
  lens.depth = 12;
  doc::Glass flat = lens;
  flat.refraction = 0;
  doc::Glass unlit = lens;
  unlit.light_intensity = 0;
  unlit.frost = 0;
  doc::Glass thin = lens;
  thin.depth = 3;
  thin.splay = 0.7;
  thin.frost = 9;
  doc::Glass faint = flat;
  faint.light_intensity = 0.0008;
  doc::Glass fading = flat;
  fading.light_intensity = 0.004;
  fading.light_angle = 70;
  PixelBuffer bright = noise(260, 200, 9);
  std::mt19937 random(3);
  for (std::size_t i = 0; i < bright.pixels.size(); i += 4)
    if (random() % 3 == 0) bright.pixels[i + 3] = static_cast<std::uint8_t>(random() % 256);
  const RenderPath ring{geom::ellipse_path(180, 130, 0, 6.2, 0.3), false};
  const RenderPath whole = rect(-10, -10, 400, 400);
  struct Case {
    const char* name;
    doc::Glass glass;
    const RenderPath* shape;
  };
  const Case cases[] = {{"lens", lens, &ring},       {"without displacement", flat, &ring},
                        {"unlit, clear", unlit, &whole}, {"thin, frosted", thin, &ring},
                        {"flat over everything", flat, &whole}, {"faint rim", faint, &ring},
                        {"rim fading across the shortcut", fading, &ring}};
  constexpr std::uint32_t kW = 200;
  constexpr std::uint32_t kH = 150;
  for (const Case& c : cases) {
    const auto pad = static_cast<std::uint32_t>(std::ceil(glass_read(c.glass, 1))) + 2;
    const PixelBuffer backdrop = *crop_padded(bright, 0, 0, kW + 2 * pad, kH + 2 * pad);
    auto shape = [&] { return *glass_shape(c.glass, *c.shape, kW, kH, {}, 1); };
    const auto quick = glass_layer(c.glass, shape(), backdrop, pad, kW, kH, 1);
    const auto plain = glass_layer_by_lanes(c.glass, shape(), backdrop, pad, kW, kH, 1);
    ASSERT_TRUE(quick && plain) << c.name;
    EXPECT_EQ(testing::differences(*quick, *plain), "") << c.name;
  }
}

// The glass's loop built for AVX2 against the plain build, bit for bit:
// lenses with and without dispersion, displacement, rim light and frost,
// deep and shallow, lit from every side; rings, turned rectangles, a star
// and shapes past the layer's edges; layers of one column, of a few rows,
// and cut out of a wider field; backdrops with pixels of every alpha; on
// pools of several sizes.
TEST(GlassLayer, BuildsOfTheLoopGiveThePlainBytes) {
  if (!runs_glass_loop(GlassLoop::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  const doc::Glass lens{.light_angle = -45, .light_intensity = 0.8, .refraction = 0.8, .depth = 20,
                        .dispersion = 0.5, .frost = 4, .splay = 0};
  const doc::Glass deep{.light_angle = 120, .light_intensity = 1, .refraction = 1, .depth = 90,
                        .dispersion = 1, .frost = 0, .splay = 0.7};
  const doc::Glass undispersed{.light_angle = 30, .light_intensity = 0.5, .refraction = 0.6, .depth = 14,
                               .dispersion = 0, .frost = 2, .splay = 0.3};
  const doc::Glass flat{.light_angle = 70, .light_intensity = 0.004, .refraction = 0, .depth = 12,
                        .dispersion = 0.5, .frost = 0, .splay = 0};
  const doc::Glass unlit{.light_angle = 0, .light_intensity = 0, .refraction = 0.9, .depth = 8,
                         .dispersion = 0.8, .frost = 9, .splay = 1};
  const doc::Glass thin{.light_angle = 180, .light_intensity = 0.9, .refraction = 0.5, .depth = 2,
                        .dispersion = 0.3, .frost = 0, .splay = 0.5};
  const geom::Transform turned{0.9, 0.35, -0.35, 0.9, 40, -30};
  const RenderPath ring{geom::ellipse_path(180, 130, 0, 6.2, 0.3), false};
  const auto points = geom::star_points(150, 110, 5, 0.4);
  const RenderPath star{geom::rounded_polygon_path(points, 3), false};
  const RenderPath past = rect(-30, 12.5, 90.5, 400);
  const RenderPath speck = rect(1.2, 1.7, 4.4, 3.1);
  struct Case {
    const char* name;
    doc::Glass glass;
    const RenderPath* shape;
    std::uint32_t width, height;
    geom::Transform transform;
    double zoom;
    std::optional<PixelRect> field;
  };
  const Case cases[] = {
      {"lens over a ring", lens, &ring, 200, 150, {}, 1, std::nullopt},
      {"deep, turned, zoomed", deep, &past, 160, 120, turned, 1.5, std::nullopt},
      {"without dispersion, a star", undispersed, &star, 170, 130, {}, 1, std::nullopt},
      {"undisplaced, faint rim", flat, &ring, 200, 150, {}, 1, std::nullopt},
      {"unlit, frosted, past the edges", unlit, &past, 120, 90, {}, 1, std::nullopt},
      {"thin, a speck", thin, &speck, 7, 5, {}, 1, std::nullopt},
      {"one column", lens, &past, 1, 40, {}, 1, std::nullopt},
      {"a few rows", deep, &ring, 300, 3, {1, 0, 0, 1, 0, -60}, 1, std::nullopt},
      {"cut out of a wider field", lens, &ring, 70, 60, {1, 0, 0, 1, -110, -70}, 1, PixelRect{-110, -70, 190, 140}},
  };
  PixelBuffer bright = noise(520, 420, 5);
  std::mt19937 random(8);
  for (std::size_t i = 0; i < bright.pixels.size(); i += 4) {
    if (random() % 3 != 0) continue;
    const auto a = static_cast<std::uint8_t>(random() % 256);
    bright.pixels[i + 3] = a;
    for (int ch = 0; ch < 3; ++ch) bright.pixels[i + ch] = std::min(bright.pixels[i + ch], a);
  }
  on_pools([&](int threads) {
    for (const Case& c : cases) {
      const auto pad = static_cast<std::uint32_t>(std::ceil(glass_read(c.glass, c.zoom))) + 2;
      const PixelBuffer backdrop = *crop_padded(bright, 0, 0, c.width + 2 * pad, c.height + 2 * pad);
      auto shape = [&] {
        return *glass_shape_of_layer(c.glass, *c.shape, c.width, c.height, c.transform, c.zoom, c.field);
      };
      const auto vector = glass_layer(c.glass, shape(), backdrop, pad, c.width, c.height, c.zoom, GlassLoop::Avx2);
      const auto plain = glass_layer(c.glass, shape(), backdrop, pad, c.width, c.height, c.zoom, GlassLoop::Plain);
      ASSERT_TRUE(vector && plain) << c.name;
      EXPECT_EQ(testing::differences(*vector, *plain), "") << c.name << " on " << threads;
    }
  });
}

// A background blur against the whole backdrop blurred and its layer's
// part scaled by the shape's coverage, bit for bit: shapes smaller than
// their layer (blurred only around them), turned, reaching past one side
// of the layer and larger than it, uniform blurs and progressive ones, over
// the backdrop whole and given by rows, with the coverage worked out ahead
// and beside the blur.
TEST(BackdropEffects, BlurIsTheWholeBlurMaskedByTheShape) {
  const RenderPath small_ring{geom::ellipse_path(60, 44, 0, 6.2, 0.3), false};
  struct Case {
    const char* name;
    RenderPath shape;
    geom::Transform transform;
    double radius;
    bool progressive;
  };
  const Case cases[] = {
      {"small ring inside the layer", small_ring, {1, 0, 0, 1, 37.3, 21.6}, 8, false},
      {"small ring, turned, wide blur", small_ring, {0.9, 0.35, -0.35, 0.9, 50, 12}, 30, false},
      {"sliver past the layer's left side", rect(-30.5, 10.5, 20.5, 70.5), {}, 12, false},
      {"corner at the layer's bottom right", rect(90.2, 60.7, 300, 300), {}, 5, false},
      {"larger than the layer", rect(-10, -10, 300, 300), {}, 8, false},
      {"small ring, progressive", small_ring, {1, 0, 0, 1, 37.3, 21.6}, 14, true},
      {"small ring, turned, progressive", small_ring, {0.9, 0.35, -0.35, 0.9, 50, 12}, 24, true},
      {"corner, progressive", rect(90.2, 60.7, 300, 300), {}, 10, true},
      {"larger than the layer, progressive", rect(-10, -10, 300, 300), {}, 9, true},
  };
  constexpr std::uint32_t kW = 140;
  constexpr std::uint32_t kH = 100;
  for (const Case& c : cases) {
    doc::BackgroundBlur blur;
    blur.radius = static_cast<float>(c.radius);
    if (c.progressive) {
      blur.blur_type = doc::BlurType::Progressive;
      blur.start_radius = 1;
      blur.start = {0.2f, 0.1f};
      blur.end = {0.9f, 0.8f};
    }
    doc::Node node = node_with({doc::Effect{blur}}, kW, kH);
    const std::uint32_t pad = backdrop_pad(node, 1);
    const PixelBuffer backdrop = noise(kW + 2 * pad, kH + 2 * pad, 11);
    std::optional<PixelBuffer> whole = backdrop;
    if (c.progressive)
      layer_blur(*whole, blur, kW, kH, moved(pad, pad, c.transform), 1);
    else
      whole = blurred(backdrop, blur_sigma(blur.radius, 1));
    const auto coverage = render_shape_mask(std::span<const RenderPath>(&c.shape, 1), 0, c.transform, kW, kH);
    ASSERT_TRUE(whole && coverage) << c.name;
    PixelBuffer expected = *crop_padded(*whole, pad, pad, kW, kH);
    for (std::uint32_t y = 0; y < kH; ++y) scale_by_alphas(expected.row(y), coverage->row(y), kW, false);
    for (const bool ahead : {false, true}) {
      auto shapes = [&] { return backdrop_shapes(node, c.shape, kW, kH, c.transform, 1); };
      BackdropShapes over_pixels = shapes();
      BackdropShapes over_rows = shapes();
      const auto from_pixels = apply_backdrop_effects(node, c.shape, backdrop, pad, kW, kH, c.transform, 1,
                                                      std::nullopt, ahead ? &over_pixels : nullptr);
      const auto from_rows = backdrop_effects(backdrop, nullptr, 0, 0, node, c.shape, pad, kW, kH, c.transform, 1,
                                              std::nullopt, ahead ? &over_rows : nullptr);
      ASSERT_TRUE(from_pixels && from_rows) << c.name;
      EXPECT_EQ(differences(*from_pixels, expected), "") << c.name << (ahead ? ", coverage ahead" : "");
      EXPECT_EQ(differences(*from_rows, expected), "") << c.name << (ahead ? ", coverage ahead" : "");
    }
  }
}

TEST(BackdropEffects, LaterImagesLieOverEarlierOnes) {
  const PixelBuffer backdrop = checkerboard(48, 48, 3, {255, 255, 255, 255}, {0, 0, 255, 255});
  doc::BackgroundBlur soft;
  soft.radius = 2;
  doc::BackgroundBlur strong;
  strong.radius = 8;
  const RenderPath shape = rect(0, 0, 24, 24);
  auto alone = [&](const doc::BackgroundBlur& b) {
    return *apply_backdrop_effects(node_with({doc::Effect{b}}, 24, 24), shape, backdrop, 12, 24, 24, {}, 1);
  };
  auto both = apply_backdrop_effects(node_with({doc::Effect{soft}, doc::Effect{strong}}, 24, 24), shape, backdrop,
                                     12, 24, 24, {}, 1);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->pixels, alone(strong).pixels);  // opaque: the second covers the first
  EXPECT_NE(both->pixels, alone(soft).pixels);
}

TEST(DistanceField, MatchesBruteForce) {
  std::mt19937 random(7);
  PixelBuffer mask = *PixelBuffer::make(17, 13);
  for (std::size_t i = 0; i < mask.pixels.size(); i += 4) mask.pixels[i + 3] = random() % 5 ? 255 : 100;
  const FloatField field = distance_field(mask);
  for (std::uint32_t y = 0; y < 13; ++y)
    for (std::uint32_t x = 0; x < 17; ++x) {
      double best = 0;
      if (mask.at(x, y)[3] >= 128) {
        best = std::numeric_limits<double>::infinity();
        for (std::uint32_t j = 0; j < 13; ++j)
          for (std::uint32_t i = 0; i < 17; ++i)
            if (mask.at(i, j)[3] < 128) best = std::min(best, std::hypot(double(i) - x, double(j) - y));
        best = std::max(best - 0.5, 0.0);
      }
      EXPECT_NEAR(field.values[std::size_t{y} * 17 + x], best, 1e-4) << x << "," << y;
    }
  // Without any outside pixel the distance is simply very far.
  const FloatField full = distance_field(filled(3, 3, {0, 0, 0, 255}));
  EXPECT_GT(full.values[4], 1e9f);
}

// The sweeps down the columns against the transform along them, bit for
// bit: masks from nearly empty to nearly full, single rows and columns, and
// alphas on both sides of 128.
TEST(DistanceField, SweepsMatchTheEnvelopes) {
  struct Case {
    std::uint32_t width, height;
    unsigned inside_in_16;
  };
  const Case cases[] = {{1, 1, 16}, {1, 1, 0}, {1, 40, 12}, {40, 1, 12}, {37, 29, 15},
                        {37, 29, 8},  {64, 3, 16}, {3, 64, 1}, {120, 90, 14}};
  std::mt19937 random(11);
  for (const Case& c : cases) {
    PixelBuffer mask = *PixelBuffer::make(c.width, c.height);
    for (std::size_t i = 0; i < mask.pixels.size(); i += 4)
      mask.pixels[i + 3] = random() % 16 < c.inside_in_16 ? 128 + random() % 128 : random() % 128;
    const FloatField swept = distance_field(mask);
    const FloatField plain = distance_field_by_envelopes(mask);
    ASSERT_EQ(swept.values.size(), plain.values.size());
    EXPECT_EQ(std::memcmp(swept.values.data(), plain.values.data(), swept.values.size() * sizeof(float)), 0)
        << c.width << " x " << c.height;
  }
  // A filled disc, as glass sees its shape: long runs inside.
  PixelBuffer disc = *PixelBuffer::make(90, 70);
  for (std::uint32_t y = 0; y < 70; ++y)
    for (std::uint32_t x = 0; x < 90; ++x)
      disc.row(y)[x * 4 + 3] = std::hypot(x - 44.5, y - 36.0) < 30 ? 255 : 0;
  const FloatField swept = distance_field(disc);
  const FloatField plain = distance_field_by_envelopes(disc);
  EXPECT_EQ(std::memcmp(swept.values.data(), plain.values.data(), swept.values.size() * sizeof(float)), 0);
}

// The envelope in whole numbers against the transform of the squares, bit
// for bit, the whole row and a part of it: every row of up to six columns
// over a few runs (ties, outside columns and far ones), random rows of runs
// spread from narrow to wide, long runs of one value, and rows up to the
// largest the whole numbers take.
TEST(DistanceField, WholeEnvelopeMatchesTheSquares) {
  constexpr std::uint32_t kFarRun = std::uint32_t{1} << 31;
  RunEnvelope envelope;
  std::vector<double> squares, z, plain, whole, part;
  std::vector<std::size_t> v;
  auto check = [&](const std::vector<std::uint32_t>& runs) {
    const std::size_t n = runs.size();
    plain.assign(n, -1);
    whole.assign(n, -2);
    distance_transform_of_runs_by_squares(runs.data(), plain.data(), n, squares, v, z);
    ASSERT_TRUE(distance_transform_of_runs(runs.data(), whole.data(), n, envelope)) << n;
    if (std::memcmp(plain.data(), whole.data(), n * sizeof(double)) != 0) {
      for (std::size_t x = 0; x < n; ++x)
        ASSERT_EQ(plain[x], whole[x]) << "column " << x << " of " << n << ", run " << runs[x];
    }
    // A part of the row read off the whole row's envelope, the columns
    // around it left as they were.
    const std::size_t from = n / 3;
    const std::size_t to = std::max(from + 1, n - n / 4);
    part.assign(n, -3);
    ASSERT_TRUE(distance_transform_of_runs(runs.data(), part.data(), n, from, to, envelope)) << n;
    for (std::size_t x = 0; x < n; ++x)
      ASSERT_EQ(part[x], x >= from && x < to ? plain[x] : -3.0)
          << "column " << x << " of " << n << " in " << from << " … " << to << ", run " << runs[x];
    // Parts of the row from only the columns that reach them: the first,
    // the last, a middle one and the whole row.
    const std::pair<std::size_t, std::size_t> parts[] = {{0, 1}, {n - 1, n}, {from, to}, {0, n}};
    for (const auto& [a, b] : parts) {
      const auto [lo, hi] = envelope_columns(runs.data(), n, a, b);
      ASSERT_TRUE(lo <= a && b <= hi && hi <= n) << lo << " … " << hi << " for " << a << " … " << b;
      part.assign(n, -4);
      ASSERT_TRUE(distance_transform_of_runs(runs.data() + lo, part.data(), hi - lo, a - lo, b - lo, envelope));
      for (std::size_t x = a; x < b; ++x)
        ASSERT_EQ(part[x - lo], plain[x]) << "column " << x << " of " << n << " from columns " << lo << " … " << hi;
    }
  };
  const std::uint32_t few[] = {0, 1, 2, 3, kFarRun, ~std::uint32_t{0}};
  for (std::size_t n = 1; n <= 6; ++n) {
    std::vector<std::uint32_t> runs(n);
    std::size_t count = 1;
    for (std::size_t i = 0; i < n; ++i) count *= std::size(few);
    for (std::size_t code = 0; code < count; ++code) {
      for (std::size_t i = 0, c = code; i < n; ++i, c /= std::size(few)) runs[i] = few[c % std::size(few)];
      check(runs);
      if (HasFatalFailure()) return;
    }
  }
  std::mt19937 random(23);
  for (const std::uint32_t spread : {2u, 5u, 40u, 300u, 65535u}) {
    for (int row = 0; row < 400; ++row) {
      std::vector<std::uint32_t> runs(1 + random() % 400);
      for (std::uint32_t& r : runs) r = random() % 16 == 0 ? kFarRun + random() % 3 : random() % spread;
      check(runs);
      if (HasFatalFailure()) return;
    }
  }
  // Long runs of one value between outside columns, as wide glass has them,
  // and a row with none outside.
  for (const std::uint32_t r : {1u, 7u, 250u, kFarRun}) {
    std::vector<std::uint32_t> runs(900, r);
    for (std::size_t x = 0; x < 900; x += 1 + random() % 300) runs[x] = random() % 3 ? 0 : r / 2;
    check(runs);
    check(std::vector<std::uint32_t>(900, r));
  }
  // The largest row and runs, where the products are widest.
  std::vector<std::uint32_t> widest(65535);
  for (std::uint32_t& r : widest) r = 65535 - random() % 4;
  widest[30000] = 0;
  check(widest);
  for (std::uint32_t& r : widest) r = random() % 65536;
  check(widest);
  // Past them the whole numbers decline and the squares are used instead.
  whole.resize(65536);
  EXPECT_FALSE(distance_transform_of_runs(std::vector<std::uint32_t>(65536, 3).data(), whole.data(), 65536,
                                          envelope));
  const std::uint32_t too_long[] = {0, 65536, 1};
  EXPECT_FALSE(distance_transform_of_runs(too_long, whole.data(), 3, envelope));
}

// Rows smoothed side by side against each alone, bit for bit: radii below,
// at and past the row's length, and counts of rows below, at and past one
// group of lanes, some leaving a group short.
TEST(SmoothRows, SideBySideMatchesOneAtATime) {
  std::mt19937 random(5);
  for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{37}}) {
    for (const std::uint32_t t : {1u, 3u, 8u, 40u}) {
      for (const std::size_t count : {std::size_t{1}, std::size_t{9}, std::size_t{41}}) {
        std::vector<float> together(n * count);
        for (float& v : together) v = static_cast<float>(static_cast<int>(random() % 20001) - 10000) / 37.0f;
        std::vector<float> alone = together;
        const float divisor = static_cast<float>(2 * t + 1);
        std::vector<float*> rows;
        std::vector<float> line;
        for (std::size_t r = 0; r < n; ++r) {
          rows.push_back(together.data() + r * count);
          smooth_row(alone.data() + r * count, count, t, divisor, line);
        }
        std::vector<float> over_stale = together;
        smooth_rows(rows, count, t, divisor, line);
        EXPECT_EQ(std::memcmp(together.data(), alone.data(), together.size() * sizeof(float)), 0)
            << n << " rows, t " << t << ", " << count << " values";
        // The lanes of a short group over scratch left holding NaNs.
        std::vector<float> stale(2 * 16 * count, std::numeric_limits<float>::quiet_NaN());
        for (std::size_t r = 0; r < n; ++r) rows[r] = over_stale.data() + r * count;
        smooth_rows(rows, count, t, divisor, stale);
        EXPECT_EQ(std::memcmp(over_stale.data(), alone.data(), over_stale.size() * sizeof(float)), 0)
            << n << " rows over stale scratch, t " << t << ", " << count << " values";
      }
    }
  }
}

TEST(SampleBilinear, CentresBetweenAndOutside) {
  PixelBuffer b = *PixelBuffer::make(2, 1);
  b.pixels = {0, 0, 0, 0, 200, 100, 50, 255};
  EXPECT_EQ(sample_bilinear(b, 1.5, 0.5), (std::array<float, 4>{200, 100, 50, 255}));
  EXPECT_EQ(sample_bilinear(b, 1.0, 0.5), (std::array<float, 4>{100, 50, 25, 127.5f}));
  EXPECT_EQ(sample_bilinear(b, 1.5, 1.0), (std::array<float, 4>{100, 50, 25, 127.5f}));  // half outside
  EXPECT_EQ(sample_bilinear(b, -3, 0.5), (std::array<float, 4>{0, 0, 0, 0}));
}

// The glass's sampler in vector lanes gives the plain sampler's floats at
// points inside, across every edge, on pixel centres and far outside.
TEST(SampleBilinear, LanesGiveThePlainValues) {
  const PixelBuffer b = busy(37, 23, 4);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> across(-3, 40);
  std::uniform_real_distribution<double> down(-3, 26);
  std::vector<std::array<double, 2>> points = {{0.5, 0.5},   {36.5, 22.5}, {37, 23},      {0, 0},
                                               {-0.5, 11.2}, {18.3, 23.4}, {1e9, 3},      {4, -1e9},
                                               {36.99, 1.2}, {0.51, 22.99}, {17.5, 11.5}, {17.25, 11.75}};
  for (int i = 0; i < 4000; ++i) points.push_back({across(random), down(random)});
  for (const auto& [x, y] : points) EXPECT_EQ(sample_bilinear_lanes(b, x, y), sample_bilinear(b, x, y)) << x << "," << y;
}

// Through node drawing.
struct BackdropScene : testing::SolidLayers {
  PixelBuffer draw(std::uint32_t w = 40, std::uint32_t h = 40) {
    PixelBuffer buffer = *PixelBuffer::make(w, h);
    RenderContext context;
    context.document = &t.doc;
    draw_node(context, buffer, t.page, {}, 0);
    return buffer;
  }
};

TEST(BackdropDrawing, HalfOpaqueFrameContentOverWhatLiesBehindIt) {
  BackdropScene s;
  s.add(NodeType::Rectangle, s.t.page, 0, 0, 40, 40, doc::Color{1, 0, 0, 1});
  const auto frame = s.add(NodeType::Frame, s.t.page, 0, 0, 40, 40, std::nullopt);
  s.t.edit(frame).opacity = 0.5f;
  s.add(NodeType::Rectangle, frame, 0, 0, 40, 40, doc::Color{0, 0, 1, 1});
  const auto node = s.add(NodeType::Rectangle, frame, 10, 10, 20, 20, std::nullopt);
  doc::BackgroundBlur blur;
  blur.radius = 2;
  s.t.edit(node).cold_mut().effects = {doc::Effect{blur}};
  // The node sees the frame's blue at half strength over the red behind
  // the frame, and draws that into the frame's layer; the layer itself is
  // then put down at half opacity over the red.
  const Px seen = px(s.draw(), 20, 20);
  EXPECT_NEAR(seen[0], 191, 2);  // 0.5 × 127 + 0.5 × 255
  EXPECT_NEAR(seen[2], 64, 2);   // 0.5 × 128
  EXPECT_EQ(seen[3], 255);
  const Px outside = px(s.draw(), 2, 2);
  EXPECT_NEAR(outside[0], 127, 1);
  EXPECT_NEAR(outside[2], 128, 1);
}

TEST(BackdropDrawing, ClearGlassOverACheckerboardReproducesIt) {
  BackdropScene s;
  s.add(NodeType::Rectangle, s.t.page, 0, 0, 40, 40, doc::Color{1, 1, 1, 1});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2) s.add(NodeType::Rectangle, s.t.page, x * 5, y * 5, 5, 5, doc::Color{0, 0, 0, 1});
  const PixelBuffer plain = s.draw();
  const auto node = s.add(NodeType::Rectangle, s.t.page, 10, 10, 20, 20, std::nullopt);
  s.t.edit(node).cold_mut().effects = {doc::Effect{clear_glass()}};
  const PixelBuffer picture = s.draw();
  EXPECT_EQ(picture.pixels, plain.pixels);
  // Rasterised on its own, the layer drops what reads behind it.
  auto alone = rasterize_node(s.t.doc, node, {0, 0, 1, 40, 40}, false);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(px(*alone, 20, 20)[3], 0);
}

}  // namespace
}  // namespace sketvane::render
