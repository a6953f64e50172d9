#pragma once

// The device frames a prototype can be presented in, and the reading of a
// device rotation that commands and importers are given as text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/prototype/prototype.hpp"

namespace sketvane::doc {

// One colour variant of a device frame.
struct DeviceColor {
  std::string name;
  // Red, green, blue.
  std::array<std::uint8_t, 3> color{};

  friend bool operator==(const DeviceColor&, const DeviceColor&) = default;
};

// One device frame.
struct DevicePreset {
  // The device name as the prototype settings store it.
  std::string name;
  std::vector<DeviceColor> colors;
  // Screen size in document units.
  double width = 0;
  double height = 0;
  // Phones and tablets; not the laptop, the desktop or a custom size.
  bool handheld = false;

  friend bool operator==(const DevicePreset&, const DevicePreset&) = default;
};

// The frame named by the settings' device, compared exactly (letter case and
// spaces matter). "Custom size" takes the settings' custom size, capped at
// 10000 and rounded; a custom width or height below 1 or not finite becomes
// 1280 or 720. Any other name, "None" included, gives none.
std::optional<DevicePreset> device_preset(const PrototypeSettings& settings);

// "0", "none", "portrait" → portrait; "90", "ccw_90", "landscape" → landscape
// (a quarter turn counter-clockwise); any ASCII letter case. Anything else,
// the empty text included, gives none.
std::optional<DeviceRotation> parse_device_rotation(std::string_view text);

}  // namespace sketvane::doc
