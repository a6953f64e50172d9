// The Shape builder tool on the canvas: hovering shows the region under the
// pointer, a stroke collects every region it crosses (fast strokes are
// sampled so none in between is skipped) and its release merges them, or
// removes them when Alt flipped the mode at the press. A short click
// without regions selects like the Move tool.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/shapebuilder/shape_builder.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// One region lookup per this many screen points of a stroke, and at most
// this many lookups per event however far the pointer jumped.
constexpr double kSampleSpacing = 3;
// At 3 points each, 500 lookups cover 1500 screen points. A longer jump is still walked from end
// to end, with the samples further apart.
constexpr double kMaxSamples = 500;
// A release nearer its press than this (screen points) is a click.
constexpr double kClickDistance = 3;

// A null state, as when there is no tab, simply finds no region.
std::optional<std::uint64_t> region_under(const ShapeBuilderState* state, geom::Point p) {
  return state ? builder_region_at(*state, p) : std::nullopt;
}

void click_select(Engine& engine, const PointerEvent& event) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return;
  // The factor converts a tolerance of 2 screen points into page units, so it feels the same at
  // every zoom. A click that hits nothing keeps the selection.
  const std::optional<NodeId> hit = layer_at_point(engine, {event.x, event.y}, 2 * page_per_screen(event.zoom));
  if (!hit) return;
  const NodeId t = doc::selectable_ancestor(*tab->document, *hit, tab->selection, event.cmd);
  std::vector<NodeId> selection = tab->selection;
  // Shift toggles the layer: with 4 and 7 selected, a click on 7 leaves 4, and one on 9 gives 4, 7
  // and 9. Without Shift the layer becomes the whole selection.
  if (!event.shift) {
    selection = {t};
  } else if (auto at = std::find(selection.begin(), selection.end(), t); at != selection.end()) {
    selection.erase(at);
  } else {
    selection.push_back(t);
  }
  set_selection(engine, std::move(selection));
}

json::Value region_ids(const std::vector<std::uint64_t>& regions) {
  json::Array out;
  for (std::uint64_t r : regions) out.push_back(json::Value(r));
  return json::Value(std::move(out));
}

}  // namespace

std::expected<void, CommandError> shape_builder_pointer(Engine& engine, const PointerEvent& event) {
  SharedBuilderState state;
  if (const OpenDoc* tab = engine.active_tab()) {
    const std::vector<NodeId> selection = tab->selection;
    // An error is dropped and the state stays null, so the pointer still works but finds no
    // regions.
    if (auto got = shape_builder_state(engine, selection)) state = *got;
  }
  // True when exactly one of the two is set: Alt turns merging into removing, and when removing is
  // already the mode it turns it back into merging.
  const bool remove = event.alt != engine.shape_builder_mode;
  engine.overlay.cursor = Cursor{Cursor::Crosshair{}};
  // Kept to compare with at the end, so a move that changes nothing doesn't raise the change
  // counter.
  const std::vector<std::uint64_t> shown = engine.overlay.builder_regions;
  const bool shown_remove = engine.overlay.builder_remove;
  PointerState& ps = pointer_state(engine);
  const geom::Point at{event.x, event.y};

  switch (event.kind) {
    case PointerKind::Down: {
      // The mode is fixed here for the whole stroke; releasing Alt before the pointer doesn't
      // change which command runs.
      ShapeBuilderDrag drag{.regions = {}, .start = at, .last = at, .remove = remove};
      if (auto r = region_under(state.get(), at)) drag.regions.push_back(*r);
      engine.overlay.builder_regions = drag.regions;
      ps.drag = std::move(drag);
      break;
    }
    case PointerKind::Move: {
      auto* drag = std::get_if<ShapeBuilderDrag>(&ps.drag);
      if (!drag) break;
      const double distance = std::hypot(at.x - drag->last.x, at.y - drag->last.y);
      // Distance is in page units and zoom makes it screen points: 10 units at zoom 2 are 20
      // points, and 20 / 3 rounds up to 7 samples. The lower bound guards against a zero or
      // negative zoom.
      const double steps = std::ceil(std::max(event.zoom, 0.000001) * distance / kSampleSpacing);
      // A result that isn't finite becomes the maximum, since converting it to int would be
      // undefined. The minimum of 1 keeps the division by n valid.
      const int n = static_cast<int>(std::clamp(std::isfinite(steps) ? steps : kMaxSamples, 1.0, kMaxSamples));
      // Starts at 1 because the previous event already looked up the last point; i equal to n
      // lands on the new one.
      for (int i = 1; i <= n; ++i) {
        const double f = static_cast<double>(i) / n;
        const geom::Point p{drag->last.x + (at.x - drag->last.x) * f, drag->last.y + (at.y - drag->last.y) * f};
        const std::optional<std::uint64_t> r = region_under(state.get(), p);
        // Keeps each region once, in the order the stroke first reached it.
        if (r && std::find(drag->regions.begin(), drag->regions.end(), *r) == drag->regions.end())
          drag->regions.push_back(*r);
      }
      // Set only after the loop, which measures every sample from the old point.
      drag->last = at;
      engine.overlay.builder_regions = drag->regions;
      break;
    }
    case PointerKind::Hover: {
      // A hover during a stroke must not wipe the regions collected so far.
      if (std::holds_alternative<ShapeBuilderDrag>(ps.drag)) break;
      engine.overlay.builder_regions.clear();
      if (auto r = region_under(state.get(), at)) engine.overlay.builder_regions.push_back(*r);
      break;
    }
    case PointerKind::Up:
    case PointerKind::Double: {
      // The drag is cleared before any command runs, so a failed command can't leave a stroke
      // behind.
      DragState taken = std::exchange(ps.drag, std::monostate{});
      auto* drag = std::get_if<ShapeBuilderDrag>(&taken);
      if (!drag) return {};
      engine.overlay.builder_regions.clear();
      engine.overlay.builder_remove = remove;
      // This branch returns before the comparison at the end, so it raises the counter itself.
      if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
      if (!drag->regions.empty()) {
        const std::vector<NodeId> selection = current_selection(engine);
        json::Array ids;
        for (NodeId id : selection) ids.push_back(json::Value(id));
        const json::Value args(json::Object{{"ids", json::Value(std::move(ids))}, {"regions", region_ids(drag->regions)}});
        auto ran = execute_command(engine, drag->remove ? "shapeBuilder.remove" : "shapeBuilder.merge", args);
        if (!ran) return std::unexpected(ran.error());
        return {};
      }
      // Measures press to release in a straight line, not the path taken, and only matters when no
      // region was collected.
      const double moved = std::hypot(at.x - drag->start.x, at.y - drag->start.y) * std::max(event.zoom, 0.000001);
      if (moved < kClickDistance) click_select(engine, event);
      return {};
    }
  }

  const auto* drag = std::get_if<ShapeBuilderDrag>(&ps.drag);
  // During a stroke the overlay shows the mode from the press; otherwise it follows Alt live.
  engine.overlay.builder_remove = drag ? drag->remove : remove;
  if (engine.overlay.builder_regions != shown || engine.overlay.builder_remove != shown_remove) {
    if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
  }
  return {};
}

}  // namespace sketvane::engine
