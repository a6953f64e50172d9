/*
 * Turns floating-point numbers into their shortest round-trip decimal digits or text, and rounds
 * to hundredths. The main path gets an integer significand and a power of ten, strips trailing
 * zeros and writes the digits from the right. A second path takes the standard library's
 * scientific text apart into the same structure, which gives a reference for the first.
 */
#include "base/numbers.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/numbers_shortest_p.hpp"

namespace sketvane::base {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOfTen[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

int decimal_length(std::uint64_t f) noexcept {
  // 1233 / 4096 approximates log10(2). Both 999 and 1000 have ten bits, so t is 3; the comparison
  // with 10^3 then leaves 999 at three digits and makes 1000 four.
  const int t = ((64 - std::countl_zero(f | 1)) * 1233) >> 12;
  return t + (f >= kPowersOfTen[t] ? 1 : 0);
}

// Writes f * 10^e without its trailing zeros. f has at most 17 digits here.
void put_digits(ShortestDecimal& out, std::uint64_t f, int e) noexcept {
  // Zero must leave here, since it divides by 10^8 without end and the loop below would never
  // stop.
  if (f == 0) {
    out.digits[0] = '0';
    out.count = 1;
    return;
  }
  while (f % 100000000 == 0) {
    f /= 100000000;
    e += 8;
  }
  // Fewer than eight zeros remain, so single steps of 4, 2 and 1 remove any number of them.
  if (f % 10000 == 0) {
    f /= 10000;
    e += 4;
  }
  if (f % 100 == 0) {
    f /= 100;
    e += 2;
  }
  if (f % 10 == 0) {
    f /= 10;
    e += 1;
  }
  const int n = decimal_length(f);
  out.count = n;
  // The exponent belongs to the first digit: f = 1234 with e = -2 is 12.34, or 1.234 * 10^1, so it
  // becomes 1.
  out.exponent = e + n - 1;
  char* p = out.digits + n;
  if (f >= 100000000) {
    // The low eight digits in 32-bit arithmetic, which is cheaper.
    auto low = static_cast<std::uint32_t>(f % 100000000);
    f /= 100000000;
    // Runs four times even when low reaches zero early, because zeros inside the number must be
    // written.
    for (int i = 0; i < 4; ++i) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (low % 100), 2);
      low /= 100;
    }
  }
  auto rest = static_cast<std::uint32_t>(f);  // below 10^9
  while (rest >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * rest, 2);
  } else {
    *--p = static_cast<char>('0' + rest);
  }
}

template <class F>
ShortestDecimal shortest_decimal_impl(F v) noexcept {
  ShortestDecimal out;
  // signbit also sees the sign of negative zero, which v < 0 would miss.
  out.negative = std::signbit(v);
  const DecimalParts d = detail::shortest_parts_inline(v);
  put_digits(out, d.significand, d.exponent);
  return out;
}

// Scientific form without a precision is the shortest round-trip text:
// "d.ddde+XX", taken apart.
template <class F>
ShortestDecimal reference_impl(F v) noexcept {
  ShortestDecimal out;
  out.negative = std::signbit(v);
  // Infinity and NaN have no digits to take apart, so they get the digit 0 like zero.
  if (v == 0 || !std::isfinite(v)) {
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const char* p = buf;
  while (p < res.ptr && *p != 'e') {
    if (*p != '.') out.digits[out.count++] = *p;
    ++p;
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  if (p < res.ptr) {
    ++p;
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, out.exponent);
  }
  return out;
}

template <class F>
std::string shortest_text_impl(F v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

ShortestDecimal shortest_decimal(double v) noexcept { return shortest_decimal_impl(v); }
ShortestDecimal shortest_decimal(float v) noexcept { return shortest_decimal_impl(v); }
DecimalParts shortest_parts(double v) noexcept { return detail::shortest_parts_inline(v); }
DecimalParts shortest_parts(float v) noexcept { return detail::shortest_parts_inline(v); }
ShortestDecimal shortest_decimal_reference(double v) noexcept { return reference_impl(v); }
ShortestDecimal shortest_decimal_reference(float v) noexcept { return reference_impl(v); }
double round_to_hundredths(double v) {
  constexpr double kNoHundredths = 4503599627370496.0 / 100;  // 2^52 / 100
  // From this limit on, v * 100 reaches 2^52, where doubles have no fraction left to round. The
  // negated test also returns NaN unchanged.
  if (!(std::fabs(v) < kNoHundredths)) return v;
  // Halves go away from zero: 0.125 becomes 12.5, then 13, then 0.13.
  return std::round(v * 100) / 100;
}

std::string shortest_text(double v) { return shortest_text_impl(v); }
std::string shortest_text(float v) { return shortest_text_impl(v); }

}  // namespace sketvane::base
