#pragma once

// Where layers sit in an auto-layout flow, read from their page bounds: the
// rows (or columns) of a wrapped flow, and the child index at which layers
// dropped at a page point go. Also where dropped and placed layers go: the
// container under a page point that may take them (an instance and the
// layers it locks take none, its slot frames do), and the grid cell under
// a point. These only read the document.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

class LayerBoxIndex;

// One layer of a row: its position in the list given to `group_rows`, and
// its page bounds with the main axis first: (x0, y0, x1, y1) in a row,
// (y0, x0, y1, x1) in a column.
struct RowEntry {
  std::uint64_t position = 0;
  double main0 = 0;
  double cross0 = 0;
  double main1 = 0;
  double cross1 = 0;
  friend bool operator==(const RowEntry&, const RowEntry&) = default;
};
using Row = std::vector<RowEntry>;

// Splits the layers, in the given order, into rows (columns when
// `vertical`): a layer that starts more than 0.5 before the layer added
// last opens the next row. Layers without page bounds are left out, their
// positions still counted.
std::vector<Row> group_rows(const doc::Document& document, std::span<const NodeId> ids, bool vertical);

// Where layers dropped at a page point go in an auto-layout frame: the
// index among its children with the excluded layers left out, and the
// insertion line (x0, y0, x1, y1) when there is one.
struct Insertion {
  std::uint64_t index = 0;
  std::optional<std::array<double, 4>> line;
};
// None when the frame is missing or has no auto layout.
std::optional<Insertion> auto_layout_insert_index(const doc::Document& document, NodeId frame, double x, double y,
                                                  std::span<const NodeId> excluded);

// The innermost container at or below the layer that may take layers
// dropped at (x, y): frames, components, component sets, instances and
// sections whose box holds the point, topmost first; a plain frame inside
// an auto-layout frame is passed over for it unless it is a slot frame.
// Hidden, locked and excluded layers are not searched; none past depth 128.
std::optional<NodeId> drop_frame_at(const doc::Document& document, NodeId id, double x, double y,
                                    std::span<const NodeId> excluded, bool in_auto_layout, bool parent_closed,
                                    unsigned depth);

// The container under the point among the root's (the page's) children for
// the dragged layers; sections go only into sections or pages. An index of
// the root that describes the document passes over the children that
// cannot hold the point.
std::optional<NodeId> drop_target_at(const doc::Document& document, NodeId root, double x, double y,
                                     std::span<const NodeId> dragged, const LayerBoxIndex* root_index = nullptr);

// The parent the dragged layers get at the point. Their current frame-like
// parent holds on to them while the point stays within its bounds (grown
// by 8 for an auto-layout frame); else the target, or the root. The index
// is the one `drop_target_at` takes.
NodeId drop_parent_at(const doc::Document& document, NodeId root, double x, double y,
                      std::span<const NodeId> dragged, const LayerBoxIndex* root_index = nullptr);

// Where a new layer placed at the point goes: the target container (the
// root when none) and, in an auto-layout target, the insertion.
struct Placement {
  NodeId target = 0;
  std::optional<Insertion> insertion;
};
Placement place_at_point(const doc::Document& document, NodeId root, double x, double y);

// The grid cell of a grid-layout frame nearest to the point: its column and
// row and its page bounds. None without grid tracks.
struct GridCell {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  geom::Bounds bounds;
};
std::optional<GridCell> grid_cell_at(const doc::Document& document, NodeId frame, double x, double y);

}  // namespace sketvane::engine
