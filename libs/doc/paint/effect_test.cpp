/*
 * Pins the default values of effects and strokes, the lookup of an effect by a loosely spelled
 * name, the clean-up of out-of-range glass and brush settings, and the equality of strokes.
 * Expected numbers are mostly spelled out rather than taken from a default object, so changing a
 * default fails here. The clean-up tests expect a finite number for each non-finite input, which
 * lets them compare whole records with ==.
 */
#include "doc/paint/effect.hpp"
#include "doc/paint/stroke.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();

// Stored effects may leave out any key but the tag, so changing one of these values also changes
// how such effects read.
TEST(EffectDefaults, EachKindHasItsStoredDefaults) {
  const Shadow shadow;
  EXPECT_EQ(shadow.color, (Color{0, 0, 0, 0.25f}));
  EXPECT_EQ(shadow.offset, (geom::Point{0, 4}));
  EXPECT_EQ(shadow.radius, 4);
  EXPECT_EQ(shadow.spread, 0);
  EXPECT_EQ(shadow.blend, BlendMode::Normal);
  EXPECT_FALSE(shadow.show_behind);

  const Blur blur;
  EXPECT_EQ(blur.radius, 4);
  EXPECT_EQ(blur.blur_type, BlurType::Uniform);
  EXPECT_EQ(blur.start_radius, 0);
  EXPECT_EQ(blur.start, (geom::Point{0.5, 0}));
  EXPECT_EQ(blur.end, (geom::Point{0.5, 1}));

  const Noise noise;
  EXPECT_EQ(noise.mode, NoiseMode::Mono);
  EXPECT_EQ(noise.size, 0.5);
  EXPECT_FALSE(noise.size_y);
  EXPECT_EQ(noise.density, 0.5);
  EXPECT_EQ(noise.color, (Color{0, 0, 0, 0.25f}));
  EXPECT_EQ(noise.secondary, (Color{1, 1, 1, 0.25f}));
  EXPECT_EQ(noise.opacity, 0.25f);

  const Texture texture;
  EXPECT_EQ(texture.size, 0.5);
  EXPECT_FALSE(texture.size_y);
  EXPECT_EQ(texture.radius, 4);
  EXPECT_FALSE(texture.clip_to_shape);

  // By position: light angle, light intensity, refraction, depth, dispersion, frost, splay.
  EXPECT_EQ(Glass{}, (Glass{-45, 0.8, 0.8, 20, 0.5, 4, 0}));
}

// Case, spaces, hyphens and underscores do not matter, but a dot does: `drop.shadow` finds
// nothing. `blur` alone means the layer blur, while `shadow` alone matches neither shadow kind.
TEST(EffectDefaults, NamedKinds) {
  const struct {
    std::string name;
    std::optional<std::size_t> index;
  } cases[] = {
      {"dropShadow", 0},   {"Drop-Shadow", 0},     {"drop_shadow", 0},  {"DROP SHADOW", 0},
      {"inner-shadow", 1}, {"layerBlur", 2},       {"blur", 2},         {"Background Blur", 3},
      {"noise", 4},        {"texture", 5},         {"GLASS", 6},        {"shadow", std::nullopt},
      {"", std::nullopt},  {"drop.shadow", std::nullopt}, {"glass ", 6},
  };
  for (const auto& c : cases) {
    const auto effect = default_effect_named(c.name);
    ASSERT_EQ(effect.has_value(), c.index.has_value()) << c.name;
    // The check above has shown that both sides agree, so an empty effect means that the row
    // expects none and has no index to read.
    if (!effect) continue;
    // The position in the variant is also the number the JSON tag accepts, so reordering the kinds
    // changes what stored indexes mean.
    EXPECT_EQ(effect->kind.index(), *c.index) << c.name;
    EXPECT_TRUE(effect->visible) << c.name;
  }
  EXPECT_EQ(default_effect_named("drop-shadow"), (Effect{DropShadow{}}));
  // std::get throws if another kind is held, so this checks the kind along with the settings.
  EXPECT_EQ(std::get<LayerBlur>(default_effect_named("blur")->kind), Blur{});
  EXPECT_EQ(std::get<Glass>(default_effect_named("glass")->kind), Glass{});
  // Two kinds with equal settings are different effects.
  EXPECT_NE((Effect{DropShadow{}}), (Effect{InnerShadow{}}));
  EXPECT_NE((Effect{LayerBlur{}}), (Effect{BackgroundBlur{}}));
}

// Finite values go to the nearest bound: ±3600 for the angle, 1..1000 for depth, 0..1000 for frost
// and 0..1 for the rest. Depth stops at 1, not 0. Non-finite values take the field's default
// instead of a bound, so a frost of -infinity becomes 4, not 0.
TEST(GlassSanitized, ClampsAndReplacesNonFiniteValues) {
  const struct {
    const char* name;
    Glass in;
    Glass out;
  } cases[] = {
      {"defaults stay", Glass{}, Glass{}},
      {"depth 0 and NaN frost", Glass{-45, 0.8, 0.8, 0, 0.5, nan_d, 0}, Glass{-45, 0.8, 0.8, 1, 0.5, 4, 0}},
      {"upper bounds", Glass{5000, 2, 2, 5000, 2, 5000, 2}, Glass{3600, 1, 1, 1000, 1, 1000, 1}},
      {"lower bounds", Glass{-5000, -1, -1, -1, -1, -1, -1}, Glass{-3600, 0, 0, 1, 0, 0, 0}},
      {"not finite takes the default", Glass{inf_d, nan_d, -inf_d, nan_d, inf_d, -inf_d, nan_d}, Glass{}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.in.sanitized(), c.out) << c.name;
}

// The first number is held to 0.1..100, the next two to 0..1 and the fourth to 0..4; the name and
// the last number pass unchanged. Infinity becomes 0 in the second field, not its upper bound of
// 1.
TEST(BrushValues, SanitizedAndReach) {
  const struct {
    const char* name;
    Brush in;
    Brush out;
    double reach;
  } cases[] = {
      {"defaults", Brush{}, Brush{}, 1},
      {"in range", Brush{"ink", 2, 0.5, 0.25, 1, 9}, Brush{"ink", 2, 0.5, 0.25, 1, 9}, 3.5},
      {"above range", Brush{"ink", 500, 3, 3, 9, 1}, Brush{"ink", 100, 1, 1, 4, 1}, 10},
      {"below range", Brush{"", 0, -1, -1, -1, 0}, Brush{"", 0.1, 0, 0, 0, 0}, 1},
      {"not finite", Brush{"x", nan_d, inf_d, nan_d, -inf_d, 3}, Brush{"x", 1.5, 0, 0, 0, 3}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.in.sanitized(), c.out) << c.name;
    // Asked of the raw brush, not the sanitized one, so reach must itself cope with bad input: 10
    // for the row above range and 1 for the non-finite row.
    EXPECT_EQ(c.in.reach(), c.reach) << c.name;
  }
}

TEST(StrokeRecord, DefaultsAndFieldwiseEquality) {
  const StrokeProps s;
  EXPECT_EQ(s.weight, 1);
  EXPECT_EQ(s.align, StrokeAlign::Inside);
  EXPECT_FALSE(s.sides);
  EXPECT_EQ(s.cap_start, StrokeCap::None);
  EXPECT_EQ(s.cap_end, StrokeCap::None);
  EXPECT_EQ(s.join, StrokeJoin::Miter);
  EXPECT_EQ(s.miter_limit, 4);
  EXPECT_TRUE(s.dashes.empty());
  EXPECT_FALSE(s.width_profile);
  EXPECT_FALSE(s.brush);

  // Gives a fresh default stroke with one edit, so each variant differs from the default in a
  // single field.
  const auto changed = [](auto edit) {
    StrokeProps p;
    edit(p);
    return p;
  };
  const StrokeProps variants[] = {
      changed([](StrokeProps& p) { p.weight = 2; }),
      changed([](StrokeProps& p) { p.sides = std::array<double, 4>{1, 1, 1, 1}; }),
      changed([](StrokeProps& p) { p.dashes = {4, 2}; }),
      changed([](StrokeProps& p) { p.dashes = {4, 2, 0}; }),
      changed([](StrokeProps& p) { p.width_profile = WidthProfile{}; }),
      changed([](StrokeProps& p) { p.width_profile = WidthProfile{WidthProfile::default_points()}; }),
      changed([](StrokeProps& p) { p.brush = Brush{}; }),
      changed([](StrokeProps& p) { p.cap_end = StrokeCap::DiamondFilled; }),
  };
  // A field missing from strokes_eq would make its variant equal to the default. The pairs also
  // separate near neighbours, such as dashes {4, 2} and {4, 2, 0}, or an empty width profile and
  // one with the default points.
  for (std::size_t i = 0; i < std::size(variants); ++i) {
    EXPECT_FALSE(strokes_eq(s, variants[i])) << i;
    for (std::size_t j = 0; j < std::size(variants); ++j) {
      EXPECT_EQ(strokes_eq(variants[i], variants[j]), i == j) << i << " " << j;
    }
  }
  // Dashes compare as numbers, not bytes: the two zeros are equal although their bits differ, and
  // NaN is unequal even to a NaN made the same way.
  EXPECT_TRUE(strokes_eq(changed([](StrokeProps& p) { p.dashes = {0.0}; }),
                         changed([](StrokeProps& p) { p.dashes = {-0.0}; })));
  EXPECT_FALSE(strokes_eq(changed([](StrokeProps& p) { p.dashes = {nan_d}; }),
                          changed([](StrokeProps& p) { p.dashes = {nan_d}; })));
}

}  // namespace
}  // namespace sketvane::doc
