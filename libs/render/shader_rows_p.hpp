#pragma once
// Private to render: the pixels of a linear or radial gradient and of a
// sampled picture, worked out here row by row instead of by pixman's own
// sources. They are pixman's bytes exactly, each pixel as pixman gives it
// when asked for that pixel alone (shader_rows_test.cpp compares the two
// over millions of pixels of random gradients, transforms, pictures,
// filters and repeat modes), so a fill can work out only the pixels its
// coverage reaches and hand pixman a plain picture to composite. A
// gradient's position is worked out here and its colour looked up in a
// table of pixman's own colours, one per position the area reaches.
#include <emmintrin.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "geom/transform.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// A gradient's source space is scaled by this much: the linear gradient runs
// from (0, 0) to (kGradientLength, 0) and the radial one is the circle of
// that radius about (0, 0), so the fixed-point transform keeps its
// precision across large boxes.
inline constexpr double kGradientLength = 256;

// The destination rectangle a source is worked out over: x0..x1 × y0..y1.
struct SourceArea {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
};

class ShaderRows {
 public:
  static constexpr std::int64_t kAnyColours = std::int64_t{1} << 20;

  // A padded linear gradient with these stops under `transform` (destination
  // pixels to source space, as set on pixman's image). Each pixel's position
  // is its own point's: pixman steps along a row from its first pixel in a
  // way whose rounding depends on where the row starts, so the pixels are
  // those of pixman's gradient composited one column at a time, whatever
  // part of a row is asked for. None where the area reaches coordinates
  // pixman's fixed point does not hold.
  // Where the table of colours would hold more than `most_colours` (past
  // some number, pixman's own source costs less), both take the whole
  // table of their stops if they were drawn so before; else the radial
  // gradient is none, and the linear one takes pixman's own pixels over
  // the area, picked from composites of the gradient at whole shifts of
  // position.
  static std::optional<ShaderRows> linear(const std::vector<pixman_gradient_stop_t>& stops,
                                          const pixman_transform_t& transform, const SourceArea& area,
                                          std::int64_t most_colours = kAnyColours);
  // A padded radial gradient: centre (0, 0), radius kGradientLength.
  static std::optional<ShaderRows> radial(const std::vector<pixman_gradient_stop_t>& stops,
                                          const pixman_transform_t& transform, const SourceArea& area,
                                          std::int64_t most_colours = kAnyColours);
  // The sweep gradient: `colours` along the turn (kSweepSteps + 1 of them),
  // the angle about the origin of the point `inverse` takes the pixel centre
  // (x + shift_x + ½, y + shift_y + ½) of the area's pixel (x, y) to. Each
  // pixel's point is worked out from its own whole coordinates, so it does
  // not depend on where a row or the area starts.
  static constexpr long kSweepSteps = 1024;
  static std::optional<ShaderRows> sweep(std::vector<std::uint32_t> colours, const geom::Transform& inverse,
                                         const SourceArea& area, std::int64_t shift_x = 0,
                                         std::int64_t shift_y = 0);
  // The picture, repeated or padded, sampled nearest or bilinearly.
  static std::optional<ShaderRows> image(const PixelBuffer& picture, bool repeat, bool bilinear,
                                         const pixman_transform_t& transform, const SourceArea& area);

  // Row y's pixels x0..x1 (inside the area) into out, premultiplied
  // R, G, B, A bytes as PixelBuffer holds them.
  void row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;

 private:
  enum class Kind : std::uint8_t { Linear, Radial, Sweep, Nearest, Bilinear, Pixels };
  ShaderRows() = default;
  static std::optional<ShaderRows> prepared(Kind kind, const pixman_transform_t& transform, const SourceArea& area);
  static std::optional<ShaderRows> gradient(Kind kind, const std::vector<pixman_gradient_stop_t>& stops,
                                            const pixman_transform_t& transform, const SourceArea& area,
                                            std::int64_t most_colours);
  // The linear gradient's pixels over the area into table_ (a picture of
  // the area, row by row); false where pixman could not make them.
  bool linear_pixels(const std::vector<pixman_gradient_stop_t>& stops, const SourceArea& area);
  // The gradient position (16.16) pixman gives the pixel (x, y).
  std::int64_t position(std::int32_t x, std::int32_t y) const;
  // The source-space point of the pixel centre (x, y), as pixman works it out.
  void point(std::int32_t x, std::int32_t y, std::int64_t& sx, std::int64_t& sy) const;
  void gradient_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;
  void image_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;
  void sweep_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const;

  Kind kind_ = Kind::Linear;
  pixman_transform_t transform_{};
  std::int64_t shift_x_ = 0;
  std::int64_t shift_y_ = 0;
  // The colour of gradient position lowest_ + i (positions outside are
  // clamped: the colour is the end stop's there), or of the sweep's turn.
  std::int64_t lowest_ = 0;
  std::vector<std::uint32_t> table_;
  // A table of the gradient's every position, shared, in place of table_.
  std::shared_ptr<const std::vector<std::uint32_t>> whole_;
  geom::Transform inverse_;
  const PixelBuffer* picture_ = nullptr;
  bool repeat_ = false;
  // The area a picture of pixels covers.
  SourceArea area_{};
};

// The colours pixman's padded gradient of these stops gives the positions
// lowest, lowest + 1, … (16.16, count of them and a few more to fill the
// last of the rows of 256 they are worked out in), as premultiplied R, G,
// B, A bytes; empty for no stops. Worked out here with the arithmetic of
// pixman's gradient walker, its single-precision operations in its order
// and none fused, and its choice of the stops around a position, so they
// are pixman's bytes, even for stops out of order.
std::vector<std::uint32_t> gradient_colours(const std::vector<pixman_gradient_stop_t>& stops,
                                            std::int64_t lowest, std::int64_t count);
// The same colours from pixman's own gradient, composited into rows of 256
// whose every pixel steps the position by one: the reference. Empty where
// pixman could not make them.
std::vector<std::uint32_t> gradient_colours_by_library(const std::vector<pixman_gradient_stop_t>& stops,
                                                       std::int64_t lowest, std::int64_t count);

// The angle about the origin of (x, y), near atan2's; 0 at the origin.
double sweep_angle(double y, double x);

// The sweep's colour index at (x, y): the angle taken into 0 … 2π, in
// steps of the turn, rounded, within 0 … kSweepSteps.
std::int64_t sweep_index(double y, double x);

// sweep_index of the points (xs[0], ys[0]) and (xs[1], ys[1]) at once, into
// indexes[0] and indexes[1]: lane by lane the operations of sweep_angle,
// its branches as masks (each lane takes the value its branch gives), then
// those of sweep_index. The
// angle is at least −π and at most 2π, the product with the turn well
// inside 32 bits, where the whole part and the rest are exact.
inline void sweep_index_lanes(const double* ys, const double* xs, std::int32_t* indexes) {
  const __m128d y = _mm_loadu_pd(ys);
  const __m128d x = _mm_loadu_pd(xs);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d zero = _mm_setzero_pd();
  auto pick = [](__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
  };
  const __m128d ax = _mm_andnot_pd(sign, x);
  const __m128d ay = _mm_andnot_pd(sign, y);
  // std::max(ax, ay) is ay where ax < ay, else ax; std::min(ax, ay) is ay
  // where ay < ax, else ax: as maxpd and minpd give them.
  const __m128d hi = _mm_max_pd(ay, ax);
  const __m128d a = _mm_div_pd(_mm_min_pd(ay, ax), hi);
  const __m128d s = _mm_mul_pd(a, a);
  __m128d r = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(-0.0464964749), s), _mm_set1_pd(0.15931422));
  r = _mm_sub_pd(_mm_mul_pd(r, s), _mm_set1_pd(0.327622764));
  r = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(r, s), a), a);
  r = pick(_mm_cmpgt_pd(ay, ax), _mm_sub_pd(_mm_set1_pd(std::numbers::pi / 2), r), r);
  r = pick(_mm_cmplt_pd(x, zero), _mm_sub_pd(_mm_set1_pd(std::numbers::pi), r), r);
  r = pick(_mm_cmplt_pd(y, zero), _mm_xor_pd(r, sign), r);
  __m128d angle = pick(_mm_cmpgt_pd(hi, zero), r, zero);
  angle = pick(_mm_cmplt_pd(angle, zero), _mm_add_pd(angle, _mm_set1_pd(2 * std::numbers::pi)), angle);
  const __m128d v = _mm_mul_pd(angle, _mm_set1_pd(ShaderRows::kSweepSteps / (2 * std::numbers::pi)));
  const __m128i whole = _mm_cvttpd_epi32(v);
  const __m128d rest = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
  // All ones (−1) in the 64-bit lanes to round up, or down.
  const __m128i up = _mm_castpd_si128(_mm_cmpge_pd(rest, _mm_set1_pd(0.5)));
  const __m128i down = _mm_castpd_si128(_mm_cmple_pd(rest, _mm_set1_pd(-0.5)));
  const __m128i rounded = _mm_add_epi32(_mm_sub_epi32(whole, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 3, 2, 0))),
                                        _mm_shuffle_epi32(down, _MM_SHUFFLE(3, 3, 2, 0)));
  const std::int32_t first = _mm_cvtsi128_si32(rounded);
  const std::int32_t second = _mm_cvtsi128_si32(_mm_shuffle_epi32(rounded, _MM_SHUFFLE(1, 1, 1, 1)));
  const auto steps = static_cast<std::int32_t>(ShaderRows::kSweepSteps);
  indexes[0] = std::clamp(first, 0, steps);
  indexes[1] = std::clamp(second, 0, steps);
}

// sweep_index_lanes for eight points at once, for processors with AVX-512
// (has_wide_double_lanes): the same operations lane by lane, each product
// rounded before the sum it goes into, as in the two lanes.
void sweep_index_eights(const double* ys, const double* xs, std::int32_t* indexes);

}  // namespace sketvane::render
