#pragma once
// Private to render: fill_path as pixman alone would draw it, every paint
// through pixman's own source over the whole coverage rectangle. The
// renderer's fill must give these bytes; tests hold it to them. And the
// coverage of a fill worked out ahead, for fill_path to blend through.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/raster.hpp"

namespace sketvane::render {

// The coverage fill_path works out for a path, a rule and a transform into
// a buffer of width × height, worked out on any thread ahead of the fill.
struct FillCoverage;

// Which paint of a shape a fill blends: the paint itself (its address
// stands for it) and the size of the layer it paints.
struct PaintKey {
  const void* paint = nullptr;
  double width = 0;
  double height = 0;
  bool operator==(const PaintKey&) const = default;
};

// A paint's rows worked out ahead over the covered pixels of a coverage
// prepared ahead (prepare_paint), blended by fill_prepared_paint instead
// of working the paint out while the fill waits: row j's covered span
// (from its first covered byte to one past its last) starts at
// pixels[at[j]].
struct PreparedPaint {
  PaintKey key;
  RasterOp op = RasterOp::SourceOver;
  std::shared_ptr<std::uint32_t[]> pixels;
  std::vector<std::size_t> at;
};

struct PreparedCoverage {
  RasterPath path;
  FillRule rule = FillRule::NonZero;
  geom::Transform transform;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const FillCoverage> coverage;
  std::vector<PreparedPaint> paints;
};
PreparedCoverage prepare_coverage(RasterPath path, FillRule rule, const geom::Transform& transform,
                                  std::uint32_t width, std::uint32_t height);

// The rows of `shader` under `op` over the covered pixels of `coverage`,
// worked out into it for the paint `key`, the bytes fill_path's own rows
// would give them: when fill_path works the paint's rows out here and
// blends them row by row, and the fill does not change the coverage (a
// picture's opacity); otherwise nothing is kept and the fill works its
// paint out as it comes. At most kMostPreparedPaint pixels (8 MiB) are
// kept for a paint, and none that would take the pixels held on all
// threads (prepared_paint_held) past kMostHeldPreparedPaint (64 MiB; the
// generated page's view holds up to 15 million pixels at once).
inline constexpr std::uint64_t kMostPreparedPaint = std::uint64_t{1} << 21;
inline constexpr std::uint64_t kMostHeldPreparedPaint = std::uint64_t{1} << 24;
void prepare_paint(PreparedCoverage& coverage, const Shader& shader, RasterOp op, const PaintKey& key);
std::uint64_t prepared_paint_held();

// Blends the rows prepared for `key` under `op` through the coverage given
// on this thread for the path, rule, transform and buffer size, as
// fill_path would fill the paint: false, having done nothing, where none
// are given.
bool fill_prepared_paint(PixelBuffer& buffer, const RasterPath& path, FillRule rule,
                         const geom::Transform& transform, RasterOp op, const PaintKey& key);

// Whether coverage is given on this thread (CoverageGiven) for the very
// path, rule, transform and buffer size.
bool coverage_given_for(const RasterPath& path, FillRule rule, const geom::Transform& transform,
                        std::uint32_t width, std::uint32_t height);

// While one lives, fill_path on its thread blends through the coverage
// prepared for the very path, rule, transform and buffer size, if any,
// instead of working it out.
class CoverageGiven {
 public:
  explicit CoverageGiven(const std::vector<PreparedCoverage>* given);
  ~CoverageGiven();
  CoverageGiven(const CoverageGiven&) = delete;
  CoverageGiven& operator=(const CoverageGiven&) = delete;

 private:
  const std::vector<PreparedCoverage>* outer_;
};

// Sets every byte of the coverage store that this thread keeps for its
// next fill, for tests: no coverage read may depend on what it held.
void fill_kept_coverage(std::uint8_t byte);

// pixman's OVER of premultiplied paint through its coverage bytes, each
// first times `scale` (an opacity, as mul255 rounds), onto the
// destination's pixels (four bytes each), as fills blend worked-out paint
// and pictures are drawn: worked out here, or by pixman itself through a
// scaled copy of the coverage (`by_library`), the plain way the fills' own
// blend is held to.
void over_through_coverage(std::span<const std::uint32_t> paint, std::span<const std::uint8_t> coverage,
                           std::span<std::uint8_t> dest, bool by_library, std::uint8_t scale = 255);

// pixman's composite of one row under any operator, paint through the
// coverage bytes each first times `scale`: the plain way the blends of
// blend_through_coverage are held to. With `given` (RowGiven) pixman is
// given the first paint pixel as a solid colour, or the first coverage
// byte times `scale` as a solid mask, for the whole row.
void blend_through_coverage_by_library(RasterOp op, std::span<const std::uint32_t> paint,
                                       std::span<const std::uint8_t> coverage, std::span<std::uint8_t> dest,
                                       std::uint8_t scale = 255, unsigned given = 0);

// While one lives, the rasteriser on its thread takes the plain ways
// named, which its own ways are held to: cairo given the whole path for
// every band of rows a fill is scan converted in, instead of the path cut
// to the band; the blends of source-over and of the operators
// blend_through_coverage takes (fills of worked-out paint, pictures and
// layers drawn, solid strokes) through pixman's composite instead of the
// blends here; a fill's bands scan converted one after another on this
// thread instead of at once on the pool.
class PlainRaster {
 public:
  enum Way : unsigned { WholePathBands = 1, LibraryBlends = 2, BandsInTurn = 4 };
  explicit PlainRaster(unsigned ways);
  ~PlainRaster();
  PlainRaster(const PlainRaster&) = delete;
  PlainRaster& operator=(const PlainRaster&) = delete;

 private:
  unsigned outer_;
};

// While one lives, the bands of a fill on its thread that are scan
// converted at once hold at most `edges` edges of the path together (a band
// holding more is let in alone), instead of the share of a long path they
// may hold: a small path then waits for room as a long one does. A band's
// edges are the lines and curves it gives cairo, each curve counted as the
// lines it flattens to within the band's rows. It notes the most that two
// or more bands of one fill held together.
class InFlightLimit {
 public:
  explicit InFlightLimit(std::size_t edges);
  ~InFlightLimit();
  InFlightLimit(const InFlightLimit&) = delete;
  InFlightLimit& operator=(const InFlightLimit&) = delete;

  std::size_t edges() const { return edges_; }
  // The most edges two or more bands of one fill held together since.
  std::size_t most_together() const { return most_together_; }
  void note_together(std::size_t held) { most_together_ = held > most_together_ ? held : most_together_; }

 private:
  std::size_t edges_;
  std::size_t most_together_ = 0;
  InFlightLimit* outer_;
};

void fill_path_by_library(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op,
                          FillRule rule, const geom::Transform& transform, const CoverageMask* clip = nullptr);

}  // namespace sketvane::render
