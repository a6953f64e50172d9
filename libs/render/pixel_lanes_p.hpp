#pragma once
// Private to render: mul255 on sixteen bytes at once, in the baseline
// vector unit, for the steps that scale pixels by a factor per pixel.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "render/pixel_buffer.hpp"

namespace sketvane::render {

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

// Every channel of `count` pixels times the coverage byte of each (one
// byte a pixel), as mul255 does: four pixels at a time.
inline void scale_by_coverage(std::uint8_t* pixels, const std::uint8_t* coverage, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    std::int32_t four;
    __builtin_memcpy(&four, coverage + i, 4);
    __m128i m = _mm_cvtsi32_si128(four);
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);  // each byte four times
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), mul255_lanes(p, m));
  }
  for (; i < count; ++i)
    for (std::size_t c = 0; c < 4; ++c) pixels[i * 4 + c] = mul255(pixels[i * 4 + c], coverage[i]);
}

}  // namespace sketvane::render
