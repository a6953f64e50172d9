#pragma once

// Internal to the JSON writers: the number text of the usual double, inline
// so the walks that write a value's numbers need not call out per number.
// The general path, the plain references and the other number kinds are in
// number_text.cpp (declared in text_out.hpp).

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numbers_shortest_p.hpp"

namespace sketvane::base::json::detail {

// put_f64 for the values put_f64_inline leaves (zero, subnormals, powers of
// two, non-finite values, unsettled candidates): the general path.
char* put_f64_general(char* q, double v) noexcept;

// "e", the sign and the digits of the power of ten p, at q; returns the end.
inline char* put_exponent(char* q, int p) noexcept {
  *q++ = 'e';
  unsigned e = static_cast<unsigned>(p);
  if (p < 0) {
    *q++ = '-';
    e = static_cast<unsigned>(-p);
  } else {
    *q++ = '+';
  }
  if (e >= 100) {
    *q++ = static_cast<char>('0' + e / 100);
    e %= 100;
    *q++ = static_cast<char>('0' + e / 10);
    *q++ = static_cast<char>('0' + e % 10);
  } else if (e >= 10) {
    *q++ = static_cast<char>('0' + e / 10);
    *q++ = static_cast<char>('0' + e % 10);
  } else {
    *q++ = static_cast<char>('0' + e);
  }
  return q;
}

#if defined(__SSE2__)
// The sixteen decimal digits of high * 10^8 + low (both below 10^8), leading
// zeros included, as ASCII bytes in memory order. Each half splits into two
// groups of four digits, and each group x into floor(x / 1000), floor(x /
// 100), floor(x / 10) and x in four 16-bit lanes, by a high multiply with a
// scaled reciprocal of 4x and one with a power of two for the rest of the
// shift (exact for x < 10^4; the tests go through every group); a lane less
// ten times the lane before it is one digit.
inline __m128i sixteen_digits(std::uint32_t high, std::uint32_t low) noexcept {
  const __m128i v = _mm_set_epi64x(low, high);
  // x / 10^4 = x * ceil(2^45 / 10^4) >> 45, exact for x < 10^8.
  const __m128i div = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi64x(0xD1B71759)), 45);
  const __m128i rem = _mm_sub_epi32(v, _mm_mul_epu32(div, _mm_set1_epi64x(10000)));
  // 16-bit lanes: high's two groups, two zeros, low's two groups, two zeros.
  const __m128i groups = _mm_or_si128(div, _mm_slli_epi64(rem, 16));
  const __m128i pairs_high = _mm_unpacklo_epi16(groups, groups);
  const __m128i pairs_low = _mm_unpackhi_epi16(groups, groups);
  // Each group in four lanes, times four.
  const __m128i x_high = _mm_slli_epi16(_mm_unpacklo_epi32(pairs_high, pairs_high), 2);
  const __m128i x_low = _mm_slli_epi16(_mm_unpacklo_epi32(pairs_low, pairs_low), 2);
  const __m128i recip = _mm_setr_epi16(8389, 5243, 6554, -32768, 8389, 5243, 6554, -32768);
  const __m128i shift = _mm_setr_epi16(1 << 7, 1 << 11, 1 << 14, -32768, 1 << 7, 1 << 11, 1 << 14, -32768);
  const __m128i ten = _mm_set1_epi16(10);
  auto digits = [&](__m128i x4) {
    const __m128i quotients = _mm_mulhi_epu16(_mm_mulhi_epu16(x4, recip), shift);
    // The last lane's product wraps, but is shifted out of its group.
    return _mm_sub_epi16(quotients, _mm_slli_epi64(_mm_mullo_epi16(quotients, ten), 16));
  };
  return _mm_add_epi8(_mm_packus_epi16(digits(x_high), digits(x_low)), _mm_set1_epi8('0'));
}

// Number text from the shortest digits: sixteen in `digits`, the first not
// a zero, and a seventeenth `last_digit` (0 to 9), the trailing ones zeros;
// the first of power of ten p. The layout rules are put_decimal's (in
// number_text.cpp); every store stays within kMaxNumberText bytes. The
// digit count is read from the zeros, and a plain decimal of p >= 0 is put
// together in one register, the digits after the point moved one place on
// by a per-lane choice.
inline char* lay_out(char* q, __m128i digits, std::uint32_t last_digit, int p, int lo, int hi) noexcept {
  const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_set1_epi8('0'))));
  // Bit 16 set when the last digit is not a zero, by arithmetic: a test
  // here is compiled to a branch, as good as random.
  const int n = std::bit_width((~zeros & 0xFFFFu) | ((last_digit + 15) >> 4 << 16) | 1u);
  const auto last = static_cast<char>('0' + last_digit);
  if (p >= 0 && p <= hi) {
    // The digits after the point first, then the block that holds the
    // digits before it over them, then the point.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 1), digits);
    q[17] = last;
    const __m128i after = _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                         _mm_set1_epi8(static_cast<char>(p)));
    const __m128i text = _mm_or_si128(_mm_andnot_si128(after, digits), _mm_and_si128(after, _mm_slli_si128(digits, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), text);
    q[p + 1] = '.';
    // A whole number ends in ".0": the place after the point holds a zero.
    return q + std::max(n + 1, p + 3);
  }
  if (p < 0 && p >= lo) {
    std::memcpy(q, "0.000000", 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 1 - p), digits);
    q[17 - p] = last;
    return q + 1 - p + n;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), digits);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 1), digits);
  q[1] = '.';
  q[17] = last;
  return put_exponent(q + (n > 1 ? n + 1 : 1), p);
}

// Number text from the 16 digits of `lead` (10^15 <= lead < 10^16) and
// the digit `last` after them, trailing zeros included; the first of power
// of ten p.
inline char* put_lead_digits(char* q, std::uint64_t lead, std::uint32_t last, int p, int lo, int hi) noexcept {
  const auto high8 = static_cast<std::uint32_t>(lead / 100000000);
  const auto low8 = static_cast<std::uint32_t>(lead - std::uint64_t{high8} * 100000000);
  return lay_out(q, sixteen_digits(high8, low8), last, p, lo, hi);
}

// put_f64, inline for the writers' walks: a normal double that is not a
// power of two (nearly every one) takes its digits from the one-multiply
// candidate, whose digit count is known to within one, and goes straight to
// the layout; the rest, and the few such values whose candidate is
// unsettled, take the general way.
inline char* put_f64_inline(char* q, double v) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // The exponent field less one, unsigned, is below 0x7FE exactly for a
  // normal value (0 and 0x7FF wrap past it): one compare for both ends, and
  // a select rather than a branch per test.
  const std::uint64_t magnitude = bits << 1;
  const bool unusual = (magnitude - (std::uint64_t{1} << 53) >= (std::uint64_t{0x7FE} << 53)) | (fraction == 0);
  if (unusual) [[unlikely]] return put_f64_general(q, v);
  const base::detail::WideCandidate c = base::detail::wide_candidate(biased - 1075, fraction | (std::uint64_t{1} << 52));
  if (!c.settled) [[unlikely]] return put_f64_general(q, v);
  *q = '-';
  q += bits >> 63;
  // The digits are the lead's 15 or 16 and the candidate's last (a zero
  // when it has none): sixteen and one more, or fifteen and one more and a
  // zero. Selects by mask: the digit count is as good as random.
  const bool longer = c.lead >= 1000000000000000ull;
  const std::uint64_t keep = 0 - static_cast<std::uint64_t>(longer);
  const std::uint64_t shifted = c.lead * 10 + c.last;
  const std::uint64_t lead = shifted ^ ((shifted ^ c.lead) & keep);
  return put_lead_digits(q, lead, c.last & static_cast<std::uint32_t>(keep), c.e + 14 + static_cast<int>(longer), -5, 15);
}
#else
inline char* put_f64_inline(char* q, double v) noexcept { return put_f64_general(q, v); }
#endif

}  // namespace sketvane::base::json::detail
