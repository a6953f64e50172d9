#include "base/numbers.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace sketvane::base {
namespace {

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

constexpr int kPow10MinK = -324;
constexpr Pow10Approx kPow10[] = {
#include "base/numbers_pow10.inc"
};
constexpr int kPow10MaxK = kPow10MinK + static_cast<int>(std::size(kPow10)) - 1;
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
std::uint64_t scaled_round_to_odd(Pow10Approx g, std::uint64_t cp) noexcept {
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
Decimal to_decimal(int q, std::uint64_t c) noexcept {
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
  if (upin != wpin) return {upin ? sp10 : tp10, k};

  // Else the multiples of 10^k on either side; the nearer if both fit.
  const std::uint64_t t = s + 1;
  const bool uin = vbl + out <= s << 2;
  const bool win = (t << 2) + out <= vbr;
  if (uin != win) return {uin ? s : t, k};
  const std::uint64_t mid = (s + t) << 1;
  return {vb < mid || (vb == mid && (s & 1) == 0) ? s : t, k};
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOfTen[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

int decimal_length(std::uint64_t f) noexcept {
  const int t = ((64 - std::countl_zero(f | 1)) * 1233) >> 12;
  return t + (f >= kPowersOfTen[t] ? 1 : 0);
}

// Writes f * 10^e without its trailing zeros. f has at most 17 digits here.
void put_digits(ShortestDecimal& out, std::uint64_t f, int e) noexcept {
  if (f == 0) {
    out.digits[0] = '0';
    out.count = 1;
    return;
  }
  while (f % 100000000 == 0) {
    f /= 100000000;
    e += 8;
  }
  if (f % 10000 == 0) {
    f /= 10000;
    e += 4;
  }
  if (f % 100 == 0) {
    f /= 100;
    e += 2;
  }
  if (f % 10 == 0) {
    f /= 10;
    e += 1;
  }
  const int n = decimal_length(f);
  out.count = n;
  out.exponent = e + n - 1;
  char* p = out.digits + n;
  if (f >= 100000000) {
    // The low eight digits in 32-bit arithmetic, which is cheaper.
    auto low = static_cast<std::uint32_t>(f % 100000000);
    f /= 100000000;
    for (int i = 0; i < 4; ++i) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (low % 100), 2);
      low /= 100;
    }
  }
  auto rest = static_cast<std::uint32_t>(f);  // below 10^9
  while (rest >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * rest, 2);
  } else {
    *--p = static_cast<char>('0' + rest);
  }
}

template <class F>
ShortestDecimal shortest_decimal_impl(F v) noexcept {
  using B = Binary<F>;
  using Bits = typename FloatLayout<F>::Bits;
  const auto bits = std::bit_cast<Bits>(v);
  ShortestDecimal out;
  out.negative = (bits >> (sizeof(Bits) * 8 - 1)) != 0;
  const std::uint64_t fraction = bits & B::kFractionMask;
  const int biased = static_cast<int>(bits >> (B::kPrecision - 1)) & B::kExponentMask;
  if (biased == B::kExponentMask || (biased == 0 && fraction == 0)) {
    // Zero, and by the same token the non-finite values.
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  if (biased == 0) {
    const Decimal d = to_decimal<F>(B::kQMin, fraction);
    put_digits(out, d.f, d.e);
    return out;
  }
  const int q = B::kQMin - 1 + biased;
  const std::uint64_t c = B::kCMin | fraction;
  if (q < 0 && -q < B::kPrecision) {
    // A whole number below 2^(precision - 1): its own digits are the
    // shortest, since the gap between neighbours is below one.
    const std::uint64_t whole = c >> -q;
    if (whole << -q == c) {
      put_digits(out, whole, 0);
      return out;
    }
  }
  const Decimal d = to_decimal<F>(q, c);
  put_digits(out, d.f, d.e);
  return out;
}

// Scientific form without a precision is the shortest round-trip text:
// "d.ddde+XX", taken apart.
template <class F>
ShortestDecimal reference_impl(F v) noexcept {
  ShortestDecimal out;
  out.negative = std::signbit(v);
  if (v == 0 || !std::isfinite(v)) {
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const char* p = buf;
  while (p < res.ptr && *p != 'e') {
    if (*p != '.') out.digits[out.count++] = *p;
    ++p;
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  if (p < res.ptr) {
    ++p;
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, out.exponent);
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
ShortestDecimal shortest_decimal_reference(double v) noexcept { return reference_impl(v); }
ShortestDecimal shortest_decimal_reference(float v) noexcept { return reference_impl(v); }
std::string shortest_text(double v) { return shortest_text_impl(v); }
std::string shortest_text(float v) { return shortest_text_impl(v); }

}  // namespace sketvane::base
