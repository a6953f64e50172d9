/*
 * Turns a pointer event into a snapped page point and its guide lines in two stages. The targets
 * come from the single entry kept in the engine's PointerState, refilled when its key differs from
 * the call; the event's point is then tried against them as a moving set of one. A refill draws on
 * a second, longer-lived cache of box indexes, so changing only the extra points rebuilds the
 * targets without dropping that cache.
 */
#include "engine/canvas/gesture_snap.hpp"

#include <bit>
#include <cstdint>
#include <memory>

#include "engine/canvas/layer_boxes.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_state.hpp"

namespace sketvane::engine {

namespace {

using geom::Point;

bool same_points(std::span<const Point> a, std::span<const Point> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bit for bit: -0 and 0 differ, as a recomputation would see them.
    if (std::bit_cast<std::uint64_t>(a[i].x) != std::bit_cast<std::uint64_t>(b[i].x) ||
        std::bit_cast<std::uint64_t>(a[i].y) != std::bit_cast<std::uint64_t>(b[i].y))
      return false;
  }
  return true;
}

}  // namespace

std::expected<GestureSnap, CommandError> snap_gesture(Engine& engine, const PointerEvent& event,
                                                      std::optional<NodeId> layer, std::span<const Point> extra_points) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const bool objects = tab->view.snap_objects && !event.cmd;
  const bool pixels = tab->view.snap_pixel;
  // With both switches off the event's own point goes back before either cache is touched.
  if (!objects && !pixels) return GestureSnap{{event.x, event.y}, {}};
  const NodeId page = tab->page.value_or(0);
  PointerState& ps = pointer_state(engine);
  std::optional<GestureSnapCache>& cache = ps.snap_cache;
  // Zoom and the two switches are no part of the key: they are applied to the finished targets
  // below, so pressing Cmd in mid-gesture does not by itself cause a refill.
  const bool reuse = cache && cache->document.same_record(tab->document) && cache->page == page &&
                     cache->layer == layer && same_points(cache->extra_points, extra_points);
  if (!reuse) {
    const doc::Document& d = *tab->document;
    // The neighbours of the layer left out (or the page's layers) come
    // from their container's box index on a large page or frame.
    if (!ps.box_indexes.cache) ps.box_indexes.cache = std::make_shared<LayerBoxCache>();
    // A layer's neighbours are its parent's children. A layer that is not in the document or has
    // no parent falls back to the page. The index comes back null for a container with few
    // children.
    NodeId neighbours = page;
    if (const doc::Node* n = layer ? d.node(*layer) : nullptr; n && n->parent) neighbours = *n->parent;
    const std::shared_ptr<const LayerBoxIndex> index = ps.box_indexes.cache->get(tab->document, neighbours);
    auto targets = std::make_shared<const SnapTargets>(
        snap_targets(d, page, layer.has_value(), layer.value_or(0), {}, extra_points, {}, index));
    // The extra points are copied, since the caller's span need not outlive this call and the next
    // call compares against them.
    cache = GestureSnapCache{.document = tab->document,
                             .page = page,
                             .layer = layer,
                             .extra_points = {extra_points.begin(), extra_points.end()},
                             .targets = std::move(targets)};
    ++ps.snap_cache_fills;
  }
  // Held while this call uses them, whatever replaces the entry later.
  const std::shared_ptr<const SnapTargets> targets = cache->targets;
  const Point at{event.x, event.y};
  // The result is an offset, not a position: (0.6, 0) for an event at (10.4, 20) gives (11, 20).
  SnapResult r = snap_moving_points(*targets, {&at, 1}, at, event.zoom, objects, pixels, SnapAxes::Both);
  return GestureSnap{{at.x + r.dx, at.y + r.dy}, std::move(r.guides)};
}

}  // namespace sketvane::engine
