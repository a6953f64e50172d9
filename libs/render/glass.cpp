// The glass effect: its samples of the frosted backdrop, bent by the
// shape's normals and split by dispersion, a plain loop and one in wide
// lanes held to it.
#include "render/backdrop.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "doc/tree/geometry.hpp"
#include "render/backdrop_view_p.hpp"
#include "render/distance_field_p.hpp"
#include "render/effects.hpp"
#include "render/field_smoothing_p.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"

namespace sketvane::render {
namespace {

// Each byte over 255, as a table: the same doubles as the division.
constexpr auto kByteUnits = [] {
  std::array<double, 256> units{};
  for (int i = 0; i < 256; ++i) units[static_cast<std::size_t>(i)] = i / 255.0;
  return units;
}();

}  // namespace

// The plain bilinear sample, a channel at a time: the reference the vector
// lanes below are held to.
std::array<float, 4> sample_bilinear(const PixelBuffer& buffer, double x, double y) {
  const double sx = x - 0.5;
  const double sy = y - 0.5;
  const double fx = std::floor(sx);
  const double fy = std::floor(sy);
  const double tx = sx - fx;
  const double ty = sy - fy;
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  auto pixel = [&](double px, double py) -> const std::uint8_t* {
    if (!(px >= 0) || !(py >= 0) || px >= buffer.width || py >= buffer.height) return kClear;
    return buffer.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
  };
  const std::uint8_t* p00 = pixel(fx, fy);
  const std::uint8_t* p10 = pixel(fx + 1, fy);
  const std::uint8_t* p01 = pixel(fx, fy + 1);
  const std::uint8_t* p11 = pixel(fx + 1, fy + 1);
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    const double top = p00[c] + (p10[c] - p00[c]) * tx;
    const double bottom = p01[c] + (p11[c] - p01[c]) * tx;
    out[c] = static_cast<float>(top + (bottom - top) * ty);
  }
  return out;
}

namespace {

// A buffer's pixels as the glass's loop reads them, held by value so that
// its fields stay in registers while the loop writes bytes.
struct PixelView {
  const std::uint8_t* pixels;
  std::uint32_t width;
  std::uint32_t height;
  explicit PixelView(const PixelBuffer& buffer)
      : pixels(buffer.pixels.data()), width(buffer.width), height(buffer.height) {}
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return pixels + (std::size_t{y} * width + x) * 4;
  }
};

// A pixel's four bytes as 32-bit lanes.
inline __m128i byte_lanes(const std::uint8_t* p) {
  std::uint32_t v;
  __builtin_memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero), zero);
}

// A pixel of the buffer as four floats in vector lanes; transparent outside
// it.
inline __m128 pixel_lanes(PixelView buffer, std::uint64_t x, std::uint64_t y) {
  if (x >= buffer.width || y >= buffer.height) return _mm_setzero_ps();
  return _mm_cvtepi32_ps(byte_lanes(buffer.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))));
}

// The four pixels of a bilinear sample and its fractions: transparent
// ones where they lie outside the buffer. A sample whose four pixels lie
// inside the buffer reads them without testing each.
struct BilinearCorners {
  __m128i a00, a10, a01, a11;
  double tx, ty;
};

inline BilinearCorners bilinear_corners(PixelView buffer, double x, double y) {
  const double sx = x - 0.5;
  const double sy = y - 0.5;
  const double fx = std::floor(sx);
  const double fy = std::floor(sy);
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  const std::uint8_t* p00;
  const std::uint8_t* p10;
  const std::uint8_t* p01;
  const std::uint8_t* p11;
  if (fx >= 0 && fy >= 0 && fx + 1 < buffer.width && fy + 1 < buffer.height) {
    p00 = buffer.at(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(fy));
    p10 = p00 + 4;
    p01 = p00 + std::size_t{buffer.width} * 4;
    p11 = p01 + 4;
  } else {
    auto pixel = [&](double px, double py) -> const std::uint8_t* {
      if (!(px >= 0) || !(py >= 0) || px >= buffer.width || py >= buffer.height) return kClear;
      return buffer.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
    };
    p00 = pixel(fx, fy);
    p10 = pixel(fx + 1, fy);
    p01 = pixel(fx, fy + 1);
    p11 = pixel(fx + 1, fy + 1);
  }
  return {byte_lanes(p00), byte_lanes(p10), byte_lanes(p01), byte_lanes(p11), sx - fx, sy - fy};
}

// Two channels of a sample, from the low two 32-bit lanes of each corner:
// the byte difference converted and scaled, added to the first byte; the
// two rows mixed the same way, rounded to float, none of it fused.
inline __m128 bilinear_pair(__m128i q00, __m128i q10, __m128i q01, __m128i q11, double tx, double ty) {
  const __m128d across = _mm_set1_pd(tx);
  const __m128d down = _mm_set1_pd(ty);
  const __m128d top = _mm_add_pd(_mm_cvtepi32_pd(q00), _mm_mul_pd(_mm_cvtepi32_pd(_mm_sub_epi32(q10, q00)), across));
  const __m128d bottom = _mm_add_pd(_mm_cvtepi32_pd(q01), _mm_mul_pd(_mm_cvtepi32_pd(_mm_sub_epi32(q11, q01)), across));
  return _mm_cvtpd_ps(_mm_add_pd(top, _mm_mul_pd(_mm_sub_pd(bottom, top), down)));
}

// The plain bilinear sample in vector lanes, inlined into the glass's loop over its
// pixels: each lane takes its channel's operations in the same order, so
// the same values.
inline __m128 bilinear_lanes(PixelView buffer, double x, double y) {
  const BilinearCorners c = bilinear_corners(buffer, x, y);
  auto high = [](__m128i v) { return _mm_srli_si128(v, 8); };
  return _mm_movelh_ps(bilinear_pair(c.a00, c.a10, c.a01, c.a11, c.tx, c.ty),
                       bilinear_pair(high(c.a00), high(c.a10), high(c.a01), high(c.a11), c.tx, c.ty));
}

// Only channel C (0 … 2) and alpha of bilinear_lanes's sample, the same
// values, in lanes C and 3; the other two lanes hold copies of channel C.
template <int C>
inline __m128 bilinear_channel_lanes(PixelView buffer, double x, double y) {
  const BilinearCorners c = bilinear_corners(buffer, x, y);
  auto pick = [](__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, C)); };
  const __m128 two = bilinear_pair(pick(c.a00), pick(c.a10), pick(c.a01), pick(c.a11), c.tx, c.ty);
  return _mm_shuffle_ps(two, two, _MM_SHUFFLE(1, 0, 0, 0));
}

// Below this fade the rim moves a channel's value by less than a quarter,
// so a whole value (a fully covered, undisplaced pixel) keeps its byte.
constexpr double kFaintRim = 0x1p-10;

// Whether each of the four values (two pairs of lanes) lies farther than
// `margin` from the half where rounded_byte_lanes rounds up: then any value
// within `margin` of it rounds to the same byte, rounding being monotonic.
inline bool clear_of_rounding(__m128d low, __m128d high, double margin) {
  const __m128d zero = _mm_setzero_pd();
  const __m128d top = _mm_set1_pd(255);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d size = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  const __m128d bound = _mm_set1_pd(margin);
  auto clear = [&](__m128d v) {
    const __m128d c = _mm_min_pd(_mm_max_pd(v, zero), top);
    const __m128d rest = _mm_sub_pd(c, _mm_cvtepi32_pd(_mm_cvttpd_epi32(c)));
    return _mm_movemask_pd(_mm_cmpgt_pd(_mm_and_pd(_mm_sub_pd(rest, half), size), bound));
  };
  return (clear(low) & clear(high)) == 3;
}

// How far from its pixel's centre a sample lies at most, g × refraction ×
// (1 + f), and one pixel more for the bilinear step and one for each
// rounding.
std::int64_t glass_sample_reach(const doc::Glass& sanitized, double g) {
  const double f = sanitized.dispersion / 4;
  return static_cast<std::int64_t>(std::ceil(g * sanitized.refraction * (1 + f))) + 3;
}

}  // namespace

std::array<float, 4> sample_bilinear_lanes(const PixelBuffer& buffer, double x, double y) {
  std::array<float, 4> out;
  _mm_storeu_ps(out.data(), bilinear_lanes(PixelView(buffer), x, y));
  return out;
}

double glass_read(const doc::Glass& settings, double zoom) {
  const doc::Glass glass = settings.sanitized();
  const double read = static_cast<double>(glass_sample_reach(glass, glass_depth(glass, zoom)));
  const double frost = glass.frost / 2 * zoom;
  if (!(std::isfinite(frost) && frost > 0.3)) return read;
  const auto radii = blur_box_radii(std::min(frost, kMaxBlurSigma));
  return read + radii[0] + radii[1] + radii[2];
}

BackdropShapes backdrop_shapes(const doc::Node& node, const RenderPath& shape, std::uint32_t width,
                               std::uint32_t height, const geom::Transform& transform, double zoom,
                               const std::optional<PixelRect>& field) {
  BackdropShapes out;
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* blurred_backdrop = std::get_if<doc::BackgroundBlur>(&effect.kind)) {
      if (out.coverage || !(blur_reach(*blurred_backdrop) > 0)) continue;
      if (width == 0 || width >= kMaxRasterWidth || height == 0) continue;
      out.coverage = render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, transform, width, height);
    } else if (const auto* glass = std::get_if<doc::Glass>(&effect.kind)) {
      out.glass.push_back(glass_shape_of_layer(*glass, shape, width, height, transform, zoom, field));
    }
  }
  return out;
}

namespace {

// The distance field holds few distinct depths (roots of whole squared
// distances, less half a pixel), so a piece of rows keeps the terms of those
// it met, by the depth's bits: the same values as working them out again.
struct KeptTerms {
  std::uint64_t bits = ~std::uint64_t{0};  // no float's bits
  double k = 0;
  double fade = 0;
};
constexpr unsigned kKeptBits = 10;

// What the glass's loop over the pixels of its layer reads, worked out once
// for the layer: the frosted backdrop, the shape's mask and fields, where
// the layer lies in them, and the glass's settings.
struct GlassPixels {
  PixelView from;
  std::uint8_t* out;
  const std::uint8_t* alphas;
  const float* depths;
  const float* normal_x;
  const float* normal_y;
  std::uint32_t columns;
  // Where the layer's pixel (0, 0) lies in the mask (`left`, `top`) and in
  // the fields, and their rows' lengths.
  std::uint64_t left;
  std::uint64_t top;
  std::uint64_t stride;
  std::uint64_t field_left;
  std::uint64_t field_top;
  std::uint64_t field_stride;
  // The layer's pixel (0, 0) in the backdrop, and the frosted store's
  // pixel (0, 0) there.
  std::uint32_t margin;
  std::uint32_t from_x;
  std::uint32_t from_y;
  double g;
  double refraction;
  double rim_width;
  double intensity;
  double spread;
  double sine;
  double cosine;
  double exponent;
  PixelRect shown;
};

// The three split samples of a pixel the plain way: each on its own
// (bilinear_channel_lanes), as the loop takes them.
struct SplitByLanes {
  static bool three(PixelView, double, double, double, double, double, double, double, __m128&, __m128&,
                    __m128&) {
    return false;
  }
};

// The three split samples of a pixel side by side in AVX2's lanes: the
// same operations on each value as bilinear_channel_lanes, in the same
// order, none fused, so the same values. False, with nothing set, where a
// sample's four pixels do not all lie inside the buffer.
struct SplitSideBySide {
  // Channel C and alpha of the sample whose top-left pixel is at p, with
  // its fractions in every lane of tx and ty, in lanes C and 3 (the other
  // two hold copies of channel C), as bilinear_channel_lanes gives them.
  template <int C>
  __attribute__((target("avx2"))) static inline __m128 sample(const std::uint8_t* p, std::size_t stride,
                                                                __m256d tx, __m128d ty) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
    // The left pixels' channel and alpha, top then bottom, and then the
    // right pixels'.
    const __m128i picked = _mm_shuffle_epi8(_mm_unpacklo_epi64(top, bottom),
                                            _mm_setr_epi8(C, 3, 8 + C, 11, 4 + C, 7, 12 + C, 15, -1, -1, -1, -1,
                                                          -1, -1, -1, -1));
    const __m128i left = _mm_cvtepu8_epi32(picked);
    const __m128i right = _mm_cvtepu8_epi32(_mm_srli_si128(picked, 4));
    // Top in the low lanes, bottom in the high: q00 + (q10 − q00) × tx.
    const __m256d rows =
        _mm256_add_pd(_mm256_cvtepi32_pd(left), _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(right, left)), tx));
    const __m128d upper = _mm256_castpd256_pd128(rows);
    const __m128d lower = _mm256_extractf128_pd(rows, 1);
    const __m128 two = _mm_cvtpd_ps(_mm_add_pd(upper, _mm_mul_pd(_mm_sub_pd(lower, upper), ty)));
    return _mm_shuffle_ps(two, two, _MM_SHUFFLE(1, 0, 0, 0));
  }

  // The top-left pixel of sample I, whose column and row are lane I of ix
  // and iy.
  template <int I>
  __attribute__((target("avx2"))) static inline const std::uint8_t* corner(PixelView from, __m128i ix,
                                                                          __m128i iy) {
    return from.at(static_cast<std::uint32_t>(_mm_extract_epi32(ix, I)),
                   static_cast<std::uint32_t>(_mm_extract_epi32(iy, I)));
  }

  __attribute__((target("avx2"))) static inline bool three(PixelView from, double cx, double cy, double dx,
                                                           double dy, double spread, double from_x, double from_y,
                                                           __m128& s1, __m128& s2, __m128& s3) {
    // The samples' centres as the plain loop takes them, (cx + dx × f) −
    // from_x with f = 1 − spread, none and 1 + spread (dx × 1 is dx), and
    // lane 3 as lane 1.
    const __m256d scale = _mm256_setr_pd(1 - spread, 1, 1 + spread, 1);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d sx = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(cx), _mm256_mul_pd(_mm256_set1_pd(dx), scale)),
                      _mm256_set1_pd(from_x)),
        half);
    const __m256d sy = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(cy), _mm256_mul_pd(_mm256_set1_pd(dy), scale)),
                      _mm256_set1_pd(from_y)),
        half);
    const __m256d fx = _mm256_floor_pd(sx);
    const __m256d fy = _mm256_floor_pd(sy);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1);
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(fx, zero, _CMP_GE_OQ), _mm256_cmp_pd(fy, zero, _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(fx, one), _mm256_set1_pd(from.width), _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_add_pd(fy, one), _mm256_set1_pd(from.height), _CMP_LT_OQ)));
    if ((_mm256_movemask_pd(inside) & 7) != 7) return false;
    const __m256d tx = _mm256_sub_pd(sx, fx);
    const __m256d ty = _mm256_sub_pd(sy, fy);
    const __m128i ix = _mm256_cvttpd_epi32(fx);
    const __m128i iy = _mm256_cvttpd_epi32(fy);
    const std::size_t stride = std::size_t{from.width} * 4;
    const __m128d ty_low = _mm256_castpd256_pd128(ty);
    const __m128d ty_high = _mm256_extractf128_pd(ty, 1);
    s1 = sample<0>(corner<0>(from, ix, iy), stride, _mm256_permute4x64_pd(tx, 0x00),
                   _mm_unpacklo_pd(ty_low, ty_low));
    s2 = sample<1>(corner<1>(from, ix, iy), stride, _mm256_permute4x64_pd(tx, 0x55),
                   _mm_unpackhi_pd(ty_low, ty_low));
    s3 = sample<2>(corner<2>(from, ix, iy), stride, _mm256_permute4x64_pd(tx, 0xaa),
                   _mm_unpacklo_pd(ty_high, ty_high));
    return true;
  }
};

// Rows first … last − 1 of the glass's layer, the three split samples of a
// pixel taken by Split where it can. Built once for each vector unit it
// runs on: every operation on a double or float is written out below in
// its order, and none is fused (the builds enable no fused multiply-add),
// so each build gives the same bytes. Inlined into each build, with no
// library template of its own.
template <bool kShortcuts, class Split>
[[gnu::always_inline]] inline void glass_pixel_rows(const GlassPixels& pass, KeptTerms* known,
                                                    std::size_t first_row, std::size_t last_row) {
  // Copies of what the loop reads, in registers: to the compiler a byte
  // written to the result could be any value it reaches through a
  // reference, to be read again at every pixel.
  const PixelView from = pass.from;
  std::uint8_t* const out = pass.out;
  const std::uint8_t* const alphas = pass.alphas;
  const float* const depths = pass.depths;
  const float* const normal_x = pass.normal_x;
  const float* const normal_y = pass.normal_y;
  const std::uint32_t columns = pass.columns;
  const std::uint64_t left = pass.left;
  const std::uint64_t top = pass.top;
  const std::uint64_t stride = pass.stride;
  const std::uint64_t field_left = pass.field_left;
  const std::uint64_t field_top = pass.field_top;
  const std::uint64_t field_stride = pass.field_stride;
  const std::uint32_t margin = pass.margin;
  const std::uint32_t from_x = pass.from_x;
  const std::uint32_t from_y = pass.from_y;
  const double g = pass.g;
  const double refraction = pass.refraction;
  const double rim_width = pass.rim_width;
  const double intensity = pass.intensity;
  const double spread = pass.spread;
  const double sine = pass.sine;
  const double cosine = pass.cosine;
  const double exponent = pass.exponent;
  const auto shown_x0 = static_cast<std::uint32_t>(pass.shown.x0);
  const auto shown_x1 = static_cast<std::uint32_t>(pass.shown.x1);
  const std::int64_t shown_y0 = pass.shown.y0;
  const std::int64_t shown_y1 = pass.shown.y1;
  for (auto y = static_cast<std::uint32_t>(first_row); y < last_row; ++y) {
    std::uint8_t* row = out + std::size_t{y} * columns * 4;
    if (y < shown_y0 || y >= shown_y1) {
      __builtin_memset(row, 0, std::size_t{columns} * 4);
      continue;
    }
    __builtin_memset(row, 0, std::size_t{shown_x0} * 4);
    __builtin_memset(row + std::size_t{shown_x1} * 4, 0, std::size_t{columns - shown_x1} * 4);
    const std::size_t row_at = (std::size_t{y} + top) * stride + left;
    const std::size_t field_row_at = (std::size_t{y} + field_top) * field_stride + field_left;
    for (std::uint32_t x = shown_x0; x < shown_x1; ++x) {
      const std::size_t at = row_at + x;
      const std::size_t field_at = field_row_at + x;
      const double coverage = kByteUnits[alphas[at * 4 + 3]];
      if (coverage <= 0) {
        __builtin_memset(row + std::size_t{x} * 4, 0, 4);
        continue;
      }
      const float depth = depths[field_at];
      std::uint32_t bits;
      __builtin_memcpy(&bits, &depth, sizeof bits);
      KeptTerms& terms = known[(bits * 2654435761u) >> (32 - kKeptBits)];
      if (terms.bits != bits) {
        // What a pixel takes from its depth alone: how far its samples move
        // and how much rim light it gets.
        const double d = depth;
        const double scaled = d / g;
        const double u = 1 - (1.0 < scaled ? 1.0 : scaled);  // std::min(scaled, 1.0)
        // Past 30 rim widths exp gives below 1e-13, and the intensity is at
        // most 1: the rim is 0 without computing it.
        const double far = d / rim_width;
        terms = {bits, u * u * g * refraction, far < 30 ? std::exp(-far) * intensity : 0.0};
      }
      const double k = terms.k;
      const double fade = terms.fade;
      // The normal moves the samples and turns the rim light: without
      // either it is not needed. Deep inside and fully covered, the pixel
      // is then its own undisplaced sample without rim light: the lanes
      // below would give its bytes, each colour at most its alpha, for 1 ×
      // (0 + 1 × v) is v and a whole v rounds to itself.
      double nx = 0;
      double ny = 0;
      if (k != 0 || fade > 1e-12) {
        // A faint rim over an undisplaced sample: the rim raises each
        // channel's value by at most 256 × fade (and a few roundings), so
        // where every value without it lies farther than that from a
        // rounding point, the rim cannot change a byte and neither the
        // normal nor the light is worked out.
        if (kShortcuts && k == 0 && fade < kFaintRim) {
          const __m128 sample =
              pixel_lanes(from, std::uint64_t{x} + margin - from_x, std::uint64_t{y} + margin - from_y);
          const __m128 channels = _mm_min_ps(_mm_shuffle_ps(sample, sample, _MM_SHUFFLE(3, 3, 3, 3)), sample);
          const __m128d cover = _mm_set1_pd(coverage);
          const __m128d low = _mm_mul_pd(cover, _mm_cvtps_pd(channels));
          const __m128d high = _mm_mul_pd(cover, _mm_cvtps_pd(_mm_movehl_ps(channels, channels)));
          if (clear_of_rounding(low, high, 256 * fade + 0x1p-30)) {
            const std::uint32_t bytes = rounded_byte_lanes(low, high);
            __builtin_memcpy(row + std::size_t{x} * 4, &bytes, 4);
            continue;
          }
        }
        const double length =
            __builtin_hypot(static_cast<double>(normal_x[field_at]), static_cast<double>(normal_y[field_at]));
        if (length > 0.0001) {
          nx = normal_x[field_at] / length;
          ny = normal_y[field_at] / length;
        }
      } else if (kShortcuts && alphas[at * 4 + 3] == 255) {
        const std::uint64_t px = std::uint64_t{x} + margin - from_x;
        const std::uint64_t py = std::uint64_t{y} + margin - from_y;
        std::uint8_t* d = row + std::size_t{x} * 4;
        if (px < from.width && py < from.height) {
          const std::uint8_t* p = from.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
          const std::uint8_t a = p[3];
          d[0] = p[0] < a ? p[0] : a;
          d[1] = p[1] < a ? p[1] : a;
          d[2] = p[2] < a ? p[2] : a;
          d[3] = a;
        } else {
          __builtin_memset(d, 0, 4);
        }
        continue;
      }
      const double cx = x + margin + 0.5;
      const double cy = y + margin + 0.5;
      // Undisplaced, the sample is the pixel itself. Without a displacement
      // or a spread the three samples coincide; with them, red comes from
      // the first, green from the second and blue from the third, and
      // alpha from all three: only those channels are worked out.
      const bool one_point = (k == 0 || (nx == 0 && ny == 0)) || spread == 0;
      __m128 s1, s2, s3;
      if (k == 0) {
        s2 = pixel_lanes(from, std::uint64_t{x} + margin - from_x, std::uint64_t{y} + margin - from_y);
      } else if (one_point) {
        s2 = bilinear_lanes(from, (cx + k * nx) - from_x, (cy + k * ny) - from_y);
      } else if (!kShortcuts) {
        s2 = bilinear_lanes(from, (cx + k * nx) - from_x, (cy + k * ny) - from_y);
        s1 = bilinear_lanes(from, (cx + k * nx * (1 - spread)) - from_x, (cy + k * ny * (1 - spread)) - from_y);
        s3 = bilinear_lanes(from, (cx + k * nx * (1 + spread)) - from_x, (cy + k * ny * (1 + spread)) - from_y);
      } else if (!Split::three(from, cx, cy, k * nx, k * ny, spread, from_x, from_y, s1, s2, s3)) {
        // Each sample gives only its own channel and its alpha.
        s2 = bilinear_channel_lanes<1>(from, (cx + k * nx) - from_x, (cy + k * ny) - from_y);
        s1 = bilinear_channel_lanes<0>(from, (cx + k * nx * (1 - spread)) - from_x,
                                       (cy + k * ny * (1 - spread)) - from_y);
        s3 = bilinear_channel_lanes<2>(from, (cx + k * nx * (1 + spread)) - from_x,
                                       (cy + k * ny * (1 + spread)) - from_y);
      }
      if (one_point) s1 = s3 = s2;
      // The largest alpha of the three (samples are never NaN) in every
      // lane; red from the first sample, green from the second, blue from
      // the third and that alpha, each at most the alpha: min(alpha, v)
      // gives alpha where alpha < v, v elsewhere, as std::min(v, alpha).
      const __m128 largest = _mm_max_ps(_mm_max_ps(s1, s2), s3);
      const __m128 alpha = _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(3, 3, 3, 3));
      const __m128 red = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
      const __m128 green = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
      const __m128 blue = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
      const __m128 picked = _mm_or_ps(_mm_or_ps(_mm_and_ps(red, s1), _mm_and_ps(green, s2)),
                                      _mm_or_ps(_mm_and_ps(blue, s3), _mm_andnot_ps(_mm_or_ps(_mm_or_ps(red, green), blue), alpha)));
      const __m128 channels = _mm_min_ps(alpha, picked);
      const double l = nx * sine - ny * cosine;
      // One of the two terms is 0; far from the edge the rim has faded out
      // long before it could change a byte.
      double rim = 0;
      if (fade > 1e-12) {
        const double light = l < 0 ? __builtin_pow(-l, exponent) : l > 0 ? 0.5 * __builtin_pow(l, exponent) : 0.0;
        // fade × light clamped to 0 … 1, as std::clamp does it.
        const double lit = fade * light;
        rim = lit < 0.0 ? 0.0 : 1.0 < lit ? 1.0 : lit;
      }
      // coverage × (255 × rim + (1 − rim) × channel), rounded to a byte,
      // for the four channels in two pairs of lanes.
      const __m128d cover = _mm_set1_pd(coverage);
      const __m128d lit = _mm_set1_pd(255 * rim);
      const __m128d kept = _mm_set1_pd(1 - rim);
      const __m128d low = _mm_mul_pd(cover, _mm_add_pd(lit, _mm_mul_pd(kept, _mm_cvtps_pd(channels))));
      const __m128d high =
          _mm_mul_pd(cover, _mm_add_pd(lit, _mm_mul_pd(kept, _mm_cvtps_pd(_mm_movehl_ps(channels, channels)))));
      const std::uint32_t bytes = rounded_byte_lanes(low, high);
      __builtin_memcpy(row + std::size_t{x} * 4, &bytes, 4);
    }
  }
}

void glass_rows_plain(const GlassPixels& pass, KeptTerms* known, std::size_t first_row, std::size_t last_row,
                      bool shortcuts) {
  if (shortcuts)
    glass_pixel_rows<true, SplitByLanes>(pass, known, first_row, last_row);
  else
    glass_pixel_rows<false, SplitByLanes>(pass, known, first_row, last_row);
}

// The same loop for processors with AVX2: the baseline's roundings (floor)
// become single instructions, its vector operations take three operands,
// and a pixel's three split samples are taken side by side. Flattened, so
// that the samples' AVX2 steps are inlined into it. The reference without
// shortcuts is only built plain.
__attribute__((target("avx2"), flatten)) void glass_rows_avx2(const GlassPixels& pass, KeptTerms* known,
                                                              std::size_t first_row, std::size_t last_row) {
  glass_pixel_rows<true, SplitSideBySide>(pass, known, first_row, last_row);
}

}  // namespace

// The rest of glass_layer over the shape's part, `worked_out`; when
// `shape_side` is given it works that part out beside the frost: the two
// share nothing.
// With `shortcut` false every pixel goes through the sampling lanes, each
// sample with all four channels.
std::optional<PixelBuffer> glass_over(const doc::Glass& settings, std::optional<GlassShape>& worked_out,
                                      const std::function<void()>& shape_side, const BackdropView& backdrop,
                                      std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                      const PixelRect& shown, bool shortcut, GlassLoop loop) {
  const doc::Glass glass = settings.sanitized();
  const double g = glass_depth(glass, zoom);
  const double f = glass.dispersion / 4;
  // The frosted backdrop is read, never written: without frost it is the
  // backdrop itself. A sample lies at most g × refraction × (1 + f) from
  // its pixel's centre, so only the pixels that far around the layer (and
  // one more for the bilinear step, and one for the roundings) are frosted,
  // from (ox, oy) on; the samples move by whole pixels into that store,
  // which leaves their fractions as they were.
  // Outside the pixels the shape may cover (`shown`) every pixel is clear,
  // so only the backdrop around those is read.
  const double frost = glass.frost / 2 * zoom;
  const std::int64_t reach = glass_sample_reach(glass, g);
  const PixelRect read{std::max<std::int64_t>(0, pad + shown.x0 - reach),
                       std::max<std::int64_t>(0, pad + shown.y0 - reach),
                       std::min<std::int64_t>(pad + shown.x1 + reach, backdrop.width),
                       std::min<std::int64_t>(pad + shown.y1 + reach, backdrop.height)};
  std::optional<PixelBuffer> frost_store;
  std::uint32_t ox = 0;
  std::uint32_t oy = 0;
  auto frost_side = [&] {
    frost_store = backdrop.blurred_part(frost, read);
    if (frost_store) {
      ox = static_cast<std::uint32_t>(read.x0);
      oy = static_cast<std::uint32_t>(read.y0);
    } else if (backdrop.pixels) {
      frost_store = blurred(*backdrop.pixels, frost);
    }
  };
  if (shape_side)
    run_side_by_side(shape_side, frost_side);
  else
    frost_side();
  if (!worked_out || (!frost_store && !backdrop.pixels)) {
    if (frost_store) keep_offscreen(std::move(*frost_store));
    return std::nullopt;
  }
  const PixelBuffer* mask = &worked_out->mask;
  const FloatField& distance = worked_out->distance;
  const float* gx = worked_out->gx.get();
  const float* gy = worked_out->gy.get();
  const std::uint32_t q = worked_out->q;
  const std::uint64_t fx = worked_out->fx;
  const std::uint64_t fy = worked_out->fy;
  const std::uint32_t W = mask->width;
  const std::uint32_t field_width = distance.width;
  const std::uint32_t field_x = worked_out->x0;
  const std::uint32_t field_y = worked_out->y0;
  const PixelBuffer& frosted = frost_store ? *frost_store : *backdrop.pixels;

  // Every byte of the result is written below.
  auto result = take_offscreen_for_overwrite(width, height);
  if (!result) return std::nullopt;
  const double theta = glass.light_angle * std::numbers::pi / 180;
  const GlassPixels pass{PixelView(frosted),
                         result->pixels.data(),
                         mask->pixels.data(),
                         distance.values.data(),
                         gx,
                         gy,
                         width,
                         q + fx,
                         q + fy,
                         W,
                         q + fx - field_x,
                         q + fy - field_y,
                         field_width,
                         pad,
                         ox,
                         oy,
                         g,
                         glass.refraction,
                         std::max(g * (glass.splay * 0.35 + 0.15), 1.0),
                         glass.light_intensity,
                         f,
                         std::sin(theta),
                         std::cos(theta),
                         6 - 5 * glass.splay,
                         shown};
  for_each_row_piece(width, height, [&](std::size_t first_row, std::size_t last_row) {
    std::vector<KeptTerms> known(std::size_t{1} << kKeptBits);
    if (shortcut && loop == GlassLoop::Avx2)
      glass_rows_avx2(pass, known.data(), first_row, last_row);
    else
      glass_rows_plain(pass, known.data(), first_row, last_row, shortcut);
  });
  if (frost_store) keep_offscreen(std::move(*frost_store));
  keep_offscreen(std::move(worked_out->mask));
  return result;
}


std::optional<PixelBuffer> glass_layer(const doc::Glass& settings, const RenderPath& shape,
                                       const PixelBuffer& backdrop, std::uint32_t pad, std::uint32_t width,
                                       std::uint32_t height, const geom::Transform& transform, double zoom,
                                       const std::optional<PixelRect>& field) {
  if (width == 0 || height == 0) return std::nullopt;
  std::optional<GlassShape> worked_out;
  return glass_over(
      settings, worked_out,
      [&] { worked_out = glass_shape_of_layer(settings, shape, width, height, transform, zoom, field); },
      BackdropView::of(backdrop), pad, width, height, zoom, shown_pixels(shape, transform, width, height));
}

std::optional<PixelBuffer> glass_layer(const doc::Glass& settings, GlassShape shape, const PixelBuffer& backdrop,
                                       std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                       GlassLoop loop) {
  const PixelRect shown = shape.shown;
  std::optional<GlassShape> worked_out(std::move(shape));
  return glass_over(settings, worked_out, nullptr, BackdropView::of(backdrop), pad, width, height, zoom, shown, true,
                    runs_glass_loop(loop) ? loop : GlassLoop::Plain);
}

bool runs_glass_loop(GlassLoop loop) {
  switch (loop) {
    case GlassLoop::Plain:
      return true;
    case GlassLoop::Avx2:
      return __builtin_cpu_supports("avx2");
  }
  return false;
}

GlassLoop fastest_glass_loop() {
  static const GlassLoop fastest = runs_glass_loop(GlassLoop::Avx2) ? GlassLoop::Avx2 : GlassLoop::Plain;
  return fastest;
}

std::optional<PixelBuffer> glass_layer_by_lanes(const doc::Glass& settings, GlassShape shape,
                                                const PixelBuffer& backdrop, std::uint32_t pad, std::uint32_t width,
                                                std::uint32_t height, double zoom) {
  const PixelRect shown = shape.shown;
  std::optional<GlassShape> worked_out(std::move(shape));
  return glass_over(settings, worked_out, nullptr, BackdropView::of(backdrop), pad, width, height, zoom, shown,
                    false);
}

}  // namespace sketvane::render
