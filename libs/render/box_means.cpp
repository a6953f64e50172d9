#include "render/box_means_p.hpp"

#include <immintrin.h>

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
