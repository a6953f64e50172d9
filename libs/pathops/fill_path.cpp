/*
 * Turns layers into plain areas: what a layer fills, or what its stroke covers. Fill reading is
 * recursive: content_fill_path walks containers, node_fill_path reads a single layer, and
 * boolean_result calls back into both for its operands, with a depth counter passed along to bound
 * the nesting. A result stays in its own layer's coordinates, and the parent applies the child's
 * transform once on the way up. The stroke functions and path_boolean_fold stand apart from that
 * walk and work on paths the caller already has.
 */
#include "pathops/fill_path.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "doc/tree/geometry_outline.hpp"
#include "doc/vector/vector_path.hpp"
#include "geom/path_boolean.hpp"
#include "pathops/stroke_outline.hpp"

namespace sketvane::pathops {

namespace {

using doc::NodeType;
using geom::BezierPath;

geom::BooleanOp boolean_of(doc::BoolOp op) {
  switch (op) {
    case doc::BoolOp::Union: return geom::BooleanOp::Union;
    case doc::BoolOp::Subtract: return geom::BooleanOp::Difference;
    case doc::BoolOp::Intersect: return geom::BooleanOp::Intersect;
    case doc::BoolOp::Exclude: return geom::BooleanOp::Xor;
  }
  // Reached only when op holds a value outside the cases above, which then counts as a union.
  return geom::BooleanOp::Union;
}

void append_mapped(BezierPath& out, const BezierPath& path, const geom::Transform& t) {
  BezierPath moved = geom::map_points(path, [&](geom::Point p) { return t.apply(p); });
  out.elements.insert(out.elements.end(), moved.elements.begin(), moved.elements.end());
}

bool any_visible(const doc::SharedList<doc::Paint>& paints) {
  return std::any_of(paints.begin(), paints.end(), [](const doc::Paint& p) { return p.visible; });
}

// An operand read with its own rule, as a non-zero path.
std::optional<BezierPath> as_nonzero(const FillPath& operand) {
  if (!operand.even_odd) return operand.path;
  // A union with an empty path resolves the even-odd reading before the operand meets the others.
  auto merged = geom::path_boolean(operand.path, {}, geom::BooleanOp::Union, geom::FillRule::EvenOdd);
  if (!merged) return std::nullopt;
  return std::move(*merged);
}

// The operands of a boolean group, each combined with those below it by its
// own operation or else the group's.
std::optional<FillPath> boolean_result(const doc::Document& document, const doc::Node& node,
                                       const TextOutlineFn& text, std::uint32_t depth) {
  const auto* group = node.as<doc::NodeKind::BooleanOp>();
  std::optional<BezierPath> acc;
  for (doc::NodeId child_id : node.children) {
    const doc::Node* child = document.node(child_id);
    // Missing and hidden children are passed over. The first one left that has geometry becomes
    // the base, and its own operation is not used.
    if (!child || !child->visible) continue;
    // Containers contribute their visible content, other layers their own fill. Both calls go one
    // level deeper, but they take `depth` and `text` in opposite order.
    std::optional<FillPath> operand = child->is(NodeType::Frame) || child->is(NodeType::Group) ||
                                              child->is(NodeType::Component) || child->is(NodeType::Instance)
                                          ? content_fill_path(document, *child, depth + 1, text)
                                          : node_fill_path(document, *child, text, depth + 1);
    // An operand without geometry is skipped, whereas a boolean step that fails below gives up the
    // whole group.
    if (!operand) continue;
    // Operands have to share the group's coordinates before they can be combined.
    operand->path = geom::map_points(operand->path, [&](geom::Point p) { return child->transform.apply(p); });
    std::optional<BezierPath> path = as_nonzero(*operand);
    if (!path) return std::nullopt;
    if (!acc) {
      acc = std::move(*path);
      continue;
    }
    const doc::BoolOp op = child->bool_op.value_or(group ? group->op : doc::BoolOp::Union);
    auto combined = geom::path_boolean(*acc, *path, boolean_of(op));
    if (!combined) return std::nullopt;
    acc = std::move(*combined);
  }
  if (!acc || acc->empty()) return std::nullopt;
  return FillPath{std::move(*acc), true};
}

// The four sides of a box stroke, each finite and at least 0.
std::array<double, 4> clean_sides(const std::array<double, 4>& sides) {
  std::array<double, 4> w{};
  // Sides of {2, -1, NaN, 3} become {2, 0, 0, 3}. The finite test comes first because max alone
  // would let infinity through.
  for (std::size_t i = 0; i < 4; ++i) w[i] = std::isfinite(sides[i]) ? std::max(sides[i], 0.0) : 0.0;
  return w;
}

// Every rectangle is wound the same way, so one inside another makes a hole only under the
// even-odd rule.
void append_rect(BezierPath& out, double x0, double y0, double x1, double y1) {
  out.move_to({x0, y0});
  out.line_to({x1, y0});
  out.line_to({x1, y1});
  out.line_to({x0, y1});
  out.close_path();
}

bool square_box(const doc::Node& node) {
  const bool box = node.is(NodeType::Rectangle) || node.is(NodeType::Frame) || node.is(NodeType::Component) ||
                   node.is(NodeType::Instance);
  const auto& r = node.cold().corners.radii;
  // A NaN radius compares unequal to 0, so such a box does not count as square.
  return box && std::all_of(r.begin(), r.end(), [](double v) { return v == 0; });
}

}  // namespace

std::optional<FillPath> node_fill_path(const doc::Document& document, const doc::Node& node,
                                       const TextOutlineFn& text, std::uint32_t depth) {
  if (depth > kMaxFillDepth) return std::nullopt;
  if (const auto* vector = node.as<doc::NodeKind::Vector>()) {
    BezierPath path = doc::to_path(vector->network);
    if (path.empty()) return std::nullopt;
    return FillPath{std::move(path), doc::fill_rule(vector->network) == doc::Winding::EvenOdd};
  }
  if (node.is(NodeType::Text)) {
    // Calling an empty std::function would throw, so a text layer without an outline source ends
    // here.
    if (!text) return std::nullopt;
    std::optional<BezierPath> glyphs = text(node);
    if (!glyphs || glyphs->empty()) return std::nullopt;
    return FillPath{std::move(*glyphs), false};
  }
  if (node.is(NodeType::BooleanOp)) return boolean_result(document, node, text, depth);
  std::optional<BezierPath> shape = doc::shape_path(node);
  if (!shape || shape->empty()) return std::nullopt;
  return FillPath{std::move(*shape), false};
}

std::optional<FillPath> content_fill_path(const doc::Document& document, const doc::Node& node,
                                          std::uint32_t depth, const TextOutlineFn& text) {
  if (depth > kMaxFillDepth) return std::nullopt;
  const bool container = node.is(NodeType::Frame) || node.is(NodeType::Group) || node.is(NodeType::Component) ||
                         node.is(NodeType::Instance);
  // The depth is passed on unchanged, since this reads the same layer and not one nested in it.
  if (!container || node.children.empty()) return node_fill_path(document, node, text, depth);
  BezierPath out;
  // The container's own shape goes in first, which puts it below its children in paint order.
  if (!node.is(NodeType::Group) && any_visible(node.fills)) {
    if (std::optional<BezierPath> own = doc::shape_path(node)) append_mapped(out, *own, geom::Transform{});
  }
  for (doc::NodeId child_id : node.children) {
    const doc::Node* child = document.node(child_id);
    if (!child || !child->visible) continue;
    std::optional<FillPath> part = content_fill_path(document, *child, depth + 1, text);
    if (part) append_mapped(out, part->path, child->transform);
  }
  if (out.empty()) return std::nullopt;
  return FillPath{std::move(out), false};
}

FillPath stroke_path(const doc::Node& node, const BezierPath& outline, bool closed) {
  const doc::StrokeProps& s = node.stroke.get();
  // The per-side frame is built from the node's width and height, so `outline` and `closed` play
  // no part in this branch.
  if (s.sides && square_box(node)) {
    const std::array<double, 4> w = clean_sides(*s.sides);  // top, right, bottom, left
    // The share of each side that lies outside the box; the rest lies inside. Centred sides {1, 2,
    // 3, 4} on a 100 by 50 box give an outer rectangle from (-2, -0.5) to (101, 51.5) and an inner
    // one from (2, 0.5) to (99, 48.5).
    const double out_f = s.align == doc::StrokeAlign::Outside ? 1 : s.align == doc::StrokeAlign::Center ? 0.5 : 0;
    const double in_f = 1 - out_f;
    FillPath frame{{}, true};
    append_rect(frame.path, -w[3] * out_f, -w[0] * out_f, node.width + w[1] * out_f, node.height + w[2] * out_f);
    const double ix0 = w[3] * in_f;
    const double iy0 = w[0] * in_f;
    const double ix1 = node.width - w[1] * in_f;
    const double iy1 = node.height - w[2] * in_f;
    // Sides that meet or cross leave no hole. With 60 inside on the left and right of a 100 wide
    // box, the inner edges would be 60 and 40, and even-odd would still cut that reversed
    // rectangle out.
    if (ix1 > ix0 && iy1 > iy0) append_rect(frame.path, ix0, iy0, ix1, iy1);
    return frame;
  }
  const doc::VectorNetwork* network = nullptr;
  if (const auto* vector = node.as<doc::NodeKind::Vector>()) network = &vector->network;
  auto area = try_stroke_outline(outline, s, closed, network);
  // A failed outline comes back as an empty path, so callers can't tell it from a stroke that
  // paints nothing.
  if (!area) return {};
  return FillPath{std::move(*area), false};
}

BezierPath path_stroke_area(const BezierPath& path, double width, const doc::StrokeProps& stroke) {
  if (!std::isfinite(width) || width <= 0) return {};
  doc::StrokeProps s = stroke;
  s.align = doc::StrokeAlign::Center;
  // NaN would pass through clamp unchanged, so a limit that is not finite becomes 4 instead; 0.5
  // becomes 1 and 250 becomes 100.
  s.miter_limit = std::isfinite(s.miter_limit) ? std::clamp(s.miter_limit, 1.0, 100.0) : 4.0;
  // These overrides are cleared on the copy so that `width` alone sets the weight along the whole
  // path.
  s.width_profile.reset();
  s.brush.reset();
  s.sides.reset();
  return plain_stroke(path, width, s);
}

std::optional<BezierPath> path_boolean_fold(std::span<const BezierPath> paths, doc::BoolOp op) {
  if (paths.empty()) return std::nullopt;
  // With a single path `op` has nothing to act on, so even Subtract returns the path's own area.
  if (paths.size() == 1) {
    auto single = geom::path_boolean(paths[0], {}, geom::BooleanOp::Union);
    if (!single) return std::nullopt;
    return std::move(*single);
  }
  BezierPath acc = paths[0];
  // The fold runs left to right, so Subtract takes every later path away from the first, and the
  // order of the list matters.
  for (std::size_t i = 1; i < paths.size(); ++i) {
    auto step = geom::path_boolean(acc, paths[i], boolean_of(op));
    if (!step) return std::nullopt;
    acc = std::move(*step);
  }
  return acc;
}

}  // namespace sketvane::pathops
