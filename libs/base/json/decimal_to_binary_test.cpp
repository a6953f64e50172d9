// The integer decimal-to-double conversion checked against the standard
// library's exact conversion of the same number written as text.

#include "base/json/decimal_to_binary.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>

namespace sketvane::base::json::detail {
namespace {

// Comparing patterns instead of doubles tells +0.0 from -0.0, which == treats as equal.
std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

struct Reference {
  bool normal = false;  // finite, normal and in range
  double value = 0;
};

// The decimal text goes through std::from_chars, which rounds correctly. Out of range it reports
// an error and leaves `value` at 0. A zero mantissa also gives normal == false, since isnormal(0)
// is false.
Reference exact_conversion(std::uint64_t mantissa, int e10) {
  const std::string text = fmt::format("{}e{}", mantissa, e10);
  Reference ref;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), ref.value);
  ref.normal = r.ec == std::errc() && std::isnormal(ref.value);
  return ref;
}

// Whenever the conversion decides, it agrees with the exact conversion bit
// for bit and the value is normal; returns whether it decided.
bool check(std::uint64_t mantissa, int e10) {
  // A marker no conversion can produce, as the mantissa carries no sign. If it changes on a
  // refusal, `out` was written when it had to be left alone.
  double got = -1.0;
  const bool decided = decimal_to_f64(mantissa, e10, got);
  const Reference ref = exact_conversion(mantissa, e10);
  if (!decided) {
    EXPECT_EQ(bits(got), bits(-1.0)) << mantissa << "e" << e10 << ": output written on refusal";
    return false;
  }
  // Handled before the check on ref.normal, which zero would fail although deciding it is right.
  if (mantissa == 0) {
    EXPECT_EQ(bits(got), bits(0.0));
    return true;
  }
  EXPECT_TRUE(ref.normal) << mantissa << "e" << e10 << " decided as " << got
                          << " but is not a normal double";
  EXPECT_EQ(bits(got), bits(ref.value))
      << mantissa << "e" << e10 << ": got " << fmt::format("{:.17g}", got) << ", expected "
      << fmt::format("{:.17g}", ref.value);
  return true;
}

// Holds for n up to 19: 10^19 is below 2^64, about 1.8 * 10^19, while 10^20 would wrap. The
// callers here pass at most 18.
std::uint64_t pow10(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

TEST(DecimalToF64, HardCases) {
  // Either accepts a refusal as well as a decision; a decided value must still pass the comparison
  // in check().
  enum class Expect { Decides, Refuses, Either };
  struct Case {
    std::uint64_t mantissa;
    int e10;
    Expect expect;
    const char* what;
  };
  // From 2^53 on doubles are 2 apart, so odd integers are ties. 2^53 + 1 lies between 2^53 and
  // 2^53 + 2 and goes down to the even significand; 2^53 + 3 goes up to 2^53 + 4.
  constexpr std::uint64_t kTwo53 = std::uint64_t{1} << 53;
  const Case cases[] = {
      {0, 0, Expect::Decides, "zero"},
      {0, 400, Expect::Decides, "zero with any exponent"},
      {1, 0, Expect::Decides, "one"},
      {kTwo53 - 1, 0, Expect::Decides, "2^53 - 1"},
      {kTwo53, 0, Expect::Decides, "2^53"},
      {kTwo53 + 1, 0, Expect::Decides, "2^53 + 1: tie to even, down"},
      {kTwo53 + 3, 0, Expect::Decides, "2^53 + 3: tie to even, up"},
      {1801439850948199, 1, Expect::Decides, "(2^53 + 3) * 2: tie at a positive exponent"},
      {45035996273704965, -1, Expect::Decides, "2^52 + 0.5: tie at a negative exponent"},
      {90071992547409935, -1, Expect::Decides, "2^53 + 1.5: tie at a negative exponent"},
      {15000000000000000, -16, Expect::Decides, "1.5 written with 17 digits"},
      {1000000000000000000, -18, Expect::Decides, "1 written with 19 digits"},
      {7450580596923828125, -27, Expect::Decides, "5^27 * 10^-27 = 2^-27"},
      {std::uint64_t{1} << 63, 0, Expect::Decides, "2^63"},
      {std::numeric_limits<std::uint64_t>::max(), 0, Expect::Decides, "2^64 - 1"},
      {std::numeric_limits<std::uint64_t>::max(), -19, Expect::Decides, "19 nines below one"},
      {std::numeric_limits<std::uint64_t>::max(), 288, Expect::Decides, "largest mantissa near the top"},
      {1, 22, Expect::Decides, "1e22"},
      {1, 23, Expect::Decides, "1e23"},
      {1, -22, Expect::Decides, "1e-22"},
      {1, 308, Expect::Decides, "1e308"},
      {1, -307, Expect::Decides, "1e-307"},
      {1, -308, Expect::Refuses, "1e-308 is subnormal"},
      {1, 309, Expect::Refuses, "1e309 overflows"},
      {1, -342, Expect::Refuses, "1e-342 underflows"},
      {1, -343, Expect::Refuses, "exponent below the table"},
      {1, 400, Expect::Refuses, "exponent above the table"},
      {std::numeric_limits<std::uint64_t>::max(), -400, Expect::Refuses, "far below the table"},
      {17976931348623157, 292, Expect::Decides, "largest normal"},
      {17976931348623158, 292, Expect::Decides, "rounds down to the largest normal"},
      {17976931348623159, 292, Expect::Refuses, "rounds up to infinity"},
      {22250738585072014, -324, Expect::Decides, "smallest normal"},
      {22250738585072011, -324, Expect::Either, "just below the smallest normal"},
      {22250738585072012, -324, Expect::Either, "rounds up to the smallest normal"},
      {4940656458412, -336, Expect::Refuses, "smallest subnormal"},
      {9007199254740993, 0, Expect::Decides, "9007199254740993e0"},
      {898846567431158, 293, Expect::Decides, "2^1023"},
      {4503599627370496, 0, Expect::Decides, "2^52"},
      {2, -1, Expect::Decides, "0.2"},
      {3, -1, Expect::Decides, "0.3"},
      {12345678901234567, -13, Expect::Decides, "a typical coordinate"},
      {7205759403792793, 0, Expect::Decides, "2^56 / 10, rounded"},
      {72057594037927945, -1, Expect::Decides, "2^56 / 10 + 0.5"},
      {4611686018427387904, -18, Expect::Decides, "2^62 * 10^-18"},
      {10000000000000000000ull, -19, Expect::Decides, "10^19 * 10^-19"},
      {2470328229206232720ull, -342, Expect::Refuses, "half the smallest subnormal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // check() compares the value; the rows add only whether a decision is required.
    const bool decided = check(c.mantissa, c.e10);
    if (c.expect == Expect::Decides) {
      EXPECT_TRUE(decided);
    } else if (c.expect == Expect::Refuses) {
      EXPECT_FALSE(decided);
    }
  }
}

// Every power of ten and of two the tables reach, and their neighbours one
// unit in the last decimal digit away.
TEST(DecimalToF64, PowersAndNeighbours) {
  // Runs past both ends of the table, -342 and 308, so refusal by exponent is covered as well.
  for (int e10 = -360; e10 <= 320; ++e10) {
    for (int digits = 1; digits <= 19; ++digits) {
      const std::uint64_t p = pow10(digits - 1);
      check(p, e10);
      check(p + 1, e10);
      // Skipped for p = 1, where it would only repeat the zero mantissa for each exponent.
      if (p > 1) check(p - 1, e10);
    }
  }
  for (int k = 0; k < 64; ++k) {
    // The largest is 2^63, so p + 1 cannot wrap. For k = 0, p - 1 is 0 and takes the zero branch
    // of check().
    const std::uint64_t p = std::uint64_t{1} << k;
    for (int e10 = -30; e10 <= 30; ++e10) {
      check(p, e10);
      check(p + 1, e10);
      check(p - 1, e10);
    }
  }
}

// Halfway points between neighbouring doubles written in full: their exact
// decimal form has too many digits, so the first 17 to 19 digits and the
// numbers one unit either side are all within a hair of a rounding boundary.
TEST(DecimalToF64, NearHalfway) {
  // A fixed seed repeats the same sequence of raw numbers on each run, so a failure can be
  // reproduced.
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> exp2(-1080, 975);
  for (int i = 0; i < 20000; ++i) {
    // The shift leaves 53 random bits and the OR sets the top one, so m lies in [2^52, 2^53), the
    // significand range of a normal double.
    const std::uint64_t m = (rng() >> 11) | (std::uint64_t{1} << 52);
    // (2m + 1) * 2^(e - 1), the midpoint above m * 2^e, printed to 19 digits.
    // The midpoint has 54 significant bits, exact in x86's 64-bit long double.
    static_assert(std::numeric_limits<long double>::digits >= 54);
    const long double mid = std::ldexp(static_cast<long double>(2 * m + 1), exp2(rng) - 1);
    // The exponent range overshoots at both ends: at -1080 the midpoint is below 2^-1026, under
    // the smallest normal 2^-1022, and at 975 it is at least 2^1027, beyond the largest double.
    // Such draws are dropped.
    if (!std::isnormal(static_cast<double>(mid)) || std::isinf(static_cast<double>(mid))) continue;
    char buf[64];
    // One digit before the point and 18 after it, 19 in all.
    std::snprintf(buf, sizeof buf, "%.18Le", mid);
    const std::string text = buf;
    const auto dot = text.find('.');
    const auto e = text.find('e');
    const std::string digits = text.substr(0, dot) + text.substr(dot + 1, e - dot - 1);
    // Dropping the point multiplies the digits by 10^18, which the exponent has to take back:
    // 1.5e+05 printed this way becomes 1500000000000000000 with e10 = 5 - 18 = -13.
    const int e10 = std::stoi(text.substr(e + 1)) - 18;
    // Nineteen digits stay below 10^19, so neither the parse nor mantissa + 1 overflows 64 bits.
    const std::uint64_t mantissa = std::stoull(digits);
    for (std::uint64_t d : {mantissa - 1, mantissa, mantissa + 1}) check(d, e10);
  }
}

TEST(DecimalToF64, RandomDigitsAndExponents) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> digit_count(1, 19);
  std::uniform_int_distribution<int> exponent(-350, 315);
  for (int i = 0; i < 200000; ++i) {
    const int digits = digit_count(rng);
    const std::uint64_t low = pow10(digits - 1);
    // For 19 digits the span runs on to the top of the 64-bit range instead of stopping at 10^19,
    // so mantissas of 20 digits are drawn too.
    const std::uint64_t span = digits == 19 ? std::numeric_limits<std::uint64_t>::max() - low : pow10(digits) - low;
    const std::uint64_t mantissa = low + rng() % span;
    check(mantissa, exponent(rng));
    // Stops at the first failure, so one broken case does not print a message for each of the
    // remaining draws.
    if (HasFailure()) break;
  }
}

// Seventeen significant digits, the width of a coordinate written in full,
// over exponents whose results are all normal: the slow path must be rare.
TEST(DecimalToF64, SeventeenDigitsAlmostAlwaysDecide) {
  std::mt19937_64 rng(17);
  std::uniform_int_distribution<std::uint64_t> mantissas(10000000000000000ull, 99999999999999999ull);
  // The extremes are 10^16 * 10^-320 = 10^-304 and just under 10^17 * 10^290 = 10^307, both inside
  // the normal range, so no refusal can come from underflow or overflow.
  std::uniform_int_distribution<int> exponent(-320, 290);
  constexpr int kCases = 100000;
  int decided = 0;
  for (int i = 0; i < kCases; ++i) {
    if (check(mantissas(rng), exponent(rng))) ++decided;
    if (HasFailure()) break;
  }
  // More than 99000 of the 100000 draws must be decided. This catches a conversion that stays
  // correct but refuses too often, which check() alone would accept.
  EXPECT_GT(decided, kCases * 99 / 100);
}

}  // namespace
}  // namespace sketvane::base::json::detail
