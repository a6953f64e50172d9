/*
 * Turns one layer of a document, and its descendants down to a requested depth, into a JSON object
 * for inspection. node_json keeps an explicit stack: start() opens a layer by running a Writer
 * over it, children are opened one after another, and finish() closes the layer so that its value
 * can go into the entry below. A Writer collects key and value pairs for a single layer, mostly
 * leaving out settings that hold their defaults, so a missing key usually means the default. The
 * document is read through const references and the result owns its data.
 */
#include "engine/devmode/node_json.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "base/json/value_helpers.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/values/value_text.hpp"
#include "engine/canvas/canvas_rules.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/devmode/dev_resources.hpp"
#include "engine/json/engine_values_json.hpp"
#include "engine/json/result_json.hpp"
#include "engine/props/value_readers.hpp"
#include "engine/support/member_case.hpp"
#include "pathops/grid_layout.hpp"
#include "base/numbers.hpp"

namespace sketvane::engine {

namespace json = base::json;
using doc::Node;
using doc::NodeType;
using json::Array;
using json::Member;
using json::Value;

namespace {

// 180 divided by pi: multiplying by it turns radians into degrees, so a sweep of pi comes out as
// 180.
constexpr double kDegrees = 57.29577951308232;
// Deeper than any layer tree a document can hold; past it children are
// summarised, so a damaged tree with a cycle still ends.
constexpr std::size_t kMaxNesting = 10'002;

// The record's own JSON form; every record here has one, so a failure
// (a value that is not finite deep inside) shows as null, not as a
// half-written object.
template <class T>
Value written(const T& record) {
  // The conversion result is tested before it is opened, and its value is moved out because the
  // local is about to end.
  auto v = json::to_value(record);
  return v ? std::move(*v) : Value();
}

// Writes the items one by one, so an item that cannot be written becomes null in its own place and
// the others keep their positions.
template <class T>
Value written_list(const std::vector<T>& list) {
  Array out;
  out.reserve(list.size());
  for (const T& item : list) out.push_back(written(item));
  return Value(std::move(out));
}

double round_hundredths(double v) { return base::round_to_hundredths(v); }

// Positions and sizes: hundredths, half away from zero, never -0.
Value rounded(double v) {
  // Adding the plain 0 matters for small negatives: -0.001 rounds to -0.0, which compares equal to
  // 0 and is then replaced by positive zero, so the text reads 0.0.
  double r = round_hundredths(v);
  if (r == 0) r = 0;
  return Value::f64_or_null(r);
}

// For measures that keep full precision, such as stroke weights and font sizes. The 32-bit variant
// widens first, which shows the float's exact value: an opacity of 0.3f is written as
// 0.30000001192092896.
Value raw(double v) { return Value::f64_or_null(v); }
Value raw32(float v) { return Value::f64_or_null(static_cast<double>(v)); }

// The enum's numeric value is the index, so the table must list its names in the order of
// NodeType. A new type needs its name at the matching place, since the index is not checked.
std::string_view type_text(NodeType type) {
  static constexpr std::string_view kTypes[] = {
      "PAGE",   "FRAME", "GROUP", "SECTION",           "RECTANGLE", "ELLIPSE",       "POLYGON",  "STAR",
      "LINE",   "VECTOR", "TEXT", "BOOLEAN_OPERATION", "COMPONENT", "COMPONENT_SET", "INSTANCE", "SLICE"};
  return kTypes[static_cast<std::size_t>(type)];
}

// Accepts null so that callers can pass the result of parent() directly.
bool has_auto_layout(const Node* n) { return n != nullptr && n->layout.has_value(); }

// Collects the members of one layer. It borrows both the document and the node, so neither may go
// away while it is in use; start() creates one, runs common() once and then calls take().
class Writer {
 public:
  Writer(const doc::Document& document, const Node& node) : document_(document), node_(node) {}

  // Does not look for an earlier member with the same key, so the methods must not add one twice.
  // The order of calls does not decide the order of the output: "id" is added before "background"
  // but is written after it.
  void add(std::string_view key, Value value) { members_.push_back(Member{std::string(key), std::move(value)}); }

  // Moves the list out, so it is meant to be the last call on a Writer.
  std::vector<Member> take() { return std::move(members_); }

  void common() {
    add("id", Value(node_.id));
    add("name", Value(node_.name));
    add("type", Value(type_text(node_.type())));
    // Pages stop here with their background and flows. The sections below read placement, paint
    // and layout data, which would add keys to a page that its readers do not expect.
    if (const auto* page = node_.as<doc::NodeKind::Page>()) {
      add("background", Value(page->background.to_hex()));
      if (!page->flows.empty()) add("flows", written_list(page->flows));
      return;
    }
    geometry();
    state();
    paints_and_strokes();
    if (!node_.cold().effects.empty()) add("effects", camel_case_keys(written_list(node_.cold().effects)));
    corners();
    layout();
    dev();
    lists();
    styles();
    kind_fields();
  }

 private:
  // Gives null both for a layer without a parent and for a parent id that the document cannot
  // resolve, so callers need just one check.
  const Node* parent() const { return node_.parent ? document_.node(*node_.parent) : nullptr; }

  // Width and height are the layer's own size, while "absoluteBounds" is its box on the page, so
  // the two can differ for a turned layer. The box is left out when world_bounds has none to give.
  void geometry() {
    const geom::Transform rel = doc::frame_relative_transform(document_, node_.id);
    add("x", rounded(rel.e));
    add("y", rounded(rel.f));
    add("width", rounded(node_.width));
    add("height", rounded(node_.height));
    // The matrix stores a = cos and b = -sin of the angle, so atan2(b, a) gives the negated angle
    // and the minus sign restores it. At 30 degrees, a is 0.866 and b is -0.5, atan2 gives -30 and
    // the result is 30.
    double r = -std::atan2(node_.transform.b, node_.transform.a) * kDegrees;
    if (std::abs(r) < 1e-9) r = 0;
    // Half a turn can come out with either sign, depending on the sign of a tiny b. Moving -180 to
    // 180 gives it one spelling and keeps the range above -180 and up to 180.
    if (r <= -180) r += 360;
    // Tested before rounding, so noise from trigonometry, such as 1e-7 degrees, leaves the key
    // out.
    if (std::abs(r) > 1e-6) add("rotation", rounded(r));
    if (auto box = doc::world_bounds(document_, node_.id)) {
      add("absoluteBounds", Value(json::Object{{"x", rounded(box->x0)},
                                               {"y", rounded(box->y0)},
                                               {"width", rounded(box->x1 - box->x0)},
                                               {"height", rounded(box->y1 - box->y0)}}));
    }
  }

  // Each key appears only when it departs from the usual state: visible, unlocked, fully opaque.
  // PassThrough and Normal are both treated as no blending, so neither is written and a reader
  // cannot tell them apart here.
  void state() {
    if (!node_.visible) add("visible", Value(false));
    if (node_.locked) add("locked", Value(true));
    if (node_.opacity < 1) add("opacity", raw32(node_.opacity));
    if (node_.blend != doc::BlendMode::PassThrough && node_.blend != doc::BlendMode::Normal)
      add("blend", written(node_.blend));
  }

  void paints_and_strokes() {
    if (!node_.fills.empty()) add("fills", paints_json(node_.fills.get()));
    // Without stroke paints the remaining settings have no visible effect, so weight, join, dashes
    // and the rest are skipped even when they have been changed.
    if (node_.strokes.empty()) return;
    const doc::StrokeProps& s = node_.stroke.get();
    add("strokes", paints_json(node_.strokes.get()));
    add("strokeWeight", raw(s.weight));
    add("strokeAlign", written(s.align));
    if (s.sides) add("strokeSides", json::numbers_to_value(*s.sides));
    if (!s.dashes.empty()) {
      Array dashes;
      for (double d : s.dashes) dashes.push_back(raw(d));
      add("dashes", Value(std::move(dashes)));
    }
    // Bevel and round joins are named; otherwise the limit is shown as an angle, and the default
    // limit of 4 writes neither key. A reader can therefore take a missing "strokeJoin" as the
    // mitered case.
    if (s.join == doc::StrokeJoin::Bevel || s.join == doc::StrokeJoin::Round) {
      add("strokeJoin", written(s.join));
    } else if (!(s.miter_limit == 4)) {
      // A miter limit is 1 / sin(angle / 2), and this is its inverse: a limit of 2 gives 2 *
      // asin(0.5) = 60 degrees, and 10 gives 11.48. The clamp keeps the argument of asin between
      // 0.01 and 1; a limit of 0 would otherwise divide by zero, and here it counts as 1 and gives
      // 180.
      const double angle = 2 * std::asin(1 / std::clamp(s.miter_limit, 1.0, 100.0)) * kDegrees;
      add("miterAngle", raw(round_hundredths(angle)));
    }
    if (s.width_profile && !s.width_profile->points.empty()) {
      // Points that match no preset still get the "preset" key, as null, which marks a custom
      // profile.
      const auto preset = s.width_profile->matching_preset();
      Array points;
      for (const auto& p : s.width_profile->points) points.push_back(props::width_point_to_value(p));
      add("widthProfile",
          Value(json::Object{{"preset", preset ? Value(std::string(doc::width_preset_name(*preset))) : Value()},
                             {"points", Value(std::move(points))}}));
    }
    if (s.brush) add("brush", camel_case_keys(written(*s.brush)));
  }

  void corners() {
    const auto& radii = node_.cold().corners.radii;
    // Square corners end the method before smoothing is looked at, so a smoothing value without a
    // radius above zero is not written.
    if (std::none_of(radii.begin(), radii.end(), [](double r) { return r > 0; })) return;
    // Four equal radii are written as one number and others as a list: {8, 8, 8, 8} becomes 8.0,
    // and {8, 0, 8, 0} becomes [8.0,0.0,8.0,0.0]. The comparison is exact, so radii that differ in
    // the last bit give a list.
    const bool same = radii[0] == radii[1] && radii[1] == radii[2] && radii[2] == radii[3];
    add("cornerRadius", same ? raw(radii[0]) : json::numbers_to_value(radii));
    if (node_.cold().corners.smoothing > 0) add("cornerSmoothing", raw(node_.cold().corners.smoothing));
  }

  void layout() {
    const Node* p = parent();
    const doc::ChildLayout& cl = node_.child_layout.get();
    // The record's keys pass through camel_case_keys to match the spelling of the keys added here,
    // as in "crossGap".
    if (node_.layout) add("layout", camel_case_keys(written(*node_.layout)));
    // Sizing has a meaning for a layer that lays out its own children, for one placed by an
    // auto-layout parent, and for text, which can size itself to its content.
    if (node_.layout || has_auto_layout(p) || node_.is(NodeType::Text)) {
      add("sizing", Value(json::Object{{"horizontal", written(cl.sizing_h)}, {"vertical", written(cl.sizing_v)}}));
    }
    if (cl.absolute) add("absolute", Value(true));
    if (cl.min_w) add("minWidth", raw(*cl.min_w));
    if (cl.max_w) add("maxWidth", raw(*cl.max_w));
    if (cl.min_h) add("minHeight", raw(*cl.min_h));
    if (cl.max_h) add("maxHeight", raw(*cl.max_h));
    if (has_auto_layout(p)) grid_cell(*p, cl);
    // Constraints apply where the parent does not place the layer: in a frame without auto layout,
    // or in one with it once the layer is absolute. The null test must come first, as the rest
    // reads through p.
    if (p != nullptr && doc::is_frame_like(p->type()) && (!p->layout || cl.absolute))
      add("constraints", written(node_.constraints));
    if (doc::is_frame_like(node_.type())) add("clip", Value(node_.clip));
  }

  // Looks up where the parent's grid puts this layer. It adds nothing when the parent yields no
  // grid tracks or the layer has no placement among them, so calling it for other auto-layout
  // parents is harmless.
  void grid_cell(const Node& p, const doc::ChildLayout& cl) {
    auto grid = pathops::grid_tracks(document_, p.id);
    if (!grid) return;
    const auto it = std::find_if(grid->placements.begin(), grid->placements.end(),
                                 [&](const pathops::GridPlacement& g) { return g.node == node_.id; });
    if (it == grid->placements.end()) return;
    auto align = [](const std::optional<doc::GridCellAlign>& a) { return a ? written(*a) : Value(); };
    // Column and row are the resolved position, counted from 0, while "anchored" tells whether the
    // layer itself asks for a column or a row. The second child of an untouched grid can thus
    // report column 1, row 0 and anchored false.
    add("gridCell", Value(json::Object{{"column", Value(it->column)},
                                       {"row", Value(it->row)},
                                       {"columnSpan", Value(it->column_span)},
                                       {"rowSpan", Value(it->row_span)},
                                       {"anchored", Value(cl.grid_column.has_value() || cl.grid_row.has_value())},
                                       {"alignH", align(cl.grid_align_h)},
                                       {"alignV", align(cl.grid_align_v)}}));
  }

  void dev() {
    const doc::NodeRare& rare = node_.rare();
    if (rare.dev_status != doc::DevStatus::None) add("devStatus", written(rare.dev_status));
    if (rare.dev_changed) add("devChanged", Value(true));
    if (!rare.dev_note.empty()) add("devNote", Value(rare.dev_note));
    // Written for a section even when false, unlike the flags around it. The mask type, in
    // contrast, depends on the mask flag and is dropped for a layer that is not a mask.
    if (const auto* section = node_.as<doc::NodeKind::Section>())
      add("sectionContentsHidden", Value(section->contents_hidden));
    if (node_.is_mask) {
      add("isMask", Value(true));
      add("maskType", written(node_.mask_type));
    }
  }

  void lists() {
    const doc::NodeRare& rare = node_.rare();
    if (!rare.grids.empty()) add("grids", camel_case_keys(written_list(rare.grids)));
    if (!rare.exports.empty()) add("exports", written_list(rare.exports));
    if (!rare.annotations.empty()) {
      Array out;
      for (const auto& a : rare.annotations) out.push_back(annotation_to_value_in_engine(a));
      add("annotations", Value(std::move(out)));
    }
    if (!rare.code_links.empty()) {
      Array out;
      for (const auto& link : rare.code_links) out.push_back(code_link_to_value_in_engine(link));
      add("codeLinks", camel_case_keys(Value(std::move(out))));
    }
    // Covers more than the layer's own resources: an instance also gets those of its main
    // component and of the component set around that, after its own.
    const std::vector<DevResourceEntry> resources = dev_resources_of(document_, node_.id);
    if (!resources.empty()) {
      Array out;
      dev_resource_entries_to_value(resources, out);
      add("devResources", Value(std::move(out)));
    }
    if (!rare.interactions.empty()) add("interactions", written_list(rare.interactions));
  }

  void styles() {
    const doc::NodeRare& rare = node_.rare();
    // Compared with an empty set of references, so the key is missing when no style is applied.
    // Once a single role is set, the five roles are written together, with null for the others.
    if (!(rare.styles == doc::StyleRefs{})) add("styles", style_refs_to_value_in_engine(rare.styles));
    if (!rare.bound.empty()) add("boundVariables", json::text_map_to_value(rare.bound));
    if (!rare.overrides.empty()) {
      Array out;
      for (const auto& name : rare.overrides) out.push_back(Value(name));
      add("overrides", Value(std::move(out)));
    }
    if (auto slot = containing_slot(document_, node_.id)) add("slot", Value(slot->name));
    // The operation is stored on the operand and counts only under a boolean parent; a layer that
    // holds one elsewhere does not show it.
    if (node_.bool_op) {
      const Node* p = parent();
      if (p != nullptr && p->is(NodeType::BooleanOp)) add("operandOperation", bool_op_to_value_in_engine(*node_.bool_op));
    }
  }

  // Branches on the layer's kind and leaves at the first match. Kinds without a branch add
  // nothing, so a new kind with data of its own needs a branch here.
  void kind_fields() {
    using K = doc::NodeKind;
    if (const auto* text = node_.as<K::Text>()) return text_fields(*text);
    if (const auto* e = node_.as<K::Ellipse>()) {
      // The bound lies 1e-9 below two pi, so a full sweep that lost a little precision still
      // counts as full. Taking the absolute value treats a full turn backwards the same way. A
      // full ellipse with a hole still needs the key, for its inner radius.
      if (std::abs(e->sweep) < 6.283185306179586 || e->inner > 0) {
        add("arc", Value(json::Object{
                       {"start", raw(e->start * kDegrees)}, {"sweep", raw(e->sweep * kDegrees)}, {"inner", raw(e->inner)}}));
      }
      return;
    }
    if (const auto* p = node_.as<K::Polygon>()) return add("pointCount", Value(p->count));
    if (const auto* s = node_.as<K::Star>()) {
      add("pointCount", Value(s->count));
      add("innerRadius", raw(s->inner_ratio));
      return;
    }
    // Gives the size of the network instead of its geometry, which keeps the object small for
    // large paths.
    if (const auto* v = node_.as<K::Vector>()) {
      add("vertices", Value(static_cast<std::uint64_t>(v->network.vertices.size())));
      add("segments", Value(static_cast<std::uint64_t>(v->network.segments.size())));
      return;
    }
    if (const auto* b = node_.as<K::BooleanOp>()) return add("booleanOperation", bool_op_to_value_in_engine(b->op));
    if (const auto* c = node_.as<K::Component>()) {
      if (!c->description.empty()) add("description", Value(c->description));
      if (!c->props.empty())
        add("componentPropertyDefinitions", json::record_map_to_value(c->props, prop_def_to_value_in_engine));
      return;
    }
    if (const auto* i = node_.as<K::Instance>()) {
      add("mainComponent", Value(i->component));
      // The component may no longer be in the document. Its id is kept as stored, and the name
      // becomes null, so a reader can tell a broken link from an unnamed component.
      const Node* main = document_.node(i->component);
      add("mainComponentName", main ? Value(main->name) : Value());
      if (!i->props.empty()) add("componentProperties", json::string_map_to_value(i->props));
    }
  }

  // Writes the base style and the settings of the whole text first, then the parts that deviate
  // from it. Line height and letter spacing are written as text because they carry a unit: "Auto",
  // "150%".
  void text_fields(const doc::TextData& text) {
    const doc::TextStyle& style = text.style;
    add("characters", Value(text.characters));
    add("fontFamily", Value(style.font_family));
    add("fontStyle", Value(style.font_style));
    add("fontSize", raw(style.font_size));
    if (!style.variations.empty()) add("fontVariations", json::number_map_to_value(style.variations));
    add("lineHeight", Value(doc::format_line_height(style.line_height)));
    add("letterSpacing", Value(doc::format_letter_spacing(style.letter_spacing)));
    add("textAlign", written(text.align_h));
    add("textAutoResize", written(text.auto_resize));
    if (text.path) add("textPath", written(*text.path));
    if (style.decoration != doc::TextDecoration::None) add("textDecoration", written(style.decoration));
    // Independent of the decoration above: a stored look is written even when the decoration is
    // None. Its color loses alpha, so half-transparent red reads #FF0000, and a look without a
    // color reads "auto".
    if (const auto& look = style.decoration_look) {
      add("textDecorationStyle", written(look->style));
      add("textDecorationThickness", Value(doc::format_line_height(look->thickness)));
      add("textDecorationOffset", Value(doc::format_line_height(look->offset)));
      add("textDecorationSkipInk", Value(look->skip_ink));
      add("textDecorationColor", look->color ? Value("#" + look->color->to_hex_rgb()) : Value("auto"));
    }
    // The two lists run in parallel, one entry per paragraph record. The text-wide list style is
    // written only when there are no such records, so the two forms do not appear together.
    if (!text.paragraphs.empty()) {
      Array types;
      Array indents;
      for (const auto& entry : text.paragraphs) {
        types.push_back(written(entry.list));
        indents.push_back(Value(static_cast<std::uint64_t>(entry.indent)));
      }
      add("lineTypes", Value(std::move(types)));
      add("lineIndentations", Value(std::move(indents)));
    } else if (text.list != doc::ListStyle::None) {
      add("listStyle", written(text.list));
    }
    if (!(text.list_spacing == 0)) add("listSpacing", raw(text.list_spacing));
    if (text.hanging_punctuation) add("hangingPunctuation", Value(true));
    if (text.hanging_list) add("hangingList", Value(true));
    if (text.leading_trim != doc::LeadingTrim::None) add("leadingTrim", written(text.leading_trim));
    if (style.text_case != doc::TextCase::Original) add("textCase", written(style.text_case));
    if (!(text.paragraph_indent == 0)) add("paragraphIndent", raw(text.paragraph_indent));
    if (text.max_lines != 0) add("maxLines", Value(static_cast<std::uint64_t>(text.max_lines)));
    if (!text.features.empty()) {
      std::vector<Member> features;
      // Features that are switched off are kept with false, because turning one off is a setting
      // too and differs from not mentioning it.
      for (const auto& [tag, on] : text.features) features.push_back(Member{tag, Value(on)});
      add("features", Value(json::Object::from_members(std::move(features))));
    }
    if (!text.runs.empty()) add("styledRuns", written_list(text.runs));
    Array ranges;
    // A compact view of the styled stretches beside the full "styledRuns". Spans without a style
    // of their own are passed over, as are those for which style_run_json returns nothing, so the
    // key is missing when no range is left.
    for (const doc::StyleSpan& span : doc::style_spans(text)) {
      if (span.style == nullptr) continue;
      if (auto range = style_run_json(span.start, span.end, *span.style)) ranges.push_back(std::move(*range));
    }
    if (!ranges.empty()) add("textStyleRanges", Value(std::move(ranges)));
  }

  const doc::Document& document_;
  const Node& node_;
  std::vector<Member> members_;
};

// One layer being written: its own members, and the children still to go
// while it waits for them.
struct Pending {
  std::vector<Member> members;
  // Borrowed from the document, which must stay unchanged until the layer is finished.
  const Node* node = nullptr;
  // Levels of children still to be written below this layer; 0 means they are only counted.
  std::uint64_t depth = 0;
  // Index of the next child to open, kept here so that the work can resume after a child is done.
  std::size_t next_child = 0;
  Array children;
};

Pending start(const doc::Document& document, const Node& node, std::uint64_t depth) {
  Writer w(document, node);
  w.common();
  Pending p{w.take(), &node, depth, 0, {}};
  // The counterpart of the test in finish(): a layer with children gets "childCount" at depth 0
  // and "children" above it, not both. A layer without children gets neither.
  if (!node.children.empty() && depth == 0)
    p.members.push_back(Member{"childCount", Value(static_cast<std::uint64_t>(node.children.size()))});
  return p;
}

// Moves the members and children out of the entry, so it can run once per entry and the entry
// should be dropped afterwards.
Value finish(Pending& p) {
  if (!p.node->children.empty() && p.depth > 0) p.members.push_back(Member{"children", Value(std::move(p.children))});
  return Value(json::Object::from_members(std::move(p.members)));
}

}  // namespace

Value paints_json(std::span<const doc::Paint> paints) {
  Array out;
  out.reserve(paints.size());
  for (const doc::Paint& paint : paints) {
    // Only solid paints have the short form. Their color and the paint's opacity stay separate:
    // the alpha inside the color shows in the hex text, while the paint's own opacity gets its own
    // key.
    const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind);
    if (solid == nullptr) {
      out.push_back(written(paint));
      continue;
    }
    std::vector<Member> m{{"type", Value("solid")}, {"color", Value(solid->color.to_hex())}};
    if (paint.opacity < 1) m.push_back(Member{"opacity", raw32(paint.opacity)});
    if (paint.blend != doc::BlendMode::Normal) m.push_back(Member{"blend", written(paint.blend)});
    if (!paint.visible) m.push_back(Member{"visible", Value(false)});
    out.push_back(Value(json::Object::from_members(std::move(m))));
  }
  return Value(std::move(out));
}

Value style_refs_to_value_in_engine(const doc::StyleRefs& refs) {
  return Value(json::Object{{"fill", json::opt_string_to_value(refs.fill)},
                            {"stroke", json::opt_string_to_value(refs.stroke)},
                            {"effect", json::opt_string_to_value(refs.effect)},
                            {"grid", json::opt_string_to_value(refs.grid)},
                            {"text", json::opt_string_to_value(refs.text)}});
}

Value node_json(const doc::Document& document, doc::NodeId id, std::uint64_t depth) {
  const Node* root = document.node(id);
  if (root == nullptr) return Value();
  std::vector<Pending> stack;
  stack.push_back(start(document, *root, depth));
  // Each pass either opens one child of the top layer or closes that layer. For a frame with two
  // leaf children and depth 1 the passes are: open first, close it, open second, close it, close
  // the frame.
  while (true) {
    Pending& top = stack.back();
    if (top.depth > 0 && top.next_child < top.node->children.size()) {
      // The index moves on before the lookup, so a child that cannot be found is stepped over and
      // the loop goes on.
      const doc::NodeId child_id = top.node->children[top.next_child++];
      const Node* child = document.node(child_id);
      if (child == nullptr) {
        // A null holds the place of the missing child, so positions in "children" match those in
        // the document.
        top.children.push_back(Value());
        continue;
      }
      // The test above ensured a depth of at least 1, so the unsigned subtraction cannot wrap. At
      // the nesting limit the child gets depth 0, which makes it report a count and open nothing
      // further.
      const std::uint64_t child_depth = stack.size() >= kMaxNesting ? 0 : top.depth - 1;
      // Growing the stack may move its entries and leave `top` dangling, so the loop starts again
      // and fetches it anew.
      stack.push_back(start(document, *child, child_depth));
      continue;
    }
    // The value must be built before the pop, since `top` refers to the entry being removed. After
    // the pop the last entry is the parent, and an empty stack means the root itself is done.
    Value done = finish(top);
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().children.push_back(std::move(done));
  }
}

}  // namespace sketvane::engine
