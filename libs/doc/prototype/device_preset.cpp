/*
 * Looks up the frame, colours and screen size for a prototype's device setting, and reads rotation
 * words. The lookup is a chain of exact name comparisons; only the custom size uses the settings'
 * numbers, passing each side through custom_side. No state is kept, and input that matches nothing
 * gives nullopt rather than a default.
 */
#include "doc/prototype/device_preset.hpp"

#include <algorithm>
#include <cmath>

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

namespace {

// Takes 0xRRGGBB: each cast keeps the low eight bits, so 0x3A3B3F becomes 0x3A, 0x3B, 0x3F.
DeviceColor rgb(std::string name, std::uint32_t hex) {
  return DeviceColor{std::move(name),
                     {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                      static_cast<std::uint8_t>(hex)}};
}

// A custom screen side: capped at 10000 and rounded; unusable values take the
// fallback.
double custom_side(double value, double fallback) {
  // NaN needs the finite test because NaN < 1 is false. Infinity takes the fallback too, not the
  // cap, and 0.99 falls back because this runs before rounding.
  if (!std::isfinite(value) || value < 1) return fallback;
  return std::round(std::min(value, 10000.0));
}

}  // namespace

std::optional<DevicePreset> device_preset(const PrototypeSettings& settings) {
  const std::string& name = settings.device;
  if (name == "iPhone 16") {
    return DevicePreset{name,
                        {rgb("Black", 0x3A3B3F), rgb("White", 0xEEEDE8), rgb("Pink", 0xECBFCB),
                         rgb("Teal", 0xA3CFC6), rgb("Blue", 0x7284D4)},
                        393, 852, true};
  }
  if (name == "iPhone 16 Pro Max") {
    return DevicePreset{name,
                        {rgb("Black", 0x3B3A38), rgb("White", 0xECEBE6), rgb("Natural", 0xBFB9AF),
                         rgb("Sand", 0xC6AC8F)},
                        440, 956, true};
  }
  if (name == "Android Compact") {
    return DevicePreset{name, {rgb("Black", 0x2E2F33), rgb("Silver", 0xD6D8DB), rgb("Green", 0xA6C0A3)},
                        412, 917, true};
  }
  if (name == "iPad mini") {
    return DevicePreset{name,
                        {rgb("Grey", 0x6A6B6F), rgb("Silver", 0xE0E1E3), rgb("Blue", 0x9CB1C9),
                         rgb("Purple", 0xC6BCD7)},
                        744, 1133, true};
  }
  if (name == "MacBook Air") {
    return DevicePreset{name,
                        {rgb("Silver", 0xC9CACE), rgb("Grey", 0x7B7C80), rgb("Dark blue", 0x2E333D),
                         rgb("Cream", 0xE0D9CB)},
                        1280, 832, false};
  }
  if (name == "Desktop") {
    return DevicePreset{name, {rgb("Silver", 0xB8B9BD), rgb("Black", 0x2C2C2E)}, 1440, 1024, false};
  }
  // The colour list is empty here, so a caller must not take its first entry. The sides fall back
  // independently: 0 by 50000 gives 1280 by 10000.
  if (name == "Custom size") {
    return DevicePreset{name, {}, custom_side(settings.custom_size.x, 1280),
                        custom_side(settings.custom_size.y, 720), false};
  }
  return std::nullopt;
}

std::optional<DeviceRotation> parse_device_rotation(std::string_view text) {
  // Only letter case is folded; spaces stay, so " landscape" matches nothing.
  const std::string t = ascii_lower(text);
  if (t == "0" || t == "none" || t == "portrait") return DeviceRotation::Portrait;
  if (t == "90" || t == "ccw_90" || t == "landscape") return DeviceRotation::Landscape;
  return std::nullopt;
}

}  // namespace sketvane::doc
