#include "render/draw_p.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "geom/bounds.hpp"
#include "render/backdrop.hpp"
#include "render/canvas_modes.hpp"
#include "render/child_records_p.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/paint_shader.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/raster_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

constinit thread_local int pattern_nesting = 0;
constinit thread_local const std::vector<PreparedFill>* prepared_fills = nullptr;

namespace {

// paint_shader for one fill: a pattern draws only the part of its tile that
// the fill's pixels (with a pixel to spare) can read.
// What of the box (box units) a fill of a path with `bounds` under
// `transform` reads of its paint where it is drawn into `clip` (device
// pixels), with a pixel to spare; none when it draws nothing there.
std::optional<geom::Bounds> fill_read(const geom::Transform& transform, const geom::Bounds& bounds,
                                      const geom::Bounds& clip) {
  const geom::Bounds device = geom::transformed_rect_bounds(transform, bounds);
  const geom::Bounds reached{std::max(std::floor(device.x0), clip.x0) - 1, std::max(std::floor(device.y0), clip.y0) - 1,
                             std::min(std::ceil(device.x1), clip.x1) + 1, std::min(std::ceil(device.y1), clip.y1) + 1};
  if (!(reached.x1 > reached.x0) || !(reached.y1 > reached.y0)) return std::nullopt;
  return geom::transformed_rect_bounds(geom::affine_inverse(transform), reached);
}

std::optional<Shader> tile_taken(TilesAhead& tiles, const doc::Paint& paint, const doc::PatternPaint& pattern,
                                 double width, double height, double k, const doc::Document& document,
                                 double time, const geom::Bounds& needed);

}  // namespace

std::optional<Shader> paint_shader_for_fill(const doc::Paint& paint, double width, double height, double k,
                                            const doc::Document& document, double time,
                                            const TextServices* text, const RasterPath& path,
                                            const geom::Transform& transform, const PixelBuffer& buffer,
                                            TilesAhead* tiles) {
  const auto* pattern = std::get_if<doc::PatternPaint>(&paint.kind);
  if (!pattern || !paint.visible || !(paint.opacity > 0) || !geom::is_invertible(transform)) {
    return paint_shader(paint, width, height, k, document, time, text);
  }
  if (prepared_fills) {
    for (const PreparedFill& fill : *prepared_fills) {
      if (fill.paint == &paint && fill.transform == transform && fill.bounds == path.bounds &&
          fill.width == buffer.width && fill.height == buffer.height)
        return fill.shader;
    }
  }
  const std::optional<geom::Bounds> needed =
      fill_read(transform, path.bounds, {0, 0, double{1} * buffer.width, double{1} * buffer.height});
  if (!needed) return std::nullopt;
  // A fill inside a tile draws its own: a tile drawn ahead is one of the
  // picture's.
  if (tiles && pattern_nesting == 0) {
    if (auto taken = tile_taken(*tiles, paint, *pattern, width, height, k, document, time, *needed)) return taken;
  }
  return sampled_pattern_shader(document, *pattern, width, height, k, time, std::min(paint.opacity, 1.0f),
                                text, *needed);
}

namespace {
std::atomic<bool> shared_paint_coverage{true};
}  // namespace

void set_shared_paint_coverage(bool on) { shared_paint_coverage.store(on, std::memory_order_relaxed); }

void fill_with_paints(PixelBuffer& buffer, const RasterPath& path, std::span<const doc::Paint> paints,
                      double width, double height, const geom::Transform& transform, bool even_odd,
                      double time, const doc::Document& document, const TextServices* text,
                      TilesAhead* tiles) {
  const double k = std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
  const FillRule rule = even_odd ? FillRule::EvenOdd : FillRule::NonZero;
  // Each paint blended into the buffer would work out the shape's coverage
  // anew, the same bytes every time: with two or more it is worked out once
  // here and given to each (a paint that changes it, as a picture's
  // opacity does, changes a copy), unless it is given already, as the
  // coverage worked out ahead of a record drawn straight is.
  std::vector<PreparedCoverage> once;
  std::optional<CoverageGiven> given;
  if (shared_paint_coverage.load(std::memory_order_relaxed) &&
      std::count_if(paints.begin(), paints.end(),
                    [](const doc::Paint& paint) {
                      return paint.visible && paint.opacity > 0 && paint.blend != doc::BlendMode::PlusDarker;
                    }) >= 2 &&
      !coverage_given_for(path, rule, transform, buffer.width, buffer.height)) {
    once.push_back(prepare_coverage(path, rule, transform, buffer.width, buffer.height));
    given.emplace(&once);
  }
  for (const doc::Paint& paint : paints) {
    // A paint worked out ahead over the coverage given is only blended.
    if (paint.blend != doc::BlendMode::PlusDarker &&
        fill_prepared_paint(buffer, path, rule, transform, raster_op(paint.blend), {&paint, width, height}))
      continue;
    const std::optional<Shader> shader =
        paint_shader_for_fill(paint, width, height, k, document, time, text, path, transform, buffer, tiles);
    if (!shader) continue;
    if (paint.blend != doc::BlendMode::PlusDarker) {
      fill_path(buffer, path, *shader, raster_op(paint.blend), rule, transform);
      continue;
    }
    const geom::Bounds box = geom::transformed_rect_bounds(transform, path.bounds);
    const double x0 = std::max(snap_low(box.x0), 0.0);
    const double y0 = std::max(snap_low(box.y0), 0.0);
    const double x1 = std::min(snap_high(box.x1), static_cast<double>(buffer.width));
    const double y1 = std::min(snap_high(box.y1), static_cast<double>(buffer.height));
    if (!(x1 > x0) || !(y1 > y0)) continue;
    auto temp = PixelBuffer::make(static_cast<std::uint64_t>(x1 - x0), static_cast<std::uint64_t>(y1 - y0));
    if (!temp) continue;
    fill_path(*temp, path, *shader, RasterOp::SourceOver, rule, translated(-x0, -y0, transform));
    blend_plus_darker(buffer, static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0), *temp, 1);
  }
}

namespace {

// Where a pattern's tile comes from: the source, the placement of its
// copies, the tile's pixels per unit and its size in pixels; and whether
// its layers are drawn a few at once.
struct TilePlan {
  const Node* source = nullptr;
  doc::PatternLayout layout;
  double r = 1;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool parallel = true;
};

std::optional<TilePlan> plan_tile(const doc::Document& document, const doc::PatternPaint& pattern,
                                  double width, double height, double pixel_scale) {
  const Node* source = document.node(pattern.source);
  if (!source || source->is(NodeType::Page) || !geom::is_invertible(source->transform)) return std::nullopt;
  auto layout = doc::pattern_transform(pattern, source->width, source->height, width, height);
  if (!layout) return std::nullopt;
  const double cell = std::max(layout->period.x, layout->period.y);
  double r = std::isfinite(pixel_scale) && pixel_scale > 0 ? pixel_scale : 1.0;
  r = std::min(2048 / cell, r);
  auto side = [&](double extent) { return std::clamp(std::ceil(extent * r), 1.0, 2048.0); };
  const double tw = side(layout->period.x);
  const double th = side(layout->period.y);
  if (!std::isfinite(tw) || !std::isfinite(th)) return std::nullopt;
  return TilePlan{source, std::move(*layout), r, static_cast<std::uint32_t>(tw),
                  static_cast<std::uint32_t>(th)};
}

bool draw_tile_isolated(const TilePlan& plan, const doc::Document& document, double time,
                        const TextServices* text, PixelBuffer& into, double x, double y,
                        const PixelRect* needed);

// Draws the copies of the source into `into`, whose pixel (0, 0) is the
// tile's pixel (x, y). With `needed`, only those pixels of `into` must come
// out right (see RenderContext::needed); without, all of them, with every
// layer as far beyond `into` as its effects may reach (the whole tile, the
// reference). False when patterns are nested too deep here.
bool draw_tile(const TilePlan& plan, const doc::Document& document, double time, const TextServices* text,
               PixelBuffer& into, double x, double y, const PixelRect* needed = nullptr) {
  if (pattern_nesting > 1) return false;
  // The count of tiles being drawn is this thread's: while a tile waits for
  // work on the pool, the thread takes only work of the tile.
  return tbb::this_task_arena::isolate(
      [&] { return draw_tile_isolated(plan, document, time, text, into, x, y, needed); });
}

// The context a tile's copies of the source are drawn in.
RenderContext tile_context(const TilePlan& plan, const doc::Document& document, double time,
                           const TextServices* text, BackdropNeeds& needs) {
  RenderContext context;
  context.document = &document;
  context.zoom = plan.r * plan.layout.scale;
  context.time = time;
  context.text = text;
  // The tile's layers that read nothing behind themselves are drawn a few
  // at once, as a page's are; the needs tell them apart.
  context.needs = &needs;
  context.parallel = plan.parallel;
  return context;
}

bool draw_tile_isolated(const TilePlan& plan, const doc::Document& document, double time,
                        const TextServices* text, PixelBuffer& into, double x, double y,
                        const PixelRect* needed) {
  const NestingGuard guard;
  BackdropNeeds needs;
  RenderContext context = tile_context(plan, document, time, text, needs);
  // A layer with effects is then as large as the needed pixels grown by
  // how far its effects carry pixels into them, instead of reaching as far
  // beyond a thin piece as they may. The pixels are the same.
  if (needed) context.needed = *needed;
  const geom::Transform undo = geom::affine_inverse(plan.source->transform);
  const double k = plan.r * plan.layout.scale;
  for (geom::Point offset : plan.layout.offsets) {
    const geom::Transform place{k, 0, 0, k, plan.r * offset.x - x, plan.r * offset.y - y};
    draw_node(context, into, plan.source->id, affine_mul(place, undo), 0);
  }
  return true;
}

// Tile pixels back to box units, cell by cell, from the alignment offset.
geom::Transform tile_to_box(const TilePlan& plan) {
  return {plan.layout.period.x / plan.width,
          0,
          0,
          plan.layout.period.y / plan.height,
          plan.layout.origin.x,
          plan.layout.origin.y};
}

// The whole tile pixels [first, end) that bilinear sampling reads for
// positions lo..hi along one axis of the tile, moved by whole tiles so that
// `first` lies in the first one; none when they span a whole tile or more.
std::optional<std::pair<double, double>> sampled_span(double lo, double hi, double side, double& shift) {
  const double first = std::floor(lo - 1);
  const double end = std::ceil(hi + 1);
  if (!std::isfinite(first) || !std::isfinite(end) || end - first >= side) return std::nullopt;
  shift = std::floor(first / side) * side;
  return std::pair{first - shift, end - shift};
}

// The pieces of [first, end) (less than one tile long, first in the first
// tile) that lie in the first and in the second tile: (tile position,
// position in the span, length).
std::vector<std::array<double, 3>> span_pieces(std::pair<double, double> span, double side) {
  std::vector<std::array<double, 3>> out;
  const double split = std::min(span.second, side);
  out.push_back({span.first, 0, split - span.first});
  if (span.second > side) out.push_back({0, split - span.first, span.second - side});
  return out;
}

// The tile pixels a fill reading `needed` (box units) samples: the spans
// along each axis, in the first tile, and the whole tiles they are moved
// by; none when they take in a whole tile on an axis.
struct TileSpans {
  std::pair<double, double> xs;
  std::pair<double, double> ys;
  double shift_x = 0;
  double shift_y = 0;
};

std::optional<TileSpans> tile_spans(const TilePlan& plan, const geom::Bounds& needed) {
  const geom::Transform to_box = tile_to_box(plan);
  const geom::Bounds in_tile{(needed.x0 - to_box.e) / to_box.a, (needed.y0 - to_box.f) / to_box.d,
                             (needed.x1 - to_box.e) / to_box.a, (needed.y1 - to_box.f) / to_box.d};
  TileSpans out;
  const auto xs = sampled_span(in_tile.x0, in_tile.x1, plan.width, out.shift_x);
  const auto ys = sampled_span(in_tile.y0, in_tile.y1, plan.height, out.shift_y);
  if (!xs || !ys) return std::nullopt;
  out.xs = *xs;
  out.ys = *ys;
  return out;
}

// The smallest rectangle holding both.
PixelRect bounding(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A layer of the tile that reads what lies behind it (a background blur,
// glass): the tile pixels its drawing may change, through the layers it is
// drawn in, and how far from them what it draws depends on what lies
// behind it.
struct TileReader {
  geom::Bounds box;
  double read = 0;
};

// The tile's readers in every copy of the source, in the order they are
// drawn.
std::vector<TileReader> tile_readers(const RenderContext& context, const TilePlan& plan) {
  std::vector<TileReader> readers;
  const doc::Document& document = *context.document;
  // `around`: how far the layers the node is drawn in carry its pixels.
  auto walk = [&](auto&& self, const Node& node, const geom::Transform& parent, double around,
                  std::uint32_t depth) -> void {
    if (depth > kMaxDrawDepth || !node.visible || node.opacity <= 0) return;
    const geom::Transform device = affine_mul(parent, node.transform);
    const double spread = needs_layer(node) ? layer_spread(node, context.zoom) : 0;
    if (has_backdrop_effects(node)) {
      const geom::Bounds drawn = geom::transformed_rect_bounds(
          device, local_drawn_bounds(document, node, 0, std::nullopt, context.text));
      readers.push_back(
          {{drawn.x0 - around, drawn.y0 - around, drawn.x1 + around, drawn.y1 + around},
           backdrop_pad(node, context.zoom) + own_glass_read(context, node) + spread + around});
    }
    std::vector<const Node*> children = child_records(document, node);
    if (reversed_z(node)) std::reverse(children.begin(), children.end());
    for (const Node* child : children) {
      if (child) self(self, *child, device, around + spread, depth + 1);
    }
  };
  const geom::Transform undo = geom::affine_inverse(plan.source->transform);
  const double k = plan.r * plan.layout.scale;
  for (geom::Point offset : plan.layout.offsets) {
    const geom::Transform place{k, 0, 0, k, plan.r * offset.x, plan.r * offset.y};
    walk(walk, *plan.source, affine_mul(place, undo), 0, 0);
  }
  return readers;
}

// The tile pixels that must be drawn around the piece for its pixels to
// come out as in the whole tile: the pixels the readers that reach the
// piece read, and those that the readers drawn before them that reach
// those read, and so on. Going from the last reader drawn to the first,
// each reader's part of the rectangle read so far is the part of its
// pixels that must come out right, grown by its read.
PixelRect reader_reach(const std::vector<TileReader>& readers, const PixelRect& piece, const TilePlan& plan) {
  const double most = std::max(plan.width, plan.height);
  PixelRect reach = piece;
  for (std::size_t i = readers.size(); i-- > 0;) {
    const geom::Bounds& box = readers[i].box;
    if (!meets(box, reach)) continue;
    // The sides of the part, as far as the box goes; a side that is not a
    // number goes as far as the rectangle.
    auto low = [](double side, std::int64_t r) {
      return side > static_cast<double>(r) ? static_cast<std::int64_t>(std::floor(side)) : r;
    };
    auto high = [](double side, std::int64_t r) {
      return side < static_cast<double>(r) ? static_cast<std::int64_t>(std::ceil(side)) : r;
    };
    const PixelRect read = grown({low(box.x0, reach.x0), low(box.y0, reach.y0), high(box.x1, reach.x1),
                                  high(box.y1, reach.y1)},
                                 std::min(readers[i].read, most));
    reach = bounding(reach, read);
  }
  return {std::max<std::int64_t>(reach.x0, 0), std::max<std::int64_t>(reach.y0, 0),
          std::min<std::int64_t>(reach.x1, plan.width), std::min<std::int64_t>(reach.y1, plan.height)};
}

// The repeated tile's pixels over the spans: each piece that lies in one
// tile is drawn on its own, so that what the tile clips stays clipped. A
// piece that layers reading behind themselves (a background blur, glass)
// reach is drawn with as many of the tile's pixels around it as they read
// there, so that they read what they read in the whole tile, and then cut
// out of them.
std::optional<PixelBuffer> draw_tile_part(const TilePlan& plan, const doc::Document& document, double time,
                                          const TextServices* text, std::pair<double, double> xs,
                                          std::pair<double, double> ys) {
  struct Piece {
    std::array<double, 3> column;
    std::array<double, 3> row;
    // In tile pixels: the piece, and the pixels drawn for it.
    PixelRect piece;
    PixelRect drawn;
  };
  std::vector<Piece> pieces;
  for (const auto& column : span_pieces(xs, plan.width)) {
    for (const auto& row : span_pieces(ys, plan.height)) {
      const PixelRect piece{static_cast<std::int64_t>(column[0]), static_cast<std::int64_t>(row[0]),
                            static_cast<std::int64_t>(column[0] + column[2]),
                            static_cast<std::int64_t>(row[0] + row[2])};
      pieces.push_back({column, row, piece, piece});
    }
  }
  BackdropNeeds needs;
  const RenderContext context = tile_context(plan, document, time, text, needs);
  bool margins = false;
  // With pieces in more than one tile whose margins come to more than the
  // tile, one drawing of the tile pixels around all of them, with all of
  // them needed, serves them all: `shared` is that drawing's rectangle and
  // `shared_needed` the pieces', in tile pixels.
  std::optional<PixelRect> shared;
  PixelRect shared_needed;
  if (backdrop_need(context, *plan.source, 0) > 0) {
    const std::vector<TileReader> readers = tile_readers(context, plan);
    std::uint64_t drawn_area = 0;
    for (Piece& p : pieces) {
      p.drawn = reader_reach(readers, p.piece, plan);
      margins = margins || p.drawn != p.piece;
      drawn_area += static_cast<std::uint64_t>((p.drawn.x1 - p.drawn.x0) * (p.drawn.y1 - p.drawn.y0));
    }
    if (pieces.size() > 1 && drawn_area >= std::uint64_t{plan.width} * plan.height) {
      shared = pieces.front().drawn;
      shared_needed = pieces.front().piece;
      for (const Piece& p : pieces) {
        shared = bounding(*shared, p.drawn);
        shared_needed = bounding(shared_needed, p.piece);
      }
      for (Piece& p : pieces) p.drawn = *shared;
    }
  }
  if (!margins && pieces.size() == 1) {
    auto part = PixelBuffer::make(static_cast<std::uint64_t>(xs.second - xs.first),
                                  static_cast<std::uint64_t>(ys.second - ys.first));
    const PixelRect needed{0, 0, part ? part->width : 0, part ? part->height : 0};
    if (!part || !draw_tile(plan, document, time, text, *part, xs.first, ys.first, &needed))
      return std::nullopt;
    return part;
  }
  auto part = PixelBuffer::make(static_cast<std::uint64_t>(xs.second - xs.first),
                                static_cast<std::uint64_t>(ys.second - ys.first));
  if (!part) return std::nullopt;
  std::optional<PixelBuffer> whole;
  if (shared) {
    whole = PixelBuffer::make(static_cast<std::uint64_t>(shared->x1 - shared->x0),
                              static_cast<std::uint64_t>(shared->y1 - shared->y0));
    const PixelRect needed = shifted(shared_needed, shared->x0, shared->y0);
    if (!whole || !draw_tile(plan, document, time, text, *whole, static_cast<double>(shared->x0),
                             static_cast<double>(shared->y0), &needed))
      return std::nullopt;
  }
  for (const Piece& p : pieces) {
    const PixelRect& drawn = p.drawn;
    std::optional<PixelBuffer> own;
    if (!whole) {
      own = PixelBuffer::make(static_cast<std::uint64_t>(drawn.x1 - drawn.x0),
                              static_cast<std::uint64_t>(drawn.y1 - drawn.y0));
      const PixelRect needed = shifted(p.piece, drawn.x0, drawn.y0);
      if (!own || !draw_tile(plan, document, time, text, *own, static_cast<double>(drawn.x0),
                             static_cast<double>(drawn.y0), &needed))
        return std::nullopt;
    }
    const PixelBuffer& from = whole ? *whole : *own;
    std::optional<PixelBuffer> kept;
    if (drawn != p.piece) {
      kept = crop_pixels(from, p.piece.x0 - drawn.x0, p.piece.y0 - drawn.y0,
                         static_cast<std::uint32_t>(p.column[2]), static_cast<std::uint32_t>(p.row[2]));
      if (!kept) return std::nullopt;
    }
    copy_pixels_masked(*part, static_cast<std::int64_t>(p.column[1]), static_cast<std::int64_t>(p.row[1]),
                       kept ? *kept : from, nullptr);
  }
  return part;
}

}  // namespace

std::optional<PatternTileImage> pattern_tile(const doc::Document& document, const doc::PatternPaint& pattern,
                                             double width, double height, double pixel_scale, double time,
                                             const TextServices* text) {
  const auto plan = plan_tile(document, pattern, width, height, pixel_scale);
  if (!plan) return std::nullopt;
  auto tile = PixelBuffer::make(plan->width, plan->height);
  if (!tile || !draw_tile(*plan, document, time, text, *tile, 0, 0)) return std::nullopt;
  return PatternTileImage{std::move(*tile), plan->layout.period, plan->layout.origin, plan->r};
}

std::optional<Shader> pattern_shader(const doc::Document& document, const doc::PatternPaint& pattern,
                                     double width, double height, double pixel_scale, double time,
                                     float opacity, const TextServices* text) {
  const auto plan = plan_tile(document, pattern, width, height, pixel_scale);
  if (!plan) return std::nullopt;
  auto tile = PixelBuffer::make(plan->width, plan->height);
  if (!tile || !draw_tile(*plan, document, time, text, *tile, 0, 0)) return std::nullopt;
  return ImageShader{std::make_shared<const PixelBuffer>(std::move(*tile)), true, Sampling::Bilinear, opacity,
                     tile_to_box(*plan)};
}

std::optional<Shader> sampled_pattern_shader(const doc::Document& document, const doc::PatternPaint& pattern,
                                             double width, double height, double pixel_scale, double time,
                                             float opacity, const TextServices* text,
                                             const geom::Bounds& needed) {
  const auto plan = plan_tile(document, pattern, width, height, pixel_scale);
  if (!plan) return std::nullopt;
  const std::optional<TileSpans> spans = tile_spans(*plan, needed);
  if (!spans) return pattern_shader(document, pattern, width, height, pixel_scale, time, opacity, text);
  // Only the part of the repeated tile that the fill reads, placed where
  // it is read: the same pixels as the whole tile there.
  auto part = draw_tile_part(*plan, document, time, text, spans->xs, spans->ys);
  if (!part) return std::nullopt;
  return ImageShader{std::make_shared<const PixelBuffer>(std::move(*part)), false, Sampling::Bilinear,
                     opacity, tile_to_box(*plan), static_cast<std::int32_t>(spans->xs.first + spans->shift_x),
                     static_cast<std::int32_t>(spans->ys.first + spans->shift_y)};
}

// A tile drawn ahead for one pattern fill: what it is drawn for, and the
// whole tile or the part of the first tile it spans.
struct TilesAhead::Tile {
  enum : int { kWaiting = 0, kDrawing = 1, kDrawn = 2, kLeft = 3 };
  const doc::Paint* paint = nullptr;
  const Node* node = nullptr;
  double k = 1;
  Reached at;
  std::atomic<int> state{kWaiting};
  std::shared_ptr<const PixelBuffer> pixels;
  bool whole = false;
  std::pair<double, double> xs;
  std::pair<double, double> ys;
  std::atomic<bool> taken{false};
};

struct TilesAhead::Pool {
  tbb::task_arena* arena = nullptr;
  tbb::task_group group;
};

// How many tiles are drawn ahead at once: each holds the layers its
// drawing batches, and they add to the picture's peak of memory in use.
constexpr std::size_t kTilesAtOnce = 4;
// Past this many bytes of tiles drawn ahead and not yet taken, the tasks
// leave the tiles they meet to their fills: the last fills' tiles, drawn
// first, are held until the picture reaches them. The generated page's
// view holds about 90 MiB of them at its peak.
constexpr std::uint64_t kMaxHeldTileBytes = std::uint64_t{128} << 20;
// A source's layers are counted up to this many to order the tiles.
constexpr std::size_t kLayersWeighed = 1024;

TilesAhead::TilesAhead(const doc::Document& document, std::span<const doc::NodeId> roots,
                       const geom::Transform& view_transform, const PixelRect& view, double time,
                       const TextServices* text)
    : document_(document), text_(text), time_(time) {
  if (tbb::this_task_arena::max_concurrency() <= 1) return;
  for (doc::NodeId id : roots) {
    walk_reaching(
        document, id, view_transform, view,
        [&](const Node& node, const Reached& at) {
          // A mask is filled only where its group is drawn, and a vector
          // mask gives its outline alone: neither is drawn ahead.
          if (node.is(NodeType::Group) || node.is(NodeType::Text) || node.is(NodeType::BooleanOp) ||
              node.is_mask || !node_has_fill(node))
            return;
          const geom::Transform& d = at.device;
          const double k = std::sqrt(std::abs(d.a * d.d - d.b * d.c));
          // Whole pixels, and one more for the rounding of the places of
          // the layers it is drawn in.
          const geom::Bounds area{std::floor(at.area.x0) - 1, std::floor(at.area.y0) - 1, std::ceil(at.area.x1) + 1,
                                  std::ceil(at.area.y1) + 1};
          for (const doc::Paint& paint : *node.fills) {
            if (!visible_pattern(paint)) continue;
            auto& tile = *tiles_.emplace_back(std::make_unique<Tile>());
            tile.paint = &paint;
            tile.node = &node;
            tile.k = k;
            tile.at = {d, area};
          }
        },
        [] { return true; });
  }
  if (tiles_.empty()) return;
  // The last fills met are drawn ahead first: the first ones are met soon
  // and would find their tiles begun, or not begun, either way. Before
  // them all, the tiles of the sources that hold the most layers: a tile
  // costs what its source draws, and one of a source of dozens of layers
  // with effects and patterns of their own took over half a second, which
  // begun late kept its fill waiting.
  for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it) order_.push_back(it->get());
  std::unordered_map<doc::NodeId, std::size_t> layers_of;
  auto layers = [&](doc::NodeId source) {
    auto [at, fresh] = layers_of.try_emplace(source, 0);
    if (!fresh) return at->second;
    std::size_t count = 0;
    std::vector<doc::NodeId> stack{source};
    while (!stack.empty() && count < kLayersWeighed) {
      const Node* node = document.node(stack.back());
      stack.pop_back();
      if (!node) continue;
      ++count;
      stack.insert(stack.end(), node->children.begin(), node->children.end());
    }
    return at->second = count;
  };
  std::vector<std::pair<std::size_t, Tile*>> weighed;
  weighed.reserve(order_.size());
  for (Tile* tile : order_)
    weighed.emplace_back(layers(std::get<doc::PatternPaint>(tile->paint->kind).source), tile);
  std::stable_sort(weighed.begin(), weighed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < weighed.size(); ++i) order_[i] = weighed[i].second;
  std::sort(tiles_.begin(), tiles_.end(), [](const auto& a, const auto& b) { return a->paint < b->paint; });
  // A few at once, so that the layers of the tiles (and the glass fields
  // among them) do not all live at the start of the picture; in the arena
  // the pool serves last, since their fills come late.
  pool_ = std::make_unique<Pool>();
  pool_->arena = &ahead_arena(tbb::this_task_arena::max_concurrency());
  pool_->arena->execute([this] {
    for (std::size_t k = 0; k < std::min(kTilesAtOnce, order_.size()); ++k) {
      pool_->group.run([this] {
        const ChainScope ahead(false);
        for (std::size_t i = next_.fetch_add(1, std::memory_order_acq_rel);
             i < order_.size() && !stop_.load(std::memory_order_acquire);
             i = next_.fetch_add(1, std::memory_order_acq_rel)) {
          Tile& tile = *order_[i];
          if (held_.load(std::memory_order_acquire) > kMaxHeldTileBytes) continue;
          int expected = Tile::kWaiting;
          if (tile.state.compare_exchange_strong(expected, Tile::kDrawing, std::memory_order_acq_rel))
            draw_ahead(tile);
        }
      });
    }
  });
}

TilesAhead::~TilesAhead() { stop(); }

void TilesAhead::wait() {
  if (pool_) pool_->arena->execute([this] { pool_->group.wait(); });
}

void TilesAhead::stop() {
  stop_.store(true, std::memory_order_release);
  wait();
}

// Draws the tile as far as a fill in the area it may be drawn into reads;
// a failure leaves it to its fill.
// While it waits for its pieces on the pool its thread takes up only work
// of the tile, none that might wait for this very tile.
void TilesAhead::draw_ahead(Tile& tile) {
  tbb::this_task_arena::isolate([&] {
    const int outer = std::exchange(pattern_nesting, 0);
    try {
      const Node& node = *tile.node;
      const auto& pattern = std::get<doc::PatternPaint>(tile.paint->kind);
      auto plan = plan_tile(document_, pattern, node.width, node.height, tile.k);
      // Drawn ahead, its layers are drawn one by one, each composed before
      // the next is drawn: layers batched while the picture's own are
      // would add to the picture's peak of memory in use, and the tile is
      // not waited for.
      if (plan) {
        plan->parallel = false;
        const auto shape = render_path(document_, node, 0, text_);
        const auto path = shape ? to_raster_path(shape->path) : std::nullopt;
        const auto needed = path ? fill_read(tile.at.device, path->bounds, tile.at.area) : std::nullopt;
        if (needed) {
          if (const std::optional<TileSpans> spans = tile_spans(*plan, *needed)) {
            if (auto part = draw_tile_part(*plan, document_, time_, text_, spans->xs, spans->ys)) {
              tile.pixels = std::make_shared<const PixelBuffer>(std::move(*part));
              tile.xs = spans->xs;
              tile.ys = spans->ys;
            }
          } else if (auto whole = PixelBuffer::make(plan->width, plan->height);
                     whole && draw_tile(*plan, document_, time_, text_, *whole, 0, 0)) {
            tile.pixels = std::make_shared<const PixelBuffer>(std::move(*whole));
            tile.whole = true;
          }
        }
      }
    } catch (...) {
      tile.pixels.reset();
    }
    pattern_nesting = outer;
  });
  if (tile.pixels) {
    held_.fetch_add(tile.pixels->pixels.size(), std::memory_order_acq_rel);
    drawn_.fetch_add(1, std::memory_order_acq_rel);
  }
  tile.state.store(tile.pixels ? Tile::kDrawn : Tile::kLeft, std::memory_order_release);
  tile.state.notify_all();
}

TilesAhead::Tile* TilesAhead::find(const doc::Paint& paint, double width, double height, double k, double time) {
  const auto at = std::lower_bound(tiles_.begin(), tiles_.end(), &paint,
                                   [](const auto& tile, const doc::Paint* p) { return tile->paint < p; });
  if (at == tiles_.end() || (*at)->paint != &paint) return nullptr;
  Tile& tile = **at;
  if (tile.k != k || tile.node->width != width || tile.node->height != height || time != time_) return nullptr;
  int state = Tile::kWaiting;
  // Not begun: the fill draws its own, sooner than the pool would.
  if (tile.state.compare_exchange_strong(state, Tile::kLeft, std::memory_order_acq_rel)) return nullptr;
  while (state == Tile::kDrawing) {
    tile.state.wait(state, std::memory_order_acquire);
    state = tile.state.load(std::memory_order_acquire);
  }
  if (state != Tile::kDrawn || tile.taken.load(std::memory_order_acquire)) return nullptr;
  return &tile;
}

std::shared_ptr<const PixelBuffer> TilesAhead::take(Tile& tile) {
  taken_.fetch_add(1, std::memory_order_acq_rel);
  if (tile.pixels) held_.fetch_sub(tile.pixels->pixels.size(), std::memory_order_acq_rel);
  return std::move(tile.pixels);
}

namespace {

// Where the span `have` of tile pixels, moved by whole tiles, holds the
// span `want` (each begins in the first tile, `side` long): the position
// of its first pixel in the tiles of `want`; none if it does not.
std::optional<double> held_at(std::pair<double, double> have, std::pair<double, double> want, double side) {
  const double first = have.first <= want.first ? have.first : have.first - side;
  if (want.second > first + (have.second - have.first)) return std::nullopt;
  return first;
}

// The shader of a pattern fill reading `needed` (box units) from the tile
// drawn ahead for it, when that holds every pixel it samples: the same
// pixels as the tile it would draw, since a part has the whole tile's
// pixels.
std::optional<Shader> tile_taken(TilesAhead& tiles, const doc::Paint& paint, const doc::PatternPaint& pattern,
                                 double width, double height, double k, const doc::Document& document,
                                 double time, const geom::Bounds& needed) {
  TilesAhead::Tile* tile = tiles.find(paint, width, height, k, time);
  if (!tile) return std::nullopt;
  const auto plan = plan_tile(document, pattern, width, height, k);
  if (!plan) return std::nullopt;
  std::optional<TileSpans> spans;
  std::optional<double> x;
  std::optional<double> y;
  if (!tile->whole) {
    spans = tile_spans(*plan, needed);
    if (spans) x = held_at(tile->xs, spans->xs, plan->width);
    if (spans) y = held_at(tile->ys, spans->ys, plan->height);
    if (!x || !y) return std::nullopt;
  }
  // Its one fill takes its pixels.
  if (tile->taken.exchange(true, std::memory_order_acq_rel)) return std::nullopt;
  std::shared_ptr<const PixelBuffer> pixels = tiles.take(*tile);
  const float opacity = std::min(paint.opacity, 1.0f);
  const geom::Transform to_box = tile_to_box(*plan);
  if (!spans) return ImageShader{std::move(pixels), true, Sampling::Bilinear, opacity, to_box};
  return ImageShader{std::move(pixels), false, Sampling::Bilinear, opacity, to_box,
                     static_cast<std::int32_t>(*x + spans->shift_x), static_cast<std::int32_t>(*y + spans->shift_y)};
}

}  // namespace

}  // namespace sketvane::render
