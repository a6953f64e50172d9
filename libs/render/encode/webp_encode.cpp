// The lossless WebP writer: libwebp codes the VP8L bitstream, and the RIFF
// container around it is written here so that its layout (simple, or
// extended with VP8X and ICCP for an embedded profile) is ours.
#include <webp/encode.h>

#include <optional>

#include "render/encode/encoders_p.hpp"

namespace sketvane::render::encode_detail {
namespace {

constexpr std::uint32_t kMaxWebpSide = 16384;

std::string webp_error_text(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "WebP encoding failed: out of memory";
    case VP8_ENC_ERROR_NULL_PARAMETER:
    case VP8_ENC_ERROR_INVALID_CONFIGURATION:
      return "WebP encoding failed: invalid settings";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "WebP encoding failed: the picture is too large";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return "WebP encoding failed: the file would be too large";
    case VP8_ENC_ERROR_BAD_WRITE:
      return "WebP encoding failed: write error";
    case VP8_ENC_ERROR_USER_ABORT:
      return "WebP encoding failed: aborted";
    default:
      return "WebP encoding failed";
  }
}

// Each byte is widened before its shift, so a top byte of 128 or more does not overflow an int.
// The bytes 44, 1, 0, 0 give 44 + 256 = 300.
std::uint32_t read_u32_le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Only the low 32 bits are written; the riff_size check in encode_webp_lossless keeps the sizes
// passed here within them.
void put_u32_le(EncodedBytes& out, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u24_le(EncodedBytes& out, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The type's terminating NUL is not written. The size field holds the unpadded length, though an
// odd payload gets a zero byte after it: 5 bytes of data make a chunk of 4 + 4 + 5 + 1 = 14.
void put_chunk(EncodedBytes& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  out.insert(out.end(), type, type + 4);
  put_u32_le(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) out.push_back(0);
}

// The payload of the "VP8L" chunk of a RIFF file that libwebp wrote.
std::optional<std::span<const std::uint8_t>> vp8l_payload(std::span<const std::uint8_t> riff) {
  // Past "RIFF", the file size and "WEBP", four bytes each.
  std::size_t at = 12;
  while (at + 8 <= riff.size()) {
    const std::uint64_t size = read_u32_le(riff.data() + at + 4);
    // Compared by subtraction, which cannot go below zero here because the loop has already found
    // room for the 8-byte chunk header.
    if (size > riff.size() - at - 8) return std::nullopt;
    if (riff[at] == 'V' && riff[at + 1] == 'P' && riff[at + 2] == '8' && riff[at + 3] == 'L') {
      // A view into the caller's bytes, not a copy.
      return riff.subspan(at + 8, size);
    }
    // The pad byte is not counted in size: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5 +
    // 1 = 26.
    at += 8 + size + size % 2;
  }
  return std::nullopt;
}

std::uint64_t padded(std::uint64_t n) { return n + n % 2; }

}  // namespace

EncodeResult encode_webp_lossless(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                  std::uint32_t height, std::span<const std::uint8_t> icc) {
  if (width == 0 || height == 0 || width > kMaxWebpSide || height > kMaxWebpSide) {
    return std::unexpected(std::string("a WebP image must be 1 to 16384 pixels on each side"));
  }
  if (straight_rgba.size() != std::uint64_t{width} * height * 4) return std::unexpected(std::string(kMalformedBuffer));
  WebPConfig config;
  WebPPicture picture;
  // Both calls fill their whole struct with defaults, so they come before any field is set; they
  // fail when the header and the linked library disagree on the ABI version.
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    return std::unexpected(std::string("WebP encoding failed: the library version does not match"));
  }
  config.lossless = 1;
  // Keep the colour under transparent pixels as given (0, 0, 0, 0).
  config.exact = 1;
  // Set before the import, which looks at it to choose between ARGB, the form lossless coding
  // works on, and YUV.
  picture.use_argb = 1;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool imported = WebPPictureImportRGBA(&picture, straight_rgba.data(), static_cast<int>(width * 4)) != 0;
  const bool encoded = imported && WebPEncode(&config, &picture) != 0;
  // A failed import never reaches WebPEncode, so it is reported as a failed allocation.
  const WebPEncodingError error = imported ? picture.error_code : VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  if (!encoded) {
    WebPMemoryWriterClear(&writer);
    return std::unexpected(webp_error_text(error));
  }
  // riff and vp8l both point into the writer's memory, so it is cleared only after the payload has
  // been copied to out, and on each early return.
  const std::span<const std::uint8_t> riff(writer.mem, writer.size);
  const auto vp8l = vp8l_payload(riff);
  if (!vp8l) {
    WebPMemoryWriterClear(&writer);
    return std::unexpected(std::string("WebP encoding failed: no lossless bitstream"));
  }
  // What follows the RIFF size field. The 12 is "WEBP" and the VP8L chunk header (4 + 8); the 38
  // adds the VP8X chunk (8 + 10) and the ICCP header (8). A 5-byte profile with a 7-byte bitstream
  // gives 6 + 8 + 38 = 52.
  const std::uint64_t riff_size = icc.empty() ? padded(vp8l->size()) + 12
                                              : padded(icc.size()) + padded(vp8l->size()) + 38;
  // The size field leaves out the first 8 bytes of the file, so this bound keeps the whole file
  // within 32 bits.
  if (riff_size > 0xffffffffu - 8) {
    WebPMemoryWriterClear(&writer);
    return std::unexpected(std::string("WebP encoding failed: the file would be too large"));
  }
  EncodedBytes out;
  // The 64 covers the fixed bytes, at most 46, and up to two pad bytes.
  out.reserve(vp8l->size() + icc.size() + 64);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  if (icc.empty()) {
    put_u32_le(out, riff_size);
    out.insert(out.end(), {'W', 'E', 'B', 'P'});
  } else {
    put_u32_le(out, riff_size);
    out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0});
    out.insert(out.end(), {0x30, 0, 0, 0});  // ICC profile and alpha
    // VP8X stores each side less one, so 1 pixel is written as 0; the check for zero sides above
    // keeps this from wrapping.
    put_u24_le(out, width - 1);
    put_u24_le(out, height - 1);
    // The container format wants the profile ahead of the image data.
    put_chunk(out, "ICCP", icc);
  }
  put_chunk(out, "VP8L", *vp8l);
  WebPMemoryWriterClear(&writer);
  return out;
}

}  // namespace sketvane::render::encode_detail
