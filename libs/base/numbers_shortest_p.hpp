#pragma once

// Internal to base: the shortest-digits conversion behind shortest_parts and
// shortest_decimal, in a header so the JSON number writer can inline it.

#include <bit>
#include <cstdint>
#include <iterator>

#include "base/numbers.hpp"

namespace sketvane::base::detail {

// Shortest round-trip digits by the Schubfach method (R. Giulietti, "The
// Schubfach way to render doubles"). A finite value is c * 2^q. Its rounding
// interval holds every real that reads back as the value; we look for the
// decimals with the fewest digits inside it. With k = floor(log10(interval
// width)), the interval holds at most one multiple of 10^(k+1) and at least
// one multiple of 10^k, so the answer is either that single multiple of
// 10^(k+1) or the multiple of 10^k nearest the value. The scaled bounds
// c * 2^q * 10^-k are computed once each, with a 126-bit approximation of
// 10^-k, rounded to odd so that they still compare exactly.

__extension__ using U128 = unsigned __int128;

struct Pow10Approx {
  std::uint64_t hi;
  std::uint64_t lo;
};

inline constexpr int kPow10MinK = -324;
inline constexpr Pow10Approx kPow10[] = {
#include "base/numbers_pow10.inc"
};
inline constexpr int kPow10MaxK = kPow10MinK + static_cast<int>(std::size(kPow10)) - 1;
static_assert(kPow10MaxK == 292);

// floor(q * log10(2)), floor(q * log10(2) + log10(3/4)) and
// floor(e * log2(10)); exact for |q|, |e| well beyond the range used here.
constexpr int floor_log10_pow2(int q) noexcept {
  return static_cast<int>((q * std::int64_t{661971961083}) >> 41);
}
constexpr int floor_log10_three_quarters_pow2(int q) noexcept {
  return static_cast<int>((q * std::int64_t{661971961083} - 274743187321) >> 41);
}
constexpr int floor_log2_pow10(int e) noexcept {
  return static_cast<int>((e * std::int64_t{913124641741}) >> 38);
}

// g * cp / 2^127, rounded to odd: the low bit is set when a fraction was cut
// off. The fraction is read at 2^-63 resolution only: g is an upper
// approximation, so an exact product shows up with a tiny fraction below
// that, which must not count.
inline std::uint64_t scaled_round_to_odd(Pow10Approx g, std::uint64_t cp) noexcept {
  const U128 m = static_cast<U128>(g.hi) * cp + ((static_cast<U128>(g.lo) * cp) >> 64);
  const auto whole = static_cast<std::uint64_t>(m >> 63);
  const bool fraction = (static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << 63) - 1)) != 0;
  return whole | static_cast<std::uint64_t>(fraction);
}

template <class F>
struct FloatLayout;

template <>
struct FloatLayout<double> {
  using Bits = std::uint64_t;
  static constexpr int kPrecision = 53;  // significand bits, hidden bit included
  static constexpr int kExponentBits = 11;
};

template <>
struct FloatLayout<float> {
  using Bits = std::uint32_t;
  static constexpr int kPrecision = 24;
  static constexpr int kExponentBits = 8;
};

template <class F>
struct Binary {
  using L = FloatLayout<F>;
  static constexpr int kPrecision = L::kPrecision;
  static constexpr int kExponentMask = (1 << L::kExponentBits) - 1;
  static constexpr int kQMin = 2 - (1 << (L::kExponentBits - 1)) - (kPrecision - 1);
  static constexpr std::uint64_t kCMin = std::uint64_t{1} << (kPrecision - 1);
  static constexpr std::uint64_t kFractionMask = kCMin - 1;
};

struct Decimal {
  std::uint64_t f;  // value = f * 10^e
  int e;
};

// The shortest decimal in the rounding interval of c * 2^q; of two equally
// short ones, the nearer, and of two equally near, the even one.
template <class F>
inline Decimal to_decimal(int q, std::uint64_t c) noexcept {
  using B = Binary<F>;
  // 1 when the interval's ends are outside it: a decimal exactly halfway to
  // a neighbour reads back as the even one of the two, which is not c when
  // c is odd.
  const std::uint64_t out = c & 1;
  // Everything below is scaled by 4 so the half and quarter ends are whole.
  const std::uint64_t cb = c << 2;
  const std::uint64_t cbr = cb + 2;
  std::uint64_t cbl;
  int k;
  if (c != B::kCMin || q == B::kQMin) {
    cbl = cb - 2;
    k = floor_log10_pow2(q);
  } else {
    // At a power of two the gap below is half the gap above.
    cbl = cb - 1;
    k = floor_log10_three_quarters_pow2(q);
  }
  const int h = q + floor_log2_pow10(-k) + 2;  // in [1, 5]
  const Pow10Approx g = kPow10[k - kPow10MinK];

  const std::uint64_t vb = scaled_round_to_odd(g, cb << h);
  const std::uint64_t vbl = scaled_round_to_odd(g, cbl << h);
  const std::uint64_t vbr = scaled_round_to_odd(g, cbr << h);

  const std::uint64_t s = vb >> 2;  // floor(value * 10^-k)
  const std::uint64_t sp10 = s / 10 * 10;
  const std::uint64_t tp10 = sp10 + 10;
  // One digit shorter: the multiples of 10^(k+1) on either side.
  const bool upin = vbl + out <= sp10 << 2;
  const bool wpin = (tp10 << 2) + out <= vbr;
  // Else the multiples of 10^k on either side; the nearer if both fit.
  const std::uint64_t t = s + 1;
  const bool uin = vbl + out <= s << 2;
  const bool win = (t << 2) + out <= vbr;
  const std::uint64_t mid = (s + t) << 1;
  const bool nearer_s = uin != win ? uin : vb < mid || (vb == mid && (s & 1) == 0);
  // Every candidate is worked out and one is picked by selects: which one
  // applies is as good as random from one value to the next, and a
  // mispredicted branch costs more than the little arithmetic it would skip.
  const std::uint64_t shorter = upin ? sp10 : tp10;
  const std::uint64_t nearest = nearer_s ? s : t;
  return {upin != wpin ? shorter : nearest, k};
}

// Exact powers of ten as doubles (every one up to 10^22 is).
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The shortest digits of a finite a > 0 when it is a short decimal, with at
// most 15 significant digits (what a layout or a hand types: 1234.56, 0.25):
// one multiply, one rounding and one division instead of the interval
// search. Returns false, leaving `out` alone, for every other value.
//
// a is scaled by an exact 10^k so that a * 10^k <= 10^15, and rounded to the
// whole number m. If a's shortest decimal D has at most 15 digits within
// that scale, m is D * 10^k: a is within 2^-53 of D relatively, so the
// product is within 0.2 of it. m / 10^k is correctly rounded (both exact),
// so it equals a exactly when the decimal m * 10^-k reads back as a. And a
// decimal of at most 15 digits that reads back as a is its shortest: two
// such decimals lie at least 10^-15 apart relatively, more than the 2^-52
// width of a's rounding interval, so no other one (shorter or as short)
// fits in it.
inline bool short_decimal_parts(double a, DecimalParts& out) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(a);
  // a < 2^(e + 1), with e the unbiased binary exponent of a normal a.
  const int e = static_cast<int>(bits >> 52) - 1023;
  // 10^k * 2^(e + 1) <= 10^15; zero and subnormals fall out of [0, 22].
  const int k = 14 - floor_log10_pow2(e + 1);
  if (static_cast<unsigned>(k) > 22) return false;
  const double scale = kExactPow10[k];
  // Round to whole by the 2^52 trick: below 2^52 the sum has no fraction
  // bits, so it rounds to nearest, and the difference is exact.
  constexpr double kRound = 4503599627370496.0;
  const double m = (a * scale + kRound) - kRound;
  if (m / scale != a) return false;
  out = {static_cast<std::uint64_t>(m), -k};
  return true;
}

// shortest_parts, inline for the number writers.
template <class F>
inline DecimalParts shortest_parts_inline(F v) noexcept {
  using B = Binary<F>;
  using Bits = typename FloatLayout<F>::Bits;
  const auto bits = std::bit_cast<Bits>(v);
  const std::uint64_t fraction = bits & B::kFractionMask;
  const int biased = static_cast<int>(bits >> (B::kPrecision - 1)) & B::kExponentMask;
  // Zero, and by the same token the non-finite values.
  if (biased == B::kExponentMask || (biased == 0 && fraction == 0)) return {};
  if (biased == 0) {
    const Decimal d = to_decimal<F>(B::kQMin, fraction);
    return {d.f, d.e};
  }
  const int q = B::kQMin - 1 + biased;
  const std::uint64_t c = B::kCMin | fraction;
  if (q < 0 && -q < B::kPrecision) {
    // A whole number below 2^(precision - 1): its own digits are the
    // shortest, since the gap between neighbours is below one.
    const std::uint64_t whole = c >> -q;
    if (whole << -q == c) return {whole, 0};
  }
  const Decimal d = to_decimal<F>(q, c);
  return {d.f, d.e};
}

}  // namespace sketvane::base::detail
