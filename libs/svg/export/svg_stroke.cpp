// A layer's strokes: by default the renderer's stroke outline filled with
// each stroke paint (every stroke feature kept exactly); on request, plain
// strokes as SVG stroke attributes, with inside and outside alignment turned
// into a centred stroke on a box grown or shrunk by half the weight.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "doc/tree/geometry_outline.hpp"
#include "doc/vector/vector_path.hpp"
#include "geom/shapes.hpp"
#include "render/stroke.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg::export_detail {

namespace {

// These three match SVG's butt, round and square line caps; other caps have to be drawn as an
// outline.
bool simple_cap(doc::StrokeCap cap) {
  return cap == doc::StrokeCap::None || cap == doc::StrokeCap::Round || cap == doc::StrokeCap::Square;
}

// Gives the path whose centred stroke looks like the layer's aligned one, or nullopt when there is
// no such simple path.
std::optional<geom::BezierPath> simple_stroke_path(const doc::Node& node, const doc::StrokeProps& sp) {
  using T = doc::NodeType;
  const T type = node.type();
  if (sp.align == doc::StrokeAlign::Center) {
    if (type == T::Group || type == T::Text || type == T::BooleanOp) return std::nullopt;
    return doc::node_path(node);
  }
  // On a grown or shrunk box the edge has another length, so dashes would shift; just centred
  // strokes keep them.
  if (!sp.dashes.empty()) return std::nullopt;
  // Signed half weight: weight 4 inside gives -2, so a box of 100 by 50 becomes 96 by 46.
  const double d = sp.align == doc::StrokeAlign::Inside ? -sp.weight * 0.5 : sp.weight * 0.5;
  const double w = node.width + 2 * d;
  const double h = node.height + 2 * d;
  // An inside stroke as thick as the box leaves nothing to stroke along: height 50 with weight 50
  // gives 0.
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  geom::BezierPath grown;
  if ((type == T::Frame || type == T::Rectangle || type == T::Component || type == T::Instance) &&
      node.cold().corners.smoothing == 0) {
    std::array<double, 4> radii{};
    const double limit = std::min(w, h) * 0.5;
    for (std::size_t i = 0; i < 4; ++i) {
      const double r = node.cold().corners.radii[i];
      // A sharp corner stays sharp instead of gaining a radius from an outside stroke. When the
      // radius is less than half an inside weight, the result is mirrored to stay positive: 1 - 2
      // becomes 1.
      radii[i] = std::min(std::fabs(r > 0 ? r + d : 0.0), limit);
    }
    grown = geom::rounded_rect_path(w, h, radii, 0);
  } else if (const auto* e = node.as<doc::NodeKind::Ellipse>();
             e && e->sweep >= 2 * std::numbers::pi - 1e-9 && e->inner == 0) {
    // Reached for full ellipses without a hole; arcs and rings fall through to nullopt.
    grown = geom::ellipse_path(w, h, 0, 2 * std::numbers::pi, 0);
  } else {
    return std::nullopt;
  }
  // The shapes are built from 0, 0, so they are moved by -d to keep the resized box centred on the
  // layer.
  return geom::map_points(grown, [&](geom::Point p) { return geom::Point{p.x - d, p.y - d}; });
}

// "fill-opacity=" becomes "stroke-opacity=" everywhere, then the first
// "fill=" becomes "stroke=".
std::string as_stroke_fragment(std::string fragment) {
  constexpr std::string_view from = "fill-opacity=";
  constexpr std::string_view to = "stroke-opacity=";
  for (std::size_t at = fragment.find(from); at != std::string::npos; at = fragment.find(from, at + to.size())) {
    fragment.replace(at, from.size(), to);
  }
  if (const std::size_t at = fragment.find("fill="); at != std::string::npos) fragment.replace(at, 5, "stroke=");
  return fragment;
}

}  // namespace

// A nullopt says the stroke can't be expressed this way and the caller must draw the outline. An
// empty string is a success in which no paint drew anything. All refusals happen before the first
// paint is converted, so a fallback leaves no unused definitions behind.
std::optional<std::string> svg_simple_stroke(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
                                             std::string_view clip) {
  const doc::StrokeProps& sp = *node.stroke;
  // Separate side weights, a varying width and brushes have no counterpart among SVG's stroke
  // attributes.
  if (sp.sides || (sp.width_profile && !sp.width_profile->points.empty()) || sp.brush) return std::nullopt;
  if (!simple_cap(sp.cap_start) || !simple_cap(sp.cap_end)) return std::nullopt;
  if (const auto* vec = node.as<doc::NodeKind::Vector>()) {
    for (const auto& v : vec->network.vertices) {
      // A single vertex with its own cap or join is enough to refuse, since SVG sets these for the
      // whole path.
      if (v.cap || v.join) return std::nullopt;
    }
  }
  if (!(std::isfinite(sp.weight) && sp.weight > 0)) return std::nullopt;
  const auto path = simple_stroke_path(node, sp);
  if (!path) return std::nullopt;

  std::string extra;
  if (sp.cap_start == doc::StrokeCap::Round) extra += attr("stroke-linecap", "round");
  if (sp.cap_start == doc::StrokeCap::Square) extra += attr("stroke-linecap", "square");
  if (sp.join == doc::StrokeJoin::Miter) {
    // SVG assumes a limit of 4, so that value is left out, and it allows none below 1.
    if (!(std::fabs(sp.miter_limit - 4) <= 1e-9)) extra += attr("stroke-miterlimit", svg_number(std::max(sp.miter_limit, 1.0)));
  } else if (sp.join == doc::StrokeJoin::Bevel) {
    extra += attr("stroke-linejoin", "bevel");
  } else {
    extra += attr("stroke-linejoin", "round");
  }
  if (!sp.dashes.empty()) {
    std::string dashes;
    for (double v : sp.dashes) dashes += (dashes.empty() ? "" : " ") + svg_number(v);
    extra += attr("stroke-dasharray", dashes);
  }

  const std::string head = "<path" + attr("transform", svg_matrix(m)) + attr("d", svg_path_data(*path)) +
                           " " + fill_none_attr() + " ";
  std::string out;
  for (const doc::Paint& paint : node.strokes) {
    // The paint is resolved against the layer's own size, not the resized box, so gradients and
    // images stay where the outline form puts them.
    const auto fragment = svg_paint_attr(writer, paint, node.width, node.height);
    if (!fragment) continue;
    out += head + as_stroke_fragment(*fragment) + attr("stroke-width", svg_number(sp.weight)) + extra +
           std::string(clip) + "/>";
  }
  return out;
}

// Tries the attribute form first when the options ask for it, and otherwise fills the stroke's
// outline once per visible paint. `fill` supplies the shape for text and boolean layers; without
// it they get no stroke.
void svg_strokes(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
                 const std::optional<render::RenderPath>& fill, std::string_view clip) {
  if (std::none_of(node.strokes.begin(), node.strokes.end(), [](const doc::Paint& p) { return p.visible; })) return;
  const doc::StrokeProps& sp = *node.stroke;
  if (sp.weight > 0 && writer.options.simplify_stroke) {
    // Tests for a value, not for text, so an empty result also ends here and the outline isn't
    // drawn as a second attempt.
    if (auto simple = svg_simple_stroke(writer, node, m, clip)) {
      writer.body += *simple;
      return;
    }
  }
  // The negated form also stops a NaN weight.
  if (!(sp.weight > 0)) return;
  std::optional<geom::BezierPath> source;
  const doc::NodeType type = node.type();
  if (type == doc::NodeType::Text || type == doc::NodeType::BooleanOp) {
    if (fill) source = fill->path;
  } else if (const auto* vec = node.as<doc::NodeKind::Vector>()) {
    source = doc::to_path(vec->network);
  } else {
    source = doc::shape_path(node);
  }
  if (!source) return;
  const bool fillable = layer_is_fillable(node);
  // Text is stroked centred on its glyph outlines whatever its alignment,
  // as the canvas and the PDF export draw it.
  std::optional<doc::Node> centred;
  if (type == doc::NodeType::Text && sp.align != doc::StrokeAlign::Center) {
    // The node is copied because the outline takes its alignment from the node, and the document's
    // own layer must stay as it is.
    centred.emplace(node);
    centred->stroke.mut().align = doc::StrokeAlign::Center;
  }
  const doc::Node& stroked = centred ? *centred : node;
  const doc::StrokeProps& drawn = *stroked.stroke;
  const render::SharedPath outline = render::stroke_path(stroked, *source, fillable);
  if (!outline || outline->empty()) return;
  // Read from `drawn`, not `sp`, so text that was just centred isn't treated as inside or outside.
  // An undashed inside stroke on a rectangle gets the even-odd rule; the same stroke centred
  // doesn't.
  const bool even_odd =
      drawn.sides.has_value() || (fillable && drawn.dashes.empty() && drawn.align != doc::StrokeAlign::Center);
  const std::string head = "<path" + attr("transform", svg_matrix(m)) + attr("d", svg_path_data(*outline)) + " ";
  for (const doc::Paint& paint : node.strokes) {
    const auto fragment = svg_paint_attr(writer, paint, node.width, node.height);
    if (!fragment) continue;
    // The outline is an ordinary filled shape, so the paint's fragment is used as it comes,
    // without renaming fill to stroke.
    writer.body += head + *fragment;
    if (even_odd) writer.body += attr("fill-rule", "evenodd");
    writer.body += std::string(clip) + "/>";
  }
}

}  // namespace sketvane::svg::export_detail
