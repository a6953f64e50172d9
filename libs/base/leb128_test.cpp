/*
 * Checks the variable-length integer coding against fixed byte strings and by round trips.
 * Unsigned values are encoded, compared and decoded again, and malformed input must give the
 * expected error for its bit width. Signed values are tried where the encoding grows by a byte,
 * then on random numbers.
 */
#include "base/leb128.hpp"

#include <gtest/gtest.h>

#include <random>

namespace sketvane::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Leb128, UnsignedEncodings) {
  struct Case {
    std::uint64_t v;
    Bytes bytes;
  };
  // Seven bits go in each byte, lowest group first, with 0x80 set on all but the last. 300 is 2 *
  // 128 + 44, which gives 0x2C | 0x80 = 0xAC and then 0x02.
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16384, {0x80, 0x80, 0x01}},
      {UINT32_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const Case& c : cases) {
    Bytes out;
    encode_uleb128(c.v, out);
    EXPECT_EQ(out, c.bytes) << c.v;
    auto d = decode_uleb128(out);
    ASSERT_TRUE(d.has_value()) << c.v;
    EXPECT_EQ(d->value, c.v);
    EXPECT_EQ(d->size, out.size());
  }
}

TEST(Leb128, DecodeErrors) {
  struct Case {
    Bytes bytes;
    unsigned bits;
    Leb128Error error;
  };
  // At 64 bits the tenth byte has room for bit 63 alone, so 0x02 there overflows; at 32 bits the
  // fifth byte ends at bit 31, so 0x10 does.
  const Case cases[] = {
      {{}, 64, Leb128Error::Truncated},
      {{0x80}, 64, Leb128Error::Truncated},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, 64, Leb128Error::Overflow},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 64,
       Leb128Error::Overflow},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x10}, 32, Leb128Error::Overflow},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 32, Leb128Error::Overflow},
  };
  for (const Case& c : cases) {
    auto d = decode_uleb128(c.bytes, c.bits);
    ASSERT_FALSE(d.has_value());
    EXPECT_EQ(d.error(), c.error);
  }
  EXPECT_EQ(decode_uleb128_u32(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F})->value, UINT32_MAX);
  EXPECT_FALSE(decode_sleb128(Bytes{0x80}).has_value());
}

TEST(Leb128, SignedRoundTripsAndKnownBytes) {
  Bytes out;
  encode_sleb128(-1, out);
  EXPECT_EQ(out, Bytes{0x7F});
  out.clear();
  encode_sleb128(-128, out);
  EXPECT_EQ(out, (Bytes{0x80, 0x7F}));
  out.clear();
  encode_sleb128(63, out);
  EXPECT_EQ(out, Bytes{0x3F});
  out.clear();
  // Bit 6 of the last byte is the sign: a lone 0x40 would read as -64, so 64 needs a second byte.
  encode_sleb128(64, out);
  EXPECT_EQ(out, (Bytes{0xC0, 0x00}));

  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::int64_t v = static_cast<std::int64_t>(rng()) >> (rng() % 64);
    for (std::int64_t x : {v, INT64_MIN, INT64_MAX}) {
      out.clear();
      encode_sleb128(x, out);
      auto d = decode_sleb128(out);
      ASSERT_TRUE(d.has_value()) << x;
      EXPECT_EQ(d->value, x);
      EXPECT_EQ(d->size, out.size());
    }
  }
}

}  // namespace
}  // namespace sketvane::base
