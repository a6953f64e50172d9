#include "base/json/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/json/scan.hpp"
#include "base/json/text_out.hpp"
#include "base/numbers.hpp"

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

// The shortest digits of v when some decimal of at most 15 significant
// digits reads back as v, which covers the short decimals that layouts and
// people write ("12.5", "0.35", "1440"). No two decimals of 15 digits or
// fewer read as the same double, so the one found is the only such decimal,
// hence the shortest. Returns false for everything else.
bool short_decimal(double v, ShortestDecimal& out) noexcept {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double a = std::fabs(v);
  if (!(a >= 1e-7 && a < 1e15)) return false;
  // k places after the point leave the integer part of a * 10^k just under
  // 15 digits; a shorter decimal, if any, shows as trailing zeros.
  int e = 0;  // about the power of ten of the first digit
  if (a >= 1) {
    while (e < 15 && a >= kPow10[e + 1]) ++e;
  } else {
    while (e > -8 && a * kPow10[-e] < 1) --e;
  }
  const int k = 14 - e;
  if (k < 0 || k > 22) return false;
  const double x = a * kPow10[k];
  if (!(x < 1e15)) return false;
  // Below 2^50 adding one half is exact, so truncating rounds to nearest.
  const std::uint64_t n = static_cast<std::uint64_t>(x + 0.5);
  if (n == 0 || n >= 1000000000000000ull) return false;
  // Both operands exact: one rounding, the one reading the decimal gives.
  if (static_cast<double>(n) / kPow10[k] != a) return false;
  // Trailing zeros off first (at most 14 of them), so fewer digits are
  // converted.
  std::uint64_t m = n;
  int zeros = 0;
  if (m % 100000000 == 0) m /= 100000000, zeros += 8;
  if (m % 10000 == 0) m /= 10000, zeros += 4;
  if (m % 100 == 0) m /= 100, zeros += 2;
  if (m % 10 == 0) m /= 10, zeros += 1;
  char* end = std::to_chars(out.digits, out.digits + 16, m).ptr;
  const int count = static_cast<int>(end - out.digits);
  out.count = count;
  out.exponent = count + zeros - 1 - k;
  out.negative = std::signbit(v);
  return true;
}

}  // namespace

char* put_f64_plain(char* p, double v) noexcept {
  if (!std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return put_decimal(p, shortest_decimal(v), -5, 15);
}

char* put_f64(char* p, double v) noexcept {
  ShortestDecimal d;
  if (short_decimal(v, d)) return put_decimal(p, d, -5, 15);
  return put_f64_plain(p, v);
}

char* put_f32(char* p, float v) noexcept {
  if (!std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return put_decimal(p, shortest_decimal(v), -6, 12);
}

char* put_u64(char* p, std::uint64_t v) noexcept { return std::to_chars(p, p + kMaxNumberText, v).ptr; }
char* put_i64(char* p, std::int64_t v) noexcept { return std::to_chars(p, p + kMaxNumberText, v).ptr; }

void TextOut::quoted(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  // Room for both quotes and the whole text when nothing needs escaping.
  reserve(s.size() + 2);
  put_unchecked('"');
  for (;;) {
    const char* stop = writer_stop(p, end);
    reserve(static_cast<std::size_t>(stop - p) + 7);
    put_unchecked(p, static_cast<std::size_t>(stop - p));
    if (stop == end) break;
    p_ = put_escape(p_, static_cast<unsigned char>(*stop));
    p = stop + 1;
  }
  put_unchecked('"');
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
