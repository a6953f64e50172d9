#pragma once

// The pixel size an image states in its own header, for the formats an
// image store holds (PNG, JPEG, GIF, WebP, BMP, TIFF). Reads only the header;
// decodes nothing. Images from outside (peers, files) take their size from
// here, never from a record beside them.

#include <cstdint>
#include <optional>
#include <span>

namespace sketvane::doc {

struct ImagePixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ImagePixelSize&, const ImagePixelSize&) = default;
};

// None when the bytes are none of those formats or the header is cut short.
std::optional<ImagePixelSize> image_header_size(std::span<const std::uint8_t> bytes);

}  // namespace sketvane::doc
