#pragma once
// Export image encoding: a finished premultiplied PixelBuffer becomes the
// bytes of a PNG, JPEG or WebP file, with the document's colour profile
// embedded. Every function is pure and may run on any thread.
//
// Callers:
//   - exports: encode_image(render_pixmap(...), setting.format, document.color_profile)
//   - thumbnails, rasterised layers, images inside SVG: encode_png(buffer)
//     (no profile, so no colour chunk).
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/values/component_records.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

using EncodedBytes = std::vector<std::uint8_t>;
// The bytes of a file, or the message the export shows as its error.
using EncodeResult = std::expected<EncodedBytes, std::string>;

// The bytes of a PNG, JPEG or WebP file. A Display P3 document embeds its
// ICC profile (and its PNG carries a "cICP" chunk); an sRGB PNG carries an
// "sRGB" chunk. JPEG is flattened onto white at quality 90; WebP is
// lossless with alpha. svg and pdf are refused with "SVG is not a pixel
// format" / "PDF is not a pixel format". The buffer is not changed.
[[nodiscard]] EncodeResult encode_image(const PixelBuffer& buffer, doc::ExportFormat format,
                                        doc::ColorProfile profile);

// An 8-bit RGBA, non-interlaced PNG with fast deflate and adaptive row
// filters; `icc` (when not empty) is embedded as the iCCP chunk.
[[nodiscard]] EncodeResult encode_png(const PixelBuffer& buffer, std::span<const std::uint8_t> icc = {});
// The same PNG with every row filtered by its left neighbour alone: for the
// pictures a reader makes and stores in a document (gradients, pattern
// tiles), where trying all five filters on every row costs twice the
// deflate and gains little on smooth pixels.
[[nodiscard]] EncodeResult encode_png_fast(const PixelBuffer& buffer);

// The straight-alpha copy of the buffer's bytes (truncated to whole pixels):
// c becomes min(255, (c × 255 + a / 2) / a); a fully transparent pixel
// becomes 0, 0, 0, 0.
std::vector<std::uint8_t> unpremultiply(const PixelBuffer& buffer);
std::vector<std::uint8_t> unpremultiply(std::span<const std::uint8_t> premultiplied);

// The PNG with one more chunk right after IHDR; bytes that do not start
// with the signature's IHDR chunk are returned unchanged.
EncodedBytes insert_png_chunk(std::span<const std::uint8_t> png, std::string_view type,
                              std::span<const std::uint8_t> data);

// A complete ICC version 4.3 display profile (sRGB: 584 bytes, Display
// P3: 596 bytes) with the sRGB transfer curve.
EncodedBytes icc_profile(doc::ColorProfile profile);

}  // namespace sketvane::render
