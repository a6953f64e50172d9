#pragma once

// Where layers sit in an auto-layout flow, read from their page bounds: the
// rows (or columns) of a wrapped flow, and the child index at which layers
// dropped at a page point go.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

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

}  // namespace sketvane::engine
