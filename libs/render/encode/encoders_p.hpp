#pragma once
// Private to render/encode: the library-backed encoders and the pixel steps
// between a premultiplied buffer and what they take.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "render/encode/image_encode.hpp"

namespace sketvane::render::encode_detail {

// A buffer whose byte count is not width × height × 4 would make every
// encoder read past its end; it is refused with this message.
inline constexpr const char* kMalformedBuffer = "the image's pixel data does not match its size";
inline bool well_formed(const PixelBuffer& buffer) {
  return buffer.width > 0 && buffer.height > 0 &&
         buffer.pixels.size() == std::uint64_t{buffer.width} * buffer.height * 4;
}

// An 8-bit RGB JPEG at `quality` of width × height × 3 bytes; `icc` (when
// not empty) goes into the ICC_PROFILE application segments.
[[nodiscard]] EncodeResult encode_jpeg_rgb(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                           std::uint32_t height, int quality, std::span<const std::uint8_t> icc);

// A lossless WebP (VP8L) of straight RGBA; with `icc` (not empty) in the
// extended layout (VP8X, ICCP, VP8L), otherwise the simple one.
[[nodiscard]] EncodeResult encode_webp_lossless(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                                std::uint32_t height, std::span<const std::uint8_t> icc);

// The PNG of encode_png (or of encode_png_fast, with `sub_only`) written by
// libpng alone, without the banded writer that larger pictures take: the
// reference the banded writer is checked against.
[[nodiscard]] EncodeResult encode_png_by_libpng(const PixelBuffer& buffer, std::span<const std::uint8_t> icc,
                                                bool sub_only);

// Straight RGBA flattened onto white, 3 bytes per pixel:
// (c × a + 255 × (255 − a) + 127) / 255.
std::vector<std::uint8_t> flatten_on_white(std::span<const std::uint8_t> straight_rgba);

// The Bradford matrix from the D65 white (x 0.3127, y 0.3290) to the ICC
// connection white (0.9642, 1, 0.8249), row by row.
std::array<std::array<double, 3>, 3> d65_to_d50_bradford();

// v × 65536 rounded half away from zero, clamped to the signed 32-bit
// range; 0 for a value that is not finite.
std::int32_t s15_fixed16(double v);

}  // namespace sketvane::render::encode_detail
