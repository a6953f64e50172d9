/*
 * Turns a premultiplied RGBA buffer into the bytes of a PNG, JPEG or WebP picture. The entry point
 * refuses vector formats and malformed buffers, builds an ICC profile for Display P3 alone, and
 * hands the pixels to the encoder of the chosen format. JPEG and WebP take straight alpha, so
 * their pixels first pass through a table-driven conversion that runs on the thread pool for large
 * pictures; JPEG is then flattened onto white. PNG gets the premultiplied buffer as it is, and a
 * colour chunk is spliced into the finished file.
 */
#include "render/encode/image_encode.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "render/encode/encoders_p.hpp"

namespace sketvane::render {

namespace {

// (c × 255 + a / 2) / a at most 255 for every alpha and channel: one lookup
// per channel instead of a division.
struct UnpremultiplyTable {
  // Indexed by alpha × 256 + channel, so one pixel's three lookups share a row.
  std::array<std::uint8_t, 256 * 256> values{};
  UnpremultiplyTable() {
    // Starts at 1 to avoid dividing by zero; row 0 stays zero. Adding a / 2 rounds to nearest: c =
    // 64 at a = 128 gives 128. The cap matters when a channel exceeds its alpha: c = 200 at a =
    // 100 would give 510.
    for (std::uint32_t a = 1; a < 256; ++a) {
      for (std::uint32_t c = 0; c < 256; ++c)
        values[a * 256 + c] = static_cast<std::uint8_t>(std::min((c * 255u + a / 2) / a, 255u));
    }
  }
};

void unpremultiply_one(const UnpremultiplyTable& table, const std::uint8_t* in, std::uint8_t* out) {
  const std::uint32_t a = in[3];
  if (a == 255) {
    std::memcpy(out, in, 4);  // (c × 255 + 127) / 255 is c
    return;
  }
  // Nothing is written here, so `out` must come in zeroed; a reused buffer would keep its old
  // pixel.
  if (a == 0) return;  // already 0, 0, 0, 0
  const std::uint8_t* row = table.values.data() + a * 256;
  out[0] = row[in[0]];
  out[1] = row[in[1]];
  out[2] = row[in[2]];
  out[3] = static_cast<std::uint8_t>(a);
}

void unpremultiply_pixels(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  // Built once, on the first call. Initialisation of a local static is thread-safe, so pool
  // workers arriving together wait for one table.
  static const UnpremultiplyTable table;
  // A canvas picture is mostly opaque: eight opaque pixels in a row are
  // copied at once, as each would be alone; other groups go pixel by pixel.
  constexpr std::uint64_t kAlphas = 0xff000000ff000000u;
  for (; count >= 8; count -= 8, in += 32, out += 32) {
    std::uint64_t words[4];
    // Copying into words avoids unaligned reads through a cast pointer.
    std::memcpy(words, in, sizeof words);
    // On a little-endian machine the mask selects the two alpha bytes of each word. The AND of
    // four words keeps them at 0xff only if all eight alphas are 255; a single 254 clears a bit.
    if (((words[0] & words[1] & words[2] & words[3]) & kAlphas) == kAlphas) {
      std::memcpy(out, in, 32);
      continue;
    }
    for (std::size_t p = 0; p < 8; ++p) unpremultiply_one(table, in + p * 4, out + p * 4);
  }
  // The last 0 to 7 pixels.
  for (std::size_t p = 0; p < count; ++p) unpremultiply_one(table, in + p * 4, out + p * 4);
}

// Pictures at least this large are converted in pieces on the thread pool.
constexpr std::size_t kParallelPixels = 1 << 18;

}  // namespace

// Trailing bytes that do not fill a pixel are dropped. The output vector starts zeroed, which the
// transparent case relies on.
std::vector<std::uint8_t> unpremultiply(std::span<const std::uint8_t> premultiplied) {
  const std::size_t count = premultiplied.size() / 4;
  std::vector<std::uint8_t> out(count * 4);
  if (count < kParallelPixels) {
    unpremultiply_pixels(premultiplied.data(), out.data(), count);
    return out;
  }
  constexpr std::size_t kPiece = 1 << 16;
  // Rounds up so that a partial piece is included: 300000 pixels make 5 pieces, the last of 37856.
  // Pieces write disjoint ranges of `out`, so no locking is needed.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (count + kPiece - 1) / kPiece),
                    [&](const tbb::blocked_range<std::size_t>& pieces) {
                      for (std::size_t i = pieces.begin(); i != pieces.end(); ++i) {
                        const std::size_t first = i * kPiece;
                        unpremultiply_pixels(premultiplied.data() + first * 4, out.data() + first * 4,
                                             std::min(kPiece, count - first));
                      }
                    });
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
      // The sum never passes 255 × 255 + 127, so the result fits a byte. c = 100 at a = 128 gives
      // 45312 / 255 = 177, and a = 0 gives 255 whatever the colour.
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

// Returns the input unchanged when it does not have IHDR as its first chunk or the type is not
// four letters. Otherwise the new chunk goes straight after IHDR, ahead of the palette and image
// data.
EncodedBytes insert_png_chunk(std::span<const std::uint8_t> png, std::string_view type,
                              std::span<const std::uint8_t> data) {
  constexpr std::size_t kHeadEnd = 33;  // signature (8) + IHDR chunk (25)
  // More than 32 bytes means that the whole 33-byte head is present, so the copies below stay in
  // range.
  const bool ihdr_first = png.size() > 32 && png[12] == 'I' && png[13] == 'H' && png[14] == 'D' && png[15] == 'R';
  if (!ihdr_first || type.size() != 4) return EncodedBytes(png.begin(), png.end());
  EncodedBytes out;
  out.reserve(png.size() + data.size() + 12);
  out.insert(out.end(), png.begin(), png.begin() + kHeadEnd);
  // The length counts the data alone, and `type_at` is taken after it so that the CRC leaves it
  // out.
  put_u32_be(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type letters and the data.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = type_at; at < out.size();) {
    // zlib takes a 32-bit length on common platforms, so the CRC is carried across steps of at
    // most 2^30 bytes.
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
  // Left empty for other profiles, which tells the encoders to embed none.
  const EncodedBytes icc = p3 ? icc_profile(profile) : EncodedBytes{};
  switch (format) {
    case ExportFormat::Png: {
      auto png = encode_png(buffer, icc);
      if (!png) return png;
      // cICP: P3 primaries with the D65 white (12), the sRGB transfer curve
      // (13), RGB without a matrix (0), full range (1). sRGB: perceptual.
      static constexpr std::uint8_t kCicp[] = {12, 13, 0, 1};
      static constexpr std::uint8_t kSrgb[] = {0};
      // The sRGB chunk is added only when no ICC profile was passed, so the two never describe the
      // colours together.
      return p3 ? insert_png_chunk(*png, "cICP", kCicp) : insert_png_chunk(*png, "sRGB", kSrgb);
    }
    case ExportFormat::Jpg: {
      // Unpremultiplying comes first because flattening multiplies by alpha itself; premultiplied
      // input would have it applied twice.
      const auto rgb = encode_detail::flatten_on_white(unpremultiply(buffer));
      return encode_detail::encode_jpeg_rgb(rgb, buffer.width, buffer.height, 90, icc);
    }
    case ExportFormat::Webp:
      return encode_detail::encode_webp_lossless(unpremultiply(buffer), buffer.width, buffer.height, icc);
    // Both were refused above; a value outside the enumeration also ends at the error below.
    case ExportFormat::Svg:
    case ExportFormat::Pdf:
      break;
  }
  return std::unexpected(std::string("unknown export format"));
}

}  // namespace sketvane::render
