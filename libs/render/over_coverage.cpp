#include "render/over_coverage_p.hpp"

#include "base/vector_intrinsics.hpp"

#include <algorithm>
#include <cstring>

#include "render/pixel_buffer.hpp"
#include "render/pixel_lanes_p.hpp"

namespace sketvane::render {

namespace {

// pixman's OVER of premultiplied paint through 8-bit coverage, per channel
// d = s·m + d·(255 − a·m) with every product rounded as pixman rounds it,
// (t + (t >> 8)) >> 8 for t = x·y + 128, and the sum saturated.
std::uint32_t unit_product(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace

void over_through_coverage_plain(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest,
                                 std::size_t n, std::uint8_t scale) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t m = mul255(coverage[i], scale);
    if (m == 0) continue;
    std::uint32_t s;
    std::memcpy(&s, paint + i, sizeof s);
    const std::uint32_t a = unit_product(s >> 24, m);
    std::uint8_t* d = dest + 4 * i;
    for (int c = 0; c < 4; ++c)
      d[c] = static_cast<std::uint8_t>(
          std::min<std::uint32_t>(unit_product((s >> (8 * c)) & 0xFF, m) + unit_product(d[c], 255 - a), 255));
  }
}

namespace {

// Eight pixels at a time, in pixman's own steps: products of 16-bit lanes
// rounded by (t · 257) >> 16, which is (t + (t >> 8)) >> 8 for t < 65536.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i unit_products_avx2(__m256i x, __m256i y) {
  return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80)),
                            _mm256_set1_epi16(0x101));
}

// 255 less each pixel's alpha, in all four of its 16-bit lanes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i alphas_left_avx2(__m256i x) {
  const __m256i a =
      _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_sub_epi16(_mm256_set1_epi16(0xFF), a);
}

// Eight coverage bytes each times `scale`, rounded as mul255 (and pixman)
// round: the opacity of a picture drawn through a mask, taken in the same
// pass as the blend instead of a scaled copy of the mask first.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) std::uint64_t scaled_coverage_avx2(std::uint64_t m8,
                                                                                               __m128i scale) {
  const __m128i m = _mm_cvtepu8_epi16(_mm_cvtsi64_si128(static_cast<long long>(m8)));
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(m, scale), _mm_set1_epi16(0x80));
  const __m128i p = _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(p, p)));
}

// Eight pixels, with their eight coverage bytes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void over_eight_avx2(const std::uint32_t* paint,
                                                                                   std::uint64_t m8,
                                                                                   std::uint8_t* dest) {
  if (m8 == 0) return;
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(paint));
  // Clear paint leaves the destination as it is.
  if (_mm256_testz_si256(s, s)) return;
  auto* at = reinterpret_cast<__m256i*>(dest);
  if (m8 == ~std::uint64_t{0} &&
      _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, opaque), opaque)) == -1) {
    _mm256_storeu_si256(at, s);
    return;
  }
  // Each pixel's coverage byte into all four of its bytes: both lanes hold
  // the eight, and the upper one's pixels take 4 to 7.
  const __m256i fan = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6,
                                       6, 6, 7, 7, 7, 7);
  const __m256i mask =
      _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_cvtsi64_si128(static_cast<long long>(m8))), fan);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i d = _mm256_loadu_si256(at);
  const __m256i s_lo = unit_products_avx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(mask, zero));
  const __m256i s_hi = unit_products_avx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(mask, zero));
  const __m256i d_lo = unit_products_avx2(_mm256_unpacklo_epi8(d, zero), alphas_left_avx2(s_lo));
  const __m256i d_hi = unit_products_avx2(_mm256_unpackhi_epi8(d, zero), alphas_left_avx2(s_hi));
  _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_packus_epi16(s_lo, s_hi), _mm256_packus_epi16(d_lo, d_hi)));
}

template <bool kScaled>
__attribute__((target("avx2"))) void over_through_coverage_avx2(const std::uint32_t* paint,
                                                                 const std::uint8_t* coverage, std::uint8_t* dest,
                                                                 std::size_t n, std::uint8_t scale) {
  const __m128i scales = _mm_set1_epi16(scale);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m8;
    std::memcpy(&m8, coverage + i, sizeof m8);
    over_eight_avx2(paint + i, kScaled ? scaled_coverage_avx2(m8, scales) : m8, dest + 4 * i);
  }
  if (i == n) return;
  // The last few through a block of eight whose others have no coverage.
  const std::size_t left = n - i;
  std::uint32_t p[8] = {};
  std::uint64_t m8 = 0;
  std::uint8_t d[32] = {};
  std::memcpy(p, paint + i, left * 4);
  std::memcpy(&m8, coverage + i, left);
  std::memcpy(d, dest + 4 * i, left * 4);
  over_eight_avx2(p, kScaled ? scaled_coverage_avx2(m8, scales) : m8, d);
  std::memcpy(dest + 4 * i, d, left * 4);
}

// over_eight_avx2's steps for sixteen pixels in four 128-bit lanes, whose
// byte unpacking and packing stay within each lane as they do in two.
#define SKETVANE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
[[gnu::always_inline]] inline SKETVANE_AVX512 __m512i unit_products_avx512(__m512i x, __m512i y) {
  return _mm512_mulhi_epu16(_mm512_adds_epu16(_mm512_mullo_epi16(x, y), _mm512_set1_epi16(0x80)),
                            _mm512_set1_epi16(0x101));
}

[[gnu::always_inline]] inline SKETVANE_AVX512 __m512i alphas_left_avx512(__m512i x) {
  const __m512i a =
      _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  return _mm512_sub_epi16(_mm512_set1_epi16(0xFF), a);
}

// Sixteen pixels, with their sixteen coverage bytes.
[[gnu::always_inline]] inline SKETVANE_AVX512 void over_sixteen_avx512(const std::uint32_t* paint,
                                                                       __m128i m16, std::uint8_t* dest) {
  if (_mm_testz_si128(m16, m16)) return;
  const __m512i s = _mm512_loadu_si512(paint);
  // Clear paint leaves the destination as it is.
  if (_mm512_test_epi32_mask(s, s) == 0) return;
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(m16, _mm_set1_epi8(static_cast<char>(0xFF)))) == 0xFFFF &&
      _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, opaque), opaque) == 0xFFFF) {
    _mm512_storeu_si512(dest, s);
    return;
  }
  // Each pixel's coverage byte into all four of its bytes.
  const __m512i mask = _mm512_mullo_epi32(_mm512_cvtepu8_epi32(m16), _mm512_set1_epi32(0x01010101));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i d = _mm512_loadu_si512(dest);
  const __m512i s_lo = unit_products_avx512(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(mask, zero));
  const __m512i s_hi = unit_products_avx512(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(mask, zero));
  const __m512i d_lo = unit_products_avx512(_mm512_unpacklo_epi8(d, zero), alphas_left_avx512(s_lo));
  const __m512i d_hi = unit_products_avx512(_mm512_unpackhi_epi8(d, zero), alphas_left_avx512(s_hi));
  _mm512_storeu_si512(dest,
                      _mm512_adds_epu8(_mm512_packus_epi16(s_lo, s_hi), _mm512_packus_epi16(d_lo, d_hi)));
}

// Sixteen coverage bytes each times `scale`: each eight as
// scaled_coverage_avx2 scales them.
[[gnu::always_inline]] inline SKETVANE_AVX512 __m128i scaled_coverage_avx512(__m128i m16, __m128i scale) {
  return _mm_set_epi64x(static_cast<long long>(scaled_coverage_avx2(
                            static_cast<std::uint64_t>(_mm_extract_epi64(m16, 1)), scale)),
                        static_cast<long long>(
                            scaled_coverage_avx2(static_cast<std::uint64_t>(_mm_cvtsi128_si64(m16)), scale)));
}

// Sixteen pixels at a time, the last few (under sixteen) as
// over_through_coverage_avx2 blends them.
template <bool kScaled>
SKETVANE_AVX512 void over_through_coverage_avx512(const std::uint32_t* paint, const std::uint8_t* coverage,
                                                  std::uint8_t* dest, std::size_t n, std::uint8_t scale) {
  const __m128i scales = _mm_set1_epi16(scale);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i m16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    over_sixteen_avx512(paint + i, kScaled ? scaled_coverage_avx512(m16, scales) : m16, dest + 4 * i);
  }
  if (i < n) over_through_coverage_avx2<kScaled>(paint + i, coverage + i, dest + 4 * i, n - i, scale);
}
#undef SKETVANE_AVX512

}  // namespace

void over_through_coverage_fast(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest,
                                std::size_t n, std::uint8_t scale) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = has_wide_lanes();
  if (avx512) {
    if (scale == 255)
      over_through_coverage_avx512<false>(paint, coverage, dest, n, scale);
    else
      over_through_coverage_avx512<true>(paint, coverage, dest, n, scale);
  } else if (!avx2) {
    over_through_coverage_plain(paint, coverage, dest, n, scale);
  } else if (scale == 255) {
    over_through_coverage_avx2<false>(paint, coverage, dest, n, scale);
  } else {
    over_through_coverage_avx2<true>(paint, coverage, dest, n, scale);
  }
}

}  // namespace sketvane::render
