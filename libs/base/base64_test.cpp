/*
 * Checks the Base64 pair against fixed texts, by round trips and by the exact error text of
 * refused input.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sketvane::base {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, StandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), coded);
    EXPECT_EQ(base64_decode(coded), bytes_of(plain)) << coded;
  }
}

TEST(Base64, RandomBytesRoundTrip) {
  std::mt19937 rng(7);
  // Lengths 0 to 299 cover each remainder modulo 3, and the fixed seed makes a failure repeatable.
  for (int n = 0; n < 300; ++n) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(base64_decode(base64_encode(b)), b);
  }
}

TEST(Base64, BadTextsNameTheFault) {
  // "Zg=a" does not end in "=", so nothing is taken as padding and the "=" at offset 2 is refused.
  // In "Zh==" the 'h' is 33, whose low four bits are not zero.
  const std::pair<const char*, const char*> cases[] = {
      {"Zg=", "invalid input length"},
      {"Z@==", "invalid byte 64, offset 1"},
      {"Zg=a", "invalid padding at offset 2"},
      {"Zh==", "invalid last symbol"},
      {"Zm9=", "invalid last symbol"},
  };
  for (const auto& [text, error] : cases) {
    const auto r = base64_decode(text);
    // Stops here on success, since error() may not be read from a result holding a value.
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error(), error) << text;
  }
}

}  // namespace
}  // namespace sketvane::base
