#include "base/numbers.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace sketvane::base {
namespace {

template <class F>
ShortestDecimal shortest_decimal_impl(F v) noexcept {
  ShortestDecimal out;
  out.negative = std::signbit(v);
  if (v == 0 || !std::isfinite(v)) {
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  // Scientific form without a precision is the shortest round-trip text:
  // "-d.ddde+XX".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  while (p < end && *p != 'e') {
    if (*p != '.') out.digits[out.count++] = *p;
    ++p;
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  if (p < end) {
    ++p;  // 'e'
    int exp = 0;
    std::from_chars(*p == '+' ? p + 1 : p, end, exp);
    out.exponent = exp;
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
std::string shortest_text(double v) { return shortest_text_impl(v); }
std::string shortest_text(float v) { return shortest_text_impl(v); }

}  // namespace sketvane::base
