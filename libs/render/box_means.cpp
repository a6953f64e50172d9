#include "render/box_means_p.hpp"

#include "base/vector_intrinsics.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "render/pixel_lanes_p.hpp"

namespace sketvane::render {
namespace {

// The passes down the columns. A vector of bytes read as 16-bit lanes
// holds a value at an even place in the low half of each lane and the next
// one in the high half: an AND takes the even ones and a shift the odd
// ones, so the sums of a step's values are kept as two vectors, the even
// places' and the odd places', and the means of the two go back into
// bytes by a shift and an OR. Widening loads and packs cost shuffles,
// which run on fewer ports; these do not. The sums of a step stay in
// registers over a few rows, so that their loads and stores are shared by
// those rows' means. Each vector unit's steps are written out for it: the
// compiler makes no high-half products of its own vector loops, and a body
// shared through a template could not call another unit's instructions. A
// processor with neither unit takes the float means.

// The sums of the steps of `step` values that each unit's walk takes (see
// column_rows_avx512) are kept a step each in a slot of `step` values of
// `slots`, the even places' first and the odd places' from its middle:
// `acc` comes in the order of the values. Steps that overlap keep the
// sums of the values they share each in their own slot.
void split_into_slots(const std::uint16_t* acc, std::size_t span, std::size_t step, std::size_t head,
                      std::uint16_t* slots) {
  auto split = [&](std::size_t i, std::size_t size) {
    for (std::size_t j = 0; j < size / 2; ++j) {
      slots[j] = acc[i + 2 * j];
      slots[step / 2 + j] = acc[i + 2 * j + 1];
    }
    slots += step;
  };
  if (span < step) {
    split(0, span);
    return;
  }
  std::size_t i = 0;
  if (head > 0) {
    split(0, step);
    i = head;
  }
  for (; i + step <= span; i += step) split(i, step);
  if (i < span) split(span - step, step);
}

// The slots of split_into_slots for a span, kept per thread (a piece
// waits for nothing on the pool, see box_row_passes) and starting a cache
// line.
std::uint16_t* column_slots(std::size_t span, std::size_t step) {
  thread_local std::vector<std::uint16_t> slots;
  slots.resize((span / step + 2) * step + 32);
  const auto at = reinterpret_cast<std::uintptr_t>(slots.data());
  return slots.data() + (64 - at % 64) % 64 / 2;
}

// The values before the first place of the rows read that starts a
// vector of `step` bytes in memory: a whole step at the span's start takes
// them, and the steps after go on from there, so that their loads of the
// rows entering and leaving each stay within a cache line (a vector load
// across two lines costs about two): the images a blur works in start 16
// bytes into a line, and each pass reads two rows for every one it
// writes; a span of 1440 pixels took a fifth less time. Rows whose stride
// is no multiple of the vector start at other places in their lines, and
// are walked as they come; so are spans of fewer than four steps, for
// which the step more cost about what it saved.
std::size_t unaligned_head(const SlidingRows& rows, std::size_t span, std::size_t step) {
  const auto at = reinterpret_cast<std::uintptr_t>(rows.in);
  if (at % 4 != 0 || rows.stride % step != 0) return 0;
  return span >= 4 * step ? (step - at % step) % step : 0;
}

// Four rows a step: each value's sums are loaded and stored once for the
// four. At full width a row's sums are twice its bytes and do not stay in
// the first-level cache beside the rows read and written; two rows a step
// did not pay, four took a tenth off the blur, eight and sixteen less.
constexpr std::size_t kColumnRowsAtOnce = 4;

// A narrow piece's rows are lines apart in memory, and for the rows
// entering a few steps on the processor fetches nothing ahead by itself:
// asked for them, a piece of 22 pixels (16 threads on a picture of 1440)
// took a third less time. Wider pieces it fetches for by itself, and
// asking slowed them.
constexpr std::size_t kFetchedSpan = 128;
constexpr std::size_t kFetchedAhead = 8;

[[gnu::always_inline]] inline void fetch_ahead(const SlidingRows& rows, std::size_t y, std::size_t span) {
  if (span > kFetchedSpan) return;
  const std::size_t first = y + rows.r + 1 + kFetchedAhead;
  for (std::size_t j = 0; j < kColumnRowsAtOnce && first + j < rows.height; ++j) {
    const std::uint8_t* row = rows.in + (first + j) * rows.stride;
    for (std::size_t i = 0; i < span; i += 64)
      _mm_prefetch(reinterpret_cast<const char*>(row + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(row + span - 1), _MM_HINT_T0);
  }
}

// The rows of a step of the walk down the columns: `count` of them, each
// row's means written at `out`; the sums move on past each but the last,
// and past that one only when `moves_on`.
template <std::size_t Count>
struct ColumnRows {
  std::array<std::uint8_t*, Count> out;
  std::array<const std::uint8_t*, Count> entering;
  std::array<const std::uint8_t*, Count> leaving;
  bool moves_on;
};

// Inlined into each unit's walk, where every row entering and leaving
// lies in the image they are evenly apart: on the pool's narrow pieces
// working each out from the image's bounds, through a call, took a tenth
// of the blur's time.
template <std::size_t Count>
[[gnu::always_inline]] inline ColumnRows<Count> column_rows(const SlidingRows& rows, std::size_t y) {
  ColumnRows<Count> step{};
  if (y >= rows.r && y + Count + rows.r < rows.height && y + Count < rows.last) {
    const std::uint8_t* entering = rows.in + (y + rows.r + 1) * rows.stride;
    const std::uint8_t* leaving = rows.in + (y - rows.r) * rows.stride;
    std::uint8_t* out = rows.written(y);
    for (std::size_t j = 0; j < Count; ++j) {
      step.out[j] = out + j * rows.stride;
      step.entering[j] = entering + j * rows.stride;
      step.leaving[j] = leaving + j * rows.stride;
    }
    step.moves_on = true;
    return step;
  }
  for (std::size_t j = 0; j < Count; ++j) {
    step.out[j] = rows.written(y + j);
    step.entering[j] = rows.entering(y + j);
    step.leaving[j] = rows.leaving(y + j);
  }
  step.moves_on = step.entering[Count - 1] != nullptr;
  return step;
}

// A pass's means in AVX-512 lanes: the even places' means are the high
// halves of the products shifted down by the reciprocal's shift, the odd
// places' shifted up by 8 less it (never below 1, as no shift is over 7)
// and the bits below 8 dropped.
struct ColumnMeansAvx512 {
  __m512i multiplier;
  __m128i down;
  __m128i up;
  __m512i low;
};

[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) ColumnMeansAvx512
column_means_avx512(BoxReciprocal reciprocal) {
  return {_mm512_set1_epi16(static_cast<short>(reciprocal.multiplier)), _mm_cvtsi32_si128(reciprocal.shift),
          _mm_cvtsi32_si128(8 - reciprocal.shift), _mm512_set1_epi16(0xFF)};
}

// The means of the sums of the even and the odd places, as bytes.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i column_mean_avx512(
    __m512i even, __m512i odd, const ColumnMeansAvx512& means) {
  const __m512i low = _mm512_srl_epi16(_mm512_mulhi_epu16(even, means.multiplier), means.down);
  const __m512i high = _mm512_sll_epi16(_mm512_mulhi_epu16(odd, means.multiplier), means.up);
  // (high AND NOT low-mask) OR low.
  return _mm512_ternarylogic_epi64(high, means.low, low, 0xBA);
}

// The sums moved on by the row entering, `e`, and past the row leaving, `l`.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void move_sums_avx512(
    __m512i& even, __m512i& odd, __m512i e, __m512i l, const ColumnMeansAvx512& means) {
  even = _mm512_sub_epi16(_mm512_add_epi16(even, _mm512_and_si512(e, means.low)),
                          _mm512_and_si512(l, means.low));
  odd = _mm512_sub_epi16(_mm512_add_epi16(odd, _mm512_srli_epi16(e, 8)), _mm512_srli_epi16(l, 8));
}

// Sixty-four values a step: `Whole` steps read and write whole vectors, a
// span shorter than that its `bytes` values through masks.
template <std::size_t Count, bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void column_step_avx512(
    const ColumnRows<Count>& rows, std::size_t i, std::uint16_t* slot, std::size_t bytes,
    const ColumnMeansAvx512& means) {
  const std::size_t half = Whole ? 32 : bytes / 2;
  const __mmask32 lanes = Whole ? ~__mmask32{0} : (__mmask32{1} << half) - 1;
  const __mmask64 values = Whole ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
  __m512i even = Whole ? _mm512_loadu_si512(slot) : _mm512_maskz_loadu_epi16(lanes, slot);
  __m512i odd = Whole ? _mm512_loadu_si512(slot + 32) : _mm512_maskz_loadu_epi16(lanes, slot + 32);
  for (std::size_t j = 0; j < Count; ++j) {
    const __m512i mean = column_mean_avx512(even, odd, means);
    if (Whole)
      _mm512_storeu_si512(rows.out[j] + i, mean);
    else
      _mm512_mask_storeu_epi8(rows.out[j] + i, values, mean);
    if (j + 1 == Count && !rows.moves_on) return;
    const __m512i e = Whole ? _mm512_loadu_si512(rows.entering[j] + i)
                            : _mm512_maskz_loadu_epi8(values, rows.entering[j] + i);
    const __m512i l = Whole ? _mm512_loadu_si512(rows.leaving[j] + i)
                            : _mm512_maskz_loadu_epi8(values, rows.leaving[j] + i);
    move_sums_avx512(even, odd, e, l, means);
  }
  if (Whole) {
    _mm512_storeu_si512(slot, even);
    _mm512_storeu_si512(slot + 32, odd);
    return;
  }
  _mm512_mask_storeu_epi16(slot, lanes, even);
  _mm512_mask_storeu_epi16(slot + 32, lanes, odd);
}

// Whole steps only, where the span has one: the values past the last of
// them are taken by a whole step that ends at the span's end, and those it
// shares with the step before are worked out twice, the same. With a
// masked step for them a span of a vector and a half took over twice the
// time of one of two vectors.
template <std::size_t Count>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void column_rows_avx512(
    const ColumnRows<Count>& rows, std::size_t span, std::size_t head, std::uint16_t* slots,
    const ColumnMeansAvx512& means) {
  if (span < 64) {
    column_step_avx512<Count, false>(rows, 0, slots, span, means);
    return;
  }
  if (head > 0) {
    column_step_avx512<Count, true>(rows, 0, slots, 64, means);
    slots += 64;
  }
  std::size_t i = head;
  for (; i + 64 <= span; i += 64, slots += 64) column_step_avx512<Count, true>(rows, i, slots, 64, means);
  if (i < span) column_step_avx512<Count, true>(rows, span - 64, slots, 64, means);
}


__attribute__((target("avx512f,avx512bw,avx512vl"))) void integer_rows_avx512(const SlidingRows& rows,
                                                                              std::size_t span,
                                                                              BoxReciprocal reciprocal,
                                                                              const std::uint16_t* acc) {
  const std::size_t head = unaligned_head(rows, span, 64);
  std::uint16_t* slots = column_slots(span, 64);
  split_into_slots(acc, span, 64, head, slots);
  const ColumnMeansAvx512 means = column_means_avx512(reciprocal);
  // Each unit's walk is its own, so that its steps are inlined into it:
  // through a call a step, the pool's narrow pieces took a tenth more
  // instructions.
  std::size_t y = rows.first;
  for (; y + kColumnRowsAtOnce <= rows.last; y += kColumnRowsAtOnce) {
    fetch_ahead(rows, y, span);
    column_rows_avx512(column_rows<kColumnRowsAtOnce>(rows, y), span, head, slots, means);
  }
  for (; y < rows.last; ++y) column_rows_avx512(column_rows<1>(rows, y), span, head, slots, means);
}

// The three passes down the columns in one walk (box_passes_down), a few
// vectors of 64 bytes across at a time: each pass's sums of those vectors
// stay in registers from row to row, and the rows a pass works out for the
// next go into a ring of as many rows as that one reads at once (a power
// of two, so that a row's place is a mask away), a few kilobytes that stay
// in the first-level cache. Each pass keeps the order of the plain walk's
// steps, in 16-bit lanes that wrap alike, so the bytes are the same.
// Where a pass reads its rows from, or writes them to: the image (row y at
// `rows` + (y − origin) × stride) or a ring (at `rows` + (y & mask) ×
// stride).
template <class Byte>
struct FusedRows {
  Byte* rows;
  std::size_t stride;
  std::size_t mask;
  std::size_t origin;
  bool ring;
  [[gnu::always_inline]] Byte* at(std::size_t y) const {
    return rows + (ring ? y & mask : y - origin) * stride;
  }
};

template <std::size_t N>
struct FusedSums {
  __m512i even[N];
  __m512i odd[N];
};

// Vector k of a row from `row`: a whole one, or (Whole false, k = 0) the
// first `values` bytes only, the rest 0.
template <bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i fused_load(
    const std::uint8_t* row, std::size_t k, __mmask64 values) {
  if (Whole) return _mm512_loadu_si512(row + 64 * k);
  return _mm512_maskz_loadu_epi8(values, row);
}

// Pass p's next row: its means written, then (unless it is the pass's last
// row) its sums moved on by the row entering and past the row leaving,
// rows outside the image being 0.
template <std::size_t N, bool Whole>
struct FusedPassAvx512 {
  FusedRows<const std::uint8_t> from;
  FusedRows<std::uint8_t> to;
  std::size_t r;
  std::size_t next;
  std::size_t last;
  ColumnMeansAvx512 means;
  __m512i bias;
  FusedSums<N> sums;
};

// Pass p of `passes`, reading `from` and writing `to`, at its first row.
template <std::size_t N, bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) FusedPassAvx512<N, Whole>
fused_pass(FusedRows<const std::uint8_t> from, FusedRows<std::uint8_t> to, const ColumnPasses& passes,
           std::size_t p) {
  const BoxReciprocal reciprocal = box_reciprocal(passes.radii[p]);
  return {from,
          to,
          passes.radii[p],
          passes.first[p],
          passes.last[p],
          column_means_avx512(reciprocal),
          _mm512_set1_epi16(reciprocal.bias),
          {}};
}

template <std::size_t N, bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void fused_start(
    FusedPassAvx512<N, Whole>& pass, std::size_t height, __mmask64 values) {
  for (std::size_t k = 0; k < N; ++k) pass.sums.even[k] = pass.sums.odd[k] = pass.bias;
  const std::size_t top = pass.next > pass.r ? pass.next - pass.r : 0;
  const std::size_t bottom = std::min(height - 1, pass.next + pass.r);
  for (std::size_t y = top; y <= bottom; ++y)
    for (std::size_t k = 0; k < N; ++k)
      move_sums_avx512(pass.sums.even[k], pass.sums.odd[k], fused_load<Whole>(pass.from.at(y), k, values),
                       _mm512_setzero_si512(), pass.means);
}

template <std::size_t N, bool Whole, bool ToImage>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void fused_step(
    FusedPassAvx512<N, Whole>& pass, std::size_t height, __mmask64 values) {
  const std::size_t y = pass.next;
  std::uint8_t* to = pass.to.at(y);
  for (std::size_t k = 0; k < N; ++k) {
    const __m512i mean = column_mean_avx512(pass.sums.even[k], pass.sums.odd[k], pass.means);
    if (ToImage && !Whole)
      _mm512_mask_storeu_epi8(to, values, mean);
    else
      _mm512_storeu_si512(to + 64 * k, mean);
  }
  ++pass.next;
  if (pass.next == pass.last) return;
  const bool enters = y + pass.r + 1 < height;
  const bool leaves = y >= pass.r;
  const std::uint8_t* entering = enters ? pass.from.at(y + pass.r + 1) : nullptr;
  const std::uint8_t* leaving = leaves ? pass.from.at(y - pass.r) : nullptr;
  for (std::size_t k = 0; k < N; ++k) {
    const __m512i e = enters ? fused_load<Whole>(entering, k, values) : _mm512_setzero_si512();
    const __m512i l = leaves ? fused_load<Whole>(leaving, k, values) : _mm512_setzero_si512();
    move_sums_avx512(pass.sums.even[k], pass.sums.odd[k], e, l, pass.means);
  }
}

// How many of the rows before reach the sums of a pass of radius r when
// its row y starts them (up to y + r), or when it moves on past y (up to
// y + r + 1); none lie past the image.
[[gnu::always_inline]] inline std::size_t fused_starts(std::size_t y, std::size_t r, std::size_t height) {
  return std::min(y + r + 1, height);
}
[[gnu::always_inline]] inline std::size_t fused_needs(std::size_t y, std::size_t r, std::size_t height) {
  return std::min(y + r + 2, height);
}

template <std::size_t N, bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) void fused_columns_avx512(
    const ColumnPasses& passes, std::size_t x, __mmask64 values, std::uint8_t* rings,
    const std::array<std::size_t, 2>& ring_rows) {
  constexpr std::size_t kWidth = 64 * N;
  const std::size_t height = passes.height;
  const std::uint8_t* in = passes.in + x;
  std::uint8_t* const one = rings;
  std::uint8_t* const two = rings + ring_rows[0] * kWidth;
  using Pass = FusedPassAvx512<N, Whole>;
  Pass a = fused_pass<N, Whole>({in, passes.stride, 0, 0, false}, {one, kWidth, ring_rows[0] - 1, 0, true},
                                passes, 0);
  Pass b = fused_pass<N, Whole>({one, kWidth, ring_rows[0] - 1, 0, true},
                                {two, kWidth, ring_rows[1] - 1, 0, true}, passes, 1);
  Pass c = fused_pass<N, Whole>({two, kWidth, ring_rows[1] - 1, 0, true},
                                {passes.out + x, passes.stride, 0, passes.first[2], false}, passes, 2);
  // Each pass starts once the one before has worked out the rows its
  // first row's sums take in, and goes on as far as the next reads.
  fused_start<N, Whole>(a, height, values);
  while (a.next < std::min(a.last, fused_starts(b.next, b.r, height)))
    fused_step<N, Whole, false>(a, height, values);
  fused_start<N, Whole>(b, height, values);
  while (b.next < std::min(b.last, fused_starts(c.next, c.r, height))) {
    while (a.next < std::min(a.last, fused_needs(b.next, b.r, height)))
      fused_step<N, Whole, false>(a, height, values);
    fused_step<N, Whole, false>(b, height, values);
  }
  fused_start<N, Whole>(c, height, values);
  while (c.next < c.last) {
    while (b.next < std::min(b.last, fused_needs(c.next, c.r, height))) {
      while (a.next < std::min(a.last, fused_needs(b.next, b.r, height))) {
        // The image's rows a few steps on, whose lines lie a row apart.
        const std::size_t ahead = a.next + a.r + 1 + kFetchedAhead;
        if (ahead < height)
          for (std::size_t k = 0; k < N; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(in + ahead * passes.stride + 64 * k), _MM_HINT_T0);
        fused_step<N, Whole, false>(a, height, values);
      }
      fused_step<N, Whole, false>(b, height, values);
    }
    fused_step<N, Whole, true>(c, height, values);
  }
}

// The ring for rows a pass of radius r reads: its window and the row
// entering, rounded up to a power of two.
std::size_t fused_ring_rows(std::size_t r) { return std::bit_ceil(2 * r + 2); }

__attribute__((target("avx512f,avx512bw,avx512vl"))) void fused_passes_avx512(const ColumnPasses& passes,
                                                                              std::size_t span) {
  const std::array<std::size_t, 2> ring_rows{fused_ring_rows(passes.radii[1]),
                                             fused_ring_rows(passes.radii[2])};
  // The rings of two vectors across; a piece waits for nothing on the pool
  // (see blur_passes), so no other piece takes the thread's store meanwhile.
  thread_local std::vector<std::uint8_t> store;
  store.resize((ring_rows[0] + ring_rows[1]) * 128 + 64);
  const auto at = reinterpret_cast<std::uintptr_t>(store.data());
  std::uint8_t* const rings = store.data() + (64 - at % 64) % 64;
  if (span < 64) {
    fused_columns_avx512<1, false>(passes, 0, (__mmask64{1} << span) - 1, rings, ring_rows);
    return;
  }
  // Whole vectors only: the bytes past the last whole pair or vector are
  // taken by a vector that ends at the span's end, and those it shares
  // with the one before are worked out twice, the same.
  std::size_t x = 0;
  for (; x + 128 <= span; x += 128) fused_columns_avx512<2, true>(passes, x, ~__mmask64{0}, rings, ring_rows);
  if (x + 64 <= span) {
    fused_columns_avx512<1, true>(passes, x, ~__mmask64{0}, rings, ring_rows);
    x += 64;
  }
  if (x < span) fused_columns_avx512<1, true>(passes, span - 64, ~__mmask64{0}, rings, ring_rows);
}

// The same in AVX2 lanes, thirty-two values a step; a span shorter than
// that (whole pixels) goes through masks of 32-bit lanes, whose count is
// the same for the values' bytes and for each half of their sums.
struct ColumnMeansAvx2 {
  __m256i multiplier;
  __m128i down;
  __m128i up;
  __m256i low;
};

// The first `left` of eight 32-bit lanes (a pixel each) set, for the
// masked loads and stores of a row's last pixels.
alignas(32) constexpr std::int32_t kLaneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i first_lanes_avx2(std::size_t left) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLaneMasks + 8 - left));
}

// A whole vector, or the 32-bit lanes of `lanes` (the others read as 0).
template <bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i loaded_avx2(const void* p, __m256i lanes) {
  if (Whole) return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  return _mm256_maskload_epi32(static_cast<const int*>(p), lanes);
}

template <bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void stored_avx2(void* p, __m256i lanes, __m256i v) {
  if (Whole)
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  else
    _mm256_maskstore_epi32(static_cast<int*>(p), lanes, v);
}

template <std::size_t Count, bool Whole>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void column_step_avx2(
    const ColumnRows<Count>& rows, std::size_t i, std::uint16_t* slot, std::size_t bytes,
    const ColumnMeansAvx2& means) {
  const __m256i lanes = Whole ? _mm256_set1_epi32(-1) : first_lanes_avx2(bytes / 4);
  __m256i even = loaded_avx2<Whole>(slot, lanes);
  __m256i odd = loaded_avx2<Whole>(slot + 16, lanes);
  for (std::size_t j = 0; j < Count; ++j) {
    const __m256i low = _mm256_srl_epi16(_mm256_mulhi_epu16(even, means.multiplier), means.down);
    const __m256i high = _mm256_sll_epi16(_mm256_mulhi_epu16(odd, means.multiplier), means.up);
    stored_avx2<Whole>(rows.out[j] + i, lanes, _mm256_or_si256(_mm256_andnot_si256(means.low, high), low));
    if (j + 1 == Count && !rows.moves_on) return;
    const __m256i e = loaded_avx2<Whole>(rows.entering[j] + i, lanes);
    const __m256i l = loaded_avx2<Whole>(rows.leaving[j] + i, lanes);
    even = _mm256_sub_epi16(_mm256_add_epi16(even, _mm256_and_si256(e, means.low)),
                            _mm256_and_si256(l, means.low));
    odd = _mm256_sub_epi16(_mm256_add_epi16(odd, _mm256_srli_epi16(e, 8)), _mm256_srli_epi16(l, 8));
  }
  stored_avx2<Whole>(slot, lanes, even);
  stored_avx2<Whole>(slot + 16, lanes, odd);
}

template <std::size_t Count>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void column_rows_avx2(
    const ColumnRows<Count>& rows, std::size_t span, std::size_t head, std::uint16_t* slots,
    const ColumnMeansAvx2& means) {
  if (span < 32) {
    column_step_avx2<Count, false>(rows, 0, slots, span, means);
    return;
  }
  if (head > 0) {
    column_step_avx2<Count, true>(rows, 0, slots, 32, means);
    slots += 32;
  }
  std::size_t i = head;
  for (; i + 32 <= span; i += 32, slots += 32) column_step_avx2<Count, true>(rows, i, slots, 32, means);
  if (i < span) column_step_avx2<Count, true>(rows, span - 32, slots, 32, means);
}

__attribute__((target("avx2"))) void integer_rows_avx2(const SlidingRows& rows, std::size_t span,
                                                       BoxReciprocal reciprocal, const std::uint16_t* acc) {
  const std::size_t head = unaligned_head(rows, span, 32);
  std::uint16_t* slots = column_slots(span, 32);
  split_into_slots(acc, span, 32, head, slots);
  const ColumnMeansAvx2 means{_mm256_set1_epi16(static_cast<short>(reciprocal.multiplier)),
                              _mm_cvtsi32_si128(reciprocal.shift), _mm_cvtsi32_si128(8 - reciprocal.shift),
                              _mm256_set1_epi16(0xFF)};
  std::size_t y = rows.first;
  for (; y + kColumnRowsAtOnce <= rows.last; y += kColumnRowsAtOnce) {
    fetch_ahead(rows, y, span);
    column_rows_avx2(column_rows<kColumnRowsAtOnce>(rows, y), span, head, slots, means);
  }
  for (; y < rows.last; ++y) column_rows_avx2(column_rows<1>(rows, y), span, head, slots, means);
}

// Sixteen bytes widened to 16-bit lanes (a lambda would not take the
// function's vector unit).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i widened_avx2(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i widened_avx512(
    const std::uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The passes along the rows. Each pass's window sums are differences of
// the running totals of what it reads, channel by channel in 16-bit lanes
// (which wrap: a window's sum is below 2^16 for a radius up to 127, so the
// wrapping cancels), a pixel's four to one 64-bit slot. A pass's means go
// straight into the next pass's totals in registers, and only the last
// pass's means are packed to bytes.

// How a pass's means come from its window sums: they are the sums (a
// radius of 0), or the reciprocal's product, of the sums plus its bias
// where it has one. Each unit has a step for each, so that the loop of
// the half of the radii whose bias is 0 does no addition for it.
enum class MeansKind { Sums, Product, BiasedProduct };
inline constexpr std::size_t kMeansKinds = 3;

// A pass's window sums are the totals `width` = 2r + 1 apart.
struct WindowMeans {
  std::size_t width = 1;
  BoxReciprocal reciprocal;
  MeansKind kind = MeansKind::Sums;
};

WindowMeans window_means(std::uint32_t r) {
  if (r == 0) return {};
  const BoxReciprocal reciprocal = box_reciprocal(r);
  return {2 * std::size_t{r} + 1, reciprocal, reciprocal.bias ? MeansKind::BiasedProduct : MeansKind::Product};
}

// Totals past the last output that the vector steps read or write: the
// windows of the last vector of 16 pixels and its leading zeros.
constexpr std::size_t kTotalsPadding = 2 * kLargestNarrowRadius + 40;

// Each unit's steps over a row, each one call (a row is hundreds of
// pixels): the running totals of `count` pixels from `in` stored from
// `totals`; those of the means of `count` windows of `from` stored from
// `to`; and those means as bytes at `out`. The steps read and write up to
// a vector past `count`: the lanes past it are never read back as
// anything but lanes past the next pass's outputs. The means' steps are
// by MeansKind.
struct RowKernels {
  void (*scan_bytes)(const std::uint8_t* in, std::size_t count, std::uint64_t* totals);
  std::array<void (*)(const std::uint64_t* from, std::size_t count, const WindowMeans& means, std::uint64_t* to),
             kMeansKinds>
      scan_means;
  std::array<void (*)(const std::uint64_t* from, std::size_t count, const WindowMeans& means, std::uint8_t* out),
             kMeansKinds>
      store_means;
};

// Eight pixels' totals from their values: within the vector by three
// shifted additions, then the carry of the vectors before, which takes one
// addition a vector because the vector's own total is spread off the chain.
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i totals_avx512(
    __m512i v, __m512i& carry) {
  const __m512i zero = _mm512_setzero_si512();
  v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 7));
  v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 6));
  v = _mm512_add_epi16(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 4));
  const __m512i totals = _mm512_add_epi16(v, carry);
  carry = _mm512_add_epi16(carry, _mm512_maskz_permutexvar_epi64(0xFF, _mm512_set1_epi64(7), v));
  return totals;
}

// A pass's means in one unit's lanes, set up once a row (in locals: a
// store of totals could otherwise alias the pass's fields).
struct MeansAvx512 {
  std::size_t width;
  __m512i bias;
  __m512i multiplier;
  __m128i shift;
};

[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) MeansAvx512 in_avx512(
    const WindowMeans& means) {
  return {means.width, _mm512_set1_epi16(means.reciprocal.bias),
          _mm512_set1_epi16(static_cast<short>(means.reciprocal.multiplier)),
          _mm_cvtsi32_si128(means.reciprocal.shift)};
}

template <MeansKind Kind>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i means_avx512(
    const std::uint64_t* totals, const MeansAvx512& means) {
  const __m512i sums = _mm512_sub_epi16(_mm512_loadu_si512(totals + means.width), _mm512_loadu_si512(totals));
  if (Kind == MeansKind::Sums) return sums;
  const __m512i biased = Kind == MeansKind::BiasedProduct ? _mm512_add_epi16(sums, means.bias) : sums;
  return _mm512_srl_epi16(_mm512_mulhi_epu16(biased, means.multiplier), means.shift);
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void scan_bytes_avx512(const std::uint8_t* in,
                                                                            std::size_t count,
                                                                            std::uint64_t* totals) {
  __m512i carry = _mm512_setzero_si512();
  std::size_t j = 0;
  for (; j + 8 <= count; j += 8)
    _mm512_storeu_si512(totals + j, totals_avx512(widened_avx512(in + j * 4), carry));
  if (j == count) return;
  const __mmask32 k = (__mmask32{1} << ((count - j) * 4)) - 1;
  _mm512_storeu_si512(totals + j,
                      totals_avx512(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(k, in + j * 4)), carry));
}

template <MeansKind Kind>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void scan_means_avx512(const std::uint64_t* from,
                                                                            std::size_t count,
                                                                            const WindowMeans& pass,
                                                                            std::uint64_t* to) {
  const MeansAvx512 means = in_avx512(pass);
  __m512i carry = _mm512_setzero_si512();
  for (std::size_t x = 0; x < count; x += 8)
    _mm512_storeu_si512(to + x, totals_avx512(means_avx512<Kind>(from + x, means), carry));
}

// Sixteen pixels a step, packed in one shuffle and put in order in
// another, stored whole (a masked store of bytes straight from the 16-bit
// lanes stalled the step). The pixels past the last whole step are taken
// by a whole step ending at the row's end, which writes the pixels it
// shares with the step before again, as the same bytes: a masked store
// costs a few whole ones here. Only a row of fewer than 16 pixels takes
// a masked one.
template <MeansKind Kind>
[[gnu::always_inline]] inline __attribute__((target("avx512f,avx512bw,avx512vl"))) __m512i mean_bytes_avx512(
    const std::uint64_t* totals, const MeansAvx512& means, __m512i order) {
  return _mm512_maskz_permutexvar_epi64(
      0xFF, order, _mm512_packus_epi16(means_avx512<Kind>(totals, means), means_avx512<Kind>(totals + 8, means)));
}

template <MeansKind Kind>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void store_means_avx512(const std::uint64_t* from,
                                                                             std::size_t count,
                                                                             const WindowMeans& pass,
                                                                             std::uint8_t* out) {
  const MeansAvx512 means = in_avx512(pass);
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  std::size_t x = 0;
  for (; x + 16 <= count; x += 16) _mm512_storeu_si512(out + x * 4, mean_bytes_avx512<Kind>(from + x, means, order));
  if (x == count) return;
  if (count >= 16) {
    _mm512_storeu_si512(out + (count - 16) * 4, mean_bytes_avx512<Kind>(from + count - 16, means, order));
    return;
  }
  _mm512_mask_storeu_epi8(out, (__mmask64{1} << (count * 4)) - 1, mean_bytes_avx512<Kind>(from, means, order));
}

constexpr RowKernels kAvx512Rows{
    scan_bytes_avx512,
    {scan_means_avx512<MeansKind::Sums>, scan_means_avx512<MeansKind::Product>,
     scan_means_avx512<MeansKind::BiasedProduct>},
    {store_means_avx512<MeansKind::Sums>, store_means_avx512<MeansKind::Product>,
     store_means_avx512<MeansKind::BiasedProduct>}};

// Four pixels' totals from their values: a shift within each half, then
// the lower half's total added to the upper half, then the carry as in
// totals_avx512.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i totals_avx2(__m256i v, __m256i& carry) {
  v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
  const __m256i halves = _mm256_shuffle_epi32(v, 0xEE);
  v = _mm256_add_epi16(v, _mm256_permute2x128_si256(halves, halves, 0x08));
  const __m256i totals = _mm256_add_epi16(v, carry);
  carry = _mm256_add_epi16(carry, _mm256_permute4x64_epi64(v, 0xFF));
  return totals;
}

struct MeansAvx2 {
  std::size_t width;
  __m256i bias;
  __m256i multiplier;
  __m128i shift;
};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) MeansAvx2 in_avx2(const WindowMeans& means) {
  return {means.width, _mm256_set1_epi16(means.reciprocal.bias),
          _mm256_set1_epi16(static_cast<short>(means.reciprocal.multiplier)),
          _mm_cvtsi32_si128(means.reciprocal.shift)};
}

template <MeansKind Kind>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i means_avx2(const std::uint64_t* totals,
                                                                                 const MeansAvx2& means) {
  const __m256i sums =
      _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(totals + means.width)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(totals)));
  if (Kind == MeansKind::Sums) return sums;
  const __m256i biased = Kind == MeansKind::BiasedProduct ? _mm256_add_epi16(sums, means.bias) : sums;
  return _mm256_srl_epi16(_mm256_mulhi_epu16(biased, means.multiplier), means.shift);
}

// Eight pixels a step as in scan_means_avx2, then four, then those left.
__attribute__((target("avx2"))) void scan_bytes_avx2(const std::uint8_t* in, std::size_t count,
                                                     std::uint64_t* totals) {
  __m256i carry = _mm256_setzero_si256();
  std::size_t j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m256i first = totals_avx2(widened_avx2(in + j * 4), carry);
    const __m256i second = totals_avx2(widened_avx2(in + j * 4 + 16), carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j + 4), second);
  }
  if (j + 4 <= count) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j), totals_avx2(widened_avx2(in + j * 4), carry));
    j += 4;
  }
  if (j == count) return;
  const __m128i last = _mm_maskload_epi32(reinterpret_cast<const int*>(in + j * 4),
                                          _mm256_castsi256_si128(first_lanes_avx2(count - j)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals + j), totals_avx2(_mm256_cvtepu8_epi16(last), carry));
}

// Eight pixels a step, two vectors, which halves the loop's own
// instructions; the lanes past `count` land as those of every step do.
template <MeansKind Kind>
__attribute__((target("avx2"))) void scan_means_avx2(const std::uint64_t* from, std::size_t count,
                                                     const WindowMeans& pass, std::uint64_t* to) {
  const MeansAvx2 means = in_avx2(pass);
  __m256i carry = _mm256_setzero_si256();
  for (std::size_t x = 0; x < count; x += 8) {
    const __m256i first = totals_avx2(means_avx2<Kind>(from + x, means), carry);
    const __m256i second = totals_avx2(means_avx2<Kind>(from + x + 4, means), carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x + 4), second);
  }
}

// Eight pixels a step, put back in order after the pack (which
// interleaves the halves of the two vectors); the pixels past the last
// whole step by a whole step ending at the row's end, as in
// store_means_avx512, and only a row of fewer than 8 pixels in a masked
// store of whole pixels.
template <MeansKind Kind>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i mean_bytes_avx2(const std::uint64_t* totals,
                                                                                      const MeansAvx2& means) {
  return _mm256_permute4x64_epi64(
      _mm256_packus_epi16(means_avx2<Kind>(totals, means), means_avx2<Kind>(totals + 4, means)), 0xD8);
}

template <MeansKind Kind>
__attribute__((target("avx2"))) void store_means_avx2(const std::uint64_t* from, std::size_t count,
                                                      const WindowMeans& pass, std::uint8_t* out) {
  const MeansAvx2 means = in_avx2(pass);
  std::size_t x = 0;
  for (; x + 8 <= count; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), mean_bytes_avx2<Kind>(from + x, means));
  if (x == count) return;
  if (count >= 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (count - 8) * 4), mean_bytes_avx2<Kind>(from + count - 8, means));
    return;
  }
  _mm256_maskstore_epi32(reinterpret_cast<int*>(out), first_lanes_avx2(count), mean_bytes_avx2<Kind>(from, means));
}

constexpr RowKernels kAvx2Rows{
    scan_bytes_avx2,
    {scan_means_avx2<MeansKind::Sums>, scan_means_avx2<MeansKind::Product>,
     scan_means_avx2<MeansKind::BiasedProduct>},
    {store_means_avx2<MeansKind::Sums>, store_means_avx2<MeansKind::Product>,
     store_means_avx2<MeansKind::BiasedProduct>}};

// After a scan of `count` totals from t = lead + 1: totals[t] is the total
// of what the pass reads up to its pixel lo − r + t (exclusive), so t = 0 …
// lead, before the first pixel read, are 0, and past the last pixel read
// the whole total stays, up to `end`, the last t that the means read.
void settle_totals(std::uint64_t* totals, std::size_t lead, std::size_t count, std::size_t end) {
  for (std::size_t t = 0; t <= lead; ++t) totals[t] = 0;
  const std::uint64_t whole = totals[lead + count];
  for (std::size_t t = lead + 1 + count; t <= end; ++t) totals[t] = whole;
}

// The totals of a row's passes are stored a vector of 8 pixels at a time
// from the place after a pass's lead; starting that place on a cache line
// keeps each of those stores within one line, where one across two lines
// costs about two. On short rows, whose totals the next pass reads back
// almost at once, the passes along rows of 56 pixels took about a sixth
// less time, those of 200 a tenth; rows of 1440 took the same. The two
// stores the passes take by turns start lines, and each pass's totals
// start up to 7 slots into its store.
constexpr std::size_t kTotalsLine = 8;

std::uint64_t* totals_from(std::uint64_t* store, std::size_t lead) {
  return store + (kTotalsLine - (lead + 1) % kTotalsLine) % kTotalsLine;
}

// One row's three passes, their totals in `one` and `two` by turns.
void row_passes(const RowKernels& kernels, const std::uint8_t* in, std::size_t n,
                const std::array<RowPass, 3>& passes, const std::array<WindowMeans, 3>& means,
                std::uint8_t* out, std::uint64_t* one, std::uint64_t* two) {
  // The first pass reads the row's pixels within its radius of its outputs;
  // each pass after reads exactly the outputs of the one before.
  std::size_t read_lo = passes[0].lo > passes[0].r ? passes[0].lo - passes[0].r : 0;
  std::size_t read_hi = std::min(n, passes[0].hi + passes[0].r);
  const std::uint64_t* before = nullptr;
  for (std::size_t p = 0; p < 3; ++p) {
    const RowPass& pass = passes[p];
    const std::size_t lead = read_lo + pass.r - pass.lo;
    std::uint64_t* totals = totals_from(p % 2 == 0 ? one : two, lead);
    if (p == 0)
      kernels.scan_bytes(in + read_lo * 4, read_hi - read_lo, totals + lead + 1);
    else
      kernels.scan_means[static_cast<std::size_t>(means[p - 1].kind)](before, read_hi - read_lo, means[p - 1],
                                                                      totals + lead + 1);
    settle_totals(totals, lead, read_hi - read_lo, pass.hi - pass.lo + 2 * std::size_t{pass.r});
    read_lo = pass.lo;
    read_hi = pass.hi;
    before = totals;
  }
  kernels.store_means[static_cast<std::size_t>(means[2].kind)](before, passes[2].hi - passes[2].lo, means[2], out);
}

}  // namespace

bool runs_box_means(BoxMeans means) {
  switch (means) {
    case BoxMeans::Float:
      return true;
    case BoxMeans::IntegerAvx2:
      return __builtin_cpu_supports("avx2");
    case BoxMeans::IntegerAvx512:
      return has_wide_lanes();
  }
  return false;
}

BoxMeans fastest_box_means() {
  static const BoxMeans fastest = runs_box_means(BoxMeans::IntegerAvx512) ? BoxMeans::IntegerAvx512
                                  : runs_box_means(BoxMeans::IntegerAvx2) ? BoxMeans::IntegerAvx2
                                                                          : BoxMeans::Float;
  return fastest;
}

bool box_passes_down(BoxMeans means, const ColumnPasses& passes, std::size_t span) {
  if (means != BoxMeans::IntegerAvx512 || span == 0 || passes.height == 0) return false;
  for (std::size_t p = 0; p < 3; ++p) {
    if (passes.radii[p] == 0 || passes.radii[p] > kLargestNarrowRadius) return false;
    if (passes.first[p] >= passes.last[p] || passes.last[p] > passes.height) return false;
  }
  // Each pass reads only rows the one before works out.
  for (std::size_t p = 1; p < 3; ++p) {
    const std::size_t r = passes.radii[p];
    const std::size_t top = passes.first[p] > r ? passes.first[p] - r : 0;
    const std::size_t bottom = std::min(passes.height, passes.last[p] + r);
    if (top < passes.first[p - 1] || bottom > passes.last[p - 1]) return false;
  }
  fused_passes_avx512(passes, span);
  return true;
}

void integer_box_rows(BoxMeans means, const SlidingRows& rows, std::size_t span, BoxReciprocal reciprocal,
                      const std::uint16_t* acc) {
  switch (means) {
    case BoxMeans::IntegerAvx512:
      integer_rows_avx512(rows, span, reciprocal, acc);
      return;
    case BoxMeans::IntegerAvx2:
    case BoxMeans::Float:
      integer_rows_avx2(rows, span, reciprocal, acc);
      return;
  }
}

}  // namespace sketvane::render

namespace sketvane::render {

void box_row_passes(BoxMeans means, const std::uint8_t* rows, std::size_t stride, std::size_t count,
                    std::size_t n, const std::array<RowPass, 3>& passes, std::uint8_t* out,
                    std::size_t out_stride) {
  const RowKernels& kernels = means == BoxMeans::IntegerAvx512 ? kAvx512Rows : kAvx2Rows;
  const std::array<WindowMeans, 3> windows = {window_means(passes[0].r), window_means(passes[1].r),
                                              window_means(passes[2].r)};
  // A piece waits for nothing on the pool, so no other piece takes the
  // thread's store meanwhile; stores over 16 MiB are not kept.
  thread_local std::vector<std::uint64_t> store;
  // Each of the two with a line's slack for its totals' start, and the
  // first starting a line.
  const std::size_t size = (n + kTotalsPadding + 2 * kTotalsLine - 1) / kTotalsLine * kTotalsLine;
  store.resize(2 * size + kTotalsLine);
  const auto at = reinterpret_cast<std::uintptr_t>(store.data());
  std::uint64_t* const one = store.data() + (64 - at % 64) % 64 / sizeof(std::uint64_t);
  for (std::size_t y = 0; y < count; ++y)
    row_passes(kernels, rows + y * stride, n, passes, windows, out + y * out_stride, one, one + size);
  if (store.capacity() * sizeof(std::uint64_t) > (std::size_t{16} << 20)) store = {};
}

}  // namespace sketvane::render
