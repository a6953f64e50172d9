#pragma once
// Private to the rasteriser: coverage sampled on a grid within each pixel, for paths whose edges cross most rows.
#include <cstdint>
#include <vector>

#include "geom/point.hpp"
#include "render/raster.hpp"

namespace sketvane::render::raster_detail {

// A scan converter that never sorts edges: a pixel's coverage is the share
// of kSamples × kSamples points within it that the path's winding covers
// (non-zero, or odd). On each row of sample points, every edge crossing it
// adds its sense at the first point right of the crossing, and one sweep
// along the row sums the winding. Its cost is the rows of samples each edge
// crosses and the picture's samples, however the edges cross one another:
// cairo keeps each row's edges sorted, and a path of lines between random
// points of the picture (each crossing a share of all the others) cost it
// time that grew faster than its lines. A pixel that edges of both senses
// cross is covered where the winding is, not where their areas add up: an
// accumulation of signed areas cancels there and left dark specks.
// Points are rounded to 1/256 pixel and everything after is exact integer
// arithmetic from each edge's own ends, so an edge covers the same samples
// wherever the rows and columns converted begin.
class SampledCoverage {
 public:
  // Samples across and down a pixel.
  static constexpr std::int64_t kSamples = 16;

  // Coverage w columns wide.
  explicit SampledCoverage(std::uint32_t w);

  // Drops the edges taken and takes rows [0, rows) for the path that
  // follows, with room for about `edges` edges crossing them.
  void start(std::uint32_t rows, std::size_t edges = 0);

  void move_to(geom::Point p);
  void line_to(geom::Point p);
  void curve_to(geom::Point c1, geom::Point c2, geom::Point p);
  // Closes the subpath; the point it goes on from.
  geom::Point close();
  geom::Point current() const { return current_; }

  // Writes the coverage (0–255) of the started rows into `rows`, `stride`
  // bytes apart, w bytes a row, and lets go of the edges.
  void write(std::uint8_t* rows, int stride, FillRule rule);

  // What converting rows works in, kept for the next rows a thread converts.
  struct Rows {
    std::vector<std::uint32_t> live;
    std::vector<std::int16_t> narrow;
    std::vector<std::int32_t> wide;
    std::vector<std::uint16_t> count;
  };
  // Puts the edges taken in the order of the rows they start in: once,
  // after the path and before write_rows.
  void prepare();
  // Writes the coverage of the started rows [first, first + count) as
  // write does, row `first` at `rows`: the same bytes as write gives those
  // rows. Threads may convert rows at once, each with its own `work`, and
  // no edge is taken while they do.
  void write_rows(std::uint32_t first, std::uint32_t count, std::uint8_t* rows, int stride, FillRule rule,
                  Rows& work) const;

 private:
  // An edge crossing sample rows [j, end) of the rows started, and where it
  // crosses the next: at the row's y, x = x1 + floor((y - y1) dx / dy) of
  // its ends in 1/256 pixels (within the reach, so 32 bits hold them),
  // walked down the rows (the same x as each worked out on its own).
  // Stored, `den` is dy with the edge's sense (+1 downwards) as its sign:
  // 28 bytes instead of 32, for the millions of crossings of a path of
  // lines across the picture. A crossing being walked holds dy itself
  // (`walked`).
  struct Crossing {
    std::int32_t x;
    std::int32_t rem;
    std::int32_t step_rem;
    std::int32_t den;
    std::int32_t step;
    std::int32_t j;
    std::int32_t end;
    std::int32_t sense() const { return den > 0 ? 1 : -1; }
    Crossing walked() const {
      Crossing c = *this;
      c.den = den > 0 ? den : -den;
      return c;
    }
    // Without a branch: whether the remainder carries follows the edge's
    // slope, which for edges at every angle no prediction follows.
    void next() {
      rem += step_rem;
      const std::int32_t carry = rem >= den;
      x += step + carry;
      rem -= den & -carry;
    }
    // Where it crosses sample row `to` (j or below): next taken to - j
    // times at once.
    void walk_to(std::int32_t to) {
      const std::int64_t k = to - j;
      const std::int64_t r = rem + k * step_rem;
      x = static_cast<std::int32_t>(x + k * step + r / den);
      rem = static_cast<std::int32_t>(r % den);
      j = to;
    }
  };
  static_assert(sizeof(Crossing) == 28, "crossings are packed");
  // write_rows, the samples' winding steps held as Step.
  template <class Step>
  void write_with(std::vector<Step>& steps, std::uint32_t first, std::uint32_t count, std::uint8_t* rows,
                  int stride, FillRule rule, Rows& work, std::size_t grid) const;
  void edge(geom::Point a, geom::Point b);
  void fixed_edge(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

  std::uint32_t w_;
  std::uint32_t rows_ = 0;
  std::vector<Crossing> crossings_;
  // The crossings starting in each pixel row, counted from the second;
  // once prepared, where each row's begin (and past the last, their count).
  std::vector<std::uint32_t> starts_;
  // What write works in, kept for the next rows.
  Rows own_;
  geom::Point current_{};
  geom::Point start_{};
};

}  // namespace sketvane::render::raster_detail
