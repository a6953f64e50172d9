// BMP: uncompressed rows of 1, 4, 8, 16, 24 or 32 bits, with a palette or
// bit masks. Run-length compressed files are not read. Every offset and
// row is checked against the file's length before it is read.
#include <cstring>

#include "render/image/codecs_p.hpp"

namespace sketvane::render::image_detail {
namespace {

// Neither reader checks bounds: the caller must know that the 2 or 4 bytes from `at` exist.
std::uint16_t le16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
// The bytes are widened before shifting, since a byte of 128 or more shifted by 24 would not fit a
// signed int.
std::uint32_t le32(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// A channel taken out of a pixel by its mask, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  // The largest value the mask can hold once shifted down, which maps to 255.
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    // A zero mask has no lowest set bit, so the loop below would never end. For 0x03E0 the loop
    // stops at shift 5, and max becomes 31.
    if (m == 0) return;
    while (((m >> shift) & 1U) == 0) ++shift;
    max = m >> shift;
  }
  std::uint8_t of(std::uint32_t px) const {
    // An absent channel has a max of 0, which must not reach the division.
    if (mask == 0) return 0;
    // 64 bits, because a wide mask times 255 overflows 32.
    const std::uint64_t v = (px & mask) >> shift;
    // Adding half of max rounds to the nearest value: 16 of 31 gives (4080 + 15) / 31 = 132, and
    // 31 of 31 gives 255.
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

}  // namespace

std::optional<RawImage> read_bmp(Bytes b, bool header_only) {
  // 14 bytes of file header and the 12 of the shortest info header.
  if (b.size() < 26) return std::nullopt;
  const std::uint32_t data_at = le32(b, 10);
  const std::uint32_t header = le32(b, 14);
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t bpp = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colors_used = 0;
  std::size_t palette_entry = 4;
  // The short header has 16-bit unsigned sizes, no compression field and palette entries of 3
  // bytes instead of 4.
  if (header == 12) {
    width = le16(b, 18);
    height = le16(b, 20);
    bpp = le16(b, 24);
    palette_entry = 3;
  } else if (header >= 40 && b.size() >= 54) {
    width = static_cast<std::int32_t>(le32(b, 18));
    height = static_cast<std::int32_t>(le32(b, 22));
    bpp = le16(b, 28);
    compression = le32(b, 30);
    colors_used = le32(b, 46);
  } else {
    return std::nullopt;
  }
  const bool top_down = height < 0;
  // A negative height marks rows stored from the top down. In 64 bits even the lowest 32-bit value
  // can be negated.
  height = top_down ? -height : height;
  if (width <= 0 || height <= 0) return std::nullopt;
  if (!decodable(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) return std::nullopt;

  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bpp != 16 && bpp != 32) return std::nullopt;
    // The masks start at 54, right after the first 40 bytes of the info header; longer headers
    // hold them at the same place as fields of their own.
    const std::size_t count = compression == kBiAlphaBitfields || header >= 56 ? 4 : 3;
    if (b.size() < 54 + count * 4) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) masks[i] = le32(b, 54 + i * 4);
  } else if (compression == kBiRgb) {
    // Five bits per channel. The alpha mask stays 0 here, as it does for 32 bits below, so the
    // pixels come out opaque.
    if (bpp == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else if (bpp == 32) {
      masks[0] = 0x00FF0000;
      masks[1] = 0x0000FF00;
      masks[2] = 0x000000FF;
    }
  } else {
    return std::nullopt;
  }
  // This must come before the row size is worked out: a depth of 0 would make the stride 0 and
  // divide by it.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;

  std::vector<std::uint8_t> palette;  // R, G, B per entry
  if (bpp <= 8) {
    // A count of 0, or one too large for the depth, means a full palette: 16 entries at 4 bits.
    const std::size_t entries = colors_used != 0 && colors_used <= (1U << bpp) ? colors_used : (1U << bpp);
    const std::size_t at = 14 + static_cast<std::size_t>(header);
    // Comparing first keeps the subtraction from wrapping, and dividing avoids a product that
    // could overflow.
    if (at > b.size() || (b.size() - at) / palette_entry < entries) return std::nullopt;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t e = at + i * palette_entry;
      palette.insert(palette.end(), {b[e + 2], b[e + 1], b[e]});
    }
  }
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which become 12 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
  if (data_at > b.size() || (b.size() - data_at) / stride < static_cast<std::uint64_t>(height))
    return std::nullopt;

  const Channel red(masks[0]);
  const Channel green(masks[1]);
  const Channel blue(masks[2]);
  const Channel alpha(masks[3]);
  RawImage image;
  image.format = ImageFormat::Bmp;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  // The palette and row checks are already done, so a header-only success means that the pixels
  // can be read too.
  if (header_only) return image;
  image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  bool any_alpha = false;
  for (std::int64_t y = 0; y < height; ++y) {
    // Files normally store the bottom row first, so output row 0 comes from the last stored row
    // unless the file is top-down.
    const std::uint8_t* row =
        b.data() + data_at + stride * static_cast<std::uint64_t>(top_down ? y : height - 1 - y);
    std::uint8_t* out =
        image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (std::int64_t x = 0; x < width; ++x, out += 4) {
      if (bpp <= 8) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        // The leftmost pixel sits in the high bits. At 4 bits, x = 1 starts at bit 4 and is
        // shifted by 0, which takes the low half of the byte. These depths divide 8, so a pixel
        // never crosses a byte.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1U << bpp) - 1);
        // An index past a short palette keeps the cleared black and still becomes opaque.
        if (index * 3 < palette.size()) std::memcpy(out, palette.data() + index * 3, 3);
        out[3] = 255;
      } else if (bpp == 24) {
        out[0] = row[x * 3 + 2];
        out[1] = row[x * 3 + 1];
        out[2] = row[x * 3];
        out[3] = 255;
      } else {
        const std::uint32_t px = bpp == 16 ? le16(Bytes(row, stride), static_cast<std::size_t>(x) * 2)
                                           : le32(Bytes(row, stride), static_cast<std::size_t>(x) * 4);
        out[0] = red.of(px);
        out[1] = green.of(px);
        out[2] = blue.of(px);
        out[3] = alpha.mask != 0 ? alpha.of(px) : 255;
        any_alpha = any_alpha || out[3] != 0;
      }
    }
  }
  // Many writers leave an alpha mask whose every value is 0: such a file is
  // meant to be opaque.
  if (alpha.mask != 0 && !any_alpha) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  }
  return image;
}

}  // namespace sketvane::render::image_detail
