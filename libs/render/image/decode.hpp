#pragma once
// Image decoding for image paints: the bytes of an image (PNG, JPEG, WebP,
// GIF, BMP or TIFF, told by their content) into premultiplied RGBA in the
// document's colour profile, and the name of the colour profile an image
// carries. Image bytes are untrusted: sizes come from the decoded data and
// are checked before anything is allocated from them.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/paint/color.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// A decoded image: immutable once built and shared by pointer.
using ImagePixmap = PixelBuffer;

struct ParsedProfile;

// The colour profile an image carries: the parsed profile (for conversion)
// and its name, each optional.
struct ImageColorProfile {
  std::shared_ptr<const ParsedProfile> profile;
  std::optional<std::string> name;
};

struct DecodedImage {
  ImagePixmap pixmap;
  // True when the image was taken as sRGB (no usable profile); false when
  // its own profile was converted into the document's.
  bool untagged = true;
};

// None for bytes that are no image we read, a broken file, or a side
// over 16384 pixels (such images are refused, never scaled down).
std::optional<DecodedImage> decode_image(std::span<const std::uint8_t> bytes, doc::ColorProfile profile);

// The profile of an image; (none, none) when it cannot be opened.
ImageColorProfile read_image_profile(std::span<const std::uint8_t> bytes);

// An image as 8-bit straight RGBA, row by row from the top.
struct StraightImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelBytes rgba;
};

// The pixels of an image file (PNG, JPEG, WebP, GIF's first frame, BMP or
// TIFF) without colour management, for readers that want only a picture,
// such as file thumbnails. None when the file cannot be read, or a side is
// over `max_side`, or the pixels would take more than `max_bytes`; both
// are checked from the header before any pixel is decoded.
std::optional<StraightImage> decode_straight_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side,
                                                  std::uint64_t max_bytes);

// Straight RGBA (width × height × 4 bytes) premultiplied as
// (c × a + 127) / 255; none for a side of 0 or over 16384, or a size that
// does not match the bytes.
std::optional<ImagePixmap> premultiply_pixmap(std::uint32_t width, std::uint32_t height, PixelBytes rgba);

}  // namespace sketvane::render
