/*
 * Checks the saturating cast, rounding to hundredths and shortest round-trip digits, first on rows
 * worked out by hand and then, for the digits, against the std::to_chars reference. The bulk
 * comparison builds a list of hard values, adds random bit patterns, and compares digits, count,
 * exponent and sign for each value. A separate test calls the two double searches in detail
 * directly, so it splits the bits into exponent and significand itself. Random generators have
 * fixed seeds, so a failure repeats from run to run.
 */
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
  // -0.5 lies above the -1 cut-off, so it reaches the plain conversion and truncates to 0; -1.0 is
  // caught by the cut-off.
  EXPECT_EQ(saturating_cast<std::uint8_t>(-0.5), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-1.0), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(256.0), 255);
  // This is exactly 2^64, one past UINT64_MAX, so it must meet the `v >= limit` test; converting
  // it directly would be undefined.
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.8446744073709552e19), UINT64_MAX);
  // 2^53 + 1 has no double: the literal itself already rounds to the even neighbour 2^53, and the
  // cast then is exact.
  EXPECT_EQ(saturating_cast<std::uint64_t>(9007199254740993.0), 9007199254740992ull);
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(saturating_cast<std::int64_t>(-9.223372036854775808e18), INT64_MIN);
  EXPECT_EQ(saturating_cast<std::int64_t>(-1e300), INT64_MIN);
  EXPECT_EQ(saturating_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(saturating_cast<std::int16_t>(40000.0f), INT16_MAX);
  // A constant expression may not contain undefined behaviour, so this compiles only while the
  // range checks come before the conversion.
  static_assert(saturating_cast<std::int8_t>(-1000.0) == -128);
}

TEST(RoundToHundredths, HalfAwayFromZeroUntilNoHundredthsAreLeft) {
  struct Row {
    double in, out;
  };
  // 1.125 is exact in binary, so times 100 it is the true tie 112.5 and goes away from zero to
  // 113. 1e13 + 0.125 is exact too and still below 2^52 / 100, about 4.5e13, so it is rounded as
  // well.
  const Row rows[] = {
      {1.005, 1.0},  // 1.005 is stored just below 1.005
      {1.125, 1.13}, {-1.125, -1.13}, {2.5e-3, 0.0}, {1e13 + 0.125, 1e13 + 0.13},
      {1e307, 1e307}, {-1.7e308, -1.7e308},  // beyond 2^52 / 100 unchanged, never an infinity
      {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
  };
  for (const Row& row : rows) EXPECT_EQ(round_to_hundredths(row.in), row.out) << row.in;
  // NaN compares unequal even to itself, so it cannot be a row in the table.
  EXPECT_TRUE(std::isnan(round_to_hundredths(std::nan(""))));
}

TEST(ShortestDecimal, DigitsAndExponentAtEachWidth) {
  struct Case {
    double d;
    const char* digits;
    int exponent;
  };
  // The exponent belongs to the first digit: 1500 is 1.5 * 10^3, hence "15" and 3. The last row is
  // 0.1f widened to double, which needs 17 digits at that width although the float needs one.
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
  // Three steps of 2^-149 are about 4.2e-45, and the rounding interval runs from about 3.5e-45 to
  // 4.9e-45, so the single digit 4 is enough.
  for (const FloatCase& c : {FloatCase{0.1f, "1", -1}, FloatCase{3.4028235e38f, "34028235", 38},
                             FloatCase{1.1754944e-38f, "11754944", -38},
                             FloatCase{1e-45f, "1", -45}, FloatCase{16777217.0f, "16777216", 7},
                             FloatCase{0x1p-149f * 3, "4", -45}}) {
    ShortestDecimal s = shortest_decimal(c.f);
    EXPECT_EQ(std::string(s.digits, s.count), c.digits) << c.f;
    EXPECT_EQ(s.exponent, c.exponent) << c.f;
  }
  // -0.0 == 0.0 holds, so the sign has to survive separately from the digits.
  ShortestDecimal zero = shortest_decimal(-0.0);
  EXPECT_EQ(std::string(zero.digits, zero.count), "0");
  EXPECT_EQ(zero.exponent, 0);
  EXPECT_TRUE(zero.negative);
  EXPECT_EQ(shortest_text(0.1f), "0.1");
  EXPECT_EQ(shortest_text(0.1), "0.1");
}

// The unsigned type as wide as F, since std::bit_cast requires equal sizes.
template <class F>
using BitsOf = std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>;

// Returns "" when every field agrees, else a description of the first
// difference with the value's bit pattern.
template <class F>
std::string compare_with_reference(F v) {
  const ShortestDecimal got = shortest_decimal(v);
  const ShortestDecimal want = shortest_decimal_reference(v);
  // The whole buffer is compared, not just `count` characters, so a digit left behind past the end
  // counts as a difference too.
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
  // `digits` counts the hidden bit, so this is 52 for double and 23 for float; the exponent field
  // then has 2048 or 256 values.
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
  // Stops before the all-ones exponent, which encodes infinities and NaN. Exponent 0 gives zero
  // and subnormals; elsewhere fraction 0 is a power of two and the largest fraction sits just
  // below the next one.
  for (Bits e = 0; e + 1 < kExponents; ++e) {
    for (Bits f : {Bits{0}, Bits{1}, Bits{2}, Bits{3}, kFractionMax, kFractionMax - 1}) {
      add(std::bit_cast<F>(static_cast<Bits>(e << kFractionBits | f)));
    }
  }
  for (Bits f = 1; f < 5000; ++f) out.push_back(std::bit_cast<F>(f));
  // Starts below the smallest normal power of ten to reach the subnormal ones. Where the power is
  // too small for F, from_chars reports a range error and leaves `v` at its initial zero.
  for (int p = std::numeric_limits<F>::min_exponent10 - 20; p <= std::numeric_limits<F>::max_exponent10; ++p) {
    const std::string text = "1e" + std::to_string(p);
    F v{};
    std::from_chars(text.data(), text.data() + text.size(), v);
    add(v);
    // The products may overflow, as 1e308 * 3 does for double; `add` drops those.
    add(v * 3);
    add(v * 5);
  }
  for (int i = 0; i < 20000; ++i) add(static_cast<F>(i) / 100);
  // 2^53 or 2^24, from where neighbouring values are 2 apart and odd whole numbers are no longer
  // representable.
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
    // Random bits rather than random reals make every exponent equally likely. Only finite values
    // advance `i`, so exactly `random_count` of them are added.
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
    // Every mismatch is counted, but only the first ten are described.
    if (failures++ < 10) first += diff + "\n";
  }
  EXPECT_EQ(failures, 0) << "of " << values.size() << " values:\n" << first;
}

TEST(ShortestDecimal, DoubleMatchesToChars) { expect_matches_reference<double>(300000); }

// The one-multiply search for doubles has a fast selection and an exact
// one that settles what the fast one leaves; both are checked here on their
// own against the standard library's digits, at every binary exponent (so
// every entry of its table of powers of ten is used) with the fractions
// where the interval's shape changes and many random ones, then on random
// bit patterns and short decimals, where its rare cases (an interval end
// met exactly, a value halfway between candidates) come up.
TEST(ShortestDecimal, WideSearchPathsMatchToChars) {
  // The searches may return trailing zeros, so they are stripped before comparing: 1.0 comes back
  // from the exact search as 10^15 * 10^-15 and becomes "1e0". Without the zero check a zero `f`
  // would loop forever.
  auto digits_of = [](std::uint64_t f, int e) {
    while (f != 0 && f % 10 == 0) {
      f /= 10;
      ++e;
    }
    return std::to_string(f) + "e" + std::to_string(e);
  };
  auto want_of = [](double v) {
    const ShortestDecimal r = shortest_decimal_reference(v);
    std::string d(r.digits, static_cast<std::size_t>(r.count));
    // Moves the exponent from the first digit to the last: 123.45 has five digits and exponent 2,
    // giving "12345e-2".
    return d + "e" + std::to_string(r.exponent - r.count + 1);
  };
  int failures = 0;
  std::string first;
  auto check = [&](std::uint64_t bits) {
    // The searches take a magnitude, so the sign goes first; -0.0 is then caught by the zero test
    // below, as they require fc > 0.
    bits &= ~(std::uint64_t{1} << 63);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 2047 || bits == 0) return;
    // Subnormals share the exponent of the smallest normal values but lack the hidden bit. For
    // 1.0, `biased` is 1023, so e is -52 and fc is 2^52.
    const int e = biased == 0 ? -1074 : biased - 1075;
    const std::uint64_t fc = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const double v = std::bit_cast<double>(bits);
    const std::string want = want_of(v);
    // to_decimal_wide calls the exact search only for powers of two and unsettled candidates;
    // calling it directly checks its answers for the usual values as well.
    const detail::Decimal exact = detail::to_decimal_wide_exact(e, fc);
    const detail::Decimal fast = detail::to_decimal_wide(e, fc);
    const std::string got_exact = digits_of(exact.f, exact.e);
    const std::string got_fast = digits_of(fast.f, fast.e);
    if ((got_exact != want || got_fast != want) && failures++ < 10) {
      std::ostringstream m;
      m << std::hexfloat << v << ": exact " << got_exact << " fast " << got_fast << " want " << want << "\n";
      first += m.str();
    }
  };
  std::mt19937_64 rng(0x3a7e);
  for (std::uint64_t biased = 0; biased < 2047; ++biased) {
    for (std::uint64_t fraction : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, (std::uint64_t{1} << 52) - 1,
                                   std::uint64_t{1} << 51}) {
      check(biased << 52 | fraction);
    }
    // The shift leaves 52 random bits, so they cannot spill into the exponent.
    for (int i = 0; i < 64; ++i) check(biased << 52 | (rng() >> 12));
  }
  for (int i = 0; i < 200000; ++i) check(rng());
  for (int i = 0; i < 100000; ++i) {
    check(std::bit_cast<std::uint64_t>(static_cast<double>(rng() % 100000000) / 100));
    // A float widened to double has at least 29 zero bits at the end of its fraction.
    check(std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<float>(static_cast<double>(rng() >> 11) / 0x1p53))));
  }
  EXPECT_EQ(failures, 0) << first;
}

// Floats go through to_decimal and its own table of powers, which the wide search test above does
// not touch.
TEST(ShortestDecimal, FloatMatchesToChars) { expect_matches_reference<float>(300000); }

}  // namespace
}  // namespace sketvane::base
