#pragma once

// Small searches that engine commands run over layers, outline points,
// segments and ids. They read and change nothing; callers decide what the
// answers mean. Texts compare byte for byte, case-sensitively.

#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/plugin_manifest.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

// True when a layer of `layers` other than `excluded`, held by the
// document, has its "slot" bound to the component property `name`: that
// slot is taken. Ids the document doesn't hold are skipped.
bool slot_bound_elsewhere(const doc::Document& document, std::span<const NodeId> layers, NodeId excluded,
                          std::string_view name);

// The first layer of `layers` (as a rule the ancestors of a layer, nearest
// first) that exists, is a frame and carries the widget key in its plugin
// data.
std::optional<NodeId> first_widget_frame(const doc::Document& document, std::span<const NodeId> layers);

// A point of an outline: what it stands for (given and returned unchanged)
// and where it is, in document units.
template <class Ref>
struct OutlinePoint {
  Ref ref;
  geom::Point at;
};

template <class Ref>
struct OutlinePick {
  OutlinePoint<Ref> point;
  double distance = 0;
};

// Six screen pixels in document units.
inline double outline_pick_radius(double zoom) { return 6 / zoom; }

// Finishes the pick of the outline point nearest to the pointer: `best` is
// the first point within the radius, `rest` the points after it in the
// outline's order. A point further than the radius (exactly at it counts)
// or at a distance that is not a number is passed over; one becomes the
// pick only when strictly nearer, so of equal distances the earlier wins.
// A zoom that gives no usable radius (not above 0) keeps `best`.
template <class Ref>
OutlinePick<Ref> nearest_outline_point(OutlinePick<Ref> best, std::span<const OutlinePoint<Ref>> rest,
                                       geom::Point pointer, double zoom) {
  const double radius = outline_pick_radius(zoom);
  for (const OutlinePoint<Ref>& p : rest) {
    const double distance = std::hypot(p.at.x - pointer.x, p.at.y - pointer.y);
    if (!(distance <= radius)) continue;
    if (std::strong_order(distance, best.distance) < 0) best = OutlinePick<Ref>{p, distance};
  }
  return best;
}

// Of `points`, in order, the one nearest the pointer within six screen
// points (the first of equals), by what it stands for: the first point
// within the radius and `nearest_outline_point` over the rest. None when no
// point is that near.
template <class Ref>
std::optional<Ref> nearest_within_reach(std::span<const OutlinePoint<Ref>> points, geom::Point pointer, double zoom) {
  const double radius = outline_pick_radius(zoom);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double distance = std::hypot(points[k].at.x - pointer.x, points[k].at.y - pointer.y);
    if (!(distance <= radius)) continue;
    return nearest_outline_point(OutlinePick<Ref>{points[k], distance}, points.subspan(k + 1), pointer, zoom)
        .point.ref;
  }
  return std::nullopt;
}

// The indices, in their order, that name a segment of `segments` with
// neither end vertex among `vertices`.
std::vector<std::uint64_t> segments_clear_of(std::span<const std::uint64_t> indices,
                                             std::span<const doc::Segment> segments,
                                             std::span<const std::uint64_t> vertices);

// The ids, in their order (repeats kept), found neither in `first` nor in
// `second`.
std::vector<std::uint64_t> ids_in_neither(std::span<const std::uint64_t> ids,
                                          std::span<const std::uint64_t> first,
                                          std::span<const std::uint64_t> second);

}  // namespace sketvane::engine
