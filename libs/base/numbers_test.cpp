#include "base/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sketvane::base {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SaturatingCast, BoundsNaNAndTruncation) {
  EXPECT_EQ(saturating_cast<std::int32_t>(kNaN), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(kInf), INT32_MAX);
  EXPECT_EQ(saturating_cast<std::int32_t>(-kInf), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int32_t>(3e9), INT32_MAX);
  EXPECT_EQ(saturating_cast<std::int32_t>(-3e9), INT32_MIN);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.9), -2);
  EXPECT_EQ(saturating_cast<std::int32_t>(2.9), 2);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-0.5), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-1.0), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(256.0), 255);
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.8446744073709552e19), UINT64_MAX);
  EXPECT_EQ(saturating_cast<std::uint64_t>(9007199254740993.0), 9007199254740992ull);
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(saturating_cast<std::int64_t>(-9.223372036854775808e18), INT64_MIN);
  EXPECT_EQ(saturating_cast<std::int64_t>(-1e300), INT64_MIN);
  EXPECT_EQ(saturating_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(saturating_cast<std::int16_t>(40000.0f), INT16_MAX);
  static_assert(saturating_cast<std::int8_t>(-1000.0) == -128);
}

TEST(ShortestDecimal, DigitsAndExponentAtEachWidth) {
  struct Case {
    double d;
    const char* digits;
    int exponent;
  };
  for (const Case& c : {Case{0.1, "1", -1}, Case{1.0, "1", 0}, Case{1500.0, "15", 3},
                        Case{1e16, "1", 16}, Case{5e-324, "5", -324},
                        Case{0.10000000149011612, "10000000149011612", -1}}) {
    ShortestDecimal s = shortest_decimal(c.d);
    EXPECT_EQ(std::string(s.digits, s.count), c.digits) << c.d;
    EXPECT_EQ(s.exponent, c.exponent) << c.d;
  }
  ShortestDecimal f = shortest_decimal(0.1f);
  EXPECT_EQ(std::string(f.digits, f.count), "1");
  EXPECT_EQ(f.exponent, -1);
  EXPECT_TRUE(shortest_decimal(-0.0).negative);
  EXPECT_EQ(shortest_text(0.1f), "0.1");
  EXPECT_EQ(shortest_text(0.1), "0.1");
}

}  // namespace
}  // namespace sketvane::base
