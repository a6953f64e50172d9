// One layer and its subtree as SVG: nothing, one raster image, or a group
// holding backdrop, fills or text, inner shadows, children (in mask runs and
// content clips), strokes and noise images, after shadows drawn as shapes.
// Groups never carry a transform: every leaf carries its full matrix into
// output space, so filters, masks and clips all share that one user space.
#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "render/backdrop.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg::export_detail {

// An empty result means there is no blend to write. write_svg_node relies on that to decide
// whether the group needs isolation instead.
std::optional<std::string_view> svg_blend_name(doc::BlendMode mode) {
  using B = doc::BlendMode;
  switch (mode) {
    case B::PassThrough:
    case B::Normal: return std::nullopt;
    case B::Darken: return "darken";
    case B::Multiply: return "multiply";
    case B::PlusDarker: return "plus-darker";
    case B::ColorBurn: return "color-burn";
    case B::Lighten: return "lighten";
    case B::Screen: return "screen";
    case B::PlusLighter: return "plus-lighter";
    case B::ColorDodge: return "color-dodge";
    case B::Overlay: return "overlay";
    case B::SoftLight: return "soft-light";
    case B::HardLight: return "hard-light";
    case B::Difference: return "difference";
    case B::Exclusion: return "exclusion";
    case B::Hue: return "hue";
    case B::Saturation: return "saturation";
    case B::Color: return "color";
    case B::Luminosity: return "luminosity";
  }
  return std::nullopt;
}

std::string blend_fragment(doc::BlendMode mode) {
  const auto name = svg_blend_name(mode);
  if (!name) return {};
  return attr("style", "mix-blend-mode:" + std::string(*name));
}

// Lines are never filled, and neither is a vector whose network encloses no region. Both can still
// get strokes.
bool layer_is_fillable(const doc::Node& node) {
  if (node.is(doc::NodeType::Line)) return false;
  const auto* vec = node.as<doc::NodeKind::Vector>();
  return !(vec && vec->network.regions.empty());
}

namespace {

// Opacity thresholds compare in single precision, as the layer stores it.
constexpr float kOpaque = 0.999f;

// Effects beyond SVG filters: the layer becomes one raster image.
bool needs_whole_raster(const doc::Node& node) {
  bool texture = false, progressive = false, noise = false, blur = false, inner = false;
  for (const doc::Effect& e : node.cold().effects) {
    // Hidden effects must not count, or a layer would lose its vector form for something nobody
    // sees.
    if (!e.visible) continue;
    texture = texture || std::holds_alternative<doc::Texture>(e.kind);
    noise = noise || std::holds_alternative<doc::Noise>(e.kind);
    inner = inner || std::holds_alternative<doc::InnerShadow>(e.kind);
    if (const auto* b = std::get_if<doc::LayerBlur>(&e.kind)) {
      blur = true;
      progressive = progressive || b->blur_type == doc::BlurType::Progressive;
    }
  }
  return texture || progressive || (noise && blur) || (node.is(doc::NodeType::Group) && inner);
}

geom::BezierPath transformed(const geom::BezierPath& p, const geom::Transform& t) {
  return geom::map_points(p, [&](geom::Point q) { return t.apply(q); });
}

// Leaves a clipped group open in the body; write_children adds the masked siblings and closes it.
void write_vector_mask(SvgWriter& writer, const doc::Node& mask, const geom::Transform& m, std::uint32_t depth) {
  const std::string id = next_def_id(writer, "clip");
  // The mask layer's outline as if it were a plain layer.
  doc::Node plain = mask;
  plain.is_mask = false;
  // What the mask reveals matters only where its siblings can show, inside
  // the same clips and output.
  std::optional<geom::Bounds> visible;
  // Only text is limited to its visible area; other outlines are taken whole.
  if (mask.is(doc::NodeType::Text))
    visible = render::node_visible_area(writer.document, mask.id, writer.roots, writer.area);
  const auto outline = render::mask_outline(writer.document, plain, depth, &svg_text_services(), visible);
  writer.defs += "<clipPath" + attr("id", id) + ">";
  if (outline) {
    // The outline is in the mask's own coordinates and m is the parent's matrix, so the mask's
    // transform has to be multiplied in here.
    writer.defs += "<path" + attr("transform", svg_matrix(geom::affine_mul(m, mask.transform))) +
                   attr("d", svg_path_data(outline->path));
    // Inside a clipPath SVG reads clip-rule and ignores fill-rule.
    if (outline->even_odd) writer.defs += attr("clip-rule", "evenodd");
    writer.defs += "/>";
  } else {
    // Nothing to reveal: the run is clipped away.
    writer.defs += "<path d=\"\"/>";
  }
  writer.defs += "</clipPath>";
  writer.body += "<g" + attr("clip-path", "url(#" + id + ")") + ">";
}

// Renders the mask layer through write_svg_node into a temporarily emptied body, then moves that
// text into a mask definition. Like write_vector_mask, it leaves the group open for write_children
// to close.
void write_content_mask(SvgWriter& writer, const doc::Node& mask, const geom::Transform& m, std::uint32_t depth) {
  const std::string id = next_def_id(writer, "mask");
  std::string saved_body = std::move(writer.body);
  // A moved-from string has no guaranteed content, so it is cleared before being written to.
  writer.body.clear();
  const auto saved_source = writer.mask_source;
  const auto saved_clip = writer.clip;
  // write_svg_node skips mask layers unless they are named here. The old value is restored
  // afterwards because masks can be nested.
  writer.mask_source = mask.id;
  // The mask's content is drawn without the inherited clip; the masked siblings still carry it
  // themselves.
  writer.clip.reset();
  write_svg_node(writer, mask.id, m, depth);
  writer.clip = saved_clip;
  writer.mask_source = saved_source;
  std::string content = std::move(writer.body);
  writer.body = std::move(saved_body);
  // The definition is written only after the recursion, so definitions made by the mask's content
  // land before this element and not inside it.
  writer.defs += "<mask" + attr("id", id) + attr("maskUnits", "userSpaceOnUse");
  // Luminance is SVG's default, so only alpha masks need to say what they are.
  if (mask.mask_type == doc::MaskType::Alpha) writer.defs += attr("style", "mask-type:alpha");
  writer.defs += ">" + content + "</mask>";
  writer.body += "<g" + attr("mask", "url(#" + id + ")") + ">";
}

void write_children(SvgWriter& writer, const doc::Node& node, const geom::Transform& m, std::uint32_t depth) {
  for (const doc::PaintRun& run : doc::mask_groups(writer.document, node)) {
    if (run.start >= node.children.size()) continue;
    const doc::NodeId first_id = node.children[run.start];
    const doc::Node* first = writer.document.node(first_id);
    // A missing layer, an ordinary one or a hidden mask opens no group. write_svg_node drops the
    // missing and hidden ones itself.
    if (!first || !first->is_mask || !first->visible) {
      write_svg_node(writer, first_id, m, depth + 1);
      continue;
    }
    if (first->mask_type == doc::MaskType::Vector) {
      write_vector_mask(writer, *first, m, depth + 1);
    } else {
      write_content_mask(writer, *first, m, depth + 1);
    }
    // The run's end is clamped to the child list. The loop starts after the mask, whose content is
    // already in the definitions.
    const std::size_t end = std::min(run.end, node.children.size());
    for (std::size_t i = run.start + 1; i < end; ++i) write_svg_node(writer, node.children[i], m, depth + 1);
    writer.body += "</g>";
  }
}

bool any_visible_effect(const doc::Node& node) {
  return std::any_of(node.cold().effects.begin(), node.cold().effects.end(),
                     [](const doc::Effect& e) { return e.visible; });
}

}  // namespace

void write_svg_node(SvgWriter& writer, doc::NodeId id, const geom::Transform& parent_matrix, std::uint32_t depth) {
  // The root is at depth 0 and the limit itself is still written, so a limit of 256 gives at most
  // 257 nested groups.
  if (depth > kMaxSvgExportDepth) return;
  const doc::Node* found = writer.document.node(id);
  if (!found || !found->visible) return;
  // A mask layer shows only as the content of its own mask, never as a picture in the body.
  if (found->is_mask && writer.mask_source != id) return;
  const doc::Node& node = *found;
  const doc::NodeType type = node.type();
  const geom::Transform m = geom::affine_mul(parent_matrix, node.transform);
  const std::string id_frag = writer.options.id_attribute ? id_attribute(writer, node.name) : std::string();

  if (needs_whole_raster(node)) {
    // The image stands for the whole subtree, so children are not visited. If no image can be
    // made, the layer falls through to the vector path below.
    if (auto image = svg_layer_raster(writer, id)) {
      writer.body += "<g" + id_frag + blend_fragment(node.blend) + clip_path_attr(writer.clip) + ">";
      if (render::reads_backdrop(node)) {
        // This group has no opacity attribute, so the backdrop picture is given the layer's
        // opacity directly. The vector path passes none because its group carries it.
        const double opacity = std::clamp(static_cast<double>(node.opacity), 0.0, 1.0);
        if (auto backdrop = svg_backdrop_image(writer, id, opacity)) writer.body += *backdrop;
      }
      writer.body += *image + "</g>";
      return;
    }
  }

  std::string attrs = id_frag;
  // An opacity of 0.9995 counts as opaque and writes nothing, while 0.5 is written.
  if (node.opacity < kOpaque) attrs += attr("opacity", svg_number(node.opacity));
  // Made before the group opens because having noise forces isolation; the images themselves are
  // added last, above the strokes.
  const std::string noise = svg_noise_images(writer, node);
  bool styled = false;
  // Blend and isolation both use the style attribute, which may appear once per element, so only
  // one is written. A blend mode other than normal already isolates the group.
  if (svg_blend_name(node.blend)) {
    attrs += blend_fragment(node.blend);
    styled = true;
  } else if (!noise.empty() || (node.blend == doc::BlendMode::Normal && doc::is_container(type) &&
                                type != doc::NodeType::BooleanOp && !node.children.empty())) {
    attrs += attr("style", "isolation:isolate");
    styled = true;
  }
  // Has to run before the group is opened, as these shadows are separate shapes behind it. The
  // result tells the filter which way the shadows were handled.
  const bool spread_shapes = svg_spread_shadows(writer, node, m);
  const auto filter = svg_effects_filter(writer, node, spread_shapes, m);
  if (filter) attrs += attr("filter", "url(#" + *filter + ")");

  // The inherited clip goes on this group when anything here composites the
  // group as a whole; otherwise it moves down to the shapes and children.
  const bool clip_on_group = node.opacity < kOpaque || styled || filter || any_visible_effect(node) ||
                             type == doc::NodeType::BooleanOp || node.children.empty();
  std::string shape_clip;
  std::optional<std::string> passdown;
  if (clip_on_group) {
    attrs += clip_path_attr(writer.clip);
  } else {
    shape_clip = clip_path_attr(writer.clip);
    passdown = writer.clip;
  }

  writer.body += "<g" + attrs + ">";
  if (render::reads_backdrop(node)) {
    if (auto backdrop = svg_backdrop_image(writer, id, std::nullopt)) writer.body += *backdrop;
  }

  // A text writes only what can show inside the clips above it and the
  // output's rectangle: a long text in a small frame costs its visible part.
  const auto* text = node.as<doc::NodeKind::Text>();
  std::optional<geom::Bounds> visible;
  if (text) visible = render::node_visible_area(writer.document, id, writer.roots, writer.area);
  std::optional<render::RenderPath> fill;
  // Pages and groups have no outline of their own, so they also skip fills, inner shadows and the
  // content clip below.
  if (type != doc::NodeType::Page && type != doc::NodeType::Group) {
    fill = render::render_path(writer.document, node, 0, &svg_text_services(), visible);
  }
  // Text stays text unless outlines are requested or it follows a path; then it is filled like any
  // other shape.
  if (text && !writer.options.outline_text && !text->path) {
    svg_text(writer, node, m, visible);
  } else if (fill && layer_is_fillable(node)) {
    const std::string head = "<path" + attr("transform", svg_matrix(m)) + attr("d", svg_path_data(fill->path)) + " ";
    for (const doc::Paint& paint : node.fills) {
      const auto fragment = svg_paint_attr(writer, paint, node.width, node.height);
      // A paint that yields no attribute is skipped, and the remaining fills are still written.
      if (!fragment) continue;
      writer.body += head + *fragment;
      if (fill->even_odd) writer.body += attr("fill-rule", "evenodd");
      writer.body += shape_clip + "/>";
    }
    if (text) svg_text_pictures(writer, node, m, visible);
  }

  if (fill) {
    for (const doc::Effect& e : node.cold().effects) {
      const auto* inner = std::get_if<doc::InnerShadow>(&e.kind);
      if (e.visible && inner) svg_inner_shadow(writer, fill->path, fill->even_odd, *inner, m);
    }
  }

  // A boolean operation's own path is already the combined result, so painting its children would
  // show the operands too.
  if (type != doc::NodeType::BooleanOp && !node.children.empty()) {
    if (node.clip && doc::is_frame_like(type) && fill) {
      const std::string clip_id = next_def_id(writer, "clip");
      // The new clip refers to the inherited one, so the two intersect. The matrix is applied to
      // the points: a 60 by 60 frame at (10, 10) becomes a square from 10 to 70 in output space.
      writer.defs += "<clipPath" + attr("id", clip_id) + clip_path_attr(passdown) + "><path" +
                     attr("d", svg_path_data(transformed(fill->path, m))) + "/></clipPath>";
      passdown = clip_id;
    }
    const auto inherited = writer.clip;
    // Children read the clip from the writer, so it is swapped for the recursion and restored for
    // the siblings that follow.
    writer.clip = passdown;
    write_children(writer, node, m, depth);
    writer.clip = inherited;
  }

  // Strokes come after the children and use only the inherited clip, so the frame's own content
  // clip does not cut them.
  svg_strokes(writer, node, m, fill, shape_clip);
  writer.body += noise + "</g>";
}

}  // namespace sketvane::svg::export_detail
