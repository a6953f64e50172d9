// Coverage sampled on a grid within each pixel: see sampled_coverage_p.hpp.
#include "render/sampled_coverage_p.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/raster_coverage_p.hpp"

namespace sketvane::render::raster_detail {
namespace {

// 1/256 pixel: a pixel's side in fixed point.
constexpr std::int64_t kOne = 256;
constexpr std::int64_t kSamples = SampledCoverage::kSamples;
// Between two samples, and from a pixel's side to its first sample.
constexpr std::int64_t kApart = kOne / kSamples;
constexpr std::int64_t kHalf = kApart / 2;
static_assert(kApart == 16, "a crossing's sample is found by a shift");
// Points are held within this many pixels of the coverage's corner, where
// the products of two differences of fixed points stay within 64 bits.
constexpr double kReach = 1 << 20;
// A sample's winding step is the sum of the senses of the crossings landing
// on it, so fewer crossings than this fit 16 bits: a band of a long drawn
// line's outline, converted at once on every thread of the pool, holds
// half the bytes.
constexpr std::size_t kNarrowSteps = 32767;
// The samples whose winding steps are worked through at once (one row of
// samples, however wide, at least). Each pass looks again at every
// crossing reaching its rows, so where kTallPassCrossings or more do,
// passes twice as tall pay for their bytes: 10^6 lines across the picture
// took 4.1 µs a segment in them and 5.0 in the others. Elsewhere the grid
// stays small, as many being held at once as the pool has threads.
constexpr std::size_t kGridSamples = std::size_t{512} << 10;
constexpr std::size_t kTallPassCrossings = std::size_t{1} << 18;
// The most lines a curve is flattened to.
constexpr int kMostLines = 1 << 12;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }  // b > 0

std::int64_t to_fixed(double v) { return std::llrint(v * kOne); }

// Sums the winding along a row of samples into each pixel's count of the
// covered ones, clearing the row.
template <bool kOdd, class Step>
void sweep(Step* delta, std::uint16_t* count, std::uint32_t w) {
  std::int32_t winding = 0;
  for (std::uint32_t x = 0; x < w; ++x) {
    Step* d = delta + std::size_t{x} * kSamples;
    int covered = 0;
    for (int s = 0; s < kSamples; ++s) {
      winding += d[s];
      covered += kOdd ? (winding & 1) : (winding != 0);
    }
    std::fill_n(d, kSamples, 0);
    count[x] = static_cast<std::uint16_t>(count[x] + covered);
  }
}

}  // namespace

SampledCoverage::SampledCoverage(std::uint32_t w) : w_(w) {}

void SampledCoverage::start(std::uint32_t rows, std::size_t edges) {
  rows_ = rows;
  crossings_.clear();
  // Grown by doubling, the edges of a band of a stroke's outline of 4 × 10^6
  // lines across the picture held up to twice their bytes.
  crossings_.reserve(edges);
  starts_.assign(std::size_t{rows} + 1, 0);
}

void SampledCoverage::move_to(geom::Point p) { current_ = start_ = p; }

void SampledCoverage::line_to(geom::Point p) {
  edge(current_, p);
  current_ = p;
}

void SampledCoverage::curve_to(geom::Point c1, geom::Point c2, geom::Point p) {
  const geom::Point p0 = current_;
  current_ = p;
  const double top = std::min({p0.y, c1.y, c2.y, p.y});
  const double bottom = std::max({p0.y, c1.y, c2.y, p.y});
  // A curve wholly above or below the rows crosses no sample of them, nor
  // does the line standing for it.
  if (!(bottom >= 0 && top <= rows_)) return;
  // Flattened as cairo flattens them, to the same tolerance.
  const double wanted = flattened_lines(p0, c1, c2, p);
  const int lines = wanted >= 1 ? static_cast<int>(std::min<double>(wanted, kMostLines)) : 1;
  geom::Point from = p0;
  for (int i = 1; i <= lines; ++i) {
    const double t = static_cast<double>(i) / lines;
    const double s = 1 - t;
    const geom::Point to =
        i == lines ? p
                   : geom::Point{s * s * s * p0.x + 3 * s * s * t * c1.x + 3 * s * t * t * c2.x + t * t * t * p.x,
                                 s * s * s * p0.y + 3 * s * s * t * c1.y + 3 * s * t * t * c2.y + t * t * t * p.y};
    edge(from, to);
    from = to;
  }
}

geom::Point SampledCoverage::close() {
  edge(current_, start_);
  current_ = start_;
  return current_;
}

// The edge from a to b within the rows and the reach: the parts above and
// below the rows cross no sample, and a part beyond the reach on the left
// covers what an upright edge at its side does (beyond it on the right,
// nothing a column holds).
void SampledCoverage::edge(geom::Point a, geom::Point b) {
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
  if (a.y == b.y || std::max(a.y, b.y) <= 0 || std::min(a.y, b.y) >= rows_) return;
  if (std::abs(a.x) < kReach && std::abs(b.x) < kReach && std::abs(a.y) < kReach && std::abs(b.y) < kReach) {
    fixed_edge(to_fixed(a.x), to_fixed(a.y), to_fixed(b.x), to_fixed(b.y));
    return;
  }
  // Cut to rows [-1, rows + 1] first, along the edge.
  const double lo = -1;
  const double hi = static_cast<double>(rows_) + 1;
  auto at_y = [&](double y) {
    const double t = (y - a.y) / (b.y - a.y);
    return geom::Point{a.x + t * (b.x - a.x), y};
  };
  geom::Point p = a;
  geom::Point q = b;
  if (p.y < lo) p = at_y(lo);
  if (p.y > hi) p = at_y(hi);
  if (q.y < lo) q = at_y(lo);
  if (q.y > hi) q = at_y(hi);
  // Then at the sides of half the reach: the pieces beyond become upright.
  const double left = -kReach / 2;
  const double right = kReach / 2;
  geom::Point pieces[4] = {p};
  int count = 1;
  double cuts[2] = {(left - p.x) / (q.x - p.x), (right - p.x) / (q.x - p.x)};
  if (cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
  for (const double t : cuts)
    if (t > 0 && t < 1) pieces[count++] = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
  pieces[count++] = q;
  for (int i = 0; i + 1 < count; ++i) {
    geom::Point u = pieces[i];
    geom::Point v = pieces[i + 1];
    const double mid = (u.x + v.x) / 2;
    if (mid < left || mid > right) u.x = v.x = std::clamp(mid, left, right);
    u.x = std::clamp(u.x, left, right);
    v.x = std::clamp(v.x, left, right);
    // Ends that far make the cut's arithmetic overflow: the piece is dropped.
    if (!(std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(v.x) && std::isfinite(v.y))) continue;
    fixed_edge(to_fixed(u.x), to_fixed(u.y), to_fixed(v.x), to_fixed(v.y));
  }
}

void SampledCoverage::fixed_edge(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (y1 == y2) return;
  std::int64_t dir = 1;
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    dir = -1;
  }
  // The sample rows [j0, j1) it crosses; sample row j lies at j kApart + kHalf.
  const std::int64_t j0 = std::max<std::int64_t>(ceil_div(y1 - kHalf, kApart), 0);
  const std::int64_t j1 = std::min(ceil_div(y2 - kHalf, kApart), std::int64_t{rows_} * kSamples);
  if (j0 >= j1) return;
  const std::int64_t dx = x2 - x1;
  const std::int64_t dy = y2 - y1;
  const std::int64_t num = (j0 * kApart + kHalf - y1) * dx;
  const std::int64_t q = floor_div(num, dy);
  const std::int64_t step = floor_div(kApart * dx, dy);
  auto n = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  // An edge steps once past its last crossing: a step held within 2^29
  // keeps x within 32 bits, and only an edge crossing one row has a
  // larger one.
  crossings_.push_back({n(x1 + q), n(num - q * dy), n(kApart * dx - step * dy), n(dir * dy),
                        n(std::clamp<std::int64_t>(step, -(1 << 29), 1 << 29)), n(j0), n(j1)});
  ++starts_[static_cast<std::size_t>(j0 / kSamples) + 1];
}

void SampledCoverage::prepare() {
  // The crossings in the order of the pixel row they start in, sorted in
  // place (each goes straight to its row's place).
  std::vector<std::uint32_t>& first = starts_;
  for (std::uint32_t r = 0; r < rows_; ++r) first[r + 1] += first[r];
  std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
  auto row_of = [](const Crossing& c) { return static_cast<std::size_t>(c.j / kSamples); };
  for (std::uint32_t r = 0; r < rows_; ++r) {
    for (std::uint32_t& i = next[r]; i < first[r + 1]; ++i) {
      for (std::size_t to = row_of(crossings_[i]); to != r; to = row_of(crossings_[i]))
        std::swap(crossings_[i], crossings_[next[to]++]);
    }
  }
}

void SampledCoverage::write(std::uint8_t* rows, int stride, FillRule rule) {
  prepare();
  // Every crossing is live at most once: room for all of them is made
  // once, and kept for the thread's next band.
  own_.live.reserve(crossings_.size());
  write_rows(0, rows_, rows, stride, rule, own_);
  // The edges' bytes are the band's, counted in the room its fill holds
  // them in while it converts it; kept for the thread's next band they were
  // held beyond it.
  crossings_ = {};
}

void SampledCoverage::write_rows(std::uint32_t first, std::uint32_t count, std::uint8_t* rows, int stride,
                                 FillRule rule, Rows& work) const {
  count = std::min(count, rows_ - std::min(first, rows_));
  if (count == 0) return;
  // The crossings begun above the rows that reach into them, then those
  // begun in them as their rows come.
  const std::int64_t j_first = std::int64_t{first} * kSamples;
  work.live.clear();
  for (std::uint32_t k = 0; k < starts_[first]; ++k)
    if (crossings_[k].end > j_first) work.live.push_back(k);
  const std::size_t reaching = work.live.size() + (starts_[first + count] - starts_[first]);
  const std::size_t grid = reaching >= kTallPassCrossings ? 2 * kGridSamples : kGridSamples;
  if (reaching <= kNarrowSteps) {
    work.wide = {};
    write_with(work.narrow, first, count, rows, stride, rule, work, grid);
  } else {
    work.narrow = {};
    write_with(work.wide, first, count, rows, stride, rule, work, grid);
  }
}

template <class Step>
void SampledCoverage::write_with(std::vector<Step>& steps, std::uint32_t first, std::uint32_t count,
                                 std::uint8_t* rows, int stride, FillRule rule, Rows& work,
                                 std::size_t grid) const {
  const std::size_t samples_across = std::size_t{w_} * kSamples;
  // Rows of samples are worked through `grid` samples at a time (their
  // winding steps kept in the cache), each crossing walked down all of them
  // at once.
  const auto at_once =
      static_cast<std::int64_t>(std::clamp<std::size_t>(grid / samples_across, 1, kSamples * count));
  steps.assign(samples_across * static_cast<std::size_t>(at_once), 0);
  work.count.assign(w_, 0);
  std::uint16_t* const counts = work.count.data();
  const auto last_sample = static_cast<std::int64_t>(samples_across);
  const std::int64_t j_first = std::int64_t{first} * kSamples;
  const std::int64_t j_end = std::int64_t{first + count} * kSamples;
  std::vector<std::uint32_t>& live = work.live;
  // The pixel rows before `begun` have had their crossings started.
  std::uint32_t begun = first;
  Step* const delta = steps.data();
  constexpr int kAll = kSamples * kSamples;
  for (std::int64_t j_top = j_first; j_top < j_end; j_top += at_once) {
    const std::int64_t j_bottom = std::min(j_end, j_top + at_once);
    // Every pixel row with a sample row here.
    const auto rows_reached = static_cast<std::uint32_t>((j_bottom + kSamples - 1) / kSamples);
    for (std::uint32_t k = starts_[begun]; k < starts_[rows_reached]; ++k) live.push_back(k);
    begun = rows_reached;
    std::size_t kept = 0;
    for (const std::uint32_t i : live) {
      const Step sense = static_cast<Step>(crossings_[i].sense());
      Crossing c = crossings_[i].walked();
      if (c.j < j_top) c.walk_to(static_cast<std::int32_t>(j_top));
      const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(c.end, j_bottom));
      // Covered are the samples at or right of the crossing: the first is
      // (x - kHalf + kApart - 1) >> 4, none left of the first column and
      // none past the last. Each step moves x by `step` or one more, so
      // where both ends of this pass's steps lie within the columns, no
      // step needs either bound.
      const std::int64_t steps = end - c.j;
      const std::int64_t far_low = std::int64_t{c.x} + steps * c.step;
      const std::int64_t far_high = far_low + steps;
      const std::int64_t low = std::min<std::int64_t>(c.x, far_low);
      const std::int64_t high = std::max<std::int64_t>(c.x, far_high);
      Step* row = delta + (c.j - j_top) * last_sample;
      if (low - kHalf + kApart - 1 >= 0 && ((high - kHalf + kApart - 1) >> 4) < last_sample) {
        for (; c.j < end; ++c.j, c.next(), row += last_sample) row[(c.x - kHalf + kApart - 1) >> 4] += sense;
      } else {
        for (; c.j < end; ++c.j, c.next(), row += last_sample) {
          const std::int64_t k = std::max<std::int64_t>((std::int64_t{c.x} - kHalf + kApart - 1) >> 4, 0);
          if (k < last_sample) row[k] += sense;
        }
      }
      if (c.end > j_bottom) live[kept++] = i;
    }
    live.resize(kept);
    for (std::int64_t j = j_top; j < j_bottom; ++j) {
      Step* row = delta + (j - j_top) * last_sample;
      if (rule == FillRule::EvenOdd)
        sweep<true>(row, counts, w_);
      else
        sweep<false>(row, counts, w_);
      if ((j + 1) % kSamples != 0) continue;
      std::uint8_t* out = rows + static_cast<std::ptrdiff_t>(j / kSamples - first) * stride;
      for (std::uint32_t x = 0; x < w_; ++x) {
        out[x] = static_cast<std::uint8_t>((counts[x] * 255 + kAll / 2) / kAll);
        counts[x] = 0;
      }
    }
  }
}

}  // namespace sketvane::render::raster_detail
