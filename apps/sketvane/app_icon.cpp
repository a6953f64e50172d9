/*
 * Decodes PNG bytes through libpng's two-step simplified read: the header comes first, so the
 * dimensions are checked before any pixel memory is allocated, then the pixels.
 */
#include "sketvane/app_icon.hpp"

#include <png.h>

#include <cstring>

// The PNG file's first and one-past-last byte (app_icon.S).
extern "C" const std::uint8_t sketvane_app_icon_begin[];
extern "C" const std::uint8_t sketvane_app_icon_end[];

namespace sketvane::app {

std::optional<WindowIcon> decode_icon_png(std::span<const std::uint8_t> png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    png_image_free(&image);
    return std::nullopt;
  }
  constexpr std::uint32_t kMaxSide = 4096;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  // PNG_IMAGE_SIZE below depends on this format, so it is set first: 4 bytes a pixel, at most 4096
  // × 4096 × 4 bytes = 64 MiB.
  image.format = PNG_FORMAT_RGBA;
  WindowIcon icon{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // No png_image_free here: png_image_finish_read has already released the reader's state.
  return icon;
}

std::optional<WindowIcon> app_icon() {
  return decode_icon_png({sketvane_app_icon_begin, static_cast<std::size_t>(sketvane_app_icon_end - sketvane_app_icon_begin)});
}

}  // namespace sketvane::app
