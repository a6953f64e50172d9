#include "render/field_smoothing_p.hpp"

#include <algorithm>

#include "render/parallel_rows_p.hpp"

namespace sketvane::render {

// The box filter of radius t along one row of `count` values, in place: a
// sliding sum, kept in double so that it does not drift along the row.
// `line` is scratch.
void smooth_row(float* values, std::size_t count, std::uint32_t t, float divisor, std::vector<float>& line) {
  line.assign(values, values + count);
  double sum = 0;
  for (std::size_t k = 0; k <= std::min<std::size_t>(count - 1, t); ++k) sum += line[k];
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = static_cast<float>(sum) / divisor;
    if (i + t + 1 < count) sum += line[i + t + 1];
    if (i >= t) sum -= line[i - t];
  }
}

namespace {

// Rows a lane group of smooth_rows holds side by side: two vectors of
// doubles at the widest.
constexpr std::size_t kSmoothLanes = 16;

using Doubles8 = double __attribute__((vector_size(64)));
using Floats8 = float __attribute__((vector_size(32)));

// smooth_row on kSmoothLanes rows laid side by side, value i of lane r at
// in[i × kSmoothLanes + r] and written at out likewise: each lane takes
// smooth_row's operations in its order (a float added to its double sum,
// the sum rounded to float and divided), so a step along the row is a
// vector step over the lanes. Built for wider vector units too, chosen
// when the processor has them; none of the operations can fuse (there is
// no product), so the same values. It calls no library template, which a
// clone may not (see box_pass_down_rows). Without `upper` only the lower
// half of the lanes is smoothed (a group of at most eight rows): a lane
// reads only its own values, so the lower ones come out the same.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void smooth_lanes(const float* in, float* out, std::size_t count, std::size_t t, float divisor, bool upper) {
  constexpr std::size_t L = kSmoothLanes;
  // Eight floats at p, widened, added to (or taken from) a sum.
  auto add = [](Doubles8& sum, const float* p) {
    Floats8 v;
    __builtin_memcpy(&v, p, sizeof v);
    sum += __builtin_convertvector(v, Doubles8);
  };
  auto take = [](Doubles8& sum, const float* p) {
    Floats8 v;
    __builtin_memcpy(&v, p, sizeof v);
    sum -= __builtin_convertvector(v, Doubles8);
  };
  Floats8 by;
  for (int j = 0; j < 8; ++j) by[j] = divisor;
  Doubles8 low{};
  Doubles8 high{};
  const std::size_t ahead = count - 1 < t ? count - 1 : t;
  for (std::size_t k = 0; k <= ahead; ++k) {
    add(low, in + k * L);
    if (upper) add(high, in + k * L + 8);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Floats8 a = __builtin_convertvector(low, Floats8) / by;
    __builtin_memcpy(out + i * L, &a, sizeof a);
    if (upper) {
      const Floats8 b = __builtin_convertvector(high, Floats8) / by;
      __builtin_memcpy(out + i * L + 8, &b, sizeof b);
    }
    if (i + t + 1 < count) {
      add(low, in + (i + t + 1) * L);
      if (upper) add(high, in + (i + t + 1) * L + 8);
    }
    if (i >= t) {
      take(low, in + (i - t) * L);
      if (upper) take(high, in + (i - t) * L + 8);
    }
  }
}

// Between `lanes` rows of `count` values and the side-by-side layout of
// smooth_lanes, both ways: blocks of four rows by four values turn in
// vector registers, the rest one value at a time. Copies, so exact.
void lay_side_by_side(float* const* rows, std::size_t lanes, std::size_t count, float* lanes_out) {
  constexpr std::size_t L = kSmoothLanes;
  const std::size_t quads = lanes / 4 * 4;
  const std::size_t body = count / 4 * 4;
  for (std::size_t i = 0; i < body; i += 4) {
    for (std::size_t r = 0; r < quads; r += 4) {
      __m128 a = _mm_loadu_ps(rows[r] + i);
      __m128 b = _mm_loadu_ps(rows[r + 1] + i);
      __m128 c = _mm_loadu_ps(rows[r + 2] + i);
      __m128 d = _mm_loadu_ps(rows[r + 3] + i);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      _mm_storeu_ps(lanes_out + i * L + r, a);
      _mm_storeu_ps(lanes_out + (i + 1) * L + r, b);
      _mm_storeu_ps(lanes_out + (i + 2) * L + r, c);
      _mm_storeu_ps(lanes_out + (i + 3) * L + r, d);
    }
  }
  for (std::size_t r = 0; r < lanes; ++r)
    for (std::size_t i = r < quads ? body : 0; i < count; ++i) lanes_out[i * L + r] = rows[r][i];
}

void lay_back(const float* lanes_in, std::size_t lanes, std::size_t count, float* const* rows) {
  constexpr std::size_t L = kSmoothLanes;
  const std::size_t quads = lanes / 4 * 4;
  const std::size_t body = count / 4 * 4;
  for (std::size_t i = 0; i < body; i += 4) {
    for (std::size_t r = 0; r < quads; r += 4) {
      __m128 a = _mm_loadu_ps(lanes_in + i * L + r);
      __m128 b = _mm_loadu_ps(lanes_in + (i + 1) * L + r);
      __m128 c = _mm_loadu_ps(lanes_in + (i + 2) * L + r);
      __m128 d = _mm_loadu_ps(lanes_in + (i + 3) * L + r);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      _mm_storeu_ps(rows[r] + i, a);
      _mm_storeu_ps(rows[r + 1] + i, b);
      _mm_storeu_ps(rows[r + 2] + i, c);
      _mm_storeu_ps(rows[r + 3] + i, d);
    }
  }
  for (std::size_t r = 0; r < lanes; ++r)
    for (std::size_t i = r < quads ? body : 0; i < count; ++i) rows[r][i] = lanes_in[i * L + r];
}

}  // namespace

// smooth_row on each of the rows, kSmoothLanes at a time: each group is
// laid side by side in `line`, smoothed in vector lanes and laid back. The
// other lanes of a group short of rows keep whatever `line` held: a lane
// reads only its own values, and theirs are never read back, so clearing
// them (as much writing as the rows themselves) would change nothing; a
// group of at most eight rows smooths only the lanes it uses.
void smooth_rows(std::span<float* const> rows, std::size_t count, std::uint32_t t, float divisor,
                 std::vector<float>& line) {
  if (count == 0) return;
  constexpr std::size_t L = kSmoothLanes;
  line.resize(2 * L * count);
  float* in = line.data();
  float* out = in + L * count;
  for (std::size_t first = 0; first < rows.size(); first += L) {
    const std::size_t lanes = std::min(L, rows.size() - first);
    lay_side_by_side(rows.data() + first, lanes, count, in);
    smooth_lanes(in, out, count, t, divisor, lanes > 8);
    lay_back(out, lanes, count, rows.data() + first);
  }
}

namespace {

// One row of the vertical half of box_smooth: each value takes its sum
// over the divisor, then the sum takes the row entering the window and
// drops the one leaving it (either may be missing). Built for wider vector
// units too, chosen when the processor has them: the same operations in
// the same order, none fused, so the same values. It calls no library
// template, which a clone may not (see box_pass_down_rows).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void smooth_column_row(float* __restrict row, double* __restrict sums, const float* __restrict entering,
                       const float* __restrict leaving, std::size_t span, float divisor) {
  // In one pass over the row, which is neither of the other two: each
  // value's steps stay in their order. The compiler makes a loop of each
  // case of the two rows given.
  for (std::size_t i = 0; i < span; ++i) {
    row[i] = static_cast<float>(sums[i]) / divisor;
    double sum = sums[i];
    if (entering) sum += entering[i];
    if (leaving) sum -= leaving[i];
    sums[i] = sum;
  }
}

}  // namespace

// The vertical half of box_smooth: down the columns a whole row at a
// time, for the cache; pieces of columns on their own. A row is
// overwritten before the sum drops it, so each piece keeps the last t + 1
// rows it read as they were.
void smooth_columns(std::span<float* const> fields, std::uint32_t w, std::uint32_t h, std::uint32_t t) {
  const float divisor = static_cast<float>(2 * t + 1);
  const std::size_t work = std::size_t{w} * h * fields.size();
  for_each_piece(w, work, 64, [&](std::size_t x0, std::size_t x1) {
    const std::size_t span = x1 - x0;
    std::vector<double> sums(span);
    std::vector<float> kept(span * (std::size_t{t} + 1));
    for (float* values : fields) {
      std::fill(sums.begin(), sums.end(), 0.0);
      for (std::uint32_t y = 0; y <= std::min(h - 1, t); ++y)
        for (std::size_t x = x0; x < x1; ++x) sums[x - x0] += values[std::size_t{y} * w + x];
      for (std::uint32_t y = 0; y < h; ++y) {
        float* row = values + std::size_t{y} * w;
        std::copy_n(row + x0, span, kept.data() + (y % (t + 1)) * span);
        const float* entering = y + t + 1 < h ? values + std::size_t{y + t + 1} * w + x0 : nullptr;
        const float* leaving = y >= t ? kept.data() + ((y - t) % (t + 1)) * span : nullptr;
        smooth_column_row(row + x0, sums.data(), entering, leaving, span, divisor);
      }
    }
  });
}

// Separable box filter of radius t on each of the fields (w × h values
// each), horizontal then vertical: the sum of the values inside the image
// divided by 2t + 1. The fields go through each direction in the same
// round on the pool; each value sees the same operations as when a field
// is smoothed alone.
void box_smooth(std::span<float* const> fields, std::uint32_t w, std::uint32_t h, std::uint32_t t) {
  const float divisor = static_cast<float>(2 * t + 1);
  for_each_piece(h, std::size_t{w} * h * fields.size(), 4, [&](std::size_t first, std::size_t last) {
    SmoothingLine line;
    std::vector<float*> rows;
    for (float* values : fields) {
      for (std::size_t y = first; y < last; ++y) rows.push_back(values + y * w);
    }
    smooth_rows(rows, w, t, divisor, line.get());
  });
  smooth_columns(fields, w, h, t);
}

}  // namespace sketvane::render
