// Coverage rectangles cut to the destination, and the masks made of paths and of buffers.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "render/parallel_rows_p.hpp"
#include "render/raster_coverage_p.hpp"
#include "render/raster_p.hpp"

namespace sketvane::render {
namespace raster_detail {

std::optional<MaskRect> device_rect(const geom::Bounds& box, double grow, std::pair<double, double> sides,
                                    std::uint32_t clip_h, const CoverageBands* bands,
                                    const std::pair<double, double>* kept) {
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

thread_local constinit unsigned plain_ways = 0;

namespace {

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

}  // namespace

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

}  // namespace raster_detail

using namespace raster_detail;

void fill_kept_coverage(std::uint8_t byte) { CoverageStore::fill_kept(byte); }

PlainRaster::PlainRaster(unsigned ways) : outer_(std::exchange(plain_ways, plain_ways | ways)) {}
PlainRaster::~PlainRaster() { plain_ways = outer_; }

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

}  // namespace sketvane::render
