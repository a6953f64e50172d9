#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/paint/effect.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/walk_limits.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::doc {

// A parent-to-page walk composes at most this many transforms (the node and
// 10,000 ancestors).
inline constexpr std::size_t max_transform_chain = kMaxAncestors + 1;

// A run of a child list [start, end) that is painted together: a visible
// mask with the siblings it masks, or one child.
struct PaintRun {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const PaintRun&, const PaintRun&) = default;
};

// Node-to-page transform; a page's own transform never takes part. A missing
// node or a page gives the identity.
geom::Transform world_transform(const Document& doc, NodeId id);
// The node's transform in its nearest ancestor that is not a group or
// boolean group.
geom::Transform frame_relative_transform(const Document& doc, NodeId id);
// The node's box in page space; a page's is the union of its children's.
std::optional<geom::Bounds> world_bounds(const Document& doc, NodeId id);
std::optional<geom::Bounds> children_bounds(const Document& doc, NodeId id);
std::optional<geom::Bounds> nodes_bounds(const Document& doc, std::span<const NodeId> ids);

// How far the node's own painting reaches past its box, in local units.
double stroke_outset(const Node& node);
// A page-space box grown by the node's visible effects.
geom::Bounds effect_bounds(const Node& node, const geom::Bounds& box);
// How far one effect reads what lies behind the node.
double effect_outset(const Effect& effect);
// How far the renderer grows the node's buffer past its box.
double paint_outset(const Node& node);

// The paint runs of the node's children, in the order they are painted.
std::vector<PaintRun> mask_groups(const Document& doc, const Node& node);
// The visual extent in page space: strokes, effects, clipping and masks.
// Descendants more than 10,000 levels below the node are not visited.
std::optional<geom::Bounds> render_bounds(const Document& doc, NodeId id);

// Re-fits a group's frame to its children, keeping their page placement.
[[nodiscard]] std::expected<void, DocError> fit_to_children(Document& doc, NodeId id);
// Places the node at a page-space transform. A singular ancestor transform
// leaves the node's transform as it was.
[[nodiscard]] std::expected<void, DocError> set_world_transform(Document& doc, NodeId id, const geom::Transform& t);
// The frame-like children of the node (and of the sections in it), top to
// bottom, then left to right.
std::vector<NodeId> frames_in_order(const Document& doc, NodeId id);

}  // namespace sketvane::doc
