#pragma once

// Decoding the picture of a file for its thumbnail: PNG, JPEG, GIF (first
// frame), WebP (first frame), BMP and TIFF, told apart by their first bytes,
// into 8-bit RGBA; and the area-average reduction that fits it into a square.
//
// Sizes are checked from the header before any pixel memory is taken: an
// image wider or higher than kMaxDecodeSide, or whose RGBA pixels would take
// more than kMaxDecodedBytes, is refused.
//
// The decoders are the renderer's (render/image), under these limits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/pixel_buffer.hpp"

namespace sketvane::format {

inline constexpr std::uint32_t kMaxDecodeSide = 8192;
inline constexpr std::uint64_t kMaxDecodedBytes = 268'435'456;

// A picture: width and height never 0, pixels as 8-bit R, G, B, A (not
// premultiplied), row by row from the top, 4 bytes per pixel.
struct ThumbnailImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  render::PixelBytes pixels;
};

// Whether an image of this size may be decoded.
bool decodable_size(std::uint64_t width, std::uint64_t height);

// None when the bytes are no image we can read, the image is too large or
// its data is broken.
std::optional<ThumbnailImage> decode_rgba(std::span<const std::uint8_t> bytes);

// The image scaled down to fit a square of side `side` (at least 1), keeping
// its aspect ratio; each new pixel is the average of the source area it
// covers, weighted by coverage and alpha. An image that fits is returned
// unchanged.
ThumbnailImage fit_within(ThumbnailImage image, std::uint32_t side);

}  // namespace sketvane::format
