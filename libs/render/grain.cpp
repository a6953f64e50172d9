#include "render/grain.hpp"

#include "base/vector_intrinsics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "render/effects.hpp"
#include "render/grain_p.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"

namespace sketvane::render {
namespace {

constexpr std::uint64_t kTextureKey = 0x7E57;
constexpr double kMaxTextureRadius = 2048;

// A cell side: twice the size clamped to 0.01 … 1000; not finite counts as 1.
double cell_side(double size) { return std::isfinite(size) ? 2 * std::clamp(size, 0.01, 1000.0) : 2.0; }

[[gnu::always_inline]] inline std::int64_t cell_index(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
    return std::numeric_limits<std::int64_t>::min();
  if (f >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

// Layer pixels to cell coordinates: the inverse transform divided by the
// cell size; none when that is not finite.
std::optional<geom::Transform> pixel_to_cell(const geom::Transform& transform, double size,
                                             const std::optional<double>& size_y) {
  const double cw = cell_side(size);
  const double ch = cell_side(size_y ? *size_y : size);
  const geom::Transform cells =
      geom::affine_mul(geom::Transform{1 / cw, 0, 0, 1 / ch, 0, 0}, geom::affine_inverse(transform));
  if (!cells.is_finite()) return std::nullopt;
  return cells;
}

// The cell under a pixel's centre; in the run search, which calls it for a
// few pixels of each run.
[[gnu::always_inline]] inline std::pair<std::int64_t, std::int64_t> cell_at(const geom::Transform& cells, std::uint32_t x, std::uint32_t y) {
  const geom::Point p = cells.apply({x + 0.5, y + 0.5});
  return {cell_index(p.x), cell_index(p.y)};
}

// Bits a … a + 15 of the hash as a fraction of 65536.
double bits16(std::uint64_t h, int a) { return static_cast<double>((h >> a) & 0xFFFF) / 65536.0; }

double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

std::uint8_t unit_byte(double v) { return rounded_byte(255 * v); }

}  // namespace

std::pair<std::int64_t, std::int64_t> grain_cell_at(const geom::Transform& cells, std::uint32_t x, std::uint32_t y) {
  return cell_at(cells, x, y);
}

namespace {

// Every pixel's cell along the row, eight at a time, for rows whose cell
// coordinates all lie within 2^52 (`reach`): the products and sums of
// Transform::apply in its order, each rounded (none fused), floored to
// whole numbers that convert exactly. A run starts at every pixel whose
// cell differs from the one before it.
__attribute__((target("avx512f,avx512dq"))) void cell_runs_by_eights(const geom::Transform& cells,
                                                                     std::uint32_t y, std::uint32_t width,
                                                                     std::vector<CellRun>& runs) {
  constexpr int kAsIs = _MM_FROUND_CUR_DIRECTION;
  const double cy = y + 0.5;
  const __m512d row_x = _mm512_set1_pd(cells.c * cy);
  const __m512d row_y = _mm512_set1_pd(cells.d * cy);
  const __m512d a = _mm512_set1_pd(cells.a);
  const __m512d b = _mm512_set1_pd(cells.b);
  const __m512d e = _mm512_set1_pd(cells.e);
  const __m512d f = _mm512_set1_pd(cells.f);
  const __m512d lanes = _mm512_setr_pd(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5);
  // The cell of the pixel before the first: its own, so that no run starts
  // there but the first.
  __m512i before_x = _mm512_setzero_si512();
  __m512i before_y = _mm512_setzero_si512();
  std::uint32_t start = 0;
  std::int64_t run_x = 0;
  std::int64_t run_y = 0;
  for (std::uint32_t x = 0; x < width; x += 8) {
    const __m512d px = _mm512_add_round_pd(_mm512_set1_pd(static_cast<double>(x)), lanes, kAsIs);
    const __m512d vx =
        _mm512_add_round_pd(_mm512_add_round_pd(_mm512_mul_round_pd(a, px, kAsIs), row_x, kAsIs), e, kAsIs);
    const __m512d vy =
        _mm512_add_round_pd(_mm512_add_round_pd(_mm512_mul_round_pd(b, px, kAsIs), row_y, kAsIs), f, kAsIs);
    const __m512i ix =
        _mm512_cvttpd_epi64(_mm512_roundscale_pd(vx, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const __m512i iy =
        _mm512_cvttpd_epi64(_mm512_roundscale_pd(vy, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    if (x == 0) {
      run_x = _mm_cvtsi128_si64(_mm512_castsi512_si128(ix));
      run_y = _mm_cvtsi128_si64(_mm512_castsi512_si128(iy));
      before_x = _mm512_set1_epi64(run_x);
      before_y = _mm512_set1_epi64(run_y);
    }
    // Each lane's cell against the lane before it (the last lane of the
    // eight before for the first).
    const __m512i previous_x = _mm512_alignr_epi64(ix, before_x, 7);
    const __m512i previous_y = _mm512_alignr_epi64(iy, before_y, 7);
    const __mmask8 valid = width - x >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << (width - x)) - 1);
    unsigned changed = _mm512_mask_cmpneq_epi64_mask(valid, ix, previous_x) |
                       _mm512_mask_cmpneq_epi64_mask(valid, iy, previous_y);
    if (changed) {
      alignas(64) std::int64_t xs[8];
      alignas(64) std::int64_t ys[8];
      _mm512_store_si512(xs, ix);
      _mm512_store_si512(ys, iy);
      while (changed) {
        const unsigned lane = static_cast<unsigned>(__builtin_ctz(changed));
        changed &= changed - 1;
        runs.push_back({start, x + lane, run_x, run_y});
        start = x + lane;
        run_x = xs[lane];
        run_y = ys[lane];
      }
    }
    before_x = ix;
    before_y = iy;
  }
  runs.push_back({start, width, run_x, run_y});
}

}  // namespace

// Along a row each cell coordinate moves one way only: it is a·x + c·y + e
// for fixed y, each step rounded monotonically, then floored. So a pixel in
// the same cell as one further on shares it with every pixel between, and
// a pixel in another cell leaves the run for good: from a run's first
// pixel, steps that double while they stay in its cell, then halving, find
// its end; the pixel found past the end starts the next run, its cell
// known. A run as long as the ones before takes two cells, one for n = 1.
// Where a coordinate could overflow along the row (an infinity, or NaN from
// two of them, breaks the one way), every pixel's cell is worked out.
void cell_runs(const geom::Transform& cells, std::uint32_t y, std::uint32_t width, std::vector<CellRun>& runs) {
  runs.clear();
  if (width == 0) return;
  std::uint32_t x = 0;
  std::pair<std::int64_t, std::int64_t> cell = cell_at(cells, 0, y);
  const double far_x = width + 0.5;
  const double far_y = y + 0.5;
  const double reach_x = std::abs(cells.a) * far_x + std::abs(cells.c) * far_y + std::abs(cells.e);
  const double reach_y = std::abs(cells.b) * far_x + std::abs(cells.d) * far_y + std::abs(cells.f);
  // Cells no larger than a few pixels give runs of a few pixels, each of
  // which the search below finds in a few steps: every pixel's cell, eight
  // at a time, is found sooner.
  constexpr double kExactWhole = 0x1p52;
  if (has_wide_double_lanes() && reach_x < kExactWhole && reach_y < kExactWhole) {
    cell_runs_by_eights(cells, y, width, runs);
    return;
  }
  if (!(reach_x < 1e300 && reach_y < 1e300)) {
    for (std::uint32_t i = 1; i <= width; ++i) {
      const auto c = i < width ? cell_at(cells, i, y) : cell;
      if (i < width && c == cell) continue;
      runs.push_back({x, i, cell.first, cell.second});
      x = i;
      cell = c;
    }
    return;
  }
  // Cells of one size give runs of about one length: the shorter of the
  // last two is tried first.
  std::uint32_t last = 0;
  std::uint32_t guess = 0;
  while (x < width) {
    // The run holds `in`; `out` is past it, its cell `next` when below width.
    std::uint32_t in = x;
    std::uint32_t out = width;
    std::pair<std::int64_t, std::int64_t> next{};
    auto inside = [&](std::uint32_t probe) {
      const auto c = cell_at(cells, probe, y);
      if (c == cell) {
        in = probe;
        return true;
      }
      out = probe;
      next = c;
      return false;
    };
    if (guess < 2 || std::uint64_t{x} + guess - 1 >= width || inside(x + guess - 1)) {
      for (std::uint64_t step = 1; in + step < width; step *= 2)
        if (!inside(static_cast<std::uint32_t>(in + step))) break;
    }
    while (out - in > 1) inside(in + (out - in) / 2);
    runs.push_back({x, out, cell.first, cell.second});
    guess = std::min(last, out - x);
    last = out - x;
    x = out;
    cell = next;
  }
}

std::uint64_t mix64(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDull;
  k ^= k >> 33;
  k *= 0xC4CEB9FE1A85EC53ull;
  k ^= k >> 33;
  return k;
}

std::uint64_t cell_hash(std::uint64_t key, std::int64_t cx, std::int64_t cy) {
  const std::uint64_t mixed = key * 0x165667B19E3779F9ull ^ static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full ^
                              static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull;
  return mix64(mixed);
}

std::optional<PixelBuffer> noise_layer(const PixelBuffer& layer, const doc::Noise& noise,
                                       const geom::Transform& transform, std::uint32_t seed) {
  if (!std::isfinite(noise.density)) return std::nullopt;
  const double density = std::clamp(noise.density, 0.0, 1.0);
  if (density == 0 || layer.width >= kMaxRasterWidth) return std::nullopt;
  const auto cells = pixel_to_cell(transform, noise.size, noise.size_y);
  if (!cells) return std::nullopt;
  auto dots = take_offscreen(layer.width, layer.height);
  if (!dots) return std::nullopt;
  const doc::Color first = noise.color;
  const doc::Color second = noise.secondary;
  const double opacity = unit(noise.opacity);
  for_each_row_piece(layer.width, layer.height, [&](std::size_t first_row, std::size_t last_row) {
  std::vector<CellRun> runs;
  for (auto y = static_cast<std::uint32_t>(first_row); y < last_row; ++y) {
    const std::uint8_t* in = layer.row(y);
    std::uint8_t* out = dots->row(y);
    cell_runs(*cells, y, layer.width, runs);
    for (const CellRun& run : runs) {
    // A cell's hash only once one of its pixels is covered.
    std::uint32_t x = run.x0;
    while (x < run.x1 && in[std::size_t{x} * 4 + 3] == 0) ++x;
    if (x == run.x1) continue;
    const std::uint64_t h = cell_hash(seed, run.cx, run.cy);
    if (bits16(h, 0) >= density) continue;
    double r = 0, g = 0, b = 0, a = 0;
    if (noise.mode == doc::NoiseMode::Multi) {
      r = bits16(h, 16);
      g = bits16(h, 32);
      b = bits16(h, 48);
      a = opacity;
    } else {
      const doc::Color& c = noise.mode == doc::NoiseMode::Duo && (h >> 63) != 0 ? second : first;
      r = unit(c.r);
      g = unit(c.g);
      b = unit(c.b);
      a = unit(c.a);
    }
    // A dot's pixel depends on the cell and the pixel's coverage alone: a
    // run of one coverage, as inside a shape, is worked out once.
    int last = -1;
    std::uint8_t dot[4] = {};
    for (; x < run.x1; ++x) {
      const std::uint8_t coverage = in[std::size_t{x} * 4 + 3];
      if (coverage == 0) continue;
      if (coverage != last) {
        const double alpha = coverage / 255.0 * a;
        dot[0] = unit_byte(r * alpha);
        dot[1] = unit_byte(g * alpha);
        dot[2] = unit_byte(b * alpha);
        dot[3] = unit_byte(alpha);
        last = coverage;
      }
      std::copy_n(dot, 4, out + std::size_t{x} * 4);
    }
    }
  }
  });
  return dots;
}

void apply_noise(PixelBuffer& layer, const doc::Noise& noise, const geom::Transform& transform,
                 std::uint32_t seed) {
  if (auto dots = noise_layer(layer, noise, transform, seed)) {
    composite_layer(layer, 0, 0, *dots, 1, noise.blend);
    keep_offscreen(std::move(*dots));
  }
}

namespace {

// How a texture moves a cell's pixels: by (dx, dy) layer pixels.
struct TextureMove {
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  double dx = 0;
  double dy = 0;
};

TextureMove texture_move(std::uint64_t key, std::int64_t cx, std::int64_t cy, double radius) {
  const std::uint64_t h = cell_hash(key, cx, cy);
  const float angle = static_cast<float>(bits16(h, 0)) * 2 * std::numbers::pi_v<float>;
  const double distance = std::sqrt(bits16(h, 16)) * radius;
  return {cx, cy, std::cos(angle) * distance, std::sin(angle) * distance};
}

// The pixels of one run moved: each takes the pixel of `before` under its
// centre moved by (dx, dy), or nothing where that lies outside it.
void move_run(const PixelBuffer& before, std::uint8_t* out, std::uint32_t x0, std::uint32_t x1,
              std::uint32_t y, double dx, double dy) {
  const double sy = y + 0.5 + dy;
  const bool row_inside = sy >= 0 && sy < before.height;
  // Along the run the source is x + 0.5 + dx, whose fraction is the same
  // for every x: when it is not within a millionth of a whole number, the
  // rounding of the sum (below 2^-23 under 2^29) never carries it across
  // one, and the source pixel is x plus one whole offset. The run is then
  // one copy from the row it lands on.
  const double first = x0 + 0.5 + dx;
  const double whole = std::floor(first);
  const double fraction = first - whole;
  if (fraction >= 1e-6 && fraction <= 1 - 1e-6) {
    const auto offset = static_cast<std::int64_t>(whole) - x0;
    const std::int64_t width = before.width;
    const std::int64_t a = std::clamp<std::int64_t>(-offset, x0, x1);
    const std::int64_t b = std::clamp<std::int64_t>(width - offset, a, x1);
    // Only the pixels whose source lies outside are cleared.
    if (!row_inside || b <= a) {
      std::fill(out + std::size_t{x0} * 4, out + std::size_t{x1} * 4, std::uint8_t{0});
      return;
    }
    std::fill(out + std::size_t{x0} * 4, out + a * 4, std::uint8_t{0});
    std::copy_n(before.row(static_cast<std::uint32_t>(sy)) + (a + offset) * 4, (b - a) * 4, out + a * 4);
    std::fill(out + b * 4, out + std::size_t{x1} * 4, std::uint8_t{0});
    return;
  }
  for (std::uint32_t x = x0; x < x1; ++x) {
    const double sx = x + 0.5 + dx;
    std::uint8_t* p = out + std::size_t{x} * 4;
    if (sx >= 0 && sx < before.width && row_inside)
      std::copy_n(before.at(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy)), 4, p);
    else
      std::fill_n(p, 4, std::uint8_t{0});
  }
}

}  // namespace

void apply_texture(PixelBuffer& layer, const doc::Texture& texture, const geom::Transform& transform, double zoom,
                   std::uint32_t seed) {
  double radius = texture.radius * zoom;
  if (!std::isfinite(radius) || radius < 0.5) return;
  radius = std::min(radius, kMaxTextureRadius);
  const auto cells = pixel_to_cell(transform, texture.size, texture.size_y);
  if (!cells) return;
  PixelBuffer before = copy_offscreen(layer);
  const std::uint64_t key = std::uint64_t{seed} ^ kTextureKey;
  for_each_row_piece(layer.width, layer.height, [&](std::size_t first_row, std::size_t last_row) {
    std::vector<CellRun> runs;
    // A cell is as many rows tall as it is: the moves of the row above are
    // taken again where its runs lie in the same cells.
    std::vector<TextureMove> moves;
    std::vector<TextureMove> above;
    for (auto y = static_cast<std::uint32_t>(first_row); y < last_row; ++y) {
      std::uint8_t* out = layer.row(y);
      cell_runs(*cells, y, layer.width, runs);
      std::swap(moves, above);
      moves.clear();
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const CellRun& run = runs[i];
        const bool same = i < above.size() && above[i].cx == run.cx && above[i].cy == run.cy;
        const TextureMove& move =
            moves.emplace_back(same ? above[i] : texture_move(key, run.cx, run.cy, radius));
        move_run(before, out, run.x0, run.x1, y, move.dx, move.dy);
      }
      // Each pixel keeps the coverage it had.
      if (texture.clip_to_shape) scale_by_alphas(out, before.row(y), layer.width, false);
    }
  });
  keep_offscreen(std::move(before));
}

}  // namespace sketvane::render
