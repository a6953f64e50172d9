#pragma once
// Private to render/image: the codec wrappers. Each reads one format from
// bytes in memory into 8-bit straight RGBA, never allocating from a size the
// file states before that size is checked against the limits below. The
// libraries that report errors by longjmp are driven from plain functions
// that hold nothing with a destructor (see the .cpp files).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/image/decode.hpp"

namespace sketvane::render::image_detail {

using Bytes = std::span<const std::uint8_t>;

// The largest side of a decoded image.
inline constexpr std::uint32_t kMaxImageSide = 16384;
// What one decode may allocate for its pixels.
inline constexpr std::uint64_t kDecodeAllocationLimit = 0x20000000;

enum class ImageFormat : std::uint8_t { Unknown, Png, Jpeg, Gif, WebP, Tiff, Bmp };

// The format told by the leading bytes.
ImageFormat sniff_format(Bytes bytes);

// Whether pixels of this size may be decoded: each side 1..kMaxImageSide
// and width × height × 4 within the allocation limit.
bool decodable(std::uint64_t width, std::uint64_t height);

// The colour chunks of a PNG header; values are the chunks' integers.
struct PngColorChunks {
  bool srgb = false;
  std::optional<std::uint32_t> gama;
  // White x, y, red x, y, green x, y, blue x, y.
  std::optional<std::array<std::uint32_t, 8>> chrm;
};

// A decoded (or, with header_only, only opened) image.
struct RawImage {
  ImageFormat format = ImageFormat::Unknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The file's own samples are grey (with or without alpha).
  bool grey = false;
  // width × height × 4 bytes of straight RGBA; empty when header_only.
  PixelBytes rgba;
  // The embedded ICC profile, when the file carries one.
  std::optional<std::vector<std::uint8_t>> icc;
  PngColorChunks png;
};

std::optional<RawImage> read_png(Bytes bytes, bool header_only);
std::optional<RawImage> read_jpeg(Bytes bytes, bool header_only);
std::optional<RawImage> read_webp(Bytes bytes, bool header_only);
std::optional<RawImage> read_tiff(Bytes bytes, bool header_only);
std::optional<RawImage> read_bmp(Bytes bytes, bool header_only);

// One composed GIF frame: the whole canvas as straight RGBA, and the
// frame's delay in milliseconds.
struct GifFrame {
  PixelBytes rgba;
  std::uint32_t delay_ms = 0;
};

struct GifImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<GifFrame> frames;
};

// How many frames a GIF canvas of this size may keep (0: none at all).
using GifFrameBudget = std::size_t (*)(std::uint32_t width, std::uint32_t height);

// Reads frames in order, each composed onto the canvas (disposal and
// transparency applied), up to the budget; a frame that fails to decode
// ends the list. None when the file does not open, its canvas is outside
// 1..kMaxImageSide, or the budget is 0.
std::optional<GifImage> read_gif(Bytes bytes, GifFrameBudget budget);

// The first frame of a GIF as a still image. A file that states no screen
// size takes its first frame's (so header_only gives a size of 0 × 0).
std::optional<RawImage> read_gif_still(Bytes bytes, bool header_only);

// Opens the bytes by their signature; decodes the pixels unless header_only.
std::optional<RawImage> read_image(Bytes bytes, bool header_only);

// The colour profile of an opened image: its ICC profile (PNG, JPEG, WebP
// and TIFF), else for a PNG what its sRGB, gAMA and cHRM chunks say.
ImageColorProfile read_color_profile(const RawImage& image);

}  // namespace sketvane::render::image_detail
