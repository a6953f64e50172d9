#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace sketvane::base {

// Float to integer without undefined behaviour: the value is truncated toward
// zero, NaN gives 0 and anything beyond the integer's range gives the nearest
// bound (infinities included).
template <std::integral I, std::floating_point F>
  requires(!std::same_as<I, bool>)
constexpr I saturating_cast(F v) noexcept {
  constexpr int digits = std::numeric_limits<I>::digits;  // value bits, sign excluded
  // 2^digits is exactly representable in every float type used here.
  constexpr F limit = [] {
    F x = 1;
    for (int i = 0; i < digits; ++i) x *= 2;
    return x;
  }();
  if (v != v) return 0;
  if (v >= limit) return std::numeric_limits<I>::max();
  if constexpr (std::is_signed_v<I>) {
    if (v <= -limit) return std::numeric_limits<I>::min();
  } else {
    if (v <= F(-1)) return 0;
  }
  return static_cast<I>(v);
}

// The shortest decimal digits that read back as the same value at the
// value's own width: value = 0.d1 d2 ... dn * 10^(exponent + 1), i.e.
// `exponent` is the power of ten of the first digit. Zero has the single
// digit 0 and exponent 0. Only finite values are meaningful.
struct ShortestDecimal {
  char digits[24] = {};
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

ShortestDecimal shortest_decimal(double v) noexcept;
ShortestDecimal shortest_decimal(float v) noexcept;

// The same decimal as a whole number and a power of ten, for writers that
// lay the digits out themselves: |v| = significand * 10^exponent. The
// significand may end in zeros (strip them for the shortest digits) and has
// at most 18 digits. Zero and the non-finite values give {0, 0}.
struct DecimalParts {
  std::uint64_t significand = 0;
  int exponent = 0;
};
DecimalParts shortest_parts(double v) noexcept;
DecimalParts shortest_parts(float v) noexcept;

// The same digits by way of std::to_chars: the plain reference that the
// direct generator is tested and measured against.
ShortestDecimal shortest_decimal_reference(double v) noexcept;
ShortestDecimal shortest_decimal_reference(float v) noexcept;

// Shortest round-trip text as std::to_chars gives it ("0.1", "1e+16"); used
// for diagnostics. JSON number text has its own layout (json/number_text.hpp).
// v rounded to hundredths, half away from zero. From 2^52 / 100 on a double
// has no hundredths left to round, and v * 100 could overflow to an
// infinity: such a value comes back as it is (NaN stays NaN).
double round_to_hundredths(double v);

std::string shortest_text(double v);
std::string shortest_text(float v);

}  // namespace sketvane::base
