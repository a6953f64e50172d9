#include "render/box_means_p.hpp"

#include <immintrin.h>

#include <algorithm>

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

// Masked loads and stores take the values past the last whole vector in
// the same step, which matters for the narrow pieces of columns that the
// pool's threads take.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void integer_row_avx512(
    std::uint8_t* dst, std::uint16_t* acc, std::size_t span, BoxReciprocal reciprocal,
    const std::uint8_t* entering, const std::uint8_t* leaving) {
  const __m512i m = _mm512_set1_epi16(static_cast<short>(reciprocal.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  for (std::size_t i = 0; i < span; i += 32) {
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

// The running totals of a row's pixels, channel by channel in 16-bit lanes
// (which wrap: a window's sum is a difference of two totals, below 2^16
// for a radius up to 127, so the wrapping cancels), eight pixels a vector:
// within the vector by three shifted additions, then the carry of the
// vector before.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void running_totals_avx512(
    const std::uint8_t* in, std::size_t count, std::uint64_t* totals, __m512i& carry) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i last = _mm512_set1_epi64(7);
  for (std::size_t j = 0; j < count; j += 8) {
    const std::size_t left = count - j;
    const __mmask32 k = left >= 8 ? ~__mmask32{0} : (__mmask32{1} << (left * 4)) - 1;
    __m512i v = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(k, in + j * 4));
    v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 7));
    v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 6));
    v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 4));
    // The carry takes one addition a vector: the vector's own total is
    // spread off that chain.
    _mm512_storeu_si512(totals + j, _mm512_add_epi16(v, carry));
    carry = _mm512_add_epi16(carry, _mm512_maskz_permutexvar_epi64(0xFF, last, v));
  }
}

// The means of eight pixels' windows from the totals at their starts and
// `width` further on.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i
window_means_avx512(const std::uint64_t* totals, std::size_t width, __m512i m, __m512i bias, __m128i shift) {
  const __m512i sums = _mm512_sub_epi16(_mm512_loadu_si512(totals + width), _mm512_loadu_si512(totals));
  return _mm512_srl_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(sums, bias), m), shift);
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void integer_row_pass_avx512(
    const std::uint8_t* in, std::size_t n, std::size_t out_lo, std::size_t out_hi, std::size_t r,
    BoxReciprocal reciprocal, std::uint8_t* out, std::uint64_t* totals) {
  // totals[t] is the total of the pixels s0 … j − 1 for j = out_lo − r + t
  // held to s0 … s1, the pixels the outputs read: those outside the row
  // count as 0, and the row's others lie in no window.
  const std::size_t s0 = out_lo > r ? out_lo - r : 0;
  const std::size_t s1 = std::min(n, out_hi + r);
  const std::size_t lead = s0 + r - out_lo;             // t of s0
  const std::size_t end = out_hi - out_lo + 2 * r + 1;  // the last t read
  for (std::size_t t = 0; t <= lead; ++t) totals[t] = 0;
  __m512i carry = _mm512_setzero_si512();
  running_totals_avx512(in + s0 * 4, s1 - s0, totals + lead + 1, carry);
  // Past the row's end the total stays; the scan's last vector already
  // wrote some of these.
  const std::uint64_t whole = totals[lead + (s1 - s0)];
  for (std::size_t t = lead + 1 + (s1 - s0); t <= end; ++t) totals[t] = whole;
  const __m512i m = _mm512_set1_epi16(static_cast<short>(reciprocal.multiplier));
  const __m512i bias = _mm512_set1_epi16(reciprocal.bias);
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  const std::size_t width = 2 * r + 1;
  // Sixteen pixels a step, packed in one shuffle and put in order in
  // another, stored whole but for the last.
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);

  const std::size_t outputs = out_hi - out_lo;
  for (std::size_t x = 0; x < outputs; x += 16) {
    const __m512i bytes = _mm512_maskz_permutexvar_epi64(
        0xFF, order,
        _mm512_packus_epi16(window_means_avx512(totals + x, width, m, bias, shift),
                            window_means_avx512(totals + x + 8, width, m, bias, shift)));
    if (outputs - x >= 16) {
      _mm512_storeu_si512(out + x * 4, bytes);
      continue;
    }
    _mm512_mask_storeu_epi8(out + x * 4, (__mmask64{1} << ((outputs - x) * 4)) - 1, bytes);
  }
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

std::size_t row_pass_totals(std::size_t outputs, std::size_t r) { return outputs + 2 * r + 2 + 16; }

void integer_row_pass(const std::uint8_t* in, std::size_t n, std::size_t out_lo, std::size_t out_hi,
                      std::size_t r, BoxReciprocal reciprocal, std::uint8_t* out, std::uint64_t* totals) {
  integer_row_pass_avx512(in, n, out_lo, out_hi, r, reciprocal, out, totals);
}

}  // namespace sketvane::render
