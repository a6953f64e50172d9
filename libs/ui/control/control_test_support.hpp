#pragma once

// Reading back the pictures that "ui.screenshot" writes, for tests.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sketvane::ui::control::testing {

struct RgbaPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes per pixel, rows from the top
};

// The PNG at the path as straight RGBA; none when it cannot be read.
inline std::optional<RgbaPicture> read_rgba_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  RgbaPicture out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

}  // namespace sketvane::ui::control::testing
