#include "render/shader_rows_p.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/parallel_rows_p.hpp"

namespace sketvane::render {
namespace {

constexpr std::int64_t kFixedOne = 1 << 16;
// Source coordinates stay four pixels inside pixman's 32-bit fixed point:
// more than its own margins (half a pixel for bilinear samples, the
// sample's width, a few fixed-point units for rounding), and neither the
// stepping along a row nor the squares of the radial gradient wrap around.
constexpr double kCoordinateLimit = static_cast<double>((std::int64_t{1} << 31) - (std::int64_t{1} << 18));
// The gradient's length in 16.16 fixed point: 2^24.
constexpr std::int64_t kFixedLength = static_cast<std::int64_t>(kGradientLength) << 16;
static_assert(kFixedLength == std::int64_t{1} << 24);

// One coordinate of a sampled picture along a row: the 16.16 position,
// stepped per pixel, and the whole pixel it lands in, repeated or clamped.
struct Axis {
  std::int64_t value = 0;
  std::int64_t step = 0;
  std::int64_t size = 1;  // pixels
  bool repeat = false;

  // Repeated coordinates are kept inside one tile, where a step is one
  // addition and at most one subtraction.
  void start() {
    if (!repeat) return;
    const std::int64_t span = size * kFixedOne;
    value %= span;
    if (value < 0) value += span;
    step %= span;
    if (step < 0) step += span;
  }
  void advance() {
    value += step;
    if (repeat && value >= size * kFixedOne) value -= size * kFixedOne;
  }
  std::int64_t pixel() const {
    const std::int64_t p = value >> 16;
    return repeat ? p : std::clamp<std::int64_t>(p, 0, size - 1);
  }
  // The pixel after pixel() along this axis.
  std::int64_t next_pixel() const {
    const std::int64_t p = (value >> 16) + 1;
    if (repeat) return p == size ? 0 : p;
    return std::clamp<std::int64_t>(p, 0, size - 1);
  }
};

// pixman's bilinear blend with 7-bit weights, two channels per 64-bit lane
// so that no product spills into its neighbour.
std::uint32_t bilinear(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, std::uint32_t distx,
                       std::uint32_t disty) {
  // 8-bit weights, their four products summing to 65536.
  const std::uint64_t dx = distx << 1;
  const std::uint64_t dy = disty << 1;
  const std::uint64_t wxy = dx * dy;
  const std::uint64_t wx = dx * (256 - dy);
  const std::uint64_t wy = (256 - dx) * dy;
  const std::uint64_t w = (256 - dx) * (256 - dy);
  auto even = [](std::uint32_t p) { return std::uint64_t{p & 0xff} | std::uint64_t{p & 0xff0000} << 16; };
  auto odd = [](std::uint32_t p) { return std::uint64_t{p >> 8 & 0xff} | std::uint64_t{p >> 8 & 0xff0000} << 16; };
  const std::uint64_t e = even(tl) * w + even(tr) * wx + even(bl) * wy + even(br) * wxy;
  const std::uint64_t o = odd(tl) * w + odd(tr) * wx + odd(bl) * wy + odd(br) * wxy;
  return static_cast<std::uint32_t>((e >> 16 & 0xff) | (o >> 8 & 0xff00) | (e >> 32 & 0xff0000) |
                                    (o >> 24 & 0xff000000));
}

}  // namespace

std::optional<ShaderRows> ShaderRows::prepared(Kind kind, const pixman_transform_t& transform,
                                               const SourceArea& area) {
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return std::nullopt;
  // Only affine transforms, which step exactly along a row.
  if (transform.matrix[2][0] != 0 || transform.matrix[2][1] != 0 || transform.matrix[2][2] != kFixedOne)
    return std::nullopt;
  ShaderRows rows;
  rows.kind_ = kind;
  rows.transform_ = transform;
  rows.start_x_ = area.x0;
  // pixman composites nothing at all when the source space under the
  // destination rectangle, grown by a pixel each way, leaves its 16.16
  // fixed point, and it steps 32-bit coordinates along a row. Rows are
  // worked out here only where the whole area, and so any piece of it,
  // stays well inside: elsewhere pixman's own source decides.
  const auto& m = transform.matrix;
  for (const double y : {area.y0 - 1.0, area.y1 + 1.0}) {
    for (const double x : {area.x0 - 1.0, area.x1 + 1.0}) {
      const double sx = m[0][0] * x + m[0][1] * y + m[0][2];
      const double sy = m[1][0] * x + m[1][1] * y + m[1][2];
      if (!(std::abs(sx) <= kCoordinateLimit) || !(std::abs(sy) <= kCoordinateLimit)) return std::nullopt;
    }
  }
  return rows;
}

std::optional<ShaderRows> ShaderRows::gradient(Kind kind, const std::vector<pixman_gradient_stop_t>& stops,
                                               const pixman_transform_t& transform, const SourceArea& area,
                                               std::int64_t most_colours) {
  if (stops.empty()) return std::nullopt;
  auto rows = prepared(kind, transform, area);
  if (!rows) return std::nullopt;
  // The positions the area reaches. A linear position is a sum of a term
  // of the row and one of the column, each monotonic, and a radial one the
  // distance from the centre, largest at a corner; the smallest radial one
  // is taken as 0, as if the centre were inside.
  std::int64_t lo = std::numeric_limits<std::int64_t>::max();
  std::int64_t hi = std::numeric_limits<std::int64_t>::min();
  for (const std::int32_t y : {area.y0, area.y1 - 1}) {
    for (const std::int32_t x : {area.x0, area.x1 - 1}) {
      const std::int64_t p = rows->position(x, y);
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
  }
  if (kind == Kind::Radial) lo = 0;
  // Before the first stop and from the last one on the colour is that of
  // the end stop: positions are clamped to one past either end.
  const std::int64_t first = std::int64_t{stops.front().x} - 1;
  const std::int64_t last = stops.back().x;
  lo = std::clamp(lo, first, last);
  hi = std::clamp(hi, first, last);
  const std::int64_t count = hi - lo + 1;
  if (count > most_colours) return std::nullopt;
  rows->lowest_ = lo;
  rows->table_ = colour_table(stops, lo, count);
  if (rows->table_.empty()) return std::nullopt;
  return rows;
}

std::optional<ShaderRows> ShaderRows::linear(const std::vector<pixman_gradient_stop_t>& stops,
                                             const pixman_transform_t& transform, const SourceArea& area,
                                             std::int64_t most_colours) {
  return gradient(Kind::Linear, stops, transform, area, most_colours);
}

std::optional<ShaderRows> ShaderRows::radial(const std::vector<pixman_gradient_stop_t>& stops,
                                             const pixman_transform_t& transform, const SourceArea& area,
                                             std::int64_t most_colours) {
  return gradient(Kind::Radial, stops, transform, area, most_colours);
}

std::vector<std::uint32_t> ShaderRows::colour_table(const std::vector<pixman_gradient_stop_t>& stops,
                                                    std::int64_t lowest, std::int64_t count) {
  // pixman's own colours, one per position: its linear gradient under a
  // transform that gives pixel (i, j) of a 256-wide picture the position
  // lowest + 256 j + i (the source x is 256 times the position, and one
  // pixel along a row steps it by exactly one).
  constexpr std::int64_t kWidth = 256;
  const auto height = static_cast<std::uint32_t>((count + kWidth - 1) / kWidth);
  std::vector<std::uint32_t> table(static_cast<std::size_t>(kWidth) * height);
  pixman_transform_t t{};
  t.matrix[0][0] = static_cast<pixman_fixed_t>(kWidth);
  t.matrix[0][1] = pixman_fixed_1;
  t.matrix[0][2] = static_cast<pixman_fixed_t>(kWidth * lowest - kWidth / 2 - pixman_fixed_1 / 2);
  t.matrix[1][1] = pixman_fixed_1;
  t.matrix[2][2] = pixman_fixed_1;
  bool made = true;
  for_each_row_piece(kWidth, height, [&](std::size_t first, std::size_t last) {
    const pixman_point_fixed_t p1{0, 0};
    const pixman_point_fixed_t p2{static_cast<pixman_fixed_t>(kFixedLength), 0};
    pixman_image_t* source =
        pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size()));
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, static_cast<int>(height), table.data(),
                                                    kWidth * 4);
    if (source && dest) {
      pixman_image_set_transform(source, &t);
      pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
      pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, static_cast<std::int32_t>(first), 0, 0, 0,
                               static_cast<std::int32_t>(first), kWidth, static_cast<int>(last - first));
    } else {
      made = false;
    }
    if (source) pixman_image_unref(source);
    if (dest) pixman_image_unref(dest);
  });
  if (!made) table.clear();
  return table;
}

std::optional<ShaderRows> ShaderRows::image(const PixelBuffer& picture, bool repeat, bool bilinear,
                                            const pixman_transform_t& transform, const SourceArea& area) {
  // pixman refuses pictures of 32767 pixels or more a side.
  if (picture.pixels.size() != std::size_t{picture.width} * picture.height * 4 || picture.pixels.empty() ||
      picture.width >= 0x7fff || picture.height >= 0x7fff)
    return std::nullopt;
  auto rows = prepared(bilinear ? Kind::Bilinear : Kind::Nearest, transform, area);
  if (rows) {
    rows->picture_ = &picture;
    rows->repeat_ = repeat;
  }
  return rows;
}

void ShaderRows::point(std::int32_t x, std::int32_t y, std::int64_t& sx, std::int64_t& sy) const {
  pixman_vector_t v{
      {pixman_int_to_fixed(x) + pixman_fixed_1 / 2, pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1}};
  // Inside the area this never overflows (checked when prepared).
  pixman_transform_point_3d(&transform_, &v);
  sx = v.vector[0];
  sy = v.vector[1];
}

void ShaderRows::row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  if (x1 <= x0) return;
  if (kind_ == Kind::Linear || kind_ == Kind::Radial)
    gradient_row(y, x0, x1, out);
  else
    image_row(y, x0, x1, out);
}

std::int64_t ShaderRows::position(std::int32_t x, std::int32_t y) const {
  if (kind_ == Kind::Linear) {
    // pixman takes the position of the row's first pixel and adds the step
    // count times the step, each truncated on its own: the position is the
    // source x over the length (2^24 in fixed point), a division by 256
    // that is exact in pixman's doubles and so the integer one.
    std::int64_t sx = 0, sy = 0;
    point(start_x_, y, sx, sy);
    return sx / 256 + transform_.matrix[0][0] * std::int64_t{x - start_x_} / 256;
  }
  // Radial about the origin: the distance over the radius, sqrt(c) / 256
  // for the squared distance c in 32.32, truncated, where c reaches pixman
  // as a double.
  std::int64_t sx = 0, sy = 0;
  point(x, y, sx, sy);
  return static_cast<std::int64_t>(std::sqrt(static_cast<double>(sx * sx + sy * sy)) * (1.0 / 256));
}

void ShaderRows::gradient_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  const std::int64_t ux = transform_.matrix[0][0];
  const std::int64_t uy = transform_.matrix[1][0];
  const std::int64_t last = lowest_ + static_cast<std::int64_t>(table_.size()) - 1;
  const std::uint32_t* colours = table_.data();
  auto colour = [&](std::int64_t p) { return colours[std::clamp(p, lowest_, last) - lowest_]; };
  if (kind_ == Kind::Linear) {
    std::int64_t sx = 0, sy = 0;
    point(start_x_, y, sx, sy);
    const std::int64_t t0 = sx / 256;
    for (std::int64_t i = x0 - start_x_; i < x1 - start_x_; ++i) *out++ = colour(t0 + ux * i / 256);
    return;
  }
  std::int64_t sx = 0, sy = 0;
  point(x0, y, sx, sy);
  for (std::int32_t x = x0; x < x1; ++x, sx += ux, sy += uy)
    *out++ = colour(static_cast<std::int64_t>(std::sqrt(static_cast<double>(sx * sx + sy * sy)) * (1.0 / 256)));
}

void ShaderRows::image_row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t* out) const {
  const PixelBuffer& p = *picture_;
  auto pixel = [&](std::int64_t i, std::int64_t j) {
    std::uint32_t v;
    std::memcpy(&v, p.pixels.data() + (static_cast<std::size_t>(j) * p.width + static_cast<std::size_t>(i)) * 4, 4);
    return v;
  };
  std::int64_t sx = 0, sy = 0;
  point(x0, y, sx, sy);
  // Bilinear samples the four pixels about the point less half a pixel;
  // nearest takes the pixel a point on a border belongs to from the left
  // and above (one fixed-point unit less).
  const std::int64_t shift = kind_ == Kind::Bilinear ? kFixedOne / 2 : 1;
  Axis ax{sx - shift, transform_.matrix[0][0], p.width, repeat_};
  Axis ay{sy - shift, transform_.matrix[1][0], p.height, repeat_};
  ax.start();
  ay.start();
  if (kind_ == Kind::Nearest) {
    for (std::int32_t x = x0; x < x1; ++x, ax.advance(), ay.advance()) *out++ = pixel(ax.pixel(), ay.pixel());
    return;
  }
  for (std::int32_t x = x0; x < x1; ++x, ax.advance(), ay.advance()) {
    const std::int64_t i0 = ax.pixel(), i1 = ax.next_pixel();
    const std::int64_t j0 = ay.pixel(), j1 = ay.next_pixel();
    const auto distx = static_cast<std::uint32_t>(ax.value >> 9 & 127);
    const auto disty = static_cast<std::uint32_t>(ay.value >> 9 & 127);
    *out++ = bilinear(pixel(i0, j0), pixel(i1, j0), pixel(i0, j1), pixel(i1, j1), distx, disty);
  }
}

}  // namespace sketvane::render
