#include "render/encode/image_encode.hpp"

#include <zlib.h>

#include <algorithm>

#include "render/encode/encoders_p.hpp"

namespace sketvane::render {

std::vector<std::uint8_t> unpremultiply(std::span<const std::uint8_t> premultiplied) {
  const std::size_t size = premultiplied.size() / 4 * 4;
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; i += 4) {
    const std::uint32_t a = premultiplied[i + 3];
    if (a == 0) continue;  // already 0, 0, 0, 0
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t v = (premultiplied[i + c] * 255u + a / 2) / a;
      out[i + c] = static_cast<std::uint8_t>(std::min(v, 255u));
    }
    out[i + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

std::vector<std::uint8_t> unpremultiply(const PixelBuffer& buffer) { return unpremultiply(buffer.pixels); }

namespace encode_detail {

std::vector<std::uint8_t> flatten_on_white(std::span<const std::uint8_t> straight_rgba) {
  const std::size_t pixels = straight_rgba.size() / 4;
  std::vector<std::uint8_t> out(pixels * 3);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint32_t a = straight_rgba[p * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      out[p * 3 + c] = static_cast<std::uint8_t>((straight_rgba[p * 4 + c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  return out;
}

}  // namespace encode_detail

namespace {

void put_u32_be(EncodedBytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

EncodedBytes insert_png_chunk(std::span<const std::uint8_t> png, std::string_view type,
                              std::span<const std::uint8_t> data) {
  constexpr std::size_t kHeadEnd = 33;  // signature (8) + IHDR chunk (25)
  const bool ihdr_first = png.size() > 32 && png[12] == 'I' && png[13] == 'H' && png[14] == 'D' && png[15] == 'R';
  if (!ihdr_first || type.size() != 4) return EncodedBytes(png.begin(), png.end());
  EncodedBytes out;
  out.reserve(png.size() + data.size() + 12);
  out.insert(out.end(), png.begin(), png.begin() + kHeadEnd);
  put_u32_be(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type letters and the data.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = type_at; at < out.size();) {
    const auto step = static_cast<uInt>(std::min<std::size_t>(out.size() - at, 1u << 30));
    crc = crc32(crc, out.data() + at, step);
    at += step;
  }
  put_u32_be(out, static_cast<std::uint32_t>(crc));
  out.insert(out.end(), png.begin() + kHeadEnd, png.end());
  return out;
}

EncodeResult encode_image(const PixelBuffer& buffer, doc::ExportFormat format, doc::ColorProfile profile) {
  using doc::ExportFormat;
  if (format == ExportFormat::Svg) return std::unexpected(std::string("SVG is not a pixel format"));
  if (format == ExportFormat::Pdf) return std::unexpected(std::string("PDF is not a pixel format"));
  if (!encode_detail::well_formed(buffer)) return std::unexpected(std::string(encode_detail::kMalformedBuffer));
  const bool p3 = profile == doc::ColorProfile::DisplayP3;
  const EncodedBytes icc = p3 ? icc_profile(profile) : EncodedBytes{};
  switch (format) {
    case ExportFormat::Png: {
      auto png = encode_png(buffer, icc);
      if (!png) return png;
      // cICP: P3 primaries with the D65 white (12), the sRGB transfer curve
      // (13), RGB without a matrix (0), full range (1). sRGB: perceptual.
      static constexpr std::uint8_t kCicp[] = {12, 13, 0, 1};
      static constexpr std::uint8_t kSrgb[] = {0};
      return p3 ? insert_png_chunk(*png, "cICP", kCicp) : insert_png_chunk(*png, "sRGB", kSrgb);
    }
    case ExportFormat::Jpg: {
      const auto rgb = encode_detail::flatten_on_white(unpremultiply(buffer));
      return encode_detail::encode_jpeg_rgb(rgb, buffer.width, buffer.height, 90, icc);
    }
    case ExportFormat::Webp:
      return encode_detail::encode_webp_lossless(unpremultiply(buffer), buffer.width, buffer.height, icc);
    case ExportFormat::Svg:
    case ExportFormat::Pdf:
      break;
  }
  return std::unexpected(std::string("unknown export format"));
}

}  // namespace sketvane::render
