#pragma once

#include <expected>
#include <optional>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/layout/layout.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/resize.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops {

// Lays out the frame's flow children (row, column, wrapped lines or grid)
// and sets the frame's size; nested auto-layout frames that it gives a size
// are laid out again in the same call. A missing frame or one without auto
// layout is left alone. Nesting of any depth is handled without growing the
// call stack; a child list that leads back to a frame being laid out is not
// followed, the rest is laid out, and the loop is reported as the error.
[[nodiscard]] std::expected<void, LayoutError> auto_layout(doc::Document& doc, doc::NodeId frame, const TextMeasure& measure);

// The children that the flow places: the child list in order without
// missing ids, hidden layers and absolute ones. Empty for a missing node.
std::vector<doc::NodeId> layout_children(const doc::Document& doc, doc::NodeId node);

// Distance from the top of the node's box to its first text baseline, found
// through nested auto-layout frames down to 32 levels (depths 0 to 31).
// None for rotated, skewed or flipped layers and for layers without text.
std::optional<double> baseline_of(const doc::Document& doc, doc::NodeId node, const TextMeasure& measure, int depth);

// Brings the node's and its children's sizing modes in line with what they
// can do where they sit. True when any of them changed.
bool normalize_sizing(doc::Document& doc, doc::NodeId node);
// The same for the node alone.
bool normalize_node_sizing(doc::Document& doc, doc::NodeId node);
// The same with the node's record and its parent's (null when it has none)
// already found in `doc`.
bool normalize_node_sizing(doc::Document& doc, doc::NodeId node, const doc::Node& record, const doc::Node* parent);

// ---- small rules shared by the flow and grid modes ----

// x made finite (0 otherwise) and at least 0, then lowered to a finite max
// and raised to a finite min: the minimum wins over the maximum.
double clamp_size(double x, std::optional<double> min, std::optional<double> max);

// A padding or stroke side that takes up space: finite and above 0, else 0.
double inset_value(double v);

// Space between a frame's edges and its content: padding plus the inside
// stroke when the layout counts it.
struct Insets {
  double top = 0;
  double right = 0;
  double bottom = 0;
  double left = 0;
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
};
Insets frame_insets(const doc::Node& frame, const doc::AutoLayout& layout);

}  // namespace sketvane::pathops
