#pragma once

// The shape builder: the regions where the selected shapes' fills and
// outlined strokes overlap, kept as one shared state per tab, document
// value and request, and the commands that merge regions into a new shape
// or cut them away from every shape that covers them.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/result_json.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

class Engine;
class CommandRegistry;

// One outline taking part: the fill area of layer `id`, or with `stroke`
// the outlined area of its stroke.
using BuilderPart = RegionPart;

inline constexpr std::size_t kMaxBuilderSources = 256;
inline constexpr std::size_t kMaxBuilderOutlines = 256;

// An area that the same parts cover, in page coordinates.
struct BuilderRegion {
  std::optional<geom::Point> point;
  // The outer boundary, then the boundaries of its holes.
  geom::BezierPath outline;
  // Top-most first, each layer once.
  std::vector<NodeId> sources;
  // Top-most first; one layer's stroke before its fill.
  std::vector<BuilderPart> parts;
  // The outline flattened, one closed polygon (3 points or more) a boundary.
  std::vector<std::vector<geom::Point>> loops;
  geom::Bounds bounds;
};

// Computed once and never changed; the engine's cache and every caller
// share it.
struct ShapeBuilderState {
  std::vector<NodeId> requested;
  // Bottom first.
  std::vector<NodeId> sources;
  // Bottom up, each layer's fill before its stroke.
  std::vector<BuilderPart> parts;
  std::vector<BuilderRegion> regions;
  // Held so that the tab's next edit makes a new document value.
  std::shared_ptr<const doc::Document> document;
  TabId tab = 0;
};

using SharedBuilderState = std::shared_ptr<const ShapeBuilderState>;

// The candidate sources of a request, bottom first, each once, at most 256:
// the requested layers that exist (a layer under another requested one is
// reached through it) and the qualifying shapes inside requested groups.
std::vector<NodeId> shape_builder_sources(const doc::Document& document, std::span<const NodeId> requested);

// The outlined area of the layer's visible stroke in its own coordinates,
// with whether it fills even-odd; none without a visible stroke paint, with
// no weight, or for pages, groups and text.
std::optional<std::pair<geom::BezierPath, bool>> node_stroke_area(const doc::Document& document,
                                                                  const doc::Node& layer);

// The state for the active tab and the requested ids: the cached one when
// its tab, its very document value and its ids are the same, else computed
// and cached. Errors: no open document; "shape builder: " and the
// arrangement's message.
[[nodiscard]] std::expected<SharedBuilderState, CommandError> shape_builder_state(Engine& engine,
                                                                                 std::span<const NodeId> requested);

// The cached state when it is still the state of the active tab's current
// document for these ids; none otherwise. Never computes.
SharedBuilderState cached_builder_state(const Engine& engine, std::span<const NodeId> requested);

// Whether the region holds the page point: inside its half-open bounds and
// at a non-zero winding of its outline (a hole's point is outside).
bool builder_region_contains(const BuilderRegion& region, geom::Point p);
// The first region holding the point; none for a point that is not finite.
std::optional<std::uint64_t> builder_region_at(const ShapeBuilderState& state, geom::Point p);

// {"index", "path", "sources", "parts", "bounds", "point"} per region.
base::json::Array builder_regions_to_json(std::span<const BuilderRegion> regions);

// "shapeBuilder.regions", "shapeBuilder.merge", "shapeBuilder.remove",
// "shapeBuilder.mode", in this order.
[[gnu::cold]] void register_shape_builder_commands(CommandRegistry& r);

}  // namespace sketvane::engine
