#include "svg/import/svg_reader.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "doc/values/image_header.hpp"
#include "geom/path_boolean.hpp"
#include "geom/segment.hpp"
#include "geom/shapes.hpp"
#include "geom/svg_path.hpp"
#include "svg/import/svg_css_p.hpp"
#include "svg/import/svg_entities_p.hpp"
#include "svg/import/svg_filter_cut_p.hpp"
#include "svg/import/svg_markers_p.hpp"
#include "svg/import/svg_selectors_p.hpp"
#include "svg/import/svg_text_outline_p.hpp"

namespace sketvane::svg {
namespace {

using namespace detail;
using geom::Transform;

// Nesting the converter follows at most (the import checks 512 before).
constexpr int kMaxConvertDepth = 1024;
constexpr int kMaxReferenceDepth = 32;

constexpr std::string_view kInherited[] = {
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity", "stroke-linecap",
    "stroke-linejoin", "stroke-miterlimit", "stroke-dasharray", "stroke-dashoffset", "visibility",
    "font-family", "font-weight", "font-style", "font-variant", "letter-spacing", "word-spacing", "text-anchor",
    "writing-mode", "paint-order", "color", "text-decoration", "clip-rule", "xml:space",
    "marker-start", "marker-mid", "marker-end", "dominant-baseline", "text-orientation",
    "glyph-orientation-vertical", "direction",
};
constexpr std::string_view kOwn[] = {
    "opacity", "clip-path", "mask", "filter", "mix-blend-mode", "isolation", "stop-color", "stop-opacity",
    "flood-color", "flood-opacity", "display", "font-size", "mask-type", "transform", "overflow",
    "transform-origin", "transform-box", "baseline-shift", "alignment-baseline",
};

bool is_property(std::string_view name) {
  for (auto n : kInherited)
    if (n == name) return true;
  for (auto n : kOwn)
    if (n == name) return true;
  return false;
}

std::string_view local_name(const pugi::xml_node& n) { return svg_local_name(n); }

Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Transform scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }

// The style state handed from an element to its children.
struct Ctx {
  std::map<std::string, std::string, std::less<>> inherited;
  double font_size = 16;
  double vw = 100;
  double vh = 100;

  std::string_view get(std::string_view name, std::string_view fallback) const {
    auto it = inherited.find(name);
    return it == inherited.end() ? fallback : std::string_view(it->second);
  }
};

struct Specified {
  std::map<std::string, std::string, std::less<>> props;
  std::string_view get(std::string_view name) const {
    auto it = props.find(name);
    return it == props.end() ? std::string_view{} : std::string_view(it->second);
  }
  bool has(std::string_view name) const { return props.contains(name); }
};

class Reader {
 public:
  explicit Reader(const SvgReaderOptions& options) : opt_(options) {}

  std::expected<std::shared_ptr<const SvgTree>, std::string> read(std::span<const std::uint8_t> data);

 private:
  const SvgReaderOptions& opt_;
  pugi::xml_document doc_;
  std::unordered_map<std::string, pugi::xml_node> ids_;
  StyleIndex sheet_;
  std::size_t elements_ = 0;
  // The root viewport, which percentages of elements outside the drawn tree
  // (gradients, patterns, markers) resolve against.
  double root_vw_ = 100;
  double root_vh_ = 100;
  bool over_limit_ = false;
  int depth_ = 0;
  std::set<const void*> active_refs_;
  // Patterns that do not depend on the painted element's box, made once:
  // every element painted with one shares its record (and the import its
  // rendered tile).
  std::unordered_map<const void*, std::shared_ptr<const SvgPattern>> shared_patterns_;
  // The fill and stroke of the element whose markers are being converted,
  // for `context-fill` and `context-stroke`.
  struct ContextPaint {
    std::optional<SvgFill> fill;
    std::optional<SvgStroke> stroke;
  };
  std::optional<ContextPaint> context_paint_;
  // Converting a clip path's content: shapes clip by their geometry and
  // clip rule alone.
  bool in_clip_ = false;

  bool count_element() {
    if (++elements_ > opt_.max_elements) over_limit_ = true;
    return !over_limit_;
  }

  pugi::xml_node by_id(std::string_view id) const {
    auto it = ids_.find(std::string(id));
    return it == ids_.end() ? pugi::xml_node{} : it->second;
  }
  // "#id" or "url(#id)" (with optional quotes); empty for anything else,
  // above all references to other files, which are never followed.
  pugi::xml_node by_reference(std::string_view ref) const;
  static std::string_view href_of(const pugi::xml_node& n) {
    if (auto a = n.attribute("xlink:href")) return a.value();
    return n.attribute("href").value();
  }

  Specified specified(const pugi::xml_node& n) const;
  Ctx child_ctx(const Ctx& parent, const Specified& spec) const;
  Ctx ctx_of(const pugi::xml_node& n);

  double length(const Length& len, int axis, const Ctx& ctx) const;
  double length_attr(const pugi::xml_node& n, const char* name, int axis, const Ctx& ctx, double fallback) const;

  void convert_children(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs, SvgGroup& out);
  void convert_element(const pugi::xml_node& n, const Ctx& parent_ctx, const Transform& abs, SvgGroup& out);
  void convert_use(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs, SvgGroup& out);
  std::optional<geom::BezierPath> shape_path(const pugi::xml_node& n, std::string_view name, const Ctx& ctx) const;
  void convert_shape(const pugi::xml_node& n, std::string_view name, const Ctx& ctx, const Transform& own,
                     const Transform& abs, geom::BezierPath data, SvgGroup& out);
  void convert_markers(const SvgPath& path, const Ctx& ctx, const Transform& abs, SvgGroup& out);
  std::optional<SvgGroup> marker_instance(const pugi::xml_node& marker, const PathVertex& at, double angle,
                                          double stroke_width, const Transform& abs);
  std::optional<SvgFill> fill_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox);
  std::optional<SvgStroke> stroke_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox);
  std::optional<std::pair<SvgPaint, double>> paint_of(std::string_view value, const Ctx& ctx,
                                                      const std::optional<geom::Bounds>& bbox);
  std::optional<SvgPaint> gradient_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox,
                                         double& alpha);
  std::optional<SvgPaint> pattern_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox);
  std::vector<SvgStop> stops_of(const pugi::xml_node& gradient);
  std::shared_ptr<const SvgClipPath> clip_of(std::string_view ref, const geom::Bounds& bbox);
  std::shared_ptr<const SvgMask> mask_of(std::string_view ref, const geom::Bounds& bbox);
  // A mask's or filter's region (x, y, width, height): in user space, or in
  // shares of the box (by default the box grown by a tenth on each side).
  std::array<double, 4> region_of(const pugi::xml_node& n, bool user, const Ctx& ctx, const geom::Bounds& box) const;
  // The filters of a `filter` value, resolved for an element whose box (its
  // drawing, strokes included) is `box`, and the rectangle their regions
  // and subregions cut the element's drawing to (none when they cut
  // nothing, or no one rectangle stands for their cuts).
  std::vector<std::shared_ptr<const SvgFilter>> filters_of(std::string_view value, const std::optional<geom::Bounds>& box,
                                                           const Ctx& ctx, bool& unresolved,
                                                           std::optional<geom::Bounds>& cut);
  std::shared_ptr<SvgFilter> filter_from(const pugi::xml_node& n, const geom::Bounds& box, const Ctx& ctx);
  std::shared_ptr<SvgFilter> filter_function(std::string_view item) const;
  std::optional<SvgImage> image_of(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs);
  SvgText text_of(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs);
  SvgText text_of_once(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs);
  // While a text is read again for paints on its bounding box: that box,
  // in the text's user space; and whether a paint wanted one it lacked.
  std::optional<geom::Bounds> text_bbox_;
  bool text_bbox_missed_ = false;
  Transform view_box_transform(const pugi::xml_node& n, double w, double h) const;
  std::optional<geom::Point> transform_origin(std::string_view value, const geom::Bounds& box, const Ctx& ctx) const;
};

pugi::xml_node Reader::by_reference(std::string_view ref) const {
  ref = trim(ref);
  if (ref.starts_with("url(")) {
    const std::size_t close = ref.find(')');
    if (close == std::string_view::npos) return {};
    ref = trim(ref.substr(4, close - 4));
    if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'')) ref = ref.substr(1, ref.size() - 2);
  }
  if (!ref.starts_with('#')) return {};
  return by_id(ref.substr(1));
}

// Whether a value of a paint or colour property can be read; any other
// value is dropped like an invalid CSS declaration, leaving what a lower
// declaration or the parent gives.
bool valid_value(std::string_view name, std::string_view value) {
  value = trim(value);
  const bool paint = name == "fill" || name == "stroke";
  const bool color = name == "color" || name == "stop-color" || name == "flood-color" || name == "lighting-color";
  if (!paint && !color) return true;
  if (value == "inherit" || value == "currentColor" || value == "currentcolor") return true;
  if (paint && (value == "none" || value == "context-fill" || value == "context-stroke" || value.starts_with("url(")))
    return true;
  return parse_color(value).has_value();
}

// The CSS `font` shorthand: optional style, small-caps variant, weight and
// stretch in any order, then the size (with an optional "/line-height")
// and the families. It sets every one of those longhands, the ones it
// leaves out to their initial values; a value without a size and a family
// (a system font name, say) sets nothing.
std::optional<std::vector<std::pair<std::string, std::string>>> expand_font(std::string_view value) {
  std::string style = "normal", variant = "normal", weight = "normal";
  value = trim(value);
  static constexpr std::string_view kStretch[] = {"ultra-condensed", "extra-condensed", "condensed",
                                                  "semi-condensed",  "semi-expanded",   "expanded",
                                                  "extra-expanded",  "ultra-expanded"};
  while (!value.empty()) {
    const std::size_t space = value.find_first_of(" \t\n\r");
    const std::string_view word = value.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : trim(value.substr(space));
    if (word == "normal") {
    } else if (word == "italic" || word == "oblique") {
      style = std::string(word);
    } else if (word == "small-caps") {
      variant = std::string(word);
    } else if (word == "bold" || word == "bolder" || word == "lighter" ||
               (word.size() == 3 && word[1] == '0' && word[2] == '0' && word[0] >= '1' && word[0] <= '9')) {
      weight = std::string(word);
    } else if (std::find(std::begin(kStretch), std::end(kStretch), word) == std::end(kStretch)) {
      const std::string_view size = word.substr(0, word.find('/'));
      if (size.empty() || rest.empty()) return std::nullopt;
      return std::vector<std::pair<std::string, std::string>>{{"font-style", style},
                                                             {"font-variant", variant},
                                                             {"font-weight", weight},
                                                             {"font-size", std::string(size)},
                                                             {"font-family", std::string(rest)}};
    }
    value = rest;
  }
  return std::nullopt;
}

Specified Reader::specified(const pugi::xml_node& n) const {
  Specified s;
  auto set = [&](const std::string& name, std::string_view value) {
    if (!valid_value(name, value)) return;
    if (name == "font") {
      if (auto longhands = expand_font(value))
        for (auto& [longhand, v] : *longhands) s.props[longhand] = std::move(v);
      return;
    }
    // The shorthand sets the three marker properties.
    if (name == "marker") {
      for (const char* m : {"marker-start", "marker-mid", "marker-end"}) s.props[m] = std::string(value);
      return;
    }
    s.props[name] = std::string(value);
  };
  // Lowest first: presentation attributes, the sheets' rules by
  // specificity, the style attribute; then the important declarations of
  // the sheets and of the style attribute.
  for (const pugi::xml_attribute& a : n.attributes()) {
    const std::string_view name = a.name();
    if (is_property(name) && valid_value(name, a.value())) s.props[std::string(name)] = trim(a.value());
  }
  std::vector<const CssRule*> matched;
  if (!sheet_.empty()) matched = sheet_.matching(n);
  const Declarations inline_style = parse_declarations(n.attribute("style").value());
  for (bool important : {false, true}) {
    for (const CssRule* r : matched)
      for (const Declaration& d : r->declarations)
        if (d.important == important) set(d.name, d.value);
    for (const Declaration& d : inline_style)
      if (d.important == important) set(d.name, d.value);
  }
  return s;
}

double font_size_keyword(std::string_view v, double parent) {
  static constexpr std::pair<std::string_view, double> kSizes[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18}, {"x-large", 24},
      {"xx-large", 32}};
  for (const auto& [name, size] : kSizes)
    if (v == name) return size;
  if (v == "larger") return parent * 1.2;
  if (v == "smaller") return parent / 1.2;
  return parent;
}

std::uint16_t weight_of(std::string_view v) {
  if (v == "bold" || v == "bolder") return 700;
  if (v == "lighter") return 300;
  if (auto n = parse_number(v)) return static_cast<std::uint16_t>(std::clamp(*n, 1.0, 1000.0));
  return 400;
}

// bolder and lighter step from the weight the element inherits, the CSS
// way: bolder 100 to 300 gives 400, 400 and 500 give 700, heavier gives 900;
// lighter 100 to 500 gives 100, 600 and 700 give 400, heavier gives 700.
std::uint16_t relative_weight(std::uint16_t inherited, bool bolder) {
  if (bolder) return inherited < 350 ? 400 : inherited < 550 ? 700 : 900;
  return inherited < 550 ? 100 : inherited < 750 ? 400 : 700;
}

Ctx Reader::child_ctx(const Ctx& parent, const Specified& spec) const {
  Ctx c = parent;
  for (auto name : kInherited) {
    auto it = spec.props.find(name);
    if (it == spec.props.end() || it->second == "inherit") continue;
    c.inherited[std::string(name)] = it->second;
  }
  // Decoration lines add up: an element inside decorated text keeps the
  // lines around it and may add its own ("none" removes nothing).
  if (spec.has("text-decoration")) {
    const std::string_view outer = trim(parent.get("text-decoration", "none"));
    const std::string_view own = trim(spec.get("text-decoration"));
    if (!outer.empty() && outer != "none" && own != "inherit")
      c.inherited["text-decoration"] = own == "none" ? std::string(outer) : std::string(outer) + " " + std::string(own);
  }
  // A relative weight is computed here, so that the children inherit the
  // number and not the step.
  if (const std::string_view w = trim(spec.get("font-weight")); w == "bolder" || w == "lighter")
    c.inherited["font-weight"] =
        std::to_string(relative_weight(weight_of(parent.get("font-weight", "normal")), w == "bolder"));
  if (spec.has("font-size")) {
    const std::string_view v = spec.get("font-size");
    if (auto len = parse_length(v)) {
      double size = len->value;
      if (len->unit == LengthUnit::Em) size = len->value * parent.font_size;
      else if (len->unit == LengthUnit::Ex) size = len->value * parent.font_size / 2;
      else if (len->unit == LengthUnit::Percent) size = len->value / 100 * parent.font_size;
      else size = length(*len, 2, parent);
      if (std::isfinite(size) && size >= 0) c.font_size = size;
    } else {
      c.font_size = font_size_keyword(v, parent.font_size);
    }
  }
  return c;
}

Ctx Reader::ctx_of(const pugi::xml_node& n) {
  std::vector<pugi::xml_node> chain;
  for (pugi::xml_node p = n; p && p.type() == pugi::node_element; p = p.parent()) chain.push_back(p);
  Ctx ctx;
  ctx.vw = root_vw_;
  ctx.vh = root_vh_;
  ctx.inherited["font-family"] = opt_.default_font_family;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ctx = child_ctx(ctx, specified(*it));
  return ctx;
}

double Reader::length(const Length& len, int axis, const Ctx& ctx) const {
  const double dpi = opt_.dpi;
  switch (len.unit) {
    case LengthUnit::None:
    case LengthUnit::Px: return len.value;
    case LengthUnit::Em: return len.value * ctx.font_size;
    case LengthUnit::Ex: return len.value * ctx.font_size / 2;
    case LengthUnit::In: return len.value * dpi;
    case LengthUnit::Cm: return len.value * dpi / 2.54;
    case LengthUnit::Mm: return len.value * dpi / 25.4;
    case LengthUnit::Pt: return len.value * dpi / 72;
    case LengthUnit::Pc: return len.value * dpi / 6;
    case LengthUnit::Percent: {
      const double base = axis == 0 ? ctx.vw : axis == 1 ? ctx.vh
                                                         : std::sqrt((ctx.vw * ctx.vw + ctx.vh * ctx.vh) / 2);
      return len.value / 100 * base;
    }
  }
  return len.value;
}

double Reader::length_attr(const pugi::xml_node& n, const char* name, int axis, const Ctx& ctx,
                           double fallback) const {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  auto len = parse_length(a.value());
  if (!len) return fallback;
  const double v = length(*len, axis, ctx);
  return std::isfinite(v) ? v : fallback;
}

// The alignment of preserveAspectRatio as shares of the free space (0 at
// the minimum, 1 at the maximum); xMidYMid by default.
std::pair<double, double> align_factors(std::string_view par) {
  double ax = 0.5, ay = 0.5;
  if (par.find("xMin") != std::string_view::npos) ax = 0;
  if (par.find("xMax") != std::string_view::npos) ax = 1;
  if (par.find("YMin") != std::string_view::npos) ay = 0;
  if (par.find("YMax") != std::string_view::npos) ay = 1;
  return {ax, ay};
}

Transform Reader::view_box_transform(const pugi::xml_node& n, double w, double h) const {
  auto vb = parse_number_list(n.attribute("viewBox").value());
  if (!vb || vb->size() != 4 || (*vb)[2] <= 0 || (*vb)[3] <= 0) return {};
  const double vx = (*vb)[0], vy = (*vb)[1], vw = (*vb)[2], vh = (*vb)[3];
  std::string_view par = trim(n.attribute("preserveAspectRatio").value());
  double sx = w / vw, sy = h / vh;
  if (par.starts_with("none")) return affine_mul(scale(sx, sy), translate(-vx, -vy));
  const bool slice = par.find("slice") != std::string_view::npos;
  const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
  const auto [ax, ay] = align_factors(par);
  const double tx = (w - vw * s) * ax, ty = (h - vh * s) * ay;
  return affine_mul(translate(tx, ty), affine_mul(scale(s, s), translate(-vx, -vy)));
}

double opacity_value(std::string_view v, double fallback = 1) {
  auto len = parse_length(v);
  if (!len) return fallback;
  const double o = len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
  return std::clamp(o, 0.0, 1.0);
}

// A clip path of one rectangle (x, y, w, h), given in the coordinates that
// `to_local` maps into the clipped group's own.
std::shared_ptr<const SvgClipPath> rect_clip(double x, double y, double w, double h, const Transform& to_local) {
  auto clip = std::make_shared<SvgClipPath>();
  clip->transform = to_local;
  auto root = std::make_shared<SvgGroup>();
  SvgPath rect;
  rect.fill = SvgFill{SvgColor{}, 1, false};
  rect.data.move_to({x, y});
  rect.data.line_to({x + w, y});
  rect.data.line_to({x + w, y + h});
  rect.data.line_to({x, y + h});
  rect.data.close_path();
  root->children.push_back({std::move(rect)});
  clip->root = std::move(root);
  return clip;
}

// Cuts a filtered group to a rectangle of its own coordinates after its
// filters. A group with a clip path of its own keeps it and gets an inner
// group that holds the filters and the cut: both clips apply, the cut
// first, and the clip path's simplification sees that the inner group
// draws past its content.
void cut_filtered(SvgGroup& g, const geom::Bounds& cut) {
  auto rect = rect_clip(cut.x0, cut.y0, cut.width(), cut.height(), Transform{});
  if (!g.clip_path) {
    g.clip_path = std::move(rect);
    return;
  }
  SvgGroup inner;
  inner.abs_transform = g.abs_transform;
  inner.clip_path = std::move(rect);
  inner.filters = std::move(g.filters);
  inner.children = std::move(g.children);
  g.filters.clear();
  g.children.clear();
  g.children.push_back({std::move(inner)});
}

// Viewports (nested svg, symbol, marker) clip what overflows them unless
// their overflow is visible.
bool clips_overflow(const Specified& spec) {
  const std::string_view overflow = spec.get("overflow");
  return overflow != "visible" && overflow != "auto";
}

std::optional<geom::Point> Reader::transform_origin(std::string_view value, const geom::Bounds& box,
                                                    const Ctx& ctx) const {
  // Up to two positions (a third, the depth, does not matter in a plane):
  // keywords in either order, or lengths and percentages as x then y.
  std::optional<double> x, y;
  std::vector<std::string_view> words;
  value = trim(value);
  while (!value.empty() && words.size() < 3) {
    std::size_t i = 0;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != '\n') ++i;
    words.push_back(value.substr(0, i));
    value = trim(value.substr(i));
  }
  if (words.empty()) return std::nullopt;
  auto share = [](std::string_view w) -> std::optional<double> {
    if (w == "left" || w == "top") return 0.0;
    if (w == "center") return 0.5;
    if (w == "right" || w == "bottom") return 1.0;
    return std::nullopt;
  };
  for (std::size_t k = 0; k < words.size() && k < 2; ++k) {
    const std::string_view w = words[k];
    const bool vertical = w == "top" || w == "bottom" || (k == 1 && w != "left" && w != "right");
    const int axis = vertical ? 1 : 0;
    const double size = axis == 0 ? box.width() : box.height();
    const double base = axis == 0 ? box.x0 : box.y0;
    std::optional<double> v;
    if (auto s = share(w)) {
      v = base + *s * size;
    } else if (auto len = parse_length(w)) {
      v = base + (len->unit == LengthUnit::Percent ? len->value / 100 * size : length(*len, axis, ctx));
    } else {
      return std::nullopt;
    }
    (axis == 0 ? x : y) = v;
  }
  if (!x) x = box.x0 + box.width() / 2;
  if (!y) y = box.y0 + box.height() / 2;
  if (!std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return geom::Point{*x, *y};
}

std::expected<std::shared_ptr<const SvgTree>, std::string> Reader::read(std::span<const std::uint8_t> data) {
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B)
    return std::unexpected("compressed SVG is not supported: decode it first");
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (!base::utf8::is_valid(text)) return std::unexpected("provided data has not an UTF-8 encoding");
  // pugixml reads only the five predefined entities and character
  // references and skips the DTD: the internal subset's own entities are
  // expanded here first, with the expansion capped; nothing is fetched.
  auto entities = expand_internal_entities(text);
  if (!entities) return std::unexpected("SVG data parsing failed cause " + entities.error());
  std::span<const std::uint8_t> xml = data;
  if (*entities) xml = {reinterpret_cast<const std::uint8_t*>((*entities)->data()), (*entities)->size()};
  const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_doctype;
  const pugi::xml_parse_result parsed = doc_.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8);
  if (!parsed) return std::unexpected(std::string("SVG data parsing failed cause ") + parsed.description());
  const pugi::xml_node root = doc_.document_element();
  if (!root || local_name(root) != "svg")
    return std::unexpected("SVG data parsing failed cause the root element is not svg");

  // Ids, style sheets and the element count, in one pass without recursion.
  std::vector<CssRule> rules;
  std::vector<pugi::xml_node> stack{root};
  std::size_t total = 0;
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (++total > opt_.max_elements) return std::unexpected("the maximum number of SVG elements has been reached");
    if (auto id = n.attribute("id")) ids_.emplace(id.value(), n);
    const std::string_view type = trim(n.attribute("type").value());
    if (local_name(n) == "style" && (type.empty() || type == "text/css")) {
      std::string sheet;
      for (const pugi::xml_node& c : n.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) sheet += c.value();
      parse_style_sheet(sheet, rules);
    }
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }
  sheet_.add(std::move(rules));

  Ctx ctx = ctx_of(root);
  auto vb = parse_number_list(root.attribute("viewBox").value());
  const bool has_vb = vb && vb->size() == 4 && (*vb)[2] > 0 && (*vb)[3] > 0;
  auto size_of = [&](const char* name, int axis) -> double {
    const pugi::xml_attribute a = root.attribute(name);
    auto len = a ? parse_length(a.value()) : std::optional<Length>(Length{100, LengthUnit::Percent});
    if (!len) len = Length{100, LengthUnit::Percent};
    if (len->unit == LengthUnit::Percent) return has_vb ? (*vb)[2 + axis] * len->value / 100 : 100.0;
    return length(*len, axis, ctx);
  };
  auto tree = std::make_shared<SvgTree>();
  const double w = size_of("width", 0), h = size_of("height", 1);
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || w > 1e9 || h > 1e9)
    return std::unexpected("SVG has an invalid size");
  tree->width = static_cast<float>(w);
  tree->height = static_cast<float>(h);
  if (has_vb) {
    ctx.vw = (*vb)[2];
    ctx.vh = (*vb)[3];
  } else {
    ctx.vw = w;
    ctx.vh = h;
  }
  root_vw_ = ctx.vw;
  root_vh_ = ctx.vh;
  const Transform root_t = view_box_transform(root, w, h);
  tree->root.transform = root_t;
  tree->root.abs_transform = root_t;
  const Specified root_spec = specified(root);
  const double root_opacity = opacity_value(root_spec.get("opacity"));
  if (root_spec.get("display") == "none") {
    // Nothing of the drawing is shown.
  } else if (root_opacity < 1) {
    // The root's opacity applies to the drawing as a whole.
    SvgGroup all;
    all.transform = {};
    all.abs_transform = root_t;
    all.opacity = static_cast<float>(root_opacity);
    convert_children(root, ctx, root_t, all);
    tree->root.children.push_back({std::move(all)});
  } else {
    convert_children(root, ctx, root_t, tree->root);
  }
  if (over_limit_) return std::unexpected("the maximum number of SVG elements has been reached");
  return tree;
}

// The conditional processing attributes of a switch child: the user's
// language is English, no extension is supported, and feature strings are
// no longer tested.
bool conditions_hold(const pugi::xml_node& n) {
  if (const pugi::xml_attribute ext = n.attribute("requiredExtensions")) return false;
  if (const pugi::xml_attribute lang = n.attribute("systemLanguage")) {
    std::string_view list = lang.value();
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string_view tag = trim(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      if (iequals(tag, "en") || (tag.size() > 2 && iequals(tag.substr(0, 3), "en-"))) return true;
    }
    return false;
  }
  return true;
}

bool is_unrendered(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "defs", "symbol", "clipPath", "mask", "pattern", "linearGradient", "radialGradient", "filter", "marker",
      "style", "title", "desc", "metadata", "script", "font", "font-face", "cursor", "view", "animate", "set",
      "animateTransform", "animateMotion", "foreignObject"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

void Reader::convert_children(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs, SvgGroup& out) {
  for (const pugi::xml_node& c : n.children())
    if (c.type() == pugi::node_element) convert_element(c, ctx, abs, out);
}

std::optional<geom::Bounds> object_bounds(const SvgGroup& g, const Transform& abs) {
  if (!is_invertible(abs)) return std::nullopt;
  return svg_group_stroke_bounds(g, affine_inverse(abs));
}

geom::Transform bbox_transform(const geom::Bounds& b) { return {b.width(), 0, 0, b.height(), b.x0, b.y0}; }

SvgBlend blend_of(std::string_view v) {
  static constexpr std::pair<std::string_view, SvgBlend> kModes[] = {
      {"multiply", SvgBlend::Multiply}, {"screen", SvgBlend::Screen}, {"overlay", SvgBlend::Overlay},
      {"darken", SvgBlend::Darken}, {"lighten", SvgBlend::Lighten}, {"color-dodge", SvgBlend::ColorDodge},
      {"color-burn", SvgBlend::ColorBurn}, {"hard-light", SvgBlend::HardLight},
      {"soft-light", SvgBlend::SoftLight}, {"difference", SvgBlend::Difference},
      {"exclusion", SvgBlend::Exclusion}, {"hue", SvgBlend::Hue}, {"saturation", SvgBlend::Saturation},
      {"color", SvgBlend::Color}, {"luminosity", SvgBlend::Luminosity}};
  for (const auto& [name, mode] : kModes)
    if (v == name) return mode;
  return SvgBlend::Normal;
}


void Reader::convert_element(const pugi::xml_node& n, const Ctx& parent_ctx, const Transform& abs, SvgGroup& out) {
  const std::string_view name = local_name(n);
  if (is_unrendered(name) || over_limit_ || !count_element()) return;
  if (depth_ >= kMaxConvertDepth) return;
  const Specified spec = specified(n);
  if (spec.get("display") == "none") return;
  static constexpr std::string_view kKnown[] = {"g", "a", "svg", "use", "switch", "rect", "circle", "ellipse",
                                                "line", "polyline", "polygon", "path", "image", "text"};
  if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) return;
  ++depth_;
  Ctx ctx = child_ctx(parent_ctx, spec);
  Transform own;
  if (auto t = parse_transform(n.attribute("transform").value())) own = *t;
  if (spec.has("transform-origin") && !(own == Transform{})) {
    // The transform turns and scales about the origin: in the viewport, or
    // in the element's own box for transform-box fill-box.
    geom::Bounds box{0, 0, parent_ctx.vw, parent_ctx.vh};
    const std::string_view tbox = spec.get("transform-box");
    if (tbox == "fill-box" || tbox == "stroke-box" || tbox == "content-box" || tbox == "border-box")
      if (auto data = shape_path(n, name, ctx))
        if (auto b = geom::path_bounding_box(*data)) box = *b;
    if (auto o = transform_origin(spec.get("transform-origin"), box, ctx))
      own = affine_mul(translate(o->x, o->y), affine_mul(own, translate(-o->x, -o->y)));
  }
  std::shared_ptr<const SvgClipPath> viewport_clip;
  if (name == "svg") {
    const double x = length_attr(n, "x", 0, parent_ctx, 0), y = length_attr(n, "y", 1, parent_ctx, 0);
    const double w = length_attr(n, "width", 0, parent_ctx, parent_ctx.vw);
    const double h = length_attr(n, "height", 1, parent_ctx, parent_ctx.vh);
    // A viewport without area shows nothing.
    if (!(w > 0) || !(h > 0)) {
      --depth_;
      return;
    }
    own = affine_mul(translate(x, y), view_box_transform(n, w, h));
    if (clips_overflow(spec) && is_invertible(own)) viewport_clip = rect_clip(x, y, w, h, affine_inverse(own));
    auto vb = parse_number_list(n.attribute("viewBox").value());
    if (vb && vb->size() == 4 && (*vb)[2] > 0 && (*vb)[3] > 0) {
      ctx.vw = (*vb)[2];
      ctx.vh = (*vb)[3];
    } else {
      ctx.vw = w;
      ctx.vh = h;
    }
  }

  const bool container = name == "g" || name == "a" || name == "svg" || name == "use" || name == "switch";
  const double opacity = in_clip_ ? 1.0 : opacity_value(spec.get("opacity"));
  const std::string_view clip_ref = spec.get("clip-path");
  const std::string_view mask_ref = spec.get("mask");
  const std::string_view filter_value = spec.get("filter");
  const SvgBlend blend = blend_of(spec.get("mix-blend-mode"));
  const bool isolate = spec.get("isolation") == "isolate";
  const bool has_clip = !clip_ref.empty() && clip_ref != "none";
  const bool has_mask = !mask_ref.empty() && mask_ref != "none" && !in_clip_;
  const bool has_filter = !filter_value.empty() && filter_value != "none" && !in_clip_;
  const bool needs_group =
      container || opacity < 1 || has_clip || has_mask || has_filter || blend != SvgBlend::Normal || isolate;

  SvgGroup local;
  SvgGroup* target = &out;
  Transform child_abs = affine_mul(abs, own);
  if (needs_group) {
    local.id = container ? n.attribute("id").value() : "";
    local.transform = own;
    local.abs_transform = child_abs;
    local.opacity = static_cast<float>(opacity);
    local.blend = blend;
    local.isolate = isolate;
    target = &local;
  }

  if (viewport_clip) {
    SvgGroup inner;
    inner.abs_transform = child_abs;
    inner.clip_path = std::move(viewport_clip);
    convert_children(n, ctx, child_abs, inner);
    if (!inner.children.empty()) target->children.push_back({std::move(inner)});
  } else if (name == "g" || name == "a" || name == "svg") {
    convert_children(n, ctx, child_abs, *target);
  } else if (name == "switch") {
    for (const pugi::xml_node& c : n.children()) {
      if (c.type() != pugi::node_element || is_unrendered(local_name(c)) || !conditions_hold(c)) continue;
      convert_element(c, ctx, child_abs, *target);
      break;
    }
  } else if (name == "use") {
    convert_use(n, ctx, child_abs, *target);
  } else if (name == "image") {
    if (auto img = image_of(n, ctx, child_abs)) target->children.push_back({std::move(*img)});
  } else if (name == "text") {
    SvgText text = text_of(n, ctx, child_abs);
    if (!text.chunks.empty()) target->children.push_back({std::move(text)});
  } else if (auto data = shape_path(n, name, ctx)) {
    convert_shape(n, name, ctx, needs_group ? Transform{} : own, child_abs, std::move(*data), *target);
  }

  if (needs_group) {
    std::optional<geom::Bounds> bbox;
    if (has_clip || has_mask || has_filter) bbox = object_bounds(local, child_abs);
    const geom::Bounds box = bbox.value_or(geom::Bounds{});
    bool dropped = false;
    // A clip path or mask reference to nothing usable is ignored, as CSS
    // treats an invalid reference like none; a filter that cannot be found
    // leaves the element out.
    if (has_clip) {
      local.clip_path = clip_of(clip_ref, box);
      // A clip path that draws nothing hides the element.
      dropped = local.clip_path && local.clip_path->root->children.empty();
    }
    if (has_mask && !in_clip_) local.mask = mask_of(mask_ref, box);
    if (has_filter) {
      bool unresolved = false;
      std::optional<geom::Bounds> cut;
      local.filters = filters_of(filter_value, bbox, ctx, unresolved, cut);
      dropped = dropped || unresolved;
      // Subregions that leave nothing hide the element.
      dropped = dropped || (cut && !(cut->x0 < cut->x1 && cut->y0 < cut->y1));
      if (!dropped && cut) cut_filtered(local, *cut);
    }
    if (!dropped) out.children.push_back({std::move(local)});
  }
  --depth_;
}

void Reader::convert_use(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs, SvgGroup& out) {
  const pugi::xml_node target = by_reference(href_of(n));
  if (!target || active_refs_.contains(target.internal_object()) ||
      active_refs_.size() >= static_cast<std::size_t>(kMaxReferenceDepth))
    return;
  // A use inside what it refers to would repeat itself for ever.
  for (pugi::xml_node p = n; p; p = p.parent())
    if (p == target) return;
  active_refs_.insert(target.internal_object());
  const double x = length_attr(n, "x", 0, ctx, 0), y = length_attr(n, "y", 1, ctx, 0);
  const Transform at = affine_mul(abs, translate(x, y));
  if (local_name(target) == "symbol") {
    // Display does not apply to a symbol: it is drawn wherever it is used.
    const Specified spec = specified(target);
    if (count_element()) {
      Ctx sym = child_ctx(ctx, spec);
      const double w = length_attr(n, "width", 0, ctx, ctx.vw), h = length_attr(n, "height", 1, ctx, ctx.vh);
      Transform t = view_box_transform(target, w, h);
      if (auto own = parse_transform(target.attribute("transform").value())) t = affine_mul(*own, t);
      SvgGroup g;
      g.id = target.attribute("id").value();
      g.transform = t;
      g.abs_transform = affine_mul(at, t);
      g.opacity = static_cast<float>(opacity_value(spec.get("opacity")));
      if (clips_overflow(spec) && is_invertible(t) && w > 0 && h > 0) g.clip_path = rect_clip(0, 0, w, h, affine_inverse(t));
      convert_children(target, sym, g.abs_transform, g);
      if (!g.children.empty()) out.children.push_back({std::move(g)});
    }
  } else {
    convert_element(target, ctx, at, out);
  }
  active_refs_.erase(target.internal_object());
}

// The painting order of fill ('f'), stroke ('s') and markers ('m'): the
// names given first, the rest in their normal order.
std::array<char, 3> paint_order_of(std::string_view value) {
  std::array<char, 3> order{};
  std::size_t count = 0;
  auto add = [&](char k) {
    if (count < 3 && std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), k) ==
                         order.begin() + static_cast<std::ptrdiff_t>(count))
      order[count++] = k;
  };
  value = trim(value);
  while (!value.empty()) {
    skip_separators(value);
    std::size_t i = 0;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != '\n') ++i;
    const std::string_view word = value.substr(0, i);
    value.remove_prefix(i);
    if (word == "fill") add('f');
    else if (word == "stroke") add('s');
    else if (word == "markers") add('m');
  }
  for (char k : {'f', 's', 'm'}) add(k);
  return order;
}

// An angle in degrees, radians, grads or turns, given in radians.
std::optional<double> parse_angle(std::string_view v) {
  v = trim(v);
  double unit = std::numbers::pi / 180;
  for (const auto& [suffix, factor] : {std::pair<std::string_view, double>{"deg", std::numbers::pi / 180},
                                       {"grad", std::numbers::pi / 200}, {"rad", 1.0}, {"turn", 2 * std::numbers::pi}}) {
    if (v.ends_with(suffix)) {
      v.remove_suffix(suffix.size());
      unit = factor;
      break;
    }
  }
  auto n = parse_number(v);
  if (!n) return std::nullopt;
  return *n * unit;
}

Transform rotation(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// The most vertices of one path that get markers.
constexpr std::size_t kMaxMarkerVertices = 10'000;

void Reader::convert_shape(const pugi::xml_node& n, std::string_view name, const Ctx& ctx, const Transform& own,
                           const Transform& abs, geom::BezierPath data, SvgGroup& out) {
  SvgPath path;
  const std::string_view vis = ctx.get("visibility", "visible");
  path.visible = vis != "hidden" && vis != "collapse";
  const std::optional<geom::Bounds> bbox = geom::path_bounding_box(data);
  path.data = std::move(data);
  path.abs_transform = abs;
  if (in_clip_) {
    // In a clip path only the geometry counts, filled by the clip rule.
    if (!path.visible || !has_fillable_subpath(path.data)) return;
    path.fill = SvgFill{SvgColor{}, 1, ctx.get("clip-rule", "nonzero") == "evenodd"};
    if (has_open_fillable_subpath(path.data)) path.data = close_open_subpaths(path.data);
    path.id = n.attribute("id").value();
    out.children.push_back({std::move(path)});
    return;
  }
  path.fill = fill_of(ctx, bbox);
  path.stroke = stroke_of(ctx, bbox);

  SvgGroup markers;
  if (name == "path" || name == "line" || name == "polyline" || name == "polygon")
    convert_markers(path, ctx, abs, markers);
  // A path that encloses nothing (a line) has nothing to fill, though its
  // markers may paint with its fill.
  if (!has_fillable_subpath(path.data)) path.fill.reset();
  // An open sub-path is filled as if it were closed, but its stroke does
  // not close it: fill and stroke become two paths.
  const bool split_fill = path.fill && path.stroke && has_open_fillable_subpath(path.data);
  if (path.fill && !path.stroke && has_open_fillable_subpath(path.data)) path.data = close_open_subpaths(path.data);
  auto part = [&](bool fill, bool stroke) {
    SvgPath p = path;
    if (!fill) p.fill.reset();
    if (!stroke) p.stroke.reset();
    if (fill && !stroke && split_fill) p.data = close_open_subpaths(path.data);
    return p;
  };
  std::vector<SvgNode> pieces;
  const std::array<char, 3> order = paint_order_of(ctx.get("paint-order", "normal"));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const char k = order[i];
    const char next = i + 1 < order.size() ? order[i + 1] : 0;
    if (k == 'm') {
      for (SvgNode& m : markers.children) pieces.push_back(std::move(m));
    } else if ((k == 'f' && path.fill) || (k == 's' && path.stroke)) {
      const bool both = !split_fill && path.fill && path.stroke && (next == 'f' || next == 's');
      SvgPath p = both ? part(true, true) : part(k == 'f', k == 's');
      p.stroke_first = both && k == 's';
      pieces.push_back({std::move(p)});
      if (both) ++i;
    }
  }
  const std::string_view id = n.attribute("id").value();
  if (pieces.size() == 1) {
    if (auto* p = std::get_if<SvgPath>(&pieces.front().value)) p->id = id;
    out.children.push_back(std::move(pieces.front()));
  } else if (!pieces.empty()) {
    SvgGroup g;
    g.id = id;
    g.transform = own;
    g.abs_transform = abs;
    g.children = std::move(pieces);
    out.children.push_back({std::move(g)});
  }
}

void Reader::convert_markers(const SvgPath& path, const Ctx& ctx, const Transform& abs, SvgGroup& out) {
  pugi::xml_node markers[3];
  bool any = false;
  const char* names[3] = {"marker-start", "marker-mid", "marker-end"};
  for (int i = 0; i < 3; ++i) {
    markers[i] = by_reference(ctx.get(names[i], "none"));
    if (markers[i] && local_name(markers[i]) != "marker") markers[i] = {};
    any = any || markers[i];
  }
  if (!any) return;
  const std::vector<PathVertex> vertices = path_vertices(path.data, kMaxMarkerVertices);
  double stroke_width = 1;
  if (auto len = parse_length(ctx.get("stroke-width", "1"))) stroke_width = length(*len, 2, ctx);
  if (!std::isfinite(stroke_width) || stroke_width < 0) stroke_width = 1;
  std::optional<ContextPaint> saved = std::exchange(context_paint_, ContextPaint{path.fill, path.stroke});
  auto place = [&](const pugi::xml_node& marker, const PathVertex& v, bool start) {
    if (!marker || over_limit_) return;
    const std::string_view orient = trim(marker.attribute("orient").value());
    double angle = 0;
    if (orient == "auto") angle = v.angle;
    else if (orient == "auto-start-reverse") angle = v.angle + (start ? std::numbers::pi : 0);
    else angle = parse_angle(orient).value_or(0);
    if (auto g = marker_instance(marker, v, angle, stroke_width, abs)) out.children.push_back({std::move(*g)});
  };
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const bool first = i == 0, last = i + 1 == vertices.size();
    if (first) place(markers[0], vertices[i], true);
    if (!first && !last) place(markers[1], vertices[i], false);
    if (last) place(markers[2], vertices[i], false);
  }
  context_paint_ = std::move(saved);
}

std::optional<SvgGroup> Reader::marker_instance(const pugi::xml_node& marker, const PathVertex& at, double angle,
                                                double stroke_width, const Transform& abs) {
  // A marker drawn inside its own content would repeat itself for ever.
  if (active_refs_.contains(marker.internal_object()) ||
      active_refs_.size() >= static_cast<std::size_t>(kMaxReferenceDepth) || !count_element())
    return std::nullopt;
  Ctx ctx = ctx_of(marker);
  const double mw = length_attr(marker, "markerWidth", 0, ctx, 3), mh = length_attr(marker, "markerHeight", 1, ctx, 3);
  if (!(mw > 0) || !(mh > 0)) return std::nullopt;
  const Transform vb = view_box_transform(marker, mw, mh);
  auto box = parse_number_list(marker.attribute("viewBox").value());
  if (box && box->size() == 4 && (*box)[2] > 0 && (*box)[3] > 0) {
    ctx.vw = (*box)[2];
    ctx.vh = (*box)[3];
  } else {
    ctx.vw = mw;
    ctx.vh = mh;
  }
  const geom::Point ref = vb.apply({length_attr(marker, "refX", 0, ctx, 0), length_attr(marker, "refY", 1, ctx, 0)});
  const double k = std::string_view(marker.attribute("markerUnits").value()) == "userSpaceOnUse" ? 1 : stroke_width;
  const Transform viewport = affine_mul(affine_mul(translate(at.p.x, at.p.y), rotation(angle)),
                                        affine_mul(scale(k, k), translate(-ref.x, -ref.y)));
  SvgGroup g;
  g.id = marker.attribute("id").value();
  g.transform = affine_mul(viewport, vb);
  g.abs_transform = affine_mul(abs, g.transform);
  if (!g.abs_transform.is_finite()) return std::nullopt;
  if (clips_overflow(specified(marker)) && is_invertible(vb)) g.clip_path = rect_clip(0, 0, mw, mh, affine_inverse(vb));
  active_refs_.insert(marker.internal_object());
  convert_children(marker, ctx, g.abs_transform, g);
  active_refs_.erase(marker.internal_object());
  if (g.children.empty()) return std::nullopt;
  // Content that stays inside the marker's box needs no clip, whichever way
  // the marker is turned.
  if (g.clip_path) {
    const geom::Point a = g.clip_path->transform.apply({0, 0}), b = g.clip_path->transform.apply({mw, mh});
    const auto content = object_bounds(g, g.abs_transform);
    const double eps = 1e-3 * std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (content && content->x0 >= std::min(a.x, b.x) - eps && content->x1 <= std::max(a.x, b.x) + eps &&
        content->y0 >= std::min(a.y, b.y) - eps && content->y1 <= std::max(a.y, b.y) + eps)
      g.clip_path.reset();
  }
  return g;
}

std::optional<geom::BezierPath> Reader::shape_path(const pugi::xml_node& n, std::string_view name,
                                                   const Ctx& ctx) const {
  geom::BezierPath p;
  if (name == "path") {
    auto parsed = geom::parse_svg_path(n.attribute("d").value());
    // Path data with an error draws up to the error in browsers; the
    // reader of this program has no partial result, so it draws nothing.
    if (!parsed || parsed->empty()) return std::nullopt;
    return std::move(*parsed);
  }
  if (name == "rect") {
    const double x = length_attr(n, "x", 0, ctx, 0), y = length_attr(n, "y", 1, ctx, 0);
    const double w = length_attr(n, "width", 0, ctx, 0), h = length_attr(n, "height", 1, ctx, 0);
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    double rx = length_attr(n, "rx", 0, ctx, -1), ry = length_attr(n, "ry", 1, ctx, -1);
    if (rx < 0 && ry < 0) rx = ry = 0;
    else if (rx < 0) rx = ry;
    else if (ry < 0) ry = rx;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
      p.move_to({x, y});
      p.line_to({x + w, y});
      p.line_to({x + w, y + h});
      p.line_to({x, y + h});
      p.close_path();
      return p;
    }
    constexpr double k = 0.5522847498307936;
    p.move_to({x + rx, y});
    p.line_to({x + w - rx, y});
    p.curve_to({x + w - rx + k * rx, y}, {x + w, y + ry - k * ry}, {x + w, y + ry});
    p.line_to({x + w, y + h - ry});
    p.curve_to({x + w, y + h - ry + k * ry}, {x + w - rx + k * rx, y + h}, {x + w - rx, y + h});
    p.line_to({x + rx, y + h});
    p.curve_to({x + rx - k * rx, y + h}, {x, y + h - ry + k * ry}, {x, y + h - ry});
    p.line_to({x, y + ry});
    p.curve_to({x, y + ry - k * ry}, {x + rx - k * rx, y}, {x + rx, y});
    p.close_path();
    return p;
  }
  if (name == "circle" || name == "ellipse") {
    const double cx = length_attr(n, "cx", 0, ctx, 0), cy = length_attr(n, "cy", 1, ctx, 0);
    double rx, ry;
    if (name == "circle") {
      rx = ry = length_attr(n, "r", 2, ctx, 0);
    } else {
      rx = length_attr(n, "rx", 0, ctx, -1);
      ry = length_attr(n, "ry", 1, ctx, -1);
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
    }
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    geom::BezierPath e = geom::ellipse_path(2 * rx, 2 * ry, 0, 2 * std::numbers::pi, 0);
    return geom::map_points(e, [&](geom::Point q) { return geom::Point{q.x + cx - rx, q.y + cy - ry}; });
  }
  if (name == "line") {
    p.move_to({length_attr(n, "x1", 0, ctx, 0), length_attr(n, "y1", 1, ctx, 0)});
    p.line_to({length_attr(n, "x2", 0, ctx, 0), length_attr(n, "y2", 1, ctx, 0)});
    return p;
  }
  if (name == "polyline" || name == "polygon") {
    auto nums = parse_number_list(n.attribute("points").value());
    if (!nums) {
      // Drawing stops at the first malformed number: keep the pairs before it.
      nums.emplace();
      std::string_view s = n.attribute("points").value();
      skip_separators(s);
      while (auto v = read_number(s)) {
        nums->push_back(*v);
        skip_separators(s);
      }
    }
    if (nums->size() < 4) return std::nullopt;
    for (std::size_t i = 0; i + 1 < nums->size(); i += 2) {
      const geom::Point q{(*nums)[i], (*nums)[i + 1]};
      if (i == 0) p.move_to(q);
      else p.line_to(q);
    }
    if (name == "polygon") p.close_path();
    return p;
  }
  return std::nullopt;
}

std::optional<std::pair<SvgPaint, double>> Reader::paint_of(std::string_view value, const Ctx& ctx,
                                                            const std::optional<geom::Bounds>& bbox) {
  value = trim(value);
  if (value.empty() || value == "none") return std::nullopt;
  if (value.starts_with("url(")) {
    const std::size_t close = value.find(')');
    const pugi::xml_node ref = by_reference(value);
    const std::string_view fallback = close == std::string_view::npos ? "" : trim(value.substr(close + 1));
    if (ref && !active_refs_.contains(ref.internal_object())) {
      const std::string_view kind = local_name(ref);
      active_refs_.insert(ref.internal_object());
      std::optional<SvgPaint> paint;
      double alpha = 1;
      if (kind == "linearGradient" || kind == "radialGradient") paint = gradient_paint(ref, bbox, alpha);
      else if (kind == "pattern") paint = pattern_paint(ref, bbox);
      active_refs_.erase(ref.internal_object());
      if (paint) return std::pair{std::move(*paint), alpha};
      if (kind == "linearGradient" || kind == "radialGradient" || kind == "pattern") return std::nullopt;
    }
    if (fallback.empty()) return std::nullopt;
    return paint_of(fallback, ctx, bbox);
  }
  if (value == "context-fill" || value == "context-stroke") {
    // The paint of the element a marker is drawn on; nothing elsewhere.
    if (!context_paint_) return std::nullopt;
    if (value == "context-fill" && context_paint_->fill) return std::pair{context_paint_->fill->paint, 1.0};
    if (value == "context-stroke" && context_paint_->stroke) return std::pair{context_paint_->stroke->paint, 1.0};
    return std::nullopt;
  }
  if (value == "currentColor" || value == "currentcolor") value = ctx.get("color", "black");
  auto color = parse_color(value);
  if (!color) return std::nullopt;
  return std::pair{SvgPaint{color->rgb}, color->alpha};
}

std::optional<SvgFill> Reader::fill_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox) {
  auto paint = paint_of(ctx.get("fill", "black"), ctx, bbox);
  if (!paint) return std::nullopt;
  SvgFill f;
  f.paint = std::move(paint->first);
  f.opacity = static_cast<float>(opacity_value(ctx.get("fill-opacity", "1")) * paint->second);
  f.evenodd = ctx.get("fill-rule", "nonzero") == "evenodd";
  return f;
}

std::optional<SvgStroke> Reader::stroke_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox) {
  auto paint = paint_of(ctx.get("stroke", "none"), ctx, bbox);
  if (!paint) return std::nullopt;
  SvgStroke s;
  s.paint = std::move(paint->first);
  s.opacity = static_cast<float>(opacity_value(ctx.get("stroke-opacity", "1")) * paint->second);
  if (auto len = parse_length(ctx.get("stroke-width", "1"))) s.width = static_cast<float>(length(*len, 2, ctx));
  if (!(s.width > 0) || !std::isfinite(s.width)) return std::nullopt;
  const std::string_view cap = ctx.get("stroke-linecap", "butt");
  s.cap = cap == "round" ? LineCap::Round : cap == "square" ? LineCap::Square : LineCap::Butt;
  const std::string_view join = ctx.get("stroke-linejoin", "miter");
  s.join = join == "round" ? LineJoin::Round : join == "bevel" ? LineJoin::Bevel
           : join == "miter-clip"                              ? LineJoin::MiterClip
                                                               : LineJoin::Miter;
  if (auto ml = parse_number(ctx.get("stroke-miterlimit", "4")); ml && *ml >= 1) s.miter_limit = static_cast<float>(*ml);
  if (auto dashes = parse_length_list(ctx.get("stroke-dasharray", "none")); dashes && !dashes->empty()) {
    double sum = 0;
    bool ok = true;
    for (const Length& d : *dashes) {
      const double v = length(d, 2, ctx);
      ok = ok && v >= 0 && std::isfinite(v);
      sum += v;
      s.dasharray.push_back(static_cast<float>(v));
    }
    if (!ok || !(sum > 0)) s.dasharray.clear();
  }
  if (auto off = parse_length(ctx.get("stroke-dashoffset", "0"))) s.dashoffset = static_cast<float>(length(*off, 2, ctx));
  return s;
}

// The attribute of the element or of the first element it inherits from
// through its chain of href references.
pugi::xml_attribute inherited_attr(const pugi::xml_node& n, const char* name,
                                   const std::function<pugi::xml_node(const pugi::xml_node&)>& next) {
  pugi::xml_node cur = n;
  for (int i = 0; cur && i < kMaxReferenceDepth; ++i, cur = next(cur))
    if (auto a = cur.attribute(name)) return a;
  return {};
}

std::vector<SvgStop> Reader::stops_of(const pugi::xml_node& gradient) {
  std::vector<SvgStop> stops;
  float last = 0;
  for (const pugi::xml_node& c : gradient.children()) {
    if (c.type() != pugi::node_element || local_name(c) != "stop") continue;
    const Specified spec = specified(c);
    SvgStop s;
    if (auto len = parse_length(c.attribute("offset").value())) {
      const double v = len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
      s.offset = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    s.offset = std::max(s.offset, last);
    last = s.offset;
    std::string_view color = spec.has("stop-color") ? spec.get("stop-color") : "black";
    if (color == "currentColor") color = ctx_of(c).get("color", "black");
    const auto parsed = parse_color(color).value_or(CssColor{});
    s.color = parsed.rgb;
    s.opacity = static_cast<float>(opacity_value(spec.get("stop-opacity"), 1) * parsed.alpha);
    stops.push_back(s);
  }
  return stops;
}

std::optional<SvgPaint> Reader::gradient_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox,
                                               double& alpha) {
  auto next = [this](const pugi::xml_node& x) {
    const pugi::xml_node r = by_reference(href_of(x));
    const std::string_view k = r ? local_name(r) : "";
    return (k == "linearGradient" || k == "radialGradient") ? r : pugi::xml_node{};
  };
  std::vector<SvgStop> stops;
  pugi::xml_node cur = n;
  for (int i = 0; cur && i < kMaxReferenceDepth && stops.empty(); ++i, cur = next(cur)) stops = stops_of(cur);
  if (stops.empty()) return std::nullopt;
  if (stops.size() == 1) {
    alpha = stops[0].opacity;
    return SvgPaint{stops[0].color};
  }
  const bool user_space = std::string_view(inherited_attr(n, "gradientUnits", next).value()) == "userSpaceOnUse";
  Transform t;
  if (auto gt = parse_transform(inherited_attr(n, "gradientTransform", next).value())) t = *gt;
  if (!user_space) {
    if (!bbox || !(bbox->width() > 0) || !(bbox->height() > 0)) return std::nullopt;
    t = affine_mul(bbox_transform(*bbox), t);
  }
  const Ctx ctx = ctx_of(n);
  auto coord = [&](const char* name, int axis, double fallback) {
    const pugi::xml_attribute a = inherited_attr(n, name, next);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (!len) return fallback;
    if (!user_space) return len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
    return length(*len, axis, ctx);
  };
  const std::string_view spread_text = inherited_attr(n, "spreadMethod", next).value();
  const SpreadMethod spread = spread_text == "reflect" ? SpreadMethod::Reflect
                              : spread_text == "repeat" ? SpreadMethod::Repeat
                                                        : SpreadMethod::Pad;
  if (local_name(n) == "linearGradient") {
    auto g = std::make_shared<SvgLinearGradient>();
    const double full_x = user_space ? ctx.vw : 1.0;
    g->x1 = static_cast<float>(coord("x1", 0, 0));
    g->y1 = static_cast<float>(coord("y1", 1, 0));
    g->x2 = static_cast<float>(coord("x2", 0, full_x));
    g->y2 = static_cast<float>(coord("y2", 1, 0));
    g->transform = t;
    g->spread = spread;
    g->stops = std::move(stops);
    return SvgPaint{std::shared_ptr<const SvgLinearGradient>(std::move(g))};
  }
  auto g = std::make_shared<SvgRadialGradient>();
  const double half_x = user_space ? ctx.vw / 2 : 0.5, half_y = user_space ? ctx.vh / 2 : 0.5;
  g->cx = static_cast<float>(coord("cx", 0, half_x));
  g->cy = static_cast<float>(coord("cy", 1, half_y));
  g->r = static_cast<float>(coord("r", 2, user_space ? length({50, LengthUnit::Percent}, 2, ctx) : 0.5));
  g->fx = static_cast<float>(coord("fx", 0, g->cx));
  g->fy = static_cast<float>(coord("fy", 1, g->cy));
  if (!(g->r > 0)) {
    alpha = stops.back().opacity;
    return SvgPaint{stops.back().color};
  }
  // A focal point outside the end circle is moved onto it, just inside.
  const double fdx = g->fx - g->cx, fdy = g->fy - g->cy, fd = std::hypot(fdx, fdy);
  if (fd > g->r * 0.999) {
    const double k = g->r * 0.999 / fd;
    g->fx = static_cast<float>(g->cx + fdx * k);
    g->fy = static_cast<float>(g->cy + fdy * k);
  }
  // The focal circle: offset 0 lies on it and offset 1 on the end circle.
  const double fr = std::clamp(coord("fr", 2, 0), 0.0, static_cast<double>(g->r));
  g->fr = std::isfinite(fr) ? static_cast<float>(fr) : 0.0f;
  g->transform = t;
  g->spread = spread;
  g->stops = std::move(stops);
  return SvgPaint{std::shared_ptr<const SvgRadialGradient>(std::move(g))};
}

std::optional<SvgPaint> Reader::pattern_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox) {
  auto next = [this](const pugi::xml_node& x) {
    const pugi::xml_node r = by_reference(href_of(x));
    return (r && local_name(r) == "pattern") ? r : pugi::xml_node{};
  };
  const bool user_units = std::string_view(inherited_attr(n, "patternUnits", next).value()) == "userSpaceOnUse";
  const bool content_bbox =
      std::string_view(inherited_attr(n, "patternContentUnits", next).value()) == "objectBoundingBox";
  const Ctx ctx = ctx_of(n);
  auto coord = [&](const char* name, int axis) {
    const pugi::xml_attribute a = inherited_attr(n, name, next);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (!len) return 0.0;
    if (!user_units) return len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
    return length(*len, axis, ctx);
  };
  const bool box_free = user_units && !content_bbox;
  if (box_free) {
    if (auto it = shared_patterns_.find(n.internal_object()); it != shared_patterns_.end()) return SvgPaint{it->second};
  }
  double x = coord("x", 0), y = coord("y", 1), w = coord("width", 0), h = coord("height", 1);
  if ((!user_units || content_bbox) && (!bbox || !(bbox->width() > 0) || !(bbox->height() > 0))) return std::nullopt;
  if (!user_units) {
    x = bbox->x0 + x * bbox->width();
    y = bbox->y0 + y * bbox->height();
    w *= bbox->width();
    h *= bbox->height();
  }
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  auto pattern = std::make_shared<SvgPattern>();
  if (auto pt = parse_transform(inherited_attr(n, "patternTransform", next).value())) pattern->transform = *pt;
  pattern->x = static_cast<float>(x);
  pattern->y = static_cast<float>(y);
  pattern->width = static_cast<float>(w);
  pattern->height = static_cast<float>(h);
  pugi::xml_node content = n;
  for (int i = 0; content && i < kMaxReferenceDepth && !content.find_child([](const pugi::xml_node& c) {
                    return c.type() == pugi::node_element;
                  });
       ++i)
    content = next(content);
  pugi::xml_node vb_source = n;
  for (int i = 0; vb_source && i < kMaxReferenceDepth && !vb_source.attribute("viewBox"); ++i)
    vb_source = next(vb_source);
  Transform content_t;
  if (vb_source) content_t = view_box_transform(vb_source, w, h);
  else if (content_bbox) content_t = scale(bbox->width(), bbox->height());
  auto root = std::make_shared<SvgGroup>();
  root->transform = content_t;
  root->abs_transform = content_t;
  if (content) {
    Ctx cctx = ctx_of(content);
    cctx.vw = w;
    cctx.vh = h;
    convert_children(content, cctx, content_t, *root);
  }
  pattern->root = std::move(root);
  std::shared_ptr<const SvgPattern> shared = std::move(pattern);
  if (box_free) shared_patterns_.emplace(n.internal_object(), shared);
  return SvgPaint{std::move(shared)};
}

std::optional<geom::BezierPath> intersect_areas(const geom::BezierPath& a, const geom::BezierPath& b) {
  if (a.empty() || b.empty()) return geom::BezierPath{};
  auto r = geom::path_boolean(a, b, geom::BooleanOp::Intersect);
  if (!r) return std::nullopt;
  return std::move(*r);
}

// What a clip path's content covers, as one non-zero path in its root's
// coordinates (the content's transforms are relative to it); none when it
// holds something without an outline here (text, an image) or the shapes
// are too complex to combine.
std::optional<geom::BezierPath> clip_area(const SvgGroup& g, int depth) {
  if (depth > 16) return std::nullopt;
  geom::BezierPath acc;
  bool any = false;
  for (const SvgNode& c : g.children) {
    std::optional<geom::BezierPath> part;
    if (const auto* p = std::get_if<SvgPath>(&c.value)) {
      if (!p->visible || !p->fill) continue;
      geom::BezierPath mapped = geom::map_points(p->data, [&](geom::Point q) { return p->abs_transform.apply(q); });
      if (p->fill->evenodd) {
        auto normal = geom::path_boolean(mapped, geom::BezierPath{}, geom::BooleanOp::Union, geom::FillRule::EvenOdd);
        if (!normal) return std::nullopt;
        mapped = std::move(*normal);
      }
      part = std::move(mapped);
    } else if (const auto* sub = std::get_if<SvgGroup>(&c.value)) {
      part = clip_area(*sub, depth + 1);
      if (!part) return std::nullopt;
      if (sub->clip_path) {
        auto inner = clip_area(*sub->clip_path->root, depth + 1);
        if (!inner) return std::nullopt;
        const Transform t = affine_mul(sub->abs_transform, sub->clip_path->transform);
        part = intersect_areas(*part, geom::map_points(*inner, [&](geom::Point q) { return t.apply(q); }));
        if (!part) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    if (part->empty()) continue;
    if (!any) {
      acc = std::move(*part);
      any = true;
      continue;
    }
    auto united = geom::path_boolean(acc, *part, geom::BooleanOp::Union);
    if (!united) return std::nullopt;
    acc = std::move(*united);
  }
  return acc;
}

std::shared_ptr<const SvgClipPath> Reader::clip_of(std::string_view ref, const geom::Bounds& bbox) {
  const pugi::xml_node n = by_reference(ref);
  if (!n || local_name(n) != "clipPath" || active_refs_.contains(n.internal_object())) return nullptr;
  active_refs_.insert(n.internal_object());
  auto clip = std::make_shared<SvgClipPath>();
  if (auto t = parse_transform(n.attribute("transform").value())) clip->transform = *t;
  if (std::string_view(n.attribute("clipPathUnits").value()) == "objectBoundingBox")
    clip->transform = affine_mul(clip->transform, bbox_transform(bbox));
  auto root = std::make_shared<SvgGroup>();
  const Ctx ctx = ctx_of(n);
  const bool was_in_clip = std::exchange(in_clip_, true);
  for (const pugi::xml_node& c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view k = local_name(c);
    if (k == "g" || k == "svg" || k == "image" || k == "switch") continue;  // not allowed in a clip path
    convert_element(c, ctx, {}, *root);
  }
  in_clip_ = was_in_clip;
  const Specified spec = specified(n);
  std::shared_ptr<const SvgClipPath> other;
  if (!root->children.empty() && spec.has("clip-path") && spec.get("clip-path") != "none")
    other = clip_of(spec.get("clip-path"), bbox);
  const bool nested = std::any_of(root->children.begin(), root->children.end(), [](const SvgNode& c) {
    const auto* g = std::get_if<SvgGroup>(&c.value);
    return g && g->clip_path;
  });
  if (other || nested) {
    // Clips inside clips intersect: the layers can only unite the shapes of
    // a clip, so the reader gives it as the one shape they cover. A clip
    // path clipped by another is in the referencing element's coordinates,
    // not this clip path's.
    std::optional<geom::BezierPath> area = clip_area(*root, 0);
    if (area && other && is_invertible(clip->transform)) {
      auto outer = clip_area(*other->root, 0);
      const Transform to_here = affine_mul(affine_inverse(clip->transform), other->transform);
      if (outer) area = intersect_areas(*area, geom::map_points(*outer, [&](geom::Point q) { return to_here.apply(q); }));
      else area.reset();
    }
    if (area) {
      root->children.clear();
      if (!area->empty()) {
        SvgPath shape;
        shape.fill = SvgFill{SvgColor{}, 1, false};
        shape.data = std::move(*area);
        root->children.push_back({std::move(shape)});
      }
    }
  }
  clip->root = std::move(root);
  active_refs_.erase(n.internal_object());
  return clip;
}

std::array<double, 4> Reader::region_of(const pugi::xml_node& n, bool user, const Ctx& ctx,
                                        const geom::Bounds& box) const {
  auto side = [&](const char* attr, int axis, double fallback) {
    const pugi::xml_attribute a = n.attribute(attr);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (user) return len ? length(*len, axis, ctx) : fallback / 100 * (axis == 0 ? ctx.vw : ctx.vh);
    return len ? (len->unit == LengthUnit::Percent ? len->value / 100 : len->value) : fallback / 100;
  };
  const double x = side("x", 0, -10), y = side("y", 1, -10), w = side("width", 0, 120), h = side("height", 1, 120);
  if (user) return {x, y, w, h};
  return {box.x0 + x * box.width(), box.y0 + y * box.height(), w * box.width(), h * box.height()};
}

std::shared_ptr<const SvgMask> Reader::mask_of(std::string_view ref, const geom::Bounds& bbox) {
  const pugi::xml_node n = by_reference(ref);
  if (!n || local_name(n) != "mask" || active_refs_.contains(n.internal_object())) return nullptr;
  active_refs_.insert(n.internal_object());
  auto mask = std::make_shared<SvgMask>();
  const Specified spec = specified(n);
  if (spec.get("mask-type") == "alpha") mask->kind = MaskKind::Alpha;
  auto root = std::make_shared<SvgGroup>();
  Transform t;
  if (std::string_view(n.attribute("maskContentUnits").value()) == "objectBoundingBox") t = bbox_transform(bbox);
  root->transform = t;
  root->abs_transform = t;
  // The mask region (by default the box grown by a tenth on each side)
  // cuts the mask's content.
  const Ctx ctx = ctx_of(n);
  const auto [rx, ry, rw, rh] =
      region_of(n, std::string_view(n.attribute("maskUnits").value()) == "userSpaceOnUse", ctx, bbox);
  if (!(rw > 0) || !(rh > 0) || !std::isfinite(rx + ry + rw + rh)) {
    // A region without area lets nothing through.
  } else if (is_invertible(t)) {
    SvgGroup cut;
    cut.abs_transform = t;
    cut.clip_path = rect_clip(rx, ry, rw, rh, affine_inverse(t));
    convert_children(n, ctx, t, cut);
    if (!cut.children.empty()) root->children.push_back({std::move(cut)});
  }
  mask->root = std::move(root);
  if (spec.has("mask") && spec.get("mask") != "none") mask->mask = mask_of(spec.get("mask"), bbox);
  active_refs_.erase(n.internal_object());
  return mask;
}

std::vector<std::shared_ptr<const SvgFilter>> Reader::filters_of(std::string_view value,
                                                                 const std::optional<geom::Bounds>& box, const Ctx& ctx,
                                                                 bool& unresolved, std::optional<geom::Bounds>& cut) {
  std::vector<std::shared_ptr<const SvgFilter>> out;
  // What each filter is given is what the one before drew, the first the
  // element; what they cut is cut once after the last (where each filter
  // also cuts what the next one is given).
  std::optional<FilterCoverage> coverage;
  if (box) coverage = FilterCoverage{*box, std::nullopt};
  std::optional<geom::Bounds> cuts;
  while (true) {
    value = trim(value);
    if (value.empty()) break;
    // The item ends at the parenthesis that closes its first one.
    std::size_t close = std::string_view::npos;
    for (std::size_t i = 0, depth = 0; i < value.size(); ++i) {
      if (value[i] == '(') ++depth;
      if (value[i] == ')' && depth > 0 && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close == std::string_view::npos) {
      unresolved = true;
      break;
    }
    const std::string_view item = value.substr(0, close + 1);
    value = value.substr(close + 1);
    std::shared_ptr<SvgFilter> f;
    if (!item.starts_with("url(")) {
      f = filter_function(item);
    } else {
      const pugi::xml_node n = by_reference(item);
      if (!n || local_name(n) != "filter") {
        unresolved = true;
        continue;
      }
      f = filter_from(n, box.value_or(geom::Bounds{}), ctx);
    }
    // A filter region without area is left to the import, which draws such
    // a filter without its region.
    const bool no_area = f->region && !(f->region->x0 < f->region->x1 && f->region->y0 < f->region->y1);
    if (coverage && !no_area) {
      coverage = filter_coverage(*f, *coverage);
      if (!coverage) {
        f->cut_apart = true;
      } else if (coverage->cut) {
        cuts = cuts ? geom::Bounds{std::max(cuts->x0, coverage->cut->x0), std::max(cuts->y0, coverage->cut->y0),
                                   std::min(cuts->x1, coverage->cut->x1), std::min(cuts->y1, coverage->cut->y1)}
                    : *coverage->cut;
        coverage = FilterCoverage{coverage->extent.intersected(*coverage->cut).value_or(geom::Bounds{}), std::nullopt};
      }
    }
    out.push_back(std::move(f));
  }
  // Subregions that meet nowhere cut everything away: an empty cut.
  cut.reset();
  if (coverage && cuts) cut = cuts;
  return out;
}

// A CSS filter function as the filter it stands for: blur() is a Gaussian
// blur of that deviation, drop-shadow() a shadow whose blur radius is twice
// its deviation. Any other function becomes a primitive no effect stands
// for.
std::shared_ptr<SvgFilter> Reader::filter_function(std::string_view item) const {
  auto f = std::make_shared<SvgFilter>();
  f->id = std::string(item);
  const std::size_t open = item.find('(');
  const std::string_view name = trim(item.substr(0, open));
  std::string_view args = open == std::string_view::npos ? std::string_view{} : item.substr(open + 1);
  if (args.ends_with(')')) args.remove_suffix(1);
  args = trim(args);
  const Ctx ctx;
  auto length_of = [&](std::string_view v) -> std::optional<double> {
    auto len = parse_length(v);
    if (!len || len->unit == LengthUnit::Percent) return std::nullopt;
    return length(*len, 2, ctx);
  };
  if (name == "blur") {
    const auto std_dev = args.empty() ? std::optional<double>(0) : length_of(args);
    if (std_dev && *std_dev >= 0) {
      FeGaussianBlur b;
      b.std_x = b.std_y = static_cast<float>(*std_dev);
      f->primitives.push_back({"", b, {}});
      return f;
    }
  } else if (name == "drop-shadow") {
    // Two or three lengths and a colour, the colour first or last.
    std::vector<double> lengths;
    std::string colour = "black";
    std::string_view rest = args;
    while (!rest.empty()) {
      std::size_t i = 0;
      int depth = 0;
      while (i < rest.size() && (depth > 0 || (rest[i] != ' ' && rest[i] != '\t'))) {
        if (rest[i] == '(') ++depth;
        if (rest[i] == ')') --depth;
        ++i;
      }
      const std::string_view word = rest.substr(0, i);
      rest = trim(rest.substr(i));
      if (auto l = length_of(word)) lengths.push_back(*l);
      else colour = std::string(word);
    }
    const auto parsed = parse_color(colour);
    if ((lengths.size() == 2 || lengths.size() == 3) && parsed && (lengths.size() < 3 || lengths[2] >= 0)) {
      FeDropShadow d;
      d.dx = static_cast<float>(lengths[0]);
      d.dy = static_cast<float>(lengths[1]);
      d.std_x = d.std_y = static_cast<float>(lengths.size() == 3 ? lengths[2] / 2 : 0);
      d.color = parsed->rgb;
      d.opacity = static_cast<float>(parsed->alpha);
      f->primitives.push_back({"", d, {}});
      return f;
    }
  }
  f->primitives.push_back({"", FeOther{std::string(item)}, {}});
  return f;
}

FilterInput input_of(const pugi::xml_node& n, const char* attr, const std::string& previous) {
  const std::string_view v = trim(n.attribute(attr).value());
  if (v == "SourceGraphic") return {};
  if (v == "SourceAlpha") return {FilterInput::Kind::SourceAlpha, ""};
  if (v.empty()) {
    if (previous.empty()) return {};
    return {FilterInput::Kind::Reference, previous};
  }
  return {FilterInput::Kind::Reference, std::string(v)};
}

std::pair<float, float> number_pair(const pugi::xml_node& n, const char* attr, float fallback) {
  auto nums = parse_number_list(n.attribute(attr).value());
  if (!nums || nums->empty() || nums->size() > 2) return {fallback, fallback};
  return {static_cast<float>((*nums)[0]), static_cast<float>(nums->size() == 2 ? (*nums)[1] : (*nums)[0])};
}

float number_attr(const pugi::xml_node& n, const char* attr, float fallback) {
  auto v = parse_number(n.attribute(attr).value());
  return v ? static_cast<float>(*v) : fallback;
}

std::shared_ptr<SvgFilter> Reader::filter_from(const pugi::xml_node& n, const geom::Bounds& box, const Ctx& ctx) {
  auto filter = std::make_shared<SvgFilter>();
  filter->id = n.attribute("id").value();
  const auto [rx, ry, rw, rh] =
      region_of(n, std::string_view(n.attribute("filterUnits").value()) == "userSpaceOnUse", ctx, box);
  filter->region = geom::Bounds{rx, ry, rx + rw, ry + rh};
  std::string previous;
  std::size_t index = 0;
  pugi::xml_node source = n;
  for (int i = 0; i < kMaxReferenceDepth && source && !source.first_child(); ++i) {
    const pugi::xml_node r = by_reference(href_of(source));
    source = r && local_name(r) == "filter" ? r : pugi::xml_node{};
  }
  if (!source) return filter;
  // With primitiveUnits="objectBoundingBox" the primitives' lengths and
  // subregions are shares of the element's box.
  const bool box_units = std::string_view(n.attribute("primitiveUnits").value()) == "objectBoundingBox";
  const double bw = box_units ? box.width() : 1, bh = box_units ? box.height() : 1;
  auto side = [&](const pugi::xml_node& c, const char* attr, int axis, bool size) -> std::optional<double> {
    const pugi::xml_attribute a = c.attribute(attr);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (!len) return std::nullopt;
    if (!box_units) return length(*len, axis, ctx);
    const double share = len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
    return (size ? 0.0 : axis == 0 ? box.x0 : box.y0) + share * (axis == 0 ? bw : bh);
  };
  for (const pugi::xml_node& c : source.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view kind = local_name(c);
    if (!kind.starts_with("fe")) continue;
    const Specified spec = specified(c);
    auto flood = [&](SvgColor& color, float& opacity) {
      std::string_view fc = spec.has("flood-color") ? spec.get("flood-color") : "black";
      if (fc == "currentColor") fc = ctx_of(c).get("color", "black");
      const CssColor parsed = parse_color(fc).value_or(CssColor{});
      color = parsed.rgb;
      opacity = static_cast<float>(opacity_value(spec.get("flood-opacity"), 1) * parsed.alpha);
    };
    FilterPrimitive prim;
    if (kind == "feBlend") {
      const std::string_view mode = trim(c.attribute("mode").value());
      prim.kind = FeBlend{input_of(c, "in", previous), input_of(c, "in2", previous), mode.empty() || mode == "normal"};
    } else if (kind == "feColorMatrix") {
      FeColorMatrix m{input_of(c, "in", previous), true, {}};
      const std::string_view type = trim(c.attribute("type").value());
      m.matrix = type.empty() || type == "matrix";
      auto values = parse_number_list(c.attribute("values").value());
      if (values && values->size() == 20) {
        for (double v : *values) m.values.push_back(static_cast<float>(v));
      } else {
        m.values = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
      }
      prim.kind = std::move(m);
    } else if (kind == "feComposite") {
      FeComposite comp{input_of(c, "in", previous), input_of(c, "in2", previous)};
      const std::string_view op = trim(c.attribute("operator").value());
      comp.op = op == "in" ? CompositeOp::In : op == "out" ? CompositeOp::Out : op == "atop" ? CompositeOp::Atop
                : op == "xor" ? CompositeOp::Xor : op == "arithmetic" ? CompositeOp::Arithmetic : CompositeOp::Over;
      comp.k1 = number_attr(c, "k1", 0);
      comp.k2 = number_attr(c, "k2", 0);
      comp.k3 = number_attr(c, "k3", 0);
      comp.k4 = number_attr(c, "k4", 0);
      prim.kind = comp;
    } else if (kind == "feDropShadow") {
      FeDropShadow d{input_of(c, "in", previous)};
      d.dx = static_cast<float>(number_attr(c, "dx", 2) * bw);
      d.dy = static_cast<float>(number_attr(c, "dy", 2) * bh);
      std::tie(d.std_x, d.std_y) = number_pair(c, "stdDeviation", 2);
      d.std_x = static_cast<float>(d.std_x * bw);
      d.std_y = static_cast<float>(d.std_y * bh);
      flood(d.color, d.opacity);
      prim.kind = d;
    } else if (kind == "feFlood") {
      FeFlood f;
      flood(f.color, f.opacity);
      prim.kind = f;
    } else if (kind == "feGaussianBlur") {
      FeGaussianBlur b{input_of(c, "in", previous)};
      std::tie(b.std_x, b.std_y) = number_pair(c, "stdDeviation", 0);
      b.std_x = static_cast<float>(b.std_x * bw);
      b.std_y = static_cast<float>(b.std_y * bh);
      prim.kind = b;
    } else if (kind == "feMerge") {
      FeMerge m;
      for (const pugi::xml_node& node : c.children())
        if (node.type() == pugi::node_element && local_name(node) == "feMergeNode")
          m.inputs.push_back(input_of(node, "in", previous));
      prim.kind = std::move(m);
    } else if (kind == "feMorphology") {
      FeMorphology m{input_of(c, "in", previous)};
      m.dilate = std::string_view(c.attribute("operator").value()) == "dilate";
      std::tie(m.rx, m.ry) = number_pair(c, "radius", 0);
      m.rx = static_cast<float>(m.rx * bw);
      m.ry = static_cast<float>(m.ry * bh);
      prim.kind = m;
    } else if (kind == "feOffset") {
      prim.kind = FeOffset{input_of(c, "in", previous), static_cast<float>(number_attr(c, "dx", 0) * bw),
                           static_cast<float>(number_attr(c, "dy", 0) * bh)};
    } else {
      prim.kind = FeOther{std::string(kind)};
    }
    prim.subregion = {side(c, "x", 0, false), side(c, "y", 1, false), side(c, "width", 0, true),
                      side(c, "height", 1, true)};
    const std::string_view result = trim(c.attribute("result").value());
    prim.result = result.empty() ? "result" + std::to_string(++index) : std::string(result);
    previous = prim.result;
    filter->primitives.push_back(std::move(prim));
  }
  return filter;
}

// "data:[<mime>][;charset=...][;base64],<data>"; none for anything else.
std::optional<std::pair<std::string, std::vector<std::uint8_t>>> decode_data_url(std::string_view url) {
  url = trim(url);
  if (!url.starts_with("data:")) return std::nullopt;
  url.remove_prefix(5);
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view header = url.substr(0, comma);
  const std::string_view body = url.substr(comma + 1);
  bool base64 = false;
  if (header.ends_with(";base64")) {
    base64 = true;
    header.remove_suffix(7);
  }
  std::string mime(trim(header.substr(0, header.find(';'))));
  if (mime.empty()) mime = "text/plain";
  if (base64) {
    std::string clean;
    clean.reserve(body.size());
    for (char ch : body)
      if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') clean.push_back(ch);
    while (clean.size() % 4 != 0) clean.push_back('=');
    auto bytes = base::base64_decode(clean);
    if (!bytes) return std::nullopt;
    return std::pair{std::move(mime), std::move(*bytes)};
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '%' && i + 2 < body.size()) {
      auto hex = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : (ch | 32) >= 'a' && (ch | 32) <= 'f' ? (ch | 32) - 'a' + 10 : -1; };
      const int hi = hex(body[i + 1]), lo = hex(body[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(static_cast<std::uint8_t>(body[i]));
  }
  return std::pair{std::move(mime), std::move(bytes)};
}

std::optional<SvgImage> Reader::image_of(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs) {
  const std::string_view href = href_of(n);
  std::optional<SvgImageData> data;
  if (auto url = decode_data_url(href)) {
    if (opt_.image_data_resolver) data = opt_.image_data_resolver(url->first, url->second);
  } else if (opt_.image_reference_resolver) {
    data = opt_.image_reference_resolver(href);
  }
  if (!data) return std::nullopt;
  double iw = 0, ih = 0;
  if (const auto* raster = std::get_if<SvgRasterData>(&*data)) {
    if (auto size = doc::image_header_size(raster->bytes)) {
      iw = size->width;
      ih = size->height;
    }
  } else {
    const auto& tree = std::get<std::shared_ptr<const SvgTree>>(*data);
    iw = tree->width;
    ih = tree->height;
  }
  if (!(iw > 0) || !(ih > 0)) return std::nullopt;
  const double x = length_attr(n, "x", 0, ctx, 0), y = length_attr(n, "y", 1, ctx, 0);
  double w = length_attr(n, "width", 0, ctx, 0), h = length_attr(n, "height", 1, ctx, 0);
  if (!(w > 0) && !(h > 0)) {
    w = iw;
    h = ih;
  } else if (!(w > 0)) {
    w = h * iw / ih;
  } else if (!(h > 0)) {
    h = w * ih / iw;
  }
  // Fit the image into its box as its preserveAspectRatio asks; "slice"
  // would need a clip and is fitted like "meet".
  const std::string_view par = trim(n.attribute("preserveAspectRatio").value());
  Transform place = translate(x, y);
  double vw = w, vh = h;
  if (!par.starts_with("none")) {
    const double s = std::min(w / iw, h / ih);
    vw = iw * s;
    vh = ih * s;
    const auto [ax, ay] = align_factors(par);
    place = translate(x + (w - vw) * ax, y + (h - vh) * ay);
  }
  SvgImage img;
  img.id = n.attribute("id").value();
  const std::string_view vis = ctx.get("visibility", "visible");
  img.visible = vis != "hidden" && vis != "collapse";
  img.abs_transform = affine_mul(abs, place);
  if (std::holds_alternative<SvgRasterData>(*data)) {
    img.view_width = static_cast<float>(vw);
    img.view_height = static_cast<float>(vh);
  } else {
    // An SVG image keeps its own units; the transform scales them.
    img.view_width = static_cast<float>(iw);
    img.view_height = static_cast<float>(ih);
    img.abs_transform = affine_mul(img.abs_transform, scale(vw / iw, vh / ih));
  }
  img.data = std::move(*data);
  return img;
}

// The first sub-path of a path run backwards (a closed one stays closed).
geom::BezierPath reversed_first_subpath(const geom::BezierPath& path) {
  const std::vector<geom::BezierPath> parts = geom::split_subpaths(path);
  if (parts.empty()) return {};
  geom::Point start{0, 0}, at{0, 0};
  bool closed = false;
  // Each piece: the point it starts from and the element that leaves it.
  std::vector<std::pair<geom::Point, geom::PathEl>> pieces;
  for (const geom::PathEl& el : parts.front().elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      start = at = m->p;
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      pieces.emplace_back(at, el);
      at = l->p;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      pieces.emplace_back(at, el);
      at = q->p;
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      pieces.emplace_back(at, el);
      at = c->p;
    } else {
      if (!(at == start)) pieces.emplace_back(at, geom::PathEl{geom::LineTo{start}});
      at = start;
      closed = true;
    }
  }
  geom::BezierPath out;
  out.move_to(at);
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    const geom::Point from = it->first;
    if (const auto* q = std::get_if<geom::QuadTo>(&it->second)) out.quad_to(q->c, from);
    else if (const auto* c = std::get_if<geom::CurveTo>(&it->second)) out.curve_to(c->c2, c->c1, from);
    else out.line_to(from);
  }
  if (closed) out.close_path();
  return out;
}

struct TextBuilder {
  SvgText text;
  std::size_t chars = 0;
  bool last_space = true;  // leading white space of the text is dropped
  bool preserve = false;
  // Absolute positions that the x and y lists give characters after the
  // first of their element, by character number: each such character
  // starts a chunk of its own.
  std::vector<std::optional<float>> xs, ys;
};

std::vector<SvgFontFamily> parse_families(std::string_view v) {
  std::vector<SvgFontFamily> out;
  while (!v.empty()) {
    const std::size_t comma = v.find(',');
    std::string_view item = trim(v.substr(0, comma));
    v = comma == std::string_view::npos ? std::string_view{} : v.substr(comma + 1);
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'')) item = item.substr(1, item.size() - 2);
    if (item.empty()) continue;
    SvgFontFamily f;
    static constexpr std::pair<std::string_view, GenericFamily> kGeneric[] = {
        {"serif", GenericFamily::Serif}, {"sans-serif", GenericFamily::SansSerif},
        {"cursive", GenericFamily::Cursive}, {"fantasy", GenericFamily::Fantasy},
        {"monospace", GenericFamily::Monospace}};
    for (const auto& [name, g] : kGeneric)
      if (iequals(item, name)) f.generic = g;
    if (f.generic == GenericFamily::Named) f.name = std::string(item);
    out.push_back(std::move(f));
  }
  return out;
}

// The height of a named baseline above the alphabetic one, in em, from the
// metrics of the face text is laid out with (or usual proportions without
// one). Unknown names and `auto` are the alphabetic baseline.
double baseline_height(std::string_view name, const text::FontFace* face) {
  const double em = face && face->units_per_em > 0 ? face->units_per_em : 1;
  const double ascent = face ? face->ascent / em : 0.8;
  const double descent = face ? face->descent / em : 0.2;
  const double x_height = face ? face->x_height / em : 0.5;
  if (name == "middle") return x_height / 2;
  if (name == "central") return (ascent - descent) / 2;
  if (name == "mathematical") return ascent / 2;
  if (name == "hanging") return 0.8 * ascent;
  if (name == "text-before-edge" || name == "text-top" || name == "before-edge") return ascent;
  if (name == "text-after-edge" || name == "text-bottom" || name == "after-edge" || name == "ideographic")
    return -descent;
  return 0;
}

// An alignment-baseline that picks a baseline of its own (not the parent's
// dominant one).
bool picks_baseline(std::string_view v) { return !v.empty() && v != "auto" && v != "baseline" && v != "inherit"; }

// text-orientation, or the older glyph-orientation-vertical where it names
// 0 (upright) or 90 degrees (turned).
TextOrientation orientation_of(const Ctx& c) {
  const std::string_view t = trim(c.get("text-orientation", "mixed"));
  if (t == "upright") return TextOrientation::Upright;
  if (t == "sideways" || t == "sideways-right") return TextOrientation::Sideways;
  const std::string_view g = trim(c.get("glyph-orientation-vertical", "auto"));
  if (g == "0" || g == "0deg") return TextOrientation::Upright;
  if (g == "90" || g == "90deg") return TextOrientation::Sideways;
  return TextOrientation::Mixed;
}

// A text painted by a gradient or pattern on its bounding box is read
// twice: once to lay it out and outline it for that box (the glyphs' ink),
// then with the box for its paints.
SvgText Reader::text_of(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs) {
  const std::size_t elements = elements_;
  text_bbox_.reset();
  text_bbox_missed_ = false;
  SvgText text = text_of_once(n, ctx, abs);
  if (!text_bbox_missed_ || !opt_.font || over_limit_) return text;
  SvgText probe = text;
  for (SvgTextChunk& chunk : probe.chunks)
    for (SvgTextSpan& span : chunk.spans) {
      span.fill = SvgFill{SvgColor{}, 1, false};
      span.stroke.reset();
      span.decoration_paint.reset();
    }
  std::optional<geom::Bounds> box;
  const std::shared_ptr<const SvgGroup> outline = svg_text_outline(probe);
  for (const SvgNode& node : outline->children)
    if (const auto* path = std::get_if<SvgPath>(&node.value))
      if (auto b = geom::path_bounding_box(path->data)) box = box ? box->united(*b) : *b;
  if (!box) return text;
  elements_ = elements;
  text_bbox_ = box;
  text = text_of_once(n, ctx, abs);
  text_bbox_.reset();
  return text;
}

SvgText Reader::text_of_once(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs) {
  TextBuilder b;
  b.text.id = n.attribute("id").value();
  b.text.abs_transform = abs;
  const std::string_view wm = ctx.get("writing-mode", "");
  b.text.vertical = wm.starts_with("tb") || wm.starts_with("vertical");
  const text::FontFace* face = opt_.font.get();
  // The dominant baseline of an element's text: vertical text sits on its
  // central baseline unless its glyphs are all turned, which keeps the
  // alphabetic one.
  auto dominant = [&](const Ctx& c) {
    const std::string_view v = trim(c.get("dominant-baseline", "auto"));
    if (b.text.vertical && (v.empty() || v == "auto") && orientation_of(c) != TextOrientation::Sideways)
      return std::string_view("central");
    return v;
  };
  auto numbers = [](const pugi::xml_node& e, const char* attr) {
    return parse_number_list(e.attribute(attr).value()).value_or(std::vector<double>{});
  };
  // The anchor as a side of the line: right-to-left text starts at its
  // right end.
  auto anchor_of = [](const Ctx& c) {
    const std::string_view a = c.get("text-anchor", "start");
    const bool rtl = trim(c.get("direction", "ltr")) == "rtl";
    if (a == "middle") return TextAnchor::Middle;
    return (a == "end") != rtl ? TextAnchor::End : TextAnchor::Start;
  };
  // How far baseline-shift raises an element's text, in user units.
  auto raised = [&](const Specified& spec, const Ctx& c) {
    const std::string_view v = spec.get("baseline-shift");
    if (v == "super") return 0.4 * c.font_size;
    if (v == "sub") return -0.2 * c.font_size;
    auto len = parse_length(v);
    if (!len) return 0.0;
    const double up = len->unit == LengthUnit::Percent ? len->value / 100 * c.font_size : length(*len, 1, c);
    return std::isfinite(up) ? up : 0.0;
  };
  // The element's textLength over the characters it holds, once they are read.
  auto text_length = [&](const pugi::xml_node& e, const Ctx& c, std::size_t from) {
    const pugi::xml_attribute a = e.attribute("textLength");
    if (!a || b.chars <= from) return;
    auto len = parse_length(a.value());
    if (!len) return;
    const float v = static_cast<float>(length(*len, 0, c));
    if (!(v >= 0) || !std::isfinite(v)) return;
    b.text.text_lengths.push_back({from, b.chars, v,
                                   std::string_view(e.attribute("lengthAdjust").value()) == "spacingAndGlyphs"});
  };
  auto start_chunk = [&](const pugi::xml_node& e, const Ctx& c, std::optional<SvgTextPathFlow> flow) {
    SvgTextChunk chunk;
    auto xs = parse_length_list(e.attribute("x").value());
    auto ys = parse_length_list(e.attribute("y").value());
    if (xs && !xs->empty()) chunk.x = static_cast<float>(length(xs->front(), 0, c));
    if (ys && !ys->empty()) chunk.y = static_cast<float>(length(ys->front(), 1, c));
    auto keep_rest = [&](std::vector<std::optional<float>>& into, const std::vector<Length>& list, int axis) {
      for (std::size_t i = 1; i < list.size() && i < 100000; ++i) {
        if (into.size() < b.chars + i + 1) into.resize(b.chars + i + 1);
        into[b.chars + i] = static_cast<float>(length(list[i], axis, c));
      }
    };
    if (!flow && xs) keep_rest(b.xs, *xs, 0);
    if (!flow && ys) keep_rest(b.ys, *ys, 1);
    chunk.anchor = anchor_of(c);
    // A chunk that got no character yet gives its position to the one that
    // starts at the same character: `<text y="40"><tspan x="10">` puts the
    // tspan's first character at (10, 40).
    if (!flow && !b.text.chunks.empty() && b.text.chunks.back().text.empty() && !b.text.chunks.back().text_path) {
      const SvgTextChunk& empty = b.text.chunks.back();
      if (!chunk.x) chunk.x = empty.x;
      if (!chunk.y) chunk.y = empty.y;
      b.text.chunks.pop_back();
    }
    chunk.text_path = std::move(flow);
    b.text.chunks.push_back(std::move(chunk));
  };
  auto place_list = [&](std::vector<float>& list, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size() && i < 100000; ++i) {
      if (list.size() < b.chars + i + 1) list.resize(b.chars + i + 1, 0);
      list[b.chars + i] = static_cast<float>(values[i]);
    }
  };
  // Character data in the style of `c`, with white space collapsed, its
  // alphabetic baseline `below` user units under the chunk's.
  using DecorationPaint = SvgTextSpan::DecorationPaint;
  auto add_text = [&](std::string_view raw, const Ctx& c, double below,
                      const std::optional<DecorationPaint>& deco_paint) {
    if (b.text.chunks.empty()) start_chunk(n, ctx, std::nullopt);
    std::string piece;
    for (char ch : raw) {
      if (ch == '\n' || ch == '\r') {
        if (b.preserve) ch = ' ';
        else continue;
      }
      if (ch == '\t') ch = ' ';
      if (ch == ' ' && !b.preserve) {
        if (b.last_space) continue;
        b.last_space = true;
      } else {
        b.last_space = false;
      }
      piece.push_back(ch);
    }
    if (piece.empty()) return;
    SvgTextSpan span;
    span.families = parse_families(c.get("font-family", opt_.default_font_family));
    span.weight = weight_of(c.get("font-weight", "normal"));
    const std::string_view fs = c.get("font-style", "normal");
    span.font_style = fs == "italic" ? FontStyleKind::Italic : fs == "oblique" ? FontStyleKind::Oblique
                                                                               : FontStyleKind::Normal;
    span.font_size = static_cast<float>(c.font_size);
    if (auto ls = parse_length(c.get("letter-spacing", "normal"))) span.letter_spacing = static_cast<float>(length(*ls, 2, c));
    if (auto ws = parse_length(c.get("word-spacing", "normal"))) {
      const float v = static_cast<float>(length(*ws, 2, c));
      span.word_spacing = std::isfinite(v) ? v : 0.0f;
    }
    const std::string_view deco = c.get("text-decoration", "none");
    span.underline = deco.find("underline") != std::string_view::npos;
    span.overline = deco.find("overline") != std::string_view::npos;
    span.line_through = deco.find("line-through") != std::string_view::npos;
    if (span.underline || span.overline || span.line_through) span.decoration_paint = deco_paint;
    span.small_caps = c.get("font-variant", "normal") == "small-caps";
    const float offset = static_cast<float>(below);
    span.baseline_offset = std::isfinite(offset) ? offset : 0.0f;
    span.orientation = orientation_of(c);
    const std::string_view vis = c.get("visibility", "visible");
    span.visible = vis != "hidden" && vis != "collapse";
    span.fill = fill_of(c, text_bbox_);
    span.stroke = stroke_of(c, text_bbox_);
    if ((!span.fill && trim(c.get("fill", "black")).starts_with("url(")) ||
        (!span.stroke && trim(c.get("stroke", "none")).starts_with("url(")))
      text_bbox_missed_ = true;
    // The piece goes into the current chunk up to the next character that
    // a list places on its own; that one starts the next chunk.
    auto listed = [&](std::size_t k) {
      return (k < b.xs.size() && b.xs[k]) || (k < b.ys.size() && b.ys[k]);
    };
    if (listed(b.chars) && !b.text.chunks.back().text_path) {
      SvgTextChunk& current = b.text.chunks.back();
      SvgTextChunk next;
      next.anchor = anchor_of(c);
      if (!current.text.empty()) b.text.chunks.push_back(std::move(next));
      SvgTextChunk& first = b.text.chunks.back();
      if (!first.x && b.chars < b.xs.size()) first.x = b.xs[b.chars];
      if (!first.y && b.chars < b.ys.size()) first.y = b.ys[b.chars];
    }
    std::size_t from = 0;
    while (from < piece.size()) {
      std::size_t to = from;
      std::size_t k = b.chars;
      do {
        to += std::max<std::size_t>(base::utf8::decode(piece, to).length, 1);
        ++k;
      } while (to < piece.size() && !listed(k));
      SvgTextChunk& into = b.text.chunks.back();
      SvgTextSpan part = span;
      part.start = into.text.size();
      into.text += piece.substr(from, to - from);
      part.end = into.text.size();
      into.spans.push_back(std::move(part));
      b.chars = k;
      from = to;
      if (from < piece.size()) {
        SvgTextChunk next;
        if (k < b.xs.size()) next.x = b.xs[k];
        if (k < b.ys.size()) next.y = b.ys[k];
        next.anchor = anchor_of(c);
        if (into.text_path) {
          // Along a path a listed position moves nothing but starts no
          // new chunk either.
          continue;
        }
        b.text.chunks.push_back(std::move(next));
      }
    }
  };
  // The paint of an element that decorates its text itself.
  auto decorating = [&](const Specified& spec, const Ctx& c, const std::optional<DecorationPaint>& outer) {
    const std::string_view v = trim(spec.get("text-decoration"));
    if (v.empty() || v == "none") return outer;
    return std::optional<DecorationPaint>(DecorationPaint{fill_of(c, text_bbox_), stroke_of(c, text_bbox_)});
  };
  // `below`: where the children's parent has its alphabetic baseline,
  // under the chunk's baseline; `deco`: the paint of the element whose
  // decoration they draw.
  std::function<void(const pugi::xml_node&, const Ctx&, int, double, const std::optional<DecorationPaint>&)> walk =
      [&](const pugi::xml_node& e, const Ctx& c, int depth, double below, const std::optional<DecorationPaint>& deco) {
    if (depth > 64) return;
    for (const pugi::xml_node& child : e.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        add_text(child.value(), c, below, deco);
        continue;
      }
      if (child.type() != pugi::node_element || over_limit_ || !count_element()) continue;
      const std::string_view kind = local_name(child);
      if (kind != "tspan" && kind != "textPath" && kind != "a" && kind != "tref") continue;
      const Specified spec = specified(child);
      if (spec.get("display") == "none") continue;
      const Ctx cc = child_ctx(c, spec);
      // The child's chosen baseline lines up with the same baseline of its
      // parent; by default that is the parent's dominant baseline.
      const std::string_view align = spec.get("alignment-baseline");
      const double h = baseline_height(picks_baseline(align) ? align : dominant(c), face);
      const double child_below = below + h * (cc.font_size - c.font_size) - raised(spec, cc);
      const std::optional<DecorationPaint> child_deco = decorating(spec, cc, deco);
      const std::size_t from = b.chars;
      if (kind == "tref") {
        // The character data of the element it refers to, in its own style.
        const pugi::xml_node ref = by_reference(href_of(child));
        if (!ref) continue;
        std::string data;
        std::vector<pugi::xml_node> stack{ref};
        while (!stack.empty()) {
          const pugi::xml_node at = stack.back();
          stack.pop_back();
          if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) data += at.value();
          for (pugi::xml_node k = at.last_child(); k; k = k.previous_sibling()) stack.push_back(k);
        }
        if (child.attribute("x") || child.attribute("y")) start_chunk(child, cc, std::nullopt);
        place_list(b.text.dx, numbers(child, "dx"));
        place_list(b.text.dy, numbers(child, "dy"));
        place_list(b.text.rotate, numbers(child, "rotate"));
        add_text(data, cc, child_below, child_deco);
        text_length(child, cc, from);
        continue;
      }
      if (kind == "textPath") {
        // The path of its own `path` attribute, else the path or basic
        // shape it refers to, moved by that element's transform.
        const pugi::xml_node ref = by_reference(href_of(child));
        std::optional<SvgTextPathFlow> flow;
        const pugi::xml_attribute own = child.attribute("path");
        const std::string_view ref_kind = ref ? local_name(ref) : std::string_view{};
        static constexpr std::string_view kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline",
                                                       "polygon"};
        if (own || std::find(std::begin(kShapes), std::end(kShapes), ref_kind) != std::end(kShapes)) {
          flow.emplace();
          if (own) {
            if (auto parsed = geom::parse_svg_path(own.value())) flow->data = std::move(*parsed);
          } else if (auto parsed = shape_path(ref, ref_kind, cc)) {
            Transform pt;
            if (auto t = parse_transform(ref.attribute("transform").value())) pt = *t;
            flow->data = geom::map_points(*parsed, [&](geom::Point q) { return pt.apply(q); });
          }
          // On the right side the text runs the other way round the path.
          if (std::string_view(child.attribute("side").value()) == "right") flow->data = reversed_first_subpath(flow->data);
          if (auto off = parse_length(child.attribute("startOffset").value())) {
            double offset = length(*off, 2, cc);
            if (off->unit == LengthUnit::Percent) {
              double total = 0;
              for (const auto& seg : geom::path_segments(flow->data)) total += geom::arc_length(seg, 1e-4);
              offset = off->value / 100 * total;
            }
            flow->start_offset = static_cast<float>(offset);
          }
        }
        if (!flow) continue;
        start_chunk(child, cc, std::move(flow));
      } else if (child.attribute("x") || child.attribute("y")) {
        start_chunk(child, cc, std::nullopt);
        if (b.text.chunks.size() > 1 && !b.text.chunks.back().x && b.text.chunks[b.text.chunks.size() - 2].text_path)
          b.text.chunks.back().x.reset();
      }
      place_list(b.text.dx, numbers(child, "dx"));
      place_list(b.text.dy, numbers(child, "dy"));
      place_list(b.text.rotate, numbers(child, "rotate"));
      walk(child, cc, depth + 1, child_below, child_deco);
      text_length(child, cc, from);
    }
  };
  b.preserve = std::string_view(n.attribute("xml:space").value()) == "preserve";
  start_chunk(n, ctx, std::nullopt);
  place_list(b.text.dx, numbers(n, "dx"));
  place_list(b.text.dy, numbers(n, "dy"));
  place_list(b.text.rotate, numbers(n, "rotate"));
  {
    // The text's y is on its dominant baseline (or the one its
    // alignment-baseline picks); its glyphs hang from the alphabetic one.
    const Specified spec = specified(n);
    const std::string_view align = spec.get("alignment-baseline");
    const double h = baseline_height(picks_baseline(align) ? align : dominant(ctx), face);
    // Decoration the text inherits is drawn in the text's own paint.
    const std::string_view inherited = trim(ctx.get("text-decoration", "none"));
    std::optional<DecorationPaint> deco;
    if (!inherited.empty() && inherited != "none")
      deco = DecorationPaint{fill_of(ctx, text_bbox_), stroke_of(ctx, text_bbox_)};
    walk(n, ctx, 0, h * ctx.font_size - raised(spec, ctx), deco);
  }
  text_length(n, ctx, 0);
  // Trailing white space of the whole text is dropped like the leading.
  for (auto it = b.text.chunks.rbegin(); it != b.text.chunks.rend() && !b.preserve; ++it) {
    if (it->text.empty()) continue;
    if (it->text.back() == ' ') {
      it->text.pop_back();
      for (SvgTextSpan& s : it->spans) s.end = std::min(s.end, it->text.size());
      while (!it->spans.empty() && it->spans.back().start >= it->spans.back().end) it->spans.pop_back();
    }
    break;
  }
  std::erase_if(b.text.chunks, [](const SvgTextChunk& c) { return c.text.empty() && !c.text_path; });
  // The outline version is made only with the import's face and only for
  // what Text layers cannot hold.
  const bool rotated = std::any_of(b.text.rotate.begin(), b.text.rotate.end(), [](float r) { return !(r == 0); });
  {
    // Which characters start a chunk: their dx and dy move the chunk.
    std::vector<bool> starts;
    std::size_t k = 0;
    for (const SvgTextChunk& c : b.text.chunks) {
      if (starts.size() <= k) starts.resize(k + 1, false);
      starts[k] = true;
      k += base::utf8::char_count(c.text);
    }
    for (const std::vector<float>* list : {&b.text.dx, &b.text.dy})
      for (std::size_t i = 0; i < list->size() && i < k; ++i)
        if ((*list)[i] != 0 && !(i < starts.size() && starts[i])) b.text.shifted_characters = true;
    // A chunk's spans on one baseline move the whole line; an overline, or
    // a decoration in another element's paint that is not one plain
    // colour, is only drawn by the outlines.
    auto plain_colour = [](const SvgTextSpan::DecorationPaint& d) {
      return !d.stroke && d.fill && std::holds_alternative<SvgColor>(d.fill->paint);
    };
    // Along a path, a baseline other than the alphabetic one moves the
    // glyphs across the path, and a Text layer on a path draws no
    // underline or line-through, which only the outlines do. Word spacing
    // that moves the words of a span has no place in a text style.
    for (const SvgTextChunk& c : b.text.chunks)
      for (const SvgTextSpan& span : c.spans)
        if (span.overline || std::abs(span.baseline_offset - c.spans.front().baseline_offset) > 1e-4f ||
            (c.text_path && (std::abs(span.baseline_offset) > 1e-4f || span.underline || span.line_through)) ||
            (!decorated_in_own_paint(span) && !plain_colour(*span.decoration_paint)) ||
            (span.word_spacing != 0 && spaces_words(c.text, span)))
          b.text.shifted_characters = true;
    // A textLength that spaces out exactly one chunk is letter spacing of
    // its line; any other one places characters one by one.
    for (SvgTextLength& tl : b.text.text_lengths) tl.end = std::min(tl.end, k);
    std::erase_if(b.text.text_lengths, [](const SvgTextLength& tl) { return tl.end <= tl.start; });
    for (const SvgTextLength& tl : b.text.text_lengths)
      if (tl.glyphs || !text_length_chunk(b.text, tl)) b.text.shifted_characters = true;
  }
  const std::size_t paths = static_cast<std::size_t>(std::count_if(
      b.text.chunks.begin(), b.text.chunks.end(), [](const SvgTextChunk& c) { return c.text_path.has_value(); }));
  if (opt_.font && (rotated || b.text.shifted_characters || b.text.vertical || paths > 1 ||
                    (paths == 1 && b.text.chunks.size() > 1)))
    b.text.outline = svg_text_outline(b.text);
  return std::move(b.text);
}

}  // namespace

std::expected<std::shared_ptr<const SvgTree>, std::string> read_svg_tree(std::span<const std::uint8_t> data,
                                                                           const SvgReaderOptions& options) {
  Reader reader(options);
  return reader.read(data);
}

}  // namespace sketvane::svg
