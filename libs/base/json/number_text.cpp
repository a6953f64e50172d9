#include "base/json/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/json/number_text_p.hpp"
#include "base/json/scan.hpp"
#include "base/json/text_out.hpp"
#include "base/numbers.hpp"
#include "base/numbers_shortest_p.hpp"

namespace sketvane::base::json {
namespace detail {
namespace {

// Plain decimal when the power of ten of the first digit lies in [lo, hi]
// (both within [-6, 15]), so the text stays within kMaxNumberText bytes: a
// sign, up to 17 digits, up to 6 leading or 15 padding zeros, a point and an
// exponent of at most 5 bytes.
char* put_decimal(char* q, const ShortestDecimal& d, int lo, int hi) noexcept {
  if (d.negative) *q++ = '-';
  if (d.count == 1 && d.digits[0] == '0') {
    std::memcpy(q, "0.0", 3);
    return q + 3;
  }
  const int p = d.exponent;
  const int n = d.count;
  if (p >= lo && p <= hi) {
    if (p >= 0) {
      // Integer part: digits 0..p, padded with zeros.
      for (int i = 0; i <= p; ++i) *q++ = i < n ? d.digits[i] : '0';
      *q++ = '.';
      if (n > p + 1) {
        std::memcpy(q, d.digits + p + 1, static_cast<std::size_t>(n - p - 1));
        q += n - p - 1;
      } else {
        *q++ = '0';
      }
    } else {
      *q++ = '0';
      *q++ = '.';
      for (int i = 0; i < -p - 1; ++i) *q++ = '0';
      std::memcpy(q, d.digits, static_cast<std::size_t>(n));
      q += n;
    }
    return q;
  }
  *q++ = d.digits[0];
  if (n > 1) {
    *q++ = '.';
    std::memcpy(q, d.digits + 1, static_cast<std::size_t>(n - 1));
    q += n - 1;
  }
  *q++ = 'e';
  *q++ = p < 0 ? '-' : '+';
  return std::to_chars(q, q + 8, std::abs(p)).ptr;
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

// The escape for a byte that needs one, at q; returns the end.
char* put_escape(char* q, unsigned char c) noexcept {
  *q++ = '\\';
  switch (c) {
    case '"': *q++ = '"'; break;
    case '\\': *q++ = '\\'; break;
    case '\b': *q++ = 'b'; break;
    case '\t': *q++ = 't'; break;
    case '\n': *q++ = 'n'; break;
    case '\f': *q++ = 'f'; break;
    case '\r': *q++ = 'r'; break;
    default:
      std::memcpy(q, "u00", 3);
      q[3] = kHex[c >> 4];
      q[4] = kHex[c & 15];
      q += 5;
  }
  return q;
}

namespace {

constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ull;

// The eight decimal digits of x < 10^8, leading zeros included, as eight
// ASCII bytes in memory order: the four-digit halves, then their two-digit
// quarters, then single digits, each split in parallel lanes of one word by
// multiplying with a scaled reciprocal (exact for these ranges).
inline std::uint64_t eight_digits(std::uint32_t x) noexcept {
  const std::uint64_t halves = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
  const std::uint64_t high_pairs = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // /100
  const std::uint64_t pairs = ((halves - 100 * high_pairs) << 16) + high_pairs;
  std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;  // /10
  tens += (pairs - 10 * tens) << 8;
  return tens | kAsciiZeros;
}

// Writes the digits of v > 0 at p, no leading zeros; returns the end. Eight
// bytes are stored per group of digits, so up to 7 bytes past the end are
// overwritten.
inline char* put_groups(char* p, std::uint64_t v) noexcept {
  auto first = [&p](std::uint32_t x) {
    std::uint64_t w = eight_digits(x);
    // The leading '0' bytes are the low bytes; x > 0 leaves one digit.
    const int zeros = std::countr_zero(w ^ kAsciiZeros) >> 3;
    w >>= 8 * zeros;
    std::memcpy(p, &w, 8);
    p += 8 - zeros;
  };
  auto next = [&p](std::uint32_t x) {
    const std::uint64_t w = eight_digits(x);
    std::memcpy(p, &w, 8);
    p += 8;
  };
  if (v < 100000000) {
    first(static_cast<std::uint32_t>(v));
  } else if (v < 10000000000000000ull) {
    first(static_cast<std::uint32_t>(v / 100000000));
    next(static_cast<std::uint32_t>(v % 100000000));
  } else {
    first(static_cast<std::uint32_t>(v / 10000000000000000ull));
    const std::uint64_t rest = v % 10000000000000000ull;
    next(static_cast<std::uint32_t>(rest / 100000000));
    next(static_cast<std::uint32_t>(rest % 100000000));
  }
  return p;
}

__extension__ using U128 = unsigned __int128;

// Number text from the shortest digits, for put_digits without SSE2: the
// first digit `first`, and the next sixteen (zero-padded) as ASCII bytes in
// memory order in `rest`, n digits in all; the first of power of ten p. The
// layout rules are put_decimal's. The digits stay in registers: going
// through a buffer in memory makes the loads of a shifted run wait for the
// stores before them.
#if !defined(__SSE2__)
inline char* lay_out(char* q, char first, U128 rest, int n, int p, int lo, int hi) noexcept {
  auto put16 = [](char* at, U128 x) { std::memcpy(at, &x, 16); };
  if (p >= 0 && p <= hi) {
    q[0] = first;
    put16(q + 1, rest);
    if (n <= p + 1) {
      // A whole number: padding zeros, then ".0".
      std::memcpy(q + n, "0000000000000000", 16);
      std::memcpy(q + p + 1, ".0", 2);
      return q + p + 3;
    }
    // The digits after the point move one place on (p < 16 here).
    q[p + 1] = '.';
    put16(q + p + 2, rest >> (8 * p));
    return q + n + 1;
  }
  if (p < 0 && p >= lo) {
    std::memcpy(q, "0.000000", 8);
    q[1 - p] = first;
    put16(q + 2 - p, rest);
    return q + 1 - p + n;
  }
  q[0] = first;
  if (n > 1) {
    q[1] = '.';
    put16(q + 2, rest);
    q += n + 1;
  } else {
    q += 1;
  }
  return put_exponent(q, p);
}
#endif

constexpr std::uint64_t kPowersOfTen[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

// The number of decimal digits of v > 0.
inline int decimal_length(std::uint64_t v) noexcept {
  const int t = ((64 - std::countl_zero(v)) * 1233) >> 12;
  return t + (v >= kPowersOfTen[t] ? 1 : 0);
}

// The number of leading '0' bytes of a word of eight ASCII digits, 8 for a
// word of zeros, without a branch: with the zeros taken off each byte holds
// 0..9, so after a shift by four the highest set bit lies in the top half of
// its byte, and one more counted bit carries a word of zeros to 64. Only
// the branch of put_digits without SSE2 counts them so.
#if !defined(__SSE2__)
inline int leading_zero_digits(std::uint64_t w) noexcept {
  return (std::countl_zero(((w ^ kAsciiZeros) << 4) | 1) + 1) >> 3;
}
#endif

// Number text from the 16 digits of `lead` (10^15 <= lead < 10^16) and
// the digit `last` after them, trailing zeros included; the first of power
// of ten p.
inline char* put_digits(char* q, std::uint64_t lead, std::uint32_t last, int p, int lo, int hi) noexcept {
#if defined(__SSE2__)
  return put_lead_digits(q, lead, last, p, lo, hi);
#else
  const auto high8 = static_cast<std::uint32_t>(lead / 100000000);
  const auto low8 = static_cast<std::uint32_t>(lead - std::uint64_t{high8} * 100000000);
  // The first digit and the sixteen after it as two words of eight.
  const std::uint32_t first = high8 / 10000000;
  const std::uint64_t high = eight_digits((high8 - first * 10000000) * 10 + low8 / 10000000);
  const std::uint64_t low = eight_digits((low8 % 10000000) * 10 + last);
  // Trailing zeros: the high '0' bytes of the last word, and of the one
  // before when the last is all zeros (a word of zeros counts 8).
  const int zl = leading_zero_digits(low);
  const int zh = leading_zero_digits(high);
  const int zeros = zl + (zh & -static_cast<int>(zl == 8));
  return lay_out(q, static_cast<char>('0' + first), high | (static_cast<U128>(low) << 64), 17 - zeros, p, lo, hi);
#endif
}

// The same from 17 digits f, 10^16 <= f < 10^17.
inline char* put_seventeen(char* q, std::uint64_t f, int p, int lo, int hi) noexcept {
  const std::uint64_t lead = f / 10;
  return put_digits(q, lead, static_cast<std::uint32_t>(f - lead * 10), p, lo, hi);
}

// The float writer for floats and for the doubles put_f64_inline leaves:
// the shortest digits as a whole number and a power of ten, scaled to
// exactly 17 digits so that every digit has a fixed place and no branch
// depends on the digit count (as good as random for floats, and a
// mispredicted branch costs more than the work it would skip); the trailing
// zeros counted from the digits; the layout in registers. put_f64_plain and
// put_f32_plain are its reference.
template <class F>
inline char* put_float_fast(char* q, F v, int lo, int hi) noexcept {
  if (!std::isfinite(v)) {
    // Writers refuse such values before they get here.
    std::memcpy(q, "null", 4);
    return q + 4;
  }
  *q = '-';
  q += std::signbit(v) ? 1 : 0;
  // f: the digits scaled to 17; p: the power of ten of the first digit.
  const DecimalParts d = base::detail::shortest_parts_inline(v);
  if (d.significand == 0) {
    std::memcpy(q, "0.0", 3);
    return q + 3;
  }
  // At most 17 digits: a double's shortest digits never need more.
  const int full = decimal_length(d.significand);
  if (full > 17) [[unlikely]] {
    return put_decimal(q, shortest_decimal(std::fabs(v)), lo, hi);
  }
  return put_seventeen(q, d.significand * kPowersOfTen[17 - full], d.exponent + full - 1, lo, hi);
}

}  // namespace

char* put_f64_plain(char* p, double v) noexcept {
  if (!std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return put_decimal(p, shortest_decimal(v), -5, 15);
}

char* put_f64_general(char* q, double v) noexcept { return put_float_fast(q, v, -5, 15); }

char* put_f64(char* q, double v) noexcept { return put_f64_inline(q, v); }

char* put_f32_plain(char* p, float v) noexcept {
  if (!std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return put_decimal(p, shortest_decimal(v), -6, 12);
}

char* put_f32(char* p, float v) noexcept { return put_float_fast(p, v, -6, 12); }

char* put_u64(char* p, std::uint64_t v) noexcept {
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  return put_groups(p, v);
}

char* put_i64(char* p, std::int64_t v) noexcept {
  if (v < 0) {
    *p++ = '-';
    return put_u64(p, ~static_cast<std::uint64_t>(v) + 1);
  }
  return put_u64(p, static_cast<std::uint64_t>(v));
}

char* put_u64_plain(char* p, std::uint64_t v) noexcept { return std::to_chars(p, p + kMaxNumberText, v).ptr; }
char* put_i64_plain(char* p, std::int64_t v) noexcept { return std::to_chars(p, p + kMaxNumberText, v).ptr; }

namespace {

// Whether any of the eight bytes of w needs escaping (exact: the "has a
// zero byte" test has no false positives for the any-byte question).
inline bool word_needs_escape(std::uint64_t w) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  auto has_zero = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  // Bytes below 0x20: subtracting 0x20 borrows into the high bit exactly for
  // them among bytes below 0x80.
  const bool control = ((w - 0x20 * kOnes) & ~w & kHigh) != 0;
  return control || has_zero(w ^ ('"' * kOnes)) || has_zero(w ^ ('\\' * kOnes));
}

}  // namespace

bool TextOut::quoted_short(const char* s, std::size_t n) {
  // Two overlapping loads cover 8 to 16 bytes, and likewise below.
  if (n >= 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    if (word_needs_escape(a) || word_needs_escape(b)) return false;
    std::memcpy(p_, &a, 8);
    std::memcpy(p_ + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a;
    std::uint32_t b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    if (word_needs_escape(a | (static_cast<std::uint64_t>(b) << 32))) return false;
    std::memcpy(p_, &a, 4);
    std::memcpy(p_ + n - 4, &b, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (stops_writer(static_cast<unsigned char>(s[i]))) return false;
    }
    for (std::size_t i = 0; i < n; ++i) p_[i] = s[i];
  }
  p_ += n;
  return true;
}

void TextOut::quoted(std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  // Room for both quotes and the whole text when nothing needs escaping,
  // and for a whole block stored past the text.
  reserve(s.size() + 2 + 16);
  *p_++ = '"';
#if defined(__SSE2__)
  // Each block is stored whole before it is looked at; the cursor moves
  // only past the bytes that need no escape.
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), v);
    const unsigned mask = escape_mask(v);
    if (mask == 0) {
      p += 16;
      p_ += 16;
      continue;
    }
    const int at = __builtin_ctz(mask);
    p += at;
    p_ += at;
    reserve(static_cast<std::size_t>(end - p) + 6 + 2 + 16);
    p_ = put_escape(p_, static_cast<unsigned char>(*p));
    ++p;
  }
#endif
  const auto rest = static_cast<std::size_t>(end - p);
  if (quoted_short(p, rest)) {
    *p_++ = '"';
    return;
  }
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!stops_writer(c)) {
      *p_++ = static_cast<char>(c);
      continue;
    }
    reserve(static_cast<std::size_t>(end - p) + 6 + 2);
    p_ = put_escape(p_, c);
  }
  *p_++ = '"';
}

}  // namespace detail

void append_f64(std::string& out, double v) {
  char buf[detail::kMaxNumberText];
  out.append(buf, detail::put_f64(buf, v));
}

void append_f32(std::string& out, float v) {
  char buf[detail::kMaxNumberText];
  out.append(buf, detail::put_f32(buf, v));
}

void append_u64(std::string& out, std::uint64_t v) {
  char buf[detail::kMaxNumberText];
  out.append(buf, detail::put_u64(buf, v));
}

void append_i64(std::string& out, std::int64_t v) {
  char buf[detail::kMaxNumberText];
  out.append(buf, detail::put_i64(buf, v));
}

void append_quoted(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  out += '"';
  for (;;) {
    const char* stop = detail::writer_stop(p, end);
    out.append(p, stop);
    if (stop == end) break;
    char esc[8];
    out.append(esc, detail::put_escape(esc, static_cast<unsigned char>(*stop)));
    p = stop + 1;
  }
  out += '"';
}

}  // namespace sketvane::base::json
