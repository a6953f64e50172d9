/*
 * Pins the byte form of library answers: variants are encoded, decoded and compared, and damaged
 * input must end in an exact error text. Both tests walk a table by index, and the index is
 * printed when a row fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "collab/wire_codec.hpp"

namespace sketvane::collab {
namespace {

using A = LibraryAnswer;

TEST(LibraryAnswerCodec, EveryVariantRoundTrips) {
  // Rows stand in wire order, because the loop checks that the first byte equals the row's index;
  // a new variant has to go at its own number.
  const std::vector<LibraryAnswer> answers = {
      {A::Ready{.access = Access::View}},
      {A::Library{.version = 300, .archive = {0, 1, 255}}},
      {A::Unchanged{.version = ~0ull}},
      {A::Empty{}},
      {A::Published{.version = 0}},
      {A::Usage{
          .files = {{.usage = {.file = "f\u00e9", .components = {{42, 3}, {1ull << 40, ~0u}}}, .updated = 5},
                    {.usage = {.file = "", .components = {}}, .updated = 0}}}},
      {A::Failed{.reason = "no \"such\" file"}},
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    std::vector<std::uint8_t> bytes;
    encode_library_answer(answers[i], bytes);
    EXPECT_EQ(bytes[0], i);
    auto back = decode_library_answer(bytes);
    // Stops the test here on failure, since the next line dereferences the result.
    ASSERT_TRUE(back.has_value()) << i << ": " << back.error().to_string();
    EXPECT_EQ(*back, answers[i]) << i;
  }
  std::vector<std::uint8_t> bytes;
  encode_library_answer({A::Unchanged{.version = 300}}, bytes);
  // 300 is 0b10'0101100: the low seven bits with the continuation bit give 0xAC, the rest gives
  // 0x02.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{2, 0xAC, 0x02}));
}

TEST(LibraryAnswerCodec, BadBytesAreRefusedWithoutAllocatingFromThem) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  const auto detail = [](std::string_view text) { return "can't decode: " + std::string(text); };
  const std::string end = detail(kWireEndOfBuffer), rejected = detail(kWireRejectedValue),
                    too_long = detail(kWireVarintTooLong), utf8 = detail(kWireBadUtf8);
  // The tenth byte of a 64-bit varint has room for one bit, so 0x01 there passes and 0x02 is too
  // long. The leading variant number is held to 32 bits, so its fifth byte may not reach 0x10.
  const std::vector<Case> cases = {
      {{}, end},
      {{7}, rejected},
      {{0, 2}, rejected},
      {{3, 0}, "can't decode: 1 bytes after the message"},
      {{1, 1, 5, 1, 2}, end},
      // A count of 2^63 files in a few bytes.
      {{5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, end},
      {{2, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}, too_long},
      {{2, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, too_long},
      {{0x80, 0x80, 0x80, 0x80, 0x10}, too_long},
      {{6, 1, 0xff}, utf8},
      {{6, 3, 'a'}, end},
      {{5, 1, 0, 1, 42, 0x80}, end},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = decode_library_answer(cases[i].bytes);
    ASSERT_FALSE(r.has_value()) << i;
    EXPECT_EQ(r.error().to_string(), cases[i].error) << i;
  }
}

}  // namespace
}  // namespace sketvane::collab
