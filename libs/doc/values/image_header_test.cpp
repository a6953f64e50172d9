/*
 * Builds minimal headers by hand and checks the size read from each, then checks that cut or
 * foreign bytes give none. The arrays hold just enough bytes for the reader's checks and no pixel
 * data, so the offsets written here mirror the ones the reader uses.
 */
#include "doc/values/image_header.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sketvane::doc {
namespace {

using namespace std::literals;

std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<std::uint8_t> out;
  for (int x : b) out.push_back(static_cast<std::uint8_t>(x));
  return out;
}

// Pads with zeros up to pad_to, so a test sets only the bytes it cares about. Input with embedded
// zeros needs the sv suffix, since a plain literal would end at its first zero.
std::vector<std::uint8_t> text(std::string_view s, std::size_t pad_to = 0) {
  std::vector<std::uint8_t> out(s.begin(), s.end());
  if (out.size() < pad_to) out.resize(pad_to, 0);
  return out;
}

TEST(ImageHeader, SizesOfEachFormat) {
  std::vector<std::uint8_t> png = text("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"sv, 24);
  png[16 + 3] = 3;   // width 3
  // The height is big-endian in bytes 20 to 23, so a 1 in byte 22 counts as 1 << 8.
  png[20 + 2] = 1;   // height 256
  std::vector<std::uint8_t> gif = text("GIF89a", 10);
  gif[6] = 5;
  gif[8] = 7;
  // A JPEG with an APP0 segment before its frame header.
  const std::vector<std::uint8_t> jpeg =
      bytes({0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x20, 0x00, 0x40});
  std::vector<std::uint8_t> bmp = text("BM", 26);
  bmp[18] = 9;
  bmp[22] = 0xfe;  // height -2: stored top-down
  // Together with byte 22 this makes 0xfffffffe, which is -2 as a signed 32-bit number.
  bmp[23] = bmp[24] = bmp[25] = 0xff;
  std::vector<std::uint8_t> webpx = text("RIFF\0\0\0\0WEBPVP8X"sv, 30);
  webpx[24] = 99;  // width 100
  webpx[27] = 49;  // height 50
  // Little-endian TIFF: ImageWidth SHORT 640, ImageLength LONG 480.
  const std::vector<std::uint8_t> tiff = bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                                                0, 1, 3, 0, 1, 0, 0, 0, 0x80, 2, 0, 0,
                                                1, 1, 4, 0, 1, 0, 0, 0, 0xe0, 1, 0, 0});
  const std::vector<std::uint8_t> tiff_be = bytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                                   1, 0, 0, 3, 0, 0, 0, 1, 0, 7, 0, 0});

  EXPECT_EQ(image_header_size(png), (ImagePixelSize{3, 256}));
  EXPECT_EQ(image_header_size(gif), (ImagePixelSize{5, 7}));
  // The APP0 segment at 2 has length 4, so the frame is found at 8. Its height is 0x0020 at 13 and
  // its width 0x0040 at 15, and the array ends exactly where the nine bytes needed do.
  EXPECT_EQ(image_header_size(jpeg), (ImagePixelSize{64, 32}));
  EXPECT_EQ(image_header_size(bmp), (ImagePixelSize{9, 2}));
  EXPECT_EQ(image_header_size(webpx), (ImagePixelSize{100, 50}));
  // 0x80, 2 is 0x0280 and 0xe0, 1 is 0x01e0, one read as a SHORT and the other as a LONG.
  EXPECT_EQ(image_header_size(tiff), (ImagePixelSize{640, 480}));
  EXPECT_EQ(image_header_size(tiff_be), std::nullopt);  // no ImageLength
}

// Every header cut short, and bytes of no known format, give none without
// reading past the end (the sanitizer build checks the reads).
TEST(ImageHeader, ShortOrUnknownBytesGiveNone) {
  std::vector<std::uint8_t> png = text("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"sv, 24);
  // Stops one byte short of the full header, because all 24 bytes would give a size.
  for (std::size_t n = 0; n < png.size(); ++n) {
    EXPECT_EQ(image_header_size(std::span(png).first(n)), std::nullopt) << n;
  }
  const std::vector<std::uint8_t> tiff = bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                                                0, 1, 3, 0, 1, 0, 0, 0, 0x80, 2, 0, 0,
                                                1, 1, 4, 0, 1, 0, 0, 0, 0xe0, 1, 0, 0});
  // The longest prefix, 33 of 34 bytes, still cuts the ImageLength entry, so the width alone must
  // not give a result.
  for (std::size_t n = 0; n < tiff.size(); ++n) {
    EXPECT_EQ(image_header_size(std::span(tiff).first(n)), std::nullopt) << n;
  }
  // The directory offset is 0xffffffff. In 32 bits, adding 2 would wrap to 1 and seem to fit in
  // these 8 bytes.
  const std::vector<std::uint8_t> far_ifd = bytes({'I', 'I', 42, 0, 0xff, 0xff, 0xff, 0xff});
  EXPECT_EQ(image_header_size(far_ifd), std::nullopt);
  EXPECT_EQ(image_header_size(text("<svg xmlns='http://www.w3.org/2000/svg'/>")), std::nullopt);
}

}  // namespace
}  // namespace sketvane::doc
