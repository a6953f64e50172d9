// The glass's shape: its mask, distance field and normals, worked out
// once for a layer and shared by the rendering of every pixel.
#include "render/backdrop.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "doc/tree/geometry.hpp"
#include "render/backdrop_view_p.hpp"
#include "render/distance_field_p.hpp"
#include "render/effects.hpp"
#include "render/field_smoothing_p.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"

namespace sketvane::render {

// The pixels of a width × height layer the shape may cover, under the
// layer's transform: a curve lies within the hull of its points, and a
// pixel the outline does not reach has no coverage; two pixels more on
// each side, within the layer. The whole layer where a point is not
// finite; its top-left pixel alone where the shape covers none.
PixelRect shown_pixels(const RenderPath& shape, const geom::Transform& transform, std::uint32_t width,
                       std::uint32_t height) {
  const PixelRect whole{0, 0, width, height};
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = x0;
  double x1 = -x0;
  double y1 = -x0;
  auto take = [&](geom::Point p) {
    const geom::Point d = transform.apply(p);
    x0 = std::min(x0, d.x);
    y0 = std::min(y0, d.y);
    x1 = std::max(x1, d.x);
    y1 = std::max(y1, d.y);
    return std::isfinite(d.x) && std::isfinite(d.y);
  };
  bool finite = true;
  for (const geom::PathEl& element : shape.path.elements) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, geom::MoveTo> || std::is_same_v<E, geom::LineTo>) {
            finite = take(e.p) && finite;
          } else if constexpr (std::is_same_v<E, geom::QuadTo>) {
            finite = take(e.c) && take(e.p) && finite;
          } else if constexpr (std::is_same_v<E, geom::CurveTo>) {
            finite = take(e.c1) && take(e.c2) && take(e.p) && finite;
          }
        },
        element);
  }
  if (!finite) return whole;
  const PixelRect corner{0, 0, 1, 1};
  if (!(x0 <= x1 && y0 <= y1)) return corner;
  auto side = [](double v, std::uint32_t end) {
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(end)));
  };
  const PixelRect out{side(std::floor(x0) - 2, width), side(std::floor(y0) - 2, height),
                      side(std::ceil(x1) + 2, width), side(std::ceil(y1) + 2, height)};
  return out.x0 < out.x1 && out.y0 < out.y1 ? out : corner;
}

namespace {

// The start of glass_shape: the shape's mask over the field with q pixels
// more on each side, and where the layer lies in it.
struct GlassMask {
  PixelBuffer mask;
  std::uint32_t q = 0;
  std::uint64_t fx = 0;
  std::uint64_t fy = 0;
  // The radius of the normals' smoothing.
  std::uint32_t t = 0;
  // The layer's pixels the shape may cover.
  PixelRect shown;
};

std::optional<GlassMask> glass_mask(const doc::Glass& settings, const RenderPath& shape, std::uint32_t width,
                                    std::uint32_t height, const geom::Transform& transform, double zoom,
                                    const std::optional<PixelRect>& field) {
  const doc::Glass glass = settings.sanitized();
  const double g = glass_depth(glass, zoom);
  // The field's rectangle in layer pixels, and where the layer lies in it.
  const PixelRect around = field ? *field : PixelRect{0, 0, width, height};
  if (!(around.x0 <= 0 && around.y0 <= 0 && around.x1 >= std::int64_t{width} && around.y1 >= std::int64_t{height}))
    return std::nullopt;
  const std::uint64_t fx = static_cast<std::uint64_t>(-around.x0);
  const std::uint64_t fy = static_cast<std::uint64_t>(-around.y0);
  const std::uint32_t q = static_cast<std::uint32_t>(std::ceil(g)) + 2;
  const std::uint64_t mw = static_cast<std::uint64_t>(around.x1 - around.x0) + 2 * q;
  const std::uint64_t mh = static_cast<std::uint64_t>(around.y1 - around.y0) + 2 * q;
  if (mw > UINT32_MAX || mh > UINT32_MAX) return std::nullopt;
  if (width == 0 || height == 0 || around.x1 - around.x0 >= std::int64_t{kMaxRasterWidth}) return std::nullopt;
  auto mask = render_shape_mask(std::span<const RenderPath>(&shape, 1), 0,
                                moved(static_cast<double>(q + fx), static_cast<double>(q + fy), transform),
                                static_cast<std::uint32_t>(mw), static_cast<std::uint32_t>(mh));
  if (!mask) return std::nullopt;
  const auto t = static_cast<std::uint32_t>(std::clamp(g * 0.1, 1.0, 8.0));
  return GlassMask{std::move(*mask), q, fx, fy, t, {0, 0, width, height}};
}

// Row y of the inward normal before its smoothing: the gradient of the
// distance across the row (x_row) and down the columns (y_row), from the
// rows above, at and below it; 0 on the field's edges.
void gradient_row(const float* above, const float* here, const float* below, std::size_t y, std::uint32_t w,
                  std::uint32_t h, float* x_row, float* y_row) {
  if (w < 3 || h < 3 || y == 0 || y + 1 == h) {
    std::fill_n(x_row, w, 0.0f);
    std::fill_n(y_row, w, 0.0f);
    return;
  }
  x_row[0] = y_row[0] = x_row[w - 1] = y_row[w - 1] = 0.0f;
  for (std::uint32_t x = 1; x + 1 < w; ++x) {
    x_row[x] = 0.5f * (here[x + 1] - here[x - 1]);
    y_row[x] = 0.5f * (below[x] - above[x]);
  }
}

// glass_shape's fields over the rectangle [x0, x1) × [y0, y1) of the mask
// alone, as if it were the whole field: its distances are the whole
// field's there (each row's transform runs over the mask's whole width,
// and each run down the columns over their whole height), while its
// normals are taken only from inside it, and are the whole field's only
// where their smoothing reads nothing beyond it.
GlassShape glass_fields(GlassMask made, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  const PixelBuffer& mask = made.mask;
  const std::uint32_t W = mask.width;
  const std::uint32_t w = x1 - x0;
  const std::uint32_t h = y1 - y0;
  const std::size_t cells = std::size_t{w} * h;
  const auto runs = column_runs(mask, y0, y1);
  FloatField distance{w, h, FloatField::Values(cells)};
  // The inward normal: the smoothed gradient of the distance. A piece of
  // rows works out its rows of the distance field, the row on either side
  // of them too (on its own, as its neighbours do: the same values), and
  // from them the gradient of its rows, and runs the first smoothing along
  // them, all at once; pieces of at least 32 rows work out few rows twice.
  auto gx = field_store<float>(cells);
  auto gy = field_store<float>(cells);
  const std::uint32_t t = made.t;
  const float divisor = static_cast<float>(2 * t + 1);
  // A row's transform runs over the mask's width.
  const std::size_t work = std::size_t{h} * W + cells * 2;
  for_each_piece(h, work, 32, [&](std::size_t first, std::size_t last) {
    DistanceScratch scratch;
    float* const values = distance.values.data();
    auto distances = [&](std::size_t y, float* out) { distance_row(runs.get() + y * W, out, W, x0, w, scratch); };
    for (std::size_t y = first; y < last; ++y) distances(y, values + y * w);
    // The rows just outside the piece, where a row of it reads them.
    std::vector<float> outside(std::size_t{w} * 2);
    float* const before = outside.data();
    float* const after = before + w;
    const bool inner = w >= 3 && h >= 3;
    if (inner && first > 0) distances(first - 1, before);
    if (inner && last < h) distances(last, after);
    auto row_at = [&](std::size_t y) -> const float* {
      if (y + 1 == first) return before;
      if (y == last) return after;
      return values + y * w;
    };
    SmoothingLine line;
    std::vector<float*> rows;
    for (std::size_t y = first; y < last; ++y) {
      float* x_row = gx.get() + y * w;
      float* y_row = gy.get() + y * w;
      if (y > 0 && y + 1 < h)
        gradient_row(row_at(y - 1), values + y * w, row_at(y + 1), y, w, h, x_row, y_row);
      else
        gradient_row(nullptr, nullptr, nullptr, y, w, h, x_row, y_row);
      rows.push_back(x_row);
      rows.push_back(y_row);
    }
    smooth_rows(rows, w, t, divisor, line.get());
  });
  float* const both[] = {gx.get(), gy.get()};
  smooth_columns(both, w, h, t);
  box_smooth(both, w, h, t);
  return GlassShape{std::move(made.mask), std::move(distance), std::move(gx), std::move(gy), made.q, made.fx,
                    made.fy, x0, y0, made.shown};
}

}  // namespace

std::optional<GlassShape> glass_shape(const doc::Glass& settings, const RenderPath& shape, std::uint32_t width,
                                      std::uint32_t height, const geom::Transform& transform, double zoom,
                                      const std::optional<PixelRect>& field) {
  auto made = glass_mask(settings, shape, width, height, transform, zoom, field);
  if (!made) return std::nullopt;
  const std::uint32_t W = made->mask.width;
  const std::uint32_t H = made->mask.height;
  return glass_fields(std::move(*made), 0, 0, W, H);
}

std::optional<GlassShape> glass_shape_of_layer(const doc::Glass& settings, const RenderPath& shape,
                                               std::uint32_t width, std::uint32_t height,
                                               const geom::Transform& transform, double zoom,
                                               const std::optional<PixelRect>& field) {
  auto made = glass_mask(settings, shape, width, height, transform, zoom, field);
  if (!made) return std::nullopt;
  made->shown = shown_pixels(shape, transform, width, height);
  // Only the pixels of the layer the shape may cover read the fields. The
  // normal at such a pixel is its two smoothings' mean of the gradient
  // within 2t of it, and the gradient reads the distance a pixel on either
  // side: the fields reach 2t + 1 around those pixels, where the gradient
  // on their edge (taken as 0) is read by none of them, and each smoothing
  // there reads only what the whole field's does. Where they meet the
  // mask's edge, they end where its fields end.
  const PixelRect& shown = made->shown;
  const std::int64_t reach = 2 * std::int64_t{made->t} + 1;
  const auto left = static_cast<std::int64_t>(made->q + made->fx);
  const auto top = static_cast<std::int64_t>(made->q + made->fy);
  const std::int64_t W = made->mask.width;
  const std::int64_t H = made->mask.height;
  auto within = [](std::int64_t v, std::int64_t end) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, end)); };
  const std::uint32_t x0 = within(left + shown.x0 - reach, W);
  const std::uint32_t y0 = within(top + shown.y0 - reach, H);
  const std::uint32_t x1 = std::max(x0, within(left + shown.x1 + reach, W));
  const std::uint32_t y1 = std::max(y0, within(top + shown.y1 + reach, H));
  return glass_fields(std::move(*made), x0, y0, x1, y1);
}

std::optional<GlassShape> glass_shape_by_steps(const doc::Glass& settings, const RenderPath& shape,
                                               std::uint32_t width, std::uint32_t height,
                                               const geom::Transform& transform, double zoom,
                                               const std::optional<PixelRect>& field) {
  auto made = glass_mask(settings, shape, width, height, transform, zoom, field);
  if (!made) return std::nullopt;
  FloatField distance = distance_field_by_envelopes(made->mask);
  const std::uint32_t W = distance.width;
  const std::uint32_t H = distance.height;
  const std::size_t cells = distance.values.size();
  auto gx = field_store<float>(cells);
  auto gy = field_store<float>(cells);
  const float* values = distance.values.data();
  for (std::uint32_t y = 0; y < H; ++y) {
    const bool inner = y > 0 && y + 1 < H;
    gradient_row(inner ? values + (y - 1) * std::size_t{W} : nullptr, values + y * std::size_t{W},
                 inner ? values + (y + 1) * std::size_t{W} : nullptr, y, W, H, gx.get() + y * std::size_t{W},
                 gy.get() + y * std::size_t{W});
  }
  float* const both[] = {gx.get(), gy.get()};
  box_smooth(both, W, H, made->t);
  box_smooth(both, W, H, made->t);
  return GlassShape{std::move(made->mask), std::move(distance), std::move(gx), std::move(gy), made->q, made->fx,
                    made->fy, 0, 0, made->shown};
}

}  // namespace sketvane::render
