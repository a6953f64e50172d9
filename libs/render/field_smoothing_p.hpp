#pragma once
// Private to render: the box smoothing of the glass's fields, along the
// rows in vector lanes (smooth_rows, held to smooth_row on each row) and
// down the columns.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/backdrop.hpp"

namespace sketvane::render {

// smooth_rows's scratch, kept on each thread from one piece to the next:
// growing a fresh one clears as many values as the rows it lays side by
// side, only for them to be overwritten. A piece smooths its rows without
// waiting on the pool, so no other piece takes it up meanwhile.
class SmoothingLine {
 public:
  SmoothingLine() : line_(kept()) {}
  SmoothingLine(const SmoothingLine&) = delete;
  SmoothingLine& operator=(const SmoothingLine&) = delete;
  // A wide field's scratch is let go.
  ~SmoothingLine() {
    if (line_.capacity() > kKeptValues) line_ = {};
  }
  std::vector<float>& get() { return line_; }

 private:
  static constexpr std::size_t kKeptValues = std::size_t{1} << 18;
  static std::vector<float>& kept() {
    thread_local std::vector<float> line;
    return line;
  }
  std::vector<float>& line_;
};

// The vertical half of box_smooth: down the columns of each field.
void smooth_columns(std::span<float* const> fields, std::uint32_t w, std::uint32_t h, std::uint32_t t);

// Separable box filter of radius t on each of the fields (w × h values
// each), horizontal then vertical: the sum of the values inside the image
// divided by 2t + 1.
void box_smooth(std::span<float* const> fields, std::uint32_t w, std::uint32_t h, std::uint32_t t);

}  // namespace sketvane::render
