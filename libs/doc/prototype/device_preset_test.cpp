/*
 * Checks the device table, the custom size limits and the rotation words, each as a table of cases
 * run through the public functions. settings_for builds the input for both device tests. The
 * expected sizes and colour counts are written out by hand, so changing a preset means changing
 * its row here as well.
 */
#include "doc/prototype/device_preset.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace sketvane::doc {
namespace {

// The default size equals the fallbacks for a custom size; named devices ignore it, so their cases
// pass the name alone.
PrototypeSettings settings_for(std::string device, double custom_width = 1280, double custom_height = 720) {
  PrototypeSettings s;
  s.device = std::move(device);
  s.custom_size = {custom_width, custom_height};
  return s;
}

TEST(DevicePreset, NamedFramesAreExactMatches) {
  struct Case {
    const char* name;
    double width, height;
    bool handheld;
    std::size_t colours;
  };
  const Case cases[] = {
      {"iPhone 16", 393, 852, true, 5},         {"iPhone 16 Pro Max", 440, 956, true, 4},
      {"Android Compact", 412, 917, true, 3},   {"iPad mini", 744, 1133, true, 4},
      {"MacBook Air", 1280, 832, false, 4},     {"Desktop", 1440, 1024, false, 2},
  };
  for (const auto& c : cases) {
    const auto preset = device_preset(settings_for(c.name));
    // Has to be an ASSERT: the checks below dereference the optional.
    ASSERT_TRUE(preset) << c.name;
    EXPECT_EQ(preset->name, c.name);
    EXPECT_EQ(preset->width, c.width) << c.name;
    EXPECT_EQ(preset->height, c.height) << c.name;
    EXPECT_EQ(preset->handheld, c.handheld) << c.name;
    EXPECT_EQ(preset->colors.size(), c.colours) << c.name;
  }
  const auto phone = device_preset(settings_for("iPhone 16"));
  ASSERT_TRUE(phone);
  // First and last entries pin both the order of the colours and the red, green, blue order of the
  // bytes.
  EXPECT_EQ(phone->colors.front(), (DeviceColor{"Black", {0x3A, 0x3B, 0x3F}}));
  EXPECT_EQ(phone->colors.back(), (DeviceColor{"Blue", {0x72, 0x84, 0xD4}}));
  const auto laptop = device_preset(settings_for("MacBook Air"));
  ASSERT_TRUE(laptop);
  EXPECT_EQ(laptop->colors[2], (DeviceColor{"Dark blue", {0x2E, 0x33, 0x3D}}));

  // Near misses of real names: wrong letter case, a missing space, a leading space.
  for (const char* other : {"iphone 16", "iPhone16", " Desktop", "None", "", "custom size"}) {
    EXPECT_FALSE(device_preset(settings_for(other))) << other;
  }
}

TEST(DevicePreset, CustomSizeIsCappedRoundedAndDefaulted) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double w, h;
    double want_w, want_h;
  };
  // The first row shows one side falling back while the other is capped. 812.5 rounds away from
  // zero to 813; 0.99 is refused before it could round to 1; 10000.4 meets the cap, while 9999.6
  // reaches 10000 by rounding.
  const Case cases[] = {
      {0, 50000, 1280, 10000}, {375.4, 812.5, 375, 813}, {1, 1, 1, 1},        {0.99, -5, 1280, 720},
      {kNaN, kInf, 1280, 720}, {10000.4, 9999.6, 10000, 10000},
  };
  for (const auto& c : cases) {
    const auto preset = device_preset(settings_for("Custom size", c.w, c.h));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->width, c.want_w) << c.w;
    EXPECT_EQ(preset->height, c.want_h) << c.h;
    EXPECT_FALSE(preset->handheld);
    EXPECT_TRUE(preset->colors.empty());
  }
}

TEST(DevicePreset, ParsesRotationWords) {
  struct Case {
    const char* text;
    std::optional<DeviceRotation> want;
  };
  // Other quarter turns, 180 and 270, are refused rather than mapped to the nearest orientation.
  const Case cases[] = {
      {"0", DeviceRotation::Portrait},       {"none", DeviceRotation::Portrait},
      {"Portrait", DeviceRotation::Portrait}, {"90", DeviceRotation::Landscape},
      {"CCW_90", DeviceRotation::Landscape},  {"LANDSCAPE", DeviceRotation::Landscape},
      {"180", std::nullopt},                  {"", std::nullopt},
      {" landscape", std::nullopt},           {"270", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_device_rotation(c.text), c.want) << c.text;
  }
}

}  // namespace
}  // namespace sketvane::doc
