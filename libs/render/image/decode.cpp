#include "render/image/decode.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "render/image/codecs_p.hpp"
#include "render/image/color_p.hpp"

namespace sketvane::render {
namespace image_detail {

ImageFormat sniff_format(Bytes b) {
  auto starts = [&](std::initializer_list<std::uint8_t> magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
  if (starts({0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
  if (starts({'G', 'I', 'F', '8'})) return ImageFormat::Gif;
  if (b.size() >= 12 && starts({'R', 'I', 'F', 'F'}) && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
    return ImageFormat::WebP;
  if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A})) return ImageFormat::Tiff;
  if (starts({'B', 'M'})) return ImageFormat::Bmp;
  return ImageFormat::Unknown;
}

bool decodable(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height * 4 <= kDecodeAllocationLimit;
}

std::optional<RawImage> read_image(Bytes bytes, bool header_only) {
  switch (sniff_format(bytes)) {
    case ImageFormat::Png:
      return read_png(bytes, header_only);
    case ImageFormat::Jpeg:
      return read_jpeg(bytes, header_only);
    case ImageFormat::Gif:
      return read_gif_still(bytes, header_only);
    case ImageFormat::WebP:
      return read_webp(bytes, header_only);
    case ImageFormat::Tiff:
      return read_tiff(bytes, header_only);
    case ImageFormat::Bmp:
      return read_bmp(bytes, header_only);
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

namespace {

bool near(double a, double b) { return std::abs(a - b) < 0.01; }

// The profile a PNG's gAMA and cHRM chunks describe.
ImageColorProfile png_chunk_profile(const PngColorChunks& png) {
  if (png.srgb) return {nullptr, "sRGB"};
  if (!png.gama) return {};
  const double g = *png.gama / 100000.0;
  if (!(g < std::numeric_limits<double>::infinity()) || g < 0.1 || g > 10) return {};
  std::optional<std::array<double, 8>> chrm;
  if (png.chrm) {
    std::array<double, 8> c{};
    bool usable = true;
    for (int i = 0; i < 8; ++i) c[i] = (*png.chrm)[i] / 100000.0;
    for (int i = 0; i < 8; i += 2)
      usable = usable && std::isfinite(c[i]) && std::isfinite(c[i + 1]) && c[i + 1] > 0.001 && c[i] + c[i + 1] <= 1;
    if (usable) chrm = c;
  }
  static constexpr std::array<double, 8> kSrgb{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  bool srgb_points = true;
  for (int i = 0; chrm && i < 8; ++i) srgb_points = srgb_points && near((*chrm)[i], kSrgb[i]);
  if (std::abs(2.2 * g - 1) < 0.01 && srgb_points) return {nullptr, "sRGB"};
  return {gamma_profile(g, chrm), fmt::format("Gamma {:.2f}", 1 / g)};
}

}  // namespace

// The colour profile of an opened image.
ImageColorProfile read_color_profile(const RawImage& image) {
  const ImageFormat f = image.format;
  if (f != ImageFormat::Png && f != ImageFormat::Jpeg && f != ImageFormat::WebP && f != ImageFormat::Tiff)
    return {};
  if (image.icc) {
    auto parsed = parse_icc(*image.icc);
    if (!parsed) return {};
    std::string name = icc_description(*parsed);
    return {std::move(parsed), std::move(name)};
  }
  if (f != ImageFormat::Png) return {};
  return png_chunk_profile(image.png);
}

}  // namespace image_detail

std::optional<ImagePixmap> premultiply_pixmap(std::uint32_t width, std::uint32_t height, PixelBytes rgba) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (rgba.size() != std::size_t{width} * height * 4) return std::nullopt;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::uint32_t a = rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = mul255(rgba[i + c], a);
  }
  return ImagePixmap{width, height, std::move(rgba)};
}

std::optional<DecodedImage> decode_image(std::span<const std::uint8_t> bytes, doc::ColorProfile profile) {
  auto raw = image_detail::read_image(bytes, false);
  if (!raw) return std::nullopt;
  const ImageColorProfile color = image_detail::read_color_profile(*raw);
  bool untagged = true;
  // A grey profile describes grey samples only; on a colour image it is ignored.
  if (color.profile && (!color.profile->grey || raw->grey))
    untagged = !image_detail::convert_to_document(*color.profile, profile, raw->rgba);
  auto pixmap = premultiply_pixmap(raw->width, raw->height, std::move(raw->rgba));
  if (!pixmap) return std::nullopt;
  return DecodedImage{std::move(*pixmap), untagged};
}

std::optional<StraightImage> decode_straight_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side,
                                                  std::uint64_t max_bytes) {
  auto within = [&](std::uint64_t w, std::uint64_t h) {
    return w <= max_side && h <= max_side && w * h * 4 <= max_bytes;
  };
  const auto header = image_detail::read_image(bytes, true);
  // A GIF without a screen size learns it only from its first frame.
  if (!header || !within(header->width, header->height)) return std::nullopt;
  auto raw = image_detail::read_image(bytes, false);
  if (!raw || !within(raw->width, raw->height)) return std::nullopt;
  return StraightImage{raw->width, raw->height, std::move(raw->rgba)};
}

ImageColorProfile read_image_profile(std::span<const std::uint8_t> bytes) {
  auto raw = image_detail::read_image(bytes, true);
  if (!raw) return {};
  return image_detail::read_color_profile(*raw);
}

}  // namespace sketvane::render
