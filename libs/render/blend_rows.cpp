#include "render/blend_rows_p.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "render/pixel_buffer.hpp"

namespace sketvane::render {
namespace {

// pixman's DIV_ONE_UN8, x / 255 rounded, for 0 ≤ x ≤ 255 · 255.
constexpr std::uint32_t divide_255(std::uint32_t x) {
  const std::uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

// pixman's blend terms of the separable modes, ad · as · B(d / ad, s / as)
// for a colour channel d of the destination and s of the source, both
// premultiplied, in pixman's own integer steps.
template <RasterOp kOp>
constexpr std::int32_t blend_term(std::int32_t d, std::int32_t ad, std::int32_t s, std::int32_t as) {
  if constexpr (kOp == RasterOp::Screen) {
    return s * ad + d * as - s * d;
  } else if constexpr (kOp == RasterOp::Overlay) {
    if (2 * d < ad) return 2 * s * d;
    return as * ad - 2 * (ad - d) * (as - s);
  } else if constexpr (kOp == RasterOp::Darken) {
    return std::min(ad * s, as * d);
  } else if constexpr (kOp == RasterOp::Lighten) {
    return std::max(ad * s, as * d);
  } else if constexpr (kOp == RasterOp::HardLight) {
    if (2 * s < as) return 2 * s * d;
    return as * ad - 2 * (ad - d) * (as - s);
  } else if constexpr (kOp == RasterOp::Difference) {
    const std::int32_t das = d * as;
    const std::int32_t sad = s * ad;
    return sad < das ? das - sad : sad - das;
  } else {
    static_assert(kOp == RasterOp::Exclusion);
    return s * ad + d * as - 2 * d * s;
  }
}

std::uint32_t channel(std::uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

// One pixel of paint already through its coverage onto one of the
// destination, as pixman's combiner of the operator gives it.
template <RasterOp kOp>
std::uint32_t combine(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t sa = s >> 24;
  const std::uint32_t da = d >> 24;
  std::uint32_t out = 0;
  if constexpr (kOp == RasterOp::Plus) {
    for (int c = 0; c < 4; ++c) out |= std::min<std::uint32_t>(channel(s, c) + channel(d, c), 255) << (8 * c);
  } else if constexpr (kOp == RasterOp::Multiply) {
    // Its own combiner: s · (1 − da) + d · (1 − sa) and then d · s, each
    // product rounded and each sum saturated, alpha alike.
    for (int c = 0; c < 4; ++c) {
      const std::uint32_t sc = channel(s, c);
      const std::uint32_t dc = channel(d, c);
      const std::uint32_t outside = std::min<std::uint32_t>(mul255(sc, 255 - da) + mul255(dc, 255 - sa), 255);
      out |= std::min<std::uint32_t>(mul255(dc, sc) + outside, 255) << (8 * c);
    }
  } else {
    // The separable modes' combiner: the sums, never below zero for any
    // bytes, saturated (paint or a destination whose colour exceeds its
    // alpha reach past 255 · 255), and then divided.
    out = divide_255(da * 255 + sa * 255 - sa * da) << 24;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t sc = channel(s, c);
      const std::uint32_t dc = channel(d, c);
      std::uint32_t r = (255 - sa) * dc + (255 - da) * sc;
      r += static_cast<std::uint32_t>(blend_term<kOp>(static_cast<std::int32_t>(dc), static_cast<std::int32_t>(da),
                                                      static_cast<std::int32_t>(sc), static_cast<std::int32_t>(sa)));
      out |= divide_255(std::min<std::uint32_t>(r, 255 * 255)) << (8 * c);
    }
  }
  return out;
}

template <RasterOp kOp>
void blend_row(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest, std::size_t n,
               std::uint8_t scale) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t m = mul255(coverage[i], scale);
    if (m == 0) continue;
    std::uint32_t s;
    std::memcpy(&s, paint + i, 4);
    if (m != 255) {
      std::uint32_t through = 0;
      for (int c = 0; c < 4; ++c) through |= std::uint32_t{mul255(channel(s, c), m)} << (8 * c);
      s = through;
    }
    // Paint that comes to nothing leaves every one of these operators'
    // destination as it was.
    if (s == 0) continue;
    std::uint32_t d;
    std::memcpy(&d, dest + 4 * i, 4);
    d = combine<kOp>(s, d);
    std::memcpy(dest + 4 * i, &d, 4);
  }
}

// The steps of combine and blend_row in vector lanes: two pixels at a
// time, each channel in a 32-bit lane and each pixel in a 128-bit half, so
// that a pixel's alpha is spread over its four lanes by one shuffle.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i unit_products_32(__m256i x, __m256i y) {
  const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(x, y), _mm256_set1_epi32(128));
  return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

template <RasterOp kOp>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i combine_two_avx2(__m256i s, __m256i d) {
  const __m256i top = _mm256_set1_epi32(255);
  const __m256i sa = _mm256_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i da = _mm256_shuffle_epi32(d, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i isa = _mm256_sub_epi32(top, sa);
  const __m256i ida = _mm256_sub_epi32(top, da);
  if constexpr (kOp == RasterOp::Plus) {
    return _mm256_min_epu32(_mm256_add_epi32(s, d), top);
  } else if constexpr (kOp == RasterOp::Multiply) {
    const __m256i outside =
        _mm256_min_epu32(_mm256_add_epi32(unit_products_32(s, ida), unit_products_32(d, isa)), top);
    return _mm256_min_epu32(_mm256_add_epi32(unit_products_32(d, s), outside), top);
  } else {
    const __m256i sad = _mm256_mullo_epi32(s, da);
    const __m256i das = _mm256_mullo_epi32(d, sa);
    __m256i term;
    if constexpr (kOp == RasterOp::Screen) {
      term = _mm256_sub_epi32(_mm256_add_epi32(sad, das), _mm256_mullo_epi32(s, d));
    } else if constexpr (kOp == RasterOp::Overlay || kOp == RasterOp::HardLight) {
      // 2 · s · d where 2d < ad (overlay) or 2s < as (hard light), else
      // as · ad − 2 · (ad − d) · (as − s).
      const __m256i low = _mm256_slli_epi32(_mm256_mullo_epi32(s, d), 1);
      const __m256i high = _mm256_sub_epi32(
          _mm256_mullo_epi32(sa, da),
          _mm256_slli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(da, d), _mm256_sub_epi32(sa, s)), 1));
      const __m256i lower = kOp == RasterOp::Overlay ? _mm256_cmpgt_epi32(da, _mm256_slli_epi32(d, 1))
                                                     : _mm256_cmpgt_epi32(sa, _mm256_slli_epi32(s, 1));
      term = _mm256_blendv_epi8(high, low, lower);
    } else if constexpr (kOp == RasterOp::Darken) {
      term = _mm256_min_epi32(sad, das);
    } else if constexpr (kOp == RasterOp::Lighten) {
      term = _mm256_max_epi32(sad, das);
    } else if constexpr (kOp == RasterOp::Difference) {
      term = _mm256_abs_epi32(_mm256_sub_epi32(sad, das));
    } else {
      static_assert(kOp == RasterOp::Exclusion);
      term = _mm256_sub_epi32(_mm256_add_epi32(sad, das), _mm256_slli_epi32(_mm256_mullo_epi32(s, d), 1));
    }
    // The alpha lanes take as · ad, which makes their sum pixman's alpha.
    term = _mm256_blend_epi32(term, _mm256_mullo_epi32(sa, da), 0x88);
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(isa, d), _mm256_mullo_epi32(ida, s)), term);
    const __m256i t = _mm256_add_epi32(_mm256_min_epu32(sum, _mm256_set1_epi32(255 * 255)), _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
  }
}

// Two pixels' bytes into 32-bit lanes, and back.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i widen_two(const void* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void narrow_two(__m256i v, void* p) {
  const __m256i words = _mm256_packus_epi32(v, v);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const std::uint64_t two = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(bytes)) |
                            std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)))}
                                << 32;
  std::memcpy(p, &two, 8);
}

template <RasterOp kOp>
__attribute__((target("avx2"))) void blend_row_avx2(const std::uint32_t* paint, const std::uint8_t* coverage,
                                                     std::uint8_t* dest, std::size_t n, std::uint8_t scale) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint32_t m0 = mul255(coverage[i], scale);
    const std::uint32_t m1 = mul255(coverage[i + 1], scale);
    // Paint through no coverage leaves every one of these operators'
    // destination as it was; a pixel of the two without coverage comes out
    // as it was, too.
    if ((m0 | m1) == 0) continue;
    __m256i s = widen_two(paint + i);
    if (m0 != 255 || m1 != 255)
      s = unit_products_32(s, _mm256_setr_epi32(m0, m0, m0, m0, m1, m1, m1, m1));
    narrow_two(combine_two_avx2<kOp>(s, widen_two(dest + 4 * i)), dest + 4 * i);
  }
  if (i < n) blend_row<kOp>(paint + i, coverage + i, dest + 4 * i, n - i, scale);
}

template <RasterOp kOp>
void blend_row_fast(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest, std::size_t n,
                    std::uint8_t scale) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    blend_row_avx2<kOp>(paint, coverage, dest, n, scale);
  } else {
    blend_row<kOp>(paint, coverage, dest, n, scale);
  }
}

}  // namespace

bool blends_row_by_row(RasterOp op) {
  switch (op) {
    case RasterOp::Plus:
    case RasterOp::Multiply:
    case RasterOp::Screen:
    case RasterOp::Overlay:
    case RasterOp::Darken:
    case RasterOp::Lighten:
    case RasterOp::HardLight:
    case RasterOp::Difference:
    case RasterOp::Exclusion:
      return true;
    default:
      return false;
  }
}

void blend_through_coverage(RasterOp op, const std::uint32_t* paint, const std::uint8_t* coverage,
                            std::uint8_t* dest, std::size_t n, std::uint8_t scale) {
  switch (op) {
    case RasterOp::Plus:
      return blend_row_fast<RasterOp::Plus>(paint, coverage, dest, n, scale);
    case RasterOp::Multiply:
      return blend_row_fast<RasterOp::Multiply>(paint, coverage, dest, n, scale);
    case RasterOp::Screen:
      return blend_row_fast<RasterOp::Screen>(paint, coverage, dest, n, scale);
    case RasterOp::Overlay:
      return blend_row_fast<RasterOp::Overlay>(paint, coverage, dest, n, scale);
    case RasterOp::Darken:
      return blend_row_fast<RasterOp::Darken>(paint, coverage, dest, n, scale);
    case RasterOp::Lighten:
      return blend_row_fast<RasterOp::Lighten>(paint, coverage, dest, n, scale);
    case RasterOp::HardLight:
      return blend_row_fast<RasterOp::HardLight>(paint, coverage, dest, n, scale);
    case RasterOp::Difference:
      return blend_row_fast<RasterOp::Difference>(paint, coverage, dest, n, scale);
    case RasterOp::Exclusion:
      return blend_row_fast<RasterOp::Exclusion>(paint, coverage, dest, n, scale);
    default:
      return;
  }
}

}  // namespace sketvane::render
