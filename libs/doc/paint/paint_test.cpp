/*
 * Checks the paint records and the functions that turn them into labels, image transforms and
 * pattern layouts. Apart from the test of defaults and equality, each test is a table of named or
 * typed cases run through one function. The tables put unusable numbers, such as NaN, zero and
 * infinity, beside ordinary ones, so that the fallbacks are pinned down as firmly as the normal
 * results.
 */
#include "doc/paint/paint.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();

// These defaults matter beyond this test: the JSON reader gives them for absent keys.
TEST(PaintRecord, DefaultsAndEquality) {
  const Paint solid{SolidPaint{Color{1, 0, 0, 1}}};
  EXPECT_EQ(solid.opacity, 1.0f);
  EXPECT_TRUE(solid.visible);
  EXPECT_EQ(solid.blend, BlendMode::Normal);

  const ImagePaint image{"hash"};
  EXPECT_EQ(image.scale_mode, ScaleMode::Fill);
  EXPECT_EQ(image.scale, 1.0);
  EXPECT_EQ(image.rotation, 0);
  EXPECT_FALSE(image.crop);
  EXPECT_TRUE(image.filters.is_neutral());

  const PatternPaint pattern{7};
  EXPECT_EQ(pattern.tile, PatternTile::Grid);
  EXPECT_EQ(pattern.scale, 1.0);
  EXPECT_EQ(pattern.spacing, (geom::Point{0, 0}));
  EXPECT_EQ(pattern.align, PatternAlign::Start);

  // Records compare field by field; a NaN never equals and -0 equals 0.
  Paint a = solid;
  Paint b = solid;
  EXPECT_EQ(a, b);
  b.opacity = -0.0f;
  a.opacity = 0.0f;
  EXPECT_EQ(a, b);
  a.opacity = b.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(a, b);
  // Paints holding different alternatives are unequal before any field is looked at.
  EXPECT_NE(solid, (Paint{Gradient{}}));
  ImagePaint cropped = image;
  cropped.crop = geom::Transform{};
  // A present crop differs from an absent one whatever its numbers are.
  EXPECT_NE(Paint{image}, Paint{cropped});
  EXPECT_EQ(Paint{cropped}, Paint{cropped});
}

TEST(PaintKindText, ByKind) {
  Gradient radial;
  radial.kind = GradientKind::Radial;
  Gradient diamond;
  diamond.kind = GradientKind::Diamond;
  // The 0.5 green becomes 80 in hex, and the alpha of 0.2 leaves no trace in the text. A default
  // gradient counts as linear.
  const struct {
    Paint paint;
    std::string text;
  } cases[] = {
      {Paint{SolidPaint{Color{1, 0.5f, 0, 0.2f}}}, "FF8000"},
      {Paint{Gradient{}}, "Linear"},
      {Paint{radial}, "Radial"},
      {Paint{diamond}, "Diamond"},
      {Paint{ImagePaint{"abc"}}, "Image"},
      {Paint{PatternPaint{3}}, "Pattern"},
  };
  for (const auto& c : cases) EXPECT_EQ(paint_kind_text(c.paint), c.text);
}

TEST(ImageCropTransform, UsableCropOrCoverTheBox) {
  // Sets only the two fields that the transform reads; the scale mode stays at Fill, which does
  // not stop a crop from being used.
  const auto with = [](std::optional<geom::Transform> crop, std::int32_t rotation) {
    ImagePaint p{"img"};
    p.crop = crop;
    p.rotation = rotation;
    return p;
  };
  const geom::Transform crop{0.5, 0, 0, 0.5, 0.25, 0.25};
  // In the tall box the 100 by 100 image needs no scaling, so a 50 wide box shows half its width,
  // starting at (100 - 50) / 200 = 0.25. In the last case the sizes 0 and NaN both become 1;
  // scaled by 2 to fill the 2 by 1 box, the image shows half its height from 0.25.
  const struct {
    const char* name;
    ImagePaint paint;
    double w, h, bw, bh;
    geom::Transform expected;
  } cases[] = {
      {"usable crop wins", with(crop, 0), 100, 100, 200, 100, crop},
      {"square image in a wide box", with(std::nullopt, 0), 100, 100, 200, 100, {1, 0, 0, 0.5, 0, 0.25}},
      {"tall box", with(std::nullopt, 0), 100, 100, 50, 100, {0.5, 0, 0, 1, 0.25, 0}},
      {"same aspect", with(std::nullopt, 0), 40, 20, 80, 40, {1, 0, 0, 1, 0, 0}},
      {"odd rotation swaps the image sides", with(std::nullopt, 1), 40, 20, 20, 40, {1, 0, 0, 1, 0, 0}},
      {"negative odd rotation too", with(std::nullopt, -3), 40, 20, 20, 40, {1, 0, 0, 1, 0, 0}},
      {"degenerate crop ignored", with(geom::Transform{1e-10, 0, 0, 1, 0, 0}, 0), 100, 100, 200, 100,
       {1, 0, 0, 0.5, 0, 0.25}},
      {"NaN crop ignored", with(geom::Transform{1, 0, 0, 1, nan_d, 0}, 0), 100, 100, 200, 100,
       {1, 0, 0, 0.5, 0, 0.25}},
      {"empty image counts as 1 by 1", with(std::nullopt, 0), 0, nan_d, 2, 1, {1, 0, 0, 0.5, 0, 0.25}},
  };
  for (const auto& c : cases) {
    // The name is printed with each number, since six checks per case would otherwise be hard to
    // tell apart.
    const geom::Transform t = image_crop_transform(c.paint, c.w, c.h, c.bw, c.bh);
    EXPECT_NEAR(t.a, c.expected.a, 1e-12) << c.name;
    EXPECT_NEAR(t.b, c.expected.b, 1e-12) << c.name;
    EXPECT_NEAR(t.c, c.expected.c, 1e-12) << c.name;
    EXPECT_NEAR(t.d, c.expected.d, 1e-12) << c.name;
    EXPECT_NEAR(t.e, c.expected.e, 1e-12) << c.name;
    EXPECT_NEAR(t.f, c.expected.f, 1e-12) << c.name;
  }
  // An empty box still gives a finite window.
  const geom::Transform empty = image_crop_transform(with(std::nullopt, 0), 100, 100, 0, -5);
  EXPECT_TRUE(empty.is_finite());
  EXPECT_GT(empty.a, 0);
  EXPECT_GT(empty.d, 0);
}

TEST(PatternTransform, TilesPeriodsAndOrigins) {
  // The source id is arbitrary: the layout depends on the tile size passed in, not on the layer.
  const auto pattern = [](PatternTile tile, PatternAlign align, double scale, geom::Point spacing) {
    PatternPaint p{1};
    p.tile = tile;
    p.align = align;
    p.scale = scale;
    p.spacing = spacing;
    return p;
  };
  using T = PatternTile;
  using A = PatternAlign;
  // The centred hex case has a 20 by 10 tile after scaling, so its origin in a 100 by 50 box is 80
  // / 2 = 40 and 40 / 2 = 20. Spacing is held between 0 and 10000, which turns -5 and 1e9 into
  // steps of 4 and 10004. The tiny source is 1e-5 wide and scaled by 0.01, which falls below the
  // limit of 1e-6, so there is no layout.
  const struct {
    const char* name;
    PatternPaint paint;
    double w, h, bw, bh;
    std::optional<PatternLayout> expected;
  } cases[] = {
      {"grid", pattern(T::Grid, A::Start, 1, {2, 3}), 10, 20, 100, 100,
       PatternLayout{{{0, 0}}, {12, 23}, {0, 0}, 1}},
      {"horizontal hex", pattern(T::HorizontalHex, A::Center, 2, {0, 0}), 10, 5, 100, 50,
       PatternLayout{{{0, 0}, {10, 10}, {-10, 10}}, {20, 20}, {40, 20}, 2}},
      {"vertical hex", pattern(T::VerticalHex, A::End, 1, {0, 0}), 10, 20, 30, 30,
       PatternLayout{{{0, 0}, {10, 10}, {10, -10}}, {20, 20}, {20, 10}, 1}},
      {"scale 0 is 0.01", pattern(T::Grid, A::Start, 0, {0, 0}), 100, 100, 10, 10,
       PatternLayout{{{0, 0}}, {1, 1}, {0, 0}, 0.01}},
      {"scale 1000 is 100", pattern(T::Grid, A::Start, 1000, {0, 0}), 1, 1, 10, 10,
       PatternLayout{{{0, 0}}, {100, 100}, {0, 0}, 100}},
      {"NaN scale is 1", pattern(T::Grid, A::Start, nan_d, {0, 0}), 4, 4, 10, 10,
       PatternLayout{{{0, 0}}, {4, 4}, {0, 0}, 1}},
      {"spacing clamped", pattern(T::Grid, A::Start, 1, {-5, 1e9}), 4, 4, 10, 10,
       PatternLayout{{{0, 0}}, {4, 10004}, {0, 0}, 1}},
      {"spacing not finite is none", pattern(T::Grid, A::Start, 1, {nan_d, inf_d}), 4, 4, 10, 10,
       PatternLayout{{{0, 0}}, {4, 4}, {0, 0}, 1}},
      {"origin not finite is 0", pattern(T::Grid, A::End, 1, {0, 0}), 4, 4, nan_d, inf_d,
       PatternLayout{{{0, 0}}, {4, 4}, {0, 0}, 1}},
      {"zero-width source", pattern(T::Grid, A::Start, 1, {0, 0}), 0, 10, 10, 10, std::nullopt},
      {"tiny source", pattern(T::Grid, A::Start, 0.01, {0, 0}), 1e-5, 10, 10, 10, std::nullopt},
      {"infinite source", pattern(T::Grid, A::Start, 1, {0, 0}), inf_d, 10, 10, 10, std::nullopt},
      {"NaN source", pattern(T::Grid, A::Start, 1, {0, 0}), 10, nan_d, 10, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    // Layouts compare exactly, without a tolerance, so a new case needs numbers that the
    // arithmetic yields to the last bit.
    EXPECT_EQ(pattern_transform(c.paint, c.w, c.h, c.bw, c.bh), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace sketvane::doc
