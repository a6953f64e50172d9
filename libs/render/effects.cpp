#include "render/effects.hpp"

#include "base/vector_intrinsics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>

#include "render/box_means_p.hpp"
#include "render/node_render.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"

namespace sketvane::render {
namespace {

constexpr double kMaxBlurRadius = 10000;
constexpr double kMaxShadowPad = 2048;

std::uint8_t unit_to_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(255 * v), 0.0, 255.0));
}

double unit(float v) { return std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0; }

// Pixels (x0 … x0 + 3, y0 … y0 + 3) of `in` (rows `in_stride` pixels
// apart) to (y0 … y0 + 3, x0 … x0 + 3) of `out` (rows `out_stride` pixels
// apart): four rows of four pixels swapped in vector registers.
void transpose_4x4(const std::uint8_t* in, std::uint8_t* out, std::size_t in_stride, std::size_t out_stride,
                   std::uint32_t x0, std::uint32_t y0) {
  auto from = [&](std::uint32_t y) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (std::size_t{y} * in_stride + x0) * 4));
  };
  const __m128i r0 = from(y0), r1 = from(y0 + 1), r2 = from(y0 + 2), r3 = from(y0 + 3);
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1);  // a0 b0 a1 b1
  const __m128i t1 = _mm_unpacklo_epi32(r2, r3);  // c0 d0 c1 d1
  const __m128i t2 = _mm_unpackhi_epi32(r0, r1);  // a2 b2 a3 b3
  const __m128i t3 = _mm_unpackhi_epi32(r2, r3);  // c2 d2 c3 d3
  auto to = [&](std::uint32_t x, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (std::size_t{x} * out_stride + y0) * 4), v);
  };
  to(x0, _mm_unpacklo_epi64(t0, t1));
  to(x0 + 1, _mm_unpackhi_epi64(t0, t1));
  to(x0 + 2, _mm_unpacklo_epi64(t2, t3));
  to(x0 + 3, _mm_unpackhi_epi64(t2, t3));
}

// Rows of `in` (`in_stride` pixels apart, `width` used) become columns of
// `out` (`out_stride` pixels apart), in tiles so that both sides stay in
// the cache; whole blocks of 4 × 4 pixels at once, the rest one by one. On
// the calling thread.
void transpose(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, std::uint32_t height,
               std::size_t in_stride, std::size_t out_stride) {
  constexpr std::uint32_t kTile = 32;
  for (std::uint32_t y0 = 0; y0 < height; y0 += kTile) {
    const std::uint32_t y1 = std::min(height, y0 + kTile);
    for (std::uint32_t x0 = 0; x0 < width; x0 += kTile) {
      const std::uint32_t x1 = std::min(width, x0 + kTile);
      std::uint32_t y = y0;
      for (; y + 4 <= y1; y += 4) {
        std::uint32_t x = x0;
        for (; x + 4 <= x1; x += 4) transpose_4x4(in, out, in_stride, out_stride, x, y);
        for (std::uint32_t r = y; r < y + 4; ++r) {
          const std::uint8_t* row = in + std::size_t{r} * in_stride * 4;
          for (std::uint32_t c = x; c < x1; ++c)
            std::memcpy(out + (std::size_t{c} * out_stride + r) * 4, row + std::size_t{c} * 4, 4);
        }
      }
      for (; y < y1; ++y) {
        const std::uint8_t* row = in + std::size_t{y} * in_stride * 4;
        for (std::uint32_t x = x0; x < x1; ++x)
          std::memcpy(out + (std::size_t{x} * out_stride + y) * 4, row + std::size_t{x} * 4, 4);
      }
    }
  }
}

void transpose(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, std::uint32_t height) {
  transpose(in, out, width, height, width, height);
}

// Every pixel takes the shadow colour at its alpha: A = alpha × colour
// alpha, premultiplied.
// The shadow colour at every alpha value, premultiplied: A = alpha ×
// colour alpha.
std::array<std::array<std::uint8_t, 4>, 256> colour_table(const doc::Color& color) {
  const double r = unit(color.r);
  const double g = unit(color.g);
  const double b = unit(color.b);
  const double a = unit(color.a);
  std::array<std::array<std::uint8_t, 4>, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const double alpha = v / 255.0 * a;
    table[v] = {unit_to_byte(r * alpha), unit_to_byte(g * alpha), unit_to_byte(b * alpha), unit_to_byte(alpha)};
  }
  return table;
}

// Every pixel takes the shadow colour at its alpha; the colour is the same
// for every pixel, so one table entry per alpha value.
void colorize(PixelBuffer& image, const doc::Color& color) {
  const auto table = colour_table(color);
  const std::size_t width = image.width;
  for_each_row_piece(image.width, image.height, [&](std::size_t first, std::size_t last) {
    // The pixels through a copy of their own, in a register: to the
    // compiler a byte written could be the vector's, to be read again.
    std::uint8_t* const pixels = image.pixels.data();
    for (std::size_t i = first * width * 4; i < last * width * 4; i += 4)
      std::copy_n(table[pixels[i + 3]].data(), 4, pixels + i);
  });
}

// colorize, then every channel scaled by the mask's alpha (or what it
// leaves), as mask_by_alpha would: one pass instead of two.
void colorize_through(PixelBuffer& image, const doc::Color& color, const PixelBuffer& mask, bool inverted) {
  const auto table = colour_table(color);
  const std::size_t width = image.width;
  const std::size_t masked = std::min(image.pixels.size(), mask.pixels.size());
  for_each_row_piece(image.width, image.height, [&](std::size_t first, std::size_t last) {
    // Copies in registers, as in colorize.
    std::uint8_t* const pixels = image.pixels.data();
    const std::uint8_t* const alphas = mask.pixels.data();
    const std::size_t covered = masked;
    const bool flip = inverted;
    for (std::size_t i = first * width * 4; i < last * width * 4; i += 4) {
      const auto& colour = table[pixels[i + 3]];
      if (i >= covered) {
        std::copy_n(colour.data(), 4, pixels + i);
        continue;
      }
      const std::uint8_t a = alphas[i + 3];
      const std::uint8_t m = flip ? static_cast<std::uint8_t>(255 - a) : a;
      for (int c = 0; c < 4; ++c) pixels[i + c] = mul255(colour[c], m);
    }
  });
}

// The pad of an inner shadow: the sum clamped to 0 … 2048, rounded up, plus
// 2 (2 alone when the sum is not finite).
std::uint32_t shadow_pad(double sum) {
  if (!std::isfinite(sum)) return 2;
  return static_cast<std::uint32_t>(std::clamp(std::ceil(sum), 0.0, kMaxShadowPad)) + 2;
}

// A sliding maximum (grow) or minimum (shrink) over a window of 2r + 1 along
// `count` values `stride` apart. Shrinking gives 0 wherever the window
// reaches outside.
// The candidates of the window are kept in order in `window`, from `front`
// to `back`: each index enters once, so the store of `count` indices never
// wraps.
void window_extreme(std::uint8_t* values, std::size_t count, std::size_t stride, std::uint32_t r, bool grow,
                    std::vector<std::uint8_t>& scratch, std::vector<std::size_t>& window) {
  scratch.resize(count);
  for (std::size_t i = 0; i < count; ++i) scratch[i] = values[i * stride];
  window.resize(count);
  std::size_t front = 0;
  std::size_t back = 0;  // one past the last candidate
  auto better = [&](std::uint8_t a, std::uint8_t b) { return grow ? a >= b : a <= b; };
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t last = std::min(count - 1, i + r);
    for (; next <= last; ++next) {
      while (back > front && better(scratch[next], scratch[window[back - 1]])) --back;
      window[back++] = next;
    }
    while (window[front] + r < i) ++front;
    const bool outside = i < r || i + r >= count;
    values[i * stride] = !grow && outside ? 0 : scratch[window[front]];
  }
}

// window_extreme down 16 × Lanes neighbouring columns at once, `values`
// their top row: for each, the window's maximum or minimum as the running
// maxima (minima) of blocks of 2r + 1 rows give it, forwards from each
// block's start and backwards from its end, the window being the end of
// one block and the start of the next. The column is taken as padded by r
// rows of 0 at each end for a maximum, which changes no maximum of the
// rows inside; a minimum whose window reaches outside is 0 anyway. Four
// lanes take a whole cache line of each row.
template <std::size_t Lanes>
void window_extreme_columns(std::uint8_t* values, std::size_t count, std::size_t stride, std::uint32_t r,
                            bool grow, std::vector<std::uint8_t>& forward,
                            std::vector<std::uint8_t>& backward) {
  constexpr std::size_t kRow = 16 * Lanes;
  const std::size_t k = std::size_t{2} * r + 1;
  const std::size_t n = count + 2 * std::size_t{r};
  const __m128i pad = grow ? _mm_setzero_si128() : _mm_set1_epi8(static_cast<char>(0xFF));
  auto extreme = [&](__m128i a, __m128i b) { return grow ? _mm_max_epu8(a, b) : _mm_min_epu8(a, b); };
  auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  // Row j of the padded column, lane by lane.
  auto at = [&](std::size_t j, std::size_t l) {
    return j >= r && j - r < count ? load(values + (j - r) * stride + 16 * l) : pad;
  };
  forward.resize(n * kRow);
  backward.resize(n * kRow);
  __m128i run[Lanes] = {};
  for (std::size_t j = 0, in_block = 0; j < n; ++j, in_block = in_block + 1 == k ? 0 : in_block + 1)
    for (std::size_t l = 0; l < Lanes; ++l) {
      run[l] = in_block == 0 ? at(j, l) : extreme(run[l], at(j, l));
      store(forward.data() + j * kRow + 16 * l, run[l]);
    }
  // Backwards, a block ends where j + 1 is a multiple of k, and at the
  // end; `next` is (j + 1) mod k.
  for (std::size_t j = n, next = n % k; j-- > 0; next = next == 0 ? k - 1 : next - 1) {
    const bool block_end = j + 1 == n || next == 0;
    for (std::size_t l = 0; l < Lanes; ++l) {
      run[l] = block_end ? at(j, l) : extreme(run[l], at(j, l));
      store(backward.data() + j * kRow + 16 * l, run[l]);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const bool outside = i < r || i + r >= count;
    for (std::size_t l = 0; l < Lanes; ++l) {
      const __m128i v = !grow && outside ? _mm_setzero_si128()
                                         : extreme(load(backward.data() + i * kRow + 16 * l),
                                                   load(forward.data() + (i + k - 1) * kRow + 16 * l));
      store(values + i * stride + 16 * l, v);
    }
  }
}

}  // namespace

std::array<std::uint32_t, 3> blur_box_radii(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  auto wl = static_cast<std::int64_t>(std::floor(ideal));
  wl = wl + (wl % 2) - 1;
  const std::int64_t wu = wl + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4));
  std::array<std::uint32_t, 3> radii{};
  for (int i = 0; i < 3; ++i) {
    const std::int64_t size = i < m ? wl : wu;
    radii[i] = static_cast<std::uint32_t>((std::max<std::int64_t>(size, 1) - 1) / 2);
  }
  return radii;
}

namespace {

// The sliding sum of `box_pass_down` over output rows first … last − 1
// (row y written at `out` + (y − first) × stride): `acc` holds the sums of
// the rows within r of the first on entry, `zero` a row of `span` zeros.
// The sum moves on only toward a row still to be written, so no row beyond
// those the outputs need is read. The sums are 16-bit where they fit (a
// radius up to 127: 255 × 255 at most; a step that adds the entering row
// before dropping the leaving one may wrap, and wraps back), which halves
// what they move through the cache and doubles the lanes of their
// additions; the same values.
template <class Sum>
[[gnu::always_inline]] inline void sliding_rows(const std::uint8_t* in, std::uint8_t* out, std::size_t stride,
                                                std::size_t span, std::size_t height, std::size_t first,
                                                std::size_t last, std::size_t r, float reciprocal, Sum* acc,
                                                const std::uint8_t* zero) {
  for (std::size_t y = first; y < last; ++y) {
    std::uint8_t* __restrict dst = out + (y - first) * stride;
    if (y + 1 == last) {
      for (std::size_t i = 0; i < span; ++i) dst[i] = float_box_mean(acc[i], reciprocal);
      return;
    }
    const std::uint8_t* entering = y + r + 1 < height ? in + (y + r + 1) * stride : zero;
    const std::uint8_t* leaving = y >= r ? in + (y - r) * stride : zero;
    for (std::size_t i = 0; i < span; ++i) {
      const Sum a = acc[i];
      dst[i] = float_box_mean(a, reciprocal);
      acc[i] = static_cast<Sum>(a + entering[i] - leaving[i]);
    }
  }
}

// sliding_rows built for wider vector units too, chosen when the processor
// has them: the same float operations (no fused ones), so the same bytes.
// They call no library template: a clone calling one fails to link with
// some compilers at -O0, so the caller does the setting up.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void box_pass_down_rows(const std::uint8_t* in, std::uint8_t* out, std::size_t stride, std::size_t span,
                        std::size_t height, std::size_t first, std::size_t last, std::size_t r, float reciprocal,
                        std::int32_t* acc, const std::uint8_t* zero) {
  sliding_rows(in, out, stride, span, height, first, last, r, reciprocal, acc, zero);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void box_pass_down_rows(const std::uint8_t* in, std::uint8_t* out, std::size_t stride, std::size_t span,
                        std::size_t height, std::size_t first, std::size_t last, std::size_t r, float reciprocal,
                        std::uint16_t* acc, const std::uint8_t* zero) {
  sliding_rows(in, out, stride, span, height, first, last, r, reciprocal, acc, zero);
}

// One box pass down the columns of `span` bytes from `in` and `out` (rows
// `stride` bytes apart): output row y is the sum of the rows y − r … y + r
// that lie in the image of `height` rows, divided by 2r + 1 (truncating),
// as a sliding sum. Only rows first … last − 1 are worked out, row y
// written at `out` + (y − first) × stride; of `in` only the rows within r
// of them are read. Whole rows are added and dropped at once, which
// vectorises; the passes along rows run on the transposed image.
// Radii up to 127 take their means from the integer reciprocal in 16-bit
// lanes unless `means` is Float, the plain way.
void box_pass_down(const std::uint8_t* in, std::uint8_t* out, std::size_t stride, std::size_t span,
                   std::size_t height, std::size_t first, std::size_t last, std::uint32_t radius,
                   std::vector<std::int32_t>& sum, std::vector<std::uint8_t>& zero, BoxMeans means) {
  if (first >= last) return;
  if (radius == 0) {
    for (std::size_t y = first; y < last; ++y) std::copy_n(in + y * stride, span, out + (y - first) * stride);
    return;
  }
  // floor(s / d) as the truncated float product (s + 0.5) × fl(1 / d): s
  // is below 2^18 (255 × 1001, sigma being capped at 500), so s + 0.5 is
  // exact and the two roundings move the quotient by less than 2^-22 × 256,
  // while (s + 0.5) / d lies at least 0.5 / d ≥ 2^-11 from a whole number.
  // Float lanes vectorise where a 64-bit product would not.
  const float reciprocal = box_float_reciprocal(radius);
  const std::size_t r = radius;
  const std::size_t top = first > r ? first - r : 0;
  const std::size_t bottom = std::min<std::size_t>(height - 1, first + r);
  // Rows outside the image count as 0: one loop adds the entering row and
  // drops the leaving one.
  zero.assign(span, 0);
  auto start = [&](auto& sums, std::uint8_t bias) {
    sums.assign(span, bias);
    for (std::size_t y = top; y <= bottom; ++y) {
      const std::uint8_t* row = in + y * stride;
      for (std::size_t i = 0; i < span; ++i) sums[i] += row[i];
    }
  };
  if (radius > kLargestNarrowRadius) {
    start(sum, 0);
    box_pass_down_rows(in, out, stride, span, height, first, last, r, reciprocal, sum.data(), zero.data());
    return;
  }
  thread_local std::vector<std::uint16_t> narrow;
  if (means == BoxMeans::Float) {
    start(narrow, 0);
    box_pass_down_rows(in, out, stride, span, height, first, last, r, reciprocal, narrow.data(), zero.data());
    return;
  }
  const BoxReciprocal integer = box_reciprocal(radius);
  start(narrow, integer.bias);
  integer_box_rows(means, {in, out, stride, height, first, last, r, zero.data()}, span, integer,
                   narrow.data());
}

// The two images a blur works in, kept per thread from one blur to the
// next so that a picture with many blurred layers does not fault in and
// clear fresh memory for each. A blur that starts on a thread whose pair is
// in use (the pool can run another task on a thread that waits inside a
// blur) takes fresh ones; images over 16 MiB are not kept.
struct BlurImages {
  PixelBytes a;
  PixelBytes b;
  bool busy = false;
};
constexpr std::size_t kKeptBlurBytes = std::size_t{16} << 20;
thread_local BlurImages kept_blur_images;

class BlurLease {
 public:
  explicit BlurLease(std::size_t bytes) : images_(kept_blur_images.busy ? own_ : kept_blur_images) {
    if (&images_ == &kept_blur_images) kept_blur_images.busy = true;
    // Every byte is written before it is read: what resize adds is left
    // unwritten, and an image larger than the blur's is left at its size.
    // Only a blur in place, which swaps its result into the picture, takes
    // the exact size.
    grow(images_.a, bytes);
    grow(images_.b, bytes);
  }
  ~BlurLease() {
    if (&images_ != &kept_blur_images) return;
    if (images_.a.capacity() > kKeptBlurBytes) images_.a = {};
    if (images_.b.capacity() > kKeptBlurBytes) images_.b = {};
    kept_blur_images.busy = false;
  }
  BlurLease(const BlurLease&) = delete;
  BlurLease& operator=(const BlurLease&) = delete;
  PixelBytes& a() { return images_.a; }
  PixelBytes& b() { return images_.b; }

 private:
  static void grow(PixelBytes& image, std::size_t bytes) {
    if (image.size() < bytes) image.resize(bytes);
  }

  BlurImages own_;
  BlurImages& images_;
};

// The rows a piece of the passes along the rows turns into columns at once.
constexpr std::size_t kRowBlock = 64;
// Pieces of at least 32 rows (or columns) keep the passes' inner loops two
// vectors long, and still give a layer of a few hundred pixels a piece for
// most threads of the pool.
constexpr std::size_t kLeastPassPiece = 32;
// Rows given as the passes ask for them are worked out in pieces of at
// least this many rows.
constexpr std::size_t kLeastGivenPiece = 8;

// A piece's own stores for a block of rows turned into columns, kept per
// thread: a piece waits for nothing on the pool, so no other piece runs on
// its thread meanwhile. Stores over 16 MiB are not kept.
struct PassScratch {
  std::vector<std::uint8_t> one;
  std::vector<std::uint8_t> two;
  std::vector<std::int32_t> sum;
  std::vector<std::uint8_t> zero;
  void release_large() {
    if (one.capacity() > kKeptBlurBytes) one = {};
    if (two.capacity() > kKeptBlurBytes) two = {};
  }
};
PassScratch& pass_scratch() {
  thread_local PassScratch scratch;
  return scratch;
}

}  // namespace

namespace {

// The part of [0, n) within `reach` of [lo, hi).
std::pair<std::size_t, std::size_t> within(std::size_t lo, std::size_t hi, std::size_t reach, std::size_t n) {
  return {lo > reach ? lo - reach : 0, std::min(n, hi + reach)};
}

// The blur's six passes over a w × h image whose top-left pixel is at
// `image` (rows `stride` pixels apart), for the pixels of `window` (in the
// image's coordinates) only, into `out` (the window's size); `a` and `b`
// hold the window's width times the rows the passes down the columns read,
// and `out` may be `b`.
// Three passes along the rows, then three down the columns; each reads the
// previous result. A row reads only itself. With the integer means (radii
// up to 127) each row goes through the three passes on its own, each
// pass's sums the differences of running totals, one pass's means scanned
// straight into the next pass's totals. Otherwise (the plain float means)
// a block of rows is turned into columns on its own, goes through the
// three passes down them (which vectorises) and is turned back into rows
// of `a`, all in a piece's own store that stays in the cache; the turning
// costs about a third of the blur's time, which the totals save. A column
// too reads only itself, so pieces of columns go through the last three
// passes on their own, from `a` to `b`, back, and to `out`. A value of a
// pass depends only on those within its radius before it, so each pass
// works out only what the passes after it read: the passes along the rows
// run on the rows the passes down the columns read, over the columns
// within the later passes' radii of the window, each pass less far out,
// and the passes down the columns likewise.
// `done`, when given, is called by each piece of columns with the window's
// columns x0 … x1 − 1 it has finished in `out`, for a step that reads and
// writes only those to follow on the same piece.
// With `given` rows, the image is not stored (`image` is not read): the
// passes along the rows ask it for the rows they read, a band at a time,
// as each piece of rows comes to them, and read each band where it is
// given, in the cache of the piece's thread.
using ColumnsDone = std::function<void(std::size_t x0, std::size_t x1)>;
void blur_passes(const std::uint8_t* image, std::size_t stride, std::uint32_t w, std::uint32_t h,
                 const PixelRect& window, const std::array<std::uint32_t, 3>& radii, std::uint8_t* a,
                 std::uint8_t* b, std::uint8_t* out, BoxMeans means, const ColumnsDone& done = nullptr,
                 const ImageRows* given = nullptr) {
  const auto wx0 = static_cast<std::size_t>(window.x0), wx1 = static_cast<std::size_t>(window.x1);
  const auto wy0 = static_cast<std::size_t>(window.y0), wy1 = static_cast<std::size_t>(window.y1);
  const std::size_t r2 = radii[2], r12 = radii[1] + r2, r012 = radii[0] + r12;
  const auto read_rows = within(wy0, wy1, r012, h);
  const auto read_columns = within(wx0, wx1, r012, w);
  const std::size_t ry0 = read_rows.first, ry1 = read_rows.second;
  const std::size_t cx0 = read_columns.first, cx1 = read_columns.second;
  const auto pass0 = within(wx0, wx1, r12, w);
  const auto pass1 = within(wx0, wx1, r2, w);
  const std::size_t ww = wx1 - wx0;
  const std::size_t columns = cx1 - cx0;
  const std::size_t band = given ? std::max<std::size_t>(1, given->band) : std::numeric_limits<std::size_t>::max();
  // Rows first … last − 1 of those the passes read, from column cx0 on.
  auto read = [&](std::size_t first, std::size_t last) -> ImageRows::At {
    if (given) return given->rows(ry0 + first, ry0 + last, cx0, cx1);
    return {image + ((ry0 + first) * stride + cx0) * 4, stride};
  };
  // A piece's rows each on its own, as differences of their running totals.
  auto rows_by_totals = [&](std::size_t first, std::size_t last) {
    for (std::size_t y = first; y < last;) {
      const std::size_t count = std::min(band, last - y);
      const ImageRows::At at = read(y, y + count);
      box_row_passes(means, at.pixels, at.stride * 4, count, columns,
                     {{{pass0.first - cx0, pass0.second - cx0, radii[0]},
                       {pass1.first - cx0, pass1.second - cx0, radii[1]},
                       {wx0 - cx0, wx1 - cx0, radii[2]}}},
                     a + y * ww * 4, ww * 4);
      y += count;
    }
  };
  // A piece's rows in blocks turned into columns.
  auto rows_by_blocks = [&](std::size_t first, std::size_t last) {
    PassScratch& scratch = pass_scratch();
    for (std::size_t y0 = first; y0 < last; y0 += kRowBlock) {
      const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(kRowBlock, last - y0));
      const std::size_t bytes = std::size_t{block} * columns * 4;
      scratch.one.resize(bytes);
      scratch.two.resize(bytes);
      std::uint8_t* one = scratch.one.data();
      std::uint8_t* two = scratch.two.data();
      for (std::uint32_t r = 0; r < block;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(band, block - r));
        const ImageRows::At at = read(y0 + r, y0 + r + count);
        transpose(at.pixels, one + std::size_t{r} * 4, static_cast<std::uint32_t>(columns), count, at.stride, block);
        r += count;
      }
      const std::size_t span = std::size_t{block} * 4;
      box_pass_down(one, two + (pass0.first - cx0) * span, span, span, columns, pass0.first - cx0,
                    pass0.second - cx0, radii[0], scratch.sum, scratch.zero, means);
      box_pass_down(two, one + (pass1.first - cx0) * span, span, span, columns, pass1.first - cx0,
                    pass1.second - cx0, radii[1], scratch.sum, scratch.zero, means);
      box_pass_down(one, two + (wx0 - cx0) * span, span, span, columns, wx0 - cx0, wx1 - cx0, radii[2],
                    scratch.sum, scratch.zero, means);
      transpose(two + (wx0 - cx0) * span, a + y0 * ww * 4, block, static_cast<std::uint32_t>(ww));
    }
    scratch.release_large();
  };
  const bool by_totals =
      means != BoxMeans::Float &&
      std::all_of(radii.begin(), radii.end(), [](std::uint32_t r) { return r <= kLargestNarrowRadius; });
  // Given rows may be worked out by steps of their own, which then run on
  // the piece's thread: the rows by totals, each on its own, then go in
  // pieces as small as those steps would take alone, so that all threads
  // share the working out.
  const std::size_t given_work = given ? (ry1 - ry0) * columns * (1 + given->work) : 0;
  if (given && by_totals)
    for_each_fused_piece(ry1 - ry0, given_work, kLeastGivenPiece, rows_by_totals);
  else if (given)
    for_each_fused_piece(ry1 - ry0, given_work, kLeastPassPiece, rows_by_blocks);
  else if (by_totals)
    for_each_piece(ry1 - ry0, (ry1 - ry0) * columns, kLeastPassPiece, rows_by_totals);
  else
    for_each_piece(ry1 - ry0, (ry1 - ry0) * columns, kLeastPassPiece, rows_by_blocks);
  const std::size_t rows = ry1 - ry0;
  const auto down0 = within(wy0, wy1, r12, h);
  const auto down1 = within(wy0, wy1, r2, h);
  const std::size_t line = ww * 4;
  for_each_piece(ww, ww * rows, kLeastPassPiece, [&](std::size_t x0, std::size_t x1) {
    std::vector<std::int32_t> sum;
    std::vector<std::uint8_t> zero;
    const std::size_t offset = x0 * 4;
    const std::size_t span = (x1 - x0) * 4;
    // In one walk where the means have one, the rows between the passes
    // kept in the cache; else pass after pass through `b` and `a`.
    if (!box_passes_down(means,
                         {a + offset,
                          out + offset,
                          line,
                          rows,
                          {down0.first - ry0, down1.first - ry0, wy0 - ry0},
                          {down0.second - ry0, down1.second - ry0, wy1 - ry0},
                          radii},
                         span)) {
      box_pass_down(a + offset, b + (down0.first - ry0) * line + offset, line, span, rows, down0.first - ry0,
                    down0.second - ry0, radii[0], sum, zero, means);
      box_pass_down(b + offset, a + (down1.first - ry0) * line + offset, line, span, rows, down1.first - ry0,
                    down1.second - ry0, radii[1], sum, zero, means);
      box_pass_down(a + offset, out + offset, line, span, rows, wy0 - ry0, wy1 - ry0, radii[2], sum, zero,
                    means);
    }
    if (done) done(x0, x1);
  });
}

bool blurs(double sigma) { return std::isfinite(sigma) && sigma > 0.3; }

}  // namespace

void blur(PixelBuffer& buffer, double sigma) { blur_by(buffer, sigma, fastest_box_means()); }

void blur_by(PixelBuffer& buffer, double sigma, BoxMeans means) {
  if (!blurs(sigma)) return;
  sigma = std::min(sigma, kMaxBlurSigma);
  BlurLease lease(buffer.pixels.size());
  blur_passes(buffer.pixels.data(), buffer.width, buffer.width, buffer.height,
              {0, 0, buffer.width, buffer.height}, blur_box_radii(sigma), lease.a().data(), lease.b().data(),
              lease.b().data(), means);
  // The result takes the buffer's place; the buffer's old bytes are kept
  // for the next blur.
  lease.b().resize(buffer.pixels.size());
  buffer.pixels.swap(lease.b());
}

void fill_kept_blur_images(std::uint8_t byte) {
  std::fill(kept_blur_images.a.begin(), kept_blur_images.a.end(), byte);
  std::fill(kept_blur_images.b.begin(), kept_blur_images.b.end(), byte);
}

std::optional<PixelBuffer> blurred(const PixelBuffer& source, double sigma) {
  if (!blurs(sigma)) return std::nullopt;
  sigma = std::min(sigma, kMaxBlurSigma);
  // Every byte of the result is written by the last pass.
  auto out = take_offscreen_for_overwrite(source.width, source.height);
  if (!out) {
    PixelBuffer copy = source;
    blur(copy, sigma);
    return copy;
  }
  // The result goes straight to its store.
  BlurLease lease(source.pixels.size());
  blur_passes(source.pixels.data(), source.width, source.width, source.height,
              {0, 0, source.width, source.height}, blur_box_radii(sigma), lease.a().data(), lease.b().data(),
              out->pixels.data(), fastest_box_means());
  return out;
}

namespace {

using PartDone = std::function<void(PixelBuffer&, std::size_t, std::size_t)>;

// The image blurred_part blurs: the part of a source buffer, or a whole
// image given by its rows.
struct BlurredImage {
  const PixelBuffer* source = nullptr;
  const ImageRows* rows = nullptr;
  PixelRect image;
};

// blurred_part, with `done` called for the columns of the result each
// piece of the passes down the columns finishes (see blur_passes).
std::optional<PixelBuffer> blurred_part_then(const BlurredImage& from, double sigma, const PixelRect& window,
                                             const PartDone& done) {
  if (!blurs(sigma)) return std::nullopt;
  const PixelRect& image = from.image;
  const std::int64_t width = from.source ? from.source->width : from.rows->width;
  const std::int64_t height = from.source ? from.source->height : from.rows->height;
  const bool image_inside = 0 <= image.x0 && image.x0 < image.x1 && image.x1 <= width && 0 <= image.y0 &&
                            image.y0 < image.y1 && image.y1 <= height;
  const bool window_inside = image.x0 <= window.x0 && window.x0 < window.x1 && window.x1 <= image.x1 &&
                             image.y0 <= window.y0 && window.y0 < window.y1 && window.y1 <= image.y1;
  if (!image_inside || !window_inside) return std::nullopt;
  sigma = std::min(sigma, kMaxBlurSigma);
  const auto radii = blur_box_radii(sigma);
  const auto w = static_cast<std::uint32_t>(image.x1 - image.x0);
  const auto h = static_cast<std::uint32_t>(image.y1 - image.y0);
  const PixelRect part{window.x0 - image.x0, window.y0 - image.y0, window.x1 - image.x0, window.y1 - image.y0};
  // Every byte of the result is written by the last pass.
  auto out = take_offscreen_for_overwrite(static_cast<std::uint64_t>(part.x1 - part.x0),
                                          static_cast<std::uint64_t>(part.y1 - part.y0));
  if (!out) return std::nullopt;
  const std::size_t reach = std::size_t{radii[0]} + radii[1] + radii[2];
  const auto rows = within(static_cast<std::size_t>(part.y0), static_cast<std::size_t>(part.y1), reach, h);
  BlurLease lease((rows.second - rows.first) * out->width * 4);
  const std::uint8_t* corner =
      from.source ? from.source->at(static_cast<std::uint32_t>(image.x0), static_cast<std::uint32_t>(image.y0))
                  : nullptr;
  blur_passes(corner, from.source ? from.source->width : 0, w, h, part, radii, lease.a().data(), lease.b().data(),
              out->pixels.data(), fastest_box_means(),
              done ? ColumnsDone([&](std::size_t x0, std::size_t x1) { done(*out, x0, x1); }) : ColumnsDone(),
              from.rows);
  return out;
}

// Masking reads and writes only a pixel's own place: each piece of
// columns masks its columns as soon as the blur has finished them.
std::optional<PixelBuffer> blurred_part_masked_then(const BlurredImage& from, double sigma, const PixelRect& window,
                                                    const PixelBuffer& coverage) {
  if (coverage.width != window.x1 - window.x0 || coverage.height != window.y1 - window.y0) return std::nullopt;
  return blurred_part_then(from, sigma, window, [&](PixelBuffer& out, std::size_t x0, std::size_t x1) {
    for (std::uint32_t y = 0; y < out.height; ++y)
      scale_by_alphas(out.row(y) + x0 * 4, coverage.row(y) + x0 * 4, x1 - x0, false);
  });
}

PixelRect whole(const ImageRows& source) { return {0, 0, source.width, source.height}; }

}  // namespace

std::optional<PixelBuffer> blurred_part(const PixelBuffer& source, const PixelRect& image, double sigma,
                                        const PixelRect& window) {
  return blurred_part_then({&source, nullptr, image}, sigma, window, nullptr);
}

std::optional<PixelBuffer> blurred_part(const ImageRows& source, double sigma, const PixelRect& window) {
  return blurred_part_then({nullptr, &source, whole(source)}, sigma, window, nullptr);
}

std::optional<PixelBuffer> blurred_part_masked(const PixelBuffer& source, const PixelRect& image, double sigma,
                                               const PixelRect& window, const PixelBuffer& coverage) {
  return blurred_part_masked_then({&source, nullptr, image}, sigma, window, coverage);
}

std::optional<PixelBuffer> blurred_part_masked(const ImageRows& source, double sigma, const PixelRect& window,
                                               const PixelBuffer& coverage) {
  return blurred_part_masked_then({nullptr, &source, whole(source)}, sigma, window, coverage);
}

namespace {

// A progressive blur's plan: the sigmas of its uniformly blurred levels
// and the line its sigma changes along. When it is one uniform blur of
// sigma s1, that blur is done and there is no plan.
struct ProgressivePlan {
  geom::Point p0;
  double dx = 0;
  double dy = 0;
  double len2 = 0;
  std::vector<double> levels;
};

// The most levels a plan has: up to six from the base, the higher sigma
// and the lower one below the base.
constexpr std::size_t kMostLevels = 8;

std::optional<ProgressivePlan> plan_or_blur(PixelBuffer& buffer, double& s0, double& s1, geom::Point p0,
                                            geom::Point p1) {
  auto level_sigma = [](double s) { return std::isfinite(s) ? std::clamp(s, 0.0, kMaxBlurSigma) : 0.0; };
  s0 = level_sigma(s0);
  s1 = level_sigma(s1);
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  const double len2 = dx * dx + dy * dy;
  const bool points_finite = std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) &&
                             std::isfinite(p1.y);
  if (!points_finite || !std::isfinite(len2) || !(len2 > 1e-12) || std::abs(s1 - s0) < 0.05) {
    blur(buffer, s1);
    return std::nullopt;
  }
  // At least two levels: the lower sigma is below 1 or below the higher.
  ProgressivePlan plan{p0, dx, dy, len2, {}};
  const double lo = std::min(s0, s1);
  const double hi = std::max(s0, s1);
  const double base = std::max(lo, 1.0);
  if (lo < base) plan.levels.push_back(lo);
  if (base >= hi) {
    plan.levels.push_back(hi);
  } else {
    const int n = static_cast<int>(std::clamp(std::ceil(std::log(hi / base) / std::log(1.5)), 1.0, 6.0));
    for (int k = 0; k < n; ++k) plan.levels.push_back(base * std::pow(hi / base, static_cast<double>(k) / n));
    plan.levels.push_back(hi);
  }
  return plan;
}

// The pixels a level of a progressive blur is read at; grown only.
struct LevelBox {
  std::int64_t x0 = std::numeric_limits<std::int64_t>::max(), y0 = x0, x1 = -1, y1 = -1;
  void add(std::int64_t x, std::int64_t y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  void add(const LevelBox& other) {
    if (other.empty()) return;
    add(other.x0, other.y0);
    add(other.x1, other.y1);
  }
  bool empty() const { return x1 < x0; }
};

// The part of the buffer a level's blur works on: its box grown by the
// blur's reach, inside the buffer.
PixelRect level_region(const PixelBuffer& buffer, const LevelBox& box, double sigma) {
  const double reach = std::clamp(std::ceil(3 * sigma), 0.0, 4294967295.0);
  const auto e = static_cast<std::int64_t>(reach);
  return {std::max<std::int64_t>(0, box.x0 - e - 3), std::max<std::int64_t>(0, box.y0 - e - 3),
          std::min<std::int64_t>(buffer.width, box.x1 + e + 4), std::min<std::int64_t>(buffer.height, box.y1 + e + 4)};
}

// A level's blurred pixels: its region cropped and blurred; none when its
// box is empty or the crop failed.
std::optional<PixelBuffer> blurred_level(const PixelBuffer& buffer, const LevelBox& box, double sigma,
                                         std::int64_t& rx0, std::int64_t& ry0) {
  if (box.empty()) return std::nullopt;
  const PixelRect region = level_region(buffer, box, sigma);
  rx0 = region.x0;
  ry0 = region.y0;
  // The region lies inside the buffer: a plain crop.
  auto pixels = crop_pixels(buffer, region.x0, region.y0, static_cast<std::uint32_t>(region.x1 - region.x0),
                            static_cast<std::uint32_t>(region.y1 - region.y0));
  if (pixels) blur(*pixels, sigma);
  return pixels;
}

// A level's blurred pixels, from (x0, y0) on.
struct BlurredLevel {
  std::optional<PixelBuffer> pixels;
  std::int64_t x0 = 0, y0 = 0;
};

// A blurred level as a pixel of its box reads it, held by value so that
// its fields stay in registers while a loop writes bytes; no pixels read
// as clear.
struct LevelView {
  const std::uint8_t* pixels = nullptr;
  std::size_t width = 0;
  std::int64_t x0 = 0, y0 = 0;
  explicit LevelView(const BlurredLevel& level)
      : pixels(level.pixels ? level.pixels->pixels.data() : nullptr),
        width(level.pixels ? level.pixels->width : 0),
        x0(level.x0),
        y0(level.y0) {}
  const std::uint8_t* at(std::int64_t x, std::int64_t y) const {
    static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
    if (!pixels) return kClear;
    return pixels + (static_cast<std::uint32_t>(y - y0) * width + static_cast<std::uint32_t>(x - x0)) * 4;
  }
};

// The level's blur over only its box where it can be, else over its whole
// region: the same bytes at every pixel of the box.
BlurredLevel blurred_box(const PixelBuffer& buffer, const LevelBox& box, double sigma) {
  BlurredLevel level;
  if (box.empty()) return level;
  level.pixels = blurred_part(buffer, level_region(buffer, box, sigma), sigma, {box.x0, box.y0, box.x1 + 1, box.y1 + 1});
  if (level.pixels) {
    level.x0 = box.x0;
    level.y0 = box.y0;
    return level;
  }
  level.pixels = blurred_level(buffer, box, sigma, level.x0, level.y0);
  return level;
}

}  // namespace

void progressive_blur(PixelBuffer& buffer, double s0, double s1, geom::Point p0, geom::Point p1) {
  progressive_blur(buffer, s0, s1, p0, p1, PixelRect{0, 0, buffer.width, buffer.height});
}

namespace {

// The levels and weights of the row's pixels from x to to_x, eight at a
// time, for processors with AVX-512 (has_wide_double_lanes), into `levels_at` and
// `weights_at` (the row's first pixel at 0), and the first and last column
// each level is read at: the scalar loop's operations in its order, each
// rounded (none fused); its search for a pixel's level, which the levels'
// rise makes the count of the levels after the first (up to the last but
// one) that sigma is not below; its clamps and rounding as compares. A
// sigma that is not a number is above every level and gets weight 0.
__attribute__((target("avx512f,avx512dq"))) void level_row_eights(const LevelLine& line, std::uint32_t x,
                                                                  std::uint32_t to_x, std::uint8_t* levels_at,
                                                                  std::uint8_t* weights_at,
                                                                  std::int64_t* first_x,
                                                                  std::int64_t* last_x) {
  constexpr int kAsIs = _MM_FROUND_CUR_DIRECTION;
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1);
  // clamp(v, 0, 1) as std::clamp takes it: 0 below 0, 1 above 1, else v
  // (NaN too).
  const auto unit = [&](__m512d v) __attribute__((target("avx512f,avx512dq"))) {
    v = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, zero, _CMP_LT_OQ), v, zero);
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(one, v, _CMP_LT_OQ), v, one);
  };
  alignas(64) double padded[8];
  for (std::size_t l = 0; l < 8; ++l) padded[l] = line.sigmas[std::min(l, line.count - 1)];
  const __m512d sigmas = _mm512_load_pd(padded);
  const __m512d lanes = _mm512_setr_pd(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5);
  const double spread = line.high - line.low;
  for (; x < to_x; x += 8) {
    const std::uint32_t n = std::min<std::uint32_t>(8, to_x - x);
    const __mmask8 valid = static_cast<__mmask8>((1u << n) - 1);
    const __m512d px = _mm512_add_round_pd(_mm512_set1_pd(static_cast<double>(x)), lanes, kAsIs);
    const __m512d along =
        _mm512_add_round_pd(_mm512_mul_round_pd(_mm512_sub_round_pd(px, _mm512_set1_pd(line.x_from), kAsIs),
                                                _mm512_set1_pd(line.x_step), kAsIs),
                            _mm512_set1_pd(line.row), kAsIs);
    const __m512d t = unit(_mm512_div_round_pd(along, _mm512_set1_pd(line.length2), kAsIs));
    const __m512d sigma = _mm512_add_round_pd(_mm512_set1_pd(line.low),
                                              _mm512_mul_round_pd(t, _mm512_set1_pd(spread), kAsIs), kAsIs);
    __m512i k = _mm512_setzero_si512();
    for (std::size_t l = 1; l + 1 < line.count; ++l)
      k = _mm512_mask_add_epi64(k, _mm512_cmp_pd_mask(sigma, _mm512_set1_pd(line.sigmas[l]), _CMP_NLT_UQ), k,
                                _mm512_set1_epi64(1));
    const __m512i above = _mm512_add_epi64(k, _mm512_set1_epi64(1));
    const __m512d lower = _mm512_permutexvar_pd(k, sigmas);
    const __m512d span = _mm512_sub_round_pd(_mm512_permutexvar_pd(above, sigmas), lower, kAsIs);
    const __m512d v =
        _mm512_mul_round_pd(unit(_mm512_div_round_pd(_mm512_sub_round_pd(sigma, lower, kAsIs), span, kAsIs)),
                            _mm512_set1_pd(255), kAsIs);
    // rounded_byte: 0 unless above 0, 255 from 255 on, else the whole part
    // and one more from a half on.
    const __m512i whole = _mm512_cvttpd_epi64(_mm512_min_pd(_mm512_max_pd(v, zero), _mm512_set1_pd(255)));
    const __m512d rest = _mm512_sub_round_pd(v, _mm512_cvtepi64_pd(whole), kAsIs);
    __m512i g = _mm512_mask_add_epi64(whole, _mm512_cmp_pd_mask(rest, _mm512_set1_pd(0.5), _CMP_GE_OQ), whole,
                                      _mm512_set1_epi64(1));
    g = _mm512_maskz_mov_epi64(_mm512_cmp_pd_mask(v, zero, _CMP_GT_OQ), g);
    g = _mm512_mask_mov_epi64(g, _mm512_cmp_pd_mask(v, _mm512_set1_pd(255), _CMP_GE_OQ),
                              _mm512_set1_epi64(255));
    g = _mm512_maskz_mov_epi64(_mm512_cmp_pd_mask(span, zero, _CMP_NEQ_UQ), g);
    alignas(16) std::uint8_t ks[16];
    alignas(16) std::uint8_t gs[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(ks), _mm512_cvtepi64_epi8(k));
    _mm_store_si128(reinterpret_cast<__m128i*>(gs), _mm512_cvtepi64_epi8(g));
    std::memcpy(levels_at + x, ks, n);
    std::memcpy(weights_at + x, gs, n);
    // The lanes each level is read at: its own, and the level above where
    // the weight is not 0.
    const __mmask8 weighed = _mm512_mask_cmpneq_epi64_mask(valid, g, _mm512_setzero_si512());
    const auto lowest = static_cast<std::size_t>(_mm512_mask_reduce_min_epi64(valid, k));
    const auto highest = static_cast<std::size_t>(_mm512_mask_reduce_max_epi64(valid, above));
    for (std::size_t l = lowest; l <= highest && l < line.count; ++l) {
      const __m512i level = _mm512_set1_epi64(static_cast<std::int64_t>(l));
      const unsigned read =
          _mm512_mask_cmpeq_epi64_mask(valid, k, level) | _mm512_mask_cmpeq_epi64_mask(weighed, above, level);
      if (!read) continue;
      first_x[l] = std::min<std::int64_t>(first_x[l], x + static_cast<std::uint32_t>(__builtin_ctz(read)));
      last_x[l] = x + static_cast<std::uint32_t>(31 - __builtin_clz(read));
    }
  }
}

// The same one pixel at a time.
void level_row_plain(const LevelLine& line, std::uint32_t x, std::uint32_t to_x, std::uint8_t* levels_at,
                     std::uint8_t* weights_at, std::int64_t* first_x, std::int64_t* last_x) {
  // Copies of what the loop reads, in registers: to the compiler a byte
  // stored for a pixel could be any value it reaches through a reference,
  // to be read again at every pixel.
  const double* const sigmas = line.sigmas;
  const std::size_t levels_count = line.count;
  const double x_from = line.x_from;
  const double x_step = line.x_step;
  const double length2 = line.length2;
  const double cy = line.row;
  const double low = line.low;
  const double high = line.high;
  // The level found for the pixel before: sigma moves little from one
  // pixel to the next.
  std::size_t k = 0;
  for (; x < to_x; ++x) {
    const double t = std::clamp(((x + 0.5 - x_from) * x_step + cy) / length2, 0.0, 1.0);
    const double sigma = low + t * (high - low);
    // The last level not above sigma, at most the last but one: as
    // upper_bound counts them, a sigma that is not a number counts as
    // above every level. The levels rise, so that level lies below the
    // one before when sigma is below its level, else at or above it.
    if (k > 0 && sigma < sigmas[k]) {
      while (k > 0 && sigma < sigmas[k]) --k;
    } else {
      while (k + 2 < levels_count && !(sigma < sigmas[k + 1])) ++k;
    }
    const double span = sigmas[k + 1] - sigmas[k];
    const std::uint8_t g =
        span == 0 ? 0 : rounded_byte(std::clamp((sigma - sigmas[k]) / span, 0.0, 1.0) * 255);
    levels_at[x] = static_cast<std::uint8_t>(k);
    weights_at[x] = g;
    // x only grows along the row.
    first_x[k] = std::min<std::int64_t>(first_x[k], x);
    last_x[k] = x;
    if (g != 0) {
      first_x[k + 1] = std::min<std::int64_t>(first_x[k + 1], x);
      last_x[k + 1] = x;
    }
  }
}

}  // namespace

void progressive_row_levels(const LevelLine& line, std::uint32_t x0, std::uint32_t x1, std::uint8_t* levels,
                            std::uint8_t* weights, std::int64_t* first_x, std::int64_t* last_x, bool eights) {
  if (eights && has_wide_double_lanes())
    level_row_eights(line, x0, x1, levels, weights, first_x, last_x);
  else
    level_row_plain(line, x0, x1, levels, weights, first_x, last_x);
}

void progressive_blur(PixelBuffer& buffer, double s0, double s1, geom::Point p0, geom::Point p1,
                      const PixelRect& window) {
  const auto plan = plan_or_blur(buffer, s0, s1, p0, p1);
  if (!plan) return;
  const std::vector<double>& levels = plan->levels;
  const std::size_t count = levels.size();
  const std::uint32_t w = buffer.width;
  const std::uint32_t h = buffer.height;
  // Only the window's pixels find their levels, so the levels are blurred
  // and mixed only where those pixels read them: a pixel's levels and
  // weight depend on where it lies alone, and a level's blur gives the
  // same bytes over any box of it.
  const auto wx0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(window.x0, 0, w));
  const auto wx1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(window.x1, wx0, w));
  const auto wy0 = static_cast<std::size_t>(std::clamp<std::int64_t>(window.y0, 0, h));
  const auto wy1 = static_cast<std::size_t>(std::clamp<std::int64_t>(window.y1, static_cast<std::int64_t>(wy0), h));
  // Per pixel: the lower level and the weight of the upper one, written
  // for every pixel before it is read.
  const auto level_of = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{w} * h);
  const auto upper_weight = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{w} * h);
  std::vector<LevelBox> boxes(count);
  // Per row and level, the columns the level is read at on that row: a
  // level's pixels are looked for only there.
  std::vector<LevelBox> row_boxes(std::size_t{h} * count);
  std::mutex boxes_lock;
  for_each_row_piece(wx1 - wx0, wy1 - wy0, [&](std::size_t first_piece_row, std::size_t last_piece_row) {
    const std::size_t first_row = wy0 + first_piece_row;
    const std::size_t last_row = wy0 + last_piece_row;
    std::vector<LevelBox> own(count);
    // The first and last columns each level is read at on the row, on the
    // stack, where the stores of the pixels' levels cannot reach them.
    std::array<std::int64_t, kMostLevels> first_x;
    std::array<std::int64_t, kMostLevels> last_x;
    const LevelLine line{plan->p0.x, plan->dx, plan->len2, 0, s0, s1, levels.data(), count};
    for (auto y = static_cast<std::uint32_t>(first_row); y < last_row; ++y) {
      first_x.fill(std::numeric_limits<std::int64_t>::max());
      last_x.fill(-1);
      LevelLine row_line = line;
      row_line.row = (y + 0.5 - plan->p0.y) * plan->dy;
      progressive_row_levels(row_line, wx0, wx1, level_of.get() + std::size_t{y} * w,
                             upper_weight.get() + std::size_t{y} * w, first_x.data(), last_x.data());
      LevelBox* row = row_boxes.data() + std::size_t{y} * count;
      for (std::size_t l = 0; l < count; ++l) {
        if (last_x[l] < 0) continue;
        row[l].add(first_x[l], y);
        row[l].add(last_x[l], y);
        own[l].add(row[l]);
      }
    }
    // Boxes are only grown: the order of the pieces does not matter.
    const std::lock_guard lock(boxes_lock);
    for (std::size_t l = 0; l < count; ++l) boxes[l].add(own[l]);
  });

  // A pixel reads its lower level and, with a weight, the one above: each
  // level is blurred once it is needed and let go once the pixels of the
  // level below it are written, so at most two are held. The result goes
  // to its own store, as the buffer is read by the levels still to come.
  auto out = take_offscreen_for_overwrite(w, h);
  if (!out) return;
  BlurredLevel lower = blurred_box(buffer, boxes[0], levels[0]);
  for (std::size_t l = 0; l + 1 < count; ++l) {
    BlurredLevel upper = blurred_box(buffer, boxes[l + 1], levels[l + 1]);
    const LevelBox& box = boxes[l];
    if (!box.empty()) {
      const auto rows = static_cast<std::size_t>(box.y1 - box.y0 + 1);
      const auto columns = static_cast<std::size_t>(box.x1 - box.x0 + 1);
      for_each_row_piece(columns, rows, [&](std::size_t first_row, std::size_t last_row) {
        // Copies of what the loop reads, in registers, as above.
        const LevelView below(lower);
        const LevelView above(upper);
        const std::uint8_t* const levels_at = level_of.get();
        const std::uint8_t* const weights_at = upper_weight.get();
        const std::size_t level = l;
        for (std::int64_t y = box.y0 + static_cast<std::int64_t>(first_row);
             y < box.y0 + static_cast<std::int64_t>(last_row); ++y) {
          const std::size_t row = static_cast<std::size_t>(y) * w;
          std::uint8_t* o = out->row(static_cast<std::uint32_t>(y));
          const LevelBox& run = row_boxes[static_cast<std::size_t>(y) * count + l];
          const std::int64_t last = std::min(box.x1, run.x1);
          for (std::int64_t x = std::max(box.x0, run.x0); x <= last; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            if (levels_at[at] != level) continue;
            const std::uint32_t g = weights_at[at];
            const std::uint8_t* p = below.at(x, y);
            std::uint8_t* d = o + static_cast<std::size_t>(x) * 4;
            if (g == 0) {
              std::copy_n(p, 4, d);
              continue;
            }
            blend_pixel_lanes(p, above.at(x, y), g, d);
          }
        }
      });
    }
    if (lower.pixels) keep_offscreen(std::move(*lower.pixels));
    lower = std::move(upper);
  }
  if (lower.pixels) keep_offscreen(std::move(*lower.pixels));
  buffer.pixels.swap(out->pixels);
  keep_offscreen(std::move(*out));
}

void progressive_blur_summed(PixelBuffer& buffer, double s0, double s1, geom::Point p0, geom::Point p1) {
  const auto plan = plan_or_blur(buffer, s0, s1, p0, p1);
  if (!plan) return;
  const std::vector<double>& levels = plan->levels;
  const double dx = plan->dx, dy = plan->dy, len2 = plan->len2;
  const std::uint32_t w = buffer.width;
  const std::uint32_t h = buffer.height;
  const std::size_t count = levels.size();
  // Per pixel: the lower level and the weight of the upper one.
  const auto level_of = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{w} * h);
  const auto upper_weight = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{w} * h);
  std::vector<LevelBox> boxes(count);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t at = std::size_t{y} * w + x;
      const double t = std::clamp(((x + 0.5 - p0.x) * dx + (y + 0.5 - p0.y) * dy) / len2, 0.0, 1.0);
      const double sigma = s0 + t * (s1 - s0);
      if (count == 1) {
        boxes[0].add(x, y);
        continue;
      }
      // The last level not above sigma.
      const auto above = std::upper_bound(levels.begin(), levels.end(), sigma);
      std::size_t k = above == levels.begin() ? 0 : static_cast<std::size_t>(above - levels.begin()) - 1;
      k = std::min(k, count - 2);
      const double span = levels[k + 1] - levels[k];
      const std::uint8_t g = span == 0 ? 0
                                       : static_cast<std::uint8_t>(
                                             std::round(std::clamp((sigma - levels[k]) / span, 0.0, 1.0) * 255));
      level_of[at] = static_cast<std::uint8_t>(k);
      upper_weight[at] = g;
      boxes[k].add(x, y);
      if (g != 0) boxes[k + 1].add(x, y);
    }
  }
  std::vector<std::uint32_t> accumulator(buffer.pixels.size());
  for (std::size_t l = 0; l < count; ++l) {
    const LevelBox& box = boxes[l];
    std::int64_t rx0 = 0, ry0 = 0;
    auto region = blurred_level(buffer, box, levels[l], rx0, ry0);
    if (!region) continue;
    for (std::int64_t y = box.y0; y <= box.y1; ++y) {
      for (std::int64_t x = box.x0; x <= box.x1; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        std::uint32_t weight = 255;
        if (count > 1) {
          const std::size_t k = level_of[at];
          const std::uint32_t g = upper_weight[at];
          weight = (k == l ? 255 - g : 0) + (k + 1 == l ? g : 0);
        }
        if (weight == 0) continue;
        const std::uint8_t* p = region->at(static_cast<std::uint32_t>(x - rx0), static_cast<std::uint32_t>(y - ry0));
        for (int c = 0; c < 4; ++c) accumulator[at * 4 + c] += p[c] * weight;
      }
    }
    keep_offscreen(std::move(*region));
  }
  for (std::size_t i = 0; i < buffer.pixels.size(); ++i)
    buffer.pixels[i] = static_cast<std::uint8_t>((accumulator[i] + 127) / 255);
}

double blur_sigma(double radius, double zoom) {
  const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, kMaxBlurRadius) : 0.0;
  return r / 2 * zoom;
}

double blur_reach(const doc::Blur& blur) {
  auto clamped = [](double r) { return std::isfinite(r) ? std::clamp(r, 0.0, kMaxBlurRadius) : 0.0; };
  const double radius = clamped(blur.radius);
  if (blur.blur_type != doc::BlurType::Progressive) return radius;
  return std::max(radius, clamped(blur.start_radius));
}

void layer_blur(PixelBuffer& layer, const doc::Blur& b, double width, double height,
                const geom::Transform& transform, double zoom) {
  layer_blur(layer, b, width, height, transform, zoom, PixelRect{0, 0, layer.width, layer.height});
}

void layer_blur(PixelBuffer& layer, const doc::Blur& b, double width, double height,
                const geom::Transform& transform, double zoom, const PixelRect& window) {
  const double sigma_end = blur_sigma(b.radius, zoom);
  if (b.blur_type != doc::BlurType::Progressive) {
    blur(layer, sigma_end);
    return;
  }
  auto coordinate = [](double v, double fallback) {
    return std::isfinite(v) ? std::clamp(v, -1000.0, 1000.0) : fallback;
  };
  const geom::Point start{coordinate(b.start.x, 0.5), coordinate(b.start.y, 0)};
  const geom::Point end{coordinate(b.end.x, 0.5), coordinate(b.end.y, 1)};
  progressive_blur(layer, blur_sigma(b.start_radius, zoom), sigma_end,
                   transform.apply({start.x * width, start.y * height}),
                   transform.apply({end.x * width, end.y * height}), window);
}

void spread_alpha(PixelBuffer& buffer, std::int64_t distance) {
  if (distance == 0) return;
  const auto r = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(distance < 0 ? 0 - static_cast<std::uint64_t>(distance)
                                           : static_cast<std::uint64_t>(distance),
                              kMaxSpread));
  const bool grow = distance > 0;
  const std::uint32_t w = buffer.width;
  const std::uint32_t h = buffer.height;
  std::vector<std::uint8_t> alpha(std::size_t{w} * h);
  for_each_row_piece(w, h, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first * w; i < last * w; ++i) alpha[i] = buffer.pixels[i * 4 + 3];
  });
  const std::size_t work = std::size_t{w} * h;
  for_each_piece(h, work, 4, [&](std::size_t first, std::size_t last) {
    std::vector<std::uint8_t> scratch;
    std::vector<std::size_t> window;
    for (std::size_t y = first; y < last; ++y) window_extreme(alpha.data() + y * w, w, 1, r, grow, scratch, window);
  });
  // Down the columns 64 or 16 at a time: one column alone reads a byte of
  // each row's cache line and waits on its running window for every value.
  // The pieces are whole blocks of 16 columns, but for the last.
  for_each_piece((std::size_t{w} + 15) / 16, work, 1, [&](std::size_t first, std::size_t last) {
    std::vector<std::uint8_t> forward;
    std::vector<std::uint8_t> backward;
    std::size_t x = first * 16;
    const std::size_t end = std::min<std::size_t>(last * 16, w);
    for (; x + 64 <= end; x += 64)
      window_extreme_columns<4>(alpha.data() + x, h, w, r, grow, forward, backward);
    for (; x + 16 <= end; x += 16)
      window_extreme_columns<1>(alpha.data() + x, h, w, r, grow, forward, backward);
    std::vector<std::uint8_t> scratch;
    std::vector<std::size_t> window;
    for (; x < end; ++x) window_extreme(alpha.data() + x, h, w, r, grow, scratch, window);
  });
  for_each_row_piece(w, h, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first * w; i < last * w; ++i) std::fill_n(buffer.pixels.data() + i * 4, 4, alpha[i]);
  });
}

void mask_by_alpha(PixelBuffer& buffer, const PixelBuffer& mask, bool inverted) {
  const std::size_t pixels = std::min(buffer.pixels.size(), mask.pixels.size()) / 4;
  constexpr std::size_t kPiece = 4096;
  for_each_piece((pixels + kPiece - 1) / kPiece, pixels, 1, [&](std::size_t first, std::size_t last) {
    const std::size_t from = first * kPiece;
    scale_by_alphas(buffer.pixels.data() + from * 4, mask.pixels.data() + from * 4,
                    std::min(last * kPiece, pixels) - from, inverted);
  });
}

void scale_by_alphas(std::uint8_t* pixels, const std::uint8_t* mask, std::size_t count, bool inverted) {
  const __m128i flip = _mm_set1_epi32(inverted ? 255 : 0);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    const __m128i alphas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i * 4));
    __m128i a = _mm_xor_si128(_mm_srli_epi32(alphas, 24), flip);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // each pixel's factor in its four bytes
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), mul255_lanes(p, a));
  }
  for (; i < count; ++i) {
    const std::uint8_t a = mask[i * 4 + 3];
    const std::uint8_t m = inverted ? static_cast<std::uint8_t>(255 - a) : a;
    for (int c = 0; c < 4; ++c) pixels[i * 4 + c] = mul255(pixels[i * 4 + c], m);
  }
}

std::optional<PixelBuffer> render_shape_mask(std::span<const RenderPath> paths, double expand,
                                             const geom::Transform& transform, std::uint32_t width,
                                             std::uint32_t height) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth) return std::nullopt;
  auto out = take_offscreen(width, height);
  if (!out) return std::nullopt;
  std::vector<RasterPath> raster;
  for (const RenderPath& p : paths) {
    auto path = to_raster_path(p.path);
    if (!path) {
      raster.emplace_back();
      continue;
    }
    fill_path(*out, *path, SolidShader{{1, 1, 1, 1}}, RasterOp::SourceOver,
              p.even_odd ? FillRule::EvenOdd : FillRule::NonZero, transform);
    raster.push_back(std::move(*path));
  }
  const double det = transform.a * transform.d - transform.b * transform.c;
  if (expand == 0 || !std::isfinite(expand) || !std::isfinite(det) || det == 0) return out;
  const double half = std::min(std::abs(expand), 1e6 / std::sqrt(std::abs(det)));
  if (!(half > 1e-6)) return out;
  if (expand > 0) {
    for (const RasterPath& path : raster) {
      if (!path.verbs.empty()) stroke_path_solid(*out, path, {1, 1, 1, 1}, 2 * half, 4, transform);
    }
    return out;
  }
  // Shrinking clears the band of the stroke from the fill.
  auto band = take_offscreen(width, height);
  if (!band) return out;
  for (const RasterPath& path : raster) {
    if (!path.verbs.empty()) stroke_path_solid(*band, path, {1, 1, 1, 1}, 2 * half, 4, transform);
  }
  mask_by_alpha(*out, *band, true);
  keep_offscreen(std::move(*band));
  return out;
}

void copy_into(PixelBuffer& destination, std::int64_t x, std::int64_t y, const PixelBuffer& source) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + source.width, destination.width);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t y1 = std::min<std::int64_t>(y + source.height, destination.height);
  if (x1 <= x0 || y1 <= y0) return;
  const auto rows = static_cast<std::size_t>(y1 - y0);
  for_each_moved_row_piece(static_cast<std::size_t>(x1 - x0), rows, [&](std::size_t first, std::size_t last) {
    for (std::int64_t row = y0 + static_cast<std::int64_t>(first); row < y0 + static_cast<std::int64_t>(last); ++row) {
      std::copy_n(source.at(static_cast<std::uint32_t>(x0 - x), static_cast<std::uint32_t>(row - y)),
                  static_cast<std::size_t>(x1 - x0) * 4,
                  destination.row(static_cast<std::uint32_t>(row)) + static_cast<std::size_t>(x0) * 4);
    }
  });
}

std::int64_t rounded_offset(double d) {
  if (!std::isfinite(d)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::round(d), -100000.0, 100000.0));
}

ShadowSource shadow_source(const doc::Document& document, const doc::Node& node, const PixelBuffer& layer,
                           const geom::Transform& transform, double zoom, const TextServices* text) {
  ShadowSource source;
  source.layer = &layer;
  source.transform = transform;
  source.zoom = zoom;
  bool spread_shadow = false;
  bool hidden_behind = false;
  bool content_moves = false;
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* shadow = std::get_if<doc::DropShadow>(&effect.kind)) {
      if (shadow->spread != 0) spread_shadow = true;
      if (!shadow->show_behind) hidden_behind = true;
    } else if (const auto* texture = std::get_if<doc::Texture>(&effect.kind)) {
      if (!texture->clip_to_shape && texture->radius != 0) content_moves = true;
    } else if (const auto* layer_blur = std::get_if<doc::LayerBlur>(&effect.kind)) {
      if (blur_reach(*layer_blur) > 0) content_moves = true;
    }
  }
  auto silhouette = [&](const FillCounts& counts) -> std::optional<std::vector<RenderPath>> {
    const auto pieces = node_silhouette(document, node, counts, text);
    if (!pieces) return std::nullopt;
    std::vector<RenderPath> outline;
    outline.reserve(pieces->size());
    for (const SilhouettePiece& piece : *pieces) outline.push_back({piece.path, piece.even_odd});
    return outline;
  };
  // A spread shape counts the fills that show; the mask that hides the
  // shadow behind the node counts every visible fill.
  if (spread_shadow) source.silhouette = silhouette([](const doc::Paint& p) { return p.visible && p.opacity > 0; });
  if (!content_moves && hidden_behind) {
    if (const auto outline = silhouette([](const doc::Paint& p) { return p.visible; }))
      source.shape_mask = render_shape_mask(*outline, 0, transform, layer.width, layer.height);
  }
  return source;
}

std::optional<PixelBuffer> drop_shadow(const ShadowSource& source, const doc::Shadow& shadow) {
  if (!source.layer) return std::nullopt;
  const PixelBuffer& layer = *source.layer;
  const double ex = shadow.offset.x * source.zoom;
  const double ey = shadow.offset.y * source.zoom;
  const double spread = std::isfinite(shadow.spread) ? shadow.spread : 0.0;
  std::optional<PixelBuffer> image;
  if (source.silhouette && std::isfinite(ex) && std::isfinite(ey) && spread != 0) {
    image = render_shape_mask(*source.silhouette, spread, moved(ex, ey, source.transform), layer.width,
                              layer.height);
    if (!image) return std::nullopt;
  } else {
    PixelBuffer copy = copy_offscreen(layer);
    spread_alpha(copy, rounded_offset(spread * source.zoom));
    if (layer.width >= kMaxRasterWidth) return std::nullopt;
    image = take_offscreen(layer.width, layer.height);
    if (!image) return std::nullopt;
    draw_pixmap(*image, rounded_offset(ex), rounded_offset(ey), copy, 1, RasterOp::SourceOver);
    keep_offscreen(std::move(copy));
  }
  blur(*image, shadow.radius / 2 * source.zoom);
  if (shadow.show_behind)
    colorize(*image, shadow.color);
  else
    colorize_through(*image, shadow.color, source.shape_mask ? *source.shape_mask : layer, true);
  return image;
}

std::optional<PixelBuffer> shape_inner_shadow(const RenderPath& shape, std::uint32_t width, std::uint32_t height,
                                              const geom::Transform& transform, double zoom,
                                              const doc::Shadow& shadow) {
  const double ex = shadow.offset.x * zoom;
  const double ey = shadow.offset.y * zoom;
  if (!std::isfinite(ex) || !std::isfinite(ey)) return std::nullopt;
  const double spread = std::isfinite(shadow.spread) ? shadow.spread : 0.0;
  const std::uint32_t pad = shadow_pad(std::max(std::abs(ex), std::abs(ey)) + std::abs(spread) * zoom * 4 +
                                       std::abs(shadow.radius) * 0.5 * zoom * 3);
  const std::span<const RenderPath> paths(&shape, 1);
  auto shifted = render_shape_mask(paths, -spread, moved(ex + pad, ey + pad, transform),
                                   static_cast<std::uint32_t>(std::min<std::uint64_t>(width + 2ull * pad, UINT32_MAX)),
                                   static_cast<std::uint32_t>(std::min<std::uint64_t>(height + 2ull * pad, UINT32_MAX)));
  auto target = render_shape_mask(paths, 0, transform, width, height);
  if (!shifted || !target) return std::nullopt;
  auto image = inner_shadow(std::move(*shifted), pad, *target, zoom, shadow);
  keep_offscreen(std::move(*target));
  return image;
}

std::optional<PixelBuffer> group_inner_shadow(const PixelBuffer& layer, double zoom, const doc::Shadow& shadow) {
  const double ex = shadow.offset.x * zoom;
  const double ey = shadow.offset.y * zoom;
  if (!std::isfinite(ex) || !std::isfinite(ey)) return std::nullopt;
  const double d = std::isfinite(shadow.spread * zoom) ? shadow.spread * zoom : 0.0;
  const std::uint32_t pad =
      shadow_pad(std::max(std::abs(ex), std::abs(ey)) + std::abs(d) + std::abs(shadow.radius) * 0.5 * zoom * 3);
  auto shifted = take_offscreen(std::uint64_t{layer.width} + 2 * pad, std::uint64_t{layer.height} + 2 * pad);
  if (!shifted) return std::nullopt;
  draw_pixmap(*shifted, pad + rounded_offset(ex), pad + rounded_offset(ey), layer, 1, RasterOp::SourceOver);
  spread_alpha(*shifted, -rounded_offset(d));
  return inner_shadow(std::move(*shifted), pad, layer, zoom, shadow);
}

std::optional<PixelBuffer> inner_shadow(PixelBuffer shifted, std::uint32_t pad, const PixelBuffer& target,
                                        double zoom, const doc::Shadow& shadow) {
  const std::size_t width = shifted.width;
  for_each_row_piece(shifted.width, shifted.height, [&](std::size_t first, std::size_t last) {
    // Copies in registers, as in colorize.
    std::uint8_t* const pixels = shifted.pixels.data();
    for (std::size_t i = first * width * 4; i < last * width * 4; i += 4)
      std::fill_n(pixels + i, 4, static_cast<std::uint8_t>(255 - pixels[i + 3]));
  });
  if (target.width >= kMaxRasterWidth) return std::nullopt;
  // Only the part of the blurred inverse read below is worked out where it
  // can be: the store then starts at (pad, pad).
  const double sigma = shadow.radius / 2 * zoom;
  const PixelRect read{pad, pad, std::min<std::int64_t>(std::int64_t{pad} + target.width, shifted.width),
                       std::min<std::int64_t>(std::int64_t{pad} + target.height, shifted.height)};
  std::optional<PixelBuffer> part = blurred_part(shifted, {0, 0, shifted.width, shifted.height}, sigma, read);
  if (!part) blur(shifted, sigma);
  const PixelBuffer& inverse = part ? *part : shifted;
  const std::uint32_t from = part ? 0 : pad;
  // The blurred inverse from (pad, pad) on, through the target's alpha, in
  // the shadow colour: one pass writes every pixel. Beyond the inverse
  // (when it is smaller than pad + target) the alpha is 0.
  auto result = take_offscreen_for_overwrite(target.width, target.height);
  if (!result) return std::nullopt;
  const auto table = colour_table(shadow.color);
  const std::size_t masked = std::min(result->pixels.size(), target.pixels.size()) / 4;
  for_each_row_piece(result->width, result->height, [&](std::size_t first, std::size_t last) {
    // Copies in registers, as in colorize.
    const std::uint32_t columns = result->width;
    const std::uint8_t* const blurred_pixels = inverse.pixels.data();
    const std::uint64_t blurred_width = inverse.width;
    const std::uint64_t blurred_height = inverse.height;
    const std::uint8_t* const alphas = target.pixels.data();
    const std::size_t covered = masked;
    const std::uint64_t start = from;
    for (auto y = static_cast<std::uint32_t>(first); y < last; ++y) {
      std::uint8_t* out = result->row(y);
      const std::uint64_t sy = std::uint64_t{y} + start;
      for (std::uint32_t x = 0; x < columns; ++x) {
        const std::uint64_t sx = std::uint64_t{x} + start;
        std::uint8_t a = sx < blurred_width && sy < blurred_height
                             ? blurred_pixels[(static_cast<std::size_t>(sy) * blurred_width + sx) * 4 + 3]
                             : 0;
        const std::size_t at = std::size_t{y} * columns + x;
        if (at < covered) a = mul255(a, alphas[at * 4 + 3]);
        std::copy_n(table[a].data(), 4, out + std::size_t{x} * 4);
      }
    }
  });
  if (part) keep_offscreen(std::move(*part));
  keep_offscreen(std::move(shifted));
  return result;
}

}  // namespace sketvane::render
