// Fills and solid strokes blended over each row's covered span, and coverage and paint prepared ahead.
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bounds.hpp"
#include "render/blend_rows_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_composite_p.hpp"
#include "render/raster_coverage_p.hpp"
#include "render/raster_p.hpp"
#include "render/shader_rows_p.hpp"

namespace sketvane::render {
using namespace raster_detail;
namespace {

void apply_clip(MaskRect& rect, const CoverageMask* clip) {
  if (!clip) return;
  for (std::uint32_t j = 0; j < rect.h; ++j) {
    std::uint8_t* row = rect.data.get() + static_cast<std::size_t>(j) * rect.stride;
    const std::uint8_t* c = clip->data.data() + (static_cast<std::size_t>(rect.y) + j) * clip->width + rect.x;
    for (std::uint32_t i = 0; i < rect.w; ++i) row[i] = mul255(row[i], c[i]);
  }
}

void scale_mask(MaskRect& rect, std::uint8_t alpha) {
  if (alpha == 255) return;
  const std::size_t bytes = static_cast<std::size_t>(rect.stride) * rect.h;
  for (std::size_t i = 0; i < bytes; ++i) rect.data[i] = mul255(rect.data[i], alpha);
}

// Whether a composite through a coverage mask leaves the pixels whose
// coverage is zero as they were. The paint is multiplied by the coverage
// before the operator; Source and Clear write those pixels anyway, and
// pixman's four HSL modes change some of them even under a clear source
// (FillPath tests every operator).
bool keeps_uncovered(RasterOp op) { return op != RasterOp::Source && op != RasterOp::Clear && !hsl_op(op); }

std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first covered byte of a mask row and one past its last; (w, w) for a
// row without coverage.
std::pair<std::uint32_t, std::uint32_t> covered_span(const std::uint8_t* row, std::uint32_t w) {
  std::uint32_t a = 0;
  while (a + 8 <= w && load_word(row + a) == 0) a += 8;
  while (a < w && row[a] == 0) ++a;
  if (a == w) return {w, w};
  std::uint32_t b = w;
  while (b >= a + 8 && load_word(row + b - 8) == 0) b -= 8;
  while (row[b - 1] == 0) --b;
  return {a, b};
}

// How a fill's paint reaches the composite: a source of pixman's own made
// for each piece (whose pixel under the destination's (x, y) is
// (x + dx, y + dy)), or rows worked out by ShaderRows into a plain picture.
// Solid paint under an operator blended here is blended as a row of its
// one premultiplied colour instead of pixman's solid source.
template <class Make>
struct FillSource {
  const Make& make;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  // pixman's linear gradient, composited one column at a time.
  bool columns = false;
  const ShaderRows* rows = nullptr;
  std::optional<std::uint32_t> solid;
  // The paint's rows worked out ahead over the covered spans, blended here.
  const PreparedPaint* ready = nullptr;
};

// The fill's source through the coverage rectangle onto the destination,
// in pieces of whole rows on the thread pool and chunks of rows within a
// piece. Where the operator keeps uncovered pixels, each chunk is
// composited only over the box of its covered spans; worked-out rows and
// solid paint blended here are taken only over each row's covered span
// (elsewhere the coverage multiplies the paint to nothing, whatever it is).
template <class Make>
void composite_covered(RasterOp raster, const MaskRect& rect, PixelBuffer& dest, const FillSource<Make>& source) {
  const pixman_op_t op = pixman_op(raster);
  const bool skip_uncovered = keeps_uncovered(raster);
  const bool here = blends_here(raster);
  const bool solid = here && source.solid;
  const PreparedPaint* const ready = here ? source.ready : nullptr;
  // A chunk's worked-out paint stays in the cache from being written to
  // being composited.
  const std::uint32_t chunk = std::max<std::uint32_t>(1, (source.rows ? 16384 : 65536) / rect.w);
  for_each_row_piece(rect.w, rect.h, [&](std::size_t first, std::size_t last) {
    const PixmanImage mask = bits_image(PIXMAN_a8, rect.w, rect.h, rect.data.get(), rect.stride);
    const PixmanImage dst = buffer_image(dest);
    const bool ours = source.rows || solid || ready;
    const PixmanImage library = ours ? nullptr : source.make();
    if (!mask || !dst || (!ours && !library)) return;
    thread_local std::vector<std::uint32_t> paint;
    if (solid) paint.assign(rect.w, *source.solid);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(std::min<std::size_t>(chunk, last - first));
    const bool find_spans = skip_uncovered || ours;
    for (std::size_t y0 = first; y0 < last; y0 += chunk) {
      const std::size_t y1 = std::min<std::size_t>(last, y0 + chunk);
      std::uint32_t bx0 = 0, bx1 = rect.w;
      std::size_t by0 = y0, by1 = y1;
      if (find_spans) {
        std::uint32_t cx0 = rect.w, cx1 = 0;
        std::size_t cy0 = y1, cy1 = y0;
        for (std::size_t j = y0; j < y1; ++j) {
          const auto span = covered_span(rect.data.get() + j * rect.stride, rect.w);
          spans[j - y0] = span;
          if (span.first == span.second) continue;
          cx0 = std::min(cx0, span.first);
          cx1 = std::max(cx1, span.second);
          cy0 = std::min(cy0, j);
          cy1 = j + 1;
        }
        if (skip_uncovered) {
          if (cx0 >= cx1) continue;
          bx0 = cx0;
          bx1 = cx1;
          by0 = cy0;
          by1 = cy1;
        }
      }
      const std::uint32_t bw = bx1 - bx0;
      const auto bh = static_cast<std::uint32_t>(by1 - by0);
      const auto dest_x = static_cast<std::int32_t>(rect.x + bx0);
      const auto dest_y = static_cast<std::int32_t>(rect.y + by0);
      if (!ours) {
        composite_band(op, library.get(), mask.get(), dst.get(),
                       {rect.x + source.dx, rect.y + source.dy, 0, 0, rect.x, rect.y, rect.w, rect.h},
                       static_cast<std::int32_t>(bx0), static_cast<std::int32_t>(by0), bw, bh, source.columns);
        continue;
      }
      if (here) {
        // Blended here row by row, each over its covered span alone.
        for (std::size_t j = y0; j < y1; ++j) {
          const auto [a, b] = spans[j - y0];
          if (a >= b) continue;
          if (!solid && !ready) {
            if (paint.size() < b - a) paint.resize(b - a);
            source.rows->row(static_cast<std::int32_t>(j), static_cast<std::int32_t>(a),
                             static_cast<std::int32_t>(b), paint.data());
          }
          const std::uint32_t* from = ready ? ready->pixels.get() + ready->at[j] : paint.data();
          blend_row_here(
              raster, from, rect.data.get() + j * rect.stride + a,
              dest.pixels.data() + ((static_cast<std::size_t>(rect.y) + j) * dest.width + rect.x + a) * 4,
              b - a, 255, solid ? SolidPaint : 0u);
        }
        continue;
      }
      if (paint.size() < std::size_t{bw} * bh) paint.resize(std::size_t{bw} * bh);
      for (std::size_t j = by0; j < by1; ++j) {
        std::uint32_t* out = paint.data() + (j - by0) * bw;
        const std::uint32_t a = std::max(spans[j - y0].first, bx0);
        const std::uint32_t b = std::min(spans[j - y0].second, bx1);
        if (a >= b) {
          std::fill_n(out, bw, 0u);
          continue;
        }
        std::fill(out, out + (a - bx0), 0u);
        source.rows->row(static_cast<std::int32_t>(j), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                         out + (a - bx0));
        std::fill(out + (b - bx0), out + bw, 0u);
      }
      const PixmanImage picture = bits_image(PIXMAN_a8b8g8r8, bw, bh, paint.data(), static_cast<int>(bw * 4));
      if (!picture) continue;
      pixman_image_composite32(op, picture.get(), mask.get(), dst.get(), 0, 0, static_cast<std::int32_t>(bx0),
                               static_cast<std::int32_t>(by0), dest_x, dest_y, static_cast<int>(bw),
                               static_cast<int>(bh));
    }
  });
}

}  // namespace

struct FillCoverage {
  std::optional<MaskRect> rect;
};

namespace {

thread_local const std::vector<PreparedCoverage>* coverage_given = nullptr;

// pixman's HSL modes leave one colour channel of the paint unmultiplied by
// the mask, and its sources skip the pixels the mask leaves out, so under
// zero coverage these modes write what the source's scanline last held
// there: bytes that depend on how the rows were split among threads and on
// stale memory. Those pixels keep the destination's bytes, as under no
// paint at all; the part of the buffer the rectangle covers is kept aside
// and put back where the coverage is zero.
class UncoveredKept {
 public:
  UncoveredKept(const MaskRect& rect, const PixelBuffer& buffer)
      : rect_(rect),
        x0_(std::clamp<std::int64_t>(rect.x, 0, buffer.width)),
        y0_(std::clamp<std::int64_t>(rect.y, 0, buffer.height)),
        x1_(std::clamp<std::int64_t>(std::int64_t{rect.x} + rect.w, 0, buffer.width)),
        y1_(std::clamp<std::int64_t>(std::int64_t{rect.y} + rect.h, 0, buffer.height)) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    const std::size_t row = static_cast<std::size_t>(x1_ - x0_) * 4;
    kept_.resize(row * static_cast<std::size_t>(y1_ - y0_));
    for (std::int64_t y = y0_; y < y1_; ++y)
      std::memcpy(kept_.data() + static_cast<std::size_t>(y - y0_) * row, pixel(buffer, x0_, y), row);
  }

  void put_back(PixelBuffer& buffer) const {
    if (kept_.empty()) return;
    const std::size_t row = static_cast<std::size_t>(x1_ - x0_) * 4;
    for (std::int64_t y = y0_; y < y1_; ++y) {
      const std::uint8_t* mask = rect_.data.get() + static_cast<std::size_t>(y - rect_.y) * rect_.stride;
      const std::uint8_t* from = kept_.data() + static_cast<std::size_t>(y - y0_) * row;
      std::uint8_t* to = pixel(buffer, x0_, y);
      for (std::int64_t x = x0_; x < x1_; ++x) {
        const auto i = static_cast<std::size_t>(x - x0_);
        if (mask[x - rect_.x] == 0) std::memcpy(to + i * 4, from + i * 4, 4);
      }
    }
  }

 private:
  static std::uint8_t* pixel(PixelBuffer& buffer, std::int64_t x, std::int64_t y) {
    return buffer.pixels.data() + (static_cast<std::size_t>(y) * buffer.width + static_cast<std::size_t>(x)) * 4;
  }
  static const std::uint8_t* pixel(const PixelBuffer& buffer, std::int64_t x, std::int64_t y) {
    return buffer.pixels.data() + (static_cast<std::size_t>(y) * buffer.width + static_cast<std::size_t>(x)) * 4;
  }

  const MaskRect& rect_;
  std::int64_t x0_, y0_, x1_, y1_;
  std::vector<std::uint8_t> kept_;
};

const PreparedCoverage* given_coverage(const RasterPath& path, FillRule rule,
                                       const geom::Transform& transform, std::uint32_t width,
                                       std::uint32_t height) {
  if (!coverage_given) return nullptr;
  for (const PreparedCoverage& c : *coverage_given) {
    if (c.path.bounds == path.bounds && c.rule == rule && c.transform == transform && c.width == width &&
        c.height == height &&
        (&c.path == &path || (c.path.verbs == path.verbs && c.path.points == path.points)))
      return &c;
  }
  return nullptr;
}

std::optional<MaskRect> copy_of(const std::optional<MaskRect>& rect) {
  if (!rect) return std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(rect->stride) * rect->h;
  MaskRect out{rect->x, rect->y, rect->w, rect->h, rect->stride, CoverageStore(bytes)};
  if (bytes > 0) std::memcpy(out.data.get(), rect->data.get(), bytes);
  return out;
}

// A fill through pixman's own sources over the whole coverage rectangle
// (`library`), or with gradients and pictures worked out here and only the
// covered pixels composited: the same bytes either way. Its coverage is
// the one given on this thread for it, if any.
void fill_path_by(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op,
                  FillRule rule, const geom::Transform& transform, const CoverageMask* clip, bool library) {
  const PreparedCoverage* prepared = given_coverage(path, rule, transform, buffer.width, buffer.height);
  const FillCoverage* given = prepared ? prepared->coverage.get() : nullptr;
  // Coverage given is blended through as it is unless this fill changes
  // it (a clip, a picture's opacity): other paints of the shape read it
  // after this one.
  const auto* picture = std::get_if<ImageShader>(&shader);
  const bool changes_coverage = clip || (picture && unit_byte(picture->opacity) != 255);
  std::optional<MaskRect> own;
  if (!given || changes_coverage)
    own = given ? copy_of(given->rect)
                : fill_coverage(path, rule, transform, buffer.width, buffer.height, true);
  const MaskRect* const shared = given && !changes_coverage && given->rect ? &*given->rect : nullptr;
  if (!own && !shared) return;
  if (own) apply_clip(*own, clip);
  const MaskRect* const rect = own ? &*own : shared;
  if (picture && picture->pixmap && own) scale_mask(*own, unit_byte(picture->opacity));
  std::optional<FillPaint> made = fill_paint(shader, transform, *rect, path.bounds, op, library);
  if (!made) return;
  const std::vector<pixman_gradient_stop_t>& stops = made->stops;
  const std::unique_ptr<std::uint32_t[]>& sweep = made->sweep;
  const std::optional<pixman_transform_t>& to_source = made->to_source;
  const std::optional<ShaderRows>& rows = made->rows;
  // Every source but solid paint is read in the rectangle's own pixels,
  // from its corner.
  const std::int32_t src_x = -rect->x;
  const std::int32_t src_y = -rect->y;
  auto make_source = [&]() -> PixmanImage {
    PixmanImage source;
    if (const auto* solid = std::get_if<SolidShader>(&shader)) {
      const pixman_color_t color = pixman_premultiplied(premultiplied_rgba8(solid->color));
      source.reset(pixman_image_create_solid_fill(&color));
    } else if (std::holds_alternative<LinearShader>(shader)) {
      const pixman_point_fixed_t p1{0, 0};
      const pixman_point_fixed_t p2{pixman_double_to_fixed(kGradientLength), 0};
      source.reset(pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size())));
      if (!source) return nullptr;
      pixman_image_set_transform(source.get(), &*to_source);
      pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    } else if (std::holds_alternative<RadialShader>(shader)) {
      const pixman_point_fixed_t centre{0, 0};
      source.reset(pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_double_to_fixed(kGradientLength),
                                                       stops.data(), static_cast<int>(stops.size())));
      if (!source) return nullptr;
      pixman_image_set_transform(source.get(), &*to_source);
      pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    } else if (std::holds_alternative<AngularShader>(shader)) {
      source = bits_image(PIXMAN_a8b8g8r8, rect->w, rect->h, sweep.get(), static_cast<int>(rect->w * 4));
    } else if (const auto* image = std::get_if<ImageShader>(&shader)) {
      source = buffer_image(*image->pixmap);
      if (!source) return nullptr;
      pixman_image_set_transform(source.get(), &*to_source);
      pixman_image_set_repeat(source.get(), image->repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
      pixman_image_set_filter(
          source.get(), image->quality == Sampling::Nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
          nullptr, 0);
    }
    return source;
  };
  // pixman's own linear gradient steps along a row from where the composite
  // starts; one column at a time it gives each pixel its own point's colour,
  // as ShaderRows does.
  const bool columns = !rows && std::holds_alternative<LinearShader>(shader);
  std::optional<std::uint32_t> solid;
  if (const auto* colour = std::get_if<SolidShader>(&shader)) solid = premultiplied_rgba8(colour->color);
  const std::optional<UncoveredKept> kept =
      hsl_op(op) ? std::optional<UncoveredKept>(std::in_place, *rect, buffer) : std::nullopt;
  if (library) {
    composite_in_rows(
        pixman_op(op),
        [&] {
          CompositeImages images{make_source(), bits_image(PIXMAN_a8, rect->w, rect->h, rect->data.get(), rect->stride),
                                 buffer_image(buffer)};
          if (!images.mask) images.source = nullptr;
          return images;
        },
        {rect->x + src_x, rect->y + src_y, 0, 0, rect->x, rect->y, rect->w, rect->h}, columns);
  } else {
    composite_covered(op, *rect, buffer,
                      FillSource<decltype(make_source)>{make_source, src_x, src_y, columns, rows ? &*rows : nullptr,
                                                        solid});
  }
  if (kept) kept->put_back(buffer);
}

}  // namespace

void fill_path(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op, FillRule rule,
               const geom::Transform& transform, const CoverageMask* clip) {
  fill_path_by(buffer, path, shader, op, rule, transform, clip, false);
}

void fill_path_by_library(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op,
                          FillRule rule, const geom::Transform& transform, const CoverageMask* clip) {
  fill_path_by(buffer, path, shader, op, rule, transform, clip, true);
}

PreparedCoverage prepare_coverage(RasterPath path, FillRule rule, const geom::Transform& transform,
                                  std::uint32_t width, std::uint32_t height) {
  auto coverage = std::make_shared<FillCoverage>();
  coverage->rect = fill_coverage(path, rule, transform, width, height, true);
  return {std::move(path), rule, transform, width, height, std::move(coverage), {}};
}

namespace {
// The pixels of paints' rows worked out ahead and not yet let go, on all
// threads: past kMostHeldPreparedPaint no more are kept, so that a picture
// with many large shapes waiting to be filled does not hold all their
// paints at once.
std::atomic<std::uint64_t> held_prepared_paint{0};
}  // namespace

std::uint64_t prepared_paint_held() { return held_prepared_paint.load(std::memory_order_relaxed); }

void prepare_paint(PreparedCoverage& coverage, const Shader& shader, RasterOp op, const PaintKey& key) {
  if (!coverage.coverage || !coverage.coverage->rect || !blends_here(op)) return;
  if (std::holds_alternative<SolidShader>(shader)) return;
  if (const auto* image = std::get_if<ImageShader>(&shader); image && unit_byte(image->opacity) != 255)
    return;
  const MaskRect& rect = *coverage.coverage->rect;
  if (std::uint64_t{rect.w} * rect.h > kMostPreparedPaint) return;
  const std::optional<FillPaint> made =
      fill_paint(shader, coverage.transform, rect, coverage.path.bounds, op, false);
  if (!made || !made->rows) return;
  // Each row's covered span, as the composite finds it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(rect.h);
  PreparedPaint out{key, op, nullptr, std::vector<std::size_t>(rect.h)};
  std::size_t total = 0;
  for (std::uint32_t j = 0; j < rect.h; ++j) {
    spans[j] = covered_span(rect.data.get() + std::size_t{j} * rect.stride, rect.w);
    out.at[j] = total;
    total += spans[j].second - spans[j].first;
  }
  const std::uint64_t held = std::max<std::size_t>(total, 1);
  if (held_prepared_paint.fetch_add(held, std::memory_order_relaxed) + held > kMostHeldPreparedPaint) {
    held_prepared_paint.fetch_sub(held, std::memory_order_relaxed);
    return;
  }
  // Without the memory the fill works its paint out itself.
  std::uint32_t* const pixels = new (std::nothrow) std::uint32_t[held];
  if (!pixels) {
    held_prepared_paint.fetch_sub(held, std::memory_order_relaxed);
    return;
  }
  out.pixels = std::shared_ptr<std::uint32_t[]>(pixels, [held](const std::uint32_t* p) {
    delete[] p;
    held_prepared_paint.fetch_sub(held, std::memory_order_relaxed);
  });
  const ShaderRows& rows = *made->rows;
  for_each_row_piece(rect.w, rect.h, [&](std::size_t first, std::size_t last) {
    for (std::size_t j = first; j < last; ++j) {
      const auto [a, b] = spans[j];
      if (a < b)
        rows.row(static_cast<std::int32_t>(j), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                 out.pixels.get() + out.at[j]);
    }
  });
  coverage.paints.push_back(std::move(out));
}

bool fill_prepared_paint(PixelBuffer& buffer, const RasterPath& path, FillRule rule,
                         const geom::Transform& transform, RasterOp op, const PaintKey& key) {
  const PreparedCoverage* given = given_coverage(path, rule, transform, buffer.width, buffer.height);
  if (!given || !given->coverage->rect || !blends_here(op)) return false;
  for (const PreparedPaint& paint : given->paints) {
    if (paint.key != key || paint.op != op) continue;
    const auto unused = [] { return PixmanImage(); };
    composite_covered(op, *given->coverage->rect, buffer,
                      FillSource<decltype(unused)>{unused, 0, 0, false, nullptr, std::nullopt, &paint});
    return true;
  }
  return false;
}

bool coverage_given_for(const RasterPath& path, FillRule rule, const geom::Transform& transform,
                        std::uint32_t width, std::uint32_t height) {
  return given_coverage(path, rule, transform, width, height) != nullptr;
}

CoverageGiven::CoverageGiven(const std::vector<PreparedCoverage>* given)
    : outer_(std::exchange(coverage_given, given)) {}
CoverageGiven::~CoverageGiven() { coverage_given = outer_; }

void stroke_path_solid(PixelBuffer& buffer, const RasterPath& path, ShaderColor color, double width,
                       double miter_limit, const geom::Transform& transform) {
  if (!transform.is_finite() || !(width > 0) || !std::isfinite(width)) return;
  const double scale = std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
  const double grow = width * std::max(miter_limit, 1.0) *
                          std::max({std::abs(transform.a), std::abs(transform.b), std::abs(transform.c),
                                    std::abs(transform.d), scale}) +
                      1;
  // The stroke's outline is scan converted as a fill is: worked out as far
  // beyond the buffer's sides as it goes (within the spare), so that a
  // buffer cut to the pixels a request needs covers its pixels alike.
  const geom::Bounds box = geom::transformed_rect_bounds(transform, path.bounds);
  const auto columns = coverage_columns(box.x0 - grow, box.x1 + grow, buffer.width);
  if (!columns) return;
  const CoverageBands bands(box.y0 - grow, path.points.size() / 2);
  const std::pair<double, double> kept{columns->first, columns->end};
  auto rect = device_rect(box, grow, {columns->left, columns->right}, buffer.height, &bands, &kept);
  if (!rect) return;
  bool placed = true;
  scan_convert(*rect, &bands, [&](cairo_t* cr, double ox, double oy) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.e - ox,
                      transform.f - oy);
    cairo_set_matrix(cr, &matrix);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      placed = false;
      return;
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miter_limit);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    CairoSink sink{cr};
    emit_path(sink, path, [](geom::Point p) { return p; });
    cairo_stroke(cr);
  });
  if (!placed) return;
  keep_destination_part(*rect, *columns, buffer.height);
  if (rect->w == 0 || rect->h == 0) return;
  if (blends_here(RasterOp::SourceOver)) {
    // A row of the one colour over each row's covered span, as a fill of
    // solid paint is blended.
    const auto unused = [] { return PixmanImage(); };
    composite_covered(RasterOp::SourceOver, *rect, buffer,
                      FillSource<decltype(unused)>{unused, 0, 0, false, nullptr, premultiplied_rgba8(color)});
    return;
  }
  const pixman_color_t c = pixman_premultiplied(premultiplied_rgba8(color));
  composite_in_rows(
      PIXMAN_OP_OVER,
      [&] {
        CompositeImages images{PixmanImage(pixman_image_create_solid_fill(&c)),
                               bits_image(PIXMAN_a8, rect->w, rect->h, rect->data.get(), rect->stride),
                               buffer_image(buffer)};
        if (!images.mask) images.source = nullptr;
        return images;
      },
      {0, 0, 0, 0, rect->x, rect->y, rect->w, rect->h});
}

}  // namespace sketvane::render
