// The reader's cascade: presentation attributes, style sheets and style attributes, lengths and viewports.
#include "svg/import/svg_reader_p.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace sketvane::svg::detail {

using geom::Transform;

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

std::uint16_t weight_of(std::string_view v) {
  if (v == "bold" || v == "bolder") return 700;
  if (v == "lighter") return 300;
  if (auto n = parse_number(v)) return static_cast<std::uint16_t>(std::clamp(*n, 1.0, 1000.0));
  return 400;
}

namespace {

// bolder and lighter step from the weight the element inherits, the CSS
// way: bolder 100 to 300 gives 400, 400 and 500 give 700, heavier gives 900;
// lighter 100 to 500 gives 100, 600 and 700 give 400, heavier gives 700.
std::uint16_t relative_weight(std::uint16_t inherited, bool bolder) {
  if (bolder) return inherited < 350 ? 400 : inherited < 550 ? 700 : 900;
  return inherited < 550 ? 100 : inherited < 750 ? 400 : 700;
}

}  // namespace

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

double opacity_value(std::string_view v, double fallback) {
  auto len = parse_length(v);
  if (!len) return fallback;
  const double o = len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
  return std::clamp(o, 0.0, 1.0);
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

}  // namespace sketvane::svg::detail
