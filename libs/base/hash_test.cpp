/*
 * Checks the hashing functions against fixed answers and against each other. The SipHash tests
 * share one key and one family of messages, so the table that checks the one-shot function also
 * checks chunked feeding and digests taken midway. Typed writes are compared with the same bytes
 * spelled out by hand. The SHA-256 tests cover known digests and a forced lookup failure followed
 * by a success, and the last test pins the hex form that the digest comparisons rely on.
 */
#include "base/hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace sketvane::base {
namespace {

// SipHash-1-3, key 00 01 .. 0f, message of length n made of bytes 00 01 .. n-1,
// for n = 0 .. 63. The first entry is the published value (its little-endian
// bytes dc c4 0f 05 58 01 ac ab); the table was produced by a separate
// implementation of the round function that reproduces the published
// SipHash-2-4 vectors when run with two and four rounds.
constexpr std::array<std::uint64_t, 64> kVectors = {
      0xabac0158050fc4dcULL,      0xc9f49bf37d57ca93ULL,
      0x82cb9b024dc7d44dULL,      0x8bf80ab8e7ddf7fbULL,
      0xcf75576088d38328ULL,      0xdef9d52f49533b67ULL,
      0xc50d2b50c59f22a7ULL,      0xd3927d989bb11140ULL,
      0x369095118d299a8eULL,      0x25a48eb36c063de4ULL,
      0x79de85ee92ff097fULL,      0x70c118c1f94dc352ULL,
      0x78a384b157b4d9a2ULL,      0x306f760c1229ffa7ULL,
      0x605aa111c0f95d34ULL,      0xd320d86d2a519956ULL,
      0xcc4fdd1a7d908b66ULL,      0x9cf2689063dbd80cULL,
      0x8ffc389cb473e63eULL,      0xf21f9de58d297d1cULL,
      0xc0dc2f46a6cce040ULL,      0xb992abfe2b45f844ULL,
      0x7ffe7b9ba320872eULL,      0x525a0e7fdae6c123ULL,
      0xf464aeb267349c8cULL,      0x45cd5928705b0979ULL,
      0x3a3e35e3ca9913a5ULL,      0xa91dc74e4ade3b35ULL,
      0xfb0bed02ef6cd00dULL,      0x88d93cb44ab1e1f4ULL,
      0x540f11d643c5e663ULL,      0x2370dd1f8c21d1bcULL,
      0x81157b6c16a7b60dULL,      0x4d54b9e57a8ff9bfULL,
      0x759f12781f2a753eULL,      0xcea1a3bebf186b91ULL,
      0x2cf508d3ada26206ULL,      0xb6101c2da3c33057ULL,
      0xb3f47496ae3a36a1ULL,      0x626b57547b108392ULL,
      0xc1d2363299e41531ULL,      0x667cc1923f1ad944ULL,
      0x65704ffec8138825ULL,      0x24f280d1c28949a6ULL,
      0xc2ca1cedfaf8876bULL,      0xc2164bfc9f042196ULL,
      0xa16e9c9368b1d623ULL,      0x49fb169c8b5114fdULL,
      0x9f3143f8df074c46ULL,      0xc6fdaf2412cc86b3ULL,
      0x7eaf49d10a52098fULL,      0x1cf313559d292f9aULL,
      0xc44a30dda2f41f12ULL,      0x36fae98943a71ed0ULL,
      0x318fb34c73f0bce6ULL,      0xa27abf3670a7e980ULL,
      0xb4bcc0db243c6d75ULL,      0x23f8d852fdb71513ULL,
      0x8f035f4da67d8a08ULL,      0xd89cd0e5b7e8f148ULL,
      0xf6f4e6bcf7a644eeULL,      0xaec59ad80f1837f2ULL,
      0xc3b2f6154b6694e0ULL,      0x9d199062b7bbb3a8ULL,
};

// The key bytes 00 to 0f read as two little-endian words: byte 00 is the lowest of the first word,
// and byte 08 the lowest of the second.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

// Byte i has value i whatever n is, so a shorter message is a prefix of a longer one. The prefix
// test below depends on this.
std::vector<std::byte> counting_bytes(std::size_t n) {
  std::vector<std::byte> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::byte>(i);
  return m;
}

TEST(SipHash13, ReferenceVectors) {
  // The index is also the message length. Lengths 0 to 63 pair zero to seven whole eight-byte
  // words with each tail of zero to seven bytes.
  for (std::size_t n = 0; n < kVectors.size(); ++n) {
    auto m = counting_bytes(n);
    EXPECT_EQ(siphash13(std::span<const std::byte>(m), kK0, kK1), kVectors[n]) << "length " << n;
  }
}

TEST(SipHash13, StreamingInAnyChunksMatchesOneShot) {
  const auto m = counting_bytes(63);
  // Every split into three pieces, covering partial words on both sides.
  for (std::size_t a = 0; a <= m.size(); a += 5) {
    // Starting b at a makes the middle piece empty at first. With a = 5 and b = 8 the pieces are
    // 5, 3 and 55 bytes, so the second completes a word the first left partial.
    for (std::size_t b = a; b <= m.size(); b += 3) {
      SipHasher13 h(kK0, kK1);
      std::span<const std::byte> all(m);
      h.write(all.subspan(0, a));
      h.write(all.subspan(a, b - a));
      h.write(all.subspan(b));
      ASSERT_EQ(h.finish(), kVectors[63]) << a << "/" << b;
    }
  }
}

TEST(SipHash13, FinishLeavesStateUsableForLongerPrefixes) {
  const auto m = counting_bytes(20);
  SipHasher13 h(kK0, kK1);
  for (std::size_t n = 0; n < m.size(); ++n) {
    // The digest is read before byte n goes in, so it covers exactly n bytes. One hasher serves
    // the whole loop: a finish that changed the state would show at the next length.
    EXPECT_EQ(h.finish(), kVectors[n]) << n;
    h.write(std::span<const std::byte>(&m[n], 1));
  }
}

TEST(SipHash13, TypedWritesAreLittleEndianBytes) {
  SipHasher13 typed;
  typed.write_u8(0xAB);
  typed.write_u32(0x01020304u);
  typed.write_u64(0x1122334455667788ULL);
  typed.write_f64(1.0);   // 0x3FF0000000000000
  typed.write_f32(-0.0f); // 0x80000000
  typed.write_i64(-2);
  // The explicit length of 33 is needed because the data holds zero bytes: without it the string
  // would end after 13, at the first byte of the double.
  const std::string bytes(
      "\xAB"
      "\x04\x03\x02\x01"
      "\x88\x77\x66\x55\x44\x33\x22\x11"
      "\x00\x00\x00\x00\x00\x00\xF0\x3F"
      "\x00\x00\x00\x80"
      "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
      1 + 4 + 8 + 8 + 4 + 8);
  EXPECT_EQ(typed.finish(), siphash13(bytes));
  EXPECT_EQ(siphash13(bytes), siphash13(bytes, 0, 0));
  EXPECT_NE(siphash13(bytes, 0, 0), siphash13(bytes, 1, 0));
}

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    auto digest = sha256(c.input);
    ASSERT_TRUE(digest.has_value()) << digest.error().message;
    // Prints the size on a mismatch, as one input is a million characters long.
    EXPECT_EQ(to_hex(*digest), c.hex) << c.input.size();
  }
}

// A failure of the library is reported as what it is, with the library's
// reason, and leaves nothing behind to colour the next digest.
TEST(Sha256, LibraryFailuresAreReportedNotThrown) {
  const std::string abc = "abc";
  const auto bytes = std::as_bytes(std::span<const char>(abc.data(), abc.size()));
  auto failed = detail::sha256_fetched(bytes, "provider=no-such-provider");
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().message, ::testing::StartsWith("SHA-256 digest lookup failed: "));
  EXPECT_THAT(failed.error().message, ::testing::Not(::testing::EndsWith("no reason given")));

  // Runs after the failure on the same thread, where OpenSSL queues its errors, so a leftover one
  // could show here.
  auto ok = detail::sha256_fetched(bytes, "");
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(to_hex(*ok), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Compares the whole results, value or error, which needs equality on HashError too.
  EXPECT_EQ(sha256(abc), ok);
}

TEST(Hex, LowerCaseTwoDigitsPerByte) {
  // 00 and 0f would lose a digit if leading zeros were dropped; a0 and ff show the letter case.
  const std::array<std::byte, 4> b{std::byte{0x00}, std::byte{0x0f}, std::byte{0xa0}, std::byte{0xff}};
  EXPECT_EQ(to_hex(std::span<const std::byte>(b)), "000fa0ff");
  EXPECT_EQ(to_hex(std::span<const std::byte>()), "");
}

}  // namespace
}  // namespace sketvane::base
