/*
 * Turns the last frame of a canvas into the next one by shifting its pixels and redrawing only the
 * rectangles that went stale. render_canvas_frame snaps the viewport, decides whether the stored
 * scene matches, and hands it to draw_retained. That function collects exposed strips and damaged
 * layer boxes, widens them for backdrop and noise effects, clamps and merges them, then scrolls
 * the buffer and renders each rectangle over it. Failing at a step returns none, and the whole
 * view is rendered instead. Both paths end in store_retained_scene, so the slot holds the frame
 * the next call starts from.
 */
#include "render/retained_scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "doc/paint/paint.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "render/backdrop.hpp"
#include "render/backdrop_readers_p.hpp"
#include "render/geometry.hpp"
#include "render/retained_scene_p.hpp"
#include "text/layout_generation.hpp"

namespace sketvane::render {

namespace retained_detail {

// Empty rectangles are not ignored: {0, 0, 0, 0} with {5, 5, 6, 6} gives {0, 0, 6, 6}. Drop them
// with clamp_rects before merging.
DeviceRect united(const DeviceRect& a, const DeviceRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rounds outward, then adds the extra pixel: the box {1.5, 2, 3.2, 4} at zoom 2 becomes {2, 3, 8,
// 9}, its right side going from 6.4 up to 7 and then to 8.
std::optional<DeviceRect> device_rect(const geom::Bounds& page_box, double zoom) {
  const double v[4] = {std::floor(page_box.x0 * zoom) - 1, std::floor(page_box.y0 * zoom) - 1,
                       std::ceil(page_box.x1 * zoom) + 1, std::ceil(page_box.y1 * zoom) + 1};
  // Must come before the casts, because converting a NaN or an out-of-range double to an integer
  // is undefined.
  for (double c : v) {
    if (!std::isfinite(c) || std::abs(c) >= 1e15) return std::nullopt;
  }
  return DeviceRect{static_cast<std::int64_t>(v[0]), static_cast<std::int64_t>(v[1]),
                    static_cast<std::int64_t>(v[2]), static_cast<std::int64_t>(v[3])};
}

void clamp_rects(std::vector<DeviceRect>& rects, std::int64_t width, std::int64_t height) {
  for (DeviceRect& r : rects) {
    r = {std::clamp<std::int64_t>(r.x0, 0, width), std::clamp<std::int64_t>(r.y0, 0, height),
         std::clamp<std::int64_t>(r.x1, 0, width), std::clamp<std::int64_t>(r.y1, 0, height)};
  }
  // A rectangle wholly outside collapses onto an edge when clamped: with width 10, {11, 0, 12, 5}
  // becomes {10, 0, 10, 5} and is dropped here.
  std::erase_if(rects, [](const DeviceRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; });
}

void spread_over_noise(std::vector<DeviceRect>& stale, const std::vector<DeviceRect>& noise) {
  // Growing over one noise box can bring an earlier one in the list within reach. With stale {0,
  // 0, 10, 10} and noise {18, 18, 30, 30} then {5, 5, 20, 20}, the first pass reaches 20 and the
  // second reaches 30. The limit bounds the work on long chains.
  constexpr int kMaxPasses = 4;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool changed = false;
    for (DeviceRect& s : stale) {
      for (const DeviceRect& n : noise) {
        // The strict comparisons follow the half-open rectangles: boxes that merely share an edge
        // have no pixel in common and do not spread.
        const bool overlaps = n.x0 < s.x1 && s.x0 < n.x1 && n.y0 < s.y1 && s.y0 < n.y1;
        const bool inside = n.x0 >= s.x0 && n.y0 >= s.y0 && n.x1 <= s.x1 && n.y1 <= s.y1;
        // Skipping boxes already covered keeps `changed` false once nothing grows, which is what
        // ends the passes early.
        if (!overlaps || inside) continue;
        s = united(s, n);
        changed = true;
      }
    }
    if (!changed) return;
  }
}

void merge_stale_rects(std::vector<DeviceRect>& rects) {
  std::size_t j = 0;
  while (j < rects.size()) {
    bool merged = false;
    std::size_t k = j + 1;
    while (k < rects.size()) {
      const DeviceRect u = united(rects[j], rects[k]);
      // Equal areas still merge: {0, 0, 10, 10} and {10, 0, 20, 10} have a union of 200, the same
      // as their sum. Rectangles in an L shape stay apart, so the result may still contain
      // overlaps.
      if (u.area() > rects[j].area() + rects[k].area()) {
        ++k;
        continue;
      }
      rects[j] = u;
      // The last rectangle takes the freed place, so k stays where it is and examines that one
      // next. The order of the list is not kept.
      rects[k] = rects.back();
      rects.pop_back();
      merged = true;
    }
    // After a merge the same j is scanned again, since the larger rectangle may now absorb one
    // that was passed over. For the x ranges 0–10, 20–30 and 10–20 of equal height, the first scan
    // joins the third and the second scan joins the middle one.
    if (!merged) ++j;
  }
  constexpr std::size_t kMaxRects = 8;
  if (rects.size() <= kMaxRects) return;
  DeviceRect all = rects.front();
  for (const DeviceRect& r : rects) all = united(all, r);
  rects = {all};
}

}  // namespace retained_detail

namespace {

using retained_detail::DeviceRect;

constexpr std::uint64_t kMaxChangedRecords = 4096;
constexpr double kMaxMargin = 1024;
constexpr double kMaxStaleShare = 0.6;
constexpr double kMaxDevicePosition = 1e15;

bool has_noise(const doc::Node& node) {
  return std::any_of(node.cold().effects.begin(), node.cold().effects.end(), [](const doc::Effect& e) {
    return e.visible && (std::holds_alternative<doc::Noise>(e.kind) || std::holds_alternative<doc::Texture>(e.kind));
  });
}

void add_pattern_sources(const std::vector<doc::Paint>& paints, std::vector<doc::NodeId>& out) {
  for (const doc::Paint& p : paints) {
    if (const auto* pattern = std::get_if<doc::PatternPaint>(&p.kind)) out.push_back(pattern->source);
  }
}

// Whether the layer or one of its ancestors (at most 10,000 lookups) is a
// pattern source: its pixels are then repeated elsewhere.
bool under_pattern_source(const doc::Document& document, doc::NodeId id, const std::vector<doc::NodeId>& sources) {
  // Spares the ancestor walk for each changed layer in documents without pattern paints.
  if (sources.empty()) return false;
  doc::NodeId current = id;
  for (std::size_t lookups = 0; lookups < doc::kMaxAncestors; ++lookups) {
    if (std::find(sources.begin(), sources.end(), current) != sources.end()) return true;
    const doc::Node* node = document.node(current);
    // A layer absent from this snapshot counts as not under a source, so draw_retained asks the
    // same question of the old and the new document.
    if (!node || !node->parent) return false;
    current = *node->parent;
  }
  return false;
}

// Exact as long as the coordinates stay below 2^53, which holds for boxes and origins that are
// each under 10^15.
geom::Bounds bounds_of(const DeviceRect& r) {
  return {static_cast<double>(r.x0), static_cast<double>(r.y0), static_cast<double>(r.x1), static_cast<double>(r.y1)};
}

// How far `grown` reaches beyond `r` on its furthest side, at least
// `least`; none when that is past the largest margin or not a number.
std::optional<std::int64_t> widest_side(const DeviceRect& r, const geom::Bounds& grown, std::int64_t least) {
  const geom::Bounds b = bounds_of(r);
  // One margin serves all four sides. If `grown` reaches 2.5 pixels past the left, nothing past
  // the others, and `least` is 0, the result is 3 on every side.
  const double m = std::max({static_cast<double>(least), b.x0 - grown.x0, b.y0 - grown.y0, grown.x1 - b.x1,
                             grown.y1 - b.y1});
  if (!(m <= kMaxMargin)) return std::nullopt;
  return static_cast<std::int64_t>(std::ceil(m));
}

bool fits_i32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Renders the rectangle (buffer pixels) again, with `margin` pixels around
// it so that effects at its edges see what they read, and writes it over
// the buffer.
bool rerender_rect(PixelBuffer& pixels, const DeviceRect& r, std::int64_t margin, std::int64_t ox, std::int64_t oy,
                   const doc::Document& document, doc::NodeId page, double zoom, const RenderOptions& options,
                   double backdrop_reach, bool backdrop_effects, const TextServices* text, const SceneIndex* index) {
  // Expects `r` to be already clamped to the buffer, since the row copies at the end do not check
  // its bounds. A false return comes before the first copy, so the buffer is then unchanged by
  // this call.
  const std::int64_t w = r.x1 - r.x0;
  const std::int64_t h = r.y1 - r.y0;
  // One more pixel than the margin is drawn on each side. A strip 9 wide with margin 6 is rendered
  // 9 + 12 + 2 = 23 wide, and its own pixels start at column 7 of that render.
  const std::int64_t left = ox + r.x0 - margin - 1;
  const std::int64_t top = oy + r.y0 - margin - 1;
  const std::int64_t render_w = w + 2 * margin + 2;
  const std::int64_t render_h = h + 2 * margin + 2;
  if (w <= 0 || h <= 0) return false;
  // The sums above are done in 64 bits, so a value too large is caught here, before the casts to
  // 32 bits could cut it short.
  for (std::int64_t v : {w, h, left, top, render_w, render_h, r.x0, r.y0, margin + 1}) {
    if (!fits_i32(v)) return false;
  }
  const CanvasViewport area{static_cast<double>(left) / zoom, static_cast<double>(top) / zoom, zoom,
                            static_cast<std::uint32_t>(render_w), static_cast<std::uint32_t>(render_h)};
  const PixelBuffer rendered =
      render_parallel(document, page, area, options, text, backdrop_reach, backdrop_effects, index);
  // A render clamped to the largest side would not hold the rectangle.
  if (rendered.width < render_w || rendered.height < render_h) return false;
  const std::size_t bytes = static_cast<std::size_t>(w) * 4;
  for (std::int64_t row = 0; row < h; ++row) {
    const std::uint8_t* from = rendered.at(static_cast<std::uint32_t>(margin + 1),
                                           static_cast<std::uint32_t>(margin + 1 + row));
    std::memcpy(pixels.row(static_cast<std::uint32_t>(r.y0 + row)) + r.x0 * 4, from, bytes);
  }
  return true;
}

}  // namespace

SceneSummary build_scene_summary(const doc::Document& document, const TextServices* text) {
  SceneSummary summary;
  document.nodes().for_each([&](const doc::NodeId& id, const doc::NodeRef& record) {
    if (has_noise(*record)) {
      if (auto b = drawn_bounds(document, id, text)) summary.noise_bounds.push_back(*b);
    }
  });
  document.nodes().for_each([&](const doc::NodeId&, const doc::NodeRef& record) {
    add_pattern_sources(record->fills.get(), summary.pattern_sources);
    add_pattern_sources(record->strokes.get(), summary.pattern_sources);
    // Once one layer has been found, the short circuit skips the test for the remaining ones.
    summary.backdrop_effects = summary.backdrop_effects || has_backdrop_effects(*record);
  });
  summary.backdrop_reach = document_backdrop_reach(document);
  return summary;
}

// Describes one snapshot only; draw_retained calls it for the old and the new document to cover
// both where a layer was and where it is. On false, the list may already hold some boxes and
// should be discarded.
bool node_damage_rects(const doc::Document& document, doc::NodeId page, doc::NodeId id,
                       std::vector<geom::Bounds>& list, const TextServices* text) {
  const doc::Node* node = document.node(id);
  // A layer that does not exist in this snapshot draws nothing here; its damage comes from the
  // other snapshot.
  if (!node) return true;
  if (node->is(doc::NodeType::Page)) return id != page;
  if (doc::page_of(document, id) != page) return true;
  const auto own = drawn_bounds(document, id, text);
  if (!own) return false;
  list.push_back(*own);
  // A mask changes how its siblings show, even outside its own box, so the parent's whole box is
  // damaged too.
  if (node->is_mask) {
    if (!node->parent || *node->parent == page || !document.node(*node->parent)) return false;
    const auto parent = drawn_bounds(document, *node->parent, text);
    if (!parent) return false;
    list.push_back(*parent);
  }
  for (doc::NodeId ancestor_id : doc::ancestor_ids(document, id)) {
    if (ancestor_id == page) break;
    const doc::Node* ancestor = document.node(ancestor_id);
    if (!ancestor) break;
    const bool visible_effect = std::any_of(ancestor->cold().effects.begin(), ancestor->cold().effects.end(),
                                            [](const doc::Effect& e) { return e.visible; });
    // These ancestors can alter pixels beyond the changed layer's box: a boolean operation
    // combines its children's shapes, a mask affects its siblings, and an effect such as a shadow
    // follows the content. Plain frames and groups add nothing.
    if (!ancestor->is(doc::NodeType::BooleanOp) && !ancestor->is_mask && !visible_effect) continue;
    const auto b = drawn_bounds(document, ancestor_id, text);
    if (!b) return false;
    list.push_back(*b);
  }
  return true;
}

bool scroll_pixels(PixelBuffer& pixels, std::int64_t dx, std::int64_t dy) {
  const std::int64_t w = pixels.width;
  const std::int64_t h = pixels.height;
  if (dx == 0 && dy == 0) return true;
  if (pixels.pixels.size() != static_cast<std::uint64_t>(w * h * 4)) return false;
  // With a shift of a full width or height no old pixel stays in the buffer, and the byte counts
  // below would be zero or wrap around.
  if (dx <= -w || dx >= w || dy <= -h || dy >= h) return false;
  // For a width of 7, dx = 3 copies 4 columns from column 3 to column 0, while dx = -3 copies 4
  // columns from column 0 to column 3.
  const std::size_t bytes = static_cast<std::size_t>(w - std::abs(dx)) * 4;
  const std::size_t from_x = static_cast<std::size_t>(std::max<std::int64_t>(dx, 0)) * 4;
  const std::size_t to_x = static_cast<std::size_t>(std::max<std::int64_t>(-dx, 0)) * 4;
  const auto copy_row = [&](std::int64_t r) {
    // With dy = 0 source and target lie in the same row and overlap, which memmove allows and
    // memcpy does not.
    std::memmove(pixels.row(static_cast<std::uint32_t>(r)) + to_x,
                 pixels.row(static_cast<std::uint32_t>(r + dy)) + from_x, bytes);
  };
  // The row order makes sure each source row is read before it is overwritten: moving content up
  // goes from the top, moving it down goes from the bottom.
  if (dy >= 0) {
    for (std::int64_t r = 0; r < h - dy; ++r) copy_row(r);
  } else {
    for (std::int64_t r = h - 1; r >= -dy; --r) copy_row(r);
  }
  return true;
}

// Takes the scene by value and patches its buffer in place, so a failure after the scroll simply
// discards it. Only the size is checked here; page, zoom, options, layout generation and colour
// profile must have been matched by the caller, as render_canvas_frame does.
std::optional<std::pair<PixelBuffer, std::uint64_t>> draw_retained(
    RetainedScene scene, const std::shared_ptr<const doc::Document>& document, doc::NodeId page,
    const CanvasViewport& viewport, std::int64_t ox, std::int64_t oy, const RenderOptions& options,
    const SceneSummary& summary, const TextServices* text, const SceneIndex* index) {
  const std::int64_t width = viewport.width;
  const std::int64_t height = viewport.height;
  if (scene.pixels.width != viewport.width || scene.pixels.height != viewport.height) return std::nullopt;
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  if (__builtin_sub_overflow(ox, scene.origin_x, &dx) || __builtin_sub_overflow(oy, scene.origin_y, &dy)) {
    return std::nullopt;
  }
  if (!(std::abs(dx) < width && std::abs(dy) < height)) return std::nullopt;

  // Every area is drawn with at least the pixels its effects' reach asks
  // around it, and more where layers that read behind themselves carry
  // pixels further (area_changed, area_to_draw).
  const double reach = std::max(scene.summary ? scene.summary->backdrop_reach : 0.0, summary.backdrop_reach);
  // For a reach of 2 at zoom 1 this is ceil(2 × 1.5 + 3) = 6 pixels. The larger reach of the two
  // documents counts, because old pixels may come from an effect that has since shrunk or gone.
  const double least_f = reach > 0 ? std::ceil(reach * 1.5 * viewport.zoom + 3) : 0.0;
  if (!std::isfinite(least_f) || least_f > kMaxMargin) return std::nullopt;
  const auto least = static_cast<std::int64_t>(least_f);
  const doc::Document& now = *document;
  std::vector<BackdropReader> readers;
  if (summary.backdrop_effects) readers = backdrop_readers(now, page, viewport, options, text);
  std::vector<DeviceRect> stale;
  // Takes buffer pixels of the new frame and widens them by how far a change there can spread
  // through layers that read behind themselves. The result may lie partly outside the buffer until
  // clamp_rects runs.
  const auto add_changed = [&](const DeviceRect& r) {
    const auto margin = widest_side(r, area_changed(readers, bounds_of(r)), least);
    if (!margin) return false;
    stale.push_back({r.x0 - *margin, r.y0 - *margin, r.x1 + *margin, r.y1 + *margin});
    return true;
  };

  // Strips the move exposes: what lay beyond the last frame's edges.
  bool known = true;
  // Moving the view right by 3 in a frame 201 wide exposes columns 198 to 200. A diagonal move
  // gives two strips that share a corner.
  if (dx > 0) known = known && add_changed({width - dx, 0, width, height});
  if (dx < 0) known = known && add_changed({0, 0, -dx, height});
  if (dy > 0) known = known && add_changed({0, height - dy, width, height});
  if (dy < 0) known = known && add_changed({0, 0, width, -dy});
  if (!known) return std::nullopt;

  // Layers that changed, where they were and where they are.
  if (document != scene.document) {
    if (!scene.document || !scene.summary) return std::nullopt;
    const doc::Document& before = *scene.document;
    const auto ids = doc::changed_node_ids(now.nodes(), before.nodes(), kMaxChangedRecords);
    if (!ids) return std::nullopt;
    std::vector<geom::Bounds> damage;
    for (doc::NodeId id : *ids) {
      if (under_pattern_source(now, id, summary.pattern_sources)) return std::nullopt;
      if (under_pattern_source(before, id, scene.summary->pattern_sources)) return std::nullopt;
      if (!node_damage_rects(before, page, id, damage, text)) return std::nullopt;
      if (!node_damage_rects(now, page, id, damage, text)) return std::nullopt;
    }
    for (const geom::Bounds& b : damage) {
      const auto r = retained_detail::device_rect(b, viewport.zoom);
      if (!r) continue;
      // Old positions are also taken relative to the new origin, because the buffer is scrolled
      // there before it is patched.
      if (!add_changed({r->x0 - ox, r->y0 - oy, r->x1 - ox, r->y1 - oy})) return std::nullopt;
    }
  }
  retained_detail::clamp_rects(stale, width, height);
  // Damage wholly outside the view has been clamped away by now, so such an edit returns the old
  // pixels untouched with a count of 0.
  if (dx == 0 && dy == 0 && stale.empty()) return std::pair{std::move(scene.pixels), std::uint64_t{0}};

  // Noise and texture grain depends on the whole layer: a stale area that
  // cuts into one takes all of it.
  std::vector<DeviceRect> noise;
  // Both summaries count: grain that was there must be replaced as a whole, just like grain that
  // is there now.
  for (const auto* source : {&summary, scene.summary.get()}) {
    if (!source) continue;
    for (const geom::Bounds& b : source->noise_bounds) {
      if (const auto r = retained_detail::device_rect(b, viewport.zoom)) {
        noise.push_back({r->x0 - ox, r->y0 - oy, r->x1 - ox, r->y1 - oy});
      }
    }
  }
  retained_detail::spread_over_noise(stale, noise);
  // Noise boxes are not limited to the view, so spreading over them can push a stale rectangle
  // outside the buffer again.
  retained_detail::clamp_rects(stale, width, height);
  retained_detail::merge_stale_rects(stale);

  std::uint64_t area = 0;
  for (const DeviceRect& r : stale) area += static_cast<std::uint64_t>(r.area());
  // Overlapping rectangles count twice here, as they are also rendered twice. In a 201 × 151 frame
  // the limit is about 18,210 pixels, so an exposed strip of 130 columns (19,630) leads to a full
  // render.
  if (static_cast<double>(area) > kMaxStaleShare * static_cast<double>(width) * static_cast<double>(height)) {
    return std::nullopt;
  }
  std::vector<std::int64_t> margins;
  for (const DeviceRect& r : stale) {
    // Measured on the final rectangles, since merging and spreading may have made them touch more
    // readers. This margin is drawn but not copied, unlike the one added to the stale area.
    const auto margin = widest_side(r, area_to_draw(readers, bounds_of(r)), least);
    if (!margin) return std::nullopt;
    margins.push_back(*margin);
  }
  // The scroll has to come first: the stale rectangles are in the new frame's coordinates, and
  // pixels patched earlier would be shifted away.
  if (!scroll_pixels(scene.pixels, dx, dy)) return std::nullopt;
  for (std::size_t i = 0; i < stale.size(); ++i) {
    if (!rerender_rect(scene.pixels, stale[i], margins[i], ox, oy, now, page, viewport.zoom, options,
                       summary.backdrop_reach, summary.backdrop_effects, text, index)) return std::nullopt;
  }
  return std::pair{std::move(scene.pixels), area};
}

void store_retained_scene(RetainedSlot& slot, const RenderOptions& options, PixelBuffer pixels,
                          std::shared_ptr<const doc::Document> document,
                          std::shared_ptr<const SceneSummary> summary, doc::NodeId page, double zoom,
                          std::int64_t origin_x, std::int64_t origin_y, std::uint64_t layout_generation,
                          std::shared_ptr<const SceneIndex> index) {
  // The values follow the field order of RetainedScene. Neighbours of the same type, such as the
  // two origins, could be swapped without a compile error.
  slot = RetainedScene{options, std::move(pixels), std::move(document), std::move(summary), std::move(index),
                       page,    zoom,              origin_x,            origin_y,           layout_generation};
}

std::optional<CanvasFrame> render_canvas_frame(RetainedSlot& slot, std::shared_ptr<const doc::Document> document,
                                               doc::NodeId page, const CanvasViewport& viewport,
                                               const RenderOptions& options, const TextServices* text) {
  std::optional<RetainedScene> old = std::move(slot);
  // A moved-from optional still holds a value, so the reset is what leaves the slot empty on every
  // early return below.
  slot.reset();
  if (!document) return std::nullopt;
  const double zoom = viewport.zoom;
  if (!std::isfinite(zoom) || !(zoom > 0)) return std::nullopt;
  const double fx = std::floor(viewport.x * zoom);
  const double fy = std::floor(viewport.y * zoom);
  // Written as a negated "less than" so that a NaN position is refused as well, before the casts.
  if (!(std::abs(fx) < kMaxDevicePosition) || !(std::abs(fy) < kMaxDevicePosition)) return std::nullopt;
  const auto ox = static_cast<std::int64_t>(fx);
  const auto oy = static_cast<std::int64_t>(fy);

  const auto grown = [](std::uint32_t side) {
    // Adding 1 to UINT32_MAX would wrap to 0, hence the separate case.
    return side == UINT32_MAX ? kMaxSide : std::min<std::uint32_t>(side + 1, kMaxSide);
  };
  // At zoom 1, a view 200 wide at x = 0.4 is drawn from 0 and ends at 200.4, so it needs 201
  // columns.
  const CanvasViewport snapped{fx / zoom, fy / zoom, zoom, grown(viewport.width), grown(viewport.height)};
  // Read before drawing: if the generation moves on during the render, the stored number no longer
  // matches and the next frame is drawn in full.
  const std::uint64_t generation = text::text_layout_generation();

  // The summary and the index describe the document alone: a new zoom or
  // size keeps them.
  const bool same_document = old && old->document == document;
  // Shared pointers are copied out of `old` here, so they outlive the move into draw_retained and
  // can serve the full render if it gives up.
  std::shared_ptr<const SceneSummary> summary = same_document && old->summary ? old->summary : nullptr;
  std::shared_ptr<const SceneIndex> index =
      same_document && old->index ? old->index : std::make_shared<const SceneIndex>(document);
  const bool reusable = old && old->page == page && old->options == options && !options.outline_hidden &&
                        old->zoom == zoom && old->pixels.width == snapped.width &&
                        old->pixels.height == snapped.height && old->layout_generation == generation &&
                        old->document && old->document->color_profile == document->color_profile;
  if (reusable) {
    if (!summary) summary = std::make_shared<const SceneSummary>(build_scene_summary(*document, text));
    auto kept =
        draw_retained(std::move(*old), document, page, snapped, ox, oy, options, *summary, text, index.get());
    if (kept) {
      store_retained_scene(slot, options, std::move(kept->first), document, summary, page, zoom, ox, oy, generation,
                           index);
      const FrameRedraw redraw = kept->second == 0 ? FrameRedraw{RedrawUnchanged{}} : RedrawPartial{kept->second};
      return CanvasFrame{&slot->pixels, snapped, redraw};
    }
  }
  // Releases the old frame's pixels before the full render allocates its own.
  old.reset();
  if (!summary) summary = std::make_shared<const SceneSummary>(build_scene_summary(*document, text));
  PixelBuffer pixels = render_parallel(*document, page, snapped, options, text, summary->backdrop_reach,
                                       summary->backdrop_effects, index.get());
  store_retained_scene(slot, options, std::move(pixels), document, summary, page, zoom, ox, oy, generation,
                       std::move(index));
  return CanvasFrame{&slot->pixels, snapped, RedrawFull{}};
}

}  // namespace sketvane::render
