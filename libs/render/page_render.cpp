#include "render/page_render.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "render/backdrop_readers_p.hpp"
#include "render/child_records_p.hpp"
#include "render/draw.hpp"
#include "render/geometry.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster.hpp"
#include "render/scene_index.hpp"

namespace sketvane::render {
namespace {

std::uint32_t clamp_side(std::uint32_t side) { return std::clamp<std::uint32_t>(side, 1, kMaxSide); }

bool in_unit(float v) { return v >= 0.0f && v <= 1.0f; }

// The fill of step 3: a colour outside 0 … 1 (or not a number) is opaque black.
doc::Color usable_background(const doc::Color& c) {
  if (in_unit(c.r) && in_unit(c.g) && in_unit(c.b) && in_unit(c.a)) return c;
  return {0, 0, 0, 1};
}

void fill_buffer(PixelBuffer& buffer, const doc::Color& c) {
  const std::uint32_t v = premultiplied_rgba8({c.r, c.g, c.b, c.a});
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  if (v == 0) return;  // the buffer starts transparent
  std::uint8_t* p = buffer.pixels.data();
  const std::size_t count = buffer.pixels.size() / 4;
  for (std::size_t i = 0; i < count; ++i) std::memcpy(p + i * 4, px, 4);
}

}  // namespace

bool light_outlines_for(const doc::Color& background) {
  const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double l =
      0.2126 * linear(background.r) + 0.7152 * linear(background.g) + 0.0722 * linear(background.b);
  return 1.05 / (l + 0.05) > (l + 0.05) / 0.05;
}

double document_backdrop_reach(const doc::Document& document) {
  double reach = 0;
  document.nodes().for_each([&](const doc::NodeId&, const doc::NodeRef& record) {
    for (const doc::Effect& effect : record->cold().effects) {
      const double r = doc::effect_outset(effect);
      if (std::isfinite(r)) reach = std::max(reach, r);
    }
  });
  return reach;
}

std::optional<BandPlan> plan_bands(const CanvasViewport& viewport, double backdrop_reach, std::uint32_t threads) {
  const std::uint32_t t = std::min(std::max<std::uint32_t>(threads, 1), kMaxBands);
  const std::uint32_t count = std::min(t, viewport.height / kMinBandRows);
  if (count <= 1 || std::uint64_t{viewport.width} * viewport.height <= kMaxUnbandedPixels) return std::nullopt;
  // Bands are placed by dividing by the zoom; a zoom that is not a positive
  // number would place them apart from the single picture.
  if (!std::isfinite(viewport.zoom) || viewport.zoom <= 0) return std::nullopt;
  const std::uint32_t height = (viewport.height + count - 1) / count;
  double m = 0;
  if (backdrop_reach > 0) m = std::ceil(backdrop_reach * 1.5 * viewport.zoom + 3);
  if (!std::isfinite(m) || m > height) return std::nullopt;
  return BandPlan{count, height, static_cast<std::uint32_t>(m)};
}

namespace {

// A box that cannot be placed (not a number) counts as meeting every area.
bool meets(const geom::Bounds& box, const geom::Bounds& area) {
  return !(box.x1 <= area.x0 || box.x0 >= area.x1 || box.y1 <= area.y0 || box.y0 >= area.y1);
}

void grow_by(geom::Bounds& area, double need) {
  const double grow = std::ceil(need);
  area = {area.x0 - grow, area.y0 - grow, area.x1 + grow, area.y1 + grow};
}

}  // namespace

std::vector<BackdropReader> backdrop_readers(const doc::Document& document, doc::NodeId page,
                                             const CanvasViewport& viewport, const RenderOptions& options,
                                             const TextServices* text) {
  std::vector<BackdropReader> readers;
  const doc::Node* page_node = document.node(page);
  if (!page_node) return readers;
  BackdropNeeds needs;
  RenderContext context;
  context.document = &document;
  context.zoom = viewport.zoom;
  context.text = text;
  context.needs = &needs;
  const bool approximate = viewport.zoom <= 0.5 && options.allow_approximate && !options.outline_all;
  const std::optional<double> zoom = approximate ? std::optional<double>(viewport.zoom) : std::nullopt;
  const geom::Transform view = viewport.view_transform();
  auto add = [&](const doc::Node& node, const geom::Transform& parent) {
    const double need = backdrop_need(context, node, 0);
    if (!(need > 0)) return;
    const geom::Bounds local = local_drawn_bounds(document, node, 0, zoom, text);
    readers.push_back({geom::transformed_rect_bounds(affine_mul(parent, node.transform), local), need});
  };
  if (options.only_node && *options.only_node != page && document.node(*options.only_node) &&
      doc::page_of(document, *options.only_node) == page) {
    const doc::Node* node = document.node(*options.only_node);
    geom::Transform parent = view;
    if (node->parent) parent = affine_mul(view, doc::world_transform(document, *node->parent));
    add(*node, parent);
    return readers;
  }
  for (const doc::Node* child : child_records(document, *page_node)) {
    if (child) add(*child, view);
  }
  return readers;
}

geom::Bounds area_to_draw(std::span<const BackdropReader> readers, geom::Bounds area) {
  for (std::size_t k = readers.size(); k-- > 0;) {
    if (meets(readers[k].box, area)) grow_by(area, readers[k].need);
  }
  return area;
}

geom::Bounds area_changed(std::span<const BackdropReader> readers, geom::Bounds area) {
  for (const BackdropReader& reader : readers) {
    if (meets(reader.box, area)) grow_by(area, reader.need);
  }
  return area;
}

namespace {

// render_scene with only `needed` of the buffer's pixels sure to come out
// right (none: all of them); layers are cut to it as draw_each_child cuts
// them.
// `page_kids`, when given, are the page's children already looked up.
PixelBuffer render_scene_needing(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                                 const RenderOptions& options, const TextServices* text,
                                 const std::optional<PixelRect>& needed, bool backdrop_effects,
                                 std::span<const doc::Node* const> page_kids = {},
                                 const SceneIndex* index = nullptr, TilesAhead* tiles = nullptr) {
  PixelBuffer buffer = *PixelBuffer::make(clamp_side(viewport.width), clamp_side(viewport.height));
  const doc::Node* page_node = document.node(page);

  std::optional<doc::Color> background = options.background;
  if (!background && page_node) {
    if (const auto* p = page_node->as<doc::NodeKind::Page>()) background = p->background;
  }
  bool light_outlines = false;
  if (background) {
    fill_buffer(buffer, usable_background(*background));
    light_outlines = light_outlines_for(*background);
  }
  if (!page_node) return buffer;

  RenderContext context;
  context.document = &document;
  context.zoom = viewport.zoom;
  context.time = 0;
  context.outline_ids = options.outline_ids;
  context.skip_ids = options.skip_ids;
  context.outline_hidden = options.outline_hidden;
  context.outline_bounds = options.outline_bounds;
  context.outline_all = options.outline_all;
  context.light_outlines = light_outlines;
  context.approximate = viewport.zoom <= 0.5 && options.allow_approximate && !options.outline_all;
  context.text = text;
  context.parallel = true;
  context.index = index;
  context.tiles = tiles;
  // Without a background blur or glass every layer's backdrop need is 0:
  // none is asked.
  BackdropNeeds needs;
  context.needs = backdrop_effects ? &needs : nullptr;
  // The whole picture (or the part asked for) must come out right; layers
  // are cut to it.
  context.needed = needed.value_or(PixelRect{0, 0, buffer.width, buffer.height});
  const geom::Transform view = viewport.view_transform();

  if (options.only_node && *options.only_node != page && document.node(*options.only_node)) {
    const doc::NodeId alone = *options.only_node;
    if (doc::page_of(document, alone) == page) {
      const doc::Node* node = document.node(alone);
      geom::Transform parent = view;
      if (node->parent) parent = affine_mul(view, doc::world_transform(document, *node->parent));
      draw_node(context, buffer, alone, parent, 0);
      return buffer;
    }
  }
  draw_each_child(context, buffer, *page_node, view, 0, page_kids);
  return buffer;
}

// The rows a band must be drawn with around its own for them to come out
// as in the single picture (area_to_draw), at least `least`; none when
// that is more than a band.
std::optional<std::uint32_t> band_overlap(std::span<const BackdropReader> readers, const BandPlan& plan,
                                          const CanvasViewport& viewport, std::uint32_t least) {
  double overlap = least;
  const double height = viewport.height;
  for (std::uint32_t i = 0; i < plan.count; ++i) {
    const double a = static_cast<double>(i) * plan.height;
    const double l = std::min(a + plan.height, height);
    const geom::Bounds drawn = area_to_draw(readers, {0, a, static_cast<double>(viewport.width), l});
    // Rows beyond the picture's edges are the single picture's edges too.
    overlap = std::max({overlap, drawn.y0 > 0 ? a - drawn.y0 : a, drawn.y1 < height ? drawn.y1 - l : height - l});
    if (!(overlap <= plan.height)) return std::nullopt;
  }
  return static_cast<std::uint32_t>(overlap);
}

}  // namespace

PixelBuffer render_scene(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                         const RenderOptions& options, const TextServices* text) {
  // The calling thread composes the picture: what it draws is the chain.
  const ChainScope chain(true);
  return render_scene_needing(document, page, viewport, options, text, std::nullopt, true);
}

std::vector<std::uint32_t> plan_band_columns(const doc::Document& document, doc::NodeId page,
                                             const CanvasViewport& viewport, const BandPlan& plan,
                                             const RenderOptions& options, std::uint32_t threads) {
  std::vector<std::uint32_t> columns(plan.count, 1);
  const doc::Node* page_node = document.node(page);
  if (!page_node || options.only_node || plan.count == 0 || plan.height == 0) return columns;
  const std::size_t n = page_node->children.size();
  if (n == 0) return columns;
  // Every child, or an even sample of them: the counts only balance the
  // work, they never change a pixel.
  const std::size_t step = std::max<std::size_t>(1, n / kMaxColumnSamples);
  const geom::Transform view = viewport.view_transform();
  std::vector<std::uint64_t> met(plan.count, 0);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; i += step) {
    const doc::Node* child = document.node(page_node->children[i]);
    if (!child || !child->visible) continue;
    const geom::Bounds box =
        geom::transformed_rect_bounds(affine_mul(view, child->transform), {0, 0, child->width, child->height});
    if (!(box.y1 >= 0) || !(box.y0 <= viewport.height) || !(box.x1 >= 0) || !(box.x0 <= viewport.width)) continue;
    const double first = std::floor(std::max(box.y0, 0.0) / plan.height);
    const double last = std::floor(std::min(box.y1, static_cast<double>(viewport.height)) / plan.height);
    const auto b0 = static_cast<std::uint32_t>(std::min(first, plan.count - 1.0));
    const auto b1 = static_cast<std::uint32_t>(std::min(last, plan.count - 1.0));
    for (std::uint32_t b = b0; b <= b1; ++b) ++met[b];
    total += b1 - b0 + 1;
  }
  if (total == 0) return columns;
  const std::uint32_t t = std::min(std::max<std::uint32_t>(threads, 1), kMaxBands);
  const std::uint32_t widest = std::max<std::uint32_t>(1, viewport.width / kMinColumnWidth);
  for (std::uint32_t b = 0; b < plan.count; ++b) {
    const double share = static_cast<double>(met[b]) / static_cast<double>(total);
    const auto wanted = static_cast<std::uint32_t>(std::floor(share * t));
    columns[b] = std::clamp<std::uint32_t>(wanted, 1, std::min(t, widest));
  }
  return columns;
}

namespace {

// What a large picture works out ahead on other threads while it is
// drawn, as draw_nodes does: the stroke outlines and boolean shapes of the
// layers that may reach it, and, where some layer reads behind itself, the
// pattern tiles whose sources do, which cost the most of all fills. The
// bands of a banded picture share them: a tile holds what the whole
// picture reads of it, so what any band reads. A small picture (a changed
// rectangle of the canvas, one picked pixel) would spend more walking the
// page than the work saves, and an outline-only one fills nothing. Nor
// does a picture at a zoom that approximates small layers: it is mostly of
// layers too small to need an outline, and a zoomed-out frame of 10^5
// such layers took 1.2 to 1.7 times as long with its walk ahead.
class WorkAhead {
 public:
  WorkAhead(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
            const RenderOptions& options, const TextServices* text, bool backdrop_effects) {
    const std::uint64_t pixels = std::uint64_t{clamp_side(viewport.width)} * clamp_side(viewport.height);
    const bool approximate = viewport.zoom <= 0.5 && options.allow_approximate;
    if (pixels <= kMaxUnbandedPixels || options.outline_all || approximate || !document.node(page)) return;
    // The roots render_scene_needing draws: the layer drawn alone, or the
    // page with its children.
    root_ = page;
    if (options.only_node && *options.only_node != page && document.node(*options.only_node) &&
        doc::page_of(document, *options.only_node) == page)
      root_ = *options.only_node;
    const geom::Transform view = viewport.view_transform();
    const PixelRect shown{0, 0, clamp_side(viewport.width), clamp_side(viewport.height)};
    shapes_.emplace(document, std::span(&root_, 1), view, shown, text);
    if (backdrop_effects) tiles_.emplace(document, std::span(&root_, 1), view, shown, 0, text);
  }
  TilesAhead* tiles() { return tiles_ ? &*tiles_ : nullptr; }

 private:
  doc::NodeId root_ = 0;
  std::optional<ShapesAhead> shapes_;
  std::optional<TilesAhead> tiles_;
};

// render_band with the page's children already looked up (or none).
BandResult render_band_of(std::uint32_t index, const BandPlan& plan, const CanvasViewport& viewport,
                          double band_zoom, const doc::Document& document, doc::NodeId page,
                          const RenderOptions& options, const TextServices* text, std::uint32_t column,
                          std::uint32_t columns, bool backdrop_effects, std::span<const doc::Node* const> page_kids,
                          const SceneIndex* scene_index = nullptr, TilesAhead* tiles = nullptr) {
  const std::uint64_t height = viewport.height;
  const std::uint64_t a = std::uint64_t{index} * plan.height;
  const std::uint64_t g = a > plan.overlap ? a - plan.overlap : 0;
  std::uint64_t h = std::min<std::uint64_t>(a < height ? height - a : 0, plan.height);
  if (h == 0) h = 1;
  const std::uint64_t l = a + h;
  const std::uint64_t end = std::max(std::min(height, l + plan.overlap), l);
  CanvasViewport band = viewport;
  band.y = viewport.y + static_cast<double>(g) / band_zoom;
  band.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - g, UINT32_MAX));
  const std::uint32_t width = clamp_side(viewport.width);
  columns = std::clamp<std::uint32_t>(columns, 1, width);
  column = std::min(column, columns - 1);
  // A tile is the band's own picture with only its columns needed: the
  // same transform and buffer size, so its pixels are the band's.
  const auto x0 = static_cast<std::uint32_t>(std::uint64_t{width} * column / columns);
  const auto x1 = static_cast<std::uint32_t>(std::uint64_t{width} * (column + 1) / columns);
  std::optional<PixelRect> needed;
  if (columns > 1) needed = PixelRect{x0, 0, x1, clamp_side(band.height)};
  PixelBuffer rendered = render_scene_needing(document, page, band, options, text, needed, backdrop_effects,
                                              page_kids, scene_index, tiles);
  BandResult result{static_cast<std::uint32_t>(std::min<std::uint64_t>(a, UINT32_MAX)), std::nullopt, x0};
  if (plan.overlap == 0 && columns == 1) {
    result.pixels = std::move(rendered);
    return result;
  }
  result.pixels = crop_pixels(rendered, x0, static_cast<std::int64_t>(a - g), x1 - x0, static_cast<std::uint32_t>(h));
  return result;
}

}  // namespace

BandResult render_band(std::uint32_t index, const BandPlan& plan, const CanvasViewport& viewport, double band_zoom,
                       const doc::Document& document, doc::NodeId page, const RenderOptions& options,
                       const TextServices* text, std::uint32_t column, std::uint32_t columns,
                       bool backdrop_effects) {
  return render_band_of(index, plan, viewport, band_zoom, document, page, options, text, column, columns,
                        backdrop_effects, {});
}

bool page_has_long_path(const doc::Document& document, doc::NodeId page) {
  const doc::Node* page_node = document.node(page);
  if (!page_node) return false;
  std::vector<const doc::Node*> stack{page_node};
  std::size_t visits = 0;
  std::size_t looks = kMaxLongPathLooks;
  while (!stack.empty() && visits < kMaxLongPathVisits) {
    const doc::Node* node = stack.back();
    stack.pop_back();
    ++visits;
    if (const auto* v = node->as<doc::NodeKind::Vector>(); v && long_path(v->network, &looks))
      return true;
    // Children pushed last first, so that they are met in order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      const doc::Node* child = document.node(*it);
      if (child && child->visible) stack.push_back(child);
    }
  }
  return false;
}

std::optional<BandPlan> plan_page_bands(const doc::Document& document, doc::NodeId page,
                                        const CanvasViewport& viewport, const RenderOptions& options,
                                        const TextServices* text, double backdrop_reach, std::uint32_t threads,
                                        bool backdrop_effects) {
  auto plan = plan_bands(viewport, backdrop_reach, threads);
  if (plan && page_has_long_path(document, page)) return std::nullopt;
  if (!plan || !backdrop_effects) return plan;
  const std::vector<BackdropReader> readers = backdrop_readers(document, page, viewport, options, text);
  const std::optional<std::uint32_t> overlap = band_overlap(readers, *plan, viewport, plan->overlap);
  if (!overlap) return std::nullopt;
  plan->overlap = *overlap;
  return plan;
}

PixelBuffer render_parallel(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                            const RenderOptions& options, const TextServices* text) {
  return render_parallel(document, page, viewport, options, text, document_backdrop_reach(document));
}

PixelBuffer render_parallel(const doc::Document& document, doc::NodeId page, const CanvasViewport& viewport,
                            const RenderOptions& options, const TextServices* text, double backdrop_reach,
                            bool backdrop_effects, const SceneIndex* index) {
  end_workers_before_exit();
  if (index && &index->document() != &document) index = nullptr;
  const int concurrency = tbb::this_task_arena::max_concurrency();
  const auto threads = static_cast<std::uint32_t>(std::max(concurrency, 0));
  const auto plan =
      plan_page_bands(document, page, viewport, options, text, backdrop_reach, threads, backdrop_effects);
  WorkAhead ahead(document, page, viewport, options, text, backdrop_effects);
  if (!plan) {
    const ChainScope chain(true);
    return render_scene_needing(document, page, viewport, options, text, std::nullopt, backdrop_effects, {}, index,
                                ahead.tiles());
  }

  const double band_zoom = std::max(viewport.zoom, 1e-9);
  // Bands that hold more of the page than others are cut into column tiles
  // as well, so that layers gathered in a few rows still spread over the
  // pool.
  const std::vector<std::uint32_t> columns = plan_band_columns(document, page, viewport, *plan, options, threads);
  struct Tile {
    std::uint32_t band = 0;
    std::uint32_t column = 0;
  };
  std::vector<Tile> tiles;
  for (std::uint32_t b = 0; b < plan->count; ++b) {
    for (std::uint32_t c = 0; c < columns[b]; ++c) tiles.push_back({b, c});
  }
  // Every tile walks the page's children: they are looked up once for all
  // (the index keeps them itself).
  std::vector<const doc::Node*> page_kids;
  if (const doc::Node* page_node = document.node(page); page_node && !index)
    page_kids = child_records(document, *page_node);
  std::vector<BandResult> parts(tiles.size());
  // One task per tile: tiles are few and long, so none may be grouped.
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, tiles.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          const Tile& tile = tiles[i];
          parts[i] = render_band_of(tile.band, *plan, viewport, band_zoom, document, page, options, text,
                                    tile.column, columns[tile.band], backdrop_effects, page_kids, index,
                                    ahead.tiles());
        }
      },
      tbb::simple_partitioner());

  const std::uint32_t width = clamp_side(viewport.width);
  PixelBuffer out = *PixelBuffer::make(width, clamp_side(viewport.height));
  for (const BandResult& part : parts) {
    if (!part.pixels || part.first_row >= out.height || part.first_column >= width) continue;
    const std::uint32_t rows = std::min(part.pixels->height, out.height - part.first_row);
    const std::size_t bytes = std::size_t{std::min(part.pixels->width, width - part.first_column)} * 4;
    for (std::uint32_t r = 0; r < rows; ++r) {
      std::memcpy(out.row(part.first_row + r) + std::size_t{part.first_column} * 4, part.pixels->row(r), bytes);
    }
  }
  return out;
}

}  // namespace sketvane::render
