#pragma once

#include <expected>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/bounds.hpp"

namespace sketvane::pathops {

// Why a layout or resize walk stopped short. The walks never fail on
// ordinary documents; they refuse to follow a layer tree that leads back
// into itself instead of looping forever. Everything the walk did before
// and beside the loop stays done.
struct LayoutError {
  std::string message;
  friend bool operator==(const LayoutError&, const LayoutError&) = default;
};

// The factor at or below which an old size or extent counts as zero.
inline constexpr double kSizeEpsilon = 1e-9;

// Frame, component, component set and instance: kinds that keep their own
// box when their parent resizes and pass the resize on to their children.
bool is_frame_kind(doc::NodeType type);
// Groups and boolean groups: sized by their children.
bool is_group_kind(doc::NodeType type);

// The box (0, 0, width, height) under the node's linear part (translation
// left out).
geom::Bounds rotated_box(const doc::Node& node);
// The box (0, 0, width, height) under the whole transform, in the parent's
// coordinates.
geom::Bounds full_box(const doc::Node& node);

// Gives the node a new size, scaling what lives in its box (vector points
// and tangents, a text's path). A non-finite size keeps the old one, a
// negative one becomes 0. A node whose size stays is not written: it keeps
// sharing its record and is not recorded as changed.
void set_node_size(doc::Document& doc, doc::NodeId id, double width, double height);

// Moves the node so that the top-left corner of its rotated box lands on
// (x, y) in its parent's coordinates; the linear part stays. A node already
// there is not written (nor recorded as changed).
void set_node_position(doc::Document& doc, doc::NodeId id, double x, double y);

// The width and height factors of a box with the linear part (a, b, c, d)
// when its parent scales by (sx, sy).
struct BoxFactors {
  double width = 1;
  double height = 1;
  friend bool operator==(const BoxFactors&, const BoxFactors&) = default;
};
BoxFactors box_scale_factors(double a, double b, double c, double d, double sx, double sy);

// Applies the children's constraints for the node's change from the old
// size to its current one, down through nested frames and groups. The walk
// keeps its own stack, so any depth of nesting is fine; a child list that
// leads back to a layer being resized is not followed and gives an error.
[[nodiscard]] std::expected<void, LayoutError> resize_node_tree(doc::Document& doc, doc::NodeId id, double old_width,
                                                  double old_height);

// Scales the node's children (not the node) and their subtrees by the
// factors, each child's box centre scaling about the node's origin.
[[nodiscard]] std::expected<void, LayoutError> scale_node_tree(doc::Document& doc, doc::NodeId id, double sx, double sy);

}  // namespace sketvane::pathops
