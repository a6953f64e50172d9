#pragma once
// Private to render: mul255 on sixteen bytes at once, in the baseline
// vector unit, for the steps that scale pixels by a factor per pixel, and
// rounded_byte on four doubles at once.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// Whether the processor has 512-bit lanes with their byte and word steps
// and the narrower lanes' forms of them (the loops built for them use all
// three).
inline bool has_wide_lanes() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}

// Whether the processor has 512-bit lanes with their 64-bit integer and
// conversion steps and the narrower lanes' forms of them: the loops that
// work on eight doubles at once use them.
inline bool has_wide_double_lanes() {
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                           __builtin_cpu_supports("avx512vl");
  return wide;
}

// mul255 of each byte of `v` by the byte of `m` beside it: in 16-bit lanes,
// where for t = a × b + 127 of two bytes (t + 1 + (t >> 8)) >> 8 is t / 255
// (it is for every t below 65535).
inline __m128i mul255_lanes(__m128i v, __m128i m) {
  const __m128i zero = _mm_setzero_si128();
  auto half = [](__m128i a, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));  // a × b + 127, plus 1
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_sub_epi16(t, _mm_set1_epi16(1)), 8)), 8);
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(m, zero)),
                          half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(m, zero)));
}

// Four bytes, one a pixel, each spread over its pixel's four channels.
inline __m128i each_byte_four_times(const std::uint8_t* bytes) {
  std::int32_t four;
  __builtin_memcpy(&four, bytes, 4);
  const __m128i m = _mm_cvtsi32_si128(four);
  const __m128i twice = _mm_unpacklo_epi8(m, m);
  return _mm_unpacklo_epi16(twice, twice);
}

// Every channel of `count` pixels times the coverage byte of each (one
// byte a pixel), as mul255 does: four pixels at a time.
inline void scale_by_coverage(std::uint8_t* pixels, const std::uint8_t* coverage, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i m = each_byte_four_times(coverage + i);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), mul255_lanes(p, m));
  }
  for (; i < count; ++i)
    for (std::size_t c = 0; c < 4; ++c) pixels[i * 4 + c] = mul255(pixels[i * 4 + c], coverage[i]);
}

// Each channel of pixel p moved toward pixel q by the weight g of 255, as
// (p × (255 − g) + q × g + 127) / 255, into d: in 16-bit lanes, where the
// sum is at most 255 × 255 + 127 and the division is mul255_lanes's.
inline void blend_pixel_lanes(const std::uint8_t* p, const std::uint8_t* q, std::uint32_t g, std::uint8_t* d) {
  const __m128i zero = _mm_setzero_si128();
  std::int32_t a;
  std::int32_t b;
  __builtin_memcpy(&a, p, 4);
  __builtin_memcpy(&b, q, 4);
  const __m128i pw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero);
  const __m128i qw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero);
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pw, _mm_set1_epi16(static_cast<short>(255 - g))),
                                    _mm_mullo_epi16(qw, _mm_set1_epi16(static_cast<short>(g))));
  const __m128i t = _mm_add_epi16(sum, _mm_set1_epi16(128));  // the sum + 127, plus 1
  const __m128i quotient = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_sub_epi16(t, _mm_set1_epi16(1)), 8)), 8);
  const std::int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(quotient, zero));
  __builtin_memcpy(d, &out, 4);
}

// rounded_byte of the four doubles in `low` (first two) and `high`, as the
// four bytes of the result, first in the lowest: without branches, each
// clamped to 0 … 255 (NaN to 0), its whole part taken, plus one where what
// is left is at least a half.
inline std::uint32_t rounded_byte_lanes(__m128d low, __m128d high) {
  const __m128d zero = _mm_setzero_pd();
  const __m128d top = _mm_set1_pd(255);
  const __m128d half = _mm_set1_pd(0.5);
  auto two = [&](__m128d v) {
    // max gives its second operand for NaN; -0 becomes 0.
    const __m128d c = _mm_min_pd(_mm_max_pd(v, zero), top);
    const __m128i whole = _mm_cvttpd_epi32(c);
    const __m128d rest = _mm_sub_pd(c, _mm_cvtepi32_pd(whole));
    // All ones (−1) in the 64-bit lanes whose rest is at least a half.
    const __m128i up = _mm_castpd_si128(_mm_cmpge_pd(rest, half));
    return _mm_sub_epi32(whole, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 3, 2, 0)));
  };
  const __m128i four = _mm_unpacklo_epi64(two(low), two(high));
  const __m128i words = _mm_packs_epi32(four, four);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

}  // namespace sketvane::render
