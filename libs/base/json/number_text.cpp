#include "base/json/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/numbers.hpp"

namespace sketvane::base::json {
namespace {

// Lays the digits out in a local buffer and appends once.
void append_decimal(std::string& out, const ShortestDecimal& d, int lo, int hi) {
  char buf[400];  // the longest plain form is 5e-324 at a wide range: bounded below
  char* q = buf;
  if (d.negative) *q++ = '-';
  if (d.count == 1 && d.digits[0] == '0') {
    std::memcpy(q, "0.0", 3);
    out.append(buf, static_cast<std::size_t>(q + 3 - buf));
    return;
  }
  const int p = d.exponent;
  const int n = d.count;
  if (p >= lo && p <= hi && p < 300 && p > -300) {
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
    out.append(buf, static_cast<std::size_t>(q - buf));
    return;
  }
  *q++ = d.digits[0];
  if (n > 1) {
    *q++ = '.';
    std::memcpy(q, d.digits + 1, static_cast<std::size_t>(n - 1));
    q += n - 1;
  }
  *q++ = 'e';
  *q++ = p < 0 ? '-' : '+';
  auto r = std::to_chars(q, buf + sizeof buf, std::abs(p));
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

constexpr char kHex[] = "0123456789abcdef";

// 1 for bytes that need an escape.
constexpr auto kNeedsEscape = [] {
  struct T {
    bool v[256] = {};
  } t;
  for (int i = 0; i < 0x20; ++i) t.v[i] = true;
  t.v[static_cast<unsigned char>('"')] = true;
  t.v[static_cast<unsigned char>('\\')] = true;
  return t;
}();

}  // namespace

void append_f64(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  append_decimal(out, shortest_decimal(v), -5, 15);
}

void append_f32(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  append_decimal(out, shortest_decimal(v), -6, 12);
}

void append_u64(std::string& out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_i64(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!kNeedsEscape.v[c]) {
      ++p;
      continue;
    }
    out.append(run, p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
      }
    }
    ++p;
    run = p;
  }
  out.append(run, p);
  out += '"';
}

}  // namespace sketvane::base::json
