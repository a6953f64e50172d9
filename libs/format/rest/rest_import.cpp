/*
 * Turns REST file JSON into a document. import_rest_file recognises and parses the bytes, then
 * map_rest_document fills a RestImportContext with component, style and variable lookups before
 * any layer is built. map_rest_layer_tree walks each page depth first: it picks a node kind,
 * places the layer in page space, maps its properties and inserts the node before its children.
 * Instances, flows and interactions are queued in the context during the walk. The context keeps
 * pointers into the parsed JSON, so that value must outlive the import. Layers that cannot be
 * mapped give warnings and do not fail the import.
 */
#include "format/rest/rest_import.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "base/utf8.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/device_preset.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/outlined_stroke_json.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_network_json.hpp"
#include "format/rest/rest_bindings.hpp"
#include "format/rest/rest_components.hpp"
#include "format/rest/rest_names.hpp"
#include "format/rest/rest_pages.hpp"
#include "format/rest/rest_readers.hpp"
#include "format/rest/variables_json.hpp"
#include "geom/bounds.hpp"

namespace sketvane::format {

namespace {

using base::json::Value;
using doc::NodeType;

// A full turn in radians: the sweep of an ellipse without an ending angle, and the bound in either
// direction for one that has it.
constexpr double kTwoPi = 2 * std::numbers::pi;

// The result is a reference and not a pointer, so lookups are chained throughout without a test
// between them, as in the "type" of the "document".
const Value& member(const Value& object, std::string_view key) { return rest_member(object, key); }

// A NaN is not replaced by a bound here, so values that come from a decoder are tested for being
// finite first, as restore_outline_original does with the stroke weight.
double clamp(double v, double lo, double hi) { return std::clamp(v, lo, hi); }

// A layer's or page's name as the import keeps it, its first kRestNameLimit
// characters, with a warning when that cuts it.
std::string_view kept_name(RestImportContext& context, std::string_view name) {
  const std::string_view kept = first_200_chars(name);
  // Both sizes are in bytes although the limit is in characters; that is enough, since the kept
  // part is shorter exactly when something was cut.
  if (kept.size() < name.size()) {
    context.warnings.bump(
        fmt::format("layer names longer than {} characters were cut to {}", kRestNameLimit, kRestNameLimit));
  }
  return kept;
}

std::optional<double> number(const Value& object, std::string_view key) { return rest_number(object, key); }

std::string_view text_or_empty(const Value& object, std::string_view key) { return rest_text(object, key); }

// A missing key, a value of another type and an empty list all give false, so callers treat the
// three alike.
bool non_empty_array(const Value& object, std::string_view key) {
  const Value& v = member(object, key);
  return v.is_array() && !v.as_array().empty();
}

// Used when the layer has no name string; a name that is read is used instead, even where it says
// less than the kind does.
std::string default_name(const doc::NodeKind& kind) {
  switch (kind.type()) {
    case NodeType::Page: return "Page";
    case NodeType::Frame: return "Frame";
    case NodeType::Group: return "Group";
    case NodeType::Section: return "Section";
    case NodeType::Rectangle: return "Rectangle";
    case NodeType::Ellipse: return "Ellipse";
    case NodeType::Polygon: return "Polygon";
    case NodeType::Star: return "Star";
    case NodeType::Line: return "Line";
    case NodeType::Vector: return "Vector";
    case NodeType::Text: return "Text";
    case NodeType::BooleanOp: {
      // Indexed by the value of the operation, so the names must stay in the order of doc::BoolOp,
      // and a new operation needs a new entry here.
      static constexpr std::string_view kOps[] = {"Union", "Subtract", "Intersect", "Exclude"};
      return std::string(kOps[static_cast<int>(std::get<doc::NodeKind::BooleanOp>(kind.value).op)]);
    }
    case NodeType::Component: return "Component";
    case NodeType::ComponentSet: return "Component set";
    case NodeType::Instance: return "Instance";
    case NodeType::Slice: return "Slice";
  }
  return "Layer";
}

// The kinds that can clip and hold auto layout. An "INSTANCE" layer passes as a Frame, because
// that is the kind kind_of gives it.
bool is_frame_like_kind(NodeType t) {
  return t == NodeType::Frame || t == NodeType::Component || t == NodeType::ComponentSet || t == NodeType::Instance;
}

// Tested on the kind that was made, not on the REST type. A kind left out here loses its children,
// with a warning.
bool is_rest_container(NodeType t) {
  return t == NodeType::Frame || t == NodeType::Group || t == NodeType::Section || t == NodeType::BooleanOp ||
         t == NodeType::Component || t == NodeType::ComponentSet || t == NodeType::Instance;
}

void note_default_point_count(RestImportContext& context) {
  context.warnings.bump("stars and polygons without point counts or geometry use the default point count");
}

// The kind a REST type makes, or none for a type that is not mapped.
std::optional<doc::NodeKind> kind_of(RestImportContext& context, const Value& layer, std::string_view type) {
  const bool has_geometry = non_empty_array(layer, "fillGeometry") || non_empty_array(layer, "strokeGeometry");
  // An instance starts as a plain frame with the children the file lists; map_rest_layer_tree also
  // queues it, so that it can be handled after the walk.
  if (type == "FRAME" || type == "INSTANCE") return doc::NodeKind{doc::NodeKind::Frame{}};
  if (type == "GROUP") return doc::NodeKind{doc::NodeKind::Group{}};
  if (type == "SECTION")
    return doc::NodeKind{doc::NodeKind::Section{rest_bool(layer, "sectionContentsHidden").value_or(false)}};
  if (type == "RECTANGLE") return doc::NodeKind{doc::NodeKind::Rectangle{}};
  if (type == "LINE") return doc::NodeKind{doc::NodeKind::Line{}};
  if (type == "VECTOR") return doc::NodeKind{doc::NodeKind::Vector{}};
  if (type == "SLICE") return doc::NodeKind{doc::NodeKind::Slice{}};
  if (type == "STAR" || type == "REGULAR_POLYGON") {
    const auto count = rest_point_count(layer);
    // Without a usable count, the outline in the file is closer to the layer than a guessed shape,
    // so it becomes a Vector for map_vector_data to fill. With neither count nor outline the
    // default applies: 3 points for a polygon, 5 for a star.
    if (!count && has_geometry) return doc::NodeKind{doc::NodeKind::Vector{}};
    if (!count) note_default_point_count(context);
    if (type == "REGULAR_POLYGON") return doc::NodeKind{doc::NodeKind::Polygon{count.value_or(3)}};
    // The inner radius is a share of the outer one and never reaches zero: 0.4 stays, 0 becomes
    // 0.01, 3 becomes 1, and a missing value becomes 0.382.
    const auto inner = number(layer, "innerRadius");
    return doc::NodeKind{doc::NodeKind::Star{count.value_or(5), inner ? clamp(*inner, 0.01, 1) : 0.382}};
  }
  if (type == "ELLIPSE") {
    const Value* arc = layer.find("arcData");
    if (arc && !arc->is_object()) arc = nullptr;
    const double start = clamp(finite_number_field(arc, "startingAngle").value_or(0), -1000, 1000);
    const auto end = finite_number_field(arc, "endingAngle");
    // The file gives two angles but the node keeps a start and a sweep, so a start of 1 and an end
    // of 3 give a sweep of 2. An end before the start gives a negative sweep, which is kept down
    // to one full turn backwards.
    const double sweep = end ? clamp(*end, -1000, 1000) - start : kTwoPi;
    const double inner = finite_number_field(arc, "innerRadius").value_or(0);
    return doc::NodeKind{doc::NodeKind::Ellipse{start, clamp(sweep, -kTwoPi, kTwoPi), clamp(inner, 0, 1)}};
  }
  if (type == "TEXT") {
    doc::NodeKind::Text text;
    // Assigns the TextData base alone, so whatever else the Text kind holds keeps its default.
    static_cast<doc::TextData&>(text) = map_rest_text(context, layer);
    return doc::NodeKind{std::move(text)};
  }
  if (type == "BOOLEAN_OPERATION") {
    const std::string_view op = text_or_empty(layer, "booleanOperation");
    // A missing or unknown operation falls through to Union.
    doc::BoolOp value = op == "SUBTRACT"    ? doc::BoolOp::Subtract
                        : op == "INTERSECT" ? doc::BoolOp::Intersect
                        : op == "EXCLUDE"   ? doc::BoolOp::Exclude
                                            : doc::BoolOp::Union;
    return doc::NodeKind{doc::NodeKind::BooleanOp{value}};
  }
  if (type == "COMPONENT") {
    doc::NodeKind::Component component;
    // The description comes from the response's component map, not from the layer alone, so that
    // map has to be filled before any layer is read.
    component.description = rest_component_description(context.lookups().components, layer);
    return doc::NodeKind{std::move(component)};
  }
  if (type == "COMPONENT_SET")
    return doc::NodeKind{
        doc::NodeKind::ComponentSet{rest_component_description(context.lookups().component_sets, layer)}};
  // The caller then warns and skips the layer together with everything below it, as happens to the
  // fixture's "STICKY".
  return std::nullopt;
}

// Where a layer lies before it becomes a node: its own size, measured before rotation, and the
// transform from its space to page space. map_rest_layer_tree turns the latter into a transform
// relative to the parent.
struct Placement {
  double width = 0;
  double height = 0;
  geom::Transform world;
};

// The sum of the differences of the four edges, zero for a perfect match. A 20 by 20 layer at x 30
// compared with a box from x 50 to 70 is off by 20 at the left and 20 at the right, so 40.
double box_distance(const geom::Transform& t, double w, double h, const geom::Bounds& box) {
  const geom::Bounds b = geom::transformed_rect_bounds(t, {0, 0, w, h});
  return std::abs(b.x0 - box.x0) + std::abs(b.y0 - box.y0) + std::abs(b.x1 - box.x1) + std::abs(b.y1 - box.y1);
}

// Settles the size first and the transform second, because building a transform from the box needs
// the size. Each has a preferred source and fallbacks: "size" before the box, and
// "relativeTransform" before the box, unless place_by_bounds turns the second order round.
Placement place_layer(RestImportContext& context, const Value& layer, const LayerFrames& frames,
                      bool place_by_bounds) {
  std::optional<geom::Bounds> box;
  const Value& abs_box = member(layer, "absoluteBoundingBox");
  const auto x = number(abs_box, "x");
  const auto y = number(abs_box, "y");
  const auto w = number(abs_box, "width");
  const auto h = number(abs_box, "height");
  // The box counts only when all four numbers are there. Its sides are clamped, not its far edges,
  // so a negative width becomes 0 and x1 never lies left of x0.
  if (x && y && w && h) {
    const double x1 = clamp(*x, -1e7, 1e7);
    const double y1 = clamp(*y, -1e7, 1e7);
    box = geom::Bounds{x1, y1, x1 + clamp(*w, 0, 1e6), y1 + clamp(*h, 0, 1e6)};
  }
  const double r = clamp(number(layer, "rotation").value_or(0), -1000, 1000);
  const double c = std::cos(r);
  const double s = std::sin(r);
  Placement out;
  const Value& size = member(layer, "size");
  // "size" is the layer's size before rotation, while the bounding box is the upright box around
  // the rotated layer. They agree for an unrotated layer, but in general the box has to be solved
  // for the size below.
  if (const auto sx = number(size, "x"), sy = number(size, "y"); sx && sy) {
    out.width = clamp(*sx, 0, 1e6);
    out.height = clamp(*sy, 0, 1e6);
  } else if (box) {
    const double bw = box->width();
    const double bh = box->height();
    // The box of a rotated rectangle has the sides bw = w|c| + h|s| and bh = w|s| + h|c|, and this
    // is the determinant of those two equations.
    const double d = c * c - s * s;
    const double ac = std::abs(c);
    const double as = std::abs(s);
    // With no turn, or a half turn, the box is the layer itself.
    if (as < 1e-9) {
      out.width = bw;
      out.height = bh;
    } else if (std::abs(d) > 0.05 && (ac * bw - as * bh) / d >= 0 && (ac * bh - as * bw) / d >= 0) {
      // Solves the two equations. For 30 degrees and a box of about 111.6 by 93.3, the width is
      // (0.866 * 111.6 - 0.5 * 93.3) / 0.5, about 100, and the height comes out at about 50.
      out.width = (ac * bw - as * bh) / d;
      out.height = (ac * bh - as * bw) / d;
    } else {
      // Near 45 degrees the two equations become the same and cannot tell width from height, and a
      // rounded box can also solve to a negative side. Each side is then taken as if the layer
      // were square: a box side of 141.4 at 45 degrees gives 100.
      out.width = bw / (ac + as);
      out.height = bh / (ac + as);
    }
  }
  // Rotation leaves the centre of the box where it is, so the offset is chosen to send the layer's
  // own centre to the box's centre. An unrotated 20 wide layer with a box from x 50 to 70 gets 60
  // - 10 = 50. Call it only when the box is set and after out has its size.
  const auto box_transform = [&] {
    const double cx = (box->x0 + box->x1) / 2;
    const double cy = (box->y0 + box->y1) / 2;
    return geom::Transform{c, -s, s, c, cx - (c * out.width / 2 + s * out.height / 2),
                           cy - (-s * out.width / 2 + c * out.height / 2)};
  };
  const Value& relative_value = member(layer, "relativeTransform");
  // A matrix that carries a "transformIndex" is resolved by the caller's transform source when
  // there is one; otherwise the JSON itself is read.
  const auto relative = context.transform_source.transform && relative_value.find("transformIndex") != nullptr
                            ? context.transform_source.transform(relative_value)
                            : rest_transform(relative_value);
  if (relative && box) {
    // Loose layers of a nodes response ask for this: their matrix is relative to a parent that the
    // import does not build, while the box is already in page space.
    if (place_by_bounds) {
      out.world = box_transform();
    } else {
      // The matrix may be relative to the direct parent or to the nearest frame above any groups,
      // so both are tried and the one closer to the box wins, with a tie going to the frame. For
      // "Tick" in the group at 20, 80 the parent reading lands at 40, 160, which is 200 off; the
      // frame reading is 0 off.
      const geom::Transform a = geom::affine_mul(frames.parent_world, *relative);
      const geom::Transform b = geom::affine_mul(frames.frame_world, *relative);
      out.world = box_distance(b, out.width, out.height, *box) > box_distance(a, out.width, out.height, *box) ? a : b;
    }
  } else if (relative) {
    // Without a box there is nothing to compare with, so the matrix is read as relative to the
    // nearest frame.
    out.world = geom::affine_mul(frames.frame_world, *relative);
  } else if (box) {
    out.world = box_transform();
  } else {
    context.warnings.bump("layers without a position were placed at their parent's origin");
    out.world = frames.parent_world;
  }
  return out;
}

// A world transform is the parent's world transform times the local one, so the local one is the
// parent's inverse times the world.
geom::Transform local_transform(const geom::Transform& parent_world, const geom::Transform& world) {
  const geom::Transform& p = parent_world;
  geom::Transform local;
  // A parent squashed to a line or a point has no inverse. The distance between the two origins is
  // kept then: world x 50 under a parent at x 20 gives 30.
  if (std::abs(p.a * p.d - p.b * p.c) <= 1e-12) {
    local = geom::Transform{1, 0, 0, 1, world.e - p.e, world.f - p.f};
  } else {
    local = geom::affine_mul(geom::affine_inverse(p), world);
  }
  if (!local.is_finite()) return geom::Transform::identity();
  return local;
}

// The mode travels to the children as a plain byte, because the value for "no layout" is not one
// of the modes.
std::optional<std::uint8_t> layout_mode_value(const doc::Node& node) {
  if (!node.layout) return std::nullopt;
  return static_cast<std::uint8_t>(node.layout->mode);
}

// ---- layer properties ----

void map_appearance(doc::Node& node, const Value& layer) {
  node.visible = rest_bool(layer, "visible").value_or(true);
  node.locked = rest_bool(layer, "locked").value_or(false);
  node.opacity = static_cast<float>(clamp(number(layer, "opacity").value_or(1), 0, 1));
  if (const auto name = rest_string(layer, "blendMode")) {
    // An unknown blend mode name leaves the node's own mode unchanged.
    if (const auto mode = blend_mode_from_name(*name)) node.blend = *mode;
  }
  node.is_mask = rest_bool(layer, "isMask").value_or(false);
  const std::string_view mask = text_or_empty(layer, "maskType");
  node.mask_type = mask == "LUMINANCE" ? doc::MaskType::Luminance
                   : mask == "VECTOR"  ? doc::MaskType::Vector
                                       : doc::MaskType::Alpha;
}

// Entries that are not finite numbers are left out, so the result can be shorter than the input. A
// caller that needs a fixed length has to check it, as the corner radii do.
std::vector<double> number_list(std::span<const Value> elements) {
  std::vector<double> out;
  for (const Value& v : elements) {
    if (!v.is_number()) continue;
    const auto d = v.number_as_f64();
    if (d && std::isfinite(*d)) out.push_back(clamp(*d, 0, 1e6));
  }
  return out;
}

// Must run before map_vector_data, which looks at these paints and this stroke weight to choose
// between two outlines.
void map_paints_and_stroke(RestImportContext& context, doc::Node& node, const Value& layer) {
  const Value& fills = member(layer, "fills");
  std::optional<std::vector<doc::Paint>> read;
  if (fills.is_array()) read = rest_paints(rest_array(layer, "fills"), context);
  // A group never takes the fills that the file lists for it. A layer without a list gets no
  // fills, except a text, which keeps those it was made with.
  if (read && !node.is(NodeType::Group)) {
    node.fills = std::move(*read);
  } else if (!read && !node.is(NodeType::Text)) {
    node.fills = std::vector<doc::Paint>{};
  }
  // An array that gave no paint still counts as a list that was read.
  node.strokes = member(layer, "strokes").is_array() ? rest_paints(rest_array(layer, "strokes"), context)
                                                     : std::vector<doc::Paint>{};

  // Edited as a copy and stored at the end only if it differs, so a layer with default stroke
  // values keeps what the node already had.
  doc::StrokeProps stroke = node.stroke.get();
  if (const auto weight = number(layer, "strokeWeight")) stroke.weight = clamp(*weight, 0, 1e6);
  // A side that is not given takes the common weight, so that weight must be read first. With
  // "strokeWeight" 2 and only "top" given as 5, the sides are 5, 2, 2, 2.
  if (const Value* sides = layer.find("individualStrokeWeights")) {
    const auto side = [&](std::string_view key) {
      const auto v = finite_number_field(sides, key);
      return v ? clamp(*v, 0, 1e6) : stroke.weight;
    };
    stroke.sides = std::array<double, 4>{side("top"), side("right"), side("bottom"), side("left")};
  }
  const std::string_view align = text_or_empty(layer, "strokeAlign");
  // Here and for the join below, a missing or unknown name leaves the default in place.
  if (align == "INSIDE") stroke.align = doc::StrokeAlign::Inside;
  else if (align == "CENTER") stroke.align = doc::StrokeAlign::Center;
  else if (align == "OUTSIDE") stroke.align = doc::StrokeAlign::Outside;
  // The common cap sets both ends first, so that the two keys for single ends can override it
  // afterwards.
  if (const auto cap = rest_string(layer, "strokeCap")) stroke.cap_start = stroke.cap_end = doc::stroke_cap_from_rest_name(*cap);
  if (const auto cap = rest_string(layer, "strokeCapStart")) stroke.cap_start = doc::stroke_cap_from_rest_name(*cap);
  if (const auto cap = rest_string(layer, "strokeCapEnd")) stroke.cap_end = doc::stroke_cap_from_rest_name(*cap);
  const std::string_view join = text_or_empty(layer, "strokeJoin");
  if (join == "MITER") stroke.join = doc::StrokeJoin::Miter;
  else if (join == "BEVEL") stroke.join = doc::StrokeJoin::Bevel;
  else if (join == "ROUND") stroke.join = doc::StrokeJoin::Round;
  if (layer.find("strokeDashes")) {
    stroke.dashes = number_list(rest_array(layer, "strokeDashes"));
    // A pattern without one positive length would never advance along the path. [0, 0] is
    // therefore dropped and the stroke is solid, while [4, 2] stays.
    if (std::none_of(stroke.dashes.begin(), stroke.dashes.end(), [](double d) { return d > 0; })) stroke.dashes.clear();
  }
  if (const Value& profile = member(layer, "strokeWidthProfile"); profile.is_array()) {
    std::vector<doc::WidthPoint> points;
    const auto items = profile.as_array();
    // At most the first 64 entries are looked at. Each needs two numbers, and a third one is
    // optional and counts as 0 when it is absent.
    for (const Value& item : items.first(std::min<std::size_t>(items.size(), 64))) {
      if (!item.is_array() || item.as_array().size() < 2) continue;
      const auto entries = item.as_array();
      if (!entries[0].is_number() || !entries[1].is_number()) continue;
      const double bias = entries.size() > 2 && entries[2].is_number() ? entries[2].number_as_f64().value_or(0) : 0;
      points.push_back({entries[0].number_as_f64().value_or(NAN), entries[1].number_as_f64().value_or(NAN), bias});
    }
    if (!points.empty()) {
      auto normalized = doc::WidthProfile::normalized_points(points);
      // The sort is stable, so points at the same position keep the order the file gave them.
      std::stable_sort(normalized.begin(), normalized.end(),
                       [](const doc::WidthPoint& a, const doc::WidthPoint& b) { return a.t < b.t; });
      if (!normalized.empty()) stroke.width_profile = doc::WidthProfile{std::move(normalized)};
    }
  }
  // The limit is one over the sine of half the angle, so 60 degrees gives 1 / sin 30 = 2. An angle
  // of 0 would divide by zero, which is why both ends of the range are excluded, and the result is
  // held between 1 and 100.
  if (const auto angle = number(layer, "strokeMiterAngle"); angle && *angle > 0 && *angle < 180) {
    // The angle form loses the last bits of a limit; a limit within a few
    // units of the last place of a 32-bit float is that float (4 comes back
    // as 4, not 3.999999999999999).
    double limit = 1 / std::sin(*angle * std::numbers::pi / 180 * 0.5);
    const double as_float = static_cast<float>(limit);
    if (std::abs(as_float - limit) <= 8 * std::numeric_limits<double>::epsilon() * limit) limit = as_float;
    stroke.miter_limit = clamp(limit, 1, 100);
  }
  if (!(stroke == node.stroke.get())) node.stroke = std::move(stroke);
}

void map_corners_and_constraints(RestImportContext& context, doc::Node& node, const Value& layer) {
  node.cold_mut().effects = member(layer, "effects").is_array()
                                ? rest_effects(rest_array(layer, "effects"), context)
                                : std::vector<doc::Effect>{};
  if (doc::has_corner_radius(node.type())) {
    doc::Corners corners = node.cold().corners;
    // The common radius fills all four corners first, and a list of single radii replaces them
    // after that.
    if (const auto radius = number(layer, "cornerRadius")) corners.radii.fill(clamp(*radius, 0, 1e6));
    if (member(layer, "rectangleCornerRadii").is_array()) {
      const auto radii = number_list(rest_array(layer, "rectangleCornerRadii"));
      // number_list drops unusable entries, so a list with one bad value comes back with three and
      // is ignored as a whole; the common radius then stands. Filling in what is left would move
      // radii to the wrong corners.
      if (radii.size() == 4) std::copy(radii.begin(), radii.end(), corners.radii.begin());
    }
    if (const auto smoothing = number(layer, "cornerSmoothing")) corners.smoothing = clamp(*smoothing, 0, 1);
    node.cold_mut().corners = corners;
  }
  if (const Value* constraints = layer.find("constraints")) {
    const std::string_view h = text_or_empty(*constraints, "horizontal");
    const std::string_view v = text_or_empty(*constraints, "vertical");
    using H = doc::HConstraint;
    using V = doc::VConstraint;
    // A name that is not listed takes the last choice, Left here and Top below. A layer without
    // "constraints" does not get this far and keeps the node's own values.
    node.constraints.horizontal = h == "RIGHT"        ? H::Right
                                  : h == "LEFT_RIGHT" ? H::LeftRight
                                  : h == "CENTER"     ? H::Center
                                  : h == "SCALE"      ? H::Scale
                                                      : H::Left;
    node.constraints.vertical = v == "BOTTOM"       ? V::Bottom
                                : v == "TOP_BOTTOM" ? V::TopBottom
                                : v == "CENTER"     ? V::Center
                                : v == "SCALE"      ? V::Scale
                                                    : V::Top;
  }
}

std::uint32_t count_or(const Value& layer, std::string_view key, double min, std::uint32_t fallback) {
  const auto v = number(layer, key);
  // A number below the minimum counts as not given. With a minimum of 1 and a fallback of 2, a
  // value of 0 gives 2, 3.9 gives 3 and 5000 gives 1000; bounding before the cast keeps it within
  // the integer's range.
  if (!v || *v < min) return fallback;
  return static_cast<std::uint32_t>(std::min(*v, 1000.0));
}

void map_auto_layout(doc::Node& node, const Value& layer) {
  // Other kinds return with clip, layout and grids untouched, which also means map_sizing finds no
  // layout on them.
  if (!is_frame_like_kind(node.type())) return;
  if (const auto clip = rest_bool(layer, "clipsContent")) node.clip = *clip;
  const std::string_view mode = text_or_empty(layer, "layoutMode");
  if (mode != "HORIZONTAL" && mode != "VERTICAL" && mode != "GRID") {
    node.layout = std::nullopt;
  } else {
    doc::AutoLayout layout;
    layout.mode = mode == "HORIZONTAL" ? doc::LayoutMode::Horizontal
                  : mode == "VERTICAL" ? doc::LayoutMode::Vertical
                                       : doc::LayoutMode::Grid;
    layout.wrap = text_or_empty(layer, "layoutWrap") == "WRAP";
    // A grid has its own two gap keys, and its gaps cannot be negative. In a row or column the
    // item spacing may be negative, which lets neighbours overlap.
    if (layout.mode == doc::LayoutMode::Grid) {
      layout.gap = clamp(number(layer, "gridColumnGap").value_or(0), 0, 1e6);
      layout.cross_gap = clamp(number(layer, "gridRowGap").value_or(0), 0, 1e6);
    } else {
      layout.gap = clamp(number(layer, "itemSpacing").value_or(0), -1e6, 1e6);
      layout.cross_gap = clamp(number(layer, "counterAxisSpacing").value_or(0), 0, 1e6);
    }
    const auto pad = [&](std::string_view key) { return clamp(number(layer, key).value_or(0), 0, 1e6); };
    // The order is top, right, bottom, left.
    layout.padding = {pad("paddingTop"), pad("paddingRight"), pad("paddingBottom"), pad("paddingLeft")};
    const std::string_view main = text_or_empty(layer, "primaryAxisAlignItems");
    using M = doc::MainAlign;
    layout.main_align = main == "CENTER"          ? M::Center
                        : main == "MAX"           ? M::Max
                        : main == "SPACE_BETWEEN" ? M::SpaceBetween
                        : main == "SPACE_AROUND"  ? M::SpaceAround
                        : main == "SPACE_EVENLY"  ? M::SpaceEvenly
                                                  : M::Min;
    const std::string_view cross = text_or_empty(layer, "counterAxisAlignItems");
    layout.cross_align = cross == "CENTER"     ? doc::CrossAlign::Center
                         : cross == "MAX"      ? doc::CrossAlign::Max
                         : cross == "BASELINE" ? doc::CrossAlign::Baseline
                                               : doc::CrossAlign::Min;
    layout.content_align = text_or_empty(layer, "counterAxisAlignContent") == "SPACE_BETWEEN"
                               ? doc::ContentAlign::SpaceBetween
                               : doc::ContentAlign::Auto;
    // Read in each mode, although a row or a column names no counts; those get the fallback of 2.
    layout.grid_columns = count_or(layer, "gridColumnCount", 1, 2);
    layout.grid_rows = count_or(layer, "gridRowCount", 1, 2);
    layout.strokes_included = rest_bool(layer, "strokesIncludedInLayout").value_or(false);
    layout.reverse_z = rest_bool(layer, "itemReverseZIndex").value_or(false);
    node.layout = std::move(layout);
  }
  std::vector<doc::LayoutGrid> grids = member(layer, "layoutGrids").is_array()
                                           ? rest_layout_grids(rest_array(layer, "layoutGrids"))
                                           : std::vector<doc::LayoutGrid>{};
  // The rare part is opened for writing only when there are grids to store or old ones to clear.
  if (!grids.empty() || !node.rare().grids.empty()) node.rare_mut().grids = std::move(grids);
}

std::optional<doc::Sizing> sizing_from(std::string_view text) {
  if (text == "FIXED") return doc::Sizing::Fixed;
  if (text == "HUG") return doc::Sizing::Hug;
  if (text == "FILL") return doc::Sizing::Fill;
  return std::nullopt;
}

std::optional<doc::GridCellAlign> cell_align(std::string_view text) {
  if (text == "MIN") return doc::GridCellAlign::Min;
  if (text == "CENTER") return doc::GridCellAlign::Center;
  if (text == "MAX") return doc::GridCellAlign::Max;
  return std::nullopt;
}

// Collects sizing from the weakest source to the strongest: hugging from the node's own layout or
// text, filling from the parent's layout, then the explicit sizing keys. Later steps overwrite
// earlier ones, so their order matters, and map_auto_layout must have set node.layout before.
void map_sizing(doc::Node& node, const Value& layer, std::uint8_t parent_layout_mode) {
  doc::ChildLayout child;
  if (node.layout) {
    const bool primary = text_or_empty(layer, "primaryAxisSizingMode") == "AUTO";
    const bool counter = text_or_empty(layer, "counterAxisSizingMode") == "AUTO";
    const bool vertical = node.layout->mode == doc::LayoutMode::Vertical;
    // The primary axis is vertical in a vertical layout and horizontal otherwise, so the two flags
    // swap. The fixture's "Row" is horizontal with an "AUTO" primary axis and hugs its width but
    // not its height.
    const bool hug_h = vertical ? counter : primary;
    const bool hug_v = vertical ? primary : counter;
    if (hug_h) child.sizing_h = doc::Sizing::Hug;
    if (hug_v) child.sizing_v = doc::Sizing::Hug;
  }
  // A text hugs its content where it resizes itself, as the editor keeps
  // it: the .fig form holds no sizing of its own for it, and a file that
  // gives one says so below.
  if (const auto* text = node.as<doc::NodeKind::Text>()) {
    // Resizing in both directions hugs both axes; resizing in height alone hugs only the vertical
    // one and leaves the width as it is.
    const bool both = text->auto_resize == doc::TextAutoResize::WidthAndHeight;
    if (both) child.sizing_h = doc::Sizing::Hug;
    if (both || text->auto_resize == doc::TextAutoResize::Height) child.sizing_v = doc::Sizing::Hug;
  }
  if (parent_layout_mode != kNoParentLayout) {
    const auto grow_value = number(layer, "layoutGrow");
    const bool grow = grow_value && *grow_value > 0;
    const bool stretch = text_or_empty(layer, "layoutAlign") == "STRETCH";
    const bool vertical = parent_layout_mode == static_cast<std::uint8_t>(doc::LayoutMode::Vertical);
    // Growing works along the parent's axis and stretching across it, so it is the parent's
    // direction that decides here and not the node's. "Chip" has both keys in a horizontal row and
    // fills its width by growing and its height by stretching.
    if (grow) (vertical ? child.sizing_v : child.sizing_h) = doc::Sizing::Fill;
    if (stretch) (vertical ? child.sizing_h : child.sizing_v) = doc::Sizing::Fill;
  }
  // An explicit value wins over what was derived above; a missing or unknown one leaves the
  // derived value.
  if (const auto h = sizing_from(text_or_empty(layer, "layoutSizingHorizontal"))) child.sizing_h = *h;
  if (const auto v = sizing_from(text_or_empty(layer, "layoutSizingVertical"))) child.sizing_v = *v;
  child.absolute = text_or_empty(layer, "layoutPositioning") == "ABSOLUTE";
  const auto limit = [&](std::string_view key) -> std::optional<double> {
    const auto v = number(layer, key);
    if (!v) return std::nullopt;
    return clamp(*v, 0, 1e6);
  };
  child.min_w = limit("minWidth");
  child.max_w = limit("maxWidth");
  child.min_h = limit("minHeight");
  child.max_h = limit("maxHeight");
  const auto anchor = [&](std::string_view key) -> std::optional<std::uint32_t> {
    const auto v = number(layer, key);
    // A negative index means no anchor. Others are capped at 1000 before the cast and lose their
    // fraction.
    if (!v || *v < 0) return std::nullopt;
    return static_cast<std::uint32_t>(std::min(*v, 1000.0));
  };
  child.grid_column = anchor("gridColumnAnchorIndex");
  child.grid_row = anchor("gridRowAnchorIndex");
  // A span of 0 stands for "not given".
  child.grid_column_span = anchor("gridColumnSpan").value_or(0);
  child.grid_row_span = anchor("gridRowSpan").value_or(0);
  child.grid_align_h = cell_align(text_or_empty(layer, "gridChildHorizontalAlign"));
  child.grid_align_v = cell_align(text_or_empty(layer, "gridChildVerticalAlign"));
  node.child_layout = child;
}

void map_exports_and_scrolling(RestImportContext& context, doc::Node& node, const Value& layer) {
  std::vector<doc::ExportSetting> exports = member(layer, "exportSettings").is_array()
                                                ? export_settings_from_json(rest_array(layer, "exportSettings"))
                                                : std::vector<doc::ExportSetting>{};
  const std::string_view overflow = text_or_empty(layer, "overflowDirection");
  const doc::Overflow direction = overflow == "HORIZONTAL_SCROLLING"                ? doc::Overflow::Horizontal
                                  : overflow == "VERTICAL_SCROLLING"                ? doc::Overflow::Vertical
                                  : overflow == "HORIZONTAL_AND_VERTICAL_SCROLLING" ? doc::Overflow::Both
                                                                                    : doc::Overflow::None;
  doc::ScrollPosition position = doc::ScrollPosition::Scrolls;
  // "isFixed" is looked at only when there is no "scrollBehavior" string, so the two cannot
  // contradict each other.
  if (const auto behavior = rest_string(layer, "scrollBehavior")) {
    position = *behavior == "FIXED"            ? doc::ScrollPosition::Fixed
               : *behavior == "STICKY_SCROLLS" ? doc::ScrollPosition::Sticky
                                               : doc::ScrollPosition::Scrolls;
  } else if (rest_bool(layer, "isFixed").value_or(false)) {
    position = doc::ScrollPosition::Fixed;
  }
  const doc::NodeRare& rare = node.rare();
  // Compares with the current values first, so a layer that exports nothing and scrolls in the
  // default way never opens its rare part for writing.
  if (!exports.empty() || !rare.exports.empty() || direction != rare.overflow || position != rare.scroll_position) {
    doc::NodeRare& out = node.rare_mut();
    out.exports = std::move(exports);
    out.overflow = direction;
    out.scroll_position = position;
  }
  // An interaction can name a layer that does not exist yet, so only the node id and a pointer to
  // the layer's JSON are queued here.
  if (non_empty_array(layer, "interactions") || rest_string(layer, "transitionNodeID"))
    context.pending_interactions.emplace_back(node.id, &layer);
  if (const auto id = rest_string(layer, "id")) {
    // Layers with overlay settings are noted under their REST id; if an id appears twice, the
    // first one stays.
    if (layer.find("overlayPositionType") || layer.find("overlayBackground") ||
        layer.find("overlayBackgroundInteraction"))
      context.overlay_ids.emplace(std::string(*id), &layer);
  }
}

// Bounds the entries of one network, counted together over its lists.
constexpr std::size_t kNetworkLimit = 200'000;

// Checks a decoded network as a whole: vertices, segments and loop entries share one limit, so
// 150,000 vertices with 60,000 segments are refused. One coordinate that is not finite or lies
// beyond 1e7 refuses all of it, because dropping a vertex would shift the indices of those after
// it.
bool network_in_range(const doc::VectorNetwork& network) {
  std::size_t entries = network.vertices.size() + network.segments.size();
  for (const doc::Region& region : network.regions) {
    for (const auto& loop : region.loops) entries += loop.size();
  }
  if (entries > kNetworkLimit) return false;
  const auto ok = [](double v) { return std::isfinite(v) && std::abs(v) <= 1e7; };
  for (const doc::Vertex& v : network.vertices) {
    if (!ok(v.x) || !ok(v.y) || !ok(v.radius)) return false;
  }
  for (const doc::Segment& s : network.segments) {
    if (!ok(s.ta.x) || !ok(s.ta.y) || !ok(s.tb.x) || !ok(s.tb.y)) return false;
  }
  return true;
}

// The network of "vectorNetwork" when it is usable. Its lists are counted
// before anything is decoded from them.
std::optional<doc::VectorNetwork> explicit_network(const Value& value) {
  std::size_t listed = 0;
  for (std::string_view key : {"vertices", "segments"}) {
    const Value& list = member(value, key);
    if (list.is_array()) listed += list.as_array().size();
  }
  // For a network given as an array, the lengths of the arrays inside it are added up.
  if (value.is_array()) {
    for (const Value& item : value.as_array()) listed += item.is_array() ? item.as_array().size() : 0;
  }
  if (listed > kNetworkLimit) return std::nullopt;
  auto network = base::json::from_value<doc::VectorNetwork>(value);
  if (!network || !network_in_range(*network)) return std::nullopt;
  // Radii passed the range check in either sign, and a negative one becomes 0 here.
  for (doc::Vertex& v : network->vertices) v.radius = clamp(v.radius, 0, 1e6);
  network->normalized();
  // Tested after normalized(), since what counts is the network that would be stored. One without
  // segments draws nothing, and the caller falls back to the outlines.
  if (network->segments.empty()) return std::nullopt;
  return std::move(*network);
}

void map_vector_data(RestImportContext& context, doc::Node& node, const Value& layer) {
  auto* vector = node.as<doc::NodeKind::Vector>();
  if (!vector) return;
  // A usable network is preferred to outlines and ends the function, leaving fills and strokes as
  // they were mapped. An unusable one gives a warning and the outlines below are tried.
  if (const Value* given = layer.find("vectorNetwork")) {
    if (auto network = explicit_network(*given)) {
      vector->network = std::move(*network);
      return;
    }
    context.warnings.bump("invalid or oversized vector networks import as outlines");
  }
  const auto visible = [](const doc::SharedList<doc::Paint>& paints) {
    return std::any_of(paints.begin(), paints.end(), [](const doc::Paint& p) { return p.visible; });
  };
  // The stroke's outline is preferred only where the stroke is all there is to see: a visible
  // stroke paint, no visible fill and a weight above zero. In other cases the fill outline comes
  // first, and the stroke outline serves when there is no fill outline.
  const bool fill_first = !visible(node.strokes) || visible(node.fills) || node.stroke->weight <= 0;
  auto fill = rest_geometry_path(context, layer, "fillGeometry");
  auto stroke = rest_geometry_path(context, layer, "strokeGeometry");
  const RestPath* chosen = nullptr;
  if (stroke && !fill_first) chosen = &*stroke;
  else if (fill) chosen = &*fill;
  else if (stroke) chosen = &*stroke;
  if (!chosen) {
    context.warnings.bump("vectors without geometry are empty (export the file JSON with geometry=paths)");
    return;
  }
  vector = node.as<doc::NodeKind::Vector>();
  vector->network = doc::VectorNetwork::from_path(chosen->path);
  // The winding rule belongs to the chosen path, and without it a shape with holes could be filled
  // in.
  for (doc::Region& region : vector->network.regions) region.winding = chosen->winding;
  if (chosen == &*stroke) {
    // An outlined stroke is an area, so its paints move over to the fills. Leaving them as strokes
    // would draw a stroke around the outline of a stroke.
    node.fills = node.strokes;
    node.strokes = std::vector<doc::Paint>{};
  }
}

// Puts back the shape that a stroke outline was made from, when the layer carries it under
// "outlinedStroke". If the original cannot be decoded, has another kind or holds an unusable
// network, the function returns early and the layer stays an outline.
void restore_outline_original(doc::Node& node, const Value& layer) {
  const Value* value = layer.find("outlinedStroke");
  if (!value) return;
  auto original = base::json::from_value<doc::Original>(*value);
  if (!original) return;
  switch (original->kind.type()) {
    case NodeType::Rectangle:
    case NodeType::Ellipse:
    case NodeType::Polygon:
    case NodeType::Star:
    case NodeType::Line: break;
    case NodeType::Vector: {
      auto& network = std::get<doc::NodeKind::Vector>(original->kind.value).network;
      // Checked before normalized() runs, so that the work there stays bounded.
      if (network.vertices.size() + network.segments.size() > kNetworkLimit || !network_in_range(network)) return;
      network.normalized();
      break;
    }
    default: return;
  }
  doc::StrokeProps& stroke = original->stroke;
  // This stroke comes straight from the decoder and has not passed the clamping in
  // map_paints_and_stroke, so the same limits are applied again here: a weight up to 1e6, and 64
  // points in the width profile.
  stroke.weight = std::isfinite(stroke.weight) ? clamp(stroke.weight, 0, 1e6) : 0;
  if (stroke.width_profile) {
    auto& points = stroke.width_profile->points;
    if (points.size() > 64) points.resize(64);
    points = doc::WidthProfile::normalized_points(points);
    std::stable_sort(points.begin(), points.end(),
                     [](const doc::WidthPoint& a, const doc::WidthPoint& b) { return a.t < b.t; });
  }
  if (stroke.brush) stroke.brush = stroke.brush->sanitized();
  if (stroke.dashes.size() > 64) stroke.dashes.resize(64);
  if (original->fills.size() > 64) original->fills.resize(64);
  if (original->strokes.size() > 64) original->strokes.resize(64);
  // The checks that can refuse the original lie above this line, so a refusal leaves the node
  // unchanged.
  node.kind = std::move(original->kind);
  node.fills = std::move(original->fills);
  node.strokes = std::move(original->strokes);
  node.stroke = std::move(original->stroke);
  // The outline was filled with the stroke's paints, so its fill style and
  // its fill colour variables are the stroke's: they go back to the stroke.
  const doc::NodeRare& rare = node.rare();
  // Finds out first whether there is a fill or stroke link to move, so that nodes without one do
  // not open their rare part for writing.
  const bool fill_links = rare.styles.fill || rare.styles.stroke ||
                          std::ranges::any_of(rare.bound, [](const auto& entry) {
                            const std::string_view key = entry.first;
                            return key == "fill" || key.starts_with("fills/") || key == "stroke" ||
                                   key.starts_with("strokes/");
                          });
  if (!fill_links) return;
  doc::NodeRare& out = node.rare_mut();
  out.styles.stroke = std::move(out.styles.fill);
  // The explicit reset makes the fill side empty, whatever the move left behind.
  out.styles.fill.reset();
  // Built as a new map, because renaming keys in the one being walked would disturb the loop.
  // "fill" becomes "stroke" and "fills/0" becomes "strokes/0"; the old stroke entries are dropped,
  // since the outline's fill entries take their place; other keys are kept.
  std::map<std::string, std::string, std::less<>> bound;
  for (auto& [key, variable] : out.bound) {
    const std::string_view k = key;
    if (k == "fill") bound.insert_or_assign("stroke", std::move(variable));
    else if (k.starts_with("fills/")) bound.insert_or_assign("strokes/" + std::string(k.substr(6)), std::move(variable));
    else if (k != "stroke" && !k.starts_with("strokes/")) bound.insert_or_assign(key, std::move(variable));
  }
  out.bound = std::move(bound);
}

}  // namespace

std::optional<std::uint32_t> rest_point_count(const Value& layer) {
  return rest_point_count_value(layer.is_object() ? layer.find("pointCount") : nullptr);
}

std::optional<std::uint32_t> rest_point_count_value(const Value* point_count) {
  if (!point_count || !point_count->is_number()) return std::nullopt;
  const auto count = point_count->number_as_f64();
  // Fewer than three points make no shape, so the count is treated as missing and the caller
  // decides what to do. 5.7 gives 5 and 5000 gives 1000.
  if (!count || !std::isfinite(*count) || *count < 3) return std::nullopt;
  return static_cast<std::uint32_t>(clamp(*count, 0, 1000));
}

// Runs the mapping steps in an order that matters: sizing reads the layout set just before it,
// vector data reads the paints, and the variables and styles come after the values they refer to.
void map_rest_layer(RestImportContext& context, doc::Node& node, const Value& layer, std::uint8_t parent_layout_mode) {
  map_appearance(node, layer);
  map_paints_and_stroke(context, node, layer);
  map_corners_and_constraints(context, node, layer);
  map_auto_layout(node, layer);
  map_sizing(node, layer, parent_layout_mode);
  map_vector_data(context, node, layer);
  map_exports_and_scrolling(context, node, layer);
  map_rest_bound_variables(context, node, layer);
  map_rest_property_references(node, layer);
  map_rest_property_definitions(context, node, layer);
  map_rest_layer_styles(context, node, layer);
  // Last, so that a style made from this layer takes the outline's fills,
  // which are the stroke's paints, and the bindings were checked against
  // the layer the file holds.
  restore_outline_original(node, layer);
}

// Builds one layer and then its children. Each refusal returns before the node is inserted, so the
// whole subtree is left out and not attached somewhere else.
void map_rest_layer_tree(RestImportContext& context, const Value& layer, doc::NodeId parent,
                         const LayerFrames& frames, std::uint8_t parent_layout_mode, std::uint64_t depth,
                         bool place_by_bounds) {
  if (depth > kRestDepthLimit) {
    context.warnings.bump(fmt::format("layers nested deeper than {} levels were skipped", kRestDepthLimit));
    return;
  }
  if (context.layer_count >= kRestLayerLimit) {
    context.warnings.bump(fmt::format("the file has more than {} layers; the rest were skipped", kRestLayerLimit));
    return;
  }
  const auto type = rest_string(layer, "type");
  if (!type) {
    context.warnings.bump("layers without a type were skipped");
    return;
  }
  // Noted before kind_of because mapping a text also works on the context, and compared again
  // before the children are walked. A difference therefore belongs to this layer alone.
  const std::uint64_t deferred_before = context.deferred_image_uses;
  auto kind = kind_of(context, layer, *type);
  if (!kind) {
    context.warnings.bump(fmt::format("{} layers are not supported and were skipped", quoted_in_warning(*type)));
    return;
  }
  const Placement placement = place_layer(context, layer, frames, place_by_bounds);
  auto id = context.document.new_node_id();
  if (!id) return;
  const auto name = rest_string(layer, "name");
  const std::string node_name = name ? std::string(kept_name(context, *name)) : default_name(*kind);
  doc::Node node = doc::Node::make(*id, std::move(*kind), node_name, placement.width, placement.height);
  // Children get their place in page space too, so each level subtracts its parent here and
  // rounding in one local transform does not add up down the tree.
  node.transform = local_transform(frames.parent_world, placement.world);
  map_rest_layer(context, node, layer, parent_layout_mode);
  const NodeType made = node.type();
  // Taken now because the node is moved into the document on insertion.
  const std::uint8_t child_layout_mode = layout_mode_value(node).value_or(kNoParentLayout);
  // `depth` counts the layers above the parent, the page being at 0: the
  // insert checks the depth limit against it without walking up.
  if (!doc::insert_node_below(context.document, std::move(node), parent, depth)) return;
  // Counted after insertion, so skipped layers do not use up the limit.
  ++context.layer_count;
  if (context.deferred_image_uses != deferred_before) context.layers_with_deferred_images.push_back(*id);
  // If two layers share a REST id, references go to the first one.
  if (const auto rest_id = rest_string(layer, "id")) context.layer_ids.emplace(*rest_id, *id);
  if (*type == "INSTANCE") context.instance_queue.emplace_back(*id, &layer);

  if (!non_empty_array(layer, "children")) return;
  if (!is_rest_container(made)) {
    context.warnings.bump(fmt::format("children of {} layers were skipped", quoted_in_warning(*type)));
    return;
  }
  const bool group_like = made == NodeType::Group || made == NodeType::BooleanOp;
  // A group does not start a new frame for its children's matrices, so it hands down the frame it
  // was given. Under the fixture's "Badge" the parent is the group at 20, 80 while the frame is
  // still "Screen" at 0, 0.
  const LayerFrames inner{placement.world, group_like ? frames.frame_world : placement.world};
  // If the child runs take this layer's children, the loop and the group fit below are both
  // skipped, which is why group_like is passed along.
  if (context.child_runs &&
      context.child_runs->take_children(context, layer, *id, inner, child_layout_mode, depth + 1, group_like))
    return;
  // Every child of the array, not only the first 256: a frame may hold
  // thousands of layers, and the layer limit bounds them all.
  for (const Value& child : member(layer, "children").as_array())
    map_rest_layer_tree(context, child, *id, inner, child_layout_mode, depth + 1, false);
  // A group's box follows from its children, so it can be fitted only once they are all inserted.
  if (group_like) (void)doc::fit_to_children(context.document, *id);
}

namespace {

// Picks a device by looking for words inside the identifier, after raising its ASCII letters so
// that case does not matter. Without a match the size decides.
std::string preset_device(std::string_view identifier, std::optional<std::pair<double, double>> size) {
  std::string upper(identifier);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto has = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return upper.find(w) != upper.npos; });
  };
  // The order of these tests matters: "GALAXY_TAB" must be tried before the plain "GALAXY" further
  // down, or a tablet would come out as a phone.
  if (has({"IPAD", "TABLET", "GALAXY_TAB", "SURFACE_PRO"})) return "iPad mini";
  if (has({"MACBOOK", "LAPTOP"})) return "MacBook Air";
  if (has({"DESKTOP", "IMAC", "MONITOR", "BROWSER", "TV"})) return "Desktop";
  if (has({"ANDROID", "PIXEL", "GALAXY"})) return "Android Compact";
  if (has({"IPHONE"})) return has({"MAX", "PLUS"}) ? "iPhone 16 Pro Max" : "iPhone 16";
  return device_name_for_size(size);
}

}  // namespace

void map_rest_page(RestImportContext& context, const Value& canvas) {
  // Without a page there is nowhere to put the layers, so the children are skipped too.
  const auto page = map_rest_page_settings(context, canvas);
  if (!page) return;
  const Value& children = member(canvas, "children");
  if (!children.is_array()) return;
  map_rest_page_children(context, children.as_array(), *page);
}

void map_rest_page_children(RestImportContext& context, std::span<const Value> children, doc::NodeId page) {
  // The page's space is the world, so its layers start from the identity transform, with no parent
  // layout and at depth 0.
  const LayerFrames identity{};
  for (const Value& child : children)
    map_rest_layer_tree(context, child, page, identity, kNoParentLayout, 0, false);
}

// Adds the page and sets all that is not a layer, so that the children can be built separately, by
// map_rest_page or by the side-by-side way.
std::optional<doc::NodeId> map_rest_page_settings(RestImportContext& context, const Value& canvas) {
  const auto name = rest_string(canvas, "name");
  auto page = doc::add_page(context.document, name ? kept_name(context, *name) : std::string_view("Page"));
  if (!page) return std::nullopt;
  doc::Node* node = context.document.get_node_mut(*page);
  auto* settings = node ? node->as<doc::NodeKind::Page>() : nullptr;
  if (!settings) return std::nullopt;
  if (const auto background = rest_color(member(canvas, "backgroundColor"))) settings->background = *background;
  std::optional<doc::Color> presentation;
  if (const auto backgrounds = rest_array(canvas, "prototypeBackgrounds"); !backgrounds.empty()) {
    // Looks at the first background alone. A fully clear colour counts as none, and another one is
    // made opaque: an alpha of 0.5 becomes 1.
    if (auto color = rest_color(backgrounds.front()); color && color->a > 0) {
      color->a = 1;
      presentation = color;
    }
  }
  const Value& device = member(canvas, "prototypeDevice");
  std::optional<doc::PrototypeSettings> prototype;
  if (device.is_object()) {
    doc::PrototypeSettings out;
    const Value& size_value = member(device, "size");
    std::optional<std::pair<double, double>> size;
    if (const auto w = number(size_value, "width"), h = number(size_value, "height"); w && h) size = {{*w, *h}};
    const std::string_view type = text_or_empty(device, "type");
    // A preset is matched by its identifier, with the size as a second hint. Another type, or a
    // custom device without a positive size, shows no device.
    if (type == "PRESET") out.device = preset_device(text_or_empty(device, "presetIdentifier"), size);
    else if (type == "CUSTOM" && size && size->first > 0 && size->second > 0) out.device = device_name_for_size(size);
    else out.device = "None";
    out.rotation = doc::parse_device_rotation(text_or_empty(device, "rotation")).value_or(doc::DeviceRotation::Portrait);
    // Replaces the name chosen above when both sides are at least 1. The rotation is built into
    // the size: 390.4 by 844 in landscape is stored as 844 by 390 in portrait, so it is not turned
    // a second time.
    if (type == "CUSTOM" && size && size->first >= 1 && size->second >= 1) {
      out.device = "Custom size";
      double w = std::round(std::min(size->first, 10000.0));
      double h = std::round(std::min(size->second, 10000.0));
      if (out.rotation == doc::DeviceRotation::Landscape) std::swap(w, h);
      out.custom_size = {w, h};
      out.rotation = doc::DeviceRotation::Portrait;
    }
    if (presentation) out.background = *presentation;
    prototype = out;
  } else if (presentation) {
    prototype = doc::PrototypeSettings{};
    prototype->background = *presentation;
  }
  if (prototype) settings->prototype = *prototype;
  if (auto modes = read_explicit_variable_modes(context, canvas); !modes.empty()) {
    // The page is looked up again, because the context was passed to another function since the
    // pointer was taken.
    node = context.document.get_node_mut(*page);
    if (node) node->rare_mut().var_modes = std::move(modes);
  }

  bool any_flow = false;
  for (const Value& start : rest_array(canvas, "flowStartingPoints")) {
    const auto node_ref = rest_string(start, "nodeId");
    if (!node_ref) continue;
    const auto flow_name = rest_string(start, "name");
    // The page's layers do not exist yet, so the start is queued with its REST id.
    context.pending_flows.push_back({std::string(flow_name ? first_200_chars(*flow_name) : "Flow"), *page,
                                     std::string(*node_ref)});
    any_flow = true;
  }
  // The single start node is a fallback for a page with no list of flows. A list whose entries
  // name no node does not bring it back.
  if (!any_flow && rest_array(canvas, "flowStartingPoints").empty()) {
    if (const auto start = rest_string(canvas, "prototypeStartNodeID"); start && !start->empty())
      context.pending_flows.push_back({"Flow 1", *page, std::string(*start)});
  }
  return *page;
}

bool looks_like_rest_file(const Value& value) {
  if (text_or_empty(member(value, "document"), "type") == "DOCUMENT") return true;
  const Value& nodes = member(value, "nodes");
  if (!nodes.is_object()) return false;
  // One entry with a typed document is enough; map_rest_document leaves out the others.
  return std::any_of(nodes.as_object().begin(), nodes.as_object().end(),
                     [](const base::json::Member& m) { return rest_string(member(m.value, "document"), "type"); });
}

doc::Document new_document_named(std::string_view name) { return doc::Document{std::string(name)}; }

namespace {

// Shared by both ways of building pages, so that they warn with the same words.
constexpr std::string_view kNotAPage = "document children other than pages were skipped";

// The collections may lie under "meta" or at the top level. The pointer leads into the given
// value, and null means neither form was found.
const Value* variables_source(const Value& value) {
  const Value& meta = member(value, "meta");
  if (member(meta, "variableCollections").is_object()) return &meta;
  if (member(value, "variableCollections").is_object()) return &value;
  return nullptr;
}

// The roots' pages and loose layers, one after another.
void map_rest_roots(RestImportContext& context, std::span<const Value* const> roots) {
  // Made when the first loose layer turns up and then shared by all roots, so a nodes response
  // with ten layers gives one extra page and not ten.
  std::optional<doc::NodeId> loose_page;
  for (const Value* root : roots) {
    const Value& node = member(*root, "document");
    const std::string_view type = text_or_empty(node, "type");
    if (type == "CANVAS") {
      map_rest_page(context, node);
    } else if (type == "DOCUMENT") {
      const Value& children = member(node, "children");
      if (!children.is_array()) continue;
      for (const Value& child : children.as_array()) {
        if (text_or_empty(child, "type") == "CANVAS") map_rest_page(context, child);
        else context.warnings.bump(kNotAPage);
      }
    } else {
      if (!loose_page) {
        auto page = doc::add_page(context.document, "Imported layers");
        if (!page) continue;
        loose_page = *page;
      }
      // The last argument asks for placement by bounds, since the parents these layers were cut
      // from are not built.
      map_rest_node(context, node, *loose_page, LayerFrames{}, kNoParentLayout, 0, true);
    }
  }
}

// The same side by side, when the roots hold pages alone and more than one
// step or a layer split below itself; false (nothing built) otherwise, or
// when the steps must be built one after another after all.
bool build_pages_side_by_side(RestImportContext& context, std::span<const Value* const> roots,
                              std::size_t run) {
  std::vector<RestPageStep> steps;
  RestLayerSplits splits;
  for (const Value* root : roots) {
    const Value& node = member(*root, "document");
    const std::string_view type = text_or_empty(node, "type");
    if (type == "CANVAS") {
      add_rest_page_steps(steps, splits, node, run);
    } else if (type == "DOCUMENT") {
      const Value& children = member(node, "children");
      if (!children.is_array()) continue;
      for (const Value& child : children.as_array()) {
        if (text_or_empty(child, "type") == "CANVAS") add_rest_page_steps(steps, splits, child, run);
        else
          steps.push_back(
              {.canvas = nullptr, .opens_page = false, .first = 0, .end = 0, .warning = kNotAPage, .layers = 0,
               .levels = 0});
      }
    } else {
      // Up to here steps have only been listed, so giving up leaves the document unchanged and
      // map_rest_roots can build it from the start.
      return false;
    }
  }
  // A single step without splits leaves nothing to share out.
  return (steps.size() > 1 || !splits.empty()) && build_rest_pages_side_by_side(context, steps, splits);
}

}  // namespace

// Runs in a fixed order: find the roots, fill the lookups, read variables and styles, build the
// pages, then connect what the layers refer to.
std::expected<RestImport, FileError> map_rest_document(const Value& value, const Value* variables,
                                                       const RestImageSource& images,
                                                       const RestGeometryLimits& geometry,
                                                       const RestPathSource& paths,
                                                       const RestPaintSource& paints,
                                                       const RestTransformSource& transforms,
                                                       const RestPageBuild& build) {
  // A whole-file response is one root. A nodes response has one root for each entry with a typed
  // document, and each can bring its own component and style maps.
  std::vector<const Value*> roots;
  if (text_or_empty(member(value, "document"), "type") == "DOCUMENT") {
    roots.push_back(&value);
  } else if (const Value& nodes = member(value, "nodes"); nodes.is_object()) {
    for (const base::json::Member& entry : nodes.as_object()) {
      if (rest_string(member(entry.value, "document"), "type")) roots.push_back(&entry.value);
    }
  }
  if (roots.empty()) return std::unexpected(FileError::not_valid("not a REST API file JSON (no `document`)"));

  const auto name = rest_string(value, "name");
  RestImportContext context;
  // A name of white space alone counts as missing.
  context.document = new_document_named(name && !base::utf8::trim_white_space(*name).empty() ? first_200_chars(*name)
                                                                                             : "Imported file");
  context.image_source = images;
  context.geometry = geometry;
  context.path_source = paths;
  context.paint_source = paints;
  context.transform_source = transforms;
  // The new document may already hold a page. It is noted now so that it can be told from the
  // imported ones and removed at the end.
  const std::size_t first_pages = context.document.pages.size();
  const std::optional<doc::NodeId> first_page =
      first_pages > 0 ? std::optional(context.document.pages.front()) : std::nullopt;

  for (const Value* root : roots) {
    const std::pair<std::string_view, std::map<std::string, const Value*, std::less<>>*> maps[] = {
        {"components", &context.components},
        {"componentSets", &context.component_sets},
        {"styles", &context.style_meta}};
    for (const auto& [key, into] : maps) {
      const Value& entries = member(*root, key);
      if (!entries.is_object()) continue;
      // The maps store pointers into the JSON and not copies. When several roots list the same
      // key, the first one stays.
      for (const base::json::Member& entry : entries.as_object()) into->emplace(std::string(entry.key.view()), &entry.value);
    }
  }

  // The file's own variables are read before those handed in separately, and both before the
  // layers that bind to them.
  if (const Value* source = variables_source(value)) map_rest_variables(context, *source);
  if (variables) {
    if (const Value* source = variables_source(*variables)) {
      map_rest_variables(context, *source);
    } else {
      context.warnings.bump(
          "the variables JSON has no `variableCollections` (expected the local variables response) and was ignored");
    }
  }

  // All roots are read before the first layer is built, because a layer may use a style that
  // another root lists.
  for (const Value* root : roots) read_rest_style_definitions(context, *root);

  // A false result means nothing was built, so building one after another here cannot add a page
  // twice.
  if (!build.side_by_side || !build_pages_side_by_side(context, roots, build.run))
    map_rest_roots(context, roots);

  // The starting page goes only when the import added another, so the document is never left
  // without one.
  if (first_page && first_pages >= 1 && context.document.pages.size() > 1)
    (void)doc::remove_node(context.document, *first_page);
  // Set after the removal, since the current page may have been the one removed.
  if (!context.document.pages.empty()) context.document.current_page = context.document.pages.front();
  move_bindings_to_styles(context.document);
  // Runs when all layers exist, because an instance can come before its component in the file.
  map_rest_components(context);
  // Building the document recorded changes; a fresh import starts with none.
  context.document.changed.clear();
  return RestImport{.document = std::move(context.document), .warnings = context.warnings.texts()};
}

// Has three outcomes: none means the bytes are not this format and another reader may try them, an
// error means they look like it but cannot be read, and otherwise the import is returned.
std::optional<std::expected<RestImport, FileError>> import_rest_file(std::span<const std::uint8_t> bytes,
                                                                     const Value* variables,
                                                                     const RestImageSource& images) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r'))
    ++start;
  if (start == text.size() || text[start] != '{') return std::nullopt;
  if (!base::utf8::is_valid(text)) return std::nullopt;
  // A cheap search before the costly parse; both response forms contain this key.
  if (text.find("\"document\"") == std::string_view::npos) return std::nullopt;
  auto parsed = base::json::parse(text);
  if (!parsed) {
    // Broken JSON is reported as an error only if it also holds the document type's name. Without
    // it the text may be something else, so it is left to other readers.
    if (text.find("\"DOCUMENT\"") == std::string_view::npos) return std::nullopt;
    return std::unexpected(FileError::not_valid("REST API file JSON: " + parsed.error().to_string()));
  }
  if (!looks_like_rest_file(*parsed)) return std::nullopt;
  return map_rest_document(*parsed, variables, images);
}

}  // namespace sketvane::format
