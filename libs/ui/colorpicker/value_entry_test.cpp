/*
 * Checks the colour picker's arithmetic: RGB to the hue models, hues from the strip or from
 * typing, hex and CSS text, and the number fields. Colours hold channels from 0 to 1 while the
 * fields show whole numbers, so several expectations turn on rounding. Tables run the same checks
 * over their rows and print a row's name or typed text on a failure. The tests that need a
 * `WidgetMemory` make their own, so nothing remembered passes between them.
 */
#include "ui/colorpicker/value_entry.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/colorpicker/color_models.hpp"

namespace sketvane::ui {
namespace {

doc::Color rgba(float r, float g, float b, float a) { return doc::Color{r, g, b, a}; }

TEST(ColorModels, HueSaturationBrightnessAndLightness) {
  struct Case {
    const char* name;
    doc::Color colour;
    Hsb hsb;
    Hsl hsl;
  };
  // In the magenta row red is the largest channel and green the smallest, so the hue is 60 * (0 -
  // 0.5) / 1 = -30, which has to come out as 330. Pure red has brightness 1 but lightness (1 + 0)
  // / 2 = 0.5.
  const Case cases[] = {
      {"red", rgba(1, 0, 0, 1), {0, 1, 1}, {0, 1, 0.5f}},
      {"green", rgba(0, 1, 0, 1), {120, 1, 1}, {120, 1, 0.5f}},
      {"blue", rgba(0, 0, 1, 1), {240, 1, 1}, {240, 1, 0.5f}},
      {"magenta wraps below 360", rgba(1, 0, 0.5f, 1), {330, 1, 1}, {330, 1, 0.5f}},
      {"grey has hue and saturation 0", rgba(0.5f, 0.5f, 0.5f, 1), {0, 0, 0.5f}, {0, 0, 0.5f}},
      {"black", rgba(0, 0, 0, 1), {0, 0, 0}, {0, 0, 0}},
      {"white", rgba(1, 1, 1, 1), {0, 0, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const Hsb hsb = hsb_of(c.colour);
    EXPECT_NEAR(hsb.hue, c.hsb.hue, 1e-3) << c.name;
    EXPECT_NEAR(hsb.saturation, c.hsb.saturation, 1e-6) << c.name;
    EXPECT_NEAR(hsb.brightness, c.hsb.brightness, 1e-6) << c.name;
    const Hsl hsl = hsl_of(c.colour);
    EXPECT_NEAR(hsl.saturation, c.hsl.saturation, 1e-6) << c.name;
    EXPECT_NEAR(hsl.lightness, c.hsl.lightness, 1e-6) << c.name;
  }
  EXPECT_EQ(hue_of(rgba(NAN, 0, 0, 1)), 0.0f) << "not a number gives 0";
}

// The remembered values hold while the colour is the one they came from,
// so black keeps the hue it was dragged down with.
TEST(ColorModels, RememberedHueSurvivesBlack) {
  WidgetMemory memory;
  const doc::Color black = rgba(0, 0, 0, 1);
  EXPECT_EQ(remembered_hsb(memory, black).hue, 0.0f);
  remember_hsb(memory, Hsb{200, 0.7f, 0}, black);
  EXPECT_EQ(remembered_hsb(memory, black), (Hsb{200, 0.7f, 0}));
  EXPECT_EQ(remembered_hsb(memory, rgba(0, 0, 0, 0.5f)).hue, 0.0f) << "another alpha is another colour";
  EXPECT_NEAR(remembered_hsb(memory, rgba(0, 0, 1, 1)).hue, 240.0f, 1e-3) << "a change from outside recomputes";
}

TEST(ColorModels, StripsAndTypedHues) {
  // Strip positions are clamped at both ends, while the typed hues below go round the circle: 400
  // - 360 = 40 and -30 + 360 = 330.
  EXPECT_EQ(hue_from_strip(1.0f), 359.9f) << "the right end stays apart from red";
  EXPECT_EQ(hue_from_strip(0.5f), 180.0f);
  EXPECT_EQ(hue_from_strip(-1.0f), 0.0f);
  EXPECT_EQ(wrap_hue(400), 40);
  EXPECT_EQ(wrap_hue(-30), 330);
  EXPECT_EQ(wrap_hue(NAN), 0);
}

TEST(ValueEntry, TypedHexKeepsOrTakesTheAlpha) {
  const doc::Color current = rgba(0, 0, 1, 0.25f);
  struct Case {
    std::string_view typed;
    std::optional<doc::Color> want;
  };
  // Six or three digits carry no alpha and keep the current 0.25. Eight digits set it, 80 being
  // 128 of 255, except that a typed alpha of FF keeps 0.25 too and does not make the colour
  // opaque. Text that is no hex colour, the empty text included, gives none.
  const Case cases[] = {
      {"FF0000", rgba(1, 0, 0, 0.25f)},
      {"#ff0000", rgba(1, 0, 0, 0.25f)},
      {"FF000080", rgba(1, 0, 0, 128.0f / 255.0f)},
      {"FF0000FF", rgba(1, 0, 0, 0.25f)},
      {"F00", rgba(1, 0, 0, 0.25f)},
      {"zz0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(typed_hex(c.typed, current), c.want) << c.typed;
  // 0.5 * 255 = 127.5 rounds up to 128, hex 80; the alpha of 0.3 is left out of the text.
  EXPECT_EQ(shown_hex(rgba(1, 0.5f, 0, 0.3f)), "FF8000");
  const std::optional<doc::Color> css = typed_css("rgba(0, 0, 255, 0.5)");
  ASSERT_TRUE(css);
  EXPECT_EQ(*css, rgba(0, 0, 1, 0.5f));
  EXPECT_FALSE(typed_css("not a colour"));
}

TEST(ValueEntry, FieldsShowAndChangeOneChannel) {
  const doc::Color c = rgba(0.2f, 0.5f, 0.8f, 0.4f);
  EXPECT_EQ(shown_channel(c, ColorFormat::Rgb, ColorField::Green), 128);
  EXPECT_EQ(shown_channel(c, ColorFormat::Rgb, ColorField::Alpha), 40);
  EXPECT_EQ(shown_channel(rgba(0.5f, 0.5f, 0.5f, 1), ColorFormat::Hsl, ColorField::Hue), 0);
  EXPECT_EQ(shown_channel(rgba(0.5f, 0.5f, 0.5f, 1), ColorFormat::Hsb, ColorField::Saturation), 0);
  // Level is lightness in HSL and brightness in HSB, so the same red reads 50 in one and 100 in
  // the other.
  EXPECT_EQ(shown_channel(rgba(1, 0, 0, 1), ColorFormat::Hsl, ColorField::Level), 50);
  EXPECT_EQ(shown_channel(rgba(1, 0, 0, 1), ColorFormat::Hsb, ColorField::Level), 100);

  // Changing R keeps the other two as their fields show them.
  const doc::Color red = with_channel(rgba(0, 0.5f, 0, 1), ColorFormat::Rgb, ColorField::Red, 300);
  // 300 is held to 255, giving 1. Green was 0.5 but its field shows 128, so it comes back as 128 /
  // 255, about 0.502.
  EXPECT_EQ(red, rgba(1, 128.0f / 255.0f, 0, 1));
  struct Case {
    const char* name;
    ColorFormat format;
    ColorField field;
    double value;
    ColorField check;
    long want;
  };
  const doc::Color base = rgba(1, 0, 0, 1);
  // Each row writes one channel and reads it back through the same format. The base is pure red
  // because a hue needs some saturation to survive: written to a grey it would read back as 0.
  const Case cases[] = {
      {"a hue of 400 is 40", ColorFormat::Hsb, ColorField::Hue, 400, ColorField::Hue, 40},
      {"a hue of -30 is 330", ColorFormat::Hsl, ColorField::Hue, -30, ColorField::Hue, 330},
      {"a saturation of 150 is 100", ColorFormat::Hsb, ColorField::Saturation, 150, ColorField::Saturation, 100},
      {"lightness 25", ColorFormat::Hsl, ColorField::Level, 25, ColorField::Level, 25},
      {"an alpha of 150 % is 1", ColorFormat::Hex, ColorField::Alpha, 150, ColorField::Alpha, 100},
      {"an alpha of -5 % is 0", ColorFormat::Rgb, ColorField::Alpha, -5, ColorField::Alpha, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_channel(with_channel(base, c.format, c.field, c.value), c.format, c.check), c.want) << c.name;
  }
  EXPECT_EQ(with_channel(rgba(1, 0, 0, 0.5f), ColorFormat::Hsb, ColorField::Hue, 120).a, 0.5f) << "alpha kept";
}

TEST(ValueEntry, StoredFormatIsClamped) {
  WidgetMemory memory;
  EXPECT_EQ(stored_color_format(memory), ColorFormat::Hex);
  memory.store<std::size_t>(widget_id(kColorFormatId), 2);
  EXPECT_EQ(stored_color_format(memory), ColorFormat::Hsl);
  memory.store<std::size_t>(widget_id(kColorFormatId), 9);
  EXPECT_EQ(stored_color_format(memory), ColorFormat::Css);
}

}  // namespace
}  // namespace sketvane::ui
