// Drop shadows, inner shadows and layer blur as SVG filters, masks and clip
// paths. Shadows with a spread are drawn as shapes (grown by a stroke, or
// shrunk through a mask) when the layer's silhouette is known, since filter
// morphology is only a rough stand-in for a true spread.
#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "geom/segment.hpp"
#include "render/geometry.hpp"
#include "render/node_render.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg::export_detail {

namespace {

// Infinite or NaN edges would end up as unusable numbers in the filter region, so such a box is
// given up for a relative one.
bool finite_box(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

geom::Bounds grown(const geom::Bounds& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// The offset is added after the matrix has acted, so it is in output units: with a matrix that
// doubles sizes, an offset of 4 still moves the shape by 4.
geom::Transform moved(const geom::Transform& m, geom::Point by) {
  geom::Transform t = m;
  t.e += by.x;
  t.f += by.y;
  return t;
}

// The square root of the area factor, one number for a matrix that may stretch unevenly: 2 by 2
// gives 2, and so does 4 by 1. A result that is not finite becomes 1, which leaves lengths as they
// are.
double linear_scale(const geom::Transform& m) {
  const double s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  return std::isfinite(s) ? s : 1.0;
}

std::string box_attrs(const geom::Bounds& box) {
  return attr("x", svg_number(box.x0)) + attr("y", svg_number(box.y0)) + attr("width", svg_number(box.x1 - box.x0)) +
         attr("height", svg_number(box.y1 - box.y0));
}

// No value means that the outline is not known, while an empty list means that it is known and has
// no pieces. svg_spread_shadows treats the two differently, so keep them apart.
std::optional<Silhouette> silhouette_of(const doc::Document& document, const doc::Node& node,
                                        const render::FillCounts& counts) {
  auto pieces = render::node_silhouette(document, node, counts, &svg_text_services());
  if (!pieces) return std::nullopt;
  Silhouette out;
  out.reserve(pieces->size());
  for (auto& p : *pieces) out.push_back({std::move(p.path), p.even_odd});
  return out;
}

// The silhouette that knocks drop shadows out under the layer; none when an
// effect changes the layer's edge or no shadow needs a knockout.
std::optional<Silhouette> cover_shape_paths(const doc::Document& document, const doc::Node& node) {
  bool knocked = false;
  for (const doc::Effect& e : node.cold().effects) {
    if (!e.visible) continue;
    if (std::holds_alternative<doc::Texture>(e.kind) || std::holds_alternative<doc::LayerBlur>(e.kind)) {
      return std::nullopt;
    }
    // A shadow shown behind the layer needs no knockout; one hidden under it is enough to ask for
    // the silhouette. The loop still runs on after a hit, because a later texture or blur cancels
    // the result.
    if (const auto* d = std::get_if<doc::DropShadow>(&e.kind); d && !d->show_behind) knocked = true;
  }
  if (!knocked) return std::nullopt;
  // Visibility alone decides here, so a fill with opacity 0 still knocks the shadow out. The
  // silhouette that casts a spread shadow also asks for an opacity above 0.
  return silhouette_of(document, node, [](const doc::Paint& p) { return p.visible; });
}

// The tag is left open: the caller adds its own fill, rule or stroke attributes and must then
// write the closing "/>".
std::string path_element(const geom::Transform& m, const render::RenderPath& p) {
  std::string out = "<path" + attr("transform", svg_matrix(m)) + attr("d", svg_path_data(p.path));
  return out;
}

}  // namespace

std::optional<geom::Bounds> mapped_bounds(std::span<const render::RenderPath> paths, const geom::Transform& m) {
  std::optional<geom::Bounds> out;
  for (const render::RenderPath& p : paths) {
    // The points are mapped before the box is taken, which keeps the box of a rotated path tighter
    // than the mapped corners of its unrotated box would be. Paths without a box are passed over,
    // and there is no result if none has one.
    const auto b = geom::path_bounding_box(geom::map_points(p.path, [&](geom::Point q) { return m.apply(q); }));
    if (b) out = out ? out->united(*b) : *b;
  }
  return out;
}

std::string svg_rect(const geom::Bounds& box, std::string_view colour) {
  return "<rect" + box_attrs(box) + attr("fill", colour) + "/>";
}

// Writes the fills first and then, if a stroke is given, a second run of the same paths outlined
// on top. With the stroke in the fill colour the shape grows; in black inside a mask it shrinks.
std::string svg_shape_paths(const Silhouette& silhouette, const geom::Transform& matrix, std::string_view fill,
                            const std::optional<ShapeStroke>& stroke) {
  std::string out;
  for (const render::RenderPath& p : silhouette) {
    out += path_element(matrix, p) + attr("fill", fill);
    if (p.even_odd) out += attr("fill-rule", "evenodd");
    out += "/>";
  }
  if (!stroke) return out;
  for (const render::RenderPath& p : silhouette) {
    out += path_element(matrix, p) + attr("fill", "none") + attr("stroke", stroke->colour) +
           attr("stroke-width", svg_number(2 * stroke->width)) + attr("stroke-linejoin", "miter") +
           attr("stroke-miterlimit", "4") + "/>";
  }
  return out;
}

// Returns markup for the shape grown or shrunk by the spread. Shrinking also appends a mask to the
// writer's defs, so call it before starting another element there.
std::string svg_spread_shape(SvgWriter& writer, const Silhouette& silhouette, double spread,
                             const geom::Transform& matrix, std::string_view colour) {
  const double a = std::isfinite(spread) ? std::fabs(spread) : 0.0;
  // A spread that is not finite or is too small to matter, of either sign, draws the plain shape.
  // What gets past this branch is a finite negative spread.
  if (spread >= 0 || a <= 0.000001 || !std::isfinite(spread)) {
    std::optional<ShapeStroke> stroke;
    if (a > 0.000001) stroke = ShapeStroke{std::string(colour), a};
    return svg_shape_paths(silhouette, matrix, colour, stroke);
  }
  // Shrinking: the shape seen through a mask whose edge is eaten away by a
  // black stroke of twice the spread.
  const geom::Bounds box = grown(mapped_bounds(silhouette, matrix).value_or(geom::Bounds{}), 1);
  const std::string id = next_def_id(writer, "mask");
  // White shows and black hides. For a spread of -3 the black stroke is 6 wide and its inner half
  // covers 3 units of the edge, so a 100 by 50 rectangle shows as 94 by 44.
  writer.defs += "<mask" + attr("id", id) + attr("maskUnits", "userSpaceOnUse") + box_attrs(box) + ">" +
                 svg_shape_paths(silhouette, matrix, "white", ShapeStroke{"black", a}) + "</mask>";
  return "<g" + attr("mask", "url(#" + id + ")") + ">" + svg_shape_paths(silhouette, matrix, colour, std::nullopt) +
         "</g>";
}

// Builds a filter that blurs, cuts the cover away, or does both, and returns its id. With neither
// to do it writes nothing and returns no value, so the caller must be ready to draw without a
// filter.
std::optional<std::string> svg_blur_filter(SvgWriter& writer, double radius, const geom::Bounds& box,
                                           const std::optional<std::string>& cover) {
  const bool blurred = std::isfinite(radius) && radius > 0;
  if (!blurred && !cover) return std::nullopt;
  const std::string id = next_def_id(writer, "filter");
  writer.defs += "<filter" + attr("id", id) + attr("filterUnits", "userSpaceOnUse") + box_attrs(box) +
                 attr("color-interpolation-filters", "sRGB") + ">";
  if (blurred) {
    // The deviation is half the radius, so a radius of 8 gives 4. The result is named because the
    // cover image written next would otherwise be the default input of the composite.
    writer.defs += "<feGaussianBlur" + attr("stdDeviation", svg_number(radius * 0.5)) + attr("result", "b") + "/>";
    if (cover) writer.defs += *cover + "<feComposite in=\"b\" in2=\"cover\" operator=\"out\"/>";
  } else {
    // Without a blur, the drawn shape itself is the input to cut. The operator "out" keeps what
    // lies outside the cover.
    writer.defs += *cover + "<feComposite in=\"SourceGraphic\" in2=\"cover\" operator=\"out\"/>";
  }
  writer.defs += "</filter>";
  return id;
}

// Packs the silhouette into a small SVG of its own, held in a data URL, for a filter to load as an
// image. Its result name "cover" is the one the composites refer to, so the name must change in
// all of them together.
std::optional<std::string> svg_cover_image(const doc::Document& document, const doc::Node& node,
                                           const geom::Transform& m) {
  const auto paths = cover_shape_paths(document, node);
  if (!paths || paths->empty()) return std::nullopt;
  const auto b = mapped_bounds(*paths, m);
  if (!b) return std::nullopt;
  // One unit is added on each side so that the image border does not clip soft edges. Width and
  // height are measured from the moved origin: bounds from 50 to 150 give x 49 and width 102.
  const double x = b->x0 - 1;
  const double y = b->y0 - 1;
  const double w = b->x1 + 1 - x;
  const double h = b->y1 + 1 - y;
  // Written as a negated test so that a NaN, which fails any comparison, is turned away as well.
  if (!(w > 0 && h > 0 && std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))) {
    return std::nullopt;
  }
  const std::string xs = svg_number(x), ys = svg_number(y), ws = svg_number(w), hs = svg_number(h);
  std::string doc_text = "<svg" + attr("xmlns", "http://www.w3.org/2000/svg") +
                         attr("viewBox", xs + " " + ys + " " + ws + " " + hs) + attr("width", ws) +
                         attr("height", hs) + ">";
  for (const render::RenderPath& p : *paths) {
    // No fill is given, so the paths take SVG's default of opaque black. That is enough, since the
    // composite uses only the alpha of the cover.
    doc_text += path_element(m, p);
    if (p.even_odd) doc_text += attr("fill-rule", "evenodd");
    doc_text += "/>";
  }
  doc_text += "</svg>";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc_text.data());
  // The image goes back to the very box its viewBox was cut from, so the silhouette lies exactly
  // over the layer in output coordinates.
  return "<feImage" + attr("href", data_url("image/svg+xml", {bytes, doc_text.size()})) + attr("x", xs) +
         attr("y", ys) + attr("width", ws) + attr("height", hs) + attr("preserveAspectRatio", "none") +
         attr("result", "cover") + "/>";
}

// Draws the drop shadows that have a spread as shapes in the body. True means that none of them is
// left for the filter, which then skips them; false means that there are none or that the outline
// is unknown, and the filter falls back to morphology.
bool svg_spread_shadows(SvgWriter& writer, const doc::Node& node, const geom::Transform& m) {
  const bool any =
      std::any_of(node.cold().effects.begin(), node.cold().effects.end(), [](const doc::Effect& e) {
        const auto* d = std::get_if<doc::DropShadow>(&e.kind);
        return e.visible && d && d->spread != 0;
      });
  if (!any) return false;
  const auto silhouette =
      silhouette_of(writer.document, node, [](const doc::Paint& p) { return p.visible && p.opacity > 0; });
  if (!silhouette) return false;
  // A known but empty outline casts no shadow. Returning true here keeps the filter from drawing
  // one instead.
  if (silhouette->empty()) return true;
  const double layer_opacity = std::clamp(static_cast<double>(node.opacity), 0.0, 1.0);
  for (const doc::Effect& e : node.cold().effects) {
    const auto* d = std::get_if<doc::DropShadow>(&e.kind);
    if (!e.visible || !d || d->spread == 0 || !std::isfinite(d->offset.x) || !std::isfinite(d->offset.y)) continue;
    const geom::Transform shifted = moved(m, d->offset);
    const auto bounds = mapped_bounds(*silhouette, shifted);
    if (!bounds) continue;
    // Room for the blur, the mitred corners and a small margin. The blur gets three deviations,
    // and corners limited to 4 reach at most four spreads out. Radius 8 and spread 3 give 12 + 12
    // + 2 = 26.
    const geom::Bounds box = grown(*bounds, std::fabs(d->radius) * 1.5 + std::fabs(d->spread) * 4 + 2);
    std::optional<std::string> cover;
    // The cover uses the unshifted matrix, because the hole belongs under the layer and not under
    // its shadow.
    if (!d->show_behind) cover = svg_cover_image(writer.document, node, m);
    // The filter takes its id before the shape can ask for a mask, so a shrunk shadow gets filter1
    // and mask2; the tests rely on these numbers.
    const auto filter = svg_blur_filter(writer, d->radius, box, cover);
    const std::string shape = svg_spread_shape(writer, *silhouette, d->spread, shifted, svg_color(d->color));
    // This group stands outside the layer's own, so it has to carry the layer's opacity, clip and
    // the shadow's blend itself. A layer at 0.5 with a shadow alpha of 0.5 gives 0.25.
    writer.body += "<g" + attr("opacity", svg_number(layer_opacity * d->color.a)) + clip_path_attr(writer.clip) +
                   blend_fragment(d->blend) + ">";
    // A plain group stands in when there is no filter, so that the two closing tags below match in
    // both cases.
    writer.body += filter ? "<g" + attr("filter", "url(#" + *filter + ")") + ">" : std::string("<g>");
    writer.body += shape + "</g></g>";
  }
  return true;
}

// Builds one filter for the layer's visible drop shadows and layer blur and returns its id, or no
// value when neither is left. Each shadow becomes a named chain of primitives, and a final merge
// stacks them under the layer.
std::optional<std::string> svg_effects_filter(SvgWriter& writer, const doc::Node& node, bool spread_drawn_as_shapes,
                                              const geom::Transform& m) {
  std::vector<const doc::Effect*> list;
  for (const doc::Effect& e : node.cold().effects) {
    if (!e.visible) continue;
    if (const auto* d = std::get_if<doc::DropShadow>(&e.kind)) {
      if (spread_drawn_as_shapes && d->spread != 0) continue;
      list.push_back(&e);
    } else if (std::holds_alternative<doc::LayerBlur>(e.kind)) {
      list.push_back(&e);
    }
  }
  if (list.empty()) return std::nullopt;
  const std::string id = next_def_id(writer, "filter");

  // The reach is in the layer's units and the region in output units, hence the scale: a reach of
  // 10 in a layer drawn at twice its size needs 20.
  const double u = render::node_effect_reach(node) * linear_scale(m);
  std::optional<geom::Bounds> region;
  if (const auto rb = doc::render_bounds(writer.document, node.id)) {
    // Undoes the layer's world transform and then applies m, which carries the render bounds into
    // the output's coordinates.
    const geom::Transform to_output =
        geom::affine_mul(m, geom::affine_inverse(layer_world_transform(writer.document, node.id)));
    const geom::Bounds mapped = grown(geom::transformed_rect_bounds(to_output, *rb), u);
    if (finite_box(mapped)) region = mapped;
  }
  writer.defs += "<filter" + attr("id", id);
  if (region) {
    writer.defs += attr("filterUnits", "userSpaceOnUse") + box_attrs(*region);
  } else {
    // Without usable bounds, the region is twice the element's own box in each direction, centred
    // on it.
    writer.defs += " x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\"";
  }
  writer.defs += attr("color-interpolation-filters", "sRGB") + ">";

  // Written once, ahead of the chains, so that all shadows needing a knockout can share it. When
  // there is no cover, the layer's own alpha does the cutting.
  const auto cover = svg_cover_image(writer.document, node, m);
  if (cover) writer.defs += *cover;
  const std::string knockout = cover ? "cover" : "SourceAlpha";

  bool has_blur = false;
  std::string merge;
  for (std::size_t n = 0; n < list.size(); ++n) {
    const doc::Effect& e = *list[n];
    // Numbered by place in the list, so effects that were skipped above leave no gaps.
    const std::string name = "s" + std::to_string(n);
    if (const auto* d = std::get_if<doc::DropShadow>(&e.kind)) {
      std::string source = "SourceAlpha";
      if (d->spread != 0) {
        source = name + "m";
        writer.defs += "<feMorphology" + attr("in", "SourceAlpha") +
                       attr("operator", d->spread > 0 ? "dilate" : "erode") +
                       attr("radius", svg_number(std::fabs(d->spread))) + attr("result", source) + "/>";
      }
      // The offset, blur and colour steps form a chain: the latter two name no input and so take
      // the result just before them. A primitive put in between would break it.
      writer.defs += "<feOffset" + attr("in", source) + attr("dx", svg_number(d->offset.x)) +
                     attr("dy", svg_number(d->offset.y)) + "/>";
      writer.defs += "<feGaussianBlur" + attr("stdDeviation", svg_number(d->radius * 0.5)) + "/>";
      // The first three rows ignore the input and put out the shadow's constant colour; the last
      // row scales the input alpha by the shadow's. A pixel with alpha 0.8 under a shadow of 0.5
      // comes out at 0.4.
      writer.defs += "<feColorMatrix type=\"matrix\"" +
                     attr("values", "0 0 0 0 " + svg_number(d->color.r) + " 0 0 0 0 " + svg_number(d->color.g) +
                                        " 0 0 0 0 " + svg_number(d->color.b) + " 0 0 0 " + svg_number(d->color.a) +
                                        " 0") +
                     attr("result", name) + "/>";
      if (!d->show_behind) {
        // Reuses the name on purpose: later references find the nearest earlier result, so the
        // merge picks up the cut shadow without knowing about the knockout.
        writer.defs += "<feComposite" + attr("in", name) + attr("in2", knockout) + attr("operator", "out") +
                       attr("result", name) + "/>";
      }
      merge += "<feMergeNode" + attr("in", name) + "/>";
    } else if (const auto* b = std::get_if<doc::LayerBlur>(&e.kind)) {
      // Held between 0 and 10000, with 0 for a radius that is not finite, so the attribute gets a
      // usable number.
      const double r = std::isfinite(b->radius) ? std::min(std::max(b->radius, 0.0), 10000.0) : 0.0;
      writer.defs += "<feGaussianBlur in=\"SourceGraphic\"" + attr("stdDeviation", svg_number(r * 0.5)) +
                     attr("result", "blur") + "/>";
      has_blur = true;
    }
  }
  // Later nodes lie on top, so the shadows stack in list order and the layer, blurred or not,
  // covers them all.
  writer.defs += "<feMerge>" + merge + "<feMergeNode" + attr("in", has_blur ? "blur" : "SourceGraphic") +
                 "/></feMerge></filter>";
  return id;
}

// Paints a rectangle of shadow colour with a hole of the layer's shape, moved by the offset, and
// clips it to the fill. What stays visible is the rim that the moved hole leaves uncovered.
void svg_inner_shadow(SvgWriter& writer, const geom::BezierPath& fill, bool even_odd, const doc::Shadow& shadow,
                      const geom::Transform& m) {
  if (!std::isfinite(shadow.offset.x) || !std::isfinite(shadow.offset.y)) return;
  const Silhouette shape{render::RenderPath{fill, even_odd}};
  const auto bounds = mapped_bounds(shape, m);
  if (!bounds) return;
  // The larger offset is added because the box is built around the unmoved shape. Radius 4, no
  // spread and an offset of (2, 3) give 6 + 0 + 3 + 2 = 11.
  const geom::Bounds box =
      grown(*bounds, std::fabs(shadow.radius) * 1.5 + std::fabs(shadow.spread) * 4 +
                         std::max(std::fabs(shadow.offset.x), std::fabs(shadow.offset.y)) + 2);
  const std::string clip_id = next_def_id(writer, "clip");
  writer.defs += "<clipPath" + attr("id", clip_id) + ">" + path_element(m, shape.front());
  if (even_odd) writer.defs += attr("clip-rule", "evenodd");
  writer.defs += "/></clipPath>";
  // A positive spread shrinks the hole, so the shadow reaches further in.
  const std::string hole = svg_spread_shape(writer, shape, -shadow.spread, moved(m, shadow.offset), "black");
  const std::string mask_id = next_def_id(writer, "mask");
  writer.defs += "<mask" + attr("id", mask_id) + attr("maskUnits", "userSpaceOnUse") + box_attrs(box) + ">" +
                 svg_rect(box, "white") + hole + "</mask>";
  const auto filter = svg_blur_filter(writer, shadow.radius, box, std::nullopt);
  // The clip is outermost and the filter inside it, so the rim is blurred first and then cut
  // sharply at the edge of the fill.
  writer.body += "<g" + attr("clip-path", "url(#" + clip_id + ")") + "><g" + attr("opacity", svg_number(shadow.color.a));
  if (filter) writer.body += attr("filter", "url(#" + *filter + ")");
  writer.body += "><g" + attr("mask", "url(#" + mask_id + ")") + ">" + svg_rect(box, svg_color(shadow.color)) +
                 "</g></g></g>";
}

}  // namespace sketvane::svg::export_detail
