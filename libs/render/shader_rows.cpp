#include "render/shader_rows_p.hpp"

#include "base/vector_intrinsics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>

#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"

namespace sketvane::render {
namespace {

constexpr std::int64_t kFixedOne = 1 << 16;
// Source coordinates stay four pixels inside pixman's 32-bit fixed point:
// more than its own margins (half a pixel for bilinear samples, the
// sample's width, a few fixed-point units for rounding), and neither the
// stepping along a row nor the squares of the radial gradient wrap around.
constexpr double kCoordinateLimit = static_cast<double>((std::int64_t{1} << 31) - (std::int64_t{1} << 18));
// The gradient's length in 16.16 fixed point: 2^24.
constexpr std::int64_t kFixedLength = static_cast<std::int64_t>(kGradientLength) << 16;
static_assert(kFixedLength == std::int64_t{1} << 24);

}  // namespace

// atan2 within 1e-5 radians, far below the 1/1024 turn of the sweep's
// colour table it indexes; atan2(0, 0) is 0 as in the library.
double sweep_angle(double y, double x) {
  const double ax = std::abs(x);
  const double ay = std::abs(y);
  const double hi = std::max(ax, ay);
  if (!(hi > 0)) return 0;
  const double a = std::min(ax, ay) / hi;
  const double s = a * a;
  double r = ((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * a + a;
  if (ay > ax) r = std::numbers::pi / 2 - r;
  if (x < 0) r = std::numbers::pi - r;
  return y < 0 ? -r : r;
}

std::int64_t sweep_index(double y, double x) {
  const double turn = ShaderRows::kSweepSteps / (2 * std::numbers::pi);
  double angle = sweep_angle(y, x);
  if (angle < 0) angle += 2 * std::numbers::pi;
  return std::clamp<std::int64_t>(rounded_whole(angle * turn), 0, ShaderRows::kSweepSteps);
}

namespace {

// Operations with an explicit rounding are the instructions' own: the
// compiler fuses none of them into a multiply-add, which rounds once.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512dq,avx512vl"))) __m512d times(__m512d a,
                                                                                                 __m512d b) {
  return _mm512_mul_round_pd(a, b, _MM_FROUND_CUR_DIRECTION);
}
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512dq,avx512vl"))) __m512d plus(__m512d a,
                                                                                                __m512d b) {
  return _mm512_add_round_pd(a, b, _MM_FROUND_CUR_DIRECTION);
}
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512dq,avx512vl"))) __m512d less(__m512d a,
                                                                                                __m512d b) {
  return _mm512_sub_round_pd(a, b, _MM_FROUND_CUR_DIRECTION);
}

}  // namespace

__attribute__((target("avx512f,avx512dq,avx512vl"))) void sweep_index_eights(const double* ys,
                                                                             const double* xs,
                                                                             std::int32_t* indexes) {
  const __m512d y = _mm512_loadu_pd(ys);
  const __m512d x = _mm512_loadu_pd(xs);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d ax = _mm512_abs_pd(x);
  const __m512d ay = _mm512_abs_pd(y);
  // As maxpd and minpd give std::max and std::min with these operands (see
  // sweep_index_lanes).
  const __m512d hi = _mm512_max_pd(ay, ax);
  const __m512d a = _mm512_div_round_pd(_mm512_min_pd(ay, ax), hi, _MM_FROUND_CUR_DIRECTION);
  const __m512d s = times(a, a);
  __m512d r = plus(times(_mm512_set1_pd(-0.0464964749), s), _mm512_set1_pd(0.15931422));
  r = less(times(r, s), _mm512_set1_pd(0.327622764));
  r = plus(times(times(r, s), a), a);
  r = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(ay, ax, _CMP_GT_OQ), r,
                           less(_mm512_set1_pd(std::numbers::pi / 2), r));
  r = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x, zero, _CMP_LT_OQ), r,
                           less(_mm512_set1_pd(std::numbers::pi), r));
  r = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(y, zero, _CMP_LT_OQ), r,
                           _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(r),
                                                                _mm512_castpd_si512(_mm512_set1_pd(-0.0)))));
  __m512d angle = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(hi, zero, _CMP_GT_OQ), zero, r);
  angle = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(angle, zero, _CMP_LT_OQ), angle,
                               plus(angle, _mm512_set1_pd(2 * std::numbers::pi)));
  const __m512d v = times(angle, _mm512_set1_pd(ShaderRows::kSweepSteps / (2 * std::numbers::pi)));
  const __m256i whole = _mm512_cvttpd_epi32(v);
  const __m512d rest = less(v, _mm512_cvtepi32_pd(whole));
  const __mmask8 up = _mm512_cmp_pd_mask(rest, _mm512_set1_pd(0.5), _CMP_GE_OQ);
  const __mmask8 down = _mm512_cmp_pd_mask(rest, _mm512_set1_pd(-0.5), _CMP_LE_OQ);
  const __m256i one = _mm256_set1_epi32(1);
  __m256i rounded = _mm256_mask_add_epi32(whole, up, whole, one);
  rounded = _mm256_mask_sub_epi32(rounded, down, rounded, one);
  rounded = _mm256_min_epi32(_mm256_max_epi32(rounded, _mm256_setzero_si256()),
                             _mm256_set1_epi32(static_cast<std::int32_t>(ShaderRows::kSweepSteps)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(indexes), rounded);
}

namespace {

// x mod span, in 0..span − 1.
std::int64_t wrapped(std::int64_t x, std::int64_t span) {
  x %= span;
  return x < 0 ? x + span : x;
}

std::uint32_t load_pixel(const std::uint8_t* row, std::int64_t i) {
  std::uint32_t v;
  std::memcpy(&v, row + i * 4, 4);
  return v;
}

// The weights of pixman's bilinear blend for each 7-bit distance, doubled
// to 8 bits: (256 − d, d) pairs in 16-bit lanes for the multiply-add down a
// column, and 256 − d and d in float lanes for the blend along the row.
struct BilinearWeights {
  __m128i column[128];
  __m128 left[128];
  __m128 right[128];
  BilinearWeights() {
    for (int d = 0; d < 128; ++d) {
      const int w = d << 1;
      column[d] = _mm_set1_epi32((w << 16) | (256 - w));
      left[d] = _mm_set1_ps(static_cast<float>(256 - w));
      right[d] = _mm_set1_ps(static_cast<float>(w));
    }
  }
};
const BilinearWeights kWeights;

// pixman's bilinear blend: the four pixels times the products of their
// weights, summed, and the top byte of each channel's 16-bit sum kept. A
// column sum (below 2^16) comes from one multiply-add of (top, bottom)
// pairs; the row blend of two column sums stays below 2^24, where floats
// hold every integer, so it is exact as well.
std::uint32_t bilinear(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, std::uint32_t dx,
                       std::uint32_t dy) {
  const __m128i zero = _mm_setzero_si128();
  auto two = [&](std::uint32_t a, std::uint32_t b) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))), zero);
  };
  const __m128i top = two(tl, tr);
  const __m128i bottom = two(bl, br);
  const __m128i left = _mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), kWeights.column[dy]);
  const __m128i right = _mm_madd_epi16(_mm_unpackhi_epi16(top, bottom), kWeights.column[dy]);
  const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(left), kWeights.left[dx]),
                                _mm_mul_ps(_mm_cvtepi32_ps(right), kWeights.right[dx]));
  const __m128i bytes = _mm_srli_epi32(_mm_cvttps_epi32(sum), 16);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero)));
}

// The two columns (or rows) a bilinear sample at x (16.16) blends in a
// picture n pixels wide (or high), repeated or padded, and x's 7-bit
// distance past the first.
struct SamplePair {
  std::int64_t first;
  std::int64_t second;
  std::uint32_t distance;
};
template <bool kRepeat>
[[gnu::always_inline]] inline SamplePair sample_pair(std::int64_t x, std::int64_t n) {
  std::int64_t i0 = x >> 16;
  std::int64_t i1 = i0 + 1;
  if constexpr (kRepeat) {
    i1 = i1 == n ? 0 : i1;
  } else {
    i0 = std::clamp<std::int64_t>(i0, 0, n - 1);
    i1 = std::clamp<std::int64_t>(i1, 0, n - 1);
  }
  return {i0, i1, static_cast<std::uint32_t>(x >> 9 & 127)};
}

// The channel `shift` bits up of eight pixels, in float lanes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 channel_lanes(__m256i pixels,
                                                                                   int shift) {
  return _mm256_cvtepi32_ps(
      _mm256_and_si256(_mm256_srl_epi32(pixels, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(0xff)));
}

// Eight bilinear samples from their four pixels (top left and right,
// bottom left and right) and the weights of each (up and down the
// columns, back and across the rows, each 256 − the other): every product
// and sum is a whole number below 2^24 and so exact in float lanes, the
// bytes of bilinear().
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i blended(__m256i tl, __m256i tr,
                                                                              __m256i bl, __m256i br,
                                                                              __m256 up, __m256 down,
                                                                              __m256 back, __m256 across) {
  __m256i result = _mm256_setzero_si256();
  for (int shift = 0; shift < 32; shift += 8) {
    const __m256 l = _mm256_add_ps(_mm256_mul_ps(channel_lanes(tl, shift), up),
                                   _mm256_mul_ps(channel_lanes(bl, shift), down));
    const __m256 r = _mm256_add_ps(_mm256_mul_ps(channel_lanes(tr, shift), up),
                                   _mm256_mul_ps(channel_lanes(br, shift), down));
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(l, back), _mm256_mul_ps(r, across));
    const __m256i value = _mm256_srli_epi32(_mm256_cvttps_epi32(sum), 16);
    result = _mm256_or_si256(result, _mm256_sll_epi32(value, _mm_cvtsi32_si128(shift)));
  }
  return result;
}

// Bilinear samples along a level row, eight at a time, as many as whole
// eights of the n fit: between the rows r0 and r1 at the 7-bit distance
// dy, from x (16.16) stepping ux, kept inside one tile as sample_row keeps
// it, and x left where the next sample starts. A repeated picture's
// columns and distances are stepped one by one as sample_row steps them, a
// padded one's worked out eight at once; their four pixels are gathered
// and blended (blended): the bytes of bilinear().
template <bool kRepeat>
__attribute__((target("avx2"))) std::int64_t level_bilinear_eights(const std::uint8_t* r0,
                                                                   const std::uint8_t* r1, std::int64_t w,
                                                                   std::int64_t span_x, std::int64_t& x,
                                                                   std::int64_t ux, std::uint32_t dy,
                                                                   std::uint32_t* out, std::int64_t n) {
  const __m256 down = _mm256_set1_ps(static_cast<float>(dy << 1));
  const __m256 up = _mm256_set1_ps(static_cast<float>(256 - (dy << 1)));
  const __m256 whole = _mm256_set1_ps(256);
  const auto* top = reinterpret_cast<const int*>(r0);
  const auto* bottom = reinterpret_cast<const int*>(r1);
  alignas(32) std::int32_t lefts[8];
  alignas(32) std::int32_t rights[8];
  alignas(32) std::int32_t distances[8];
  // Padded, the eight points are x + j · ux, which lie inside the area and
  // so inside 32 bits: their sums wrap in 32-bit lanes to those very
  // values, whatever the products wrap to on the way. The columns and
  // distances are then sample_pair's, eight at once.
  const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                           _mm256_set1_epi32(static_cast<std::int32_t>(ux)));
  const __m256i last_column = _mm256_set1_epi32(static_cast<std::int32_t>(w - 1));
  // Repeated, x and ux lie inside the tile's span (16.16): the points of
  // eight steps are worked out at once where eight spans fit 32 bits.
  const bool eights_fit = kRepeat && span_x < (std::int64_t{1} << 28);
  const auto span = static_cast<std::int32_t>(eights_fit ? span_x : 0);
  const __m256i spans[] = {_mm256_set1_epi32(4 * span), _mm256_set1_epi32(2 * span), _mm256_set1_epi32(span)};
  const __m256i columns = _mm256_set1_epi32(static_cast<std::int32_t>(w));
  // Where the next eight start: eight steps on, inside the span.
  const std::int64_t eight_steps = eights_fit ? 8 * ux % span_x : 0;
  std::int64_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256i left;
    __m256i right;
    __m256i distance;
    if constexpr (kRepeat) {
      if (eights_fit) {
        // Each step adds ux and takes the tile's span off once past it, so
        // the eight points are x + j · ux less as many spans as fit: below
        // eight spans and so inside 32 bits, they come inside one by
        // taking off four, two and one spans where they are past as many.
        __m256i points = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(x)), steps);
        for (const __m256i span : spans) {
          const __m256i past = _mm256_cmpgt_epi32(points, _mm256_sub_epi32(span, _mm256_set1_epi32(1)));
          points = _mm256_sub_epi32(points, _mm256_and_si256(past, span));
        }
        left = _mm256_srai_epi32(points, 16);
        const __m256i next = _mm256_add_epi32(left, _mm256_set1_epi32(1));
        right = _mm256_andnot_si256(_mm256_cmpeq_epi32(next, columns), next);
        distance = _mm256_and_si256(_mm256_srai_epi32(points, 9), _mm256_set1_epi32(127));
        x += eight_steps;
        if (x >= span_x) x -= span_x;
      } else {
        for (int j = 0; j < 8; ++j) {
          const SamplePair c = sample_pair<kRepeat>(x, w);
          lefts[j] = static_cast<std::int32_t>(c.first);
          rights[j] = static_cast<std::int32_t>(c.second);
          distances[j] = static_cast<std::int32_t>(c.distance);
          x += ux;
          if (x >= span_x) x -= span_x;
        }
        left = _mm256_load_si256(reinterpret_cast<const __m256i*>(lefts));
        right = _mm256_load_si256(reinterpret_cast<const __m256i*>(rights));
        distance = _mm256_load_si256(reinterpret_cast<const __m256i*>(distances));
      }
    } else {
      const __m256i points = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(x)), steps);
      const __m256i column = _mm256_srai_epi32(points, 16);
      const __m256i zero = _mm256_setzero_si256();
      left = _mm256_min_epi32(_mm256_max_epi32(column, zero), last_column);
      right = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(column, _mm256_set1_epi32(1)), zero),
                               last_column);
      distance = _mm256_and_si256(_mm256_srai_epi32(points, 9), _mm256_set1_epi32(127));
      x += 8 * ux;
    }
    const __m256i tl = _mm256_i32gather_epi32(top, left, 4);
    const __m256i tr = _mm256_i32gather_epi32(top, right, 4);
    const __m256i bl = _mm256_i32gather_epi32(bottom, left, 4);
    const __m256i br = _mm256_i32gather_epi32(bottom, right, 4);
    const __m256 across = _mm256_cvtepi32_ps(_mm256_slli_epi32(distance, 1));
    const __m256 back = _mm256_sub_ps(whole, across);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), blended(tl, tr, bl, br, up, down, back, across));
  }
  return k;
}

// Bilinear samples of a padded picture along a row that is not level,
// eight at a time, as many as whole eights of the n fit: from (x, y)
// (16.16) stepping (ux, uy), and (x, y) left where the next sample starts.
// The points, columns, rows and distances as level_bilinear_eights works
// them out along x, here along both; the four pixels of each gathered from
// the lanes' own rows (a picture has fewer than 2^31 pixels, so an index
// fits a lane) and blended as there, with each lane's own distance down:
// the bytes of bilinear().
__attribute__((target("avx2"))) std::int64_t padded_bilinear_eights(const std::uint8_t* pixels,
                                                                    std::int64_t w, std::int64_t h,
                                                                    std::int64_t& x, std::int64_t& y,
                                                                    std::int64_t ux, std::int64_t uy,
                                                                    std::uint32_t* out, std::int64_t n) {
  const __m256 whole = _mm256_set1_ps(256);
  const auto* picture = reinterpret_cast<const int*>(pixels);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i steps_x = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(ux)));
  const __m256i steps_y = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(uy)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i last_column = _mm256_set1_epi32(static_cast<std::int32_t>(w - 1));
  const __m256i last_row = _mm256_set1_epi32(static_cast<std::int32_t>(h - 1));
  const __m256i width = _mm256_set1_epi32(static_cast<std::int32_t>(w));
  const __m256i distances = _mm256_set1_epi32(127);
  std::int64_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i px = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(x)), steps_x);
    const __m256i py = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(y)), steps_y);
    const __m256i column = _mm256_srai_epi32(px, 16);
    const __m256i row = _mm256_srai_epi32(py, 16);
    const __m256i left = _mm256_min_epi32(_mm256_max_epi32(column, zero), last_column);
    const __m256i right =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(column, one), zero), last_column);
    const __m256i upper_row =
        _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(row, zero), last_row), width);
    const __m256i lower_row = _mm256_mullo_epi32(
        _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(row, one), zero), last_row), width);
    const __m256i tl = _mm256_i32gather_epi32(picture, _mm256_add_epi32(upper_row, left), 4);
    const __m256i tr = _mm256_i32gather_epi32(picture, _mm256_add_epi32(upper_row, right), 4);
    const __m256i bl = _mm256_i32gather_epi32(picture, _mm256_add_epi32(lower_row, left), 4);
    const __m256i br = _mm256_i32gather_epi32(picture, _mm256_add_epi32(lower_row, right), 4);
    const __m256 across =
        _mm256_cvtepi32_ps(_mm256_slli_epi32(_mm256_and_si256(_mm256_srai_epi32(px, 9), distances), 1));
    const __m256 back = _mm256_sub_ps(whole, across);
    const __m256 down =
        _mm256_cvtepi32_ps(_mm256_slli_epi32(_mm256_and_si256(_mm256_srai_epi32(py, 9), distances), 1));
    const __m256 up = _mm256_sub_ps(whole, down);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), blended(tl, tr, bl, br, up, down, back, across));
    x += 8 * ux;
    y += 8 * uy;
  }
  return k;
}

// n samples of the picture (w × h pixels) along a row from the 16.16 point
// (x, y), stepping (ux, uy). Repeated coordinates are kept inside one tile,
// where a step is an addition and at most one subtraction; padded ones are
// clamped to the picture. Along a level row (uy = 0) everything of y is
// worked out once.
template <bool kRepeat, bool kBilinear, bool kLevel>
void sample_row(const std::uint8_t* pixels, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y,
                std::int64_t ux, std::int64_t uy, std::uint32_t* out, std::int64_t n) {
  const std::int64_t span_x = w << 16;
  const std::int64_t span_y = h << 16;
  if constexpr (kRepeat) {
    x = wrapped(x, span_x);
    y = wrapped(y, span_y);
    ux = wrapped(ux, span_x);
    uy = wrapped(uy, span_y);
  }
  const std::int64_t stride = w * 4;
  std::int64_t k = 0;
  if constexpr (kBilinear) {
    static const bool gathers = __builtin_cpu_supports("avx2");
    if (gathers) {
      if constexpr (kLevel) {
        const SamplePair r = sample_pair<kRepeat>(y, h);
        k = level_bilinear_eights<kRepeat>(pixels + r.first * stride, pixels + r.second * stride, w, span_x,
                                           x, ux, r.distance, out, n);
      } else if constexpr (!kRepeat) {
        k = padded_bilinear_eights(pixels, w, h, x, y, ux, uy, out, n);
      }
    }
  }
  for (; k < n; ++k) {
    if constexpr (!kBilinear) {
      std::int64_t i0 = x >> 16;
      std::int64_t j0 = y >> 16;
      if constexpr (!kRepeat) {
        i0 = std::clamp<std::int64_t>(i0, 0, w - 1);
        j0 = std::clamp<std::int64_t>(j0, 0, h - 1);
      }
      out[k] = load_pixel(pixels + j0 * stride, i0);
    } else {
      const SamplePair c = sample_pair<kRepeat>(x, w);
      const SamplePair r = sample_pair<kRepeat>(y, h);
      const std::uint8_t* r0 = pixels + r.first * stride;
      const std::uint8_t* r1 = pixels + r.second * stride;
      out[k] = bilinear(load_pixel(r0, c.first), load_pixel(r0, c.second), load_pixel(r1, c.first),
                        load_pixel(r1, c.second), c.distance, r.distance);
    }
    x += ux;
    if constexpr (kRepeat) {
      if (x >= span_x) x -= span_x;
    }
    if constexpr (!kLevel) {
      y += uy;
      if constexpr (kRepeat) {
        if (y >= span_y) y -= span_y;
      }
    }
  }
}

}  // namespace

namespace {

// The whole tables of pixman's colours (every position from one before the
// first stop to the last) of gradients drawn more than once in fills too
// small for a table of their own: a document's styles repeat the same
// stops over many small layers, which then look their colours up as large
// fills do. Stops are remembered the first time and their table made the
// second; the latest few tables are kept, 256 KiB each at most.
class WholeTables {
 public:
  using Table = std::shared_ptr<const std::vector<std::uint32_t>>;

  template <class Make>
  Table find(const std::vector<pixman_gradient_stop_t>& stops, const Make& make) {
    {
      const std::scoped_lock lock(mutex_);
      for (std::size_t i = 0; i < tables_.size(); ++i) {
        if (!same(tables_[i].first, stops)) continue;
        std::rotate(tables_.begin(), tables_.begin() + static_cast<std::ptrdiff_t>(i),
                    tables_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return tables_.front().second;
      }
      const auto seen = std::find_if(seen_.begin(), seen_.end(), [&](const auto& s) { return same(s, stops); });
      if (seen == seen_.end()) {
        if (seen_.size() == kSeen) seen_.erase(seen_.begin());
        seen_.push_back(stops);
        return nullptr;
      }
      seen_.erase(seen);
    }
    // Made outside the lock: another thread may make the same table.
    auto table = std::make_shared<const std::vector<std::uint32_t>>(make());
    if (table->empty()) return nullptr;
    const std::scoped_lock lock(mutex_);
    if (tables_.size() == kKept) tables_.pop_back();
    tables_.insert(tables_.begin(), {stops, table});
    return table;
  }

 private:
  static constexpr std::size_t kKept = 16;
  static constexpr std::size_t kSeen = 256;
  static bool same(const std::vector<pixman_gradient_stop_t>& a, const std::vector<pixman_gradient_stop_t>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(pixman_gradient_stop_t)) == 0;
  }
  std::mutex mutex_;
  std::vector<std::pair<std::vector<pixman_gradient_stop_t>, Table>> tables_;
  std::vector<std::vector<pixman_gradient_stop_t>> seen_;
};

WholeTables whole_tables;

}  // namespace

std::optional<ShaderRows> ShaderRows::prepared(Kind kind, const pixman_transform_t& transform,
                                               const SourceArea& area) {
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return std::nullopt;
  // Only affine transforms, which step exactly along a row.
  if (transform.matrix[2][0] != 0 || transform.matrix[2][1] != 0 || transform.matrix[2][2] != kFixedOne)
    return std::nullopt;
  ShaderRows rows;
  rows.kind_ = kind;
  rows.transform_ = transform;
  // pixman composites nothing at all when the source space under the
  // destination rectangle, grown by a pixel each way, leaves its 16.16
  // fixed point, and it steps 32-bit coordinates along a row. Rows are
  // worked out here only where the whole area, and so any piece of it,
  // stays well inside: elsewhere pixman's own source decides.
  const auto& m = transform.matrix;
  for (const double y : {area.y0 - 1.0, area.y1 + 1.0}) {
    for (const double x : {area.x0 - 1.0, area.x1 + 1.0}) {
      const double sx = m[0][0] * x + m[0][1] * y + m[0][2];
      const double sy = m[1][0] * x + m[1][1] * y + m[1][2];
      if (!(std::abs(sx) <= kCoordinateLimit) || !(std::abs(sy) <= kCoordinateLimit)) return std::nullopt;
    }
  }
  return rows;
}

std::optional<ShaderRows> ShaderRows::gradient(Kind kind, const std::vector<pixman_gradient_stop_t>& stops,
                                               const pixman_transform_t& transform, const SourceArea& area,
                                               std::int64_t most_colours) {
  if (stops.empty()) return std::nullopt;
  auto rows = prepared(kind, transform, area);
  if (!rows) return std::nullopt;
  // The positions the area reaches. A linear position is a sum of a term
  // of the row and one of the column, each monotonic, and a radial one the
  // distance from the centre, largest at a corner; the smallest radial one
  // is taken as 0, as if the centre were inside.
  std::int64_t lo = std::numeric_limits<std::int64_t>::max();
  std::int64_t hi = std::numeric_limits<std::int64_t>::min();
  for (const std::int32_t y : {area.y0, area.y1 - 1}) {
    for (const std::int32_t x : {area.x0, area.x1 - 1}) {
      const std::int64_t p = rows->position(x, y);
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
  }
  if (kind == Kind::Radial) lo = 0;
  // Before the first stop and from the last one on the colour is that of
  // the end stop: positions are clamped to one past either end.
  const std::int64_t first = std::int64_t{stops.front().x} - 1;
  const std::int64_t last = stops.back().x;
  lo = std::clamp(lo, first, last);
  hi = std::clamp(hi, first, last);
  const std::int64_t count = hi - lo + 1;
  if (count > most_colours) {
    rows->whole_ = whole_tables.find(stops, [&] { return gradient_colours(stops, first, last - first + 1); });
    if (rows->whole_) {
      rows->lowest_ = first;
      return rows;
    }
    if (kind != Kind::Linear || !rows->linear_pixels(stops, area)) return std::nullopt;
    return rows;
  }
  rows->lowest_ = lo;
  rows->table_ = gradient_colours(stops, lo, count);
  if (rows->table_.empty()) return std::nullopt;
  return rows;
}

bool ShaderRows::linear_pixels(const std::vector<pixman_gradient_stop_t>& stops, const SourceArea& area) {
  // pixman steps a row from its first pixel: the pixel i along gets the
  // position of the first, truncated, plus i steps, truncated. A pixel's
  // own position differs from that by at most one, or two where the
  // first's crosses zero; moving the source by whole positions moves the
  // first's position by as much. So of the composites at a few shifts,
  // each pixel takes one that gives it its own position (or one with the
  // same colour: positions before the first stop, or from the last, all
  // take that stop's), and the composites are worked out only for the
  // shifts some pixel takes.
  constexpr std::int64_t kShifts[] = {0, 1, -1, 2, -2};
  const auto w = static_cast<std::size_t>(area.x1 - area.x0);
  const auto h = static_cast<std::size_t>(area.y1 - area.y0);
  const std::int64_t first = std::int64_t{stops.front().x} - 1;
  const std::int64_t last = stops.back().x;
  auto clamped = [&](std::int64_t p) { return std::clamp(p, first, last); };
  const std::int64_t ux = transform_.matrix[0][0];
  std::vector<std::uint8_t> taken(w * h);
  bool used[std::size(kShifts)] = {};
  for (std::size_t j = 0; j < h; ++j) {
    std::int64_t start = 0, sy = 0;
    point(area.x0, area.y0 + static_cast<std::int32_t>(j), start, sy);
    for (std::size_t i = 0; i < w; ++i) {
      const auto steps = static_cast<std::int64_t>(i);
      const std::int64_t own = clamped((start + ux * steps) / 256);
      const std::int64_t stepped = ux * steps / 256;
      std::size_t k = 0;
      while (k < std::size(kShifts) && clamped((start + 256 * kShifts[k]) / 256 + stepped) != own) ++k;
      if (k == std::size(kShifts)) return false;
      taken[j * w + i] = static_cast<std::uint8_t>(k);
      used[k] = true;
    }
  }
  std::vector<std::vector<std::uint32_t>> shifted(std::size(kShifts));
  for (std::size_t k = 0; k < std::size(kShifts); ++k) {
    if (!used[k]) continue;
    pixman_transform_t t = transform_;
    const std::int64_t moved = std::int64_t{t.matrix[0][2]} + 256 * kShifts[k];
    if (moved < std::numeric_limits<pixman_fixed_t>::min() || moved > std::numeric_limits<pixman_fixed_t>::max())
      return false;
    t.matrix[0][2] = static_cast<pixman_fixed_t>(moved);
    shifted[k].resize(w * h);
    const pixman_point_fixed_t p1{0, 0};
    const pixman_point_fixed_t p2{static_cast<pixman_fixed_t>(kFixedLength), 0};
    pixman_image_t* source =
        pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size()));
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8b8g8r8, static_cast<int>(w), static_cast<int>(h),
                                                    shifted[k].data(), static_cast<int>(w * 4));
    const bool made = source && dest;
    if (made) {
      pixman_image_set_transform(source, &t);
      pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
      pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, area.x0, area.y0, 0, 0, 0, 0,
                               static_cast<int>(w), static_cast<int>(h));
    }
    if (source) pixman_image_unref(source);
    if (dest) pixman_image_unref(dest);
    if (!made) return false;
  }
  table_.resize(w * h);
  for (std::size_t p = 0; p < w * h; ++p) table_[p] = shifted[taken[p]][p];
  kind_ = Kind::Pixels;
  area_ = area;
  return true;
}

std::optional<ShaderRows> ShaderRows::linear(const std::vector<pixman_gradient_stop_t>& stops,
                                             const pixman_transform_t& transform, const SourceArea& area,
                                             std::int64_t most_colours) {
  return gradient(Kind::Linear, stops, transform, area, most_colours);
}

std::optional<ShaderRows> ShaderRows::radial(const std::vector<pixman_gradient_stop_t>& stops,
                                             const pixman_transform_t& transform, const SourceArea& area,
                                             std::int64_t most_colours) {
  return gradient(Kind::Radial, stops, transform, area, most_colours);
}

namespace {

// Colour tables are worked out in rows of this many positions.
constexpr std::int64_t kColourRow = 256;

// One interval of pixman's gradient walker: the positions left … right − 1
// between two stops, or before the first or from the last (then out to the
// ends of 32 bits), and for alpha, red, green and blue the slope and base of
// the straight line the channel follows over them.
struct WalkerInterval {
  std::int64_t left = 0;
  std::int64_t right = 0;
  float slope[4] = {};
  float base[4] = {};
};

// The interval pixman's walker takes up at position x: from the last stop
// before the first one beyond x, the padding taking the end stops' colours
// out to the ends. Its floats are pixman's, operation for operation.
WalkerInterval walker_interval(const std::vector<pixman_gradient_stop_t>& stops, std::int64_t x) {
  const std::size_t count = stops.size();
  std::size_t n = 0;
  while (n < count && !(x < stops[n].x)) ++n;
  WalkerInterval w;
  w.left = n == 0 ? std::numeric_limits<std::int32_t>::min() : stops[n - 1].x;
  w.right = n == count ? std::numeric_limits<std::int32_t>::max() : stops[n].x;
  const pixman_color_t& lc = stops[n == 0 ? 0 : n - 1].color;
  const pixman_color_t& rc = stops[n == count ? count - 1 : n].color;
  auto unit = [](std::uint16_t c) { return static_cast<float>(c) * (1.0f / 257.0f); };
  const float l[4] = {unit(lc.alpha), unit(lc.red), unit(lc.green), unit(lc.blue)};
  const float r[4] = {unit(rc.alpha), unit(rc.red), unit(rc.green), unit(rc.blue)};
  const float lx = static_cast<float>(w.left) * (1.0f / 65536.0f);
  const float rx = static_cast<float>(w.right) * (1.0f / 65536.0f);
  const float span = rx - lx;
  const bool flat = (-std::numeric_limits<float>::min() < span && span < std::numeric_limits<float>::min()) ||
                    w.left == std::numeric_limits<std::int32_t>::min() ||
                    w.right == std::numeric_limits<std::int32_t>::max();
  const float w_rec = flat ? 0.0f : 1.0f / span;
  for (int c = 0; c < 4; ++c) {
    if (flat) {
      w.slope[c] = 0.0f;
      w.base[c] = (l[c] + r[c]) / 510.0f;
    } else {
      w.base[c] = (l[c] * rx - r[c] * lx) * w_rec * (1.0f / 255.0f);
      w.slope[c] = (r[c] - l[c]) * w_rec * (1.0f / 255.0f);
    }
  }
  return w;
}

// A channel's byte as pixman takes it from its float: rounded by adding a
// half and truncating through 64 bits, and only the low byte kept.
std::uint32_t walker_byte(float v) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v + 0.5f)) & 0xff;
}

std::uint32_t walker_colour(const WalkerInterval& w, std::int64_t x) {
  const float y = static_cast<float>(x) * (1.0f / 65536.0f);
  const float a = 255.0f * (w.slope[0] * y + w.base[0]);
  const float r = a * (w.slope[1] * y + w.base[1]);
  const float g = a * (w.slope[2] * y + w.base[2]);
  const float b = a * (w.slope[3] * y + w.base[3]);
  return walker_byte(r) | walker_byte(g) << 8 | walker_byte(b) << 16 | walker_byte(a) << 24;
}

// The colours of the n positions x, x + 1, … inside the interval w. Four
// at a time in SSE2's lanes: each lane goes through walker_colour's
// operations (no multiply and add fused on this baseline), and truncating
// to 32 bits keeps the same low byte as through 64, the values staying far
// inside both.
void walker_colours(const WalkerInterval& w, std::int64_t x, std::uint32_t* out, std::int64_t n) {
  std::int64_t i = 0;
  if (x >= std::numeric_limits<std::int32_t>::min() && x + n <= std::numeric_limits<std::int32_t>::max()) {
    const __m128 slope_a = _mm_set1_ps(w.slope[0]), base_a = _mm_set1_ps(w.base[0]);
    const __m128 slope_r = _mm_set1_ps(w.slope[1]), base_r = _mm_set1_ps(w.base[1]);
    const __m128 slope_g = _mm_set1_ps(w.slope[2]), base_g = _mm_set1_ps(w.base[2]);
    const __m128 slope_b = _mm_set1_ps(w.slope[3]), base_b = _mm_set1_ps(w.base[3]);
    const __m128 unit = _mm_set1_ps(1.0f / 65536.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i low = _mm_set1_epi32(0xff);
    auto bytes = [&](__m128 v) { return _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(v, half)), low); };
    __m128i at = _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(x)), _mm_setr_epi32(0, 1, 2, 3));
    for (; i + 4 <= n; i += 4) {
      const __m128 y = _mm_mul_ps(_mm_cvtepi32_ps(at), unit);
      const __m128 a = _mm_mul_ps(full, _mm_add_ps(_mm_mul_ps(slope_a, y), base_a));
      const __m128 r = _mm_mul_ps(a, _mm_add_ps(_mm_mul_ps(slope_r, y), base_r));
      const __m128 g = _mm_mul_ps(a, _mm_add_ps(_mm_mul_ps(slope_g, y), base_g));
      const __m128 b = _mm_mul_ps(a, _mm_add_ps(_mm_mul_ps(slope_b, y), base_b));
      const __m128i colours =
          _mm_or_si128(_mm_or_si128(bytes(r), _mm_slli_epi32(bytes(g), 8)),
                       _mm_or_si128(_mm_slli_epi32(bytes(b), 16), _mm_slli_epi32(bytes(a), 24)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), colours);
      at = _mm_add_epi32(at, _mm_set1_epi32(4));
    }
  }
  for (; i < n; ++i) out[i] = walker_colour(w, x + i);
}

}  // namespace

std::vector<std::uint32_t> gradient_colours(const std::vector<pixman_gradient_stop_t>& stops,
                                            std::int64_t lowest, std::int64_t count) {
  if (stops.empty()) return {};
  const auto height = static_cast<std::size_t>((count + kColourRow - 1) / kColourRow);
  std::vector<std::uint32_t> table(static_cast<std::size_t>(kColourRow) * height);
  for_each_row_piece(kColourRow, height, [&](std::size_t first, std::size_t last) {
    // pixman's walker takes up a new interval wherever the position leaves
    // the one it holds. One taken up at x holds x (every stop before its
    // right end lies at or before x), and the one it would take up afresh
    // at any later position inside is the same, so a position's colour
    // does not depend on where the walk started: the positions of a piece
    // of rows are walked as one run, each interval up to its right end;
    // past the ends of 32 bits every position takes one up.
    std::int64_t x = lowest + kColourRow * static_cast<std::int64_t>(first);
    const std::int64_t end = lowest + kColourRow * static_cast<std::int64_t>(last);
    std::uint32_t* out = table.data() + first * kColourRow;
    while (x < end) {
      const WalkerInterval w = walker_interval(stops, x);
      const std::int64_t until = std::max(x + 1, std::min(end, w.right));
      walker_colours(w, x, out, until - x);
      out += until - x;
      x = until;
    }
  });
  return table;
}

std::vector<std::uint32_t> gradient_colours_by_library(const std::vector<pixman_gradient_stop_t>& stops,
                                                       std::int64_t lowest, std::int64_t count) {
  // pixman's own colours, one per position: its linear gradient under a
  // transform that gives pixel (i, j) of a 256-wide picture the position
  // lowest + 256 j + i (the source x is 256 times the position, and one
  // pixel along a row steps it by exactly one).
  const auto height = static_cast<std::uint32_t>((count + kColourRow - 1) / kColourRow);
  std::vector<std::uint32_t> table(static_cast<std::size_t>(kColourRow) * height);
  pixman_transform_t t{};
  t.matrix[0][0] = static_cast<pixman_fixed_t>(kColourRow);
  t.matrix[0][1] = pixman_fixed_1;
  t.matrix[0][2] = static_cast<pixman_fixed_t>(kColourRow * lowest - kColourRow / 2 - pixman_fixed_1 / 2);
  t.matrix[1][1] = pixman_fixed_1;
  t.matrix[2][2] = pixman_fixed_1;
  bool made = true;
  for_each_row_piece(kColourRow, height, [&](std::size_t first, std::size_t last) {
    const pixman_point_fixed_t p1{0, 0};
    const pixman_point_fixed_t p2{static_cast<pixman_fixed_t>(kFixedLength), 0};
    pixman_image_t* source =
        pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size()));
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8b8g8r8, kColourRow, static_cast<int>(height),
                                                    table.data(), kColourRow * 4);
    if (source && dest) {
      pixman_image_set_transform(source, &t);
      pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
      pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, static_cast<std::int32_t>(first), 0,
                               0, 0, static_cast<std::int32_t>(first), kColourRow,
                               static_cast<int>(last - first));
    } else {
      made = false;
    }
    if (source) pixman_image_unref(source);
    if (dest) pixman_image_unref(dest);
  });
  if (!made) table.clear();
  return table;
}

std::optional<ShaderRows> ShaderRows::sweep(std::vector<std::uint32_t> colours, const geom::Transform& inverse,
                                            const SourceArea& area, std::int64_t shift_x, std::int64_t shift_y) {
  if (area.x1 <= area.x0 || area.y1 <= area.y0 || colours.size() != kSweepSteps + 1) return std::nullopt;
  ShaderRows rows;
  rows.kind_ = Kind::Sweep;
  rows.shift_x_ = shift_x;
  rows.shift_y_ = shift_y;
  rows.inverse_ = inverse;
  rows.table_ = std::move(colours);
  return rows;
}

std::optional<ShaderRows> ShaderRows::image(const PixelBuffer& picture, bool repeat, bool bilinear,
                                            const pixman_transform_t& transform, const SourceArea& area) {
  // pixman refuses pictures of 32767 pixels or more a side.
  if (picture.pixels.size() != std::size_t{picture.width} * picture.height * 4 || picture.pixels.empty() ||
      picture.width >= 0x7fff || picture.height >= 0x7fff)
    return std::nullopt;
  auto rows = prepared(bilinear ? Kind::Bilinear : Kind::Nearest, transform, area);
  if (rows) {
    rows->picture_ = &picture;
    rows->repeat_ = repeat;
  }
  return rows;
}

void ShaderRows::point(std::int32_t x, std::int32_t y, std::int64_t& sx, std::int64_t& sy) const {
  pixman_vector_t v{
      {pixman_int_to_fixed(x) + pixman_fixed_1 / 2, pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1}};
  // Inside the area this never overflows (checked when prepared).
  pixman_transform_point_3d(&transform_, &v);
  sx = v.vector[0];
  sy = v.vector[1];
}

void ShaderRows::row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  if (x1 <= x0) return;
  if (kind_ == Kind::Pixels) {
    const auto w = static_cast<std::size_t>(area_.x1 - area_.x0);
    std::copy_n(table_.data() + static_cast<std::size_t>(y - area_.y0) * w + (x0 - area_.x0),
                static_cast<std::size_t>(x1 - x0), out);
    return;
  }
  if (kind_ == Kind::Linear || kind_ == Kind::Radial)
    gradient_row(y, x0, x1, out);
  else if (kind_ == Kind::Sweep)
    sweep_row(y, x0, x1, out);
  else
    image_row(y, x0, x1, out);
}

void ShaderRows::sweep_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  const geom::Transform& inv = inverse_;
  // Every point from its pixel's own whole coordinates (exact in doubles),
  // not stepped along the row: the same point whatever part of the row, or
  // of the layer, is drawn.
  const double cy = static_cast<double>(y + shift_y_) + 0.5;
  const double row_x = inv.c * cy + inv.e;
  const double row_y = inv.d * cy + inv.f;
  // The points of a stretch of the row, then their colours two at a time.
  constexpr std::int32_t kStretch = 64;
  double xs[kStretch];
  double ys[kStretch];
  for (std::int32_t x = x0; x < x1; x += kStretch) {
    const std::int32_t n = std::min(kStretch, x1 - x);
    const double first = static_cast<double>(x + shift_x_) + 0.5;
    for (std::int32_t i = 0; i < n; ++i) {
      const double cx = first + i;
      xs[i] = inv.a * cx + row_x;
      ys[i] = inv.b * cx + row_y;
    }
    std::int32_t i = 0;
    if (has_wide_double_lanes()) {
      for (; i + 8 <= n; i += 8) {
        std::int32_t indexes[8];
        sweep_index_eights(ys + i, xs + i, indexes);
        for (const std::int32_t index : indexes) *out++ = table_[static_cast<std::size_t>(index)];
      }
    }
    for (; i + 2 <= n; i += 2) {
      std::int32_t indexes[2];
      sweep_index_lanes(ys + i, xs + i, indexes);
      *out++ = table_[static_cast<std::size_t>(indexes[0])];
      *out++ = table_[static_cast<std::size_t>(indexes[1])];
    }
    if (i < n) *out++ = table_[static_cast<std::size_t>(sweep_index(ys[i], xs[i]))];
  }
}

std::int64_t ShaderRows::position(std::int32_t x, std::int32_t y) const {
  std::int64_t sx = 0, sy = 0;
  point(x, y, sx, sy);
  // Linear: the source x over the length (2^24 in fixed point), a division
  // by 256 that is exact in pixman's doubles, truncated toward zero as
  // pixman takes it, so the integer one.
  if (kind_ == Kind::Linear) return sx / 256;
  // Radial about the origin: the distance over the radius, sqrt(c) / 256
  // for the squared distance c in 32.32, truncated, where c reaches pixman
  // as a double.
  return static_cast<std::int64_t>(std::sqrt(static_cast<double>(sx * sx + sy * sy)) * (1.0 / 256));
}

namespace {

// The linear gradient's colours of n pixels along a row whose source x
// starts at sx and steps by ux: colours[p − lowest] for the position p,
// sx / 256 truncated toward zero, clamped to lowest … last. The position
// only rises or only falls along the row, so the pixels clamped to either
// end are a run at each end of it, found by halving, and between them the
// positions need no clamping; where the source x is not negative its
// truncation is a shift.
void linear_colours(const std::uint32_t* colours, std::int64_t lowest, std::int64_t last, std::int64_t sx,
                    std::int64_t ux, std::uint32_t* out, std::size_t n) {
  auto source_x = [&](std::size_t i) { return sx + ux * static_cast<std::int64_t>(i); };
  auto below = [&](std::size_t i) { return source_x(i) / 256 < lowest; };
  auto above = [&](std::size_t i) { return source_x(i) / 256 > last; };
  auto first_not = [&](std::size_t from, auto held) {
    std::size_t lo = from, hi = n;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (held(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  const bool rising = ux >= 0;
  // [0, a) clamped to one end, [a, b) inside, [b, n) clamped to the other.
  const std::size_t a = rising ? first_not(0, below) : first_not(0, above);
  const std::size_t b = rising ? first_not(a, [&](std::size_t i) { return !above(i); })
                               : first_not(a, [&](std::size_t i) { return !below(i); });
  const std::uint32_t lowest_colour = colours[0];
  const std::uint32_t last_colour = colours[last - lowest];
  std::fill(out, out + a, rising ? lowest_colour : last_colour);
  // Inside, the pixels whose source x is negative are a run at one end too.
  const std::size_t c = rising ? first_not(a, [&](std::size_t i) { return i < b && source_x(i) < 0; })
                               : first_not(a, [&](std::size_t i) { return i < b && source_x(i) >= 0; });
  // Where it is not, the shift of the source x less 256 · lowest is the
  // position less lowest.
  auto truncated = [&](std::size_t from, std::size_t to) {
    std::int64_t x = source_x(from);
    for (std::size_t i = from; i < to; ++i, x += ux) out[i] = colours[x / 256 - lowest];
  };
  auto shifted = [&](std::size_t from, std::size_t to) {
    std::int64_t x = source_x(from) - 256 * lowest;
    for (std::size_t i = from; i < to; ++i, x += ux) out[i] = colours[x >> 8];
  };
  if (rising) {
    truncated(a, c);
    shifted(c, b);
  } else {
    shifted(a, c);
    truncated(c, b);
  }
  std::fill(out + b, out + n, rising ? last_colour : lowest_colour);
}

}  // namespace

namespace {

// The radial gradient's colours of whole eights of n pixels along a row,
// eight at a time, where the processor has AVX-512: each lane's squared
// distance c + j·d + j(j − 1)/2·dd as the one-by-one steps give it (sums
// that wrap in 64 bits), its root (correctly rounded, as the library's)
// over 256, truncated, then clamped; c and d left where the next pixel
// starts. The count of pixels done.
__attribute__((target("avx512f,avx512dq"))) std::size_t radial_eights(const std::uint32_t* colours,
                                                                      std::int64_t lowest, std::int64_t last,
                                                                      std::uint64_t& c, std::uint64_t& d,
                                                                      std::uint64_t dd, std::uint32_t* out,
                                                                      std::size_t n) {
  const __m512i lanes = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i steps = _mm512_setr_epi64(0, 0, 1, 3, 6, 10, 15, 21);
  const __m512i step = _mm512_set1_epi64(static_cast<std::int64_t>(dd));
  __m512i squares = _mm512_add_epi64(
      _mm512_add_epi64(_mm512_set1_epi64(static_cast<std::int64_t>(c)),
                       _mm512_mullo_epi64(lanes, _mm512_set1_epi64(static_cast<std::int64_t>(d)))),
      _mm512_mullo_epi64(steps, step));
  __m512i differences =
      _mm512_add_epi64(_mm512_set1_epi64(static_cast<std::int64_t>(d)), _mm512_mullo_epi64(lanes, step));
  const __m512i eight_steps = _mm512_slli_epi64(step, 3);
  const __m512i carried = _mm512_mullo_epi64(_mm512_set1_epi64(28), step);
  const __m512i low = _mm512_set1_epi64(lowest);
  const __m512i high = _mm512_set1_epi64(last);
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m512d root = _mm512_sqrt_round_pd(_mm512_cvtepi64_pd(squares), _MM_FROUND_CUR_DIRECTION);
    __m512i position =
        _mm512_cvttpd_epi64(_mm512_mul_round_pd(root, _mm512_set1_pd(1.0 / 256), _MM_FROUND_CUR_DIRECTION));
    position = _mm512_min_epi64(position, high);
    if (lowest > 0) position = _mm512_max_epi64(position, low);
    const __m256i colour = _mm512_i64gather_epi32(_mm512_sub_epi64(position, low), colours, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), colour);
    squares = _mm512_add_epi64(_mm512_add_epi64(squares, _mm512_slli_epi64(differences, 3)), carried);
    differences = _mm512_add_epi64(differences, eight_steps);
  }
  if (k > 0) {
    c = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_castsi512_si128(squares)));
    d = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_castsi512_si128(differences)));
  }
  return k;
}

}  // namespace

void ShaderRows::gradient_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  const std::int64_t ux = transform_.matrix[0][0];
  const std::int64_t uy = transform_.matrix[1][0];
  const std::vector<std::uint32_t>& table = whole_ ? *whole_ : table_;
  const std::int64_t last = lowest_ + static_cast<std::int64_t>(table.size()) - 1;
  const std::uint32_t* colours = table.data();
  // Along a row the points step exactly in fixed point.
  std::int64_t sx = 0, sy = 0;
  point(x0, y, sx, sy);
  auto n = static_cast<std::size_t>(x1 - x0);
  if (kind_ == Kind::Linear) {
    linear_colours(colours, lowest_, last, sx, ux, out, n);
    return;
  }
  // The squared distance steps by differences that step by a constant, in
  // 64 bits that wrap: it stays below 2^63 (each coordinate below 2^31),
  // so wrapped sums of its steps still give it exactly. The distance is
  // never negative, so with the table starting at or below 0 only its
  // last colour clamps it.
  const auto usx = static_cast<std::uint64_t>(sx), usy = static_cast<std::uint64_t>(sy);
  const auto uux = static_cast<std::uint64_t>(ux), uuy = static_cast<std::uint64_t>(uy);
  std::uint64_t c = usx * usx + usy * usy;
  std::uint64_t d = 2 * (uux * usx + uuy * usy) + uux * uux + uuy * uuy;
  const std::uint64_t dd = 2 * (uux * uux + uuy * uuy);
  auto position = [&] {
    return static_cast<std::int64_t>(std::sqrt(static_cast<double>(static_cast<std::int64_t>(c))) * (1.0 / 256));
  };
  if (has_wide_double_lanes()) {
    const std::size_t done = radial_eights(colours, lowest_, last, c, d, dd, out, n);
    out += done;
    n -= done;
  }
  if (lowest_ <= 0) {
    for (std::size_t i = 0; i < n; ++i, c += d, d += dd) out[i] = colours[std::min(position(), last) - lowest_];
  } else {
    for (std::size_t i = 0; i < n; ++i, c += d, d += dd)
      out[i] = colours[std::clamp(position(), lowest_, last) - lowest_];
  }
}

void ShaderRows::image_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  const PixelBuffer& p = *picture_;
  std::int64_t sx = 0, sy = 0;
  point(x0, y, sx, sy);
  // Bilinear samples the four pixels about the point less half a pixel;
  // nearest takes the pixel a point on a border belongs to from the left
  // and above (one fixed-point unit less).
  const bool bilinear = kind_ == Kind::Bilinear;
  const std::int64_t shift = bilinear ? kFixedOne / 2 : 1;
  const std::int64_t ux = transform_.matrix[0][0];
  const std::int64_t uy = transform_.matrix[1][0];
  const std::int64_t n = x1 - x0;
  auto run = [&](auto sample) { sample(p.pixels.data(), p.width, p.height, sx - shift, sy - shift, ux, uy, out, n); };
  auto level = [&]<bool kRepeat, bool kBilinear>() {
    if (uy == 0)
      run(sample_row<kRepeat, kBilinear, true>);
    else
      run(sample_row<kRepeat, kBilinear, false>);
  };
  if (repeat_)
    bilinear ? level.template operator()<true, true>() : level.template operator()<true, false>();
  else
    bilinear ? level.template operator()<false, true>() : level.template operator()<false, false>();
}

}  // namespace sketvane::render
