#include "render/blend_rows_p.hpp"

#include "base/vector_intrinsics.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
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

// pixman's float blends (colour dodge, colour burn, soft light and the
// four HSL modes), which it takes through floats alone: every channel is
// turned into a float, combined in single precision with the very
// operations of its combiners in their order (none fused: the build enables
// no fused multiply-add), and turned back with its truncating conversion.

// A byte as pixman's float of it: k · (1/255) for a picture's or a mask's
// byte, and (k · 257) · (1/65535) for a solid colour's or solid mask's
// 16-bit channel, which is not always the same float.
struct FloatTables {
  float bytes[256];
  float words[256];
  FloatTables() {
    for (std::uint32_t k = 0; k < 256; ++k) {
      bytes[k] = static_cast<float>(k) * (1.0f / 255.0f);
      words[k] = static_cast<float>(k * 257) * (1.0f / 65535.0f);
    }
  }
};
const FloatTables float_tables;

// pixman's float_to_unorm for 8 bits: clamped, times 256, truncated, less
// its own top bit.
std::uint32_t float_byte(float f) {
  if (f > 1.0f) f = 1.0f;
  if (f < 0.0f) f = 0.0f;
  auto u = static_cast<std::uint32_t>(f * 256.0f);
  u -= u >> 8;
  return u;
}

bool float_is_zero(float f) { return -FLT_MIN < f && f < FLT_MIN; }

// ad · as · B(d / ad, s / as) for the float separable modes, in pixman's
// operations.
template <RasterOp kOp>
float blend_term_float(float sa, float s, float da, float d) {
  if constexpr (kOp == RasterOp::ColorDodge) {
    if (float_is_zero(d)) return 0.0f;
    if (d * sa >= sa * da - s * da) return sa * da;
    if (float_is_zero(sa - s)) return sa * da;
    return sa * sa * d / (sa - s);
  } else if constexpr (kOp == RasterOp::ColorBurn) {
    if (d >= da) return sa * da;
    if (sa * (da - d) >= s * da) return 0.0f;
    if (float_is_zero(s)) return 0.0f;
    return sa * (da - sa * (da - d) / s);
  } else {
    static_assert(kOp == RasterOp::SoftLight);
    if (float_is_zero(da)) return d * sa;
    if (2 * s <= sa) return d * sa - d * (da - d) * (sa - 2 * s) / da;
    if (4 * d <= da) return d * sa + (2 * s - sa) * d * ((16 * d / da - 12) * d / da + 3);
    return d * sa + (std::sqrt(d * da) - d) * (2 * s - sa);
  }
}

// The HSL modes' steps on a colour of three floats (red, green, blue).
float luminosity_of(const float* c) { return c[0] * 0.3f + c[1] * 0.59f + c[2] * 0.11f; }
float min_of(float a, float b) { return a < b ? a : b; }
float max_of(float a, float b) { return a > b ? a : b; }
float channel_min(const float* c) { return min_of(min_of(c[0], c[1]), c[2]); }
float channel_max(const float* c) { return max_of(max_of(c[0], c[1]), c[2]); }
float saturation_of(const float* c) { return channel_max(c) - channel_min(c); }

void clip_colour(float* c, float a) {
  const float l = luminosity_of(c);
  const float n = channel_min(c);
  const float x = channel_max(c);
  if (n < 0.0f) {
    const float t = l - n;
    for (int k = 0; k < 3; ++k) c[k] = float_is_zero(t) ? 0.0f : l + (((c[k] - l) * l) / t);
  }
  if (x > a) {
    const float t = x - l;
    for (int k = 0; k < 3; ++k) c[k] = float_is_zero(t) ? a : l + (((c[k] - l) * (a - l) / t));
  }
}

void set_luminosity(float* c, float sa, float l) {
  const float d = l - luminosity_of(c);
  for (int k = 0; k < 3; ++k) c[k] = c[k] + d;
  clip_colour(c, sa);
}

// Which channel is largest, middle and smallest, with pixman's tie breaks.
void set_saturation(float* c, float sat) {
  int max, mid, min;
  if (c[0] > c[1]) {
    if (c[0] > c[2]) {
      max = 0;
      if (c[1] > c[2]) {
        mid = 1;
        min = 2;
      } else {
        mid = 2;
        min = 1;
      }
    } else {
      max = 2;
      mid = 0;
      min = 1;
    }
  } else if (c[0] > c[2]) {
    max = 1;
    mid = 0;
    min = 2;
  } else {
    min = 0;
    if (c[1] > c[2]) {
      max = 1;
      mid = 2;
    } else {
      max = 2;
      mid = 1;
    }
  }
  const float t = c[max] - c[min];
  if (float_is_zero(t)) {
    c[mid] = c[max] = 0.0f;
  } else {
    c[mid] = ((c[mid] - c[min]) * sat) / t;
    c[max] = sat;
  }
  c[min] = 0.0f;
}

template <RasterOp kOp>
void blend_hsl(float* r, const float* d, float da, const float* s, float sa) {
  if constexpr (kOp == RasterOp::Hue || kOp == RasterOp::Color) {
    for (int k = 0; k < 3; ++k) r[k] = s[k] * da;
    if constexpr (kOp == RasterOp::Hue) set_saturation(r, saturation_of(d) * sa);
    set_luminosity(r, sa * da, luminosity_of(d) * sa);
  } else if constexpr (kOp == RasterOp::Saturation) {
    for (int k = 0; k < 3; ++k) r[k] = d[k] * sa;
    set_saturation(r, saturation_of(s) * da);
    set_luminosity(r, sa * da, luminosity_of(d) * sa);
  } else {
    static_assert(kOp == RasterOp::Luminosity);
    for (int k = 0; k < 3; ++k) r[k] = d[k] * sa;
    set_luminosity(r, sa * da, luminosity_of(s) * da);
  }
}

template <RasterOp kOp>
constexpr bool hsl_mode() {
  return kOp == RasterOp::Hue || kOp == RasterOp::Saturation || kOp == RasterOp::Color ||
         kOp == RasterOp::Luminosity;
}

// pixman's general composite of one row under a float blend: paint and
// coverage as pixman's floats of them (`given` says which of them it holds
// as one solid value), the coverage byte first times `scale`.
template <RasterOp kOp>
void blend_row_float(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest, std::size_t n,
                     std::uint8_t scale, unsigned given) {
  const float* const paint_floats = given & SolidPaint ? float_tables.words : float_tables.bytes;
  const float* const coverage_floats = given & UniformCoverage ? float_tables.words : float_tables.bytes;
  const float* const bytes = float_tables.bytes;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t m = mul255(coverage[i], scale);
    std::uint32_t p;
    std::memcpy(&p, paint + i, 4);
    // Paint that comes to nothing leaves the separable modes' destination
    // as it was (each float of it back to its byte); the HSL modes' mask
    // misses the paint's blue, and a pixel without coverage may change.
    if constexpr (!hsl_mode<kOp>()) {
      if (m == 0 || p == 0) continue;
    } else {
      if (p == 0) continue;
    }
    float s[3];
    for (int c = 0; c < 3; ++c) s[c] = paint_floats[channel(p, c)];
    float sa = paint_floats[p >> 24];
    if (m != 255) {
      const float ma = coverage_floats[m];
      sa *= ma;
      if constexpr (hsl_mode<kOp>()) {
        // As pixman's HSL combiners scale by the mask: red once, green
        // twice and blue not at all.
        s[0] *= ma;
        s[1] *= ma;
        s[1] *= ma;
      } else {
        for (float& c : s) c *= ma;
      }
    }
    std::uint8_t* const out = dest + 4 * i;
    const float da = bytes[out[3]];
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = bytes[out[c]];
    float r[3];
    if constexpr (hsl_mode<kOp>()) {
      float b[3];
      blend_hsl<kOp>(b, d, da, s, sa);
      for (int c = 0; c < 3; ++c) r[c] = (1 - sa) * d[c] + (1 - da) * s[c] + b[c];
    } else {
      for (int c = 0; c < 3; ++c) {
        const float f = (1 - sa) * d[c] + (1 - da) * s[c];
        r[c] = f + blend_term_float<kOp>(sa, s[c], da, d[c]);
      }
    }
    const float a = hsl_mode<kOp>() ? sa + da - sa * da : da + sa - da * sa;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(float_byte(r[c]));
    out[3] = static_cast<std::uint8_t>(float_byte(a));
  }
}

// The separable float blends' steps two pixels at a time, each channel's
// float in a 32-bit lane and each pixel in a 128-bit half: every branch of
// pixman's blend term is worked out in every lane, and each lane keeps the
// one its comparisons choose, so each lane takes the very operations the
// one-pixel blend would. A pixel of the two without coverage or paint
// comes out as it was, each float back to its byte.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 floats_of(__m256i bytes, bool words) {
  if (words) return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(bytes, _mm256_set1_epi32(257))),
                                  _mm256_set1_ps(1.0f / 65535.0f));
  return _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255.0f));
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 zero_lanes(__m256 x) {
  return _mm256_and_ps(_mm256_cmp_ps(_mm256_set1_ps(-FLT_MIN), x, _CMP_LT_OQ),
                       _mm256_cmp_ps(x, _mm256_set1_ps(FLT_MIN), _CMP_LT_OQ));
}

// float_byte in every lane: no lane holds a NaN, so min and max clamp as
// its comparisons do.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i float_bytes_lanes(__m256 f) {
  f = _mm256_max_ps(_mm256_min_ps(f, _mm256_set1_ps(1.0f)), _mm256_setzero_ps());
  const __m256i u = _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(256.0f)));
  return _mm256_sub_epi32(u, _mm256_srli_epi32(u, 8));
}

template <RasterOp kOp>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 blend_term_lanes(__m256 sa, __m256 s, __m256 da,
                                                                                      __m256 d) {
  const __m256 zero = _mm256_setzero_ps();
  if constexpr (kOp == RasterOp::ColorDodge) {
    const __m256 sada = _mm256_mul_ps(sa, da);
    const __m256 left = _mm256_sub_ps(sa, s);
    __m256 r = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(sa, sa), d), left);
    const __m256 full = _mm256_or_ps(_mm256_cmp_ps(_mm256_mul_ps(d, sa), _mm256_sub_ps(sada, _mm256_mul_ps(s, da)), _CMP_GE_OQ),
                                     zero_lanes(left));
    r = _mm256_blendv_ps(r, sada, full);
    return _mm256_blendv_ps(r, zero, zero_lanes(d));
  } else if constexpr (kOp == RasterOp::ColorBurn) {
    const __m256 sada = _mm256_mul_ps(sa, da);
    const __m256 under = _mm256_mul_ps(sa, _mm256_sub_ps(da, d));
    __m256 r = _mm256_mul_ps(sa, _mm256_sub_ps(da, _mm256_div_ps(under, s)));
    r = _mm256_blendv_ps(r, zero, _mm256_or_ps(_mm256_cmp_ps(under, _mm256_mul_ps(s, da), _CMP_GE_OQ), zero_lanes(s)));
    return _mm256_blendv_ps(r, sada, _mm256_cmp_ps(d, da, _CMP_GE_OQ));
  } else {
    static_assert(kOp == RasterOp::SoftLight);
    const __m256 dsa = _mm256_mul_ps(d, sa);
    const __m256 two_s = _mm256_mul_ps(_mm256_set1_ps(2.0f), s);
    const __m256 rise = _mm256_sub_ps(two_s, sa);
    // 4d > ad: d · as + (√(d · ad) − d) · (2s − as).
    __m256 r = _mm256_add_ps(dsa, _mm256_mul_ps(_mm256_sub_ps(_mm256_sqrt_ps(_mm256_mul_ps(d, da)), d), rise));
    // 4d ≤ ad: d · as + (2s − as) · d · ((16d / ad − 12) · d / ad + 3).
    const __m256 curve = _mm256_add_ps(
        _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(16.0f), d), da),
                                                  _mm256_set1_ps(12.0f)),
                                    d),
                      da),
        _mm256_set1_ps(3.0f));
    r = _mm256_blendv_ps(r, _mm256_add_ps(dsa, _mm256_mul_ps(_mm256_mul_ps(rise, d), curve)),
                         _mm256_cmp_ps(_mm256_mul_ps(_mm256_set1_ps(4.0f), d), da, _CMP_LE_OQ));
    // 2s ≤ as: d · as − d · (ad − d) · (as − 2s) / ad.
    const __m256 low = _mm256_sub_ps(
        dsa, _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(d, _mm256_sub_ps(da, d)), _mm256_sub_ps(sa, two_s)), da));
    r = _mm256_blendv_ps(r, low, _mm256_cmp_ps(two_s, sa, _CMP_LE_OQ));
    return _mm256_blendv_ps(r, dsa, zero_lanes(da));
  }
}

template <RasterOp kOp>
__attribute__((target("avx2"))) void blend_row_float_avx2(const std::uint32_t* paint, const std::uint8_t* coverage,
                                                           std::uint8_t* dest, std::size_t n, std::uint8_t scale,
                                                           unsigned given) {
  const bool solid = given & SolidPaint;
  const bool uniform = given & UniformCoverage;
  const __m256 one = _mm256_set1_ps(1.0f);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint32_t m0 = mul255(coverage[i], scale);
    const std::uint32_t m1 = mul255(coverage[i + 1], scale);
    if ((m0 | m1) == 0) continue;
    // Through coverage 255, whose float is one, the paint keeps its floats.
    const __m256 ma = floats_of(_mm256_setr_epi32(m0, m0, m0, m0, m1, m1, m1, m1), uniform);
    const __m256 s = _mm256_mul_ps(floats_of(widen_two(paint + i), solid), ma);
    const __m256 d = floats_of(widen_two(dest + 4 * i), false);
    const __m256 sa = _mm256_permute_ps(s, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 da = _mm256_permute_ps(d, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 f = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, sa), d), _mm256_mul_ps(_mm256_sub_ps(one, da), s));
    __m256 r = _mm256_add_ps(f, blend_term_lanes<kOp>(sa, s, da, d));
    r = _mm256_blend_ps(r, _mm256_sub_ps(_mm256_add_ps(da, sa), _mm256_mul_ps(da, sa)), 0x88);
    narrow_two(float_bytes_lanes(r), dest + 4 * i);
  }
  if (i < n) blend_row_float<kOp>(paint + i, coverage + i, dest + 4 * i, n - i, scale, given);
}

// The HSL modes' steps eight pixels at a time, each channel in its own
// vector: the channels' order, and so which one set_saturation takes as
// largest, middle and smallest, is worked out from the same three
// comparisons in every lane, and each lane keeps what its own comparisons
// choose. _mm256_min_ps(a, b) is a < b ? a : b and _mm256_max_ps(a, b)
// a > b ? a : b, as min_of and max_of.
struct ColourLanes {
  __m256 c[3];
};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 luminosity_lanes(const ColourLanes& x) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x.c[0], _mm256_set1_ps(0.3f)), _mm256_mul_ps(x.c[1], _mm256_set1_ps(0.59f))),
                       _mm256_mul_ps(x.c[2], _mm256_set1_ps(0.11f)));
}
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 min_lanes(const ColourLanes& x) {
  return _mm256_min_ps(_mm256_min_ps(x.c[0], x.c[1]), x.c[2]);
}
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 max_lanes(const ColourLanes& x) {
  return _mm256_max_ps(_mm256_max_ps(x.c[0], x.c[1]), x.c[2]);
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) void clip_colour_lanes(ColourLanes& x, __m256 a) {
  const __m256 l = luminosity_lanes(x);
  const __m256 n = min_lanes(x);
  const __m256 top = max_lanes(x);
  const __m256 below = _mm256_cmp_ps(n, _mm256_setzero_ps(), _CMP_LT_OQ);
  const __m256 t = _mm256_sub_ps(l, n);
  const __m256 flat = zero_lanes(t);
  for (__m256& c : x.c) {
    const __m256 v = _mm256_blendv_ps(_mm256_add_ps(l, _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(c, l), l), t)),
                                      _mm256_setzero_ps(), flat);
    c = _mm256_blendv_ps(c, v, below);
  }
  const __m256 above = _mm256_cmp_ps(top, a, _CMP_GT_OQ);
  const __m256 u = _mm256_sub_ps(top, l);
  const __m256 flat_above = zero_lanes(u);
  for (__m256& c : x.c) {
    const __m256 v = _mm256_blendv_ps(
        _mm256_add_ps(l, _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(c, l), _mm256_sub_ps(a, l)), u)), a, flat_above);
    c = _mm256_blendv_ps(c, v, above);
  }
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) void set_luminosity_lanes(ColourLanes& x, __m256 sa,
                                                                                        __m256 l) {
  const __m256 d = _mm256_sub_ps(l, luminosity_lanes(x));
  for (__m256& c : x.c) c = _mm256_add_ps(c, d);
  clip_colour_lanes(x, sa);
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) void set_saturation_lanes(ColourLanes& x, __m256 sat) {
  // The roles set_saturation's comparisons give each channel.
  const __m256 gt01 = _mm256_cmp_ps(x.c[0], x.c[1], _CMP_GT_OQ);
  const __m256 gt02 = _mm256_cmp_ps(x.c[0], x.c[2], _CMP_GT_OQ);
  const __m256 gt12 = _mm256_cmp_ps(x.c[1], x.c[2], _CMP_GT_OQ);
  const __m256 max_is[3] = {_mm256_and_ps(gt01, gt02), _mm256_andnot_ps(gt01, _mm256_or_ps(gt02, gt12)),
                            _mm256_or_ps(_mm256_andnot_ps(gt02, gt01),
                                         _mm256_andnot_ps(_mm256_or_ps(gt01, _mm256_or_ps(gt02, gt12)),
                                                          _mm256_castsi256_ps(_mm256_set1_epi32(-1))))};
  const __m256 min_is[3] = {_mm256_andnot_ps(_mm256_or_ps(gt01, gt02), _mm256_castsi256_ps(_mm256_set1_epi32(-1))),
                            _mm256_andnot_ps(_mm256_and_ps(gt02, gt12), gt01),
                            _mm256_or_ps(_mm256_and_ps(gt01, _mm256_and_ps(gt02, gt12)), _mm256_andnot_ps(gt01, gt02))};
  __m256 top = x.c[2], mid = x.c[2], low = x.c[2];
  for (int k = 1; k >= 0; --k) {
    top = _mm256_blendv_ps(top, x.c[k], max_is[k]);
    low = _mm256_blendv_ps(low, x.c[k], min_is[k]);
  }
  // The middle is the channel neither largest nor smallest.
  for (int k = 0; k < 3; ++k) mid = _mm256_blendv_ps(x.c[k], mid, _mm256_or_ps(max_is[k], min_is[k]));
  const __m256 t = _mm256_sub_ps(top, low);
  const __m256 flat = zero_lanes(t);
  const __m256 new_mid = _mm256_blendv_ps(_mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(mid, low), sat), t),
                                          _mm256_setzero_ps(), flat);
  const __m256 new_max = _mm256_blendv_ps(sat, _mm256_setzero_ps(), flat);
  for (int k = 0; k < 3; ++k)
    x.c[k] = _mm256_blendv_ps(_mm256_blendv_ps(new_mid, _mm256_setzero_ps(), min_is[k]), new_max, max_is[k]);
}

template <RasterOp kOp>
__attribute__((target("avx2"))) void blend_row_hsl_avx2(const std::uint32_t* paint, const std::uint8_t* coverage,
                                                         std::uint8_t* dest, std::size_t n, std::uint8_t scale,
                                                         unsigned given) {
  const bool solid = given & SolidPaint;
  const bool uniform = given & UniformCoverage;
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  const __m256 one = _mm256_set1_ps(1.0f);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(paint + i));
    // Paint that comes to nothing leaves the destination as it was.
    if (_mm256_testz_si256(p, p)) continue;
    alignas(32) std::int32_t m[8];
    for (int k = 0; k < 8; ++k) m[k] = mul255(coverage[i + k], scale);
    const __m256 ma = floats_of(_mm256_load_si256(reinterpret_cast<const __m256i*>(m)), uniform);
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + 4 * i));
    ColourLanes s, d;
    for (int c = 0; c < 3; ++c) {
      s.c[c] = floats_of(_mm256_and_si256(_mm256_srli_epi32(p, 8 * c), low_byte), solid);
      d.c[c] = floats_of(_mm256_and_si256(_mm256_srli_epi32(q, 8 * c), low_byte), false);
    }
    // Red scaled by the mask once, green twice and blue not at all, as
    // pixman's HSL combiners do.
    const __m256 sa = _mm256_mul_ps(floats_of(_mm256_srli_epi32(p, 24), solid), ma);
    s.c[0] = _mm256_mul_ps(s.c[0], ma);
    s.c[1] = _mm256_mul_ps(_mm256_mul_ps(s.c[1], ma), ma);
    const __m256 da = floats_of(_mm256_srli_epi32(q, 24), false);
    ColourLanes r;
    if constexpr (kOp == RasterOp::Hue || kOp == RasterOp::Color) {
      for (int c = 0; c < 3; ++c) r.c[c] = _mm256_mul_ps(s.c[c], da);
      if constexpr (kOp == RasterOp::Hue)
        set_saturation_lanes(r, _mm256_mul_ps(_mm256_sub_ps(max_lanes(d), min_lanes(d)), sa));
      set_luminosity_lanes(r, _mm256_mul_ps(sa, da), _mm256_mul_ps(luminosity_lanes(d), sa));
    } else if constexpr (kOp == RasterOp::Saturation) {
      for (int c = 0; c < 3; ++c) r.c[c] = _mm256_mul_ps(d.c[c], sa);
      set_saturation_lanes(r, _mm256_mul_ps(_mm256_sub_ps(max_lanes(s), min_lanes(s)), da));
      set_luminosity_lanes(r, _mm256_mul_ps(sa, da), _mm256_mul_ps(luminosity_lanes(d), sa));
    } else {
      static_assert(kOp == RasterOp::Luminosity);
      for (int c = 0; c < 3; ++c) r.c[c] = _mm256_mul_ps(d.c[c], sa);
      set_luminosity_lanes(r, _mm256_mul_ps(sa, da), _mm256_mul_ps(luminosity_lanes(s), da));
    }
    const __m256 a = _mm256_sub_ps(_mm256_add_ps(sa, da), _mm256_mul_ps(sa, da));
    __m256i out = _mm256_slli_epi32(float_bytes_lanes(a), 24);
    for (int c = 0; c < 3; ++c) {
      const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, sa), d.c[c]),
                                                   _mm256_mul_ps(_mm256_sub_ps(one, da), s.c[c])),
                                     r.c[c]);
      out = _mm256_or_si256(out, _mm256_slli_epi32(float_bytes_lanes(v), 8 * c));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + 4 * i), out);
  }
  if (i < n) blend_row_float<kOp>(paint + i, coverage + i, dest + 4 * i, n - i, scale, given);
}

template <RasterOp kOp>
void blend_row_float_fast(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest, std::size_t n,
                          std::uint8_t scale, unsigned given) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (!avx2) return blend_row_float<kOp>(paint, coverage, dest, n, scale, given);
  if constexpr (hsl_mode<kOp>()) {
    blend_row_hsl_avx2<kOp>(paint, coverage, dest, n, scale, given);
  } else {
    blend_row_float_avx2<kOp>(paint, coverage, dest, n, scale, given);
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
    case RasterOp::ColorDodge:
    case RasterOp::ColorBurn:
    case RasterOp::SoftLight:
    case RasterOp::Hue:
    case RasterOp::Saturation:
    case RasterOp::Color:
    case RasterOp::Luminosity:
      return true;
    default:
      return false;
  }
}

void blend_through_coverage(RasterOp op, const std::uint32_t* paint, const std::uint8_t* coverage,
                            std::uint8_t* dest, std::size_t n, std::uint8_t scale, unsigned given) {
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
    case RasterOp::ColorDodge:
      return blend_row_float_fast<RasterOp::ColorDodge>(paint, coverage, dest, n, scale, given);
    case RasterOp::ColorBurn:
      return blend_row_float_fast<RasterOp::ColorBurn>(paint, coverage, dest, n, scale, given);
    case RasterOp::SoftLight:
      return blend_row_float_fast<RasterOp::SoftLight>(paint, coverage, dest, n, scale, given);
    case RasterOp::Hue:
      return blend_row_float_fast<RasterOp::Hue>(paint, coverage, dest, n, scale, given);
    case RasterOp::Saturation:
      return blend_row_float_fast<RasterOp::Saturation>(paint, coverage, dest, n, scale, given);
    case RasterOp::Color:
      return blend_row_float_fast<RasterOp::Color>(paint, coverage, dest, n, scale, given);
    case RasterOp::Luminosity:
      return blend_row_float_fast<RasterOp::Luminosity>(paint, coverage, dest, n, scale, given);
    default:
      return;
  }
}

}  // namespace sketvane::render
