#pragma once

// Internal to the JSON reader: decimal_to_f64 in a form the reader's fast
// number paths take inline, without a call and with the result in a
// register. decimal_to_f64 is this same code out of line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sketvane::base::json::detail {

struct Pow5 {
  std::uint64_t hi;
  std::uint64_t lo;
};

inline constexpr int kPow5MinE10 = -342;
inline constexpr int kPow5MaxE10 = 308;

// T(q) with 5^q = (T(q) + f) * 2^(floor(log2 5^q) - 127), 0 <= f < 1, and
// f = 0 exactly when 0 <= q <= 55 (5^55 still fits 128 bits), for q from
// kPow5MinE10 to kPow5MaxE10.
extern const Pow5 kPow5[kPow5MaxE10 - kPow5MinE10 + 1];

namespace decimal_to_binary {
using U128 = unsigned __int128;

// Bits below the 53 kept mantissa bits and the rounding bit in the top word
// of a product whose top bit is bit 62 (9) or bit 63 (10).
inline constexpr int kShiftBase = 64 - 53 - 1 - 1;

// 5^k for k = 0..27, the powers that fit 64 bits.
inline constexpr auto kPow5U64 = [] {
  std::array<std::uint64_t, 28> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
  return p;
}();

inline double pow2(int e) {
  const std::uint64_t bits = static_cast<std::uint64_t>(1023 + e) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline void mul_64x64(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
  const U128 p = static_cast<U128>(a) * b;
  hi = static_cast<std::uint64_t>(p >> 64);
  lo = static_cast<std::uint64_t>(p);
}

}  // namespace decimal_to_binary

// Let w be the mantissa shifted so its top bit is set, and X = w * (T + f) the
// exact 192-bit scaled product. Only w * T can be computed, and X lies in
// [w * T, w * T + w). The 54 top bits of X (53 mantissa bits and the rounding
// bit) are known once adding anything below w to the computed product cannot
// carry into them. The high half T.hi alone gives the top 128 bits of X to
// within w; the low half is multiplied in only when that is not enough, about
// one time in a thousand.
[[gnu::always_inline]] inline bool decimal_to_f64_inline(std::uint64_t mantissa, int e10, double& out) noexcept {
  using namespace decimal_to_binary;
  if (mantissa == 0) {
    out = 0.0;
    return true;
  }
  if (e10 < kPow5MinE10 || e10 > kPow5MaxE10) return false;

  const int lz = __builtin_clzll(mantissa);
  const std::uint64_t w = mantissa << lz;
  const Pow5& t = kPow5[e10 - kPow5MinE10];

  std::uint64_t hi, lo;
  mul_64x64(w, t.hi, hi, lo);
  int shift = kShiftBase + static_cast<int>(hi >> 63);
  std::uint64_t below = (std::uint64_t{1} << shift) - 1;
  // The top 128 bits of X lie in [hi:lo, hi:lo + w - 1].
  if ((hi & below) == below && lo + (w - 1) < lo) {
    std::uint64_t mid, low;
    mul_64x64(w, t.lo, mid, low);
    lo += mid;
    if (lo < mid) ++hi;
    shift = kShiftBase + static_cast<int>(hi >> 63);
    below = (std::uint64_t{1} << shift) - 1;
    // hi:lo:low is now w * T exactly and X exceeds it by less than w. When
    // the power is exact X equals it; otherwise, where that excess could
    // carry into the kept bits, the two candidates cannot be told apart.
    const bool exact_power = e10 >= 0 && e10 <= 55;
    if (!exact_power && (hi & below) == below && lo == ~std::uint64_t{0} && low + (w - 1) < low) {
      // Right at a boundary is where a decimal with a short binary form
      // lands (1.5000000000000000, or a tie such as 4503599627370496.5):
      // mantissa * 10^-k with 5^k dividing the mantissa is the integer
      // mantissa / 5^k scaled by 2^-k, rounded once by the conversion.
      if (e10 < 0 && e10 >= -27 && mantissa % kPow5U64[-e10] == 0) {
        out = static_cast<double>(mantissa / kPow5U64[-e10]) * pow2(e10);
        return true;
      }
      return false;
    }
  }

  // value ~ (hi >> shift) * 2^(shift + 128 + floor(log2 5^q) - 127 + q - lz);
  // floor(log2 5^q) + q = floor(q * log2 10) = (q * 217706) >> 16 over the
  // whole table range.
  std::uint64_t kept = hi >> shift;
  const int log2_10q = (e10 * 217706) >> 16;
  int biased = log2_10q + 63 + static_cast<int>(hi >> 63) - lz + 1023;
  if (biased < 1) return false;

  // An exact tie needs the whole of X below the rounding bit to be zero. When
  // 5^q is not exact (q < 0 or q > 55), X exceeds w * T, and with the kept
  // bits settled it cannot end in zeros. For 28 <= q <= 55 the non-zero low
  // half of T leaves w * T.lo > 0 below the top 128 bits. That leaves
  // 0 <= q <= 27, where w * T.hi is all of X.
  // Rounding is half up, except a tie whose lower neighbour is even, and
  // branch-free: the rounding bit is a coin toss on real data.
  const bool tie = ((hi & below) == 0) & (lo == 0) & (static_cast<unsigned>(e10) <= 27);
  kept = (kept + 1 - static_cast<std::uint64_t>(tie & ((kept & 3) == 1))) >> 1;
  if (kept == std::uint64_t{1} << 53) {
    kept >>= 1;
    ++biased;
  }
  if (biased >= 2047) return false;

  const std::uint64_t bits =
      (static_cast<std::uint64_t>(biased) << 52) | (kept & ((std::uint64_t{1} << 52) - 1));
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

}  // namespace sketvane::base::json::detail
