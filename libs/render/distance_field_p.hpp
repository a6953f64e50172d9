#pragma once
// Private to render: the distance field of a glass's shape, from the runs
// of pixels inside it down each column and the lower envelope of their
// parabolas along each row, and the stores fields are kept in. The glass
// works out the rows it needs through these; distance_field (and, as the
// plain reference it is held to, distance_field_by_envelopes) the whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/backdrop.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// A column's run of pixels inside the shape (alpha at least 128) ending at
// a pixel, counted from the nearest pixel outside above it (or below it,
// going up).
using Run = std::uint32_t;

// Each pixel's run of rows first … last − 1 of the mask, the nearer of the
// runs from above and from below (the squared distance to the nearest
// pixel outside down its column, as a root); every value is written.
FieldStore<Run> column_runs(const PixelBuffer& mask, std::size_t first, std::size_t last);
FieldStore<Run> column_runs(const PixelBuffer& mask);

// What a thread needs to work out rows of the field along the rows.
struct DistanceScratch {
  std::vector<double> squares;
  std::vector<double> out;
  std::vector<std::size_t> v;
  std::vector<double> z;
  RunEnvelope envelope;
};

// One row of the pass along the rows: the row's runs down the columns as
// squared distances (far for a column without a pixel outside) through the
// transform along the row, then the square root less half a pixel, of the
// `count` columns from `from` on into `values`. Those columns are 0 where
// none of them holds a pixel inside the shape, as the transform gives it.
void distance_row(const Run* runs, float* values, std::size_t w, std::size_t from, std::size_t count,
                  DistanceScratch& scratch);
void distance_row(const Run* runs, float* values, std::size_t w, DistanceScratch& scratch);

}  // namespace sketvane::render
