/*
 * Checks the embedded icon's size and two sample pixels, then that three inputs which are not
 * whole PNGs decode to nothing.
 */
#include "sketvane/app_icon.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sketvane::app {
namespace {

TEST(AppIcon, TheCarriedIconDecodesToOpaqueBlueWithTransparentCorners) {
  const auto icon = app_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  ASSERT_EQ(icon->rgba.size(), 256u * 256u * 4u);
  // Rows follow one another at 4 bytes a pixel: (128, 20) starts at byte (20 × 256 + 128) × 4 =
  // 20992.
  auto pixel = [&](std::size_t x, std::size_t y) { return &icon->rgba[(y * 256 + x) * 4]; };
  EXPECT_EQ(pixel(0, 0)[3], 0);  // outside the rounded square
  const std::uint8_t* inside = pixel(128, 20);
  EXPECT_EQ(inside[3], 255);
  EXPECT_GT(inside[2], 200);  // the logo's blue
}

TEST(AppIcon, WhatIsNotAPngGivesNoIcon) {
  // Starts with the real eight-byte signature, so decoding has to fail after the signature check.
  const std::string not_png = "\x89PNG\r\n\x1a\n but then nothing";
  for (const std::string& bytes : {std::string(), std::string("hello"), not_png}) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_FALSE(decode_icon_png({data, bytes.size()}).has_value()) << bytes.size();
  }
}

}  // namespace
}  // namespace sketvane::app
