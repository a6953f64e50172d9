// The per-pixel steps of a layer's drawing run in pieces of rows (or
// columns) on the thread pool once an image is large enough; on one thread
// they run in one piece. Each step, on images well past that size, gives
// the same bytes both ways.
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "geom/shapes.hpp"
#include "render/backdrop.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/layer_test_support.hpp"
#include "render/raster.hpp"
#include "render/raster_path.hpp"

namespace sketvane::render {
namespace {

using testing::busy;
using testing::differences;

// Large enough that every step, copies too, is split into many pieces.
constexpr std::uint32_t kWidth = 700;
constexpr std::uint32_t kHeight = 440;

// The path must be one that to_raster_path can convert, because the optional is dereferenced
// unchecked.
RasterPath raster(const geom::BezierPath& path) { return *to_raster_path(path); }

// Ten corners 36° apart around (210, 150), at radius 190 and 60 in turn: k = 0 lands on (400,
// 150), k = 1 on about (258.5, 185.3). The tip at k = 8 reaches a y of about -31, so the
// untransformed outline also crosses the top edge of the picture.
RasterPath star() {
  geom::BezierPath p;
  for (int k = 0; k < 10; ++k) {
    const double r = k % 2 ? 60 : 190;
    const double a = k * std::numbers::pi / 5;
    const geom::Point at{210 + r * std::cos(a), 150 + r * std::sin(a)};
    if (k == 0)
      p.move_to(at);
    else
      p.line_to(at);
  }
  p.close_path();
  return raster(p);
}

// A rotation and a shift: 0.96² + 0.28² = 1, so lengths are kept.
const geom::Transform kTurned{0.96, 0.28, -0.28, 0.96, 30, -20};

std::vector<ShaderStop> stops() { return {{0, {1, 0, 0, 1}}, {0.4f, {0, 1, 0, 0.5f}}, {1, {0, 0, 1, 1}}}; }

// The coverage at (x, y) is (x + 3y) mod 256. With w = 300, index 299 is (299, 0) and gives 43,
// while index 300 is (0, 1) and gives 3. Neighbouring rows and columns differ, so a piece that
// starts at the wrong offset reads other coverage.
CoverageMask ramp_mask(std::uint32_t w, std::uint32_t h) {
  CoverageMask m{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
  for (std::size_t i = 0; i < m.data.size(); ++i) m.data[i] = static_cast<std::uint8_t>((i % w + i / w * 3) % 256);
  return m;
}

TEST(PixelPieces, EveryStepGivesTheBytesOfOnePiece) {
  const RasterPath box = raster(rect_path({-20, 10, 400, 330}));
  const RasterPath ellipse = raster(geom::ellipse_path(380, 260, 0, 2 * std::numbers::pi, 0));
  const auto image = std::make_shared<const PixelBuffer>(busy(37, 23, 5));
  const PixelBuffer layer = busy(300, 260, 9);
  const PixelBuffer big = busy(680, 420, 11);
  // Has the size of `layer`, one byte for each of its pixels, while `clip` below has the size of
  // the whole picture drawn into.
  const CoverageMask mask = ramp_mask(300, 260);
  const CoverageMask clip = ramp_mask(kWidth, kHeight);
  // A 600 × 360 node reading behind itself through these effects, masked
  // by an ellipse.
  const RenderPath oval{geom::ellipse_path(300, 180, 0, 2 * std::numbers::pi, 0), false};
  auto reading = [](std::vector<doc::Effect> effects) {
    doc::Node node;
    node.width = 600;
    node.height = 360;
    node.cold_mut().effects = std::move(effects);
    return node;
  };
  auto behind = [](double radius, doc::BlurType type) {
    doc::BackgroundBlur blur;
    blur.radius = radius;
    blur.blur_type = type;
    return doc::Effect{blur};
  };
  // A step gets its buffer by reference, so it may draw into it or replace it with another, as the
  // crop does. The name only labels failures.
  struct Case {
    const char* name;
    std::function<void(PixelBuffer&)> step;
  };
  // The steps capture the paths, pictures and masks above by reference. Those are const, so both
  // runs of a case read the same inputs.
  const Case cases[] = {
      {"solid fill through a clip",
       [&](PixelBuffer& b) {
         fill_path(b, star(), SolidShader{{0.2f, 0.5f, 0.9f, 0.8f}}, RasterOp::SourceOver, FillRule::EvenOdd, {}, &clip);
       }},
      {"linear gradient, multiply",
       [&](PixelBuffer& b) {
         fill_path(b, ellipse, LinearShader{stops(), {300, 40, -40, 200, 20, 30}}, RasterOp::Multiply,
                   FillRule::NonZero, kTurned);
       }},
      {"radial gradient, screen",
       [&](PixelBuffer& b) {
         fill_path(b, box, RadialShader{stops(), {150, 0, 0, 90, 200, 140}}, RasterOp::Screen, FillRule::NonZero,
                   kTurned);
       }},
      {"sweep gradient",
       [&](PixelBuffer& b) {
         fill_path(b, box, AngularShader{stops(), {1, 0, 0, 1, 180, 160}}, RasterOp::SourceOver, FillRule::NonZero,
                   {});
       }},
      {"turned image, bilinear, repeated",
       [&](PixelBuffer& b) {
         fill_path(b, ellipse, ImageShader{image, true, Sampling::Bilinear, 0.7f, {3.3, 0.4, -0.2, 2.9, 7, 5}},
                   RasterOp::SourceOver, FillRule::NonZero, kTurned);
       }},
      {"scaled image, nearest, padded",
       [&](PixelBuffer& b) {
         // The 37 × 23 image is scaled to 240.5 × 166.75 from (40, 20), so it ends near (280,
         // 187), and the box also has pixels beyond the image's edges to fill.
         fill_path(b, box, ImageShader{image, false, Sampling::Nearest, 1, {6.5, 0, 0, 7.25, 40, 20}},
                   RasterOp::Overlay, FillRule::NonZero, {});
       }},
      {"stroke", [&](PixelBuffer& b) { stroke_path_solid(b, star(), {0, 0, 0, 0.9f}, 7, 4, kTurned); }},
      {"layer through a mask, half outside",
       [&](PixelBuffer& b) { draw_pixmap(b, -70, 90, layer, 0.8f, RasterOp::SourceOver, &mask); }},
      {"layer at half opacity, difference",
       [&](PixelBuffer& b) { draw_pixmap(b, 150, -40, layer, 0.5f, RasterOp::Difference); }},
      {"layer, plus darker", [&](PixelBuffer& b) { composite_layer(b, 60, 20, layer, 0.9f, doc::BlendMode::PlusDarker); }},
      {"copy through a mask, half outside", [&](PixelBuffer& b) { copy_pixels_masked(b, 200, -30, layer, &mask); }},
      {"plain copy, partly outside", [&](PixelBuffer& b) { copy_pixels_masked(b, -90, 30, big, nullptr); }},
      {"crop", [&](PixelBuffer& b) { b = *crop_pixels(b, 7, 13, 690, 420); }},
      {"copy into", [&](PixelBuffer& b) { copy_into(b, -5, 11, big); }},
      {"alpha mask", [&](PixelBuffer& b) { mask_by_alpha(b, busy(kWidth, kHeight, 3), true); }},
      {"blur", [&](PixelBuffer& b) { blur(b, 7.5); }},
      {"wide blur", [&](PixelBuffer& b) { blur(b, 60); }},
      {"progressive blur", [&](PixelBuffer& b) { progressive_blur(b, 0.5, 12, {40, 30}, {380, 260}); }},
      {"grown alpha", [&](PixelBuffer& b) { spread_alpha(b, 6); }},
      {"shrunk alpha", [&](PixelBuffer& b) { spread_alpha(b, -4); }},
      {"group inner shadow",
       [&](PixelBuffer& b) {
         doc::Shadow s;
         s.offset = {5, -3};
         s.radius = 9;
         s.spread = 2;
         s.color = {0.1f, 0, 0.3f, 0.7f};
         b = *group_inner_shadow(b, 1, s);
       }},
      {"drop shadow hidden behind the layer",
       [&](PixelBuffer& b) {
         doc::Shadow s;
         s.offset = {6, 4};
         s.radius = 8;
         s.color = {0.2f, 0.1f, 0, 0.8f};
         ShadowSource source;
         source.layer = &b;
         // The shadow is worked out from b, through source.layer, before the assignment replaces
         // b.
         b = *drop_shadow(source, s);
       }},
      {"shape inner shadow",
       [&](PixelBuffer& b) {
         doc::Shadow s;
         s.offset = {-4, 7};
         s.radius = 10;
         s.color = {0, 0.3f, 0.6f, 0.9f};
         const RenderPath shape{rect_path({30, 20, 650, 400}), false};
         // The shadow is made from the shape alone, without b, so it has to be drawn onto b to
         // reach the bytes that are compared.
         draw_pixmap(b, 0, 0, *shape_inner_shadow(shape, kWidth, kHeight, kTurned, 1, s), 1, RasterOp::SourceOver);
       }},
      {"glass",
       [&](PixelBuffer& b) {
         doc::Glass glass;
         glass.depth = 30;
         const RenderPath shape{rect_path({20, 20, 330, 230}), false};
         b = *glass_layer(glass, shape, b, 30, 360, 240, {}, 1);
       }},
      {"background blurs, uniform then progressive, then glass",
       [&](PixelBuffer& b) {
         doc::Glass glass;
         glass.depth = 16;
         const doc::Node node =
             reading({behind(12, doc::BlurType::Uniform), behind(9, doc::BlurType::Progressive), doc::Effect{glass}});
         b = *apply_backdrop_effects(node, oval, b, 40, 600, 360, moved(12, 8, {}), 1, std::nullopt);
       }},
      {"background blurs over the shape's coverage worked out first",
       [&](PixelBuffer& b) {
         const doc::Node node = reading({behind(7, doc::BlurType::Uniform), behind(300, doc::BlurType::Uniform)});
         // Takes the same node, oval, size and transform as the call below, which gets the result
         // by pointer, so the two argument lists have to change together. Making the shapes inside
         // the step runs that work in both arenas too.
         BackdropShapes made = backdrop_shapes(node, oval, 600, 360, moved(12, 8, {}), 1);
         b = *apply_backdrop_effects(node, oval, b, 40, 600, 360, moved(12, 8, {}), 1, std::nullopt, &made);
       }},
  };
  // An arena of one has room only for the calling thread, so no worker joins and the step stays on
  // one thread. The other arena allows up to eight, the caller included.
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  for (const Case& c : cases) {
    PixelBuffer alone = busy(kWidth, kHeight, 1);
    PixelBuffer pieces = alone;
    // execute returns only once the step is done, so both pictures are complete when they are
    // compared.
    one.execute([&] { c.step(alone); });
    eight.execute([&] { c.step(pieces); });
    EXPECT_EQ(differences(alone, pieces), "") << c.name;
    // A step that did nothing would pass the comparison above, so the result is also held against
    // a fresh starting picture. Both checks are EXPECT, so the remaining cases still run after a
    // failure.
    EXPECT_NE(differences(alone, busy(kWidth, kHeight, 1)), "") << c.name << " changed nothing";
  }
}

}  // namespace
}  // namespace sketvane::render
