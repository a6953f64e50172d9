/*
 * Recognises an image format by its leading bytes and picks the width and height out of the
 * header. image_header_size is the entry point: it reads PNG, GIF, WebP and BMP at fixed offsets,
 * and passes JPEG and TIFF to functions that walk their segments or directory entries. The small
 * integer readers do no bounds checks, so a size test has to come before every use of them.
 */
#include "doc/values/image_header.hpp"

#include <climits>
#include <string_view>

namespace sketvane::doc {
namespace {

// Needs at + 2 <= b.size(). The cast widens the byte before the shift, which lets be32 move the
// result up another 16 bits without signed overflow.
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
// Low byte first: 0x80, 0x02 gives 0x0280, which is 640.
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at + 1]) << 8 | b[at];
}
std::uint32_t le24(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at + 2]) << 16 | le16(b, at);
}
// Tests the length before comparing, so a short buffer gives false. A true result also proves that
// at + s.size() bytes are present.
bool starts(std::span<const std::uint8_t> b, std::size_t at, std::string_view s) {
  if (b.size() < at + s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (b[at + i] != static_cast<std::uint8_t>(s[i])) return false;
  }
  return true;
}

// Walks the marker segments until a frame header appears. The caller has already matched the two
// start bytes, so the walk begins at 2.
std::optional<ImagePixelSize> jpeg_size(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xff) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    // Extra 0xff bytes may pad the space before a marker. Moving one byte keeps the last 0xff as
    // the start of the marker.
    if (marker == 0xff) {
      ++at;
      continue;
    }
    // These markers stand alone with no length field, so reading one here would take the next
    // marker's bytes for a length.
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    const std::uint32_t length = be16(b, at + 2);
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return std::nullopt;
    // 0xc4, 0xc8 and 0xcc lie inside the frame range but do not start a frame, so they are skipped
    // by length like other segments.
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      // A frame header stores height at offset 5, before width at offset 7.
      return ImagePixelSize{be16(b, at + 7), be16(b, at + 5)};
    }
    // The two marker bytes are not part of length: a segment at 2 with length 4 puts the next
    // marker at 8.
    at += 2 + length;
  }
  return std::nullopt;
}


// TIFF: the first image directory's ImageWidth (256) and ImageLength (257),
// each a SHORT or LONG, in the byte order the header names.
std::optional<ImagePixelSize> tiff_size(std::span<const std::uint8_t> b) {
  const bool little = starts(b, 0, "II*");
  if (!little && !starts(b, 0, "MM")) return std::nullopt;
  if (b.size() < 8 || b[little ? 3 : 2] != 0 || b[little ? 2 : 3] != 42) return std::nullopt;
  const auto u16 = [&](std::size_t at) { return little ? le16(b, at) : be16(b, at); };
  const auto u32 = [&](std::size_t at) { return little ? (le16(b, at) | le16(b, at + 2) << 16) : be32(b, at); };
  // Held in 64 bits so that adding to an offset near 0xffffffff cannot wrap round and pass the
  // bounds check.
  const std::uint64_t ifd = u32(4);
  if (ifd + 2 > b.size()) return std::nullopt;
  const std::uint32_t count = u16(ifd);
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each: tag at 0, type at 2, value at 8.
    const std::uint64_t at = ifd + 2 + std::uint64_t{i} * 12;
    if (at + 12 > b.size()) return std::nullopt;
    const std::uint32_t tag = u16(at);
    const std::uint32_t type = u16(at + 2);
    if (tag != 256 && tag != 257) continue;
    std::uint32_t value = 0;
    // A SHORT fills the first two bytes of the four-byte value field in either byte order, so it
    // must not be read as 32 bits.
    if (type == 3) {
      value = u16(at + 8);
    } else if (type == 4) {
      value = u32(at + 8);
    } else {
      return std::nullopt;
    }
    (tag == 256 ? width : height) = value;
    // Stops once both are known. Until then a repeated tag replaces the earlier value.
    if (width && height) return ImagePixelSize{*width, *height};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImagePixelSize> image_header_size(std::span<const std::uint8_t> b) {
  if (starts(b, 0, "\x89PNG\r\n\x1a\n") && starts(b, 12, "IHDR") && b.size() >= 24) {
    return ImagePixelSize{be32(b, 16), be32(b, 20)};
  }
  if ((starts(b, 0, "GIF87a") || starts(b, 0, "GIF89a")) && b.size() >= 10) {
    return ImagePixelSize{le16(b, 6), le16(b, 8)};
  }
  if (b.size() >= 4 && b[0] == 0xff && b[1] == 0xd8) return jpeg_size(b);
  if (starts(b, 0, "RIFF") && starts(b, 8, "WEBP")) {
    if (starts(b, 12, "VP8 ") && b.size() >= 30 && b[23] == 0x9d && b[24] == 0x01 && b[25] == 0x2a) {
      // Only the low 14 bits are the size; the top two hold a scaling hint.
      return ImagePixelSize{le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff};
    }
    if (starts(b, 12, "VP8L") && b.size() >= 25 && b[20] == 0x2f) {
      // Two 14-bit fields share these 32 bits, each storing the size minus one: width in the low
      // bits, height from bit 14.
      const std::uint32_t bits = le16(b, 21) | static_cast<std::uint32_t>(le16(b, 23)) << 16;
      return ImagePixelSize{(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1};
    }
    if (starts(b, 12, "VP8X") && b.size() >= 30) return ImagePixelSize{le24(b, 24) + 1, le24(b, 27) + 1};
    return std::nullopt;
  }
  if (starts(b, 0, "II*") || starts(b, 0, "MM")) return tiff_size(b);
  if (starts(b, 0, "BM") && b.size() >= 26) {
    const auto w = static_cast<std::int32_t>(le16(b, 18) | le16(b, 20) << 16);
    const auto h = static_cast<std::int32_t>(le16(b, 22) | le16(b, 24) << 16);
    // A negative height marks rows stored top-down and is returned as its magnitude. INT32_MIN is
    // refused first because negating it overflows.
    if (w < 0 || h == INT32_MIN) return std::nullopt;
    return ImagePixelSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h)};
  }
  return std::nullopt;
}

}  // namespace sketvane::doc
