#pragma once

// The editor's window icon, carried inside the program as a PNG image.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sketvane::app {

// 8-bit RGBA pixels, rows from the top.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The carried icon decoded; none when it cannot be decoded (the window then
// has no icon, and nothing is logged).
std::optional<WindowIcon> app_icon();

// Any PNG image as RGBA; none when it is not one. Images larger than
// 4096 × 4096 are refused: an icon never needs more.
std::optional<WindowIcon> decode_icon_png(std::span<const std::uint8_t> png);

}  // namespace sketvane::app
