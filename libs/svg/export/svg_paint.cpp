// One paint as the fill fragment of an element, with the definitions it
// needs: gradients (angular and diamond approximated by radial ones), image
// patterns embedding the stored bytes, and pattern paints drawn with the
// layer writer (or rendered as a tile when the source has effects).
#include <algorithm>
#include <cmath>

#include "doc/tree/tree.hpp"
#include "render/draw.hpp"
#include "render/encode/image_encode.hpp"
#include "render/image/cache.hpp"
#include "render/paint_shader.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg::export_detail {

namespace {

// Opacities from here up are treated as full and get no attribute, so 0.9995 is written as if it
// were 1.
constexpr double kOpaque = 0.999;
// Limit in pixels for the longer side of a rendered tile; pattern_fragment lowers its scale to
// stay within it.
constexpr double kMaxPatternTileSide = 2048;

// Vector pattern expansions in progress on this thread: a pattern inside a
// pattern inside a pattern draws nothing.
thread_local int vector_pattern_nesting = 0;
constexpr int kMaxVectorPatternNesting = 2;

// The type is read from the leading bytes. Each test checks the size before it indexes, so an
// empty or short buffer falls through to nullopt, and the caller then decodes the image and writes
// it again as PNG.
std::optional<std::string_view> embeddable_type(std::span<const std::uint8_t> b) {
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "image/png";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return "image/jpeg";
  if (b.size() >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return "image/gif";
  if (b.size() >= 13 && b[8] == 'W' && b[9] == 'E' && b[10] == 'B' && b[11] == 'P') return "image/webp";
  return std::nullopt;
}

// The comparison is negated so that NaN, like a full opacity, gives no attribute.
std::string opacity_fragment(float opacity) {
  if (!(opacity < kOpaque)) return {};
  return attr("fill-opacity", svg_number(opacity));
}

std::optional<std::string> image_fragment(SvgWriter& writer, const doc::Paint& paint, const doc::ImagePaint& image,
                                          double width, double height) {
  // These checks come before next_def_id, so a paint whose image has no entry or no bytes leaves
  // the id numbering untouched.
  const doc::ImageValue* entry = render::image_entry(writer.document, image.image);
  if (!entry || !entry->bytes) return std::nullopt;
  const std::string id = next_def_id(writer, "pattern");
  const std::string image_id = next_def_id(writer, "image");
  std::string href;
  if (const auto type = embeddable_type(*entry->bytes)) {
    href = data_url(*type, *entry->bytes);
  } else {
    // Formats a browser may not show are decoded and written again as PNG;
    // the paint's filters stay out of it.
    const auto pixmap = render::image_pixmap(image.image, entry, doc::ImageFilters{}, writer.document.color_profile);
    if (!pixmap) return std::nullopt;
    const auto png = render::encode_png(*pixmap);
    if (!png) return std::nullopt;
    href = data_url("image/png", *png);
  }
  // An SVG pattern repeats, so for modes other than Tile the cell is made four times the image in
  // both directions, with the image in its top left corner. A 3 by 2 image gets a 12 by 8 cell;
  // with Tile the cell stays 3 by 2 and the copies touch.
  const double tile = image.scale_mode == doc::ScaleMode::Tile ? 1 : 4;
  const geom::Transform place = render::image_paint_transform(image, entry->width, entry->height, width, height);
  writer.defs += "<pattern" + attr("id", id) + attr("patternUnits", "userSpaceOnUse") +
                 attr("width", svg_number(entry->width * tile)) + attr("height", svg_number(entry->height * tile)) +
                 attr("patternTransform", svg_matrix(place)) + "><image" + attr("id", image_id) +
                 attr("width", std::to_string(entry->width)) + attr("height", std::to_string(entry->height)) +
                 attr("href", href) + "/></pattern>";
  return "fill=\"url(#" + id + ")\"" + opacity_fragment(paint.opacity) + blend_fragment(paint.blend);
}

// Decides between the two ways of drawing a pattern: one visible effect anywhere under the source,
// the source included, asks for a rendered tile. Hidden effects don't count.
bool subtree_has_effect(const doc::Document& document, doc::NodeId source) {
  for (doc::NodeId id : doc::subtree_ids(document, source)) {
    const doc::Node* n = document.node(id);
    if (n && std::any_of(n->cold().effects.begin(), n->cold().effects.end(),
                         [](const doc::Effect& e) { return e.visible; })) {
      return true;
    }
  }
  return false;
}

// Both branches fill the same three values, the cell's content, its size and its origin, and the
// shared end wraps them in one pattern element. A nullopt means the paint draws nothing.
std::optional<std::string> pattern_fragment(SvgWriter& writer, const doc::Paint& paint,
                                            const doc::PatternPaint& pattern, double width, double height) {
  const doc::Node* source = writer.document.node(pattern.source);
  if (!source || source->is(doc::NodeType::Page)) return std::nullopt;
  std::string content;
  geom::Point cell;
  geom::Point origin;
  if (subtree_has_effect(writer.document, pattern.source)) {
    const auto layout = doc::pattern_transform(pattern, source->width, source->height, width, height);
    if (!layout) return std::nullopt;
    double scale = 2;
    const double longer = std::max(layout->period.x, layout->period.y);
    // With a period of 4096 units the scale drops from 2 to 2048 / 4096 = 0.5, so the longer side
    // is 2048 pixels.
    if (longer * scale > kMaxPatternTileSide) scale = kMaxPatternTileSide / longer;
    const auto tile = render::pattern_tile(writer.document, pattern, width, height, scale, 0, &svg_text_services());
    if (!tile) return std::nullopt;
    const auto png = render::encode_png(tile->tile);
    if (!png) return std::nullopt;
    cell = tile->cell;
    origin = tile->origin;
    // The tile has whole pixels while the cell may have a fractional size, so the aspect ratio is
    // released to let the image fill the cell exactly, without gaps between repeats.
    content = "<image" + attr("width", svg_number(cell.x)) + attr("height", svg_number(cell.y)) +
              attr("preserveAspectRatio", "none") + attr("href", data_url("image/png", *png)) + "/>";
  } else {
    const auto layout = doc::pattern_transform(pattern, source->width, source->height, width, height);
    if (!layout) return std::nullopt;
    cell = layout->period;
    origin = layout->origin;
    // write_svg_node appends to writer.body, so the body is set aside and the empty string
    // collects the tile. Body and clip have to be put back on every path out of this branch; a
    // return added before that would lose what was already written. writer.defs is not swapped, so
    // definitions needed by the copies land there directly.
    std::string saved = std::move(writer.body);
    writer.body.clear();
    // The tile is drawn in the pattern's own space, where a clip of the
    // painted layer's frame (in output coordinates) would cut it in the
    // wrong place, or away: the copies are written without it.
    const auto saved_clip = writer.clip;
    writer.clip.reset();
    // At the limit the pattern element is still written, but with no content. For a layer
    // patterned with itself the counter reads 0, then 1, then 2, and the third level is the empty
    // one.
    if (vector_pattern_nesting < kMaxVectorPatternNesting) {
      ++vector_pattern_nesting;
      // The inverse cancels the source's own placement, so the copy starts at the tile's origin: a
      // source at 200, 200 ends up with the matrix 1 0 0 1 0 0. The product applies the inverse
      // first, then the scale, and last the offset of the copy.
      const geom::Transform inverse = geom::affine_inverse(source->transform);
      const geom::Transform scaled = geom::affine_mul(geom::Transform{layout->scale, 0, 0, layout->scale, 0, 0}, inverse);
      for (const geom::Point& at : layout->offsets) {
        write_svg_node(writer, pattern.source, geom::affine_mul(geom::Transform{1, 0, 0, 1, at.x, at.y}, scaled), 0);
      }
      --vector_pattern_nesting;
    }
    writer.clip = saved_clip;
    content = std::move(writer.body);
    writer.body = std::move(saved);
  }
  // The id is taken after the content is written, so patterns inside the tile have lower numbers
  // and stand earlier in the definitions.
  const std::string id = next_def_id(writer, "pattern");
  writer.defs += "<pattern" + attr("id", id) + attr("patternUnits", "userSpaceOnUse") +
                 attr("width", svg_number(cell.x)) + attr("height", svg_number(cell.y)) +
                 attr("patternTransform", "translate(" + svg_number(origin.x) + " " + svg_number(origin.y) + ")") +
                 ">" + content + "</pattern>";
  return "fill=\"url(#" + id + ")\"" + opacity_fragment(paint.opacity) + blend_fragment(paint.blend);
}

std::string gradient_fragment(SvgWriter& writer, const doc::Paint& paint, const doc::Gradient& g, double width,
                              double height) {
  const std::string id = next_def_id(writer, "paint");
  std::string stops;
  // The paint's opacity is multiplied into the stops here, which is why the returned fragment has
  // no fill-opacity; adding one would apply it twice.
  for (const doc::ColorStop& s : g.sorted_stops()) stops += svg_gradient_stop(paint, s);
  // Gradient points are fractions of the box: 0, 0.5 in a box of 100 by 50 becomes 0, 25.
  const geom::Point f{g.from.x * width, g.from.y * height};
  const geom::Point t{g.to.x * width, g.to.y * height};
  const geom::Point r{g.width.x * width, g.width.y * height};
  if (g.kind == doc::GradientKind::Linear) {
    writer.defs += "<linearGradient" + attr("id", id) + attr("x1", svg_number(f.x)) + attr("y1", svg_number(f.y)) +
                   attr("x2", svg_number(t.x)) + attr("y2", svg_number(t.y)) +
                   attr("gradientUnits", "userSpaceOnUse") + ">" + stops + "</linearGradient>";
  } else {
    // The unit circle mapped onto the ellipse centred on `from` whose axes
    // end at `to` and at the width point.
    const geom::Transform m{t.x - f.x, t.y - f.y, r.x - f.x, r.y - f.y, f.x, f.y};
    // With `from` at 0, 25, `to` at 100, 25 and the width point at 0, 50, the matrix is 100 0 0 25
    // 0 25: two axis vectors, then the centre.
    writer.defs += "<radialGradient" + attr("id", id) + " cx=\"0\" cy=\"0\" r=\"1\"" +
                   attr("gradientUnits", "userSpaceOnUse") + attr("gradientTransform", svg_matrix(m)) + ">" + stops +
                   "</radialGradient>";
  }
  return "fill=\"url(#" + id + ")\"" + blend_fragment(paint.blend);
}

}  // namespace

std::string svg_gradient_stop(const doc::Paint& paint, const doc::ColorStop& stop) {
  // Stop alpha 0.5 under paint opacity 0.5 gives a stop-opacity of 0.25.
  const double o = static_cast<double>(stop.color.a) * static_cast<double>(paint.opacity);
  std::string out = "<stop" + attr("offset", svg_number(stop.position)) + attr("stop-color", svg_color(stop.color));
  if (o < kOpaque) out += attr("stop-opacity", svg_number(o));
  return out + "/>";
}

// Returns the attributes to put on the element, or nullopt when the paint draws nothing and the
// caller should skip the element. Definitions are appended to writer.defs as a side effect, so
// calling it twice for one paint writes them twice under different ids. The width and height are
// the box that gradient, image and pattern geometry is resolved against.
std::optional<std::string> svg_paint_attr(SvgWriter& writer, const doc::Paint& paint, double width, double height) {
  // The negated test also turns away a NaN opacity, not just zero and below.
  if (!paint.visible || !(paint.opacity > 0)) return std::nullopt;
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    const double o = static_cast<double>(paint.opacity) * static_cast<double>(solid->color.a);
    std::string out = "fill=\"" + svg_color(solid->color) + "\"";
    if (o < kOpaque) out += attr("fill-opacity", svg_number(o));
    return out + blend_fragment(paint.blend);
  }
  if (const auto* g = std::get_if<doc::Gradient>(&paint.kind)) {
    // A gradient without stops paints nothing on the canvas; its sorted
    // stops would be one black stop, which would fill the shape black here.
    if (g->stops.empty()) return std::nullopt;
    return gradient_fragment(writer, paint, *g, width, height);
  }
  if (const auto* image = std::get_if<doc::ImagePaint>(&paint.kind)) {
    return image_fragment(writer, paint, *image, width, height);
  }
  if (const auto* pattern = std::get_if<doc::PatternPaint>(&paint.kind)) {
    return pattern_fragment(writer, paint, *pattern, width, height);
  }
  return std::nullopt;
}

}  // namespace sketvane::svg::export_detail
