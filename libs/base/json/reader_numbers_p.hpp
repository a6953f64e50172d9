#pragma once

// The reader's numbers: digits a word at a time, the fast paths' short forms and the general routine.
// Included by reader.cpp alone, whose names it shares (see there).

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "base/json/decimal_to_binary.hpp"
#include "base/json/decimal_to_binary_p.hpp"
#include "base/json/reader_parser_p.hpp"

namespace sketvane::base::json {
namespace {

// Digit scanning reads eight bytes at once (little-endian loads).

// Per byte of the eight at p: zero for an ASCII digit. A carry between bytes
// only starts at a byte that is no digit, so the first marked byte is always
// the first non-digit.
inline std::uint64_t non_digit_word_bytes(std::uint64_t v) {
  return ((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ^
         0x3333333333333333ull;
}
inline std::uint64_t non_digit_bytes(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return non_digit_word_bytes(v);
}
// The value of eight digits in a word, the first in the low byte; zero bytes
// count as the digit 0.
inline std::uint32_t eight_digits_word_value(std::uint64_t v) {
  v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}
inline std::uint32_t eight_digits_value(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return eight_digits_word_value(v);
}

// The fast paths' forms of the same, on a word whose bytes were each
// xored with '0', which turns a digit into its value: the marks take four
// operations and three constants where the form above takes six and four,
// and the value needs no mask, as every number pays them.
[[gnu::always_inline]] inline std::uint64_t digit_values(std::uint64_t w) { return w ^ 0x3030303030303030ull; }
// Per byte of such a word, the top bit set where the byte was no digit
// (its value is above 9), else zero. A byte from 0x8A up carries into the
// one above, but it is marked itself, so the first marked byte is always
// the first non-digit.
[[gnu::always_inline]] inline std::uint64_t non_digit_marks(std::uint64_t t) {
  return ((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
}
// The value of eight digit values in a word, the first in the low byte;
// every byte must be at most 9.
[[gnu::always_inline]] inline std::uint32_t eight_values_word_value(std::uint64_t v) {
  v = v * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}

constexpr std::uint64_t kPow10U64[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

// The same for four digit values in the low word of a 32-bit number,
// in two steps where eight take three.
[[gnu::always_inline]] inline std::uint32_t four_values_word_value(std::uint32_t v) {
  v = v * 2561 >> 8;
  return (v & 0x00FF00FFu) * 6553601 >> 16 & 0xFFFFu;
}

// The k <= 8 bytes of w from its low end, moved to its high end with zeros
// below (zero bytes count as the digit 0); k = 0 gives zero. Two shifts, as
// one shift by 64 bits is undefined.
[[gnu::always_inline]] inline std::uint64_t low_digits(std::uint64_t w, unsigned k) {
  const unsigned half = 32 - 4 * k;
  return (w << half) << half;
}

// The run of ASCII digits from q on, read into `value`: returns its end.
// The first sixteen bytes are read without branching on the length, which
// varies from number to number; a run of sixteen or more continues a word at
// a time up to 24, where the caller sees more than 19 digits and leaves the
// number to the general path.
[[gnu::always_inline]] inline const char* read_digit_run(const char* q, std::uint64_t& value) {
  std::uint64_t w0;
  std::uint64_t w1;
  std::memcpy(&w0, q, 8);
  std::memcpy(&w1, q + 8, 8);
  const std::uint64_t t0 = digit_values(w0);
  const std::uint64_t t1 = digit_values(w1);
  const unsigned n0 = static_cast<unsigned>(std::countr_zero(non_digit_marks(t0))) / 8;
  const unsigned n1 = static_cast<unsigned>(std::countr_zero(non_digit_marks(t1))) / 8;
  const unsigned k1 = n0 == 8 ? n1 : 0;
  std::uint64_t v = std::uint64_t{eight_values_word_value(low_digits(t0, n0))} * kPow10U64[k1] +
                    eight_values_word_value(low_digits(t1, k1));
  q += n0 + k1;
  if (n0 + k1 == 16) [[unlikely]] {
    std::uint64_t w2;
    std::memcpy(&w2, q, 8);
    const std::uint64_t t2 = digit_values(w2);
    const unsigned n2 = static_cast<unsigned>(std::countr_zero(non_digit_marks(t2))) / 8;
    v = v * kPow10U64[n2] + eight_values_word_value(low_digits(t2, n2));
    q += n2;
  }
  value = v;
  return q;
}

// The powers of ten that are exact doubles.
constexpr double kPow10F64[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number at p, whose first byte is '-' (kNegative) or a digit: true,
// with p past it, or false when it is no number.
template <class Build, bool kFast>
template <bool kNegative>
[[gnu::always_inline]] inline bool Parser<Build, kFast>::number_at(const char*& p, Node& out) {
  if constexpr (!kNegative) {
    // One digit alone, as small counts and flags are: its end is the byte
    // after it, known before its bytes are read, and the test of the next
    // byte is a branch the next token's reading does not wait on.
    const auto next = static_cast<unsigned char>(p[1]);
    if (static_cast<unsigned char>(next - '0') > 9 && next != '.' && (next | 0x20) != 'e') {
      out = Build::u64(static_cast<unsigned char>(*p) - '0');
      ++p;
      return true;
    }
  }
  if (const char* e = signed_short_number_at<kNegative>(p, out)) {
    p = e;
    return true;
  }
  p_ = p;
  out = parse_number();
  if (failed_) return false;
  p = p_;
  return true;
}

// The end of the run of ASCII digits from q on, eight bytes at a time.
template <class Build, bool kFast>
inline const char* Parser<Build, kFast>::digits_end(const char* q) const {
  while (end_ - q >= 8) {
    const std::uint64_t marks = non_digit_bytes(q);
    if (marks != 0) return q + __builtin_ctzll(marks) / 8;
    q += 8;
  }
  while (q < end_ && is_digit(*q)) ++q;
  return q;
}

// The value of k <= 19 bytes from b on, all ASCII digits.
template <class Build, bool kFast>
inline std::uint64_t Parser<Build, kFast>::digits_value(const char* b, std::size_t k) const {
  std::uint64_t v = 0;
  for (; k >= 8; k -= 8, b += 8) v = v * 100000000 + eight_digits_value(b);
  if (k == 0) return v;
  if (end_ - b >= 8) {
    // The k digits moved to the low-order end of a word whose other bytes
    // count as zeros.
    std::uint64_t w;
    std::memcpy(&w, b, 8);
    w <<= 8 * (8 - k);
    return v * kPow10U64[k] + eight_digits_word_value(w);
  }
  for (; k > 0; --k) v = v * 10 + static_cast<std::uint64_t>(*b++ - '0');
  return v;
}

// The common numbers (at most 19 digits, no exponent) read in one pass on
// a local cursor. Returns false, having moved nothing, for any other text;
// parse_number then gives what it gives for all numbers, errors included.
template <class Build, bool kFast>
[[gnu::always_inline]] inline bool Parser<Build, kFast>::short_number(Node& out) {
  const char* e = short_number_at(p_, out);
  if (e == nullptr) return false;
  p_ = e;
  return true;
}

// The same from q, kNumberWindow bytes of which are readable and whose
// first byte is '-' or a digit: the end of the number, or null.
template <class Build, bool kFast>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::short_number_at(const char* q, Node& out) {
  return *q == '-' ? signed_short_number_at<true>(q, out) : signed_short_number_at<false>(q, out);
}

// The same for a number known to have a sign (kNegative) or not, as its
// first byte, already loaded, tells: each half reads its digits from
// their first byte, and neither tests the sign again. Read one after
// another, each number's end is where the next token starts, and the time
// to find it adds up along the text.
template <class Build, bool kFast>
template <bool kNegative>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::signed_short_number_at(
    const char* const start, Node& out) {
  const char* const int_begin = start + (kNegative ? 1 : 0);
  std::uint64_t word;
  std::memcpy(&word, int_begin, 8);
  const std::uint64_t w = digit_values(word);
  const std::uint64_t marks = non_digit_marks(w);
  const char* q;
  std::uint64_t mantissa;
  std::size_t int_digits;
  if (marks != 0) [[likely]] {
    // The integer part ends in the word, as it mostly does.
    const unsigned n = static_cast<unsigned>(__builtin_ctzll(marks)) / 8;
    q = int_begin + n;
    // One digit or more, without a leading zero. A number without a sign
    // starts with a digit, so only one with a sign can have none.
    if ((kNegative && n == 0) || (*int_begin == '0' && n > 1)) return nullptr;
    if (*q != '.') {
      // An integer of at most seven digits: no overflow to test. Most
      // have four or fewer, read in fewer steps.
      if ((*q | 0x20) == 'e') return nullptr;
      std::uint64_t magnitude;
      if (n <= 4) [[likely]] {
        magnitude = four_values_word_value(static_cast<std::uint32_t>(w) << (32 - 8 * n));
      } else {
        magnitude = eight_values_word_value(low_digits(w, n));
      }
      // "-0" is the unsigned zero.
      if (!kNegative || magnitude == 0) {
        out = Build::u64(magnitude);
      } else {
        out = Build::i64(static_cast<std::int64_t>(0 - magnitude));
      }
      return q;
    }
    // A decimal whose digits and point all lie in the word, as short
    // coordinates and fractions do: the marks past the point are right
    // (digits and the point carry nothing into the byte above), so the
    // fraction's end is found in them, and the point is taken out of the
    // word to read both runs as one number below 10^7. The point's mark
    // is a single bit, the lowest: clearing it leaves the end's, found
    // beside n rather than after it.
    const std::uint64_t after = marks & (marks - 1);
    if (after != 0) {
      const char* const end = int_begin + static_cast<unsigned>(__builtin_ctzll(after)) / 8;
      const auto k = static_cast<unsigned>(end - q) - 1;
      if (k == 0 || (*end | 0x20) == 'e') return nullptr;
      const std::uint64_t below = (std::uint64_t{1} << (8 * n)) - 1;
      const std::uint64_t joined = (w & below) | ((w >> 8) & ~below);
      const double d = static_cast<double>(eight_values_word_value(low_digits(joined, n + k))) / kPow10F64[k];
      out = Build::f64(kNegative ? -d : d);
      return end;
    }
    mantissa = eight_values_word_value(low_digits(w, n));
    int_digits = n;
  } else {
    q = read_digit_run(int_begin, mantissa);
    int_digits = static_cast<std::size_t>(q - int_begin);
    // At most 19 digits, without a leading zero; no exponent.
    if (int_digits > 19 || *int_begin == '0' || (*q | 0x20) == 'e') return nullptr;
    if (*q != '.') {
      if (!kNegative) {
        out = Build::u64(mantissa);
      } else if (mantissa <= (std::uint64_t{1} << 63)) {
        // Not zero: the leading zero of eight digits or more is refused.
        out = Build::i64(static_cast<std::int64_t>(0 - mantissa));
      } else {
        return nullptr;
      }
      return q;
    }
  }
  const char* const fraction = q + 1;
  std::uint64_t fraction_value;
  q = read_digit_run(fraction, fraction_value);
  const auto k = static_cast<std::size_t>(q - fraction);
  // One digit or more, and at most 19 in all (so k is at most 18).
  if (k - 1 >= 19 - int_digits || (*q | 0x20) == 'e') return nullptr;
  mantissa = mantissa * kPow10U64[k] + fraction_value;
  double d;
  if (mantissa <= (std::uint64_t{1} << 53)) {
    d = static_cast<double>(mantissa) / kPow10F64[k];
  } else {
    // Inline: the call would take a third of the conversion's time, and
    // its result would come back through memory.
    double converted;
    if (!detail::decimal_to_f64_inline(mantissa, -static_cast<int>(k), converted)) return nullptr;
    d = converted;
  }
  out = Build::f64(kNegative ? -d : d);
  return q;
}

template <class Build, bool kFast>
inline auto Parser<Build, kFast>::parse_number() -> Node {
  const char* start = p_;
  bool negative = false;
  if (*p_ == '-') {
    negative = true;
    ++p_;
    if (p_ == end_) return eof("EOF while parsing a value");
  }
  // Digits accumulate into one 64-bit mantissa while they fit, so most
  // floats convert without a second scan.
  std::uint64_t mantissa = 0;
  bool overflow = false;
  std::size_t significant = 0;
  if (*p_ == '0') {
    ++p_;
    if (p_ < end_ && is_digit(*p_)) return here("invalid number");
  } else if (is_digit(*p_)) {
    const char* digits = p_;
    p_ = digits_end(p_);
    significant = static_cast<std::size_t>(p_ - digits);
    if (significant <= 19) {
      mantissa = digits_value(digits, significant);
    } else {
      for (const char* q = digits; q < p_; ++q) {
        std::uint64_t d = static_cast<std::uint64_t>(*q - '0');
        if (mantissa > (UINT64_MAX - d) / 10) overflow = true;
        mantissa = mantissa * 10 + d;
      }
    }
  } else {
    return here("invalid number");
  }
  bool is_float = false;
  bool exact = !overflow && significant <= 19;
  int fraction_used = 0;
  if (p_ < end_ && *p_ == '.') {
    is_float = true;
    ++p_;
    if (p_ == end_) return eof("EOF while parsing a value");
    if (!is_digit(*p_)) return here("invalid number");
    const char* digits = p_;
    p_ = digits_end(p_);
    if (exact) {
      // Zeros before the first significant digit only move the point.
      const char* first = digits;
      if (mantissa == 0) {
        while (first < p_ && *first == '0') ++first;
      }
      const std::size_t k = static_cast<std::size_t>(p_ - first);
      if (significant + k <= 19) {
        mantissa = mantissa * kPow10U64[k] + digits_value(first, k);
        significant += k;
        // Beyond this many places no fast conversion applies anyway.
        fraction_used = static_cast<int>(std::min<std::ptrdiff_t>(p_ - digits, 1 << 20));
      } else {
        exact = false;
      }
    }
  }
  int exponent = 0;
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    is_float = true;
    ++p_;
    bool exp_negative = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exp_negative = *p_++ == '-';
    if (p_ == end_) return eof("EOF while parsing a value");
    if (!is_digit(*p_)) return here("invalid number");
    while (p_ < end_ && is_digit(*p_)) {
      if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
      ++p_;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (!is_float && !overflow) {
    if (!negative) {
      return Build::u64(mantissa);
    }
    if (mantissa <= (std::uint64_t{1} << 63)) {
      if (mantissa == 0) return Build::u64(0);
      return Build::i64(static_cast<std::int64_t>(0 - mantissa));
    }
  }
  double d = 0;
  const int e10 = exponent - fraction_used;
  if (exact && mantissa <= (std::uint64_t{1} << 53) && e10 >= -22 && e10 <= 22) {
    // Both operands are exact doubles, so one rounding gives the correctly
    // rounded result.
    d = static_cast<double>(mantissa);
    d = e10 < 0 ? d / kPow10F64[-e10] : d * kPow10F64[e10];
    if (negative) d = -d;
  } else if (exact && detail::decimal_to_f64(mantissa, e10, d)) {
    if (negative) d = -d;
  } else {
    auto r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
      if (magnitude_exponent(start, p_) > 0) {
        fail_at("number out of range", offset(p_));
        return Build::null();
      }
      d = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || !std::isfinite(d)) {
      fail_at("number out of range", offset(p_));
      return Build::null();
    }
  }
  return Build::f64(d);
}

// Rough decimal exponent of a number's text, used only to tell overflow
// from underflow.
template <class Build, bool kFast>
inline long Parser<Build, kFast>::magnitude_exponent(const char* s, const char* e) {
  if (*s == '-') ++s;
  long int_digits = 0;
  long first_nonzero = 0;  // exponent of the first non-zero digit
  bool found = false;
  const char* q = s;
  while (q < e && is_digit(*q)) {
    if (!found && *q != '0') found = true;
    if (found) ++int_digits;
    ++q;
  }
  if (found) first_nonzero = int_digits - 1;
  if (q < e && *q == '.') {
    ++q;
    long pos = 0;
    while (q < e && is_digit(*q)) {
      ++pos;
      if (!found && *q != '0') {
        found = true;
        first_nonzero = -pos;
      }
      ++q;
    }
  }
  long exp = 0;
  if (q < e && (*q == 'e' || *q == 'E')) {
    ++q;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    while (q < e && exp < 100000000) exp = exp * 10 + (*q++ - '0');
    if (neg) exp = -exp;
  }
  if (!found) return -1;
  return first_nonzero + exp;
}

}  // namespace
}  // namespace sketvane::base::json
