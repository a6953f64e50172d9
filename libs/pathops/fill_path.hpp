#pragma once

// The fill and stroke geometry of a layer as plain paths, for the commands
// that turn layers into vectors (flatten, outline stroke, offset) and for any
// other reader that needs a layer's area without drawing it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"

namespace sketvane::pathops {

// A path in a layer's own coordinates and the rule it is filled with.
struct FillPath {
  geom::BezierPath path;
  bool even_odd = false;
};

// Glyph outlines of a text layer in its own coordinates (vertical alignment
// applied). Text layout lives above this module, so its owner passes it in.
using TextOutlineFn = std::function<std::optional<geom::BezierPath>(const doc::Node&)>;

// Nesting beyond this depth adds nothing.
inline constexpr std::uint32_t kMaxFillDepth = 64;

// The layer's fill geometry: a vector's segment chains, open ones included
// (even-odd when any region is even-odd); a text's glyph outlines (none
// without `text`); a boolean group's combination of its operands (even-odd);
// otherwise its shape outline. None for pages, groups and empty results.
std::optional<FillPath> node_fill_path(const doc::Document& document, const doc::Node& node,
                                       const TextOutlineFn& text = {}, std::uint32_t depth = 0);

// The fill geometry of a frame, group, component or instance: the own shape
// when a fill is visible (never for groups), then each visible child's
// content under the child's transform, in paint order; a layer without
// children, and any other kind, gives node_fill_path. Always non-zero.
std::optional<FillPath> content_fill_path(const doc::Document& document, const doc::Node& node,
                                          std::uint32_t depth, const TextOutlineFn& text = {});

// The area the layer's stroke paints around `outline` (its own
// coordinates). `closed` says inside and outside alignment apply. A box with
// per-side weights and square corners gives its per-side frame (even-odd);
// otherwise the general stroke outline. An empty path when nothing is
// painted.
FillPath stroke_path(const doc::Node& node, const geom::BezierPath& outline, bool closed);

// The area covered by stroking the path at `width` with the record's join,
// caps, miter limit (clamped to 1..100) and dashes, centred; empty when the
// width is not a positive finite number.
geom::BezierPath path_stroke_area(const geom::BezierPath& path, double width, const doc::StrokeProps& stroke);

// path_boolean folded over the paths (the first with the second, that with
// the third, ...); a single path gives its union with nothing. None when the
// list is empty or as soon as a step fails.
std::optional<geom::BezierPath> path_boolean_fold(std::span<const geom::BezierPath> paths, doc::BoolOp op);

}  // namespace sketvane::pathops
