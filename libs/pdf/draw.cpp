// Layers onto a PDF surface in painting order: visibility, transforms, the
// raster fallback, shadows and backdrops, blend/isolation/opacity groups,
// fills, children in mask runs and strokes as filled outlines.
#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/node.hpp"
#include "doc/vector/vector_path.hpp"
#include "pdf/draw_p.hpp"
#include "render/backdrop.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/stroke.hpp"

namespace sketvane::pdf {

// NaN and infinity fail the first test, and the limit itself is excluded: a translation of
// 999,999,999 passes, 1e9 does not. pdf_draw_node applies this to the accumulated matrix of a
// layer, fill_image to the placement of a picture.
bool drawable_transform(const geom::Transform& t) {
  for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) {
    if (!std::isfinite(v) || std::fabs(v) >= kMaxCoefficient) return false;
  }
  return true;
}

// No value tells the caller to push no blend state. PDF has no plus-darker or plus-lighter mode,
// so these two share the result of Multiply and Screen. PassThrough and Normal look alike here;
// pdf_draw_node tells them apart when it decides on an isolated group.
std::optional<std::string_view> pdf_blend_mode(doc::BlendMode mode) {
  using B = doc::BlendMode;
  switch (mode) {
    case B::PassThrough:
    case B::Normal: return std::nullopt;
    case B::Darken: return "Darken";
    case B::Multiply:
    case B::PlusDarker: return "Multiply";
    case B::ColorBurn: return "ColorBurn";
    case B::Lighten: return "Lighten";
    case B::Screen:
    case B::PlusLighter: return "Screen";
    case B::ColorDodge: return "ColorDodge";
    case B::Overlay: return "Overlay";
    case B::SoftLight: return "SoftLight";
    case B::HardLight: return "HardLight";
    case B::Difference: return "Difference";
    case B::Exclusion: return "Exclusion";
    case B::Hue: return "Hue";
    case B::Saturation: return "Saturation";
    case B::Color: return "Color";
    case B::Luminosity: return "Luminosity";
  }
  return std::nullopt;
}

namespace {

bool is_container_kind(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Page || t == T::Frame || t == T::Group || t == T::Section || t == T::Component ||
         t == T::ComponentSet || t == T::Instance;
}

// An affine map of the control points maps the whole curve exactly. Clips need this because they
// are pushed while the surface has no layer transform, so their paths must already be in world
// coordinates.
geom::BezierPath transformed(const geom::BezierPath& p, const geom::Transform& t) {
  return geom::map_points(p, [&](geom::Point q) { return t.apply(q); });
}

void draw_children(PdfDrawContext& ctx, PdfSurface& surface, const doc::Node& node, const geom::Transform& world,
                   std::uint32_t depth);

// Paints one layer inside the groups pdf_draw_node has opened: fills, inner shadows, children,
// then strokes on top. Each fill or stroke paint pushes and pops the world transform itself, so
// children start from an unchanged surface and get the matrix as an argument.
void draw_content(PdfDrawContext& ctx, PdfSurface& surface, const doc::Node& node, const geom::Transform& world,
                  std::uint32_t depth, std::span<const RasterImage> inner) {
  const doc::NodeType type = node.type();
  // Full opacity and Normal, because the opacity and blend mode of the layer are already on the
  // surface at this point.
  auto draw_inner = [&] {
    for (const RasterImage& img : inner) draw_raster_image(ctx, surface, img, 1, doc::BlendMode::Normal);
  };
  // Pages and groups paint no fills or strokes here, so their inner shadows go over the children
  // instead of between fill and children.
  if (type == doc::NodeType::Page || type == doc::NodeType::Group) {
    draw_children(ctx, surface, node, world, depth);
    draw_inner();
    return;
  }
  if (type == doc::NodeType::Text) {
    pdf_text(ctx, surface, node, world, inner);
    return;
  }
  std::optional<render::RenderPath> fill;
  // The frame that fills the page is widened into the bleed on all four sides: 100 × 50 with a
  // bleed of 3 gives a rectangle from (-3, -3) to (103, 53). The same path serves as the clip
  // below, so children may reach into the bleed too.
  if (ctx.single_bleed_frame == node.id && doc::is_frame_like(type)) {
    const double b = ctx.bleed;
    fill = render::RenderPath{render::rect_path({-b, -b, node.width + b, node.height + b}), false};
  } else {
    fill = render::render_path(ctx.document, node, depth, &pdf_text_services());
  }
  const auto* vec = node.as<doc::NodeKind::Vector>();
  // Lines and vector networks without regions enclose nothing: their fills are skipped, and the
  // stroke code is told that the path is open.
  const bool closed = !(type == doc::NodeType::Line || (vec && vec->network.regions.empty()));
  if (closed && fill) {
    for (const doc::Paint& p : node.fills) {
      fill_path_with_paint(ctx, surface, fill->path, fill->even_odd, p, node.width, node.height, world);
    }
  }
  draw_inner();
  // The children of a boolean operation are not painted one by one; the layer shows through its
  // own fill path and strokes.
  if (type != doc::NodeType::BooleanOp) {
    // A clipping frame without a path draws no children at all, rather than drawing them
    // unclipped.
    if (doc::is_frame_like(type) && node.clip) {
      if (fill) {
        surface.push_clip(transformed(fill->path, world), false);
        draw_children(ctx, surface, node, world, depth);
        surface.pop();
      }
    } else {
      draw_children(ctx, surface, node, world, depth);
    }
  }
  const auto first_visible =
      std::find_if(node.strokes.begin(), node.strokes.end(), [](const doc::Paint& p) { return p.visible; });
  // Written as a negated comparison so that a NaN weight also ends here, as zero and negative
  // weights do.
  if (first_visible == node.strokes.end() || !(node.stroke->weight > 0)) return;
  std::optional<geom::BezierPath> base;
  // The stroke follows the geometry of the layer, not always the fill path: a frame widened for
  // bleed is still stroked along the edge that shape_path gives.
  if (type == doc::NodeType::BooleanOp) {
    if (fill) base = fill->path;
  } else if (vec) {
    base = doc::to_path(vec->network);
  } else {
    base = doc::shape_path(node);
  }
  if (!base) return;
  // The stroke becomes a filled area, so gradients, images and patterns work on strokes through
  // the same routine as on fills. The box passed along stays that of the layer, which keeps a
  // gradient aligned with the layer and not with the stroke outline.
  const render::SharedPath outline = render::stroke_path(node, *base, closed);
  if (!outline || outline->empty()) return;
  const doc::StrokeProps& sp = *node.stroke;
  // Under even-odd, an area enclosed by two contours is a hole. Dashed or centred strokes without
  // separate sides use the nonzero rule instead.
  const bool even_odd =
      sp.sides.has_value() || (closed && sp.dashes.empty() && sp.align != doc::StrokeAlign::Center);
  // Hidden paints after the first visible one are still visited; fill_path_with_paint drops them.
  for (auto it = first_visible; it != node.strokes.end(); ++it) {
    fill_path_with_paint(ctx, surface, *outline, even_odd, *it, node.width, node.height, world);
  }
}

// Only a run opened by a visible mask uses its end index; any other run draws the one child at its
// start. Every push in a run is popped before the next run, so a mask never reaches later
// siblings.
void draw_children(PdfDrawContext& ctx, PdfSurface& surface, const doc::Node& node, const geom::Transform& world,
                   std::uint32_t depth) {
  for (const doc::PaintRun& run : doc::mask_groups(ctx.document, node)) {
    if (run.start >= node.children.size()) continue;
    const doc::Node* first = ctx.document.node(node.children[run.start]);
    if (!first || !first->is_mask || !first->visible) {
      pdf_draw_node(ctx, surface, node.children[run.start], world, depth + 1, false);
      continue;
    }
    // For a run from 2 to 5, child 2 is the mask and children 3 and 4 are drawn through it.
    const std::size_t end = std::min(run.end, node.children.size());
    if (end <= run.start + 1) continue;  // a mask with nothing to mask draws nothing
    // A vector mask acts as a plain clip, so its paints and opacity play no part. The outline is
    // in the mask's own coordinates and needs the mask's transform on top of world. Without an
    // outline the whole run is left out.
    if (first->mask_type == doc::MaskType::Vector) {
      doc::Node copy = *first;
      copy.is_mask = false;
      const auto outline = render::mask_outline(ctx.document, copy, depth + 1, &pdf_text_services(),
                                                pdf_text_visible_area(ctx, *first));
      if (!outline) continue;
      surface.push_clip(transformed(outline->path, geom::affine_mul(world, first->transform)), outline->even_odd);
      for (std::size_t i = run.start + 1; i < end; ++i) {
        pdf_draw_node(ctx, surface, node.children[i], world, depth + 1, false);
      }
      surface.pop();
      continue;
    }
    // Other masks are recorded into a stream of their own. While the depth is raised, cmyk_now()
    // is false and no backdrops are read, so mask content is drawn in RGB. It is lowered again
    // before the masked layers, which belong to the page. A counter, not a flag, lets masks nest.
    surface.begin_stream();
    ++ctx.mask_depth;
    pdf_draw_node(ctx, surface, first->id, world, depth + 1, true);
    --ctx.mask_depth;
    const PdfStream mask = surface.end_stream();
    surface.push_mask(mask, first->mask_type == doc::MaskType::Luminance);
    for (std::size_t i = run.start + 1; i < end; ++i) {
      pdf_draw_node(ctx, surface, node.children[i], world, depth + 1, false);
    }
    surface.pop();
  }
}

}  // namespace

// Draws a layer and its subtree, and leaves the surface at the depth it found. The early returns
// all come before the first push. as_mask lets a mask layer through when it is drawn as mask
// content; elsewhere masks are skipped as layers.
void pdf_draw_node(PdfDrawContext& ctx, PdfSurface& surface, doc::NodeId id, const geom::Transform& parent,
                   std::uint32_t depth, bool as_mask) {
  if (depth > kMaxExportDepth) return;
  const doc::Node* node = ctx.document.node(id);
  if (!node || !node->visible || !(node->opacity > 0) || (node->is_mask && !as_mask)) return;
  // A matrix out of range drops the whole subtree, since children are reached only through their
  // parent.
  const geom::Transform world = geom::affine_mul(parent, node->transform);
  if (!drawable_transform(world)) return;

  bool raster_only = false;
  bool shadows = false;
  for (const doc::Effect& e : node->cold().effects) {
    if (!e.visible) continue;
    // One visible effect of these kinds sends the layer to the raster fallback, and its children
    // are not visited here. Shadows alone keep the layer as vectors and add pictures.
    raster_only = raster_only || std::holds_alternative<doc::LayerBlur>(e.kind) ||
                  std::holds_alternative<doc::Noise>(e.kind) || std::holds_alternative<doc::Texture>(e.kind);
    shadows = shadows || std::holds_alternative<doc::DropShadow>(e.kind) ||
              std::holds_alternative<doc::InnerShadow>(e.kind);
  }
  std::optional<RasterImage> backdrop;
  // Skipped inside masks and also inside pattern tiles, because fill_pattern raises the same
  // counter.
  if (!as_mask && ctx.mask_depth == 0 && render::reads_backdrop(*node)) backdrop = backdrop_image(ctx, id);
  const double opacity = std::clamp(static_cast<double>(node->opacity), 0.0, 1.0);

  if (raster_only) {
    // No group is open on this path, so the backdrop picture carries the opacity and blend mode
    // itself. On the vector path below it is drawn plainly, inside the group that already has
    // both.
    if (backdrop) draw_raster_image(ctx, surface, *backdrop, opacity, node->blend);
    raster_layer_fallback(ctx, surface, id);
    return;
  }
  std::vector<RasterImage> inner;
  if (shadows) {
    if (auto images = shadow_images(ctx, id)) {
      // Drop shadows lie beneath the layer and are drawn before its group opens, so each takes the
      // layer opacity here together with its own blend mode. Inner shadows wait until draw_content
      // has painted the fills.
      for (const DropShadowImage& d : images->drop) draw_raster_image(ctx, surface, d.image, opacity, d.blend);
      inner = std::move(images->inner);
    }
  }
  // How many states follow depends on the blend mode, kind and opacity, so the closing loop pops
  // back to this depth instead of counting pushes.
  const std::size_t base_depth = surface.depth();
  if (const auto mode = pdf_blend_mode(node->blend)) {
    surface.push_blend(*mode);
    surface.push_isolated_group();
  } else if (node->blend == doc::BlendMode::Normal && is_container_kind(node->type()) && !node->children.empty()) {
    // Isolation keeps the blend modes of the children within the container. A PassThrough
    // container gets no group, so its children blend with what lies beneath it.
    surface.push_isolated_group();
  }
  if (opacity < 1) surface.push_opacity(opacity);
  if (backdrop) draw_raster_image(ctx, surface, *backdrop, 1, doc::BlendMode::Normal);
  draw_content(ctx, surface, *node, world, depth, inner);
  while (surface.depth() > base_depth) surface.pop();
}

}  // namespace sketvane::pdf
