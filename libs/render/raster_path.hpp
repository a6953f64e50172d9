#pragma once
// Paths in the rasteriser's own 32-bit form.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "pathops/variable_stroke.hpp"

namespace sketvane::render {

enum class RasterVerb : std::uint8_t { Move, Line, Quad, Cubic, Close };

struct RasterPath {
  std::vector<RasterVerb> verbs;
  // x, y pairs: one for a move or line, two for a quadratic, three for a cubic.
  std::vector<float> points;
  // The box of every point, control points included.
  geom::Bounds bounds;
};

// Every element in order with coordinates as 32-bit floats; a close that
// directly follows a close is dropped. None for a path without any segment
// or with bounds that are not finite.
std::optional<RasterPath> to_raster_path(const geom::BezierPath& path);

// The box of a path's points as 32-bit floats, whether they are all finite
// and whether any element is a segment.
struct RasterExtent {
  float x0 = std::numeric_limits<float>::infinity();
  float y0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity();
  float y1 = -std::numeric_limits<float>::infinity();
  bool finite = true;
  bool segment = false;

  // As plain comparisons: a point that is not finite refuses the whole
  // path, so no bound is ever taken from one.
  void add(float x, float y) {
    x0 = x < x0 ? x : x0;
    y0 = y < y0 ? y : y0;
    x1 = x > x1 ? x : x1;
    y1 = y > y1 ? y : y1;
    finite &= std::isfinite(x) && std::isfinite(y);
  }
  void add(const RasterExtent& part) {
    x0 = part.x0 < x0 ? part.x0 : x0;
    y0 = part.y0 < y0 ? part.y0 : y0;
    x1 = part.x1 > x1 ? part.x1 : x1;
    y1 = part.y1 > y1 ? part.y1 : y1;
    finite &= part.finite;
    segment |= part.segment;
  }
};

// An outline handed over piece by piece (pathops::OutlineSink) written as
// the path to_raster_path makes of the outline held whole: a ring as a
// move, a line to each further point and a close. A stroke's outline of
// millions of elements is then never held as path elements, seven times
// the bytes of its raster form.
class RasterPathWriter final : public pathops::OutlineSink {
 public:
  void ring_part(std::span<const geom::Point> points, bool last) override;
  void path(const geom::BezierPath& piece) override;
  void expect_points(std::size_t points) override;
  // The path written, as to_raster_path gives it.
  std::optional<RasterPath> take() &&;

 private:
  void add(geom::Point p);
  void verb(RasterVerb v);

  RasterPath out_;
  RasterExtent extent_;
  // A ring has begun (its move written) and is not closed yet.
  bool open_ = false;
  // The last element given was a close: a close after it gives no verb.
  bool after_close_ = false;
};

}  // namespace sketvane::render
