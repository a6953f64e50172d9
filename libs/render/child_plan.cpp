#include "render/draw_p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "geom/bounds.hpp"
#include "render/canvas_modes.hpp"
#include "render/child_records_p.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/scene_index.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

namespace {

// The parts of the cover check that read the record alone, after the
// cheapest ones: a normal blend, a rectangle, frame or section with square
// corners and an opaque solid fill.
bool plain_opaque_box(const Node& node) {
  if (node.blend != doc::BlendMode::Normal && node.blend != doc::BlendMode::PassThrough) return false;
  if (!node.is(NodeType::Rectangle) && !doc::is_frame_like(node.type()) && !node.is(NodeType::Section))
    return false;
  if (!has_square_corners(node)) return false;
  auto unit = [](float c) { return c >= 0 && c <= 1; };
  return std::any_of(node.fills->begin(), node.fills->end(), [&](const doc::Paint& p) {
    const auto* solid = std::get_if<doc::SolidPaint>(&p.kind);
    return solid && p.visible && p.opacity >= 1 && solid->color.a >= 1 &&
           (p.blend == doc::BlendMode::Normal || p.blend == doc::BlendMode::PassThrough) &&
           unit(solid->color.r) && unit(solid->color.g) && unit(solid->color.b);
  });
}

}  // namespace

bool holds_area(const RecordFields& f, const geom::Transform& parent_transform, const PixelRect& rect) {
  const geom::Transform device = affine_mul(parent_transform, f.transform);
  const double det = device.a * device.d - device.b * device.c;
  const double area = static_cast<double>(rect.x1 - rect.x0) * static_cast<double>(rect.y1 - rect.y0);
  return std::abs(det) * f.width * f.height >= area;
}

bool covers(const RenderContext& context, const Node& node, const geom::Transform& parent_transform,
            const PixelRect& rect) {
  if (!node.visible || node.is_mask || !(node.opacity >= 1) || !node.cold().effects.empty()) return false;
  if (!(node.width > 0) || !(node.height > 0)) return false;
  const geom::Transform device = affine_mul(parent_transform, node.transform);
  // Most layers are told apart by their area alone, before their paints
  // are looked at or any inverse is taken.
  if (!holds_area(RecordFields::of(node), parent_transform, rect)) return false;
  if (!plain_opaque_box(node) || context.outline_all || listed(context.outline_ids, node.id) ||
      listed(context.skip_ids, node.id))
    return false;
  const double k = std::sqrt(std::abs(device.a * device.d - device.b * device.c));
  if (!(k > 0) || !std::isfinite(k) || !geom::is_invertible(device)) return false;
  const geom::Transform back = geom::affine_inverse(device);
  // Every corner of the rectangle lies inside the box by a hundredth of a
  // pixel, so every pixel of it is wholly covered.
  const double inset = 0.01 / k;
  const auto x0 = static_cast<double>(rect.x0);
  const auto y0 = static_cast<double>(rect.y0);
  const auto x1 = static_cast<double>(rect.x1);
  const auto y1 = static_cast<double>(rect.y1);
  for (const geom::Point corner : {geom::Point{x0, y0}, geom::Point{x1, y0}, geom::Point{x0, y1}, geom::Point{x1, y1}}) {
    const geom::Point local = back.apply(corner);
    if (!(local.x >= inset && local.x <= node.width - inset && local.y >= inset && local.y <= node.height - inset))
      return false;
  }
  return true;
}

bool may_cover(const Node& node) {
  // The record's own conditions of covers, all of them.
  if (!node.visible || node.is_mask || !(node.opacity >= 1) || !node.cold().effects.empty()) return false;
  if (!(node.width > 0) || !(node.height > 0)) return false;
  return plain_opaque_box(node);
}

const KnownChildren* known_children(const RenderContext& context, const Node& node) {
  if (!context.index || &context.index->document() != context.document) return nullptr;
  return &context.index->children(node);
}

ChildPlan plan_children(const RenderContext& context, const Node& node, const geom::Transform& transform,
                        std::uint32_t depth) {
  ChildPlan plan;
  plan.known = known_children(context, node);
  if (!plan.known) plan.looked_up = child_records(*context.document, node);
  const std::span<const Node* const> kids = plan.kids();
  plan.any_mask = plan.known ? plan.known->any_mask
                             : std::any_of(kids.begin(), kids.end(), [](const Node* kid) { return kid && kid->is_mask; });
  if (plan.any_mask) return plan;
  plan.reversed = reversed_z(node);
  const auto at = [&](std::size_t k) { return plan.at(k); };
  // With needed pixels, each child must get right as far around them as
  // the children after it read behind themselves.
  if (context.needed && context.needs) plan.areas = areas_for_children(context, kids, transform, depth + 1, at);
  // What lies under a child that covers the needed pixels is not seen.
  plan.first = first_shown(context, kids, plan.areas, transform, depth + 1, at, plan.known);
  return plan;
}

std::vector<PixelRect> areas_for_runs(const RenderContext& context, std::span<const Node* const> kids,
                                      std::span<const doc::PaintRun> runs, std::uint32_t depth) {
  std::vector<PixelRect> areas;
  if (!context.needed || !context.needs) return areas;
  std::vector<double> later(runs.size(), 0.0);
  for (std::size_t k = runs.size(); k-- > 1;) {
    double need = 0;
    for (std::size_t i = runs[k].start; i < std::min(runs[k].end, kids.size()); ++i) {
      if (kids[i]) need += backdrop_need(context, *kids[i], depth + 1);
    }
    later[k - 1] = std::min(later[k] + need, kUncut);
  }
  for (const double need : later) areas.push_back(grown(*context.needed, need));
  return areas;
}

bool masks_among(const RenderContext& context, const Node& node) {
  if (const KnownChildren* known = known_children(context, node)) return known->any_mask;
  const std::vector<const Node*> kids = child_records(*context.document, node);
  return std::any_of(kids.begin(), kids.end(), [](const Node* kid) { return kid && kid->is_mask; });
}

ChildrenWay children_way(const Node& node) {
  if (node.is(NodeType::Page) || node.is(NodeType::Group)) return ChildrenWay::Straight;
  if (node.is(NodeType::Text) || node.is(NodeType::BooleanOp) || node.children.empty()) return ChildrenWay::None;
  const auto* section = node.as<doc::NodeKind::Section>();
  if (section && section->contents_hidden) return ChildrenWay::None;
  return clips_children(node) ? ChildrenWay::Clipped : ChildrenWay::Straight;
}

}  // namespace sketvane::render
