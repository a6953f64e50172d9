#include "base/numbers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "base/numbers_shortest_p.hpp"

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
                        Case{1e16, "1", 16}, Case{5e-324, "5", -324}, Case{1e-323, "1", -323},
                        Case{1e23, "1", 23}, Case{9007199254740993.0, "9007199254740992", 15},
                        Case{1.7976931348623157e308, "17976931348623157", 308},
                        Case{2.2250738585072014e-308, "22250738585072014", -308},
                        Case{0x1p-1022 - 0x1p-1074, "2225073858507201", -308},
                        Case{0x1p63, "9223372036854776", 18}, Case{0x1p-1, "5", -1},
                        Case{123.45, "12345", 2}, Case{-0.001, "1", -3},
                        Case{0.10000000149011612, "10000000149011612", -1}}) {
    ShortestDecimal s = shortest_decimal(c.d);
    EXPECT_EQ(std::string(s.digits, s.count), c.digits) << c.d;
    EXPECT_EQ(s.exponent, c.exponent) << c.d;
  }
  struct FloatCase {
    float f;
    const char* digits;
    int exponent;
  };
  for (const FloatCase& c : {FloatCase{0.1f, "1", -1}, FloatCase{3.4028235e38f, "34028235", 38},
                             FloatCase{1.1754944e-38f, "11754944", -38},
                             FloatCase{1e-45f, "1", -45}, FloatCase{16777217.0f, "16777216", 7},
                             FloatCase{0x1p-149f * 3, "4", -45}}) {
    ShortestDecimal s = shortest_decimal(c.f);
    EXPECT_EQ(std::string(s.digits, s.count), c.digits) << c.f;
    EXPECT_EQ(s.exponent, c.exponent) << c.f;
  }
  ShortestDecimal zero = shortest_decimal(-0.0);
  EXPECT_EQ(std::string(zero.digits, zero.count), "0");
  EXPECT_EQ(zero.exponent, 0);
  EXPECT_TRUE(zero.negative);
  EXPECT_EQ(shortest_text(0.1f), "0.1");
  EXPECT_EQ(shortest_text(0.1), "0.1");
}

template <class F>
using BitsOf = std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>;

// Returns "" when every field agrees, else a description of the first
// difference with the value's bit pattern.
template <class F>
std::string compare_with_reference(F v) {
  const ShortestDecimal got = shortest_decimal(v);
  const ShortestDecimal want = shortest_decimal_reference(v);
  if (got.count == want.count && got.exponent == want.exponent && got.negative == want.negative &&
      std::memcmp(got.digits, want.digits, sizeof got.digits) == 0) {
    return "";
  }
  std::ostringstream s;
  s << std::hexfloat << v << " (bits 0x" << std::hex << std::bit_cast<BitsOf<F>>(v) << std::dec
    << "): got " << std::string(got.digits, static_cast<std::size_t>(got.count)) << " e"
    << got.exponent << (got.negative ? " negative" : "") << ", want "
    << std::string(want.digits, static_cast<std::size_t>(want.count)) << " e" << want.exponent
    << (want.negative ? " negative" : "");
  return s.str();
}

// Values where digit generators go wrong: every power of two (where the gap
// below is half the gap above) and its neighbours, the subnormal range with
// few significant bits, every power of ten and its neighbours, numbers just
// past the integer range, and short decimals.
template <class F>
std::vector<F> hard_cases() {
  using Bits = BitsOf<F>;
  constexpr int kFractionBits = std::numeric_limits<F>::digits - 1;
  constexpr Bits kExponents = Bits{1} << (sizeof(F) * 8 - 1 - kFractionBits);
  constexpr Bits kFractionMax = (Bits{1} << kFractionBits) - 1;
  std::vector<F> out;
  auto add = [&](F v) {
    if (!std::isfinite(v)) return;
    out.push_back(v);
    out.push_back(-v);
    out.push_back(std::nextafter(v, F(0)));
    out.push_back(std::nextafter(v, std::numeric_limits<F>::infinity()));
  };
  for (Bits e = 0; e + 1 < kExponents; ++e) {
    for (Bits f : {Bits{0}, Bits{1}, Bits{2}, Bits{3}, kFractionMax, kFractionMax - 1}) {
      add(std::bit_cast<F>(static_cast<Bits>(e << kFractionBits | f)));
    }
  }
  for (Bits f = 1; f < 5000; ++f) out.push_back(std::bit_cast<F>(f));
  for (int p = std::numeric_limits<F>::min_exponent10 - 20; p <= std::numeric_limits<F>::max_exponent10; ++p) {
    const std::string text = "1e" + std::to_string(p);
    F v{};
    std::from_chars(text.data(), text.data() + text.size(), v);
    add(v);
    add(v * 3);
    add(v * 5);
  }
  for (int i = 0; i < 20000; ++i) add(static_cast<F>(i) / 100);
  const F big = std::ldexp(F(1), std::numeric_limits<F>::digits);
  for (int i = -200; i < 200; ++i) add(big + static_cast<F>(i) * 7);
  for (F v : {std::numeric_limits<F>::max(), std::numeric_limits<F>::min(),
              std::numeric_limits<F>::denorm_min(), std::numeric_limits<F>::epsilon(), F(1e23),
              F(9007199254740993.0), F(0.1), F(1) / 3, F(2) / 3, F(0.3), F(5e-324)}) {
    add(v);
  }
  return out;
}

template <class F>
void expect_matches_reference(int random_count) {
  std::vector<F> values = hard_cases<F>();
  std::mt19937_64 rng(0x5eed5eedull);
  for (int i = 0; i < random_count;) {
    const F v = std::bit_cast<F>(static_cast<BitsOf<F>>(rng()));
    if (!std::isfinite(v)) continue;
    values.push_back(v);
    ++i;
  }
  int failures = 0;
  std::string first;
  for (F v : values) {
    std::string diff = compare_with_reference(v);
    if (diff.empty()) continue;
    if (failures++ < 10) first += diff + "\n";
  }
  EXPECT_EQ(failures, 0) << "of " << values.size() << " values:\n" << first;
}

TEST(ShortestDecimal, DoubleMatchesToChars) { expect_matches_reference<double>(300000); }

// The short-decimal path must agree with the interval search wherever it
// answers, and must answer for every decimal of up to 13 significant digits
// between 1e-7 and 1e12 (what it exists for). Its edges: 15 and 16 digits,
// the scale at 10^0 and 10^22, values just past a short decimal, and values
// that are not short at all.
TEST(ShortestDecimal, ShortDecimalPathAgreesWithIntervalSearch) {
  auto stripped = [](DecimalParts d) {
    while (d.significand != 0 && d.significand % 10 == 0) {
      d.significand /= 10;
      ++d.exponent;
    }
    return d;
  };
  int failures = 0;
  std::string first;
  auto check = [&](double a, bool must_answer) {
    if (!(a > 0) || !std::isfinite(a)) return;
    DecimalParts got;
    const bool answered = detail::short_decimal_parts(a, got);
    const DecimalParts want = stripped(shortest_parts(a));
    bool ok = !must_answer || answered;
    if (answered) {
      got = stripped(got);
      ok = ok && got.significand == want.significand && got.exponent == want.exponent;
    }
    if (!ok && failures++ < 10) {
      std::ostringstream m;
      m << std::hexfloat << a << std::defaultfloat << " answered " << answered << " got " << got.significand
        << "e" << got.exponent << " want " << want.significand << "e" << want.exponent << "\n";
      first += m.str();
    }
  };
  auto parse = [](const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  std::mt19937_64 rng(0x5407);
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 17);
    std::uint64_t n = rng() % 100000000000000000ull;
    for (int d = 17; d > digits; --d) n /= 10;
    if (n == 0) n = 1;
    const int e = static_cast<int>(rng() % 50) - 25;
    const double v = parse(std::to_string(n) + "e" + std::to_string(e));
    const bool covered = digits <= 13 && v >= 1e-7 && v <= 1e12;
    check(v, covered);
    check(std::nextafter(v, 0.0), false);
    check(std::nextafter(v, 1e300), false);
  }
  for (int p = -30; p <= 55; ++p) {
    // The scale changes at powers of two (its ends near 2^-26 and 2^48);
    // they, their neighbours and short decimals next to them.
    const double two = std::ldexp(1.0, p);
    char text[32];
    for (int digits : {3, 9, 13, 15}) {
      std::snprintf(text, sizeof text, "%.*e", digits - 1, two);
      const double near = parse(text);
      check(near, digits <= 13 && near >= 1e-7 && near <= 1e12);
      check(std::nextafter(near, 0.0), false);
    }
    for (double v : {two, std::nextafter(two, 0.0), std::nextafter(two, 1e300)}) check(v, false);
  }
  for (double v : {999999999999999.0, 99999999999999.9, 100000000000000.0, 999999999999999.9, 1e15, 1e15 + 1,
                   1e-8, 1.5e-8, 7.450580596923828e-9, 1.4901161193847656e-8, 562949953421311.9,
                   1125899906842623.0, 0.1, 0.3, 1.0 / 3, 2.0 / 3, 1234.56, 0.37, 5e-324, 2.2250738585072014e-308,
                   1.7976931348623157e308, 123456789012345.6, 12345678901234.56}) {
    check(v, false);
    check(std::nextafter(v, 0.0), false);
    check(std::nextafter(v, 1e300), false);
  }
  for (int i = 0; i < 300000; ++i) check(std::bit_cast<double>(rng() >> 1), false);
  EXPECT_EQ(failures, 0) << first;
}

TEST(ShortestDecimal, FloatMatchesToChars) { expect_matches_reference<float>(300000); }

}  // namespace
}  // namespace sketvane::base
