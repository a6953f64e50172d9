#include "render/distance_field_p.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <tuple>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "render/backdrop.hpp"
#include "render/parallel_rows_p.hpp"

namespace sketvane::render {

void distance_transform_1d(const double* f, double* d, std::size_t n, std::vector<std::size_t>& v,
                           std::vector<double>& z) {
  if (n == 0) return;
  // Every entry is written before it is read; only the first root is set
  // here.
  v.resize(n);
  z.resize(n + 1);
  v[0] = 0;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::size_t k = 0;
  z[0] = -kInf;
  z[1] = kInf;
  // The intersection of the parabolas rooted at q and p; the far values are
  // subtracted first so that they do not swallow the squares.
  auto meet = [&](std::size_t q, std::size_t p) {
    const double dq = static_cast<double>(q);
    const double dp = static_cast<double>(p);
    return ((f[q] - f[p]) + (dq * dq - dp * dp)) / (2 * dq - 2 * dp);
  };
  for (std::size_t q = 1; q < n; ++q) {
    double s = meet(q, v[k]);
    while (s <= z[k]) {
      --k;
      s = meet(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kInf;
  }
  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    while (z[k + 1] < static_cast<double>(q)) ++k;
    const double off = static_cast<double>(q) - static_cast<double>(v[k]);
    d[q] = off * off + f[v[k]];
  }
}

namespace {

constexpr double kFar = 1e20;

// A run that meets no pixel outside starts at kNoOutside and stays at or
// above it, since a buffer has fewer than 2^29 rows.
constexpr Run kNoOutside = Run{1} << 31;

// The sweeps down and up a piece of `span` columns of the mask (the alpha
// of its first pixel at `alphas`, rows `mask_stride` bytes apart, `rows`
// of them): the nearer run of the two of each pixel of rows first … last
// − 1 into `runs` (rows `stride` values apart, row `first` at the start).
// The sweeps pass the other rows without writing them: a run depends on
// every row between it and the nearest pixel outside. `run` is scratch of
// `span` values. Built for wider vector units too, chosen when the
// processor has them: whole numbers, so the same values. It calls no
// library template, which a clone may not (see box_pass_down_rows).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void column_runs_piece(const std::uint8_t* alphas, std::size_t mask_stride, Run* runs, std::size_t stride,
                       std::size_t span, std::size_t rows, std::size_t first, std::size_t last, Run* run) {
  for (std::size_t i = 0; i < span; ++i) run[i] = kNoOutside;
  for (std::size_t y = 0; y < first; ++y) {
    const std::uint8_t* m = alphas + y * mask_stride;
    for (std::size_t i = 0; i < span; ++i) run[i] = m[i * 4] >= 128 ? run[i] + 1 : 0;
  }
  for (std::size_t y = first; y < last; ++y) {
    const std::uint8_t* m = alphas + y * mask_stride;
    Run* out = runs + (y - first) * stride;
    for (std::size_t i = 0; i < span; ++i) {
      const Run r = m[i * 4] >= 128 ? run[i] + 1 : 0;
      run[i] = r;
      out[i] = r;
    }
  }
  for (std::size_t i = 0; i < span; ++i) run[i] = kNoOutside;
  for (std::size_t y = rows; y-- > last;) {
    const std::uint8_t* m = alphas + y * mask_stride;
    for (std::size_t i = 0; i < span; ++i) run[i] = m[i * 4] >= 128 ? run[i] + 1 : 0;
  }
  for (std::size_t y = last; y-- > first;) {
    const std::uint8_t* m = alphas + y * mask_stride;
    Run* out = runs + (y - first) * stride;
    for (std::size_t i = 0; i < span; ++i) {
      const Run r = m[i * 4] >= 128 ? run[i] + 1 : 0;
      run[i] = r;
      out[i] = r < out[i] ? r : out[i];
    }
  }
}

}  // namespace

// Down the columns a sample is 0 (outside) or far, so the lower envelope of
// its parabolas is the square of the distance to the nearest outside pixel
// in the column, or far in a column without one: the same values as
// distance_transform_1d gives (the meeting points of two parabolas rooted
// at 0 are exact half units, and one rooted far never reaches the column),
// found as the nearer of the runs from above and from below, a whole row of
// a piece of columns at a time. Only rows first … last − 1 are kept, each
// of them whole; every value of them is written.
FieldStore<Run> column_runs(const PixelBuffer& mask, std::size_t first, std::size_t last) {
  const std::uint32_t w = mask.width;
  const std::uint32_t h = mask.height;
  const std::size_t cells = std::size_t{w} * (last - first);
  auto runs = field_store<Run>(cells);
  for_each_piece(w, std::size_t{w} * h, 16, [&](std::size_t x0, std::size_t x1) {
    std::vector<Run> run(x1 - x0);
    column_runs_piece(mask.pixels.data() + x0 * 4 + 3, std::size_t{w} * 4, runs.get() + x0, w, x1 - x0, h, first,
                      last, run.data());
  });
  return runs;
}

FieldStore<Run> column_runs(const PixelBuffer& mask) { return column_runs(mask, 0, mask.height); }

namespace {

// Each of `count` squared distances as its root less half a pixel, at
// least 0, and 0 for 0: two at a time in vector lanes, whose square root
// is as exact as the library's, the rest one by one.
void distances_of_squares(const double* squares, float* values, std::size_t count) {
  auto one = [](double d) { return d != 0 ? static_cast<float>(std::max(std::sqrt(d) - 0.5, 0.0)) : 0.0f; };
  const __m128d zero = _mm_setzero_pd();
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128d d = _mm_loadu_pd(squares + i);
    // std::max(t, 0.0) is t but where t < 0; maxpd gives t where t > 0, the
    // same for every t here (t = 0 is +0).
    const __m128d t = _mm_max_pd(_mm_sub_pd(_mm_sqrt_pd(d), _mm_set1_pd(0.5)), zero);
    const __m128 f = _mm_cvtpd_ps(_mm_and_pd(_mm_cmpneq_pd(d, zero), t));
    _mm_storel_pi(reinterpret_cast<__m64*>(values + i), f);
  }
  for (; i < count; ++i) values[i] = one(squares[i]);
}

// Rows and runs below this keep every product of the envelope well within
// 64 bits (a numerator is below 2^33 and a denominator below 2^16), and
// keep distance_transform_1d exact on them. Its meeting points are
// rationals over denominators below 2^17, so two distinct ones differ by
// more than 2^-34, while near a column of the row a double is good to
// 2^-37: rounding may only merge two with no column between them, which
// moves no column to another parabola. A far parabola meets a near one
// billions of pixels from the row. So within the row it makes the exact
// envelope's choices, and each value it gives is the exact least square.
constexpr std::size_t kWholeEnvelopeLimit = std::size_t{1} << 16;

}  // namespace

void distance_transform_of_runs_by_squares(const std::uint32_t* runs, double* d, std::size_t n,
                                           std::vector<double>& squares, std::vector<std::size_t>& v,
                                           std::vector<double>& z) {
  squares.resize(n);
  for (std::size_t x = 0; x < n; ++x) {
    const auto r = static_cast<double>(runs[x]);
    squares[x] = runs[x] >= kNoOutside ? kFar : r * r;
  }
  distance_transform_1d(squares.data(), d, n, v, z);
}

bool distance_transform_of_runs(const std::uint32_t* runs, double* d, std::size_t n, RunEnvelope& scratch) {
  return distance_transform_of_runs(runs, d, n, 0, n, scratch);
}

namespace {

// The lower envelope of the row's parabolas (x − q)² + r² in `scratch`,
// for the columns with a pixel outside: how many lie on it, 0 where every
// column is far; none for a row or a run of 2^16 or more.
std::optional<std::size_t> envelope_of_runs(const std::uint32_t* runs, std::size_t n, RunEnvelope& scratch) {
  if (n >= kWholeEnvelopeLimit) return std::nullopt;
  scratch.roots.resize(n + 1);
  scratch.heights.resize(n + 1);
  scratch.levels.resize(n + 1);
  scratch.begin_num.resize(n + 1);
  scratch.begin_den.resize(n + 1);
  std::int64_t* const root = scratch.roots.data();
  std::int64_t* const height = scratch.heights.data();
  std::int64_t* const level = scratch.levels.data();
  std::int64_t* const num = scratch.begin_num.data();
  std::int64_t* const den = scratch.begin_den.data();
  // A far column's parabola lies above every other one within the row, so
  // it is left out. Whole numbers throughout, so each meeting point is
  // compared exactly, without a division: a/2b <= c/2e as a·e <= c·b (b and
  // e positive).
  std::size_t x = 0;
  while (x < n && runs[x] >= kNoOutside) ++x;
  if (x == n) return 0;
  if (runs[x] >= kWholeEnvelopeLimit) return std::nullopt;
  root[0] = static_cast<std::int64_t>(x);
  height[0] = std::int64_t{runs[x]} * runs[x];
  level[0] = height[0] + root[0] * root[0];
  // The first parabola begins at minus infinity: -1/0, which every meeting
  // point passes in the test below.
  num[0] = -1;
  den[0] = 0;
  std::size_t top = 1;  // parabolas on the envelope
  for (++x; x < n; ++x) {
    const std::uint32_t r = runs[x];
    if (r >= kWholeEnvelopeLimit) {
      if (r >= kNoOutside) continue;
      return std::nullopt;
    }
    const auto q = static_cast<std::int64_t>(x);
    const std::int64_t f = std::int64_t{r} * r;
    const std::int64_t fq = f + q * q;
    std::int64_t a;
    std::int64_t b;
    for (;;) {
      a = fq - level[top - 1];
      b = q - root[top - 1];
      if (a * den[top - 1] > num[top - 1] * b) break;
      --top;
    }
    root[top] = q;
    height[top] = f;
    level[top] = fq;
    num[top] = a;
    den[top] = b;
    ++top;
  }
  // The last parabola reaches past the row.
  num[top] = std::numeric_limits<std::int64_t>::max();
  den[top] = 1;
  return top;
}

// The envelope's least square at each of the columns from … to − 1, as
// out(x, square): each column lies on the parabola whose span holds it,
// and the first asked for finds its own from the first parabola on.
template <class Out>
inline void read_envelope(const RunEnvelope& envelope, std::size_t from, std::size_t to, const Out& out) {
  const std::int64_t* const root = envelope.roots.data();
  const std::int64_t* const height = envelope.heights.data();
  const std::int64_t* const num = envelope.begin_num.data();
  const std::int64_t* const den = envelope.begin_den.data();
  std::size_t k = 0;
  for (std::size_t x = from; x < to; ++x) {
    const auto q = static_cast<std::int64_t>(x);
    while (num[k + 1] < 2 * q * den[k + 1]) ++k;
    const std::int64_t off = q - root[k];
    out(x, off * off + height[k]);
  }
}

// A squared distance as its root less half a pixel, at least 0, and 0 for
// 0, as distances_of_squares gives it.
inline float distance_of_square(double d) {
  return d != 0 ? static_cast<float>(std::max(std::sqrt(d) - 0.5, 0.0)) : 0.0f;
}

}  // namespace

bool distance_transform_of_runs(const std::uint32_t* runs, double* d, std::size_t n, std::size_t from,
                                std::size_t to, RunEnvelope& scratch) {
  const auto top = envelope_of_runs(runs, n, scratch);
  if (!top) return false;
  if (*top == 0) {
    std::fill(d + from, d + to, kFar);
    return true;
  }
  read_envelope(scratch, from, to, [d](std::size_t x, std::int64_t square) { d[x] = static_cast<double>(square); });
  return true;
}

std::pair<std::size_t, std::size_t> envelope_columns(const std::uint32_t* runs, std::size_t n, std::size_t from,
                                                     std::size_t to) {
  // A column outside (run 0) at or before the first asked for lies nearer
  // each of them than every column before it, whose parabolas therefore lie
  // above its own there; so does one at or after the last for the columns
  // after it.
  std::size_t lo = from;
  while (lo > 0 && runs[lo] != 0) --lo;
  std::size_t hi = to - 1;
  while (hi + 1 < n && runs[hi] != 0) ++hi;
  return {lo, hi + 1};
}

void distance_row(const Run* runs, float* values, std::size_t w, std::size_t from, std::size_t count,
                  DistanceScratch& scratch) {
  // A column's own pixel outside gives it 0, whatever the rest of the row.
  if (std::all_of(runs + from, runs + from + count, [](Run r) { return r == 0; })) {
    std::fill_n(values, count, 0.0f);
    return;
  }
  // Only the columns whose parabolas can reach those asked for make the
  // envelope.
  const auto [lo, hi] = envelope_columns(runs, w, from, from + count);
  if (const auto top = envelope_of_runs(runs + lo, hi - lo, scratch.envelope)) {
    if (*top == 0) {
      std::fill_n(values, count, distance_of_square(kFar));
      return;
    }
    scratch.out.resize(count);
    double* const out = scratch.out.data() - (from - lo);
    read_envelope(scratch.envelope, from - lo, from - lo + count,
                  [out](std::size_t x, std::int64_t square) { out[x] = static_cast<double>(square); });
    distances_of_squares(scratch.out.data(), values, count);
    return;
  }
  scratch.out.resize(w);
  distance_transform_of_runs_by_squares(runs, scratch.out.data(), w, scratch.squares, scratch.v, scratch.z);
  distances_of_squares(scratch.out.data() + from, values, count);
}

void distance_row(const Run* runs, float* values, std::size_t w, DistanceScratch& scratch) {
  distance_row(runs, values, w, 0, w, scratch);
}

namespace {

// The kept stores are mapped on their own, not taken from malloc: a store
// kept for long in one of malloc's heaps would hold the heap's top, and
// what is freed below it would never go back. Each mapping starts with a
// header holding its size, so that a store goes back whole whatever was
// asked of it. Oldest first; the newest are kept when they would pass the
// limit. A kept store, and the part of a taken one past what was asked,
// are poisoned for the address sanitizer. A picture of a page with many
// glass layers goes through more than 64 fields, most of them small: with
// room for 32 in 64 MiB, each such picture mapped and faulted in some
// 100 MiB of them afresh.
constexpr std::size_t kFieldHeader = 64;
constexpr std::size_t kFieldPage = 4096;
constexpr std::size_t kKeptFieldBytes = std::size_t{128} << 20;
constexpr std::size_t kKeptFieldStores = 128;

struct KeptFields {
  std::mutex mutex;
  // Mapped size, mapping.
  std::vector<std::pair<std::size_t, std::byte*>> kept;
  std::size_t bytes = 0;
  KeptFields() { kept.reserve(kKeptFieldStores); }
};

KeptFields& kept_fields() {
  // Never destroyed: layers may be drawn while the program exits.
  static KeptFields* const fields = new KeptFields;
  return *fields;
}

std::size_t mapped_size(const std::byte* block) {
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  return size;
}

void unmap_field_block(std::byte* block) noexcept {
  const std::size_t size = mapped_size(block);
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  ::munmap(block, size);
}

}  // namespace

void* take_field_store(std::size_t bytes) {
  const std::size_t wanted = (bytes + kFieldHeader + kFieldPage - 1) / kFieldPage * kFieldPage;
  KeptFields& fields = kept_fields();
  std::byte* block = nullptr;
  std::size_t size = wanted;
  {
    const std::scoped_lock lock(fields.mutex);
    // The smallest store that holds it, unless that is over twice as large:
    // a small field does not take a large store from a large one.
    std::size_t best = fields.kept.size();
    for (std::size_t i = 0; i < fields.kept.size(); ++i) {
      const std::size_t kept = fields.kept[i].first;
      if (kept >= wanted && kept / 2 <= wanted && (best == fields.kept.size() || kept < fields.kept[best].first))
        best = i;
    }
    if (best < fields.kept.size()) {
      std::tie(size, block) = fields.kept[best];
      fields.bytes -= size;
      fields.kept.erase(fields.kept.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  if (!block) {
    void* const fresh = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) throw std::bad_alloc();
    block = static_cast<std::byte*>(fresh);
    std::memcpy(block, &wanted, sizeof wanted);
  }
  std::byte* const store = block + kFieldHeader;
  ASAN_UNPOISON_MEMORY_REGION(store, bytes);
  ASAN_POISON_MEMORY_REGION(store + bytes, size - kFieldHeader - bytes);
  return store;
}

void keep_field_store(void* store) noexcept {
  if (!store) return;
  std::byte* const block = static_cast<std::byte*>(store) - kFieldHeader;
  const std::size_t size = mapped_size(block);
  if (size > kKeptFieldBytes) {
    unmap_field_block(block);
    return;
  }
  ASAN_POISON_MEMORY_REGION(block + kFieldHeader, size - kFieldHeader);
  std::byte* dropped[kKeptFieldStores + 1];
  std::size_t count = 0;
  KeptFields& fields = kept_fields();
  {
    const std::scoped_lock lock(fields.mutex);
    while (!fields.kept.empty() &&
           (fields.kept.size() == kKeptFieldStores || fields.bytes + size > kKeptFieldBytes)) {
      dropped[count++] = fields.kept.front().second;
      fields.bytes -= fields.kept.front().first;
      fields.kept.erase(fields.kept.begin());
    }
    fields.kept.emplace_back(size, block);
    fields.bytes += size;
  }
  for (std::size_t i = 0; i < count; ++i) unmap_field_block(dropped[i]);
}

void fill_kept_field_stores(std::uint8_t byte) {
  KeptFields& fields = kept_fields();
  const std::scoped_lock lock(fields.mutex);
  for (const auto& [size, block] : fields.kept) {
    ASAN_UNPOISON_MEMORY_REGION(block + kFieldHeader, size - kFieldHeader);
    std::memset(block + kFieldHeader, byte, size - kFieldHeader);
    ASAN_POISON_MEMORY_REGION(block + kFieldHeader, size - kFieldHeader);
  }
}

FloatField distance_field(const PixelBuffer& mask) {
  const std::uint32_t w = mask.width;
  const std::uint32_t h = mask.height;
  const std::size_t cells = std::size_t{w} * h;
  const auto runs = column_runs(mask);
  FloatField field{w, h, FloatField::Values(cells)};
  for_each_piece(h, cells, 4, [&](std::size_t first, std::size_t last) {
    DistanceScratch scratch;
    for (std::size_t y = first; y < last; ++y)
      distance_row(runs.get() + y * w, field.values.data() + y * w, w, scratch);
  });
  return field;
}

FloatField distance_field_by_envelopes(const PixelBuffer& mask) {
  const std::uint32_t w = mask.width;
  const std::uint32_t h = mask.height;
  const std::size_t cells = std::size_t{w} * h;
  const auto grid = std::make_unique_for_overwrite<double[]>(cells);
  // Down the columns first, each column read straight from the mask.
  for_each_piece(w, cells, 16, [&](std::size_t x0, std::size_t x1) {
    std::vector<double> in(h);
    std::vector<double> out(h);
    std::vector<std::size_t> v;
    std::vector<double> z;
    for (std::size_t x = x0; x < x1; ++x) {
      for (std::uint32_t y = 0; y < h; ++y) in[y] = mask.pixels[(std::size_t{y} * w + x) * 4 + 3] >= 128 ? kFar : 0;
      distance_transform_1d(in.data(), out.data(), h, v, z);
      for (std::uint32_t y = 0; y < h; ++y) grid[std::size_t{y} * w + x] = out[y];
    }
  });
  FloatField field{w, h, FloatField::Values(cells)};
  for_each_piece(h, cells, 4, [&](std::size_t first, std::size_t last) {
    std::vector<double> out(w);
    std::vector<std::size_t> v;
    std::vector<double> z;
    for (std::size_t y = first; y < last; ++y) {
      distance_transform_1d(grid.get() + y * w, out.data(), w, v, z);
      float* values = field.values.data() + y * w;
      for (std::uint32_t x = 0; x < w; ++x)
        values[x] = out[x] != 0 ? static_cast<float>(std::max(std::sqrt(out[x]) - 0.5, 0.0)) : 0.0f;
    }
  });
  return field;
}

}  // namespace sketvane::render
