#pragma once
// Private to render: the means of the blur's box passes. Each output of a
// pass is the truncated mean of a window sum s of 2r + 1 bytes. The plain
// way is a float product; for radii up to 127, whose sums fit 16-bit lanes,
// an integer reciprocal multiply in those lanes gives the same bytes with
// no conversions to float and back.
#include <array>
#include <cstddef>
#include <cstdint>

#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// The largest radius whose window sums (at most 255 × 255) fit 16 bits.
inline constexpr std::uint32_t kLargestNarrowRadius = 127;

// The plain mean: s / (2r + 1) truncated, as the product (s + 0.5) ×
// `reciprocal`, where `reciprocal` is fl(1 / (2r + 1)) (box_float_reciprocal).
inline float box_float_reciprocal(std::uint32_t radius) {
  return 1.0f / static_cast<float>(2 * std::uint64_t{radius} + 1);
}
// The sum is signed (it is below 2^18) so that it converts to float in one
// vector instruction, as it always has.
inline std::uint8_t float_box_mean(std::int32_t sum, float reciprocal) {
  return static_cast<std::uint8_t>(static_cast<std::int32_t>((static_cast<float>(sum) + 0.5f) * reciprocal));
}

// The mean of a window sum s of a radius of 1 … 127 as ((s + bias) ×
// multiplier) >> (16 + shift): the high half of a 16-bit product, shifted.
struct BoxReciprocal {
  std::uint16_t multiplier = 0;
  std::uint8_t shift = 0;
  std::uint8_t bias = 0;
};

// With L = 16 + shift and d = 2r + 1, for every s up to 255d: m = ⌈2^L / d⌉
// = (2^L + e) / d overshoots s / d by s·e / (d·2^L), which keeps the
// quotient while s·e < 2^L at the largest s that leaves d − 1 over (255d −
// 1); failing that, (s + 1) × ⌊2^L / d⌋ = (s + 1)(2^L − f) / d falls short
// of s / d's next whole number and stays at or above its own while (s + 1)·f
// ≤ 2^L at the largest multiple of d (255d). The smallest shift that
// passes either test is taken; every radius up to 127 has one (the tests
// check every sum of every radius against float_box_mean).
constexpr BoxReciprocal box_reciprocal(std::uint32_t radius) {
  const std::uint64_t d = 2 * std::uint64_t{radius} + 1;
  const std::uint64_t top = 255 * d;
  for (std::uint32_t shift = 0; shift < 16; ++shift) {
    const std::uint64_t one = std::uint64_t{1} << (16 + shift);
    const std::uint64_t up = (one + d - 1) / d;
    if (up <= 0xFFFF && (up * d - one) * (top - 1) < one)
      return {static_cast<std::uint16_t>(up), static_cast<std::uint8_t>(shift), 0};
    const std::uint64_t down = one / d;
    if (down <= 0xFFFF && (one - down * d) * (top + 1) <= one)
      return {static_cast<std::uint16_t>(down), static_cast<std::uint8_t>(shift), 1};
  }
  return {};
}

// The mean of `biased`, a window sum plus the reciprocal's bias, one value
// at a time (the vector steps' own tail).
inline std::uint8_t integer_box_mean(std::uint32_t biased, BoxReciprocal reciprocal) {
  return static_cast<std::uint8_t>((biased * reciprocal.multiplier) >> (16 + reciprocal.shift));
}

// How a blur works out its means: the plain float way, or the integer
// reciprocal (radii up to 127) in the 16-bit lanes of one vector unit.
enum class BoxMeans { Float, IntegerAvx2, IntegerAvx512 };

// Whether this processor runs `means`, and the fastest that it runs.
bool runs_box_means(BoxMeans means);
BoxMeans fastest_box_means();

// The rows of one box pass down the columns of `span` bytes from `in` to
// `out` (rows `stride` bytes apart, `height` of them): output rows first …
// last − 1, row y written at `out` + (y − first) × stride; rows outside the
// image count as `zero`, a row of `span` zeros.
struct SlidingRows {
  const std::uint8_t* in;
  std::uint8_t* out;
  std::size_t stride;
  std::size_t height;
  std::size_t first;
  std::size_t last;
  std::size_t r;
  const std::uint8_t* zero;

  std::uint8_t* written(std::size_t y) const { return out + (y - first) * stride; }
  // The row whose values the sums take in after row y's means: none after
  // the last row, whose sums are not needed.
  const std::uint8_t* entering(std::size_t y) const {
    if (y + 1 == last) return nullptr;
    return y + r + 1 < height ? in + (y + r + 1) * stride : zero;
  }
  const std::uint8_t* leaving(std::size_t y) const { return y >= r ? in + (y - r) * stride : zero; }
};

// A pass's rows in 16-bit lanes with `means` (not Float, and run by this
// processor), for a radius of 1 … 127: `acc` holds, for the first row, the
// window sums plus the reciprocal's bias; each row's means are written,
// and the sums (kept in a store of the thread's own) move on by the row
// entering and past the row leaving (a sum may wrap, and wraps back).
void integer_box_rows(BoxMeans means, const SlidingRows& rows, std::size_t span, BoxReciprocal reciprocal,
                      const std::uint16_t* acc);

// The three box passes down the columns of `span` bytes, each reading the
// one before, as three integer_box_rows would take them, in one walk down
// the rows: rows `stride` bytes apart in `in` and `out`, `height` of them
// (rows outside count as 0); pass p works out its rows first[p] …
// last[p] − 1 with radius radii[p] (1 … 127), each reading only rows the
// pass before worked out, and the last pass's row y is written at `out` +
// (y − first[2]) × stride, apart from the rows of `in`: the walk still
// reads those after it has written rows out. The rows between the passes
// are kept a few vectors across at a time, as many as the next pass reads,
// so that they stay in the first-level cache instead of going out to whole
// images and back. False, having done nothing, where `means` has no such
// walk (all but IntegerAvx512) or the passes are not as said.
struct ColumnPasses {
  const std::uint8_t* in;
  std::uint8_t* out;
  std::size_t stride;
  std::size_t height;
  std::array<std::size_t, 3> first;
  std::array<std::size_t, 3> last;
  std::array<std::uint32_t, 3> radii;
};
bool box_passes_down(BoxMeans means, const ColumnPasses& passes, std::size_t span);

// One box pass along the rows: the means of a row's pixels lo … hi − 1
// over the pixels within r of each (those outside the row counting as 0).
struct RowPass {
  std::size_t lo;
  std::size_t hi;
  std::uint32_t r;
};

// The three passes along each of `count` rows of n 4-byte pixels (`stride`
// bytes apart from `rows`), with `means` (IntegerAvx2 or IntegerAvx512, run
// by this processor) and radii up to 127: each pass reads the means of the
// one before, and the last pass's means of row y go to `out` + y ×
// `out_stride` (its pixel lo first). Each pass after the first must read
// exactly the outputs of the one before (the pixels of the row within its
// radius of its own), as the blur's passes do, each working out only what
// the next reads. Every window sum is the difference of two running totals.
void box_row_passes(BoxMeans means, const std::uint8_t* rows, std::size_t stride, std::size_t count,
                    std::size_t n, const std::array<RowPass, 3>& passes, std::uint8_t* out,
                    std::size_t out_stride);

// blur() with its means chosen: the tests' way to hold every kernel to the
// plain float one.
void blur_by(PixelBuffer& buffer, double sigma, BoxMeans means);

// Fills the working images the calling thread keeps for its blurs, over
// all they hold, with `byte`: the tests' way to show that no blur reads a
// byte of them it has not written.
void fill_kept_blur_images(std::uint8_t byte);

}  // namespace sketvane::render
