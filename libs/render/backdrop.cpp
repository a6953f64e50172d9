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
#include "render/distance_field_p.hpp"
#include "render/effects.hpp"
#include "render/field_smoothing_p.hpp"
#include "render/offscreen_pool_p.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/pixel_lanes_p.hpp"
#include "render/raster.hpp"

namespace sketvane::render {

namespace {

constexpr double kMaxBackdropPad = 2048;

std::optional<std::int64_t> add_i32(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;
  if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return sum;
}

std::uint8_t mask_at(const CoverageMask* mask, std::int64_t x, std::int64_t y) {
  if (!mask || x < 0 || y < 0 || x >= mask->width || y >= mask->height) return 0;
  return mask->data[static_cast<std::size_t>(y) * mask->width + static_cast<std::size_t>(x)];
}

// Writes the region into `below` through the mask, whose pixel (mx, my) lies
// under the region's top-left pixel: each channel moves from below toward
// the region by the coverage.
void blend_through_mask(PixelBuffer& below, const PixelBuffer& region, const CoverageMask* mask, std::int64_t mx,
                        std::int64_t my) {
  const std::uint32_t w = std::min(region.width, below.width);
  const std::uint32_t h = std::min(region.height, below.height);
  for_each_row_piece(w, h, [&](std::size_t first, std::size_t last) {
    for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
      for (std::uint32_t i = 0; i < w; ++i) {
        std::uint8_t* d = below.row(j) + std::size_t{i} * 4;
        // (d × (255 − m) + s × m + 127) / 255 for each channel.
        blend_pixel_lanes(d, region.at(i, j), mask_at(mask, mx + i, my + j), d);
      }
    }
  });
}

// blend_pixel_lanes over `count` pixels of `below`, each toward the pixel
// of `region` beside it by its own weight: four pixels at a time in 16-bit
// lanes, the same sums and quotient, so the same bytes.
void blend_pixels_toward(std::uint8_t* below, const std::uint8_t* region, const std::uint8_t* weights,
                         std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  auto half = [&](__m128i p, __m128i q, __m128i g) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(full, g)), _mm_mullo_epi16(q, g));
    const __m128i t = _mm_add_epi16(sum, _mm_set1_epi16(128));  // the sum + 127, plus 1
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_sub_epi16(t, _mm_set1_epi16(1)), 8)), 8);
  };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i g = each_byte_four_times(weights + i);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i * 4));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(region + i * 4));
    const __m128i low = half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), _mm_unpacklo_epi8(g, zero));
    const __m128i high = half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), _mm_unpackhi_epi8(g, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(below + i * 4), _mm_packus_epi16(low, high));
  }
  for (; i < count; ++i) blend_pixel_lanes(below + i * 4, region + i * 4, weights[i], below + i * 4);
}

// blend_through_mask over a band on its thread, a row's pixels where it
// meets the mask at a time: a weight of 0 leaves a pixel as it was, for
// (d × 255 + 127) / 255 is d, so the pixels beyond the mask are not read.
void blend_band_through_mask(PixelBuffer& below, const PixelBuffer& region, const CoverageMask& mask,
                             std::int64_t mx, std::int64_t my) {
  const std::uint32_t w = std::min(region.width, below.width);
  const std::uint32_t h = std::min(region.height, below.height);
  const std::int64_t i0 = std::clamp<std::int64_t>(-mx, 0, w);
  const std::int64_t i1 = std::clamp<std::int64_t>(std::int64_t{mask.width} - mx, i0, w);
  if (i1 <= i0) return;
  for (std::uint32_t j = 0; j < h; ++j) {
    const std::int64_t y = my + j;
    if (y < 0 || y >= mask.height) continue;
    blend_pixels_toward(below.row(j) + i0 * 4, region.row(j) + i0 * 4,
                        mask.data.data() + static_cast<std::size_t>(y) * mask.width + (mx + i0),
                        static_cast<std::size_t>(i1 - i0));
  }
}

// The size of the coverage, each pixel of `shown` the source's pixel at
// (x + ox, y + oy) scaled by the coverage's alpha there, transparent where
// that lies beyond the source; transparent outside `shown`, where the
// coverage must be 0. One pass over the pixels.
std::optional<PixelBuffer> masked_crop(const PixelBuffer& source, std::int64_t ox, std::int64_t oy,
                                       const PixelBuffer& coverage, const PixelRect& shown) {
  auto out = take_offscreen_for_overwrite(coverage.width, coverage.height);
  if (!out) return std::nullopt;
  const std::uint32_t w = out->width;
  const std::int64_t c0 = std::clamp<std::int64_t>(std::max(shown.x0, -ox), 0, w);
  const std::int64_t c1 = std::clamp<std::int64_t>(std::min(shown.x1, std::int64_t{source.width} - ox), c0, w);
  for_each_row_piece(w, out->height, [&](std::size_t first, std::size_t last) {
    for (auto y = static_cast<std::uint32_t>(first); y < last; ++y) {
      std::uint8_t* d = out->row(y);
      const std::int64_t sy = std::int64_t{y} + oy;
      const bool row_inside = y >= shown.y0 && y < shown.y1 && sy >= 0 && sy < source.height;
      const std::size_t from = row_inside ? static_cast<std::size_t>(c0) : w;
      const std::size_t to = row_inside ? static_cast<std::size_t>(c1) : w;
      std::fill_n(d, from * 4, std::uint8_t{0});
      if (to > from) {
        std::copy_n(source.at(static_cast<std::uint32_t>(c0 + ox), static_cast<std::uint32_t>(sy)), (to - from) * 4,
                    d + from * 4);
        scale_by_alphas(d + from * 4, coverage.row(y) + from * 4, to - from, false);
      }
      std::fill(d + to * 4, d + std::size_t{w} * 4, std::uint8_t{0});
    }
  });
  return out;
}

}  // namespace

bool has_backdrop_effects(const doc::Node& node) {
  return std::any_of(node.cold().effects.begin(), node.cold().effects.end(), [](const doc::Effect& e) {
    if (!e.visible) return false;
    return std::holds_alternative<doc::Glass>(e.kind) || doc::effect_outset(e) > 0;
  });
}

bool reads_backdrop(const doc::Node& node) {
  return std::any_of(node.cold().effects.begin(), node.cold().effects.end(), [](const doc::Effect& e) {
    if (!e.visible) return false;
    if (std::holds_alternative<doc::Glass>(e.kind)) return true;
    const auto* b = std::get_if<doc::BackgroundBlur>(&e.kind);
    return b != nullptr && blur_reach(*b) > 0;
  });
}

std::uint32_t backdrop_pad(const doc::Node& node, double zoom) {
  double pad = 0;
  for (const doc::Effect& effect : node.cold().effects) {
    const double r = doc::effect_outset(effect);
    if (r > 0) pad = std::max(pad, std::ceil(r * 1.5 * zoom + 3));
  }
  if (!std::isfinite(pad)) return 0;
  return static_cast<std::uint32_t>(std::clamp(pad, 0.0, kMaxBackdropPad));
}

std::optional<RenderPath> effect_shape_path(const doc::Document& document, const doc::Node& node,
                                            const TextServices* text) {
  if (!node.is(doc::NodeType::Group)) return render_path(document, node, 0, text);
  auto outline = mask_outline(document, node, 0, text);
  if (!outline || outline->path.empty()) return std::nullopt;
  return outline;
}

namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();

// Rows of `out` from the buffer's row y on, each the buffer's pixels from
// column x on where it meets the buffer and zeros around them: rows first
// … last − 1 of crop_padded(buffer, x, y, out.width, ·).
void crop_rows(const PixelBuffer& buffer, std::int64_t x, std::int64_t y, PixelBuffer& out, std::size_t first,
               std::size_t last) {
  const std::uint32_t width = out.width;
  const std::int64_t i0 = std::clamp<std::int64_t>(-x, 0, width);
  const std::int64_t i1 = std::clamp<std::int64_t>(std::int64_t{buffer.width} - x, i0, width);
  for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
    std::uint8_t* d = out.row(j);
    const std::int64_t sy = y + j;
    const bool inside = i1 > i0 && sy >= 0 && sy < buffer.height;
    const std::size_t from = inside ? static_cast<std::size_t>(i0) * 4 : std::size_t{width} * 4;
    const std::size_t to = inside ? static_cast<std::size_t>(i1) * 4 : from;
    std::fill(d, d + from, std::uint8_t{0});
    if (inside)
      std::copy_n(buffer.at(static_cast<std::uint32_t>(x + i0), static_cast<std::uint32_t>(sy)), to - from, d + from);
    std::fill(d + to, d + std::size_t{width} * 4, std::uint8_t{0});
  }
}

// Rows first … last − 1 of a mask group's content at (a, b) of the mask,
// scaled by its coverage: 0 outside the mask.
void mask_rows(PixelBuffer& region, const CoverageMask& mask, std::int64_t a, std::int64_t b, std::size_t first,
               std::size_t last) {
  for (auto j = static_cast<std::uint32_t>(first); j < last; ++j) {
    std::uint8_t* row = region.row(j);
    const std::int64_t my = b + j;
    const bool row_inside = my >= 0 && my < mask.height;
    const std::int64_t i0 = row_inside ? std::clamp<std::int64_t>(-a, 0, region.width) : region.width;
    const std::int64_t i1 = row_inside ? std::clamp<std::int64_t>(std::int64_t{mask.width} - a, i0, region.width) : i0;
    std::fill(row, row + i0 * 4, std::uint8_t{0});
    if (i1 > i0)
      scale_by_coverage(row + i0 * 4, mask.data.data() + static_cast<std::size_t>(my) * mask.width + (a + i0),
                        static_cast<std::size_t>(i1 - i0));
    std::fill(row + i1 * 4, row + std::size_t{region.width} * 4, std::uint8_t{0});
  }
}

// One enclosing layer of a backdrop's region: the region lies at (a, b) of
// the layer `link` leads out of, and at (d, e) of the link's destination.
struct BackdropLevel {
  const LayerLink* link;
  std::int64_t a;
  std::int64_t b;
  std::int64_t d;
  std::int64_t e;
};

// compose_backdrop over a band of the region, from its pixel (i0, j0) on,
// with the levels' places worked out once for the whole region: stores[k]
// holds level k's part of the band (stores[0] the region's own), each the
// band's size. The result is the store it ends in.
std::size_t compose_band(std::span<PixelBuffer> stores, std::span<const BackdropLevel> levels, std::size_t k,
                         std::int64_t i0, std::int64_t j0) {
  if (k == levels.size()) return k;
  const BackdropLevel& level = levels[k];
  const LayerLink& link = *level.link;
  PixelBuffer& region = stores[k];
  PixelBuffer& below = stores[k + 1];
  crop_rows(*link.destination, level.d + i0, level.e + j0, below, 0, below.height);
  if (link.pass_through) {
    if (link.mask)
      blend_band_through_mask(below, region, *link.mask, level.a + i0, level.b + j0);
    else
      copy_into(below, 0, 0, region);
    return compose_band(stores, levels, k + 1, i0, j0);
  }
  const std::size_t at = compose_band(stores, levels, k + 1, i0, j0);
  if (link.mask) mask_rows(region, *link.mask, level.a + i0, level.b + j0, 0, region.height);
  composite_layer(stores[at], 0, 0, region, link.opacity, link.blend);
  return at;
}

// A band's stores hold about this many bytes each, so that a band goes
// through every level while it stays in the cache.
constexpr std::size_t kBandBytes = std::size_t{64} << 10;

// The rows of a band of a region `width` pixels wide.
std::size_t band_rows(std::uint32_t width) {
  return std::max<std::size_t>(1, kBandBytes / (std::size_t{width} * 4));
}

// Where a backdrop's region at (x, y) of `buffer`, width × height, lies in
// each enclosing layer: none where compose_backdrop refuses it.
struct BackdropPlace {
  const PixelBuffer* buffer = nullptr;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<BackdropLevel> levels;
};

std::optional<BackdropPlace> backdrop_place(const PixelBuffer& buffer, const LayerLink* link, std::int64_t x,
                                            std::int64_t y, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth || x == kLowest || y == kLowest) return std::nullopt;
  BackdropPlace place{&buffer, x, y, width, height, {}};
  std::int64_t a = x;
  std::int64_t b = y;
  for (const LayerLink* at = link; at; at = at->parent) {
    const auto d = add_i32(a, at->x);
    const auto e = add_i32(b, at->y);
    if (!d || !e || !at->destination || *d == kLowest || *e == kLowest) return std::nullopt;
    place.levels.push_back({at, a, b, *d, *e});
    a = *d;
    b = *e;
  }
  return place;
}

// A thread's stores for the bands it composes. Whoever composes into them
// waits for nothing on the pool until it has read them.
std::vector<PixelBuffer>& band_stores() {
  thread_local std::vector<PixelBuffer> stores;
  return stores;
}

// Pixels i0 … i0 + columns − 1 of the region's rows j0 … j0 + rows − 1
// composed through every level, in the thread's band stores: the store
// they end in, valid until the thread composes again.
const PixelBuffer& compose_rows(const BackdropPlace& place, std::size_t i0, std::size_t j0, std::uint32_t columns,
                                std::uint32_t rows) {
  std::vector<PixelBuffer>& stores = band_stores();
  const std::size_t count = place.levels.size() + 1;
  if (stores.size() < count) stores.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    stores[k].width = columns;
    stores[k].height = rows;
    stores[k].pixels.resize(std::size_t{rows} * columns * 4);
  }
  const auto di = static_cast<std::int64_t>(i0);
  const auto dj = static_cast<std::int64_t>(j0);
  crop_rows(*place.buffer, place.x + di, place.y + dj, stores[0], 0, rows);
  return stores[compose_band(std::span(stores.data(), count), place.levels, 0, di, dj)];
}

}  // namespace

std::optional<PixelBuffer> crop_padded(const PixelBuffer& buffer, std::int64_t x, std::int64_t y,
                                       std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth || x == kLowest || y == kLowest) return std::nullopt;
  // One pass: each row takes the buffer's pixels where it meets the buffer
  // and zeros around them.
  auto out = take_offscreen_for_overwrite(width, height);
  if (!out) return std::nullopt;
  for_each_moved_row_piece(width, height,
                           [&](std::size_t first, std::size_t last) { crop_rows(buffer, x, y, *out, first, last); });
  return out;
}

std::optional<PixelBuffer> backdrop_pixels(const PixelBuffer& buffer, const LayerLink* link, std::int64_t x,
                                           std::int64_t y, std::uint32_t width, std::uint32_t height) {
  if (!link) return crop_padded(buffer, x, y, width, height);
  // Where the region lies in each enclosing layer, refused where
  // compose_backdrop refuses it.
  const auto place = backdrop_place(buffer, link, x, y, width, height);
  if (!place) return std::nullopt;
  auto out = take_offscreen_for_overwrite(width, height);
  if (!out) return std::nullopt;
  // Every step of the composition reads and writes only the same pixel of
  // each level, so a piece of rows goes through all of them on its own,
  // a band at a time, in stores of its thread.
  const std::size_t levels = place->levels.size();
  const std::size_t pixels = std::size_t{width} * height;
  const std::size_t band = band_rows(width);
  const std::size_t work = pixels * levels + moving_work(pixels * 4 * (levels + 1));
  for_each_fused_piece(height, work, 4, [&](std::size_t first, std::size_t last) {
    for (std::size_t j0 = first; j0 < last; j0 += band) {
      const auto rows = static_cast<std::uint32_t>(std::min(band, last - j0));
      const PixelBuffer& composed = compose_rows(*place, 0, j0, width, rows);
      std::copy_n(composed.pixels.data(), std::size_t{rows} * width * 4, out->row(static_cast<std::uint32_t>(j0)));
    }
    // A wide region's stores are not kept.
    if (band == 1)
      for (PixelBuffer& store : band_stores()) store = {};
  });
  return out;
}

std::optional<PixelBuffer> backdrop_pixels_by_layers(const PixelBuffer& buffer, const LayerLink* link,
                                                     std::int64_t x, std::int64_t y, std::uint32_t width,
                                                     std::uint32_t height) {
  auto region = crop_padded(buffer, x, y, width, height);
  if (!region) return std::nullopt;
  return compose_backdrop(std::move(*region), link, x, y);
}

std::optional<PixelBuffer> compose_backdrop(PixelBuffer region, const LayerLink* link, std::int64_t a,
                                            std::int64_t b) {
  if (!link) return region;
  const auto d = add_i32(a, link->x);
  const auto e = add_i32(b, link->y);
  if (!d || !e || !link->destination) return std::nullopt;
  if (link->pass_through) {
    auto below = crop_padded(*link->destination, *d, *e, region.width, region.height);
    if (!below) return std::nullopt;
    if (link->mask)
      blend_through_mask(*below, region, link->mask, a, b);
    else
      copy_into(*below, 0, 0, region);
    keep_offscreen(std::move(region));
    return compose_backdrop(std::move(*below), link->parent, *d, *e);
  }
  auto outer = crop_padded(*link->destination, *d, *e, region.width, region.height);
  if (!outer) return std::nullopt;
  auto below = compose_backdrop(std::move(*outer), link->parent, *d, *e);
  if (!below) return std::nullopt;
  if (link->mask) {
    for_each_row_piece(region.width, region.height, [&](std::size_t first, std::size_t last) {
      mask_rows(region, *link->mask, a, b, first, last);
    });
  }
  composite_layer(*below, 0, 0, region, link->opacity, link->blend);
  keep_offscreen(std::move(region));
  return below;
}

namespace {

// What the backdrop effects read: the backdrop composed whole, or, for an
// effect that reads it only through a blur of its own, its rows given as
// that blur asks for them.
struct BackdropView {
  const PixelBuffer* pixels = nullptr;
  const ImageRows* rows = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The composed backdrop itself, where nothing else reads it: a
  // progressive blur then works in it instead of in a copy.
  PixelBuffer* own = nullptr;

  static BackdropView of(const PixelBuffer& backdrop) { return {&backdrop, nullptr, backdrop.width, backdrop.height}; }
  static BackdropView of(const ImageRows& rows) { return {nullptr, &rows, rows.width, rows.height}; }
  PixelRect whole() const { return {0, 0, width, height}; }
  std::optional<PixelBuffer> blurred_part(double sigma, const PixelRect& window) const {
    if (rows) return render::blurred_part(*rows, sigma, window);
    return render::blurred_part(*pixels, whole(), sigma, window);
  }
  std::optional<PixelBuffer> blurred_part_masked(double sigma, const PixelRect& window,
                                                 const PixelBuffer& coverage) const {
    if (rows) return render::blurred_part_masked(*rows, sigma, window, coverage);
    return render::blurred_part_masked(*pixels, whole(), sigma, window, coverage);
  }
};

std::optional<PixelBuffer> glass_over(const doc::Glass& settings, std::optional<GlassShape>& worked_out,
                                      const std::function<void()>& shape_side, const BackdropView& backdrop,
                                      std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                      const PixelRect& shown, bool shortcut = true,
                                      GlassLoop loop = fastest_glass_loop());

PixelRect shown_pixels(const RenderPath& shape, const geom::Transform& transform, std::uint32_t width,
                       std::uint32_t height);

// apply_backdrop_effects over the view. Given rows serve only an effect
// that reads the backdrop through a blur (reads_through_its_blur), and the
// backdrop's own store only the one effect that reads it; any other step
// that would read the backdrop has none to read.
std::optional<PixelBuffer> effects_over(const doc::Node& node, const RenderPath& shape, const BackdropView& backdrop,
                                        std::uint32_t pad, std::uint32_t width, std::uint32_t height,
                                        const geom::Transform& transform, double zoom,
                                        const std::optional<PixelRect>& field, BackdropShapes* made) {
  std::optional<PixelBuffer> result;
  std::optional<PixelBuffer> coverage;
  if (made) coverage = std::move(made->coverage);
  std::size_t glass_at = 0;
  auto add = [&](PixelBuffer image) {
    if (!result) {
      result = std::move(image);
      return;
    }
    draw_pixmap(*result, 0, 0, image, 1, RasterOp::SourceOver);
    keep_offscreen(std::move(image));
  };
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* blurred_backdrop = std::get_if<doc::BackgroundBlur>(&effect.kind)) {
      if (!(blur_reach(*blurred_backdrop) > 0)) continue;
      if (width == 0 || width >= kMaxRasterWidth || height == 0) return std::nullopt;
      // A uniform blur reads the backdrop and writes its own store, of only
      // the pixels read below where it can; only a progressive one works on
      // a copy. The blur is clear outside the pixels its shape may cover,
      // so where the backdrop holds them only those are blurred.
      std::optional<PixelBuffer> store;
      const bool progressive = blurred_backdrop->blur_type == doc::BlurType::Progressive;
      const double sigma = blur_sigma(blurred_backdrop->radius, zoom);
      const PixelRect layer{0, 0, width, height};
      PixelRect shown = shown_pixels(shape, transform, width, height);
      if (pad + shown.x1 > backdrop.width || pad + shown.y1 > backdrop.height) shown = layer;
      // Where the layer's pixel (x, y) lies in the blurred store.
      std::int64_t ox = pad;
      std::int64_t oy = pad;
      const PixelRect read{pad + shown.x0, pad + shown.y0, std::min<std::int64_t>(pad + shown.x1, backdrop.width),
                           std::min<std::int64_t>(pad + shown.y1, backdrop.height)};
      auto blur_side = [&] {
        if (progressive) {
          if (backdrop.own)
            store = std::move(*backdrop.own);
          else if (backdrop.pixels)
            store = copy_offscreen(*backdrop.pixels);
          else
            return;
          layer_blur(*store, *blurred_backdrop, node.width, node.height, moved(pad, pad, transform), zoom,
                     {pad + shown.x0, pad + shown.y0, pad + shown.x1, pad + shown.y1});
          return;
        }
        store = backdrop.blurred_part(sigma, read);
        if (store) {
          ox = -shown.x0;
          oy = -shown.y0;
        } else if (backdrop.pixels) {
          store = blurred(*backdrop.pixels, sigma);
        }
      };
      // With the shape's coverage at hand, a uniform blur of the whole
      // layer masks its pixels in its own last pieces.
      if (coverage && !progressive && shown == layer) {
        if (auto image = backdrop.blurred_part_masked(sigma, read, *coverage)) {
          add(std::move(*image));
          continue;
        }
      }
      // The shape's coverage and the blur share nothing: the first blur
      // works the coverage out beside it.
      if (coverage) {
        blur_side();
      } else {
        run_side_by_side(blur_side, [&] {
          coverage = render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, transform, width, height);
        });
      }
      if (!coverage || (!store && !backdrop.pixels)) {
        if (store) keep_offscreen(std::move(*store));
        return std::nullopt;
      }
      const PixelBuffer& source = store ? *store : *backdrop.pixels;
      auto image = masked_crop(source, ox, oy, *coverage, shown);
      if (store) keep_offscreen(std::move(*store));
      if (!image) return std::nullopt;
      add(std::move(*image));
    } else if (const auto* glass = std::get_if<doc::Glass>(&effect.kind)) {
      std::optional<PixelBuffer> image;
      if (made && glass_at < made->glass.size()) {
        std::optional<GlassShape>& worked_out = made->glass[glass_at];
        if (worked_out) {
          std::optional<GlassShape> taken(std::move(*worked_out));
          const PixelRect shown = taken->shown;
          image = glass_over(*glass, taken, nullptr, backdrop, pad, width, height, zoom, shown);
        }
      } else if (width != 0 && height != 0) {
        std::optional<GlassShape> worked_out;
        image = glass_over(
            *glass, worked_out,
            [&] { worked_out = glass_shape_of_layer(*glass, shape, width, height, transform, zoom, field); },
            backdrop, pad, width, height, zoom, shown_pixels(shape, transform, width, height));
      }
      ++glass_at;
      if (!image) return std::nullopt;
      add(std::move(*image));
    }
  }
  if (coverage) keep_offscreen(std::move(*coverage));
  return result;
}

bool blurs(double sigma) { return std::isfinite(sigma) && sigma > 0.3; }

// The node's only effect that reads its backdrop; none where none or
// several do.
const doc::Effect* only_backdrop_reader(const doc::Node& node) {
  const doc::Effect* reader = nullptr;
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    const auto* blur = std::get_if<doc::BackgroundBlur>(&effect.kind);
    if (!std::holds_alternative<doc::Glass>(effect.kind) && !(blur && blur_reach(*blur) > 0)) continue;
    if (reader) return nullptr;
    reader = &effect;
  }
  return reader;
}

// Whether the effect reads the backdrop only through a blur of its own: a
// uniform background blur that blurs, or glass whose frost blurs. When it
// is the only one to read it, the backdrop's rows can go straight into that
// blur as they are composed, and the backdrop need never be stored whole.
bool reads_through_its_blur(const doc::Effect& reader, double zoom) {
  if (const auto* blur = std::get_if<doc::BackgroundBlur>(&reader.kind))
    return blur->blur_type != doc::BlurType::Progressive && blurs(blur_sigma(blur->radius, zoom));
  return blurs(std::get<doc::Glass>(reader.kind).sanitized().frost / 2 * zoom);
}

bool is_progressive_blur(const doc::Effect& reader) {
  const auto* blur = std::get_if<doc::BackgroundBlur>(&reader.kind);
  return blur && blur->blur_type == doc::BlurType::Progressive;
}

// The rows of the backdrop's region as a blur asks for them: straight from
// the buffer where no layer encloses the region and they lie inside it,
// otherwise composed a band at a time in the thread's band stores.
ImageRows composed_rows(const BackdropPlace& place) {
  auto rows = [&place](std::size_t y0, std::size_t y1, std::size_t x0, std::size_t x1) -> ImageRows::At {
    const PixelBuffer& buffer = *place.buffer;
    const std::int64_t bx = place.x + static_cast<std::int64_t>(x0);
    const std::int64_t by = place.y + static_cast<std::int64_t>(y0);
    const bool inside = bx >= 0 && by >= 0 && place.x + static_cast<std::int64_t>(x1) <= buffer.width &&
                        place.y + static_cast<std::int64_t>(y1) <= buffer.height;
    if (place.levels.empty() && inside)
      return {buffer.at(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(by)), buffer.width};
    const PixelBuffer& band = compose_rows(place, x0, y0, static_cast<std::uint32_t>(x1 - x0),
                                           static_cast<std::uint32_t>(y1 - y0));
    return {band.pixels.data(), band.width};
  };
  // A pixel costs about a blur pass's pixel at each level (as
  // backdrop_pixels counts it).
  return {place.width, place.height, band_rows(place.width), rows, place.levels.size()};
}

}  // namespace

std::optional<PixelBuffer> apply_backdrop_effects(const doc::Node& node, const RenderPath& shape,
                                                  const PixelBuffer& backdrop, std::uint32_t pad,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const geom::Transform& transform, double zoom,
                                                  const std::optional<PixelRect>& field, BackdropShapes* made) {
  return effects_over(node, shape, BackdropView::of(backdrop), pad, width, height, transform, zoom, field, made);
}

std::optional<PixelBuffer> backdrop_effects(const PixelBuffer& buffer, const LayerLink* link, std::int64_t x,
                                            std::int64_t y, const doc::Node& node, const RenderPath& shape,
                                            std::uint32_t pad, std::uint32_t width, std::uint32_t height,
                                            const geom::Transform& transform, double zoom,
                                            const std::optional<PixelRect>& field, BackdropShapes* made) {
  const std::uint32_t full_width = width + 2 * pad;
  const std::uint32_t full_height = height + 2 * pad;
  const doc::Effect* reader = only_backdrop_reader(node);
  // A progressive blur that alone reads the backdrop blurs it where it is
  // composed.
  if (reader && is_progressive_blur(*reader)) {
    auto backdrop = backdrop_pixels(buffer, link, x, y, full_width, full_height);
    if (!backdrop) return std::nullopt;
    BackdropView view = BackdropView::of(*backdrop);
    view.own = &*backdrop;
    auto image = effects_over(node, shape, view, pad, width, height, transform, zoom, field, made);
    keep_offscreen(std::move(*backdrop));
    return image;
  }
  // Where the backdrop would not be composed, or another step reads it,
  // it is composed whole first.
  const auto place = reader && reads_through_its_blur(*reader, zoom)
                         ? backdrop_place(buffer, link, x, y, full_width, full_height)
                         : std::nullopt;
  if (!place || width == 0 || height == 0 || !within_offscreen_limits(full_width, full_height))
    return backdrop_effects_by_steps(buffer, link, x, y, node, shape, pad, width, height, transform, zoom, field,
                                     made);
  const ImageRows rows = composed_rows(*place);
  return effects_over(node, shape, BackdropView::of(rows), pad, width, height, transform, zoom, field, made);
}

std::optional<PixelBuffer> backdrop_effects_by_steps(const PixelBuffer& buffer, const LayerLink* link,
                                                     std::int64_t x, std::int64_t y, const doc::Node& node,
                                                     const RenderPath& shape, std::uint32_t pad,
                                                     std::uint32_t width, std::uint32_t height,
                                                     const geom::Transform& transform, double zoom,
                                                     const std::optional<PixelRect>& field, BackdropShapes* made) {
  auto backdrop = backdrop_pixels(buffer, link, x, y, width + 2 * pad, height + 2 * pad);
  if (!backdrop) return std::nullopt;
  auto image = apply_backdrop_effects(node, shape, *backdrop, pad, width, height, transform, zoom, field, made);
  keep_offscreen(std::move(*backdrop));
  return image;
}

namespace {

// Each byte over 255, as a table: the same doubles as the division.
constexpr auto kByteUnits = [] {
  std::array<double, 256> units{};
  for (int i = 0; i < 256; ++i) units[static_cast<std::size_t>(i)] = i / 255.0;
  return units;
}();

}  // namespace

// The plain bilinear sample, a channel at a time: the reference the vector
// lanes below are held to.
std::array<float, 4> sample_bilinear(const PixelBuffer& buffer, double x, double y) {
  const double sx = x - 0.5;
  const double sy = y - 0.5;
  const double fx = std::floor(sx);
  const double fy = std::floor(sy);
  const double tx = sx - fx;
  const double ty = sy - fy;
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  auto pixel = [&](double px, double py) -> const std::uint8_t* {
    if (!(px >= 0) || !(py >= 0) || px >= buffer.width || py >= buffer.height) return kClear;
    return buffer.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
  };
  const std::uint8_t* p00 = pixel(fx, fy);
  const std::uint8_t* p10 = pixel(fx + 1, fy);
  const std::uint8_t* p01 = pixel(fx, fy + 1);
  const std::uint8_t* p11 = pixel(fx + 1, fy + 1);
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    const double top = p00[c] + (p10[c] - p00[c]) * tx;
    const double bottom = p01[c] + (p11[c] - p01[c]) * tx;
    out[c] = static_cast<float>(top + (bottom - top) * ty);
  }
  return out;
}

namespace {

// A buffer's pixels as the glass's loop reads them, held by value so that
// its fields stay in registers while the loop writes bytes.
struct PixelView {
  const std::uint8_t* pixels;
  std::uint32_t width;
  std::uint32_t height;
  explicit PixelView(const PixelBuffer& buffer)
      : pixels(buffer.pixels.data()), width(buffer.width), height(buffer.height) {}
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return pixels + (std::size_t{y} * width + x) * 4;
  }
};

// A pixel's four bytes as 32-bit lanes.
inline __m128i byte_lanes(const std::uint8_t* p) {
  std::uint32_t v;
  __builtin_memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero), zero);
}

// A pixel of the buffer as four floats in vector lanes; transparent outside
// it.
inline __m128 pixel_lanes(PixelView buffer, std::uint64_t x, std::uint64_t y) {
  if (x >= buffer.width || y >= buffer.height) return _mm_setzero_ps();
  return _mm_cvtepi32_ps(byte_lanes(buffer.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))));
}

// The four pixels of a bilinear sample and its fractions: transparent
// ones where they lie outside the buffer. A sample whose four pixels lie
// inside the buffer reads them without testing each.
struct BilinearCorners {
  __m128i a00, a10, a01, a11;
  double tx, ty;
};

inline BilinearCorners bilinear_corners(PixelView buffer, double x, double y) {
  const double sx = x - 0.5;
  const double sy = y - 0.5;
  const double fx = std::floor(sx);
  const double fy = std::floor(sy);
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  const std::uint8_t* p00;
  const std::uint8_t* p10;
  const std::uint8_t* p01;
  const std::uint8_t* p11;
  if (fx >= 0 && fy >= 0 && fx + 1 < buffer.width && fy + 1 < buffer.height) {
    p00 = buffer.at(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(fy));
    p10 = p00 + 4;
    p01 = p00 + std::size_t{buffer.width} * 4;
    p11 = p01 + 4;
  } else {
    auto pixel = [&](double px, double py) -> const std::uint8_t* {
      if (!(px >= 0) || !(py >= 0) || px >= buffer.width || py >= buffer.height) return kClear;
      return buffer.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
    };
    p00 = pixel(fx, fy);
    p10 = pixel(fx + 1, fy);
    p01 = pixel(fx, fy + 1);
    p11 = pixel(fx + 1, fy + 1);
  }
  return {byte_lanes(p00), byte_lanes(p10), byte_lanes(p01), byte_lanes(p11), sx - fx, sy - fy};
}

// Two channels of a sample, from the low two 32-bit lanes of each corner:
// the byte difference converted and scaled, added to the first byte; the
// two rows mixed the same way, rounded to float, none of it fused.
inline __m128 bilinear_pair(__m128i q00, __m128i q10, __m128i q01, __m128i q11, double tx, double ty) {
  const __m128d across = _mm_set1_pd(tx);
  const __m128d down = _mm_set1_pd(ty);
  const __m128d top = _mm_add_pd(_mm_cvtepi32_pd(q00), _mm_mul_pd(_mm_cvtepi32_pd(_mm_sub_epi32(q10, q00)), across));
  const __m128d bottom = _mm_add_pd(_mm_cvtepi32_pd(q01), _mm_mul_pd(_mm_cvtepi32_pd(_mm_sub_epi32(q11, q01)), across));
  return _mm_cvtpd_ps(_mm_add_pd(top, _mm_mul_pd(_mm_sub_pd(bottom, top), down)));
}

// The plain bilinear sample in vector lanes, inlined into the glass's loop over its
// pixels: each lane takes its channel's operations in the same order, so
// the same values.
inline __m128 bilinear_lanes(PixelView buffer, double x, double y) {
  const BilinearCorners c = bilinear_corners(buffer, x, y);
  auto high = [](__m128i v) { return _mm_srli_si128(v, 8); };
  return _mm_movelh_ps(bilinear_pair(c.a00, c.a10, c.a01, c.a11, c.tx, c.ty),
                       bilinear_pair(high(c.a00), high(c.a10), high(c.a01), high(c.a11), c.tx, c.ty));
}

// Only channel C (0 … 2) and alpha of bilinear_lanes's sample, the same
// values, in lanes C and 3; the other two lanes hold copies of channel C.
template <int C>
inline __m128 bilinear_channel_lanes(PixelView buffer, double x, double y) {
  const BilinearCorners c = bilinear_corners(buffer, x, y);
  auto pick = [](__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, C)); };
  const __m128 two = bilinear_pair(pick(c.a00), pick(c.a10), pick(c.a01), pick(c.a11), c.tx, c.ty);
  return _mm_shuffle_ps(two, two, _MM_SHUFFLE(1, 0, 0, 0));
}

// Below this fade the rim moves a channel's value by less than a quarter,
// so a whole value (a fully covered, undisplaced pixel) keeps its byte.
constexpr double kFaintRim = 0x1p-10;

// Whether each of the four values (two pairs of lanes) lies farther than
// `margin` from the half where rounded_byte_lanes rounds up: then any value
// within `margin` of it rounds to the same byte, rounding being monotonic.
inline bool clear_of_rounding(__m128d low, __m128d high, double margin) {
  const __m128d zero = _mm_setzero_pd();
  const __m128d top = _mm_set1_pd(255);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d size = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  const __m128d bound = _mm_set1_pd(margin);
  auto clear = [&](__m128d v) {
    const __m128d c = _mm_min_pd(_mm_max_pd(v, zero), top);
    const __m128d rest = _mm_sub_pd(c, _mm_cvtepi32_pd(_mm_cvttpd_epi32(c)));
    return _mm_movemask_pd(_mm_cmpgt_pd(_mm_and_pd(_mm_sub_pd(rest, half), size), bound));
  };
  return (clear(low) & clear(high)) == 3;
}

// The glass's depth in device pixels, as its effect works with it.
double glass_depth(const doc::Glass& sanitized, double zoom) {
  const double g = sanitized.depth * zoom;
  return std::isnan(g) ? 1 : std::clamp(g, 1.0, 1024.0);
}

// How far from its pixel's centre a sample lies at most, g × refraction ×
// (1 + f), and one pixel more for the bilinear step and one for each
// rounding.
std::int64_t glass_sample_reach(const doc::Glass& sanitized, double g) {
  const double f = sanitized.dispersion / 4;
  return static_cast<std::int64_t>(std::ceil(g * sanitized.refraction * (1 + f))) + 3;
}

}  // namespace

std::array<float, 4> sample_bilinear_lanes(const PixelBuffer& buffer, double x, double y) {
  std::array<float, 4> out;
  _mm_storeu_ps(out.data(), bilinear_lanes(PixelView(buffer), x, y));
  return out;
}

double glass_read(const doc::Glass& settings, double zoom) {
  const doc::Glass glass = settings.sanitized();
  const double read = static_cast<double>(glass_sample_reach(glass, glass_depth(glass, zoom)));
  const double frost = glass.frost / 2 * zoom;
  if (!(std::isfinite(frost) && frost > 0.3)) return read;
  const auto radii = blur_box_radii(std::min(frost, kMaxBlurSigma));
  return read + radii[0] + radii[1] + radii[2];
}

BackdropShapes backdrop_shapes(const doc::Node& node, const RenderPath& shape, std::uint32_t width,
                               std::uint32_t height, const geom::Transform& transform, double zoom,
                               const std::optional<PixelRect>& field) {
  BackdropShapes out;
  for (const doc::Effect& effect : node.cold().effects) {
    if (!effect.visible) continue;
    if (const auto* blurred_backdrop = std::get_if<doc::BackgroundBlur>(&effect.kind)) {
      if (out.coverage || !(blur_reach(*blurred_backdrop) > 0)) continue;
      if (width == 0 || width >= kMaxRasterWidth || height == 0) continue;
      out.coverage = render_shape_mask(std::span<const RenderPath>(&shape, 1), 0, transform, width, height);
    } else if (const auto* glass = std::get_if<doc::Glass>(&effect.kind)) {
      out.glass.push_back(glass_shape_of_layer(*glass, shape, width, height, transform, zoom, field));
    }
  }
  return out;
}

namespace {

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

namespace {

// The distance field holds few distinct depths (roots of whole squared
// distances, less half a pixel), so a piece of rows keeps the terms of those
// it met, by the depth's bits: the same values as working them out again.
struct KeptTerms {
  std::uint64_t bits = ~std::uint64_t{0};  // no float's bits
  double k = 0;
  double fade = 0;
};
constexpr unsigned kKeptBits = 10;

// What the glass's loop over the pixels of its layer reads, worked out once
// for the layer: the frosted backdrop, the shape's mask and fields, where
// the layer lies in them, and the glass's settings.
struct GlassPixels {
  PixelView from;
  std::uint8_t* out;
  const std::uint8_t* alphas;
  const float* depths;
  const float* normal_x;
  const float* normal_y;
  std::uint32_t columns;
  // Where the layer's pixel (0, 0) lies in the mask (`left`, `top`) and in
  // the fields, and their rows' lengths.
  std::uint64_t left;
  std::uint64_t top;
  std::uint64_t stride;
  std::uint64_t field_left;
  std::uint64_t field_top;
  std::uint64_t field_stride;
  // The layer's pixel (0, 0) in the backdrop, and the frosted store's
  // pixel (0, 0) there.
  std::uint32_t margin;
  std::uint32_t from_x;
  std::uint32_t from_y;
  double g;
  double refraction;
  double rim_width;
  double intensity;
  double spread;
  double sine;
  double cosine;
  double exponent;
  PixelRect shown;
};

// The three split samples of a pixel the plain way: each on its own
// (bilinear_channel_lanes), as the loop takes them.
struct SplitByLanes {
  static bool three(PixelView, double, double, double, double, double, double, double, __m128&, __m128&,
                    __m128&) {
    return false;
  }
};

// The three split samples of a pixel side by side in AVX2's lanes: the
// same operations on each value as bilinear_channel_lanes, in the same
// order, none fused, so the same values. False, with nothing set, where a
// sample's four pixels do not all lie inside the buffer.
struct SplitSideBySide {
  // Channel C and alpha of the sample whose top-left pixel is at p, with
  // its fractions in every lane of tx and ty, in lanes C and 3 (the other
  // two hold copies of channel C), as bilinear_channel_lanes gives them.
  template <int C>
  __attribute__((target("avx2"))) static inline __m128 sample(const std::uint8_t* p, std::size_t stride,
                                                                __m256d tx, __m128d ty) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
    // The left pixels' channel and alpha, top then bottom, and then the
    // right pixels'.
    const __m128i picked = _mm_shuffle_epi8(_mm_unpacklo_epi64(top, bottom),
                                            _mm_setr_epi8(C, 3, 8 + C, 11, 4 + C, 7, 12 + C, 15, -1, -1, -1, -1,
                                                          -1, -1, -1, -1));
    const __m128i left = _mm_cvtepu8_epi32(picked);
    const __m128i right = _mm_cvtepu8_epi32(_mm_srli_si128(picked, 4));
    // Top in the low lanes, bottom in the high: q00 + (q10 − q00) × tx.
    const __m256d rows =
        _mm256_add_pd(_mm256_cvtepi32_pd(left), _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(right, left)), tx));
    const __m128d upper = _mm256_castpd256_pd128(rows);
    const __m128d lower = _mm256_extractf128_pd(rows, 1);
    const __m128 two = _mm_cvtpd_ps(_mm_add_pd(upper, _mm_mul_pd(_mm_sub_pd(lower, upper), ty)));
    return _mm_shuffle_ps(two, two, _MM_SHUFFLE(1, 0, 0, 0));
  }

  // The top-left pixel of sample I, whose column and row are lane I of ix
  // and iy.
  template <int I>
  __attribute__((target("avx2"))) static inline const std::uint8_t* corner(PixelView from, __m128i ix,
                                                                          __m128i iy) {
    return from.at(static_cast<std::uint32_t>(_mm_extract_epi32(ix, I)),
                   static_cast<std::uint32_t>(_mm_extract_epi32(iy, I)));
  }

  __attribute__((target("avx2"))) static inline bool three(PixelView from, double cx, double cy, double dx,
                                                           double dy, double spread, double from_x, double from_y,
                                                           __m128& s1, __m128& s2, __m128& s3) {
    // The samples' centres as the plain loop takes them, (cx + dx × f) −
    // from_x with f = 1 − spread, none and 1 + spread (dx × 1 is dx), and
    // lane 3 as lane 1.
    const __m256d scale = _mm256_setr_pd(1 - spread, 1, 1 + spread, 1);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d sx = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(cx), _mm256_mul_pd(_mm256_set1_pd(dx), scale)),
                      _mm256_set1_pd(from_x)),
        half);
    const __m256d sy = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(cy), _mm256_mul_pd(_mm256_set1_pd(dy), scale)),
                      _mm256_set1_pd(from_y)),
        half);
    const __m256d fx = _mm256_floor_pd(sx);
    const __m256d fy = _mm256_floor_pd(sy);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1);
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(fx, zero, _CMP_GE_OQ), _mm256_cmp_pd(fy, zero, _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(fx, one), _mm256_set1_pd(from.width), _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_add_pd(fy, one), _mm256_set1_pd(from.height), _CMP_LT_OQ)));
    if ((_mm256_movemask_pd(inside) & 7) != 7) return false;
    const __m256d tx = _mm256_sub_pd(sx, fx);
    const __m256d ty = _mm256_sub_pd(sy, fy);
    const __m128i ix = _mm256_cvttpd_epi32(fx);
    const __m128i iy = _mm256_cvttpd_epi32(fy);
    const std::size_t stride = std::size_t{from.width} * 4;
    const __m128d ty_low = _mm256_castpd256_pd128(ty);
    const __m128d ty_high = _mm256_extractf128_pd(ty, 1);
    s1 = sample<0>(corner<0>(from, ix, iy), stride, _mm256_permute4x64_pd(tx, 0x00),
                   _mm_unpacklo_pd(ty_low, ty_low));
    s2 = sample<1>(corner<1>(from, ix, iy), stride, _mm256_permute4x64_pd(tx, 0x55),
                   _mm_unpackhi_pd(ty_low, ty_low));
    s3 = sample<2>(corner<2>(from, ix, iy), stride, _mm256_permute4x64_pd(tx, 0xaa),
                   _mm_unpacklo_pd(ty_high, ty_high));
    return true;
  }
};

// Rows first … last − 1 of the glass's layer, the three split samples of a
// pixel taken by Split where it can. Built once for each vector unit it
// runs on: every operation on a double or float is written out below in
// its order, and none is fused (the builds enable no fused multiply-add),
// so each build gives the same bytes. Inlined into each build, with no
// library template of its own.
template <bool kShortcuts, class Split>
[[gnu::always_inline]] inline void glass_pixel_rows(const GlassPixels& pass, KeptTerms* known,
                                                    std::size_t first_row, std::size_t last_row) {
  // Copies of what the loop reads, in registers: to the compiler a byte
  // written to the result could be any value it reaches through a
  // reference, to be read again at every pixel.
  const PixelView from = pass.from;
  std::uint8_t* const out = pass.out;
  const std::uint8_t* const alphas = pass.alphas;
  const float* const depths = pass.depths;
  const float* const normal_x = pass.normal_x;
  const float* const normal_y = pass.normal_y;
  const std::uint32_t columns = pass.columns;
  const std::uint64_t left = pass.left;
  const std::uint64_t top = pass.top;
  const std::uint64_t stride = pass.stride;
  const std::uint64_t field_left = pass.field_left;
  const std::uint64_t field_top = pass.field_top;
  const std::uint64_t field_stride = pass.field_stride;
  const std::uint32_t margin = pass.margin;
  const std::uint32_t from_x = pass.from_x;
  const std::uint32_t from_y = pass.from_y;
  const double g = pass.g;
  const double refraction = pass.refraction;
  const double rim_width = pass.rim_width;
  const double intensity = pass.intensity;
  const double spread = pass.spread;
  const double sine = pass.sine;
  const double cosine = pass.cosine;
  const double exponent = pass.exponent;
  const auto shown_x0 = static_cast<std::uint32_t>(pass.shown.x0);
  const auto shown_x1 = static_cast<std::uint32_t>(pass.shown.x1);
  const std::int64_t shown_y0 = pass.shown.y0;
  const std::int64_t shown_y1 = pass.shown.y1;
  for (auto y = static_cast<std::uint32_t>(first_row); y < last_row; ++y) {
    std::uint8_t* row = out + std::size_t{y} * columns * 4;
    if (y < shown_y0 || y >= shown_y1) {
      __builtin_memset(row, 0, std::size_t{columns} * 4);
      continue;
    }
    __builtin_memset(row, 0, std::size_t{shown_x0} * 4);
    __builtin_memset(row + std::size_t{shown_x1} * 4, 0, std::size_t{columns - shown_x1} * 4);
    const std::size_t row_at = (std::size_t{y} + top) * stride + left;
    const std::size_t field_row_at = (std::size_t{y} + field_top) * field_stride + field_left;
    for (std::uint32_t x = shown_x0; x < shown_x1; ++x) {
      const std::size_t at = row_at + x;
      const std::size_t field_at = field_row_at + x;
      const double coverage = kByteUnits[alphas[at * 4 + 3]];
      if (coverage <= 0) {
        __builtin_memset(row + std::size_t{x} * 4, 0, 4);
        continue;
      }
      const float depth = depths[field_at];
      std::uint32_t bits;
      __builtin_memcpy(&bits, &depth, sizeof bits);
      KeptTerms& terms = known[(bits * 2654435761u) >> (32 - kKeptBits)];
      if (terms.bits != bits) {
        // What a pixel takes from its depth alone: how far its samples move
        // and how much rim light it gets.
        const double d = depth;
        const double scaled = d / g;
        const double u = 1 - (1.0 < scaled ? 1.0 : scaled);  // std::min(scaled, 1.0)
        // Past 30 rim widths exp gives below 1e-13, and the intensity is at
        // most 1: the rim is 0 without computing it.
        const double far = d / rim_width;
        terms = {bits, u * u * g * refraction, far < 30 ? std::exp(-far) * intensity : 0.0};
      }
      const double k = terms.k;
      const double fade = terms.fade;
      // The normal moves the samples and turns the rim light: without
      // either it is not needed. Deep inside and fully covered, the pixel
      // is then its own undisplaced sample without rim light: the lanes
      // below would give its bytes, each colour at most its alpha, for 1 ×
      // (0 + 1 × v) is v and a whole v rounds to itself.
      double nx = 0;
      double ny = 0;
      if (k != 0 || fade > 1e-12) {
        // A faint rim over an undisplaced sample: the rim raises each
        // channel's value by at most 256 × fade (and a few roundings), so
        // where every value without it lies farther than that from a
        // rounding point, the rim cannot change a byte and neither the
        // normal nor the light is worked out.
        if (kShortcuts && k == 0 && fade < kFaintRim) {
          const __m128 sample =
              pixel_lanes(from, std::uint64_t{x} + margin - from_x, std::uint64_t{y} + margin - from_y);
          const __m128 channels = _mm_min_ps(_mm_shuffle_ps(sample, sample, _MM_SHUFFLE(3, 3, 3, 3)), sample);
          const __m128d cover = _mm_set1_pd(coverage);
          const __m128d low = _mm_mul_pd(cover, _mm_cvtps_pd(channels));
          const __m128d high = _mm_mul_pd(cover, _mm_cvtps_pd(_mm_movehl_ps(channels, channels)));
          if (clear_of_rounding(low, high, 256 * fade + 0x1p-30)) {
            const std::uint32_t bytes = rounded_byte_lanes(low, high);
            __builtin_memcpy(row + std::size_t{x} * 4, &bytes, 4);
            continue;
          }
        }
        const double length =
            __builtin_hypot(static_cast<double>(normal_x[field_at]), static_cast<double>(normal_y[field_at]));
        if (length > 0.0001) {
          nx = normal_x[field_at] / length;
          ny = normal_y[field_at] / length;
        }
      } else if (kShortcuts && alphas[at * 4 + 3] == 255) {
        const std::uint64_t px = std::uint64_t{x} + margin - from_x;
        const std::uint64_t py = std::uint64_t{y} + margin - from_y;
        std::uint8_t* d = row + std::size_t{x} * 4;
        if (px < from.width && py < from.height) {
          const std::uint8_t* p = from.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
          const std::uint8_t a = p[3];
          d[0] = p[0] < a ? p[0] : a;
          d[1] = p[1] < a ? p[1] : a;
          d[2] = p[2] < a ? p[2] : a;
          d[3] = a;
        } else {
          __builtin_memset(d, 0, 4);
        }
        continue;
      }
      const double cx = x + margin + 0.5;
      const double cy = y + margin + 0.5;
      // Undisplaced, the sample is the pixel itself. Without a displacement
      // or a spread the three samples coincide; with them, red comes from
      // the first, green from the second and blue from the third, and
      // alpha from all three: only those channels are worked out.
      const bool one_point = (k == 0 || (nx == 0 && ny == 0)) || spread == 0;
      __m128 s1, s2, s3;
      if (k == 0) {
        s2 = pixel_lanes(from, std::uint64_t{x} + margin - from_x, std::uint64_t{y} + margin - from_y);
      } else if (one_point) {
        s2 = bilinear_lanes(from, (cx + k * nx) - from_x, (cy + k * ny) - from_y);
      } else if (!kShortcuts) {
        s2 = bilinear_lanes(from, (cx + k * nx) - from_x, (cy + k * ny) - from_y);
        s1 = bilinear_lanes(from, (cx + k * nx * (1 - spread)) - from_x, (cy + k * ny * (1 - spread)) - from_y);
        s3 = bilinear_lanes(from, (cx + k * nx * (1 + spread)) - from_x, (cy + k * ny * (1 + spread)) - from_y);
      } else if (!Split::three(from, cx, cy, k * nx, k * ny, spread, from_x, from_y, s1, s2, s3)) {
        // Each sample gives only its own channel and its alpha.
        s2 = bilinear_channel_lanes<1>(from, (cx + k * nx) - from_x, (cy + k * ny) - from_y);
        s1 = bilinear_channel_lanes<0>(from, (cx + k * nx * (1 - spread)) - from_x,
                                       (cy + k * ny * (1 - spread)) - from_y);
        s3 = bilinear_channel_lanes<2>(from, (cx + k * nx * (1 + spread)) - from_x,
                                       (cy + k * ny * (1 + spread)) - from_y);
      }
      if (one_point) s1 = s3 = s2;
      // The largest alpha of the three (samples are never NaN) in every
      // lane; red from the first sample, green from the second, blue from
      // the third and that alpha, each at most the alpha: min(alpha, v)
      // gives alpha where alpha < v, v elsewhere, as std::min(v, alpha).
      const __m128 largest = _mm_max_ps(_mm_max_ps(s1, s2), s3);
      const __m128 alpha = _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(3, 3, 3, 3));
      const __m128 red = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
      const __m128 green = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
      const __m128 blue = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
      const __m128 picked = _mm_or_ps(_mm_or_ps(_mm_and_ps(red, s1), _mm_and_ps(green, s2)),
                                      _mm_or_ps(_mm_and_ps(blue, s3), _mm_andnot_ps(_mm_or_ps(_mm_or_ps(red, green), blue), alpha)));
      const __m128 channels = _mm_min_ps(alpha, picked);
      const double l = nx * sine - ny * cosine;
      // One of the two terms is 0; far from the edge the rim has faded out
      // long before it could change a byte.
      double rim = 0;
      if (fade > 1e-12) {
        const double light = l < 0 ? __builtin_pow(-l, exponent) : l > 0 ? 0.5 * __builtin_pow(l, exponent) : 0.0;
        // fade × light clamped to 0 … 1, as std::clamp does it.
        const double lit = fade * light;
        rim = lit < 0.0 ? 0.0 : 1.0 < lit ? 1.0 : lit;
      }
      // coverage × (255 × rim + (1 − rim) × channel), rounded to a byte,
      // for the four channels in two pairs of lanes.
      const __m128d cover = _mm_set1_pd(coverage);
      const __m128d lit = _mm_set1_pd(255 * rim);
      const __m128d kept = _mm_set1_pd(1 - rim);
      const __m128d low = _mm_mul_pd(cover, _mm_add_pd(lit, _mm_mul_pd(kept, _mm_cvtps_pd(channels))));
      const __m128d high =
          _mm_mul_pd(cover, _mm_add_pd(lit, _mm_mul_pd(kept, _mm_cvtps_pd(_mm_movehl_ps(channels, channels)))));
      const std::uint32_t bytes = rounded_byte_lanes(low, high);
      __builtin_memcpy(row + std::size_t{x} * 4, &bytes, 4);
    }
  }
}

void glass_rows_plain(const GlassPixels& pass, KeptTerms* known, std::size_t first_row, std::size_t last_row,
                      bool shortcuts) {
  if (shortcuts)
    glass_pixel_rows<true, SplitByLanes>(pass, known, first_row, last_row);
  else
    glass_pixel_rows<false, SplitByLanes>(pass, known, first_row, last_row);
}

// The same loop for processors with AVX2: the baseline's roundings (floor)
// become single instructions, its vector operations take three operands,
// and a pixel's three split samples are taken side by side. Flattened, so
// that the samples' AVX2 steps are inlined into it. The reference without
// shortcuts is only built plain.
__attribute__((target("avx2"), flatten)) void glass_rows_avx2(const GlassPixels& pass, KeptTerms* known,
                                                              std::size_t first_row, std::size_t last_row) {
  glass_pixel_rows<true, SplitSideBySide>(pass, known, first_row, last_row);
}

// The rest of glass_layer over the shape's part, `worked_out`; when
// `shape_side` is given it works that part out beside the frost: the two
// share nothing.
// With `shortcut` false every pixel goes through the sampling lanes, each
// sample with all four channels.
std::optional<PixelBuffer> glass_over(const doc::Glass& settings, std::optional<GlassShape>& worked_out,
                                      const std::function<void()>& shape_side, const BackdropView& backdrop,
                                      std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                      const PixelRect& shown, bool shortcut, GlassLoop loop) {
  const doc::Glass glass = settings.sanitized();
  const double g = glass_depth(glass, zoom);
  const double f = glass.dispersion / 4;
  // The frosted backdrop is read, never written: without frost it is the
  // backdrop itself. A sample lies at most g × refraction × (1 + f) from
  // its pixel's centre, so only the pixels that far around the layer (and
  // one more for the bilinear step, and one for the roundings) are frosted,
  // from (ox, oy) on; the samples move by whole pixels into that store,
  // which leaves their fractions as they were.
  // Outside the pixels the shape may cover (`shown`) every pixel is clear,
  // so only the backdrop around those is read.
  const double frost = glass.frost / 2 * zoom;
  const std::int64_t reach = glass_sample_reach(glass, g);
  const PixelRect read{std::max<std::int64_t>(0, pad + shown.x0 - reach),
                       std::max<std::int64_t>(0, pad + shown.y0 - reach),
                       std::min<std::int64_t>(pad + shown.x1 + reach, backdrop.width),
                       std::min<std::int64_t>(pad + shown.y1 + reach, backdrop.height)};
  std::optional<PixelBuffer> frost_store;
  std::uint32_t ox = 0;
  std::uint32_t oy = 0;
  auto frost_side = [&] {
    frost_store = backdrop.blurred_part(frost, read);
    if (frost_store) {
      ox = static_cast<std::uint32_t>(read.x0);
      oy = static_cast<std::uint32_t>(read.y0);
    } else if (backdrop.pixels) {
      frost_store = blurred(*backdrop.pixels, frost);
    }
  };
  if (shape_side)
    run_side_by_side(shape_side, frost_side);
  else
    frost_side();
  if (!worked_out || (!frost_store && !backdrop.pixels)) {
    if (frost_store) keep_offscreen(std::move(*frost_store));
    return std::nullopt;
  }
  const PixelBuffer* mask = &worked_out->mask;
  const FloatField& distance = worked_out->distance;
  const float* gx = worked_out->gx.get();
  const float* gy = worked_out->gy.get();
  const std::uint32_t q = worked_out->q;
  const std::uint64_t fx = worked_out->fx;
  const std::uint64_t fy = worked_out->fy;
  const std::uint32_t W = mask->width;
  const std::uint32_t field_width = distance.width;
  const std::uint32_t field_x = worked_out->x0;
  const std::uint32_t field_y = worked_out->y0;
  const PixelBuffer& frosted = frost_store ? *frost_store : *backdrop.pixels;

  // Every byte of the result is written below.
  auto result = take_offscreen_for_overwrite(width, height);
  if (!result) return std::nullopt;
  const double theta = glass.light_angle * std::numbers::pi / 180;
  const GlassPixels pass{PixelView(frosted),
                         result->pixels.data(),
                         mask->pixels.data(),
                         distance.values.data(),
                         gx,
                         gy,
                         width,
                         q + fx,
                         q + fy,
                         W,
                         q + fx - field_x,
                         q + fy - field_y,
                         field_width,
                         pad,
                         ox,
                         oy,
                         g,
                         glass.refraction,
                         std::max(g * (glass.splay * 0.35 + 0.15), 1.0),
                         glass.light_intensity,
                         f,
                         std::sin(theta),
                         std::cos(theta),
                         6 - 5 * glass.splay,
                         shown};
  for_each_row_piece(width, height, [&](std::size_t first_row, std::size_t last_row) {
    std::vector<KeptTerms> known(std::size_t{1} << kKeptBits);
    if (shortcut && loop == GlassLoop::Avx2)
      glass_rows_avx2(pass, known.data(), first_row, last_row);
    else
      glass_rows_plain(pass, known.data(), first_row, last_row, shortcut);
  });
  if (frost_store) keep_offscreen(std::move(*frost_store));
  keep_offscreen(std::move(worked_out->mask));
  return result;
}

}  // namespace

std::optional<PixelBuffer> glass_layer(const doc::Glass& settings, const RenderPath& shape,
                                       const PixelBuffer& backdrop, std::uint32_t pad, std::uint32_t width,
                                       std::uint32_t height, const geom::Transform& transform, double zoom,
                                       const std::optional<PixelRect>& field) {
  if (width == 0 || height == 0) return std::nullopt;
  std::optional<GlassShape> worked_out;
  return glass_over(
      settings, worked_out,
      [&] { worked_out = glass_shape_of_layer(settings, shape, width, height, transform, zoom, field); },
      BackdropView::of(backdrop), pad, width, height, zoom, shown_pixels(shape, transform, width, height));
}

std::optional<PixelBuffer> glass_layer(const doc::Glass& settings, GlassShape shape, const PixelBuffer& backdrop,
                                       std::uint32_t pad, std::uint32_t width, std::uint32_t height, double zoom,
                                       GlassLoop loop) {
  const PixelRect shown = shape.shown;
  std::optional<GlassShape> worked_out(std::move(shape));
  return glass_over(settings, worked_out, nullptr, BackdropView::of(backdrop), pad, width, height, zoom, shown, true,
                    runs_glass_loop(loop) ? loop : GlassLoop::Plain);
}

bool runs_glass_loop(GlassLoop loop) {
  switch (loop) {
    case GlassLoop::Plain:
      return true;
    case GlassLoop::Avx2:
      return __builtin_cpu_supports("avx2");
  }
  return false;
}

GlassLoop fastest_glass_loop() {
  static const GlassLoop fastest = runs_glass_loop(GlassLoop::Avx2) ? GlassLoop::Avx2 : GlassLoop::Plain;
  return fastest;
}

std::optional<PixelBuffer> glass_layer_by_lanes(const doc::Glass& settings, GlassShape shape,
                                                const PixelBuffer& backdrop, std::uint32_t pad, std::uint32_t width,
                                                std::uint32_t height, double zoom) {
  const PixelRect shown = shape.shown;
  std::optional<GlassShape> worked_out(std::move(shape));
  return glass_over(settings, worked_out, nullptr, BackdropView::of(backdrop), pad, width, height, zoom, shown,
                    false);
}

}  // namespace sketvane::render
