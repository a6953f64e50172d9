#include "render/box_means_p.hpp"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <vector>

namespace sketvane::render {
namespace {

// What the vector steps leave over, one value at a time.
void integer_tail(std::uint8_t* dst, std::uint16_t* acc, std::size_t i, std::size_t span,
                  BoxReciprocal reciprocal, const std::uint8_t* entering, const std::uint8_t* leaving) {
  for (; i < span; ++i) {
    const std::uint16_t a = acc[i];
    dst[i] = integer_box_mean(a, reciprocal);
    if (entering) acc[i] = static_cast<std::uint16_t>(a + entering[i] - leaving[i]);
  }
}

// Each vector unit's step is written out for it: the compiler makes no
// high-half products of its own vector loops, and a body shared through a
// template could not call another unit's instructions. Both give the same
// bytes as integer_tail. A processor with neither takes the float means.

// Sixteen bytes widened to 16-bit lanes (a lambda would not take the
// function's vector unit).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i widened_avx2(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Thirty-two values a step, then sixteen, which leaves at most 12 over
// (spans are whole pixels) for the narrow pieces of columns that the
// pool's threads take.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void integer_row_avx2(
    std::uint8_t* dst, std::uint16_t* acc, std::size_t span, BoxReciprocal reciprocal,
    const std::uint8_t* entering, const std::uint8_t* leaving) {
  const __m256i m = _mm256_set1_epi16(static_cast<short>(reciprocal.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  std::size_t i = 0;
  for (; i + 32 <= span; i += 32) {
    auto* sums = reinterpret_cast<__m256i*>(acc + i);
    const __m256i a0 = _mm256_loadu_si256(sums), a1 = _mm256_loadu_si256(sums + 1);
    const __m256i q0 = _mm256_srl_epi16(_mm256_mulhi_epu16(a0, m), shift);
    const __m256i q1 = _mm256_srl_epi16(_mm256_mulhi_epu16(a1, m), shift);
    // The pack interleaves the halves of the two; the permute puts them back.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(q0, q1), 0xD8));
    if (!entering) continue;
    _mm256_storeu_si256(
        sums, _mm256_sub_epi16(_mm256_add_epi16(a0, widened_avx2(entering + i)), widened_avx2(leaving + i)));
    _mm256_storeu_si256(sums + 1, _mm256_sub_epi16(_mm256_add_epi16(a1, widened_avx2(entering + i + 16)),
                                                   widened_avx2(leaving + i + 16)));
  }
  if (i + 16 <= span) {
    auto* sums = reinterpret_cast<__m256i*>(acc + i);
    const __m256i a = _mm256_loadu_si256(sums);
    const __m256i q = _mm256_srl_epi16(_mm256_mulhi_epu16(a, m), shift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0xD8)));
    if (entering)
      _mm256_storeu_si256(
          sums, _mm256_sub_epi16(_mm256_add_epi16(a, widened_avx2(entering + i)), widened_avx2(leaving + i)));
    i += 16;
  }
  integer_tail(dst, acc, i, span, reciprocal, entering, leaving);
}

[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i widened_avx512(
    const std::uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// Sixty-four values a step, their means packed in one shuffle and put in
// order in another into one whole store (a masked store of bytes straight
// from the 16-bit lanes stalled the step, as in the passes along the
// rows); masked loads and stores take the values past the last whole step,
// which matters for the narrow pieces of columns that the pool's threads
// take.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void integer_row_avx512(
    std::uint8_t* dst, std::uint16_t* acc, std::size_t span, BoxReciprocal reciprocal,
    const std::uint8_t* entering, const std::uint8_t* leaving) {
  const __m512i m = _mm512_set1_epi16(static_cast<short>(reciprocal.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  std::size_t i = 0;
  for (; i + 64 <= span; i += 64) {
    const __m512i a0 = _mm512_loadu_si512(acc + i), a1 = _mm512_loadu_si512(acc + i + 32);
    const __m512i q0 = _mm512_srl_epi16(_mm512_mulhi_epu16(a0, m), shift);
    const __m512i q1 = _mm512_srl_epi16(_mm512_mulhi_epu16(a1, m), shift);
    _mm512_storeu_si512(dst + i, _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(q0, q1)));
    if (!entering) continue;
    _mm512_storeu_si512(acc + i, _mm512_sub_epi16(_mm512_add_epi16(a0, widened_avx512(entering + i)),
                                                  widened_avx512(leaving + i)));
    _mm512_storeu_si512(acc + i + 32,
                        _mm512_sub_epi16(_mm512_add_epi16(a1, widened_avx512(entering + i + 32)),
                                         widened_avx512(leaving + i + 32)));
  }
  for (; i < span; i += 32) {
    const __mmask32 k = span - i >= 32 ? ~__mmask32{0} : (__mmask32{1} << (span - i)) - 1;
    const __m512i a = _mm512_maskz_loadu_epi16(k, acc + i);
    _mm256_mask_storeu_epi8(dst + i, k,
                            _mm512_maskz_cvtepi16_epi8(k, _mm512_srl_epi16(_mm512_mulhi_epu16(a, m), shift)));
    if (!entering) continue;
    const __m512i e = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(k, entering + i));
    const __m512i l = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(k, leaving + i));
    _mm512_mask_storeu_epi16(acc + i, k, _mm512_sub_epi16(_mm512_add_epi16(a, e), l));
  }
}

// The rows of a pass, each unit's step inlined into its own loop: a row of
// a block turned into columns is a few hundred bytes, where a call per row
// would cost a fair part of the row's work.
__attribute__((target("avx2"))) void integer_rows_avx2(const SlidingRows& rows, std::size_t span,
                                                       BoxReciprocal reciprocal, std::uint16_t* acc) {
  for (std::size_t y = rows.first; y < rows.last; ++y)
    integer_row_avx2(rows.written(y), acc, span, reciprocal, rows.entering(y), rows.leaving(y));
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void integer_rows_avx512(const SlidingRows& rows,
                                                                              std::size_t span,
                                                                              BoxReciprocal reciprocal,
                                                                              std::uint16_t* acc) {
  for (std::size_t y = rows.first; y < rows.last; ++y)
    integer_row_avx512(rows.written(y), acc, span, reciprocal, rows.entering(y), rows.leaving(y));
}

// The passes along the rows. Each pass's window sums are differences of
// the running totals of what it reads, channel by channel in 16-bit lanes
// (which wrap: a window's sum is below 2^16 for a radius up to 127, so the
// wrapping cancels), a pixel's four to one 64-bit slot. A pass's means go
// straight into the next pass's totals in registers, and only the last
// pass's means are packed to bytes.

// A pass's window sums are the totals `width` = 2r + 1 apart; its means
// come from the reciprocal, or for a radius of 0 are the sums themselves.
struct WindowMeans {
  std::size_t width = 1;
  BoxReciprocal reciprocal;
  bool copy = true;
};

WindowMeans window_means(std::uint32_t r) {
  if (r == 0) return {};
  return {2 * std::size_t{r} + 1, box_reciprocal(r), false};
}

// Totals past the last output that the vector steps read or write: the
// windows of the last vector of 16 pixels and its leading zeros.
constexpr std::size_t kTotalsPadding = 2 * kLargestNarrowRadius + 40;

// Each unit's steps over a row, each one call (a row is hundreds of
// pixels): the running totals of `count` pixels from `in` stored from
// `totals`; those of the means of `count` windows of `from` stored from
// `to`; and those means as bytes at `out`. The steps read and write up to
// a vector past `count`: the lanes past it are never read back as
// anything but lanes past the next pass's outputs.
struct RowKernels {
  void (*scan_bytes)(const std::uint8_t* in, std::size_t count, std::uint64_t* totals);
  void (*scan_means)(const std::uint64_t* from, std::size_t count, const WindowMeans& means,
                     std::uint64_t* to);
  void (*store_means)(const std::uint64_t* from, std::size_t count, const WindowMeans& means,
                      std::uint8_t* out);
};

// Eight pixels' totals from their values: within the vector by three
// shifted additions, then the carry of the vectors before, which takes one
// addition a vector because the vector's own total is spread off the chain.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i totals_avx512(
    __m512i v, __m512i& carry) {
  const __m512i zero = _mm512_setzero_si512();
  v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 7));
  v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 6));
  v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 4));
  const __m512i totals = _mm512_add_epi16(v, carry);
  carry = _mm512_add_epi16(carry, _mm512_maskz_permutexvar_epi64(0xFF, _mm512_set1_epi64(7), v));
  return totals;
}

// A pass's means in one unit's lanes, set up once a row (in locals: a
// store of totals could otherwise alias the pass's fields).
struct MeansAvx512 {
  std::size_t width;
  __m512i bias;
  __m512i multiplier;
  __m128i shift;
  bool copy;
};

[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) MeansAvx512 in_avx512(
    const WindowMeans& means) {
  return {means.width, _mm512_set1_epi16(means.reciprocal.bias),
          _mm512_set1_epi16(static_cast<short>(means.reciprocal.multiplier)),
          _mm_cvtsi32_si128(means.reciprocal.shift), means.copy};
}

[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i means_avx512(
    const std::uint64_t* totals, const MeansAvx512& means) {
  const __m512i sums = _mm512_sub_epi16(_mm512_loadu_si512(totals + means.width), _mm512_loadu_si512(totals));
  if (means.copy) return sums;
  return _mm512_srl_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(sums, means.bias), means.multiplier),
                          means.shift);
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void scan_bytes_avx512(const std::uint8_t* in,
                                                                            std::size_t count,
                                                                            std::uint64_t* totals) {
  __m512i carry = _mm512_setzero_si512();
  std::size_t j = 0;
  for (; j + 8 <= count; j += 8)
    _mm512_storeu_si512(totals + j, totals_avx512(widened_avx512(in + j * 4), carry));
  if (j == count) return;
  const __mmask32 k = (__mmask32{1} << ((count - j) * 4)) - 1;
  _mm512_storeu_si512(totals + j,
                      totals_avx512(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(k, in + j * 4)), carry));
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void scan_means_avx512(const std::uint64_t* from,
                                                                            std::size_t count,
                                                                            const WindowMeans& pass,
                                                                            std::uint64_t* to) {
  const MeansAvx512 means = in_avx512(pass);
  __m512i carry = _mm512_setzero_si512();
  for (std::size_t x = 0; x < count; x += 8)
    _mm512_storeu_si512(to + x, totals_avx512(means_avx512(from + x, means), carry));
}

// Sixteen pixels a step, packed in one shuffle and put in order in
// another, stored whole but for the last (a masked store of bytes straight
// from the 16-bit lanes stalled the step).
__attribute__((target("avx512f,avx512bw,avx512vl"))) void store_means_avx512(const std::uint64_t* from,
                                                                             std::size_t count,
                                                                             const WindowMeans& pass,
                                                                             std::uint8_t* out) {
  const MeansAvx512 means = in_avx512(pass);
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  for (std::size_t x = 0; x < count; x += 16) {
    const __m512i bytes = _mm512_maskz_permutexvar_epi64(
        0xFF, order, _mm512_packus_epi16(means_avx512(from + x, means), means_avx512(from + x + 8, means)));
    if (count - x >= 16) {
      _mm512_storeu_si512(out + x * 4, bytes);
      continue;
    }
    _mm512_mask_storeu_epi8(out + x * 4, (__mmask64{1} << ((count - x) * 4)) - 1, bytes);
  }
}

constexpr RowKernels kAvx512Rows{scan_bytes_avx512, scan_means_avx512, store_means_avx512};

// The first `left` of eight 32-bit lanes (a pixel each) set, for the
// masked loads and stores of a row's last pixels.
alignas(32) constexpr std::int32_t kLaneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i first_lanes_avx2(std::size_t left) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLaneMasks + 8 - left));
}

// Four pixels' totals from their values: a shift within each half, then
// the lower half's total added to the upper half, then the carry as in
// totals_avx512.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i totals_avx2(__m256i v, __m256i& carry) {
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
  const __m256i halves = _mm256_shuffle_epi32(v, 0xEE);
  v = _mm256_add_epi16(v, _mm256_permute2x128_si256(halves, halves, 0x08));
  const __m256i totals = _mm256_add_epi16(v, carry);
  carry = _mm256_add_epi16(carry, _mm256_permute4x64_epi64(v, 0xFF));
  return totals;
}

struct MeansAvx2 {
  std::size_t width;
  __m256i bias;
  __m256i multiplier;
  __m128i shift;
  bool copy;
};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) MeansAvx2 in_avx2(const WindowMeans& means) {
  return {means.width, _mm256_set1_epi16(means.reciprocal.bias),
          _mm256_set1_epi16(static_cast<short>(means.reciprocal.multiplier)),
          _mm_cvtsi32_si128(means.reciprocal.shift), means.copy};
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i means_avx2(const std::uint64_t* totals,
                                                                                 const MeansAvx2& means) {
  const __m256i sums =
      _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(totals + means.width)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(totals)));
  if (means.copy) return sums;
  return _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(sums, means.bias), means.multiplier),
                          means.shift);
}

__attribute__((target("avx2"))) void scan_bytes_avx2(const std::uint8_t* in, std::size_t count,
                                                     std::uint64_t* totals) {
  __m256i carry = _mm256_setzero_si256();
  std::size_t j = 0;
  for (; j + 4 <= count; j += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j), totals_avx2(widened_avx2(in + j * 4), carry));
  if (j == count) return;
  const __m128i last = _mm_maskload_epi32(reinterpret_cast<const int*>(in + j * 4),
                                          _mm256_castsi256_si128(first_lanes_avx2(count - j)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j), totals_avx2(_mm256_cvtepu8_epi16(last), carry));
}

__attribute__((target("avx2"))) void scan_means_avx2(const std::uint64_t* from, std::size_t count,
                                                     const WindowMeans& pass, std::uint64_t* to) {
  const MeansAvx2 means = in_avx2(pass);
  __m256i carry = _mm256_setzero_si256();
  for (std::size_t x = 0; x < count; x += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), totals_avx2(means_avx2(from + x, means), carry));
}

// Eight pixels a step, put back in order after the pack as in
// integer_row_avx2; the last pixels in a masked store of whole pixels.
__attribute__((target("avx2"))) void store_means_avx2(const std::uint64_t* from, std::size_t count,
                                                      const WindowMeans& pass, std::uint8_t* out) {
  const MeansAvx2 means = in_avx2(pass);
  for (std::size_t x = 0; x < count; x += 8) {
    const __m256i bytes = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(means_avx2(from + x, means), means_avx2(from + x + 4, means)), 0xD8);
    if (count - x >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), bytes);
      continue;
    }
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out + x * 4), first_lanes_avx2(count - x), bytes);
  }
}

constexpr RowKernels kAvx2Rows{scan_bytes_avx2, scan_means_avx2, store_means_avx2};

// After a scan of `count` totals from t = lead + 1: totals[t] is the total
// of what the pass reads up to its pixel lo − r + t (exclusive), so t = 0 …
// lead, before the first pixel read, are 0, and past the last pixel read
// the whole total stays, up to `end`, the last t that the means read.
void settle_totals(std::uint64_t* totals, std::size_t lead, std::size_t count, std::size_t end) {
  for (std::size_t t = 0; t <= lead; ++t) totals[t] = 0;
  const std::uint64_t whole = totals[lead + count];
  for (std::size_t t = lead + 1 + count; t <= end; ++t) totals[t] = whole;
}

// One row's three passes, the totals in `one` and `two` by turns.
void row_passes(const RowKernels& kernels, const std::uint8_t* in, std::size_t n,
                const std::array<RowPass, 3>& passes, const std::array<WindowMeans, 3>& means,
                std::uint8_t* out, std::uint64_t* one, std::uint64_t* two) {
  // The first pass reads the row's pixels within its radius of its outputs;
  // each pass after reads exactly the outputs of the one before.
  std::size_t read_lo = passes[0].lo > passes[0].r ? passes[0].lo - passes[0].r : 0;
  std::size_t read_hi = std::min(n, passes[0].hi + passes[0].r);
  for (std::size_t p = 0; p < 3; ++p) {
    const RowPass& pass = passes[p];
    const std::size_t lead = read_lo + pass.r - pass.lo;
    if (p == 0)
      kernels.scan_bytes(in + read_lo * 4, read_hi - read_lo, one + lead + 1);
    else
      kernels.scan_means(two, read_hi - read_lo, means[p - 1], one + lead + 1);
    settle_totals(one, lead, read_hi - read_lo, pass.hi - pass.lo + 2 * std::size_t{pass.r});
    read_lo = pass.lo;
    read_hi = pass.hi;
    std::swap(one, two);
  }
  kernels.store_means(two, passes[2].hi - passes[2].lo, means[2], out);
}

}  // namespace

bool runs_box_means(BoxMeans means) {
  switch (means) {
    case BoxMeans::Float:
      return true;
    case BoxMeans::IntegerAvx2:
      return __builtin_cpu_supports("avx2");
    case BoxMeans::IntegerAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
}

BoxMeans fastest_box_means() {
  static const BoxMeans fastest = runs_box_means(BoxMeans::IntegerAvx512) ? BoxMeans::IntegerAvx512
                                  : runs_box_means(BoxMeans::IntegerAvx2) ? BoxMeans::IntegerAvx2
                                                                          : BoxMeans::Float;
  return fastest;
}

void integer_box_rows(BoxMeans means, const SlidingRows& rows, std::size_t span, BoxReciprocal reciprocal,
                      std::uint16_t* acc) {
  switch (means) {
    case BoxMeans::IntegerAvx512:
      integer_rows_avx512(rows, span, reciprocal, acc);
      return;
    case BoxMeans::IntegerAvx2:
    case BoxMeans::Float:
      integer_rows_avx2(rows, span, reciprocal, acc);
      return;
  }
}

}  // namespace sketvane::render

namespace sketvane::render {

void box_row_passes(BoxMeans means, const std::uint8_t* rows, std::size_t stride, std::size_t count,
                    std::size_t n, const std::array<RowPass, 3>& passes, std::uint8_t* out,
                    std::size_t out_stride) {
  const RowKernels& kernels = means == BoxMeans::IntegerAvx512 ? kAvx512Rows : kAvx2Rows;
  const std::array<WindowMeans, 3> windows = {window_means(passes[0].r), window_means(passes[1].r),
                                              window_means(passes[2].r)};
  // A piece waits for nothing on the pool, so no other piece takes the
  // thread's store meanwhile; stores over 16 MiB are not kept.
  thread_local std::vector<std::uint64_t> store;
  const std::size_t size = n + kTotalsPadding;
  store.resize(2 * size);
  for (std::size_t y = 0; y < count; ++y)
    row_passes(kernels, rows + y * stride, n, passes, windows, out + y * out_stride, store.data(),
               store.data() + size);
  if (store.capacity() * sizeof(std::uint64_t) > (std::size_t{16} << 20)) store = {};
}

}  // namespace sketvane::render
