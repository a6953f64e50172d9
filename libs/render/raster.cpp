#include "render/raster.hpp"

#include <cairo.h>
#include "base/vector_intrinsics.hpp"
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "geom/bounds.hpp"
#include "render/blend_rows_p.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/over_coverage_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster_p.hpp"
#include "render/shader_rows_p.hpp"

namespace sketvane::render {
namespace {

// Bytes for one coverage rectangle, cleared unless the maker clears what
// it reads itself. Almost every fill makes one, most of them hundreds of
// kilobytes: each thread keeps its largest store (up to
// kKeptCoverageBytes) for the next, whose clearing then writes memory that
// is mapped and mostly in the cache instead of faulting in fresh pages. A
// rectangle made while another is in use on the thread (a fill of a layer
// the thread took on while waiting for the pool) takes a fresh store.
class CoverageStore {
 public:
  enum class Bytes { Cleared, AsLeft };
  CoverageStore() = default;
  explicit CoverageStore(std::size_t bytes, Bytes state = Bytes::Cleared) {
    Kept& kept = kept_store();
    if (kept.capacity >= bytes) {
      data_ = std::move(kept.data);
      capacity_ = std::exchange(kept.capacity, 0);
    } else {
      data_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
      capacity_ = bytes;
    }
    if (state == Bytes::Cleared) clear_values(data_.get(), bytes);
  }
  ~CoverageStore() {
    Kept& kept = kept_store();
    if (data_ && capacity_ <= kKeptCoverageBytes && capacity_ > kept.capacity) {
      kept.data = std::move(data_);
      kept.capacity = capacity_;
    }
  }
  CoverageStore(CoverageStore&& other) noexcept
      : data_(std::move(other.data_)), capacity_(std::exchange(other.capacity_, 0)) {}
  CoverageStore& operator=(CoverageStore&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  CoverageStore(const CoverageStore&) = delete;
  CoverageStore& operator=(const CoverageStore&) = delete;

  std::uint8_t* get() const { return data_.get(); }
  std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

  // Sets every byte of the thread's kept store.
  static void fill_kept(std::uint8_t byte) {
    Kept& kept = kept_store();
    if (kept.data) std::memset(kept.data.get(), byte, kept.capacity);
  }

 private:
  static constexpr std::size_t kKeptCoverageBytes = std::size_t{4} << 20;
  struct Kept {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t capacity = 0;
  };
  static Kept& kept_store() {
    thread_local Kept kept;
    return kept;
  }

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
};

// A coverage rectangle of the destination: the pixels (x, y)..(x + w, y + h).
struct MaskRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  int stride = 0;
  // stride × h bytes.
  CoverageStore data;
};

struct PixmanDeleter {
  void operator()(pixman_image_t* image) const {
    if (image) pixman_image_unref(image);
  }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanDeleter>;

pixman_op_t pixman_op(RasterOp op) {
  switch (op) {
    case RasterOp::SourceOver:
      return PIXMAN_OP_OVER;
    case RasterOp::Source:
      return PIXMAN_OP_SRC;
    case RasterOp::Clear:
      return PIXMAN_OP_CLEAR;
    case RasterOp::Darken:
      return PIXMAN_OP_DARKEN;
    case RasterOp::Multiply:
      return PIXMAN_OP_MULTIPLY;
    case RasterOp::ColorBurn:
      return PIXMAN_OP_COLOR_BURN;
    case RasterOp::Lighten:
      return PIXMAN_OP_LIGHTEN;
    case RasterOp::Screen:
      return PIXMAN_OP_SCREEN;
    case RasterOp::Plus:
      return PIXMAN_OP_ADD;
    case RasterOp::ColorDodge:
      return PIXMAN_OP_COLOR_DODGE;
    case RasterOp::Overlay:
      return PIXMAN_OP_OVERLAY;
    case RasterOp::SoftLight:
      return PIXMAN_OP_SOFT_LIGHT;
    case RasterOp::HardLight:
      return PIXMAN_OP_HARD_LIGHT;
    case RasterOp::Difference:
      return PIXMAN_OP_DIFFERENCE;
    case RasterOp::Exclusion:
      return PIXMAN_OP_EXCLUSION;
    case RasterOp::Hue:
      return PIXMAN_OP_HSL_HUE;
    case RasterOp::Saturation:
      return PIXMAN_OP_HSL_SATURATION;
    case RasterOp::Color:
      return PIXMAN_OP_HSL_COLOR;
    case RasterOp::Luminosity:
      return PIXMAN_OP_HSL_LUMINOSITY;
  }
  return PIXMAN_OP_OVER;
}

std::uint8_t unit_byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// Coverage is scan converted in bands of rows that go with the shape.
// cairo steps an edge that the surface's bottom cuts from the cut end, so
// the slope it steps by changes with where the surface ends, and with it
// the coverage of a near-upright edge or a sliver far above the cut (a
// spike 1/64 px wide came out fully opaque down 24 rows in one surface and
// clear in one 10 rows shorter); the top cuts a sliver alike. A shape
// taller than a band, or cut by the destination's top or bottom, is
// therefore scan converted band by band, each band on its own and whole,
// and the destination keeps its rows of them: they come out the same
// wherever its top and bottom cut the shape.
//
// cairo reads the whole path it is given, so a path of some hundreds of
// points has taller bands: fewer of them for a destination, more rows
// beyond it. A path of thousands is cut to each band's rows (BandCut), so a
// band reads its own part of the path and no more; its bands are short
// again, so that a destination of a few rows converts few rows beyond them
// and a tall one has bands for every thread. At 1024 rows a band, a wavy
// path of 365,000 lines took 33 to 38 ms into 7 rows and 59 to 61 ms into
// the 1440 × 900 view (render_bench's BM_LargePathMask); at 128, 14 to 15
// and 24 to 25 ms. One that cannot be cut (upright and level lines alone)
// is read whole by each band: 16 to 17 ms into the view before, 19 to 24
// now. The height goes with the path alone, so every destination bands it
// alike.
//
// From this many points a fill is banded finely, and its path is cut to
// its rows even when its coverage is one band.
constexpr std::size_t kCutPoints = 4096;

// The elements of path the bands scan converted at once read together: at
// most the path's elements over kInFlightShare, or kElementsInFlight when
// that is more (see fill_coverage).
constexpr std::size_t kElementsInFlight = std::size_t{3} << 19;
constexpr std::size_t kInFlightShare = 4;

// How much is in flight at once, at most `most`: one holding more than
// that is let in alone. A holder never waits for anything while it holds,
// so every wait ends.
class InFlight {
 public:
  explicit InFlight(std::size_t most) : most_(most) {}

  class Held {
   public:
    Held(InFlight& to, std::size_t amount) : to_(to), amount_(amount) {
      std::unique_lock lock(to_.mutex_);
      to_.room_.wait(lock, [&] { return to_.held_ == 0 || to_.held_ + amount_ <= to_.most_; });
      to_.held_ += amount_;
    }
    ~Held() {
      {
        const std::lock_guard lock(to_.mutex_);
        to_.held_ -= amount_;
      }
      to_.room_.notify_all();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    InFlight& to_;
    std::size_t amount_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t held_ = 0;
  const std::size_t most_;
};

double band_height(std::size_t points) {
  if (points < 256) return 64;
  if (points < kCutPoints) return 256;
  return 128;
}

// The bands of a shape reaching device rows from `top`: the first from the
// shape's first row, the others `height` rows each from an anchor that
// goes with the shape (its top, floored a little past it, as anchor_of
// does, so that a top on a whole row whose doubles differ by a last bit
// between destinations keeps one anchor). A shape reaching farther than
// the sums hold is banded from the destination's top.
struct CoverageBands {
  double first = 0;
  double anchor = 0;
  double height = 64;

  CoverageBands(double top, std::size_t points)
      : first(std::floor(top)), anchor(first), height(band_height(points)) {
    constexpr double kPast = 0.318309886183791;
    if (std::abs(top) < 1e9) anchor = std::floor(top + kPast);
  }
  // The band's index of a row at or after the shape's first.
  double index(double row) const { return std::max(std::floor((row - anchor) / height), 0.0); }
  double start_of(double row) const {
    const double k = index(row);
    return k == 0 ? std::max(first, anchor - 1) : anchor + k * height;
  }
  double end_of(double row) const { return anchor + (index(row) + 1) * height; }
};

// The device pixels a device box grown by `grow` reaches within the
// columns [sides.first, sides.second) and the destination's rows; none when
// nothing is left. The box is the one its columns were chosen from, never
// worked out again under a moved transform: a box's side a last bit past a
// whole column (3.6e-15) is lost once 130 is added to it, and the coverage
// would then end a column short of, or start a column past, the columns
// kept. With bands, its rows are grown to the whole bands they lie in
// (beyond the destination's). With `kept`, the only columns [first, end)
// that are read once the coverage is worked out, only they are cleared, in
// the rows within the destination: the scan converter adds each pixel's
// coverage to that pixel alone, so what the others hold changes nothing
// that is read.
std::optional<MaskRect> device_rect(const geom::Bounds& box, double grow, std::pair<double, double> sides,
                                    std::uint32_t clip_h, const CoverageBands* bands = nullptr,
                                    const std::pair<double, double>* kept = nullptr) {
  const double x0 = std::max(std::floor(box.x0 - grow), sides.first);
  double y0 = std::max(std::floor(box.y0 - grow), 0.0);
  const double x1 = std::min(std::ceil(box.x1 + grow), sides.second);
  double y1 = std::min(std::ceil(box.y1 + grow), static_cast<double>(clip_h));
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  if (bands) {
    y0 = bands->start_of(y0);
    y1 = std::min(bands->end_of(y1 - 1), std::ceil(box.y1 + grow));
  }
  MaskRect r;
  r.x = static_cast<std::int32_t>(x0);
  r.y = static_cast<std::int32_t>(y0);
  r.w = static_cast<std::uint32_t>(x1 - x0);
  r.h = static_cast<std::uint32_t>(y1 - y0);
  r.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(r.w));
  if (r.stride <= 0) return std::nullopt;
  if (!kept) {
    r.data = CoverageStore(static_cast<std::size_t>(r.stride) * r.h);
    return r;
  }
  r.data = CoverageStore(static_cast<std::size_t>(r.stride) * r.h, CoverageStore::Bytes::AsLeft);
  const auto side = [&](double v) { return static_cast<std::size_t>(std::clamp(v - x0, 0.0, double{1} * r.w)); };
  const std::size_t left = side(kept->first);
  const std::size_t right = side(kept->second);
  const auto top = static_cast<std::size_t>(std::clamp(-y0, 0.0, double{1} * r.h));
  const auto bottom = static_cast<std::size_t>(std::clamp(clip_h - y0, 0.0, double{1} * r.h));
  if (right <= left || bottom <= top) return r;
  std::uint8_t* const data = r.data.get();
  if (left == 0 && right == r.w) {
    clear_values(data + top * r.stride, (bottom - top) * r.stride);
  } else {
    for (std::size_t j = top; j < bottom; ++j) std::memset(data + j * r.stride + left, 0, right - left);
  }
  return r;
}

// A quadratic from `current` as the cubic cairo takes.
void quad_to(cairo_t* cr, geom::Point current, geom::Point c, geom::Point p) {
  cairo_curve_to(cr, current.x + 2.0 / 3.0 * (c.x - current.x), current.y + 2.0 / 3.0 * (c.y - current.y),
                 p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y), p.x, p.y);
}

// Emits the path into cairo, each point through `map`.
template <class Map>
void emit_path(cairo_t* cr, const RasterPath& path, Map&& map) {
  std::size_t i = 0;
  auto next = [&] {
    const geom::Point p = map(geom::Point{path.points[i], path.points[i + 1]});
    i += 2;
    return p;
  };
  geom::Point current{};
  for (RasterVerb verb : path.verbs) {
    switch (verb) {
      case RasterVerb::Move:
        current = next();
        cairo_move_to(cr, current.x, current.y);
        break;
      case RasterVerb::Line:
        current = next();
        cairo_line_to(cr, current.x, current.y);
        break;
      case RasterVerb::Quad: {
        const geom::Point c = next();
        const geom::Point p = next();
        quad_to(cr, current, c, p);
        current = p;
        break;
      }
      case RasterVerb::Cubic: {
        const geom::Point c1 = next();
        const geom::Point c2 = next();
        current = next();
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, current.x, current.y);
        break;
      }
      case RasterVerb::Close: {
        cairo_close_path(cr);
        double x = 0, y = 0;
        cairo_get_current_point(cr, &x, &y);
        current = {x, y};
        break;
      }
    }
  }
}

// The plain ways (PlainRaster) the rasteriser takes on this thread.
thread_local unsigned plain_ways = 0;

// Storage for values its maker writes every one of, left unset: the
// device points and elements of a stroke's outline of 370,000 elements,
// made as vectors, were cleared on one thread before their pieces were
// written on the pool (a geom::Point made without a value is zeroed).
template <class T>
class Unset {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  void make(std::size_t count) { values_.reset(static_cast<T*>(::operator new(count * sizeof(T)))); }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }

 private:
  struct Free {
    void operator()(T* p) const noexcept { ::operator delete(p); }
  };
  std::unique_ptr<T[], Free> values_;
};

// A fill's path cut to the rows of one band before cairo reads it. cairo
// reads every point of the path it fills, so a path given whole to every
// band costs its points once per band. A row's coverage comes only from the
// edges that cross it, and cairo drops an edge wholly above or below its
// surface before stepping anything. So a band is given only the elements
// whose points reach its rows (and a row beyond), and each run of the
// others between two of them becomes one line from the run's start to its
// end: the run's elements join end to end and none reaches the band, so the
// run lies wholly above it or wholly below it, and so does the line. cairo
// then steps the whole path's edges in the band, in the same order, within
// a box that the same edges bound.
//
// Where cairo could make other edges of the cut path, the band is given
// the whole path:
// - cairo joins a line to the line before it when the two are collinear in
//   its 24.8 fixed point. A kept line that may join a line of a run keeps
//   that line too. A line replacing a run that may join the line before or
//   after it, or may have no length, would join lines the whole path does
//   not: the band gets the whole path.
// - A path whose lines are all upright or level in fixed point is filled as
//   boxes, not scan converted. Paths are cut only when the whole path surely
//   is not one, and a cut that is not surely one either gets the whole path.
class BandCut {
 public:
  // The index first: 8 bytes a step, where the kind first took 12.
  struct Step {
    std::uint32_t index;
    enum Kind : std::uint8_t { Move, Line, Element, Close } kind;
    bool after_close;
  };

  // Worked out in two passes: the subpaths in one go over the verbs alone,
  // which notes where every chunk of kChunk elements starts; then the
  // chunks' elements and their blocks' rows in pieces on the pool. In one
  // go over the whole path, the cut of a stroke's outline of 370,000
  // elements took 7 ms on the thread that waited for it.
  // The device points are worked out where they are read, never stored:
  // held for a stroke's outline of millions of points they were a third of
  // the cut's memory, and the transform gives the same bits each time.
  BandCut(const RasterPath& path, const geom::Transform& t) : path_(path), t_(t) {
    if (path.verbs.empty() || path.verbs.front() != RasterVerb::Move) return;
    const std::size_t points = path.points.size() / 2;
    // The subpaths, and the state the walk over the verbs is in where each
    // chunk of elements starts.
    std::vector<Walk> chunks;
    Walk walk;
    std::uint32_t start = 0;
    std::uint32_t elements = 0;
    bool open = false;
    bool slanted = false;
    auto finish = [&](bool closed) {
      Subpath& sub = subpaths_.back();
      sub.end = elements;
      sub.closed = closed;
      // The last element's last point is the one before the next.
      if (sub.end > sub.first) slanted |= surely_slanted(device(start) - device(walk.next - 1));
      open = false;
    };
    for (std::size_t v = 0; v < path.verbs.size(); ++v) {
      const RasterVerb verb = path.verbs[v];
      if (verb == RasterVerb::Close) {
        if (open) finish(true);
        walk.current = start;
        continue;
      }
      const std::uint32_t count = points_of(verb);
      if (walk.next + count > points) return;
      if (verb == RasterVerb::Move) {
        if (open) finish(false);
        start = walk.current = walk.next++;
        subpaths_.push_back({elements, 0, start, false, false});
        open = true;
        continue;
      }
      if (!open) {
        subpaths_.push_back({elements, 0, start, true, false});
        open = true;
      }
      if (elements % kChunk == 0) {
        walk.verb = static_cast<std::uint32_t>(v);
        walk.start = start;
        chunks.push_back(walk);
      }
      ++elements;
      walk.next += count;
      walk.current = walk.next - 1;
    }
    if (open) finish(false);
    elements_.make(elements);
    blocks_.resize((elements + kBlock - 1) / kBlock);
    std::vector<std::uint8_t> bent_in(chunks.size(), 0);
    for_each_piece(chunks.size(), elements, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t c = first; c < last; ++c)
        bent_in[c] =
            chunk_elements(path, chunks[c], c * kChunk, std::min<std::size_t>((c + 1) * kChunk, elements));
    });
    for (std::uint8_t bent : bent_in) slanted |= bent != 0;
    cut_ = slanted;
  }

  // Whether bands may be given cut paths.
  bool cuts() const { return cut_; }

  enum class Plan { Nothing, Cut, Whole };

  // Places [a, b) of a subpath's elements kept for a band.
  struct Kept {
    std::uint32_t a;
    std::uint32_t b;
  };
  // What plan works out for one band, and emit reads: each band scan
  // converted at once with others has its own.
  struct Steps {
    std::vector<Kept> kept;
    std::vector<Step> steps;
  };

  // Plans the path for a band whose elements reach device rows [lo, hi]
  // into `planned`: nothing when none does, the whole path where a cut
  // could change the edges cairo makes.
  // The kept elements of a subpath are found block by block, and held as
  // runs of its places: a band of a path of hundreds of thousands of
  // elements keeps a few thousand, and looking at every element for every
  // band took most of a tall fill's time.
  Plan plan(double lo, double hi, Steps& planned) const {
    std::vector<Kept>& kept = planned.kept;
    std::vector<Step>& steps = planned.steps;
    steps.clear();
    bool slanted = false;
    for (const Subpath& s : subpaths_) {
      const std::uint32_t n = s.end - s.first;
      kept.clear();
      // The elements whose points reach the band, in runs [a, b) of places
      // in the subpath.
      for (std::size_t b = s.first / kBlock; b * kBlock < s.end; ++b) {
        const Block& block = blocks_[b];
        if (!(block.hi >= lo && block.lo <= hi)) continue;
        const std::size_t from = std::max<std::size_t>(b * kBlock, s.first);
        const std::size_t to = std::min<std::size_t>((b + 1) * kBlock, s.end);
        for (std::size_t i = from; i < to; ++i) {
          const auto k = static_cast<std::uint32_t>(i - s.first);
          const Element& e = elements_[i];
          double top = device(from_of(s, k)).y;
          double bottom = top;
          for (std::uint32_t p = e.point; p <= last_point(e); ++p) {
            const double y = device(p).y;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
          if (!(bottom >= lo && top <= hi)) continue;
          if (!kept.empty() && kept.back().b == k)
            ++kept.back().b;
          else
            kept.push_back({k, k + 1});
        }
      }
      if (kept.empty()) continue;
      // The line closing the subpath, where it reaches the band: joined to
      // another line of the rows beyond, its edge in the band would change.
      const std::optional<geom::Point> closing = s.closed ? close_line(s, lo, hi) : std::nullopt;
      // Lines of a run that a kept line may join in the whole path: the last
      // line with the closing one, then each kept run grown backward and
      // then forward, line by line, up to the next kept one.
      if (kept.back().b < n && may_join(line(s, n - 1), closing)) {
        if (kept.back().b == n - 1)
          kept.back().b = n;
        else
          kept.push_back({n - 1, n});
      }
      for (std::size_t r = kept.size(); r-- > 0;) {
        const std::uint32_t floor = r > 0 ? kept[r - 1].b : 0;
        while (kept[r].a > floor && may_join(line(s, kept[r].a - 1), line(s, kept[r].a))) --kept[r].a;
      }
      for (std::size_t r = 0; r < kept.size(); ++r) {
        const std::uint32_t ceiling = r + 1 < kept.size() ? kept[r + 1].a : n;
        while (kept[r].b < ceiling && may_join(line(s, kept[r].b - 1), line(s, kept[r].b))) ++kept[r].b;
      }
      steps.push_back({s.start, Step::Move, s.after_close});
      std::optional<geom::Point> before;
      std::uint32_t pen = s.start;
      // The line replacing the run from the pen to `to`, followed by `after`.
      auto replace_run = [&](std::uint32_t to, std::optional<geom::Point> after) {
        const geom::Point v = device(to) - device(pen);
        if (!surely_apart(device(to), device(pen)) || may_join(before, v) || may_join(v, after)) return false;
        steps.push_back({to, Step::Line, false});
        slanted |= surely_slanted(v);
        return true;
      };
      auto keep = [&](std::uint32_t k) {
        const Element& e = elements_[s.first + k];
        steps.push_back({s.first + k, Step::Element, false});
        slanted |= e.slanted;
        before = line(s, k);
        pen = last_point(e);
      };
      // The run of elements [from, to) from the pen, ending at the point
      // `to_point` followed by `after`, as one line; where that line could
      // join another or has no length, the run's own elements are kept one
      // by one from its start until the line of the rest can stand for it
      // (or none is left). An element kept beyond the band is one the
      // whole path has in the same place, so the band's edges stay the
      // whole path's: a long path crossing a band thousands of times was
      // given to the band whole whenever any of its runs failed, and so
      // was read whole by almost every band.
      auto bridge = [&](std::uint32_t from, std::uint32_t to, std::uint32_t to_point,
                        std::optional<geom::Point> after) {
        for (std::uint32_t k = from; k < to; ++k) {
          if (replace_run(to_point, after)) return;
          keep(k);
        }
      };
      std::uint32_t next = 0;
      for (const Kept& r : kept) {
        // Runs grown into each other follow on without a gap.
        if (r.a > next) bridge(next, r.a, from_of(s, r.a), line(s, r.a));
        for (std::uint32_t k = std::max(r.a, next); k < r.b; ++k) keep(k);
        next = std::max(next, r.b);
      }
      const std::uint32_t last = last_point(elements_[s.end - 1]);
      if (next < n) bridge(next, n, last, closing);
      if (s.closed) steps.push_back({0, Step::Close, false});
      slanted |= surely_slanted(device(s.start) - device(last));
    }
    if (steps.empty()) return Plan::Nothing;
    return slanted ? Plan::Cut : Plan::Whole;
  }

  // Emits the path `planned` for a band, each point moved by -(ox, oy), as
  // emit_path emits the whole path's.
  void emit(cairo_t* cr, double ox, double oy, const Steps& planned) const {
    auto at = [&](std::uint32_t i) {
      const geom::Point d = device(i);
      return geom::Point{d.x - ox, d.y - oy};
    };
    geom::Point current{};
    auto current_point = [&] {
      double x = 0, y = 0;
      cairo_get_current_point(cr, &x, &y);
      current = {x, y};
    };
    for (const Step& step : planned.steps) {
      switch (step.kind) {
        case Step::Move:
          current = at(step.index);
          cairo_move_to(cr, current.x, current.y);
          // After a close the whole path goes on from cairo's own point.
          if (step.after_close) current_point();
          break;
        case Step::Line:
          current = at(step.index);
          cairo_line_to(cr, current.x, current.y);
          break;
        case Step::Close:
          cairo_close_path(cr);
          current_point();
          break;
        case Step::Element: {
          const Element& e = elements_[step.index];
          if (e.verb == RasterVerb::Line) {
            current = at(e.point);
            cairo_line_to(cr, current.x, current.y);
          } else if (e.verb == RasterVerb::Quad) {
            const geom::Point p = at(e.point + 1);
            quad_to(cr, current, at(e.point), p);
            current = p;
          } else {
            const geom::Point c1 = at(e.point);
            const geom::Point c2 = at(e.point + 1);
            current = at(e.point + 2);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, current.x, current.y);
          }
          break;
        }
      }
    }
  }

 private:
  // Its first point; the rows it reaches are worked out from its points
  // where a band's blocks reach them: 8 bytes an element, where the rows
  // and the point it starts from held took 32.
  struct Element {
    std::uint32_t point;
    RasterVerb verb;
    bool slanted;
  };
  static_assert(sizeof(Element) == 8);
  // Elements [first, end), from the point `start`; one that goes on after a
  // close has no move of its own.
  struct Subpath {
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t start;
    bool after_close;
    bool closed;
  };

  // Points this far apart in x or y round to different 24.8 fixed points.
  static constexpr double kApart = 2.0 / 256;
  static bool surely_apart(geom::Point p, geom::Point q) {
    return std::abs(p.x - q.x) >= kApart || std::abs(p.y - q.y) >= kApart;
  }
  static bool surely_slanted(geom::Point v) { return std::abs(v.x) >= kApart && std::abs(v.y) >= kApart; }
  // Whether lines along u and v may be collinear once their ends are
  // rounded to fixed point (each difference by up to 1/256), no length
  // included.
  static bool may_join(std::optional<geom::Point> u, std::optional<geom::Point> v) {
    if (!u || !v) return false;
    const double slack = (std::abs(u->x) + std::abs(u->y) + std::abs(v->x) + std::abs(v->y)) / 256 + 4.0 / 65536;
    return std::abs(u->x * v->y - u->y * v->x) <= slack * 1.001;
  }
  // The points an element of the verb takes: one for a line, two for a
  // quadratic, three for a cubic.
  static std::uint32_t points_of(RasterVerb verb) {
    return verb == RasterVerb::Cubic ? 3 : verb == RasterVerb::Quad ? 2 : 1;
  }
  static std::uint32_t last_point(const Element& e) { return e.point + points_of(e.verb) - 1; }
  // The vector of the subpath's element k when cairo may take it as a line:
  // a line, or a curve whose points may all be one.
  std::optional<geom::Point> line(const Subpath& s, std::uint32_t k) const {
    const Element& e = elements_[s.first + k];
    if (e.verb != RasterVerb::Line && e.slanted) return std::nullopt;
    return device(last_point(e)) - device(from_of(s, k));
  }
  // The point the subpath's element k starts from: the last of the one
  // before, or the subpath's first point.
  std::uint32_t from_of(const Subpath& s, std::uint32_t k) const {
    return k == 0 ? s.start : last_point(elements_[s.first + k - 1]);
  }
  geom::Point device(std::uint32_t i) const {
    return t_.apply(geom::Point{path_.points[2 * std::size_t{i}], path_.points[2 * std::size_t{i} + 1]});
  }
  // The vector of the line closing the subpath, if it reaches rows [lo, hi].
  std::optional<geom::Point> close_line(const Subpath& s, double lo, double hi) const {
    const geom::Point from = device(last_point(elements_[s.end - 1]));
    const geom::Point to = device(s.start);
    if (std::max(from.y, to.y) < lo || std::min(from.y, to.y) > hi) return std::nullopt;
    return to - from;
  }

  // Where the walk over the verbs is: the verb, the next point, the point
  // the next element starts from and the subpath's first point.
  struct Walk {
    std::uint32_t verb = 0;
    std::uint32_t next = 0;
    std::uint32_t current = 0;
    std::uint32_t start = 0;
  };

  // Elements [first, last), the walk met the first of them at `walk`, and
  // the rows of their blocks (kChunk is a multiple of kBlock); whether any
  // of them is slanted.
  // Worked out in registers and stored field by field: an element put
  // together on the stack and copied whole waited on its own stores, most
  // of the cut's time (and one pushed whole from registers is still a
  // tenth slower).
  bool chunk_elements(const RasterPath& path, Walk walk, std::size_t first, std::size_t last) {
    bool slanted = false;
    Block block = kNoRows;
    std::size_t v = walk.verb;
    for (std::size_t i = first; i < last; ++v) {
      const RasterVerb verb = path.verbs[v];
      if (verb == RasterVerb::Close) {
        walk.current = walk.start;
        continue;
      }
      if (verb == RasterVerb::Move) {
        walk.start = walk.current = walk.next++;
        continue;
      }
      const std::uint32_t count = points_of(verb);
      const std::uint32_t next = walk.next;
      const std::uint32_t current = walk.current;
      const geom::Point start = device(current);
      double lo = start.y;
      double hi = lo;
      geom::Point at[3];
      for (std::uint32_t k = 0; k < count; ++k) {
        at[k] = device(next + k);
        lo = std::min(lo, at[k].y);
        hi = std::max(hi, at[k].y);
      }
      const geom::Point end = at[count - 1];
      bool bent = false;
      if (verb == RasterVerb::Line) {
        bent = surely_slanted(end - start);
      } else {
        // cairo fills a curve as a line only when all its points are one.
        for (std::uint32_t k = 0; k < count; ++k) bent |= surely_apart(at[k], end) || surely_apart(start, end);
      }
      slanted |= bent;
      // The rows each block of elements reaches; an element whose rows are
      // not numbers is never kept, and adds nothing.
      if (i % kBlock == 0) block = kNoRows;
      if (lo < block.lo) block.lo = lo;
      if (hi > block.hi) block.hi = hi;
      if ((i + 1) % kBlock == 0 || i + 1 == last) blocks_[i / kBlock] = block;
      Element& e = elements_[i];
      e.point = next;
      e.verb = verb;
      e.slanted = bent;
      walk.next = next + count;
      walk.current = walk.next - 1;
      ++i;
    }
    return slanted;
  }

  // The least and greatest rows the elements of a block of kBlock reach.
  static constexpr std::size_t kBlock = 64;
  // Elements worked out together on the pool.
  static constexpr std::size_t kChunk = 64 * kBlock;
  struct Block {
    double lo;
    double hi;
  };
  static constexpr Block kNoRows{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

  const RasterPath& path_;
  geom::Transform t_;
  Unset<Element> elements_;
  std::vector<Block> blocks_;
  std::vector<Subpath> subpaths_;
  bool cut_ = false;
};

struct CairoMask {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  explicit CairoMask(MaskRect& r) : CairoMask(r, 0, r.h) {}
  // Rows [first, first + h) of the rectangle.
  CairoMask(MaskRect& r, std::uint32_t first, std::uint32_t h) {
    surface = cairo_image_surface_create_for_data(r.data.get() + static_cast<std::size_t>(first) * r.stride,
                                                  CAIRO_FORMAT_A8, static_cast<int>(r.w), static_cast<int>(h),
                                                  r.stride);
    cr = cairo_create(surface);
  }
  ~CairoMask() {
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  }
  CairoMask(const CairoMask&) = delete;
  CairoMask& operator=(const CairoMask&) = delete;
};

// How far beyond the destination's left and right sides a path's coverage
// is worked out. The scan converter steps a pixel row whole or in sub-rows
// by whether an edge ends inside it, and cutting a path at the coverage's
// side ends edges where they cross it: a cut through a slanted or curved
// side changes the coverage along that row, out to the path's far side.
// Worked out as wide as the path (within this spare), a destination's rows
// come out the same wherever its own sides cut the path, as when an
// offscreen layer or a clip region is cut to the pixels a request needs.
// A cut along the rows (top and bottom) ends edges on a row's border and
// changes nothing.
constexpr double kCoverageSpare = 2048;

// Whether a cut at the coverage's sides leaves the coverage as it is: a
// path of lines that the transform keeps upright or level, whose cut ends
// only upright edges.
bool cut_leaves_coverage(const RasterPath& path, const geom::Transform& t) {
  if (t.b != 0 || t.c != 0) return false;
  std::size_t i = 0;
  double x = 0;
  double y = 0;
  for (RasterVerb verb : path.verbs) {
    if (verb == RasterVerb::Quad || verb == RasterVerb::Cubic) return false;
    if (verb == RasterVerb::Close) continue;
    const double px = path.points[i];
    const double py = path.points[i + 1];
    i += 2;
    if (verb == RasterVerb::Line && px != x && py != y) return false;
    x = px;
    y = py;
  }
  return true;
}

// Moves the bytes [skip_x, skip_x + w) of rows [skip_y, skip_y + h) to the
// front, rows then `w` wide: the part of the coverage within the
// destination.
void keep_part(MaskRect& rect, std::uint32_t skip_x, std::uint32_t w, std::uint32_t skip_y, std::uint32_t h) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(w));
  std::uint8_t* data = rect.data.get();
  for (std::uint32_t j = 0; j < h; ++j) {
    std::memmove(data + static_cast<std::size_t>(j) * stride,
                 data + (static_cast<std::size_t>(j) + skip_y) * rect.stride + skip_x, w);
  }
  rect.x += static_cast<std::int32_t>(skip_x);
  rect.y += static_cast<std::int32_t>(skip_y);
  rect.w = w;
  rect.h = h;
  rect.stride = stride;
}

// Scan converts into the rectangle band by band when banded (see
// band_height), each band through `draw(cr, x, y)` with (x, y) the
// destination pixel of the band's corner; in one go otherwise.
template <class Draw>
void scan_convert(MaskRect& rect, const CoverageBands* bands, Draw&& draw) {
  if (!bands) {
    CairoMask m(rect);
    draw(m.cr, rect.x, rect.y);
    return;
  }
  const double end = static_cast<double>(rect.y) + rect.h;
  for (double row = rect.y; row < end;) {
    const double next = std::min(bands->end_of(row), end);
    CairoMask m(rect, static_cast<std::uint32_t>(row - rect.y), static_cast<std::uint32_t>(next - row));
    draw(m.cr, rect.x, row);
    row = next;
  }
}

// The destination's columns [first, end) that a shape spanning [x0, x1)
// in device space reaches, and [left, right): as far beyond them as the
// shape goes, within the spare.
struct CoverageColumns {
  double first = 0;
  double end = 0;
  double left = 0;
  double right = 0;
};

std::optional<CoverageColumns> coverage_columns(double x0, double x1, std::uint32_t clip_w) {
  CoverageColumns c;
  c.first = std::max(std::floor(x0), 0.0);
  c.end = std::min(std::ceil(x1), static_cast<double>(clip_w));
  if (!(c.end > c.first)) return std::nullopt;
  c.left = std::max(std::floor(x0), -kCoverageSpare);
  c.right = std::min(std::ceil(x1), clip_w + kCoverageSpare);
  if (!(c.left < c.first || c.right > c.end)) {
    c.left = 0;
    c.right = clip_w;
  }
  return c;
}

// Cuts coverage worked out over [left, right) and whole bands of rows to
// the destination's columns and rows. device_rect chose the coverage's
// columns from the same box as `c`, so they hold [first, end) whole.
void keep_destination_part(MaskRect& rect, const CoverageColumns& c, std::uint32_t clip_h) {
  const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + rect.h, clip_h);
  if (rect.x == c.first && rect.w == c.end - c.first && top == rect.y &&
      bottom == rect.y + std::int64_t{rect.h})
    return;
  const auto skip = static_cast<std::uint32_t>(c.first - rect.x);
  keep_part(rect, skip, std::min(static_cast<std::uint32_t>(c.end - c.first), rect.w - skip),
            static_cast<std::uint32_t>(top - rect.y), static_cast<std::uint32_t>(bottom - top));
}

std::optional<MaskRect> fill_coverage(const RasterPath& path, FillRule rule, const geom::Transform& t,
                                      std::uint32_t clip_w, std::uint32_t clip_h, bool anti_alias) {
  if (!t.is_finite()) return std::nullopt;
  // The destination's columns the path reaches, and as far beyond them as
  // the path goes, within the spare.
  const geom::Bounds box = geom::transformed_rect_bounds(t, path.bounds);
  auto columns = coverage_columns(box.x0, box.x1, clip_w);
  if (!columns) return std::nullopt;
  const bool uncut = cut_leaves_coverage(path, t);
  if (uncut) {
    columns->left = 0;
    columns->right = clip_w;
  }
  const CoverageBands bands(box.y0, path.points.size() / 2);
  const std::pair<double, double> kept{columns->first, columns->end};
  auto rect = device_rect(box, 0, {columns->left, columns->right}, clip_h, uncut ? nullptr : &bands, &kept);
  if (!rect) return std::nullopt;
  auto fill = [&](cairo_t* cr, double ox, double oy, const BandCut* cut, const BandCut::Steps* planned) {
    cairo_set_antialias(cr, anti_alias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (cut) {
      cut->emit(cr, ox, oy, *planned);
    } else {
      emit_path(cr, path, [&](geom::Point p) {
        const geom::Point d = t.apply(p);
        return geom::Point{d.x - ox, d.y - oy};
      });
    }
    cairo_fill(cr);
  };
  if (uncut) {
    CairoMask m(*rect);
    fill(m.cr, rect->x, rect->y, nullptr, nullptr);
  } else {
    const double end = static_cast<double>(rect->y) + rect->h;
    std::optional<BandCut> cut;
    // A path of many points is cut for a single band too: cairo would read
    // every point of it for a few rows (a layer of 105 × 7 pixels of the
    // generated page fills 365,000 lines).
    const bool many_points = path.points.size() / 2 >= kCutPoints;
    if (!(plain_ways & PlainRaster::WholePathBands) && (many_points || bands.end_of(rect->y) < end))
      cut.emplace(path, t);
    if (cut && !cut->cuts()) cut.reset();
    // Rows [first, end) of each band.
    std::vector<std::pair<double, double>> rows;
    for (double row = rect->y; row < end;) {
      const double next = std::min(bands.end_of(row), end);
      rows.emplace_back(row, next);
      row = next;
    }
    // cairo holds the edges of each band it converts, about two hundred
    // bytes an element it reads, so the bands converted at once read at
    // most a quarter of the path's elements together, or kElementsInFlight
    // when that is more (a band of more on its own); a band planned waits
    // for the room. The eight bands of a stroke's outline of 6 million
    // elements (a polyline of 10^6 points) converted all at once took 910
    // to 980 bytes a point in all and 2.3 µs; so, 510 to 600 bytes and 3 to
    // 3.4 µs (a curved path alike: 700 against 500 bytes, 7.6 against 12
    // µs). A path of some hundred thousand lines across the picture, whose
    // bands read a third of it each, still converts most of its bands at
    // once.
    const std::size_t points = path.points.size() / 2;
    InFlight in_flight(std::max(kElementsInFlight, points / kInFlightShare));
    auto band = [&](const std::pair<double, double>& rows_of, BandCut::Steps& planned) {
      const auto [row, next] = rows_of;
      // A row beyond the band on each side, for the last bits of rounding.
      const BandCut::Plan plan = cut ? cut->plan(row - 1, next + 1, planned) : BandCut::Plan::Whole;
      if (plan == BandCut::Plan::Nothing) return;
      const InFlight::Held held(in_flight, plan == BandCut::Plan::Cut ? planned.steps.size() : points);
      CairoMask m(*rect, static_cast<std::uint32_t>(row - rect->y), static_cast<std::uint32_t>(next - row));
      fill(m.cr, rect->x, row, plan == BandCut::Plan::Cut ? &*cut : nullptr, &planned);
    };
    // Each band is scan converted on its own into its own rows, so bands
    // converted at once on the pool give the bytes of bands converted in
    // turn: a tall fill of many points (a long stroke's outline) is not
    // left to one thread while the others wait for it. cairo reads the
    // band's path once for each band and steps its rows.
    // A single band, or a small fill, runs on this thread (for_each_piece).
    auto bands_of = [&](std::size_t first, std::size_t last) {
      BandCut::Steps planned;
      for (std::size_t i = first; i < last; ++i) band(rows[i], planned);
    };
    if (plain_ways & PlainRaster::BandsInTurn) {
      bands_of(0, rows.size());
    } else {
      const std::size_t work = std::size_t{rect->w} * rect->h + points * rows.size();
      for_each_piece(rows.size(), work, 1, bands_of);
    }
  }
  keep_destination_part(*rect, *columns, clip_h);
  return rect;
}

void apply_clip(MaskRect& rect, const CoverageMask* clip) {
  if (!clip) return;
  for (std::uint32_t j = 0; j < rect.h; ++j) {
    std::uint8_t* row = rect.data.get() + static_cast<std::size_t>(j) * rect.stride;
    const std::uint8_t* c = clip->data.data() + (static_cast<std::size_t>(rect.y) + j) * clip->width + rect.x;
    for (std::uint32_t i = 0; i < rect.w; ++i) row[i] = mul255(row[i], c[i]);
  }
}

void scale_mask(MaskRect& rect, std::uint8_t alpha) {
  if (alpha == 255) return;
  const std::size_t bytes = static_cast<std::size_t>(rect.stride) * rect.h;
  for (std::size_t i = 0; i < bytes; ++i) rect.data[i] = mul255(rect.data[i], alpha);
}

pixman_color_t pixman_premultiplied(std::uint32_t rgba) {
  auto ch = [&](int shift) { return static_cast<std::uint16_t>(((rgba >> shift) & 0xff) * 257); };
  return {ch(0), ch(8), ch(16), ch(24)};
}

std::vector<pixman_gradient_stop_t> pixman_stops(const std::vector<ShaderStop>& stops) {
  std::vector<pixman_gradient_stop_t> out;
  out.reserve(stops.size());
  for (const ShaderStop& s : stops) {
    auto ch = [](float v) { return static_cast<std::uint16_t>(unit_byte(v) * 257); };
    out.push_back(
        {pixman_double_to_fixed(s.position), {ch(s.color.r), ch(s.color.g), ch(s.color.b), ch(s.color.a)}});
  }
  return out;
}

// A transformed source's place in pixman's 16.16 fixed point, worked out
// from an anchor that goes with the drawn shape (a whole pixel at its
// top-left on the destination) rather than from the destination's origin.
// The matrix is rounded to fixed point once, in the anchor's frame; moving
// to pixels counted from any other whole pixel adds whole multiples of the
// fixed-point steps, which is exact in integers. So a pixel's source point
// depends only on where it lies against the shape, and the same layer
// drawn whole, cut to a view tile, cut to the pixels it needs or into an
// offscreen at another offset gives every pixel the same source point (up
// to the rounding of the doubles of the shape's transform itself).
struct SourcePlacement {
  // pixman's matrix[row][column] in 16.16, from a pixel counted from the
  // anchor to source space: the steps per pixel and the anchor's point.
  std::int64_t step[2][2] = {};
  std::int64_t at_anchor[2] = {};
  std::int64_t anchor_x = 0;
  std::int64_t anchor_y = 0;

  // The source moved by whole 16.16 units: the picture drawn holds the
  // placed one's pixels from (x, y) on.
  void move_source(std::int64_t x, std::int64_t y) {
    at_anchor[0] -= x * pixman_fixed_1;
    at_anchor[1] -= y * pixman_fixed_1;
  }

  // pixman's transform for pixels counted from the destination's (x, y);
  // none when its translation leaves 16.16.
  std::optional<pixman_transform_t> from(std::int64_t x, std::int64_t y) const {
    pixman_transform_t t{};
    for (int r = 0; r < 2; ++r) {
      const std::int64_t v = at_anchor[r] + step[r][0] * (x - anchor_x) + step[r][1] * (y - anchor_y);
      if (v < std::numeric_limits<pixman_fixed_t>::min() || v > std::numeric_limits<pixman_fixed_t>::max())
        return std::nullopt;
      t.matrix[r][0] = static_cast<pixman_fixed_t>(step[r][0]);
      t.matrix[r][1] = static_cast<pixman_fixed_t>(step[r][1]);
      t.matrix[r][2] = static_cast<pixman_fixed_t>(v);
    }
    t.matrix[2][2] = pixman_fixed_1;
    return t;
  }
};

// The anchor of a shape whose pixels reach `reach` on the destination: the
// whole pixel at or before its top-left. The floor is taken a little past
// the corner, at a fraction no layout lands on, so that a corner on a
// whole pixel, whose doubles differ by a last bit between destinations,
// keeps one anchor. A shape reaching farther than the integer sums hold
// is placed from the destination's origin.
std::pair<double, double> anchor_of(const geom::Bounds& reach) {
  constexpr double kPast = 0.318309886183791;
  constexpr double kFarthest = 1e9;
  if (!(std::abs(reach.x0) < kFarthest) || !(std::abs(reach.y0) < kFarthest)) return {0, 0};
  return {std::floor(reach.x0 + kPast), std::floor(reach.y0 + kPast)};
}

// Where `to_device` (source space to destination pixels) followed by a
// uniform scale k places the source, for a shape whose pixels reach
// `reach`. The first scale under which the shape's pixels, with two to
// spare, stay well inside 16.16 is taken, so the choice goes with the
// shape too; when none does, the first whose matrix has a fixed-point
// form.
std::optional<SourcePlacement> source_placement(const geom::Transform& to_device, const geom::Bounds& reach,
                                                std::initializer_list<double> scales) {
  if (!geom::is_invertible(to_device)) return std::nullopt;
  const auto [nx, ny] = anchor_of(reach);
  // From pixels counted from the anchor to source space.
  const geom::Transform inverse =
      geom::affine_inverse(affine_mul(geom::Transform{1, 0, 0, 1, -nx, -ny}, to_device));
  constexpr double kLimit = 32000;
  std::optional<SourcePlacement> first;
  for (double k : scales) {
    pixman_f_transform ft{};
    ft.m[0][0] = inverse.a * k;
    ft.m[0][1] = inverse.c * k;
    ft.m[0][2] = inverse.e * k;
    ft.m[1][0] = inverse.b * k;
    ft.m[1][1] = inverse.d * k;
    ft.m[1][2] = inverse.f * k;
    ft.m[2][2] = 1;
    pixman_transform_t fixed;
    if (!pixman_transform_from_pixman_f_transform(&fixed, &ft)) continue;
    SourcePlacement p;
    for (int r = 0; r < 2; ++r) {
      p.step[r][0] = fixed.matrix[r][0];
      p.step[r][1] = fixed.matrix[r][1];
      p.at_anchor[r] = fixed.matrix[r][2];
    }
    p.anchor_x = static_cast<std::int64_t>(nx);
    p.anchor_y = static_cast<std::int64_t>(ny);
    if (!first) first = p;
    bool inside = true;
    for (const double y : {reach.y0 - 2 - ny, reach.y1 + 2 - ny}) {
      for (const double x : {reach.x0 - 2 - nx, reach.x1 + 2 - nx}) {
        const geom::Point q = inverse.apply({x, y});
        inside = inside && std::abs(q.x * k) <= kLimit && std::abs(q.y * k) <= kLimit;
      }
    }
    if (inside) return p;
  }
  return first;
}

ShaderColor stop_color_at(const std::vector<ShaderStop>& stops, double t) {
  if (stops.empty()) return {};
  if (t <= stops.front().position) return stops.front().color;
  if (t >= stops.back().position) return stops.back().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const ShaderStop& b = stops[i];
    if (t > b.position) continue;
    const ShaderStop& a = stops[i - 1];
    const double span = b.position - a.position;
    const float f = span > 0 ? static_cast<float>((t - a.position) / span) : 1.0f;
    return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
            a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
  }
  return stops.back().color;
}

// The sweep gradient's rows over the rectangle, counted from its corner;
// none where its transform cannot be inverted. Its points are worked out
// from the shape's anchor, as a placed source's are.
std::optional<ShaderRows> sweep_rows(const AngularShader& s, const geom::Transform& to_device,
                                     const MaskRect& rect, const geom::Bounds& reach) {
  if (!geom::is_invertible(to_device)) return std::nullopt;
  const auto [nx, ny] = anchor_of(reach);
  std::vector<std::uint32_t> table(ShaderRows::kSweepSteps + 1);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = premultiplied_rgba8(stop_color_at(s.stops, double(i) / ShaderRows::kSweepSteps));
  return ShaderRows::sweep(std::move(table),
                           geom::affine_inverse(affine_mul(geom::Transform{1, 0, 0, 1, -nx, -ny}, to_device)),
                           {0, 0, static_cast<std::int32_t>(rect.w), static_cast<std::int32_t>(rect.h)},
                           rect.x - static_cast<std::int64_t>(nx), rect.y - static_cast<std::int64_t>(ny));
}

// The sweep gradient over the whole rectangle, premultiplied.
std::unique_ptr<std::uint32_t[]> sweep_pixels(const AngularShader& s, const geom::Transform& to_device,
                                              const MaskRect& rect, const geom::Bounds& reach) {
  const std::size_t count = static_cast<std::size_t>(rect.w) * rect.h;
  const auto rows = sweep_rows(s, to_device, rect, reach);
  if (!rows) return zeroed_values<std::uint32_t>(count);
  // Every pixel is written below.
  auto out = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  for_each_row_piece(rect.w, rect.h, [&](std::size_t first, std::size_t last) {
    for (std::size_t j = first; j < last; ++j)
      rows->row(static_cast<std::int32_t>(j), 0, static_cast<std::int32_t>(rect.w), out.get() + j * rect.w);
  });
  return out;
}

PixmanImage bits_image(pixman_format_code_t format, std::uint32_t w, std::uint32_t h, void* data,
                       int stride) {
  return PixmanImage(pixman_image_create_bits(format, static_cast<int>(w), static_cast<int>(h),
                                              static_cast<std::uint32_t*>(data), stride));
}

PixmanImage buffer_image(const PixelBuffer& b) {
  return bits_image(PIXMAN_a8b8g8r8, b.width, b.height, const_cast<std::uint8_t*>(b.pixels.data()),
                    static_cast<int>(b.width * 4));
}

// The images of one composite: source, mask (none for none) and
// destination.
struct CompositeImages {
  PixmanImage source;
  PixmanImage mask;
  PixmanImage dest;
};

// Where a composite reads and writes: the source's and the mask's pixel
// under the destination's (dst_x, dst_y), and the size.
struct CompositeArea {
  std::int32_t src_x = 0;
  std::int32_t src_y = 0;
  std::int32_t mask_x = 0;
  std::int32_t mask_y = 0;
  std::int32_t dst_x = 0;
  std::int32_t dst_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// pixman_image_composite32 of x..x + width of a row band, or of each of
// those columns on its own: pixman's linear gradient steps along a row from
// the composite's first pixel with a rounding that depends on where that
// is, and one column at a time gives each pixel its own point's colour.
void composite_band(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask, pixman_image_t* dest,
                    const CompositeArea& area, std::int32_t x, std::int32_t y, std::uint32_t width,
                    std::uint32_t height, bool columns) {
  const std::uint32_t step = columns ? 1 : width;
  for (std::uint32_t i = 0; i < width; i += step) {
    const auto dx = x + static_cast<std::int32_t>(i);
    pixman_image_composite32(op, source, mask, dest, area.src_x + dx, area.src_y + y, area.mask_x + dx,
                             area.mask_y + y, area.dst_x + dx, area.dst_y + y, static_cast<int>(step),
                             static_cast<int>(height));
  }
}

// pixman_image_composite32 over the area, in pieces of whole rows on the
// thread pool. Pixman works one scanline at a time, and a scanline's
// result depends only on its own row (a transformed source is stepped
// from the row's first pixel, whose place each piece computes as the whole
// call does), so the pieces give the bytes of one call. Each piece makes
// its own images with `make`: an image sets itself up on first use, which
// two threads must not do at once.
template <class Make>
void composite_in_rows(pixman_op_t op, const Make& make, const CompositeArea& area, bool columns = false) {
  for_each_row_piece(area.width, area.height, [&](std::size_t first, std::size_t last) {
    const CompositeImages images = make();
    if (!images.source || !images.dest) return;
    composite_band(op, images.source.get(), images.mask.get(), images.dest.get(), area, 0,
                   static_cast<std::int32_t>(first), area.width, static_cast<std::uint32_t>(last - first), columns);
  });
}

bool hsl_op(RasterOp op) {
  return op == RasterOp::Hue || op == RasterOp::Saturation || op == RasterOp::Color || op == RasterOp::Luminosity;
}

// Whether a composite through a coverage mask leaves the pixels whose
// coverage is zero as they were. The paint is multiplied by the coverage
// before the operator; Source and Clear write those pixels anyway, and
// pixman's four HSL modes change some of them even under a clear source
// (FillPath tests every operator).
bool keeps_uncovered(RasterOp op) { return op != RasterOp::Source && op != RasterOp::Clear && !hsl_op(op); }

// Whether a fill may hand pixman its paint as a plain picture worked out
// only over the coverage. For these blend modes pixman composites a plain
// picture to other bytes than its own gradient or transformed picture of
// the same pixels (its own sources take another way through them), and
// the HSL modes' result under zero coverage depends on the paint there, so
// with them the paint stays pixman's, or the sweep's picture whole.
bool plain_picture_composites_alike(RasterOp op) {
  return op != RasterOp::ColorBurn && op != RasterOp::ColorDodge && op != RasterOp::SoftLight && !hsl_op(op);
}

std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first covered byte of a mask row and one past its last; (w, w) for a
// row without coverage.
std::pair<std::uint32_t, std::uint32_t> covered_span(const std::uint8_t* row, std::uint32_t w) {
  std::uint32_t a = 0;
  while (a + 8 <= w && load_word(row + a) == 0) a += 8;
  while (a < w && row[a] == 0) ++a;
  if (a == w) return {w, w};
  std::uint32_t b = w;
  while (b >= a + 8 && load_word(row + b - 8) == 0) b -= 8;
  while (row[b - 1] == 0) --b;
  return {a, b};
}

// Whether the blend of paint through coverage under `op` is worked out
// here, row by row, rather than by pixman's composite.
bool blends_here(RasterOp op) {
  return !(plain_ways & PlainRaster::LibraryBlends) && (op == RasterOp::SourceOver || blends_row_by_row(op));
}

// pixman's composite under `op` of n pixels of paint through coverage
// bytes, each first times `scale`, for an operator blends_here takes.
void blend_row_here(RasterOp op, const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest,
                    std::size_t n, std::uint8_t scale = 255, unsigned given = 0) {
  if (op == RasterOp::SourceOver) {
    over_through_coverage_fast(paint, coverage, dest, n, scale);
  } else {
    blend_through_coverage(op, paint, coverage, dest, n, scale, given);
  }
}

// How a fill's paint reaches the composite: a source of pixman's own made
// for each piece (whose pixel under the destination's (x, y) is
// (x + dx, y + dy)), or rows worked out by ShaderRows into a plain picture.
// Solid paint under an operator blended here is blended as a row of its
// one premultiplied colour instead of pixman's solid source.
template <class Make>
struct FillSource {
  const Make& make;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  // pixman's linear gradient, composited one column at a time.
  bool columns = false;
  const ShaderRows* rows = nullptr;
  std::optional<std::uint32_t> solid;
  // The paint's rows worked out ahead over the covered spans, blended here.
  const PreparedPaint* ready = nullptr;
};

// The fill's source through the coverage rectangle onto the destination,
// in pieces of whole rows on the thread pool and chunks of rows within a
// piece. Where the operator keeps uncovered pixels, each chunk is
// composited only over the box of its covered spans; worked-out rows and
// solid paint blended here are taken only over each row's covered span
// (elsewhere the coverage multiplies the paint to nothing, whatever it is).
template <class Make>
void composite_covered(RasterOp raster, const MaskRect& rect, PixelBuffer& dest, const FillSource<Make>& source) {
  const pixman_op_t op = pixman_op(raster);
  const bool skip_uncovered = keeps_uncovered(raster);
  const bool here = blends_here(raster);
  const bool solid = here && source.solid;
  const PreparedPaint* const ready = here ? source.ready : nullptr;
  // A chunk's worked-out paint stays in the cache from being written to
  // being composited.
  const std::uint32_t chunk = std::max<std::uint32_t>(1, (source.rows ? 16384 : 65536) / rect.w);
  for_each_row_piece(rect.w, rect.h, [&](std::size_t first, std::size_t last) {
    const PixmanImage mask = bits_image(PIXMAN_a8, rect.w, rect.h, rect.data.get(), rect.stride);
    const PixmanImage dst = buffer_image(dest);
    const bool ours = source.rows || solid || ready;
    const PixmanImage library = ours ? nullptr : source.make();
    if (!mask || !dst || (!ours && !library)) return;
    thread_local std::vector<std::uint32_t> paint;
    if (solid) paint.assign(rect.w, *source.solid);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(std::min<std::size_t>(chunk, last - first));
    const bool find_spans = skip_uncovered || ours;
    for (std::size_t y0 = first; y0 < last; y0 += chunk) {
      const std::size_t y1 = std::min<std::size_t>(last, y0 + chunk);
      std::uint32_t bx0 = 0, bx1 = rect.w;
      std::size_t by0 = y0, by1 = y1;
      if (find_spans) {
        std::uint32_t cx0 = rect.w, cx1 = 0;
        std::size_t cy0 = y1, cy1 = y0;
        for (std::size_t j = y0; j < y1; ++j) {
          const auto span = covered_span(rect.data.get() + j * rect.stride, rect.w);
          spans[j - y0] = span;
          if (span.first == span.second) continue;
          cx0 = std::min(cx0, span.first);
          cx1 = std::max(cx1, span.second);
          cy0 = std::min(cy0, j);
          cy1 = j + 1;
        }
        if (skip_uncovered) {
          if (cx0 >= cx1) continue;
          bx0 = cx0;
          bx1 = cx1;
          by0 = cy0;
          by1 = cy1;
        }
      }
      const std::uint32_t bw = bx1 - bx0;
      const auto bh = static_cast<std::uint32_t>(by1 - by0);
      const auto dest_x = static_cast<std::int32_t>(rect.x + bx0);
      const auto dest_y = static_cast<std::int32_t>(rect.y + by0);
      if (!ours) {
        composite_band(op, library.get(), mask.get(), dst.get(),
                       {rect.x + source.dx, rect.y + source.dy, 0, 0, rect.x, rect.y, rect.w, rect.h},
                       static_cast<std::int32_t>(bx0), static_cast<std::int32_t>(by0), bw, bh, source.columns);
        continue;
      }
      if (here) {
        // Blended here row by row, each over its covered span alone.
        for (std::size_t j = y0; j < y1; ++j) {
          const auto [a, b] = spans[j - y0];
          if (a >= b) continue;
          if (!solid && !ready) {
            if (paint.size() < b - a) paint.resize(b - a);
            source.rows->row(static_cast<std::int32_t>(j), static_cast<std::int32_t>(a),
                             static_cast<std::int32_t>(b), paint.data());
          }
          const std::uint32_t* from = ready ? ready->pixels.get() + ready->at[j] : paint.data();
          blend_row_here(
              raster, from, rect.data.get() + j * rect.stride + a,
              dest.pixels.data() + ((static_cast<std::size_t>(rect.y) + j) * dest.width + rect.x + a) * 4,
              b - a, 255, solid ? SolidPaint : 0u);
        }
        continue;
      }
      if (paint.size() < std::size_t{bw} * bh) paint.resize(std::size_t{bw} * bh);
      for (std::size_t j = by0; j < by1; ++j) {
        std::uint32_t* out = paint.data() + (j - by0) * bw;
        const std::uint32_t a = std::max(spans[j - y0].first, bx0);
        const std::uint32_t b = std::min(spans[j - y0].second, bx1);
        if (a >= b) {
          std::fill_n(out, bw, 0u);
          continue;
        }
        std::fill(out, out + (a - bx0), 0u);
        source.rows->row(static_cast<std::int32_t>(j), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                         out + (a - bx0));
        std::fill(out + (b - bx0), out + bw, 0u);
      }
      const PixmanImage picture = bits_image(PIXMAN_a8b8g8r8, bw, bh, paint.data(), static_cast<int>(bw * 4));
      if (!picture) continue;
      pixman_image_composite32(op, picture.get(), mask.get(), dst.get(), 0, 0, static_cast<std::int32_t>(bx0),
                               static_cast<std::int32_t>(by0), dest_x, dest_y, static_cast<int>(bw),
                               static_cast<int>(bh));
    }
  });
}

}  // namespace

RasterOp raster_op(doc::BlendMode mode) {
  using doc::BlendMode;
  switch (mode) {
    case BlendMode::PassThrough:
    case BlendMode::Normal:
    case BlendMode::PlusDarker:
      return RasterOp::SourceOver;
    case BlendMode::Darken:
      return RasterOp::Darken;
    case BlendMode::Multiply:
      return RasterOp::Multiply;
    case BlendMode::ColorBurn:
      return RasterOp::ColorBurn;
    case BlendMode::Lighten:
      return RasterOp::Lighten;
    case BlendMode::Screen:
      return RasterOp::Screen;
    case BlendMode::PlusLighter:
      return RasterOp::Plus;
    case BlendMode::ColorDodge:
      return RasterOp::ColorDodge;
    case BlendMode::Overlay:
      return RasterOp::Overlay;
    case BlendMode::SoftLight:
      return RasterOp::SoftLight;
    case BlendMode::HardLight:
      return RasterOp::HardLight;
    case BlendMode::Difference:
      return RasterOp::Difference;
    case BlendMode::Exclusion:
      return RasterOp::Exclusion;
    case BlendMode::Hue:
      return RasterOp::Hue;
    case BlendMode::Saturation:
      return RasterOp::Saturation;
    case BlendMode::Color:
      return RasterOp::Color;
    case BlendMode::Luminosity:
      return RasterOp::Luminosity;
  }
  return RasterOp::SourceOver;
}

std::uint32_t premultiplied_rgba8(ShaderColor c) {
  const std::uint32_t a = unit_byte(c.a);
  const std::uint32_t r = mul255(unit_byte(c.r), a);
  const std::uint32_t g = mul255(unit_byte(c.g), a);
  const std::uint32_t b = mul255(unit_byte(c.b), a);
  return r | (g << 8) | (b << 16) | (a << 24);
}

struct FillCoverage {
  std::optional<MaskRect> rect;
};

namespace {

thread_local const std::vector<PreparedCoverage>* coverage_given = nullptr;

// pixman's HSL modes leave one colour channel of the paint unmultiplied by
// the mask, and its sources skip the pixels the mask leaves out, so under
// zero coverage these modes write what the source's scanline last held
// there: bytes that depend on how the rows were split among threads and on
// stale memory. Those pixels keep the destination's bytes, as under no
// paint at all; the part of the buffer the rectangle covers is kept aside
// and put back where the coverage is zero.
class UncoveredKept {
 public:
  UncoveredKept(const MaskRect& rect, const PixelBuffer& buffer)
      : rect_(rect),
        x0_(std::clamp<std::int64_t>(rect.x, 0, buffer.width)),
        y0_(std::clamp<std::int64_t>(rect.y, 0, buffer.height)),
        x1_(std::clamp<std::int64_t>(std::int64_t{rect.x} + rect.w, 0, buffer.width)),
        y1_(std::clamp<std::int64_t>(std::int64_t{rect.y} + rect.h, 0, buffer.height)) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    const std::size_t row = static_cast<std::size_t>(x1_ - x0_) * 4;
    kept_.resize(row * static_cast<std::size_t>(y1_ - y0_));
    for (std::int64_t y = y0_; y < y1_; ++y)
      std::memcpy(kept_.data() + static_cast<std::size_t>(y - y0_) * row, pixel(buffer, x0_, y), row);
  }

  void put_back(PixelBuffer& buffer) const {
    if (kept_.empty()) return;
    const std::size_t row = static_cast<std::size_t>(x1_ - x0_) * 4;
    for (std::int64_t y = y0_; y < y1_; ++y) {
      const std::uint8_t* mask = rect_.data.get() + static_cast<std::size_t>(y - rect_.y) * rect_.stride;
      const std::uint8_t* from = kept_.data() + static_cast<std::size_t>(y - y0_) * row;
      std::uint8_t* to = pixel(buffer, x0_, y);
      for (std::int64_t x = x0_; x < x1_; ++x) {
        const auto i = static_cast<std::size_t>(x - x0_);
        if (mask[x - rect_.x] == 0) std::memcpy(to + i * 4, from + i * 4, 4);
      }
    }
  }

 private:
  static std::uint8_t* pixel(PixelBuffer& buffer, std::int64_t x, std::int64_t y) {
    return buffer.pixels.data() + (static_cast<std::size_t>(y) * buffer.width + static_cast<std::size_t>(x)) * 4;
  }
  static const std::uint8_t* pixel(const PixelBuffer& buffer, std::int64_t x, std::int64_t y) {
    return buffer.pixels.data() + (static_cast<std::size_t>(y) * buffer.width + static_cast<std::size_t>(x)) * 4;
  }

  const MaskRect& rect_;
  std::int64_t x0_, y0_, x1_, y1_;
  std::vector<std::uint8_t> kept_;
};

const PreparedCoverage* given_coverage(const RasterPath& path, FillRule rule,
                                       const geom::Transform& transform, std::uint32_t width,
                                       std::uint32_t height) {
  if (!coverage_given) return nullptr;
  for (const PreparedCoverage& c : *coverage_given) {
    if (c.path.bounds == path.bounds && c.rule == rule && c.transform == transform && c.width == width &&
        c.height == height &&
        (&c.path == &path || (c.path.verbs == path.verbs && c.path.points == path.points)))
      return &c;
  }
  return nullptr;
}

std::optional<MaskRect> copy_of(const std::optional<MaskRect>& rect) {
  if (!rect) return std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(rect->stride) * rect->h;
  MaskRect out{rect->x, rect->y, rect->w, rect->h, rect->stride, CoverageStore(bytes)};
  if (bytes > 0) std::memcpy(out.data.get(), rect->data.get(), bytes);
  return out;
}

// What a fill's paint is made of, worked out once for all the pieces of
// its composite: a gradient's stops for pixman, the sweep's picture, where
// the paint's source lies, and the rows worked out here where they are
// (not for `library`, nor where pixman composites a plain picture to other
// bytes). None where the fill draws nothing.
struct FillPaint {
  std::vector<pixman_gradient_stop_t> stops;
  std::unique_ptr<std::uint32_t[]> sweep;
  std::optional<pixman_transform_t> to_source;
  std::optional<ShaderRows> rows;
};

std::optional<FillPaint> fill_paint(const Shader& shader, const geom::Transform& transform,
                                    const MaskRect& rect, const geom::Bounds& path_bounds, RasterOp op,
                                    bool library) {
  FillPaint out;
  const bool own_rows = !library && plain_picture_composites_alike(op);
  // A transformed source is placed from the shape's anchor, in the
  // rectangle's own pixels.
  const SourceArea area{0, 0, static_cast<std::int32_t>(rect.w), static_cast<std::int32_t>(rect.h)};
  const geom::Bounds reach = geom::transformed_rect_bounds(transform, path_bounds);
  auto placed = [&](const geom::Transform& to_device, std::initializer_list<double> scales, std::int64_t source_x,
                    std::int64_t source_y) -> std::optional<pixman_transform_t> {
    auto placement = source_placement(to_device, reach, scales);
    if (!placement) return std::nullopt;
    placement->move_source(source_x, source_y);
    return placement->from(rect.x, rect.y);
  };
  // A colour of a gradient's table costs a small part of what pixman's own
  // source spends on a pixel, so the table pays while it holds up to a few
  // colours per pixel of the fill.
  const auto most_colours = 4 * static_cast<std::int64_t>(rect.w) * rect.h;
  if (const auto* linear = std::get_if<LinearShader>(&shader)) {
    if (linear->stops.empty()) return std::nullopt;
    out.stops = pixman_stops(linear->stops);
    out.to_source = placed(affine_mul(transform, linear->transform), {kGradientLength, 16, 1}, 0, 0);
    if (!out.to_source) return std::nullopt;
    if (own_rows) out.rows = ShaderRows::linear(out.stops, *out.to_source, area, most_colours);
  } else if (const auto* radial = std::get_if<RadialShader>(&shader)) {
    if (radial->stops.empty()) return std::nullopt;
    out.stops = pixman_stops(radial->stops);
    out.to_source = placed(affine_mul(transform, radial->transform), {kGradientLength, 16, 1}, 0, 0);
    if (!out.to_source) return std::nullopt;
    if (own_rows) out.rows = ShaderRows::radial(out.stops, *out.to_source, area, most_colours);
  } else if (const auto* angular = std::get_if<AngularShader>(&shader)) {
    if (angular->stops.empty()) return std::nullopt;
    // The sweep is ours either way, a plain picture to pixman, so it is
    // worked out only over the coverage under every mode but the HSL ones
    // (which change uncovered pixels by the paint there).
    const geom::Transform to_device = affine_mul(transform, angular->transform);
    if (!library && !hsl_op(op)) out.rows = sweep_rows(*angular, to_device, rect, reach);
    if (!out.rows) out.sweep = sweep_pixels(*angular, to_device, rect, reach);
  } else if (const auto* image = std::get_if<ImageShader>(&shader)) {
    if (!image->pixmap) return std::nullopt;
    out.to_source = placed(affine_mul(transform, image->transform), {1.0}, image->origin_x, image->origin_y);
    if (!out.to_source) return std::nullopt;
    if (own_rows)
      out.rows = ShaderRows::image(*image->pixmap, image->repeat, image->quality != Sampling::Nearest,
                                   *out.to_source, area);
  }
  return out;
}

// A fill through pixman's own sources over the whole coverage rectangle
// (`library`), or with gradients and pictures worked out here and only the
// covered pixels composited: the same bytes either way. Its coverage is
// the one given on this thread for it, if any.
void fill_path_by(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op,
                  FillRule rule, const geom::Transform& transform, const CoverageMask* clip, bool library) {
  const PreparedCoverage* prepared = given_coverage(path, rule, transform, buffer.width, buffer.height);
  const FillCoverage* given = prepared ? prepared->coverage.get() : nullptr;
  // Coverage given is blended through as it is unless this fill changes
  // it (a clip, a picture's opacity): other paints of the shape read it
  // after this one.
  const auto* picture = std::get_if<ImageShader>(&shader);
  const bool changes_coverage = clip || (picture && unit_byte(picture->opacity) != 255);
  std::optional<MaskRect> own;
  if (!given || changes_coverage)
    own = given ? copy_of(given->rect)
                : fill_coverage(path, rule, transform, buffer.width, buffer.height, true);
  const MaskRect* const shared = given && !changes_coverage && given->rect ? &*given->rect : nullptr;
  if (!own && !shared) return;
  if (own) apply_clip(*own, clip);
  const MaskRect* const rect = own ? &*own : shared;
  if (picture && picture->pixmap && own) scale_mask(*own, unit_byte(picture->opacity));
  std::optional<FillPaint> made = fill_paint(shader, transform, *rect, path.bounds, op, library);
  if (!made) return;
  const std::vector<pixman_gradient_stop_t>& stops = made->stops;
  const std::unique_ptr<std::uint32_t[]>& sweep = made->sweep;
  const std::optional<pixman_transform_t>& to_source = made->to_source;
  const std::optional<ShaderRows>& rows = made->rows;
  // Every source but solid paint is read in the rectangle's own pixels,
  // from its corner.
  const std::int32_t src_x = -rect->x;
  const std::int32_t src_y = -rect->y;
  auto make_source = [&]() -> PixmanImage {
    PixmanImage source;
    if (const auto* solid = std::get_if<SolidShader>(&shader)) {
      const pixman_color_t color = pixman_premultiplied(premultiplied_rgba8(solid->color));
      source.reset(pixman_image_create_solid_fill(&color));
    } else if (std::holds_alternative<LinearShader>(shader)) {
      const pixman_point_fixed_t p1{0, 0};
      const pixman_point_fixed_t p2{pixman_double_to_fixed(kGradientLength), 0};
      source.reset(pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size())));
      if (!source) return nullptr;
      pixman_image_set_transform(source.get(), &*to_source);
      pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    } else if (std::holds_alternative<RadialShader>(shader)) {
      const pixman_point_fixed_t centre{0, 0};
      source.reset(pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_double_to_fixed(kGradientLength),
                                                       stops.data(), static_cast<int>(stops.size())));
      if (!source) return nullptr;
      pixman_image_set_transform(source.get(), &*to_source);
      pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    } else if (std::holds_alternative<AngularShader>(shader)) {
      source = bits_image(PIXMAN_a8b8g8r8, rect->w, rect->h, sweep.get(), static_cast<int>(rect->w * 4));
    } else if (const auto* image = std::get_if<ImageShader>(&shader)) {
      source = buffer_image(*image->pixmap);
      if (!source) return nullptr;
      pixman_image_set_transform(source.get(), &*to_source);
      pixman_image_set_repeat(source.get(), image->repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
      pixman_image_set_filter(
          source.get(), image->quality == Sampling::Nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
          nullptr, 0);
    }
    return source;
  };
  // pixman's own linear gradient steps along a row from where the composite
  // starts; one column at a time it gives each pixel its own point's colour,
  // as ShaderRows does.
  const bool columns = !rows && std::holds_alternative<LinearShader>(shader);
  std::optional<std::uint32_t> solid;
  if (const auto* colour = std::get_if<SolidShader>(&shader)) solid = premultiplied_rgba8(colour->color);
  const std::optional<UncoveredKept> kept =
      hsl_op(op) ? std::optional<UncoveredKept>(std::in_place, *rect, buffer) : std::nullopt;
  if (library) {
    composite_in_rows(
        pixman_op(op),
        [&] {
          CompositeImages images{make_source(), bits_image(PIXMAN_a8, rect->w, rect->h, rect->data.get(), rect->stride),
                                 buffer_image(buffer)};
          if (!images.mask) images.source = nullptr;
          return images;
        },
        {rect->x + src_x, rect->y + src_y, 0, 0, rect->x, rect->y, rect->w, rect->h}, columns);
  } else {
    composite_covered(op, *rect, buffer,
                      FillSource<decltype(make_source)>{make_source, src_x, src_y, columns, rows ? &*rows : nullptr,
                                                        solid});
  }
  if (kept) kept->put_back(buffer);
}

}  // namespace

void fill_path(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op, FillRule rule,
               const geom::Transform& transform, const CoverageMask* clip) {
  fill_path_by(buffer, path, shader, op, rule, transform, clip, false);
}

void fill_path_by_library(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op,
                          FillRule rule, const geom::Transform& transform, const CoverageMask* clip) {
  fill_path_by(buffer, path, shader, op, rule, transform, clip, true);
}

PreparedCoverage prepare_coverage(RasterPath path, FillRule rule, const geom::Transform& transform,
                                  std::uint32_t width, std::uint32_t height) {
  auto coverage = std::make_shared<FillCoverage>();
  coverage->rect = fill_coverage(path, rule, transform, width, height, true);
  return {std::move(path), rule, transform, width, height, std::move(coverage), {}};
}

namespace {
// The pixels of paints' rows worked out ahead and not yet let go, on all
// threads: past kMostHeldPreparedPaint no more are kept, so that a picture
// with many large shapes waiting to be filled does not hold all their
// paints at once.
std::atomic<std::uint64_t> held_prepared_paint{0};
}  // namespace

std::uint64_t prepared_paint_held() { return held_prepared_paint.load(std::memory_order_relaxed); }

void prepare_paint(PreparedCoverage& coverage, const Shader& shader, RasterOp op, const PaintKey& key) {
  if (!coverage.coverage || !coverage.coverage->rect || !blends_here(op)) return;
  if (std::holds_alternative<SolidShader>(shader)) return;
  if (const auto* image = std::get_if<ImageShader>(&shader); image && unit_byte(image->opacity) != 255)
    return;
  const MaskRect& rect = *coverage.coverage->rect;
  if (std::uint64_t{rect.w} * rect.h > kMostPreparedPaint) return;
  const std::optional<FillPaint> made =
      fill_paint(shader, coverage.transform, rect, coverage.path.bounds, op, false);
  if (!made || !made->rows) return;
  // Each row's covered span, as the composite finds it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(rect.h);
  PreparedPaint out{key, op, nullptr, std::vector<std::size_t>(rect.h)};
  std::size_t total = 0;
  for (std::uint32_t j = 0; j < rect.h; ++j) {
    spans[j] = covered_span(rect.data.get() + std::size_t{j} * rect.stride, rect.w);
    out.at[j] = total;
    total += spans[j].second - spans[j].first;
  }
  const std::uint64_t held = std::max<std::size_t>(total, 1);
  if (held_prepared_paint.fetch_add(held, std::memory_order_relaxed) + held > kMostHeldPreparedPaint) {
    held_prepared_paint.fetch_sub(held, std::memory_order_relaxed);
    return;
  }
  // Without the memory the fill works its paint out itself.
  std::uint32_t* const pixels = new (std::nothrow) std::uint32_t[held];
  if (!pixels) {
    held_prepared_paint.fetch_sub(held, std::memory_order_relaxed);
    return;
  }
  out.pixels = std::shared_ptr<std::uint32_t[]>(pixels, [held](const std::uint32_t* p) {
    delete[] p;
    held_prepared_paint.fetch_sub(held, std::memory_order_relaxed);
  });
  const ShaderRows& rows = *made->rows;
  for_each_row_piece(rect.w, rect.h, [&](std::size_t first, std::size_t last) {
    for (std::size_t j = first; j < last; ++j) {
      const auto [a, b] = spans[j];
      if (a < b)
        rows.row(static_cast<std::int32_t>(j), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                 out.pixels.get() + out.at[j]);
    }
  });
  coverage.paints.push_back(std::move(out));
}

bool fill_prepared_paint(PixelBuffer& buffer, const RasterPath& path, FillRule rule,
                         const geom::Transform& transform, RasterOp op, const PaintKey& key) {
  const PreparedCoverage* given = given_coverage(path, rule, transform, buffer.width, buffer.height);
  if (!given || !given->coverage->rect || !blends_here(op)) return false;
  for (const PreparedPaint& paint : given->paints) {
    if (paint.key != key || paint.op != op) continue;
    const auto unused = [] { return PixmanImage(); };
    composite_covered(op, *given->coverage->rect, buffer,
                      FillSource<decltype(unused)>{unused, 0, 0, false, nullptr, std::nullopt, &paint});
    return true;
  }
  return false;
}

bool coverage_given_for(const RasterPath& path, FillRule rule, const geom::Transform& transform,
                        std::uint32_t width, std::uint32_t height) {
  return given_coverage(path, rule, transform, width, height) != nullptr;
}

void fill_kept_coverage(std::uint8_t byte) { CoverageStore::fill_kept(byte); }

void blend_through_coverage_by_library(RasterOp op, std::span<const std::uint32_t> paint,
                                       std::span<const std::uint8_t> coverage, std::span<std::uint8_t> dest,
                                       std::uint8_t scale, unsigned given) {
  const std::size_t n = std::min({paint.size(), coverage.size(), dest.size() / 4});
  if (n == 0) return;
  std::vector<std::uint32_t> source(paint.begin(), paint.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<std::uint32_t> mask((n + 3) / 4);
  auto* const bytes = reinterpret_cast<std::uint8_t*>(mask.data());
  for (std::size_t i = 0; i < n; ++i) bytes[i] = mul255(coverage[i], scale);
  const pixman_color_t colour = pixman_premultiplied(paint[0]);
  const pixman_color_t solid_mask{0, 0, 0, static_cast<std::uint16_t>(bytes[0] * 257)};
  const PixmanImage s = given & SolidPaint ? PixmanImage(pixman_image_create_solid_fill(&colour))
                                           : bits_image(PIXMAN_a8b8g8r8, static_cast<std::uint32_t>(n), 1,
                                                        source.data(), static_cast<int>(n * 4));
  const PixmanImage m = given & UniformCoverage ? PixmanImage(pixman_image_create_solid_fill(&solid_mask))
                                                : bits_image(PIXMAN_a8, static_cast<std::uint32_t>(n), 1, mask.data(),
                                                             static_cast<int>(mask.size() * 4));
  const PixmanImage d = bits_image(PIXMAN_a8b8g8r8, static_cast<std::uint32_t>(n), 1, dest.data(), static_cast<int>(n * 4));
  if (s && m && d) pixman_image_composite32(pixman_op(op), s.get(), m.get(), d.get(), 0, 0, 0, 0, 0, 0, static_cast<int>(n), 1);
}

void over_through_coverage(std::span<const std::uint32_t> paint, std::span<const std::uint8_t> coverage,
                           std::span<std::uint8_t> dest, bool by_library, std::uint8_t scale) {
  if (by_library) {
    blend_through_coverage_by_library(RasterOp::SourceOver, paint, coverage, dest, scale);
    return;
  }
  const std::size_t n = std::min({paint.size(), coverage.size(), dest.size() / 4});
  if (n > 0) over_through_coverage_fast(paint.data(), coverage.data(), dest.data(), n, scale);
}

PlainRaster::PlainRaster(unsigned ways) : outer_(std::exchange(plain_ways, plain_ways | ways)) {}
PlainRaster::~PlainRaster() { plain_ways = outer_; }

CoverageGiven::CoverageGiven(const std::vector<PreparedCoverage>* given)
    : outer_(std::exchange(coverage_given, given)) {}
CoverageGiven::~CoverageGiven() { coverage_given = outer_; }

void stroke_path_solid(PixelBuffer& buffer, const RasterPath& path, ShaderColor color, double width,
                       double miter_limit, const geom::Transform& transform) {
  if (!transform.is_finite() || !(width > 0) || !std::isfinite(width)) return;
  const double scale = std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
  const double grow = width * std::max(miter_limit, 1.0) *
                          std::max({std::abs(transform.a), std::abs(transform.b), std::abs(transform.c),
                                    std::abs(transform.d), scale}) +
                      1;
  // The stroke's outline is scan converted as a fill is: worked out as far
  // beyond the buffer's sides as it goes (within the spare), so that a
  // buffer cut to the pixels a request needs covers its pixels alike.
  const geom::Bounds box = geom::transformed_rect_bounds(transform, path.bounds);
  const auto columns = coverage_columns(box.x0 - grow, box.x1 + grow, buffer.width);
  if (!columns) return;
  const CoverageBands bands(box.y0 - grow, path.points.size() / 2);
  const std::pair<double, double> kept{columns->first, columns->end};
  auto rect = device_rect(box, grow, {columns->left, columns->right}, buffer.height, &bands, &kept);
  if (!rect) return;
  bool placed = true;
  scan_convert(*rect, &bands, [&](cairo_t* cr, double ox, double oy) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.e - ox,
                      transform.f - oy);
    cairo_set_matrix(cr, &matrix);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      placed = false;
      return;
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miter_limit);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    emit_path(cr, path, [](geom::Point p) { return p; });
    cairo_stroke(cr);
  });
  if (!placed) return;
  keep_destination_part(*rect, *columns, buffer.height);
  if (rect->w == 0 || rect->h == 0) return;
  if (blends_here(RasterOp::SourceOver)) {
    // A row of the one colour over each row's covered span, as a fill of
    // solid paint is blended.
    const auto unused = [] { return PixmanImage(); };
    composite_covered(RasterOp::SourceOver, *rect, buffer,
                      FillSource<decltype(unused)>{unused, 0, 0, false, nullptr, premultiplied_rgba8(color)});
    return;
  }
  const pixman_color_t c = pixman_premultiplied(premultiplied_rgba8(color));
  composite_in_rows(
      PIXMAN_OP_OVER,
      [&] {
        CompositeImages images{PixmanImage(pixman_image_create_solid_fill(&c)),
                               bits_image(PIXMAN_a8, rect->w, rect->h, rect->data.get(), rect->stride),
                               buffer_image(buffer)};
        if (!images.mask) images.source = nullptr;
        return images;
      },
      {0, 0, 0, 0, rect->x, rect->y, rect->w, rect->h});
}

std::optional<CoverageMask> path_mask(std::uint32_t width, std::uint32_t height, const RasterPath& path,
                                      FillRule rule, const geom::Transform& transform, bool anti_alias) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth) return std::nullopt;
  CoverageMask out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 0)};
  auto rect = fill_coverage(path, rule, transform, width, height, anti_alias);
  if (!rect) return out;
  for (std::uint32_t j = 0; j < rect->h; ++j) {
    std::copy_n(rect->data.get() + static_cast<std::size_t>(j) * rect->stride, rect->w,
                out.data.data() + (static_cast<std::size_t>(rect->y) + j) * width + rect->x);
  }
  return out;
}

CoverageMask alpha_mask(const PixelBuffer& buffer) {
  CoverageMask out{buffer.width, buffer.height,
                   std::vector<std::uint8_t>(std::size_t{buffer.width} * buffer.height)};
  for_each_row_piece(buffer.width, buffer.height, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first * buffer.width; i < last * buffer.width; ++i) out.data[i] = buffer.pixels[i * 4 + 3];
  });
  return out;
}

CoverageMask luminance_mask(const PixelBuffer& buffer) {
  CoverageMask out{buffer.width, buffer.height,
                   std::vector<std::uint8_t>(std::size_t{buffer.width} * buffer.height)};
  for (std::size_t i = 0; i < out.data.size(); ++i) {
    const std::uint8_t* p = &buffer.pixels[i * 4];
    if (p[3] == 0) continue;
    // Premultiplied channels divided by alpha, weighted, times alpha again:
    // the weights apply to the premultiplied values directly.
    const double luma = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    out.data[i] = static_cast<std::uint8_t>(std::clamp(std::lround(luma), 0L, static_cast<long>(p[3])));
  }
  return out;
}

void draw_pixmap(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& image, float opacity,
                 RasterOp op, const CoverageMask* mask) {
  if (x >= dest.width || y >= dest.height || x + image.width <= 0 || y + image.height <= 0) return;
  const std::uint8_t alpha = unit_byte(std::isfinite(opacity) ? opacity : 0.0f);
  if (alpha == 0 && op != RasterOp::Source && op != RasterOp::Clear) return;
  const bool image_mask = mask && mask->width == image.width && mask->height == image.height;
  // The part of the image that lands in the destination: pixman would clip
  // to it too, and the rows are split over that part only.
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + image.width, dest.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + image.height, dest.height);
  const auto sx = static_cast<std::int32_t>(x0 - x);
  const auto sy = static_cast<std::int32_t>(y0 - y);
  if (blends_here(op)) {
    // pixman's composite through the mask, the opacity or neither is the
    // one blend through coverage, here row by row; the mask is scaled by
    // the opacity as it is read.
    const auto w = static_cast<std::size_t>(x1 - x0);
    for_each_row_piece(w, static_cast<std::size_t>(y1 - y0), [&](std::size_t first, std::size_t last) {
      thread_local std::vector<std::uint8_t> uniform;
      if (!image_mask) uniform.assign(w, alpha);
      for (std::size_t j = first; j < last; ++j) {
        const std::size_t row = static_cast<std::size_t>(sy) + j;
        blend_row_here(
            op, reinterpret_cast<const std::uint32_t*>(image.pixels.data() + (row * image.width + sx) * 4),
            image_mask ? mask->data.data() + row * image.width + sx : uniform.data(),
            dest.pixels.data() + ((static_cast<std::size_t>(y0) + j) * dest.width + x0) * 4, w,
            image_mask ? alpha : std::uint8_t{255}, image_mask ? 0u : UniformCoverage);
      }
    });
    return;
  }
  // pixman's way: the mask scaled by the opacity into a copy first.
  std::vector<std::uint8_t> scaled;
  int mask_stride = 0;
  if (image_mask) {
    mask_stride = static_cast<int>((image.width + 3) / 4 * 4);
    scaled.resize(static_cast<std::size_t>(mask_stride) * image.height);
    for_each_row_piece(image.width, image.height, [&](std::size_t first, std::size_t last) {
      for (std::size_t j = first; j < last; ++j) {
        std::uint8_t* row = scaled.data() + j * mask_stride;
        const std::uint8_t* m = mask->data.data() + j * image.width;
        for (std::uint32_t i = 0; i < image.width; ++i) row[i] = mul255(m[i], alpha);
        std::fill(row + image.width, row + mask_stride, std::uint8_t{0});
      }
    });
  }
  const pixman_color_t solid{0, 0, 0, static_cast<std::uint16_t>(alpha * 257)};
  composite_in_rows(
      pixman_op(op),
      [&] {
        CompositeImages images{buffer_image(image), nullptr, buffer_image(dest)};
        if (image_mask) {
          images.mask = bits_image(PIXMAN_a8, image.width, image.height, scaled.data(), mask_stride);
        } else if (alpha != 255) {
          images.mask.reset(pixman_image_create_solid_fill(&solid));
        }
        return images;
      },
      // A solid mask has no grid; an image mask lies on the image's.
      {sx, sy, sx, sy, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
       static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)});
}

void composite_layer(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& layer,
                     float opacity, doc::BlendMode blend) {
  if (blend == doc::BlendMode::PlusDarker) {
    blend_plus_darker(dest, x, y, layer, opacity);
    return;
  }
  draw_pixmap(dest, x, y, layer, std::clamp(std::isfinite(opacity) ? opacity : 0.0f, 0.0f, 1.0f),
              raster_op(blend));
}

void blend_plus_darker(PixelBuffer& dest, std::int64_t x, std::int64_t y, const PixelBuffer& layer,
                       float opacity) {
  const double o = std::isfinite(opacity) ? std::clamp(static_cast<double>(opacity), 0.0, 1.0) : 0.0;
  auto store = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  for_each_row_piece(layer.width, layer.height, [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      const std::int64_t dy = y + j;
      if (dy < 0 || dy >= dest.height) continue;
      for (std::uint32_t i = 0; i < layer.width; ++i) {
        const std::int64_t dx = x + i;
        if (dx < 0 || dx >= dest.width) continue;
        const std::uint8_t* s = layer.at(i, j);
        std::uint8_t* d = dest.row(static_cast<std::uint32_t>(dy)) + dx * 4;
        const double sa = s[3] / 255.0 * o;
        if (sa <= 0) continue;
        const double da = d[3] / 255.0;
        for (int c = 0; c < 3; ++c) {
          const double sc = s[c] / 255.0 * o;
          const double dc = d[c] / 255.0;
          d[c] = store(std::max(dc * sa + sc * da - sa * da, 0.0) + sc * (1 - da) + dc * (1 - sa));
        }
        d[3] = store(std::max(sa + da - sa * da, 0.0));
      }
    }
  });
}

std::optional<PixelBuffer> crop_pixels(const PixelBuffer& buffer, std::int64_t x, std::int64_t y,
                                       std::uint32_t width, std::uint32_t height) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + width, buffer.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + height, buffer.height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  // Every row is copied over whole.
  auto out = take_offscreen_for_overwrite(static_cast<std::uint64_t>(x1 - x0), static_cast<std::uint64_t>(y1 - y0));
  if (!out) return std::nullopt;
  for_each_moved_row_piece(out->width, out->height, [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      std::copy_n(buffer.at(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0 + j)), out->width * 4,
                  out->row(j));
    }
  });
  return out;
}

void copy_pixels_masked(PixelBuffer& buffer, std::int64_t x, std::int64_t y, const PixelBuffer& region,
                        const CoverageMask* mask) {
  // The columns of the region inside the buffer.
  const std::int64_t i0 = std::clamp<std::int64_t>(-x, 0, region.width);
  const std::int64_t i1 = std::clamp<std::int64_t>(std::int64_t{buffer.width} - x, i0, region.width);
  if (i1 <= i0) return;
  const auto rows = [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      const std::int64_t dy = y + j;
      if (dy < 0 || dy >= buffer.height) continue;
      const std::uint8_t* s = region.at(static_cast<std::uint32_t>(i0), j);
      std::uint8_t* d = buffer.row(static_cast<std::uint32_t>(dy)) + (x + i0) * 4;
      if (!mask) {
        std::copy_n(s, static_cast<std::size_t>(i1 - i0) * 4, d);
        continue;
      }
      const std::uint8_t* m = mask->data.data() + static_cast<std::size_t>(j) * mask->width;
      for (std::int64_t i = i0; i < i1; ++i, s += 4, d += 4) {
        const std::uint32_t c = m[i];
        if (c == 0) continue;
        if (c == 255) {
          std::copy_n(s, 4, d);
          continue;
        }
        for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>((d[k] * (255 - c) + s[k] * c + 127) / 255);
      }
    }
  };
  if (mask)
    for_each_row_piece(region.width, region.height, rows);
  else
    for_each_moved_row_piece(region.width, region.height, rows);
}

}  // namespace sketvane::render
