// Document colours as the screen paints them, for sRGB and Display P3
// documents.

#include "ui/widgets/screen_color.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sketvane::ui {
namespace {

struct Bytes {
  int r, g, b, a;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};
Bytes bytes(Rgba c) {
  return {static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF),
          static_cast<int>(c >> 24)};
}

TEST(ToScreenColor, RoundsPremultipliesAndMapsNanToZero) {
  const float nan = std::nanf("");
  const struct {
    doc::Color colour;
    Bytes expected;
  } cases[] = {
      {{1, 0.5f, 0, 1}, {255, 128, 0, 255}},    // 127.5 rounds up
      {{1, 1, 1, 0.5f}, {128, 128, 128, 128}},  // alpha 128, channels 255 × 128 / 255
      {{0.2f, 0.4f, 0.6f, 0}, {0, 0, 0, 0}},   {{nan, 1, 1, 1}, {0, 255, 255, 255}},
      {{2, -1, 0.5f, 1}, {255, 0, 128, 255}},  {{1, 0, 0, 0.25f}, {64, 0, 0, 64}},
  };
  for (bool stored : {false, true}) {
    WidgetMemory memory;
    if (stored) set_screen_conversion(memory, doc::ColorProfile::Srgb);
    for (const auto& c : cases) {
      EXPECT_EQ(bytes(to_screen_color(memory, c.colour)), c.expected)
          << c.colour.r << " " << c.colour.g << " " << c.colour.b << " " << c.colour.a << " stored "
          << stored;
    }
  }
}

TEST(ToScreenColor, DisplayP3DocumentsAreConvertedAndClamped) {
  WidgetMemory memory;
  set_screen_conversion(memory, doc::ColorProfile::DisplayP3);
  // Pure P3 red lies outside sRGB: green and blue go negative, red above 1.
  EXPECT_EQ(bytes(to_screen_color(memory, {1, 0, 0, 1})), (Bytes{255, 0, 0, 255}));
  // A mid colour moves: P3 (0.5, 0.5, 0.2) is more saturated in sRGB.
  const Bytes mid = bytes(to_screen_color(memory, {0.5f, 0.5f, 0.2f, 1}));
  EXPECT_NE(mid, (Bytes{128, 128, 51, 255}));
  // Grey is the same in both profiles (same white point).
  EXPECT_EQ(bytes(to_screen_color(memory, {0.5f, 0.5f, 0.5f, 1})), (Bytes{128, 128, 128, 255}));
  EXPECT_EQ(bytes(to_screen_color(memory, {std::nanf(""), 0.5f, 0.5f, 1})).r, 0);

  // Switching back to an sRGB document passes colours through again.
  set_screen_conversion(memory, doc::ColorProfile::Srgb);
  EXPECT_EQ(bytes(to_screen_color(memory, {0.5f, 0.5f, 0.2f, 1})), (Bytes{128, 128, 51, 255}));
}

}  // namespace
}  // namespace sketvane::ui
