// A fill's paint made ready: gradient stops, sources placed from the shape's anchor, the sweep gradient.
#include <pixman.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bounds.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_composite_p.hpp"
#include "render/shader_rows_p.hpp"

namespace sketvane::render::raster_detail {
namespace {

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

// Whether a fill may hand pixman its paint as a plain picture worked out
// only over the coverage. For these blend modes pixman composites a plain
// picture to other bytes than its own gradient or transformed picture of
// the same pixels (its own sources take another way through them), and
// the HSL modes' result under zero coverage depends on the paint there, so
// with them the paint stays pixman's, or the sweep's picture whole.
bool plain_picture_composites_alike(RasterOp op) {
  return op != RasterOp::ColorBurn && op != RasterOp::ColorDodge && op != RasterOp::SoftLight && !hsl_op(op);
}

}  // namespace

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

}  // namespace sketvane::render::raster_detail
