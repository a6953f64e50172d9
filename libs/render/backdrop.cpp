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

}  // namespace sketvane::render
