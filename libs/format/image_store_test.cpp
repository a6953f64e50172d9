/*
 * Checks the image store through its public functions, with small images built in memory. Known
 * digests and exact header bytes fix the expected hash and size. Unsupported input is run through
 * both add_image and image_entry_from_bytes, to show that one refuses what the other keeps.
 */
#include "format/image_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/format_test_support.hpp"

namespace sketvane::format {
namespace {

using testing::bytes_of;

TEST(ImageStore, HashIsSha256InLowercaseHex) {
  // The expected values are the well-known SHA-256 digests of the empty message and of "abc".
  EXPECT_EQ(image_hash({}).value(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(image_hash(bytes_of("abc")).value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  struct Case {
    std::string text;
    bool ok;
  };
  // Beside the valid hash stand one in capitals, one of 63 digits, one of 65, one ending in g, a
  // path and empty text. A length check or a character check alone would let some of them through.
  const Case cases[] = {
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", true},
      {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015a", false},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad0", false},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ag", false},
      {"../../../../../../../../../../../../../../../../../../../../../x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_image_hash(c.text), c.ok) << c.text;
}

TEST(ImageStore, AddingKeysByContent) {
  doc::Document d;
  const auto png = testing::make_png(12, 7, 1);
  auto first = add_image(d, png);
  ASSERT_TRUE(first.has_value()) << first.error().text();
  EXPECT_EQ(*first, (AddedImage{image_hash(png).value(), 12, 7}));
  // The same bytes again: one entry, the same hash.
  EXPECT_EQ(add_image(d, png).value(), *first);
  EXPECT_EQ(d.images.size(), 1u);
  EXPECT_EQ(*d.images.at(first->hash).bytes, png);

  // The same pixels encoded differently are another image.
  const auto other_encoding = testing::make_png(12, 7, 1, 0);
  // Level 0 stores the pixel data without compressing it, so the files differ. This is asserted
  // first because equal bytes would make the hash check below meaningless.
  ASSERT_NE(other_encoding, png);
  auto second = add_image(d, other_encoding);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second->hash, first->hash);
  EXPECT_EQ(d.images.size(), 2u);
}

TEST(ImageStore, HeadersOfEachFormatGiveTheSize) {
  std::vector<std::uint8_t> gif = bytes_of("GIF89a");
  // The size is little-endian: 0x10 0x00 is width 16 and 0x20 0x00 is height 32.
  gif.insert(gif.end(), {0x10, 0x00, 0x20, 0x00, 0, 0, 0});
  // In a JPEG frame header the numbers are big-endian and the height comes first: 0x00 0x30 is 48,
  // 0x00 0x40 is 64.
  std::vector<std::uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x30, 0x00, 0x40, 0x03};
  // The frame segment's length field sits at byte 4 and declares 0x0011, or 17, bytes, so the
  // segment ends at byte 21; the zeros fill it out.
  jpeg.resize(40, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"png", testing::make_png(3, 9, 2), 3, 9},
      {"gif", gif, 16, 32},
      {"jpeg", jpeg, 64, 48},
  };
  for (const Case& c : cases) {
    doc::Document d;
    auto added = add_image(d, c.bytes);
    ASSERT_TRUE(added.has_value()) << c.what << ": " << added.error().text();
    EXPECT_EQ(added->width, c.width) << c.what;
    EXPECT_EQ(added->height, c.height) << c.what;
    const ImageEntry entry = image_entry_from_bytes(c.bytes);
    EXPECT_EQ(entry.width, c.width) << c.what;
    EXPECT_EQ(entry.height, c.height) << c.what;
  }
}

TEST(ImageStore, UnsupportedDataLeavesTheStoreAlone) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  const auto png = testing::make_png(3, 3, 1);
  // The first twelve bytes of a PNG are its 8-byte signature and the 4-byte length of the first
  // chunk, enough to name the format but not to reach the size.
  const Case cases[] = {
      {"empty", {}, "not a valid tallowbay UI file: unsupported image: the data is empty"},
      {"text", bytes_of("hello, this is text"),
       "not a valid tallowbay UI file: unsupported image: the image format could not be determined"},
      {"cut png", std::vector<std::uint8_t>(png.begin(), png.begin() + 12),
       "not a valid tallowbay UI file: unsupported image: the PNG header is cut short or damaged"},
  };
  for (const Case& c : cases) {
    doc::Document d;
    auto added = add_image(d, c.bytes);
    ASSERT_FALSE(added.has_value()) << c.what;
    EXPECT_EQ(added.error().text(), c.text) << c.what;
    EXPECT_TRUE(d.images.empty()) << c.what;
    // Read from a file, the same bytes are kept at size 0.
    const ImageEntry entry = image_entry_from_bytes(c.bytes);
    EXPECT_EQ(entry.width, 0u);
    EXPECT_EQ(entry.height, 0u);
    EXPECT_EQ(*entry.bytes, c.bytes);
  }
}

}  // namespace
}  // namespace sketvane::format
