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
// sharing its record and is not recorded as changed. Returns the record
// written, or null when nothing was.
doc::Node* set_node_size(doc::Document& doc, doc::NodeId id, double width, double height);

// What set_node_size makes of the record `now`: the size it gets, and
// whether that writes the record at all.
struct SizeChange {
  double width = 0;
  double height = 0;
  bool writes = false;
};
SizeChange size_change(const doc::Node& now, double width, double height);
// The same for a record of that size.
SizeChange size_change(double old_width, double old_height, double width, double height);

// Moves the node so that the top-left corner of its rotated box lands on
// (x, y) in its parent's coordinates; the linear part stays. A coordinate
// that would give a translation that is not finite keeps the old one. A
// node already there is not written (nor recorded as changed). Returns the
// record written, or null when nothing was.
doc::Node* set_node_position(doc::Document& doc, doc::NodeId id, double x, double y);

// Whether a new size writes nothing of the layer but its width and height:
// set_node_size scales nothing inside it (no vector network, no text path),
// and its linear part is the identity, so that its rotated box at any size
// is upright_box of that size.
bool sized_alone(const doc::Node& node);
// rotated_box of a layer with the identity as its linear part at that size.
geom::Bounds upright_box(double width, double height);

// set_node_size to a size that it writes, then set_node_position, in one
// take of the record: a pass that has decided both for a layer copies its
// record once instead of twice. The size is written as given, so it must be
// the size that set_node_size would give (see size_change) and differ from
// the layer's. Returns the record written, or null for a missing layer.
doc::Node* set_node_size_and_position(doc::Document& doc, doc::NodeId id, double width, double height, double x,
                                      double y);

// What set_node_position makes of the record `now`: the translation it
// gets, and whether that writes the record at all.
struct PositionChange {
  double e = 0;
  double f = 0;
  bool writes = false;
};
PositionChange position_change(const doc::Node& now, double x, double y);
// The same for a record whose rotated box has its top-left corner at
// (box_x, box_y) and whose translation is (e, f).
PositionChange position_change(double box_x, double box_y, double e, double f, double x, double y);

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
