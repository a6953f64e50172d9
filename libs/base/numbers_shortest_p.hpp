#pragma once

// Internal to base: the shortest-digits conversion behind shortest_parts and
// shortest_decimal, in a header so the JSON number writer can inline it.

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "base/numbers.hpp"

namespace sketvane::base::detail {

// Floats take their shortest round-trip digits by the Schubfach method (R.
// Giulietti, "The Schubfach way to render doubles"), doubles by the
// one-multiply search further below. A finite value is c * 2^q. Its rounding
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

// Shortest round-trip digits of a double with one wide multiply in the
// usual case, after J. Jeon's method ("Dragonbox: a new floating-point
// binary-to-decimal conversion algorithm"). A finite double is fc * 2^e; its
// rounding interval is (fc -+ 1/2) * 2^e, closed when fc is even. Scaled by
// 10^j with j = 2 - floor(e * log10(2)), the interval's width delta lies in
// [100, 1000), so its upper end z holds the answer's leading digits: the
// multiple of 1000 just below z when one lies inside (the answer is then
// that one, being the only number of so few digits there), else the
// multiple of 100 nearest the value. The products are taken with a 128-bit
// upper approximation of 10^j, wide enough that the few cases where an
// exact answer depends on bits it lacks are recognised and settled apart
// (the parity and integer checks below).

// phi(j), 10^j scaled to [2^127, 2^128) and rounded up.
inline constexpr int kPow10WideMinJ = -292;
inline constexpr Pow10Approx kPow10Wide[] = {
#include "base/numbers_pow10_wide.inc"
};
inline constexpr int kPow10WideMaxJ = kPow10WideMinJ + static_cast<int>(std::size(kPow10Wide)) - 1;
static_assert(kPow10WideMaxJ == 326);

// The upper 128 bits of the 192-bit product x * g, as {high, low}.
inline Pow10Approx mul_upper128(std::uint64_t x, Pow10Approx g) noexcept {
  const U128 hi = static_cast<U128>(x) * g.hi;
  const U128 r = hi + static_cast<std::uint64_t>((static_cast<U128>(x) * g.lo) >> 64);
  return {static_cast<std::uint64_t>(r >> 64), static_cast<std::uint64_t>(r)};
}

// The upper 64 bits of the 192-bit product x * g: mul_upper128's high
// word, its carry taken by a compare (a 128-bit add is compiled through
// memory here).
inline std::uint64_t mul_upper64(std::uint64_t x, Pow10Approx g) noexcept {
  const U128 hi = static_cast<U128>(x) * g.hi;
  const auto carry_in = static_cast<std::uint64_t>((static_cast<U128>(x) * g.lo) >> 64);
  const std::uint64_t low = static_cast<std::uint64_t>(hi) + carry_in;
  return static_cast<std::uint64_t>(hi >> 64) + static_cast<std::uint64_t>(low < carry_in);
}

// The lower 128 bits of the 192-bit product x * g, as {high, low}.
inline Pow10Approx mul_lower128(std::uint64_t x, Pow10Approx g) noexcept {
  const std::uint64_t hi = x * g.hi;
  const U128 lo = static_cast<U128>(x) * g.lo;
  return {hi + static_cast<std::uint64_t>(lo >> 64), static_cast<std::uint64_t>(lo)};
}

// The power of two of 2^e * 10^j within the scale of phi(j), plus e: the
// shift that puts the scaled value's units where the products need them.
constexpr int wide_beta(int e, int j) noexcept { return e + floor_log2_pow10(j); }

// Whether the value 2f * 2^(e-1) * 10^j is odd in its whole part, and
// whether it is whole, read from the low bits of 2f * phi(j).
struct ParityResult {
  bool parity;
  bool is_integer;
};
inline ParityResult wide_parity(std::uint64_t two_f, Pow10Approx g, int beta) noexcept {
  const Pow10Approx r = mul_lower128(two_f, g);
  return {((r.hi >> (64 - beta)) & 1) != 0, ((r.hi << beta) | (r.lo >> (64 - beta))) == 0};
}

// The range of beta over every exponent of a double, normal and subnormal,
// for both interval shapes: every shift below stays within a word.
inline constexpr bool kWideBetaInRange = [] {
  auto fits = [](int j, int beta, int least) {
    return j >= kPow10WideMinJ && j <= kPow10WideMaxJ && beta >= least && beta <= 10;
  };
  for (int e = -1074; e <= 971; ++e) {
    const int j = 2 - floor_log10_pow2(e);
    const int js = -floor_log10_three_quarters_pow2(e);
    if (!fits(j, wide_beta(e, j), 1) || !fits(js, wide_beta(e, js), 0)) return false;
  }
  return true;
}();
static_assert(kWideBetaInRange);

// Per binary exponent e of a double (indexed by e + 1075, as the biased
// exponent of a normal value), the entry of phi(j) with j = 2 - floor(e *
// log10(2)) and beta: two loads in place of a chain of multiplies.
struct WideScale {
  std::uint16_t index;  // j - kPow10WideMinJ
  std::uint8_t beta;
};
inline constexpr auto kWideScales = [] {
  std::array<WideScale, 2047> t{};
  for (int b = 1; b < 2047; ++b) {
    const int e = b - 1075;
    const int j = 2 - floor_log10_pow2(e);
    t[static_cast<std::size_t>(b)] = {static_cast<std::uint16_t>(j - kPow10WideMinJ),
                                      static_cast<std::uint8_t>(wide_beta(e, j))};
  }
  return t;
}();

// The shortest decimal of fc * 2^e (fc > 0; 2^52 <= fc < 2^53 unless e is
// the least exponent), as to_decimal<double> gives it but possibly with
// trailing zeros: 15 to 17 digits for a normal value. Every case is settled
// here one by one; to_decimal_wide below takes the usual ones without a
// branch and hands the rest to this.
[[gnu::noinline]] inline Decimal to_decimal_wide_exact(int e, std::uint64_t fc) noexcept {
  constexpr int kKappa = 2;
  constexpr std::uint32_t kBig = 1000;   // 10^(kappa + 1)
  constexpr std::uint32_t kSmall = 100;  // 10^kappa
  const bool even = (fc & 1) == 0;
  if (fc == Binary<double>::kCMin && e != Binary<double>::kQMin) [[unlikely]] {
    // At a power of two the gap below is half the gap above; the interval
    // is closed (fc is even).
    const int j = -floor_log10_three_quarters_pow2(e);
    const int beta = wide_beta(e, j);
    const std::uint64_t g = kPow10Wide[j - kPow10WideMinJ].hi;
    std::uint64_t xi = (g - (g >> 54)) >> (11 - beta);
    const std::uint64_t zi = (g + (g >> 53)) >> (11 - beta);
    // The lower end is whole only for e in [2, 3]; else it lies outside
    // the whole numbers counted from it.
    if (e < 2 || e > 3) ++xi;
    const std::uint64_t shorter = zi / 10;
    if (shorter * 10 >= xi) return {shorter, -j + 1};
    // The value itself, rounded to whole; a tie (which happens only at
    // e = -77) goes to the even neighbour.
    std::uint64_t f = ((g >> (10 - beta)) + 1) / 2;
    if ((f & 1) != 0 && e == -77) {
      --f;
    } else if (f < xi) {
      ++f;
    }
    return {f, -j};
  }
  const int j = kKappa - floor_log10_pow2(e);
  const int beta = wide_beta(e, j);
  const Pow10Approx g = kPow10Wide[j - kPow10WideMinJ];
  const auto delta = static_cast<std::uint32_t>(g.hi >> (63 - beta));
  const Pow10Approx z = mul_upper128((2 * fc + 1) << beta, g);
  const std::uint64_t zi = z.hi;
  const bool z_is_integer = z.lo == 0;
  std::uint64_t f = zi / kBig;
  auto r = static_cast<std::uint32_t>(zi - kBig * f);
  if (r < delta) {
    // The multiple of 1000 below z lies inside, unless it is z itself on
    // an open end.
    if (r != 0 || !z_is_integer || even) return {f, -j + kKappa + 1};
    --f;
    r = kBig;
  } else if (r == delta) [[unlikely]] {
    // On the lower end: inside when the end is not a whole number past it
    // or is that number on a closed end.
    const ParityResult x = wide_parity(2 * fc - 1, g, beta);
    if (x.parity || (x.is_integer && even)) return {f, -j + kKappa + 1};
  }
  // The multiple of 100 nearest the value: z less half the width, rounded.
  f *= 10;
  std::uint32_t dist = r - delta / 2 + kSmall / 2;
  const bool approx_y_parity = ((dist ^ (kSmall / 2)) & 1) != 0;
  const bool divisible = dist % kSmall == 0;
  dist /= kSmall;
  f += dist;
  if (divisible) [[unlikely]] {
    // The value lies at the halfway mark or just below it; its exact
    // parity and wholeness tell which, and a tie goes to even.
    const ParityResult y = wide_parity(2 * fc, g, beta);
    if (y.parity != approx_y_parity) {
      --f;
    } else if ((f & 1) != 0 && y.is_integer) {
      --f;
    }
  }
  return {f, -j + kKappa};
}

// The usual answer for a normal value that is not a power of two: the
// multiple of 1000 below z when it lies strictly inside, else the multiple
// of 100 nearest the value. Both are worked out and one is picked by a
// mask: which applies is as good as random from one value to the next, and
// a mispredicted branch costs more than the arithmetic. `settled` is false
// for the few values this cannot answer (an end of the interval exactly
// met, a value near halfway between two multiples of 100), which
// to_decimal_wide_exact must.
//
// The second answer is the first with one more digit, so both are given as
// `lead`, the digits of z / 1000 (15 or 16 of them), times 10^e, followed
// when not `big` by the digit `last`: lead * 10 + last times 10^(e - 1).
struct WideCandidate {
  std::uint64_t lead;
  std::uint32_t last;  // 0 when `big`
  int e;
  bool big;
  bool settled;
};
inline WideCandidate wide_candidate(int e, std::uint64_t fc) noexcept {
  constexpr std::uint32_t kBig = 1000;
  constexpr std::uint32_t kSmall = 100;
  const WideScale scale = kWideScales[static_cast<std::size_t>(e + 1075)];
  const int beta = scale.beta;
  const Pow10Approx g = kPow10Wide[scale.index];
  const auto delta = static_cast<std::uint32_t>(g.hi >> (63 - beta));
  const std::uint64_t z = mul_upper64((2 * fc + 1) << beta, g);
  const std::uint64_t lead = z / kBig;
  const auto r = static_cast<std::uint32_t>(z - kBig * lead);
  // Read only when r > delta, where it does not wrap; below 1000 then, so
  // one digit.
  const std::uint32_t dist = r - delta / 2 + kSmall / 2;
  const bool big_in = r < delta;
  // Unsettled: z on a multiple of 1000 (an open upper end may exclude
  // it), r on the lower end, or the value near halfway between multiples
  // of 100 when those are the answer. The first test is a little wider
  // than needed (z need not be whole, nor the end open), which the exact
  // search answers too. Bitwise, not short-circuit, and a select by mask
  // below: a conditional here is compiled to a branch.
  const bool unsettled = (r == 0) | (r == delta) | (!big_in & (dist % kSmall == 0));
  const std::uint32_t last = (dist / kSmall) & (static_cast<std::uint32_t>(big_in) - 1);
  return {lead, last, 3 - kPow10WideMinJ - scale.index, big_in, !unsettled};
}

// to_decimal_wide_exact, the usual cases without a branch.
inline Decimal to_decimal_wide(int e, std::uint64_t fc) noexcept {
  if ((fc == Binary<double>::kCMin) & (e != Binary<double>::kQMin)) [[unlikely]] return to_decimal_wide_exact(e, fc);
  const WideCandidate c = wide_candidate(e, fc);
  if (!c.settled) [[unlikely]] return to_decimal_wide_exact(e, fc);
  // lead * 10 + last when not big: with last 0 when big, one select of
  // the scale.
  const std::uint64_t scale = 10 - 9 * static_cast<std::uint64_t>(c.big);
  return {c.lead * scale + c.last, c.e - 1 + static_cast<int>(c.big)};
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
  if constexpr (std::is_same_v<F, double>) {
    const Decimal d = biased == 0 ? to_decimal_wide(B::kQMin, fraction)
                                  : to_decimal_wide(B::kQMin - 1 + biased, B::kCMin | fraction);
    return {d.f, d.e};
  }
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
