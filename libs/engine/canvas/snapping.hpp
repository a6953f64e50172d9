#pragma once

// Snapping of what a gesture moves to what lies around it: the edges and
// centres of the neighbouring layers and of the parent frame, the parent's
// layout grids, ruler guides, and for point snapping the points and
// segment midpoints of vector layers. A target set is built once when a
// gesture starts and searched on every move; the searches also make the
// snap lines the canvas draws. Read only.
//
// Positions are in a snap space mapped to the page by the set's `space`:
// the page, or the axes of a rotated or skewed parent.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class LayerBoxIndex;

// A vertical line x = position from y = from to y = to among the x
// targets, a horizontal one among the y targets; moving edges likewise.
struct AxisTarget {
  double position = 0;
  double from = 0;
  double to = 0;
  friend bool operator==(const AxisTarget&, const AxisTarget&) = default;
};

// A snap line for the overlay.
using GuideLine = MeasureLine;

// Per run of kOrderRun entries of a search order: the lowest target index
// in it, the smallest `from` and the largest `to` of its targets (NaN
// skipped, the first of equals kept), so that a search over the many
// targets at one position reads them a run at a time.
struct OrderRun {
  std::uint32_t first = 0;
  double from = 0;
  double to = 0;
};
inline constexpr std::size_t kOrderRun = 64;

// The neighbours' targets along one axis when they are read from the box
// index rather than copied into the set: in list order they come between
// the set's own targets before the set's `x_neighbours_at` (or
// `y_neighbours_at`; the parent's) and the rest (guides, points). The
// search passes over the entries of the index's order that
// belong to children left out or changed since it was sorted, found in the
// runs `passed_runs` (ascending; in `passed_masks`, a bit for each entry of
// the run passed over), and reads the changed children's targets
// as they are now from `changed`: their numbers in the index (3 × position
// + start, centre or end), ordered by position, then number. `begin` and
// `end` bound the entries of the order at finite positions.
struct IndexedNeighbours {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<std::uint32_t> passed_runs;
  std::vector<std::uint64_t> passed_masks;
  std::vector<std::uint32_t> changed;
};

// Both axes' views of the neighbours, each made the first time a search
// reads it: making one reads the index's order of that axis, which is
// sorted then if it is not yet, so a press that had to make the index
// leaves the sort to its drag's first step. A set's copies share them.
class NeighbourViews {
 public:
  // The axis's view of the index's neighbours, leaving out the children
  // at the positions `skip` (ascending). Safe to ask from several threads.
  const IndexedNeighbours& along(const LayerBoxIndex& index, std::span<const std::uint32_t> skip, bool x) const;

 private:
  // Whether each view is made, read before the once (every search asks).
  mutable std::atomic<bool> ready_[2] = {false, false};
  mutable std::once_flag made_[2];
  mutable IndexedNeighbours views_[2];
};

inline constexpr std::size_t kMaxPointTargets = 20'000;
inline constexpr std::size_t kMaxSnapWalk = 200'000;
inline constexpr std::size_t kMaxMovingPoints = 256;

struct SnapTargets {
  std::optional<geom::Bounds> moving_box;
  // The set's own targets; with `box_index`, the neighbours' are read from
  // it (see IndexedNeighbours), and `listed_targets` gives the whole list.
  std::vector<AxisTarget> x_targets;
  std::vector<AxisTarget> y_targets;
  // The neighbours' boxes, for equal spacing, when they are not read from
  // `box_index` (`listed_boxes` gives them all).
  std::vector<geom::Bounds> boxes;
  std::vector<geom::Point> points;
  geom::Transform space;
  // The targets and points ordered by position (x for the points), made
  // by `index_snap_targets`. A search uses an order only while it covers
  // its list, so a set changed afterwards is still searched in full.
  std::vector<std::uint32_t> x_order;
  std::vector<std::uint32_t> y_order;
  std::vector<std::uint32_t> point_order;
  // The orders' runs, used while they cover their order.
  std::vector<OrderRun> x_runs;
  std::vector<OrderRun> y_runs;
  // The index the neighbours are read from, with the positions of the
  // children left out (the moving ones, ascending) and the number of boxes
  // the set had beside it: the equal-spacing search asks it while `boxes`
  // still has that many, and searches all the listed boxes otherwise.
  std::shared_ptr<const LayerBoxIndex> box_index;
  std::vector<std::uint32_t> box_skip;
  std::size_t indexed_boxes = 0;
  std::size_t x_neighbours_at = 0;
  std::size_t y_neighbours_at = 0;
  std::shared_ptr<const NeighbourViews> neighbours;
};

// The set's targets along x (or y) in list order, the neighbours read from
// the index included, as the plain build lists them.
std::vector<AxisTarget> listed_targets(const SnapTargets& targets, bool x);
// The neighbours' boxes in list order, those read from the index included.
std::vector<geom::Bounds> listed_boxes(const SnapTargets& targets);

struct SnapResult {
  double dx = 0;
  double dy = 0;
  std::vector<GuideLine> guides;
};

struct SnapOffsets {
  std::optional<double> dx;
  std::optional<double> dy;
  std::vector<GuideLine> guides;
};

// Which offsets a point snap keeps.
enum class SnapAxes : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

// Appends the guides of a page or frame mapped by `m` (owner to snap
// space) that stay parallel to their own axis (a turned frame's guides,
// a quarter turn included, give none), reaching across the extent, or
// across ±10,000,000 without one.
void guide_snap_lines(const doc::Document& document, NodeId owner, const geom::Transform& m,
                   const std::optional<geom::Bounds>& extent, SnapTargets& targets);

// Sorts the search orders of the set; the builders below call it.
void index_snap_targets(SnapTargets& targets);

// With an index of the moving layers' parent (the container's own when
// nothing moves) that describes the document, and the page's axes as the
// space, the neighbours come from it: the same set, without a walk over
// them or a sort.
SnapTargets build_snap_targets(const doc::Document& document, NodeId container, std::span<const NodeId> moving,
                               const geom::Transform& space,
                               const std::shared_ptr<const LayerBoxIndex>& parent_index = nullptr);
// As above, in the axes of the moving layers' parent when it is rotated or
// skewed, else on the page.
SnapTargets layer_snap_targets(const doc::Document& document, NodeId container, std::span<const NodeId> moving,
                               const std::shared_ptr<const LayerBoxIndex>& parent_index = nullptr);

// A vector layer's vertices, outside the excluded ones, as excluded from
// snapping by the caller.
struct ExcludedVertices {
  NodeId layer = 0;
  std::vector<std::uint64_t> vertices;
};
// The set for point snapping, on the page: the layer targets, the extra
// points, then the points and segment midpoints of the visible vector
// layers (the edited one first, without its moving vertices). The layer
// targets come from the parent's index as build_snap_targets takes it.
SnapTargets snap_targets(const doc::Document& document, NodeId container, bool editing, NodeId edited,
                         std::span<const std::uint64_t> moving_vertices, std::span<const geom::Point> extra_points,
                         std::span<const ExcludedVertices> excluded,
                         const std::shared_ptr<const LayerBoxIndex>& parent_index = nullptr);
// Adds the layer's vertices and segment midpoints outside the excluded
// ones, each taking one unit of the budget; nothing once it is spent.
void add_vector_point_targets(const doc::Document& document, NodeId layer, std::span<const std::uint64_t> excluded,
                              SnapTargets& targets, std::size_t& budget);

// The nearest target within the tolerance on each axis (the first found on
// equal distances), and the lines that hold once it is applied.
SnapOffsets snap_offsets(const SnapTargets& targets, std::span<const AxisTarget> moving_x,
                         std::span<const AxisTarget> moving_y, double tolerance);
// One line per moving edge that lies on targets, reaching over all of them.
std::vector<GuideLine> snap_guide_lines(const SnapTargets& targets, std::span<const AxisTarget> moving_x,
                                        std::span<const AxisTarget> moving_y);
// As snap_offsets for points, with a marker where a point lands on a
// target point.
SnapOffsets snap_points(const SnapTargets& targets, std::span<const geom::Point> points, double tolerance);
// Snaps the first 256 points to objects and, on an axis that found none,
// the anchor to whole page units.
SnapResult snap_moving_points(const SnapTargets& targets, std::span<const geom::Point> points,
                              std::optional<geom::Point> anchor, double zoom, bool snap_to_objects,
                              bool snap_to_pixels, SnapAxes axes);
// The guides mapped from snap space to the page.
std::vector<GuideLine> guides_to_page(const SnapTargets& targets, std::vector<GuideLine> guides);

// The plain search of one axis in list order, which the indexed search
// must match: the offset to the nearest target within the tolerance.
std::optional<double> nearest_offset_plain(std::span<const AxisTarget> targets, std::span<const AxisTarget> moving,
                                           double tolerance);

}  // namespace sketvane::engine
