#pragma once
// Private to the rasteriser: coverage rectangles, their stores, bands and columns, paths given to cairo.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster.hpp"

namespace sketvane::render::raster_detail {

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
inline constexpr std::size_t kCutPoints = 4096;

inline double band_height(std::size_t points) {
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
                                    const std::pair<double, double>* kept = nullptr);

// The tolerance cairo flattens curves to, in device pixels.
inline constexpr double kFlatness = 0.1;

// The lines a uniform subdivision of the cubic takes to stay within
// kFlatness of it (not a number where its points are not).
inline double flattened_lines(geom::Point p0, geom::Point p1, geom::Point p2, geom::Point p3) {
  const geom::Point d1{p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y};
  const geom::Point d2{p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y};
  const double bend = std::sqrt(std::max(d1.x * d1.x + d1.y * d1.y, d2.x * d2.x + d2.y * d2.y));
  return std::ceil(std::sqrt(0.75 * bend / kFlatness));
}

// The control points of the cubic cairo takes for a quadratic from
// `current`.
inline std::array<geom::Point, 2> quad_controls(geom::Point current, geom::Point c, geom::Point p) {
  return {geom::Point{current.x + 2.0 / 3.0 * (c.x - current.x), current.y + 2.0 / 3.0 * (c.y - current.y)},
          geom::Point{p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)}};
}

// What a path is emitted into: cairo's path, or another scan converter's
// (CellCoverage), each with move_to, line_to, curve_to, close (returning
// the point the path goes on from) and current.
struct CairoSink {
  cairo_t* cr;
  void move_to(geom::Point p) const { cairo_move_to(cr, p.x, p.y); }
  void line_to(geom::Point p) const { cairo_line_to(cr, p.x, p.y); }
  void curve_to(geom::Point c1, geom::Point c2, geom::Point p) const {
    cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
  }
  geom::Point close() const {
    cairo_close_path(cr);
    return current();
  }
  // cairo's own point, rounded to its fixed point.
  geom::Point current() const {
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    return {x, y};
  }
};

// A quadratic from `current` as the cubic cairo takes.
template <class Sink>
void quad_to(Sink& sink, geom::Point current, geom::Point c, geom::Point p) {
  const auto [c1, c2] = quad_controls(current, c, p);
  sink.curve_to(c1, c2, p);
}

// Emits the path into the sink, each point through `map`.
template <class Sink, class Map>
void emit_path(Sink& sink, const RasterPath& path, Map&& map) {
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
        sink.move_to(current);
        break;
      case RasterVerb::Line:
        current = next();
        sink.line_to(current);
        break;
      case RasterVerb::Quad: {
        const geom::Point c = next();
        const geom::Point p = next();
        quad_to(sink, current, c, p);
        current = p;
        break;
      }
      case RasterVerb::Cubic: {
        const geom::Point c1 = next();
        const geom::Point c2 = next();
        current = next();
        sink.curve_to(c1, c2, current);
        break;
      }
      case RasterVerb::Close:
        current = sink.close();
        break;
    }
  }
}

// The plain ways (PlainRaster) the rasteriser takes on this thread.
extern thread_local constinit unsigned plain_ways;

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

std::optional<CoverageColumns> coverage_columns(double x0, double x1, std::uint32_t clip_w);

// Cuts coverage worked out over [left, right) and whole bands of rows to
// the destination's columns and rows. device_rect chose the coverage's
// columns from the same box as `c`, so they hold [first, end) whole.
void keep_destination_part(MaskRect& rect, const CoverageColumns& c, std::uint32_t clip_h);

// The coverage of the path filled under the rule and the transform into a
// destination of clip_w × clip_h, cut to the destination's pixels it
// reaches; none where it reaches none.
std::optional<MaskRect> fill_coverage(const RasterPath& path, FillRule rule, const geom::Transform& t,
                                      std::uint32_t clip_w, std::uint32_t clip_h, bool anti_alias);

}  // namespace sketvane::render::raster_detail
