/*
 * Tests Color from text to value and back: parsing CSS-like forms and hex digits, writing hex, CSS
 * and packed bytes, then clamping, equality and the HSL and HSV conversions. Most tests loop over
 * a table and attach the row's text or numbers to each check, so a failure names its row. Parsed
 * and computed components are mostly compared within 1e-6, while written text and packed words
 * must match exactly.
 */
#include "doc/paint/color.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();
// Byte 128 as a fraction is about 0.50196, not the 0.5 that "50%" gives; the 1e-6 tolerance is
// tight enough to tell them apart.
constexpr float k128 = 128.0f / 255.0f;

// An expected value of none means that the text must be refused, not read as some fallback colour.
struct ParseCase {
  std::string text;
  std::optional<Color> expected;
};

void expect_color_near(const Color& got, const Color& want, const std::string& context) {
  EXPECT_NEAR(got.r, want.r, 1e-6) << context;
  EXPECT_NEAR(got.g, want.g, 1e-6) << context;
  EXPECT_NEAR(got.b, want.b, 1e-6) << context;
  EXPECT_NEAR(got.a, want.a, 1e-6) << context;
}

// The rows fix how lenient parsing is. The first three components must be readable, but
// out-of-range ones are clamped (300 gives 1, -5 gives 0) and inf or nan gives 0. An unreadable
// alpha counts as 1, and values after the fourth are ignored. Hex digits need no "#", so "beef" is
// a four-digit colour whose last digit becomes an alpha of FF.
TEST(ColorParse, AcceptsEveryTextFormAndRefusesNonColours) {
  const Color green{0, 1, 0, 1};
  const ParseCase cases[] = {
      {"  RGB(255, 128, 0)\t", Color{1, k128, 0, 1}},
      {"\u3000rgb(255 128 0)\u00a0", Color{1, k128, 0, 1}},  // Unicode white space
      {"rgb(100% 50% 0% / 25%)", Color{1, 0.5f, 0, 0.25f}},
      {"rgba(255,0,0,0.5)", Color{1, 0, 0, 0.5f}},
      {"rgb(255, 0)", std::nullopt},
      {"rgb(255)", std::nullopt},
      {"rgb()", std::nullopt},
      {"rgb(255, 0, 0, 0.5, 9)", Color{1, 0, 0, 0.5f}},
      {"rgb(255, 0, 0, x)", Color{1, 0, 0, 1}},
      {"rgb(300, -5, 0)", Color{1, 0, 0, 1}},
      {"rgb(inf, nan, 255)", Color{0, 0, 1, 1}},
      {"rgb(1e2%, 0, 0)", Color{1, 0, 0, 1}},
      {"rgb(0x10, 0, 0)", std::nullopt},
      {"rgb(1, 2, 3", std::nullopt},
      {"rgb(a, 0, 0)", std::nullopt},
      {"hsl(120deg, 100%, 50%)", green},
      {"hsl(120, 100, 50)", green},
      {"HSL(120 100% 50%)", green},
      {"hsla(120degdeg, 100%%, 50%)", green},
      {"hsl(-240, 100%, 50%)", green},
      {"hsl(0, 0%, 100%)", Color{1, 1, 1, 1}},
      {"hsl(30, 100%, 50%, 50%)", Color{1, 0.5f, 0, 0.5f}},
      {"hsl(120, 100%)", std::nullopt},
      {"hsl(120)", std::nullopt},
      {"hsl(x, 1, 1)", std::nullopt},
      {"#ABC", Color{0xAA / 255.0f, 0xBB / 255.0f, 0xCC / 255.0f, 1}},
      {"##abc", Color{0xAA / 255.0f, 0xBB / 255.0f, 0xCC / 255.0f, 1}},
      {"a", Color{0xAA / 255.0f, 0xAA / 255.0f, 0xAA / 255.0f, 1}},
      {"#12", Color{0x12 / 255.0f, 0x12 / 255.0f, 0x12 / 255.0f, 1}},
      {"#12345", std::nullopt},
      {"#ff00zz", std::nullopt},
      {"ff8000", Color{1, 0x80 / 255.0f, 0, 1}},
      {"#FF800080", Color{1, 0x80 / 255.0f, 0, 0x80 / 255.0f}},
      {"Transparent", Color{0, 0, 0, 0}},
      {"grey", Color{k128, k128, k128, 1}},
      {"gray", Color{k128, k128, k128, 1}},
      {"Orange", Color{1, 165.0f / 255.0f, 0, 1}},
      {"beef", Color{0xBB / 255.0f, 0xEE / 255.0f, 0xEE / 255.0f, 1}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"cyan", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = Color::parse(c.text);
    // Stops the test on a mismatch, so the dereference below is reached only when both sides hold
    // a colour or both hold none.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) expect_color_near(*got, *c.expected, c.text);
  }
}

// Compares exactly, since the tolerance of the table above would hide an error in the last bit;
// neighbouring floats here are only about 6e-8 apart.
TEST(ColorParse, NamedFractionsAreTheNearestFloats) {
  EXPECT_EQ(Color::parse("gray")->r, 0.50196081f);
  EXPECT_EQ(Color::parse("orange")->g, 0.64705884f);
}

// One digit is repeated six times, two digits three times, and four digits are doubled one by one.
// White space is accepted around the digits but not between them.
TEST(ColorFromHex, DigitCountsAndRefusals) {
  const struct {
    std::string text;
    std::optional<std::string> hex;
  } cases[] = {
      {"f", "#FFFFFF"},       {"80", "#808080"},    {"#1234", "#11223344"},
      {" #102030 ", "#102030"}, {"10203040", "#10203040"}, {"", std::nullopt},
      {"#", std::nullopt},    {"1234567", std::nullopt}, {"123456789", std::nullopt},
      {"12 34", std::nullopt}, {"gg", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = Color::from_hex(c.text);
    ASSERT_EQ(got.has_value(), c.hex.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->to_hex(), *c.hex) << c.text;
    }
  }
}

// Components round to the nearest byte, so 0.5 is 127.5 and becomes 80 in hex. Alpha is left out
// of the text only when its byte is FF: 0.999 gives 254.7 and rounds to 255, while 0.998 gives
// 254.49 and stays as FE, although the two decimals of the CSS form show it as 1.00.
TEST(ColorText, ByteFormsClampAndRound) {
  const struct {
    Color color;
    std::string hex;
    std::string hex_rgb;
    std::string css;
    // Red is in the lowest byte and alpha in the highest: 0x800080FF holds alpha 80, blue 00,
    // green 80 and red FF.
    std::uint32_t packed;
  } cases[] = {
      {{1, 0.5f, 0, 1}, "#FF8000", "FF8000", "#FF8000", 0xFF0080FFu},
      {{1, 0.5f, 0, 0.5f}, "#FF800080", "FF8000", "rgba(255, 128, 0, 0.50)", 0x800080FFu},
      {{0, 0, 1, 0.25f}, "#0000FF40", "0000FF", "rgba(0, 0, 255, 0.25)", 0x40FF0000u},
      {{0, 0, 0, 0.999f}, "#000000", "000000", "#000000", 0xFF000000u},
      {{0, 0, 0, 0.998f}, "#000000FE", "000000", "rgba(0, 0, 0, 1.00)", 0xFE000000u},
      {{0.998f, 0, 0, 2}, "#FE0000", "FE0000", "#FE0000", 0xFF0000FEu},
      {{nan_f, 1.7f, -inf_f, 1}, "#00FF00", "00FF00", "#00FF00", 0xFF00FF00u},
      // An unusable alpha is written as 0, never as NaN or a negative value.
      {{1, 0, 0, nan_f}, "#FF000000", "FF0000", "rgba(255, 0, 0, 0.00)", 0x000000FFu},
      {{1, 0, 0, -0.5f}, "#FF000000", "FF0000", "rgba(255, 0, 0, 0.00)", 0x000000FFu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.color.to_hex(), c.hex) << c.hex;
    EXPECT_EQ(c.color.to_hex_rgb(), c.hex_rgb) << c.hex;
    EXPECT_EQ(c.color.to_css(), c.css) << c.hex;
    EXPECT_EQ(c.color.packed_rgba8(), c.packed) << c.hex;
  }
}

// Equality is exact here, so parsing must produce the very float that byte / 255.0f gives; a
// result one bit away would fail.
TEST(ColorText, HexRoundTripsEveryByte) {
  for (int i = 0; i < 256; ++i) {
    const Color c{i / 255.0f, (255 - i) / 255.0f, i / 255.0f, 1};
    const auto back = Color::parse(c.to_hex());
    ASSERT_TRUE(back) << i;
    EXPECT_EQ(*back, c) << i;
  }
}

// Infinity is treated like NaN and becomes 0, whereas a finite 2 becomes 1. Equality follows float
// rules and not bit patterns: -0 equals 0, and a colour holding NaN differs even from itself.
TEST(ColorValue, ClampedAndEquality) {
  EXPECT_EQ(Color::clamped(nan_f, 2, -1, inf_f), (Color{0, 1, 0, 0}));
  EXPECT_EQ(Color::clamped(0.25f, 0.5f, 0.75f, 1), (Color{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ((Color{0.0f, 0, 0, 1}), (Color{-0.0f, 0, 0, 1}));
  EXPECT_NE((Color{nan_f, 0, 0, 1}), (Color{nan_f, 0, 0, 1}));
}

TEST(ColorHue, HslAndHsvSectors) {
  const struct {
    // The third number is lightness for HSL and value for HSV. At 1 the first gives white for any
    // hue while the second gives the full colour, which is why the two expected columns differ.
    float hue, s, l_or_v;
    Color hsl, hsv;
  } cases[] = {
      {0, 1, 0.5f, {1, 0, 0, 1}, {0.5f, 0, 0, 1}},
      {60, 1, 1, {1, 1, 1, 1}, {1, 1, 0, 1}},
      {120, 1, 0.5f, {0, 1, 0, 1}, {0, 0.5f, 0, 1}},
      {180, 1, 1, {1, 1, 1, 1}, {0, 1, 1, 1}},
      {240, 1, 1, {1, 1, 1, 1}, {0, 0, 1, 1}},
      {300, 1, 1, {1, 1, 1, 1}, {1, 0, 1, 1}},
      {720 + 240, 1, 1, {1, 1, 1, 1}, {0, 0, 1, 1}},
      {-60, 1, 1, {1, 1, 1, 1}, {1, 0, 1, 1}},
      {nan_f, 1, 1, {1, 1, 1, 1}, {1, 0, 0, 1}},
      {30, 2, 0.5f, {1, 0.5f, 0, 1}, {0.5f, 0.25f, 0, 1}},
      {30, 1, nan_f, {0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  // Hues wrap around the circle, so 960 acts as 240 and -60 as 300, and a NaN hue acts as 0. A
  // saturation of 2 counts as 1, and a NaN lightness or value gives black.
  for (const auto& c : cases) {
    const std::string context = std::to_string(c.hue) + " " + std::to_string(c.s) + " " + std::to_string(c.l_or_v);
    expect_color_near(hsl_to_rgb(c.hue, c.s, c.l_or_v), c.hsl, "hsl " + context);
    expect_color_near(hsv_to_rgb(c.hue, c.s, c.l_or_v), c.hsv, "hsv " + context);
  }
}

}  // namespace
}  // namespace sketvane::doc
