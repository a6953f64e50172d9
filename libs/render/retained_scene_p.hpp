#pragma once
// Private to render: the rectangle arithmetic of the retained scene, apart
// so that its rules can be tested on their own.
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/bounds.hpp"

namespace sketvane::render::retained_detail {

// Buffer pixels [x0, x1) × [y0, y1).
struct DeviceRect {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;

  std::int64_t area() const { return std::max<std::int64_t>(x1 - x0, 0) * std::max<std::int64_t>(y1 - y0, 0); }
  friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

DeviceRect united(const DeviceRect& a, const DeviceRect& b);

// The page-space box as whole device pixels at the zoom, one pixel wider on
// every side; none when a coordinate is not finite or reaches 10^15.
std::optional<DeviceRect> device_rect(const geom::Bounds& page_box, double zoom);

// Clamps every rectangle to (0, 0, width, height) and drops the empty ones.
void clamp_rects(std::vector<DeviceRect>& rects, std::int64_t width, std::int64_t height);

// Widens every stale rectangle over each noise rectangle that overlaps it
// (and is not already inside it), in at most four passes.
void spread_over_noise(std::vector<DeviceRect>& stale, const std::vector<DeviceRect>& noise);

// Joins rectangles whose union is no larger than their areas together;
// more than eight left become their bounding rectangle.
void merge_stale_rects(std::vector<DeviceRect>& rects);

}  // namespace sketvane::render::retained_detail
