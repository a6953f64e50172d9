/*
 * Writes one layer's look as CSS declarations, along with the custom properties they refer to.
 * codegen_css runs through size, layout, corners, opacity, blending, rotation, fills, stroke,
 * effects and text, each step appending rows to one string. Values that may be bound to a variable
 * go through css_var, which gives a var() with the literal as fallback and records the variable in
 * a list shared by the steps. write_css_root turns that list into a :root block, so it has to run
 * after the layers that fill it. Other helpers turn single paints, shadows, strings and lengths
 * into CSS text.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "doc/paint/blend.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"
#include "engine/devmode/css_names.hpp"
#include "engine/devmode/inspect_layer.hpp"

namespace sketvane::engine {

namespace {

std::string px(double x) { return code_number(x) + "px"; }

// Anything not finite becomes 0, infinity included. The test is needed because clamp returns NaN
// unchanged.
float clamp_unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

std::string_view main_align_css(doc::MainAlign align) {
  using M = doc::MainAlign;
  switch (align) {
    case M::Min: return "flex-start";
    case M::Center: return "center";
    case M::Max: return "flex-end";
    case M::SpaceBetween: return "space-between";
    case M::SpaceAround: return "space-around";
    case M::SpaceEvenly: return "space-evenly";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new enumerator is not handled.
  return "flex-start";
}

std::string_view cross_align_css(doc::CrossAlign align) {
  using C = doc::CrossAlign;
  switch (align) {
    case C::Min: return "flex-start";
    case C::Center: return "center";
    case C::Max: return "flex-end";
    case C::Baseline: return "baseline";
  }
  return "flex-start";
}

void auto_layout_rows(std::string& css, const doc::Document& document, const doc::Node& n, const doc::AutoLayout& a,
                      UsedCssVariables& used) {
  css_declaration(css, "display", "flex");
  css_declaration(css, "flex-direction", a.mode == doc::LayoutMode::Vertical ? "column" : "row");
  if (a.wrap) css_declaration(css, "flex-wrap", "wrap");
  // The pixel value stays in the output as the var() fallback, so the gap holds even where the
  // variable is not defined.
  css_declaration(css, "gap", css_var(document, n, {"gap"}, px(a.gap), used));
  // Each side tries its own key first, then its axis, then the whole padding. A variable on
  // paddingVertical thus sets top and bottom, unless paddingTop or paddingBottom has its own.
  const auto [top, right, bottom, left] = a.padding;
  css_declaration(css, "padding",
                  fmt::format("{} {} {} {}",
                              css_var(document, n, {"paddingTop", "paddingVertical", "padding"}, px(top), used),
                              css_var(document, n, {"paddingRight", "paddingHorizontal", "padding"}, px(right), used),
                              css_var(document, n, {"paddingBottom", "paddingVertical", "padding"}, px(bottom), used),
                              css_var(document, n, {"paddingLeft", "paddingHorizontal", "padding"}, px(left), used)));
  css_declaration(css, "justify-content", main_align_css(a.main_align));
  const std::string_view items = cross_align_css(a.cross_align);
  css_declaration(css, "align-items", items);
  // align-content only affects containers that wrap. The lines follow the alignment of the items,
  // except that baseline becomes flex-start and an explicit space-between wins over both.
  if (a.wrap) {
    std::string_view content = items == "baseline" ? "flex-start" : items;
    if (a.content_align == doc::ContentAlign::SpaceBetween) content = "space-between";
    css_declaration(css, "align-content", content);
  }
}

// Each corner's radius in pixels, or a variable bound to that corner's own
// field, else to "cornerRadius", with the radius as its fallback.
std::array<std::string, 4> css_corner_radii(const doc::Document& document, const doc::Node& n, UsedCssVariables& used) {
  // The keys are in the order of the border-radius shorthand, clockwise from the top left. The
  // radii are read by the same index, so the two orders must stay equal.
  static constexpr std::array<std::string_view, 4> kKeys{"topLeftRadius", "topRightRadius", "bottomRightRadius",
                                                         "bottomLeftRadius"};
  const auto& r = n.cold().corners.radii;
  std::array<std::string, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = css_var(document, n, {kKeys[i], "cornerRadius"}, px(r[i]), used);
  return out;
}

void radius_row(std::string& css, const doc::Document& document, const doc::Node& n, UsedCssVariables& used) {
  // A radius of 50% rounds any box into an ellipse, so the corner radii are not read.
  if (n.is(doc::NodeType::Ellipse)) {
    css_declaration(css, "border-radius", "50%");
    return;
  }
  const auto& r = n.cold().corners.radii;
  // Four equal radii are written as one value: 8, 8, 8, 8 gives 8px, while 8, 8, 0, 0 gives 8px
  // 8px 0px 0px through the longer path.
  if (r[0] > 0 && r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) {
    css_declaration(css, "border-radius", css_var(document, n, {"cornerRadius"}, px(r[0]), used));
    return;
  }
  // With no radius above zero there is no row, since square corners are the CSS default.
  if (std::ranges::none_of(r, [](double v) { return v > 0; })) return;
  std::string value;
  for (const std::string& corner : css_corner_radii(document, n, used)) {
    if (!value.empty()) value += ' ';
    value += corner;
  }
  css_declaration(css, "border-radius", value);
}

// The stops must be sorted, because CSS moves a stop that lies before its predecessor up to the
// predecessor's position. Positions are rounded to whole percents, so 0.333 becomes 33%.
std::string stops_text(const doc::Gradient& g) {
  std::string out;
  for (const doc::ColorStop& stop : g.sorted_stops()) {
    if (!out.empty()) out += ", ";
    out += stop.color.to_css();
    out += fmt::format(" {:.0f}%", std::round(stop.position * 100.0f));
  }
  return out;
}

std::string gradient_css(const doc::Gradient& g, double w, double h) {
  const std::string stops = stops_text(g);
  // The handles are fractions of the layer's box, so they are scaled to pixels first. Otherwise
  // the angle would be wrong on any layer that is not square.
  const double dx = (g.to.x - g.from.x) * w;
  const double dy = (g.to.y - g.from.y) * h;
  // When both handles coincide there is no direction, and 180 degrees, the CSS default from top to
  // bottom, is kept.
  double angle = 180;
  if (dx != 0 || dy != 0) {
    // CSS measures from straight up and clockwise while y grows downwards, hence atan2(dx, -dy). A
    // gradient running right gives 90, one running down 180, and one running left gives -90, which
    // becomes 270.
    angle = std::fmod(std::atan2(dx, -dy) * (180 / std::numbers::pi), 360.0);
    if (angle < 0) angle += 360;
  }
  const std::string at = fmt::format("at {}% {}%", code_number(g.from.x * 100), code_number(g.from.y * 100));
  switch (g.kind) {
    case doc::GradientKind::Linear: return fmt::format("linear-gradient({}deg, {})", code_number(angle), stops);
    case doc::GradientKind::Radial:
    // CSS has no diamond gradient, so this kind is approximated by the radial one.
    case doc::GradientKind::Diamond: {
      // The horizontal radius is the distance from the start to the width handle, and the vertical
      // one the distance from start to end. Each is a percentage of its own side: 100 pixels on a
      // layer 200 wide gives 50%.
      const std::string rx =
          css_percent(std::hypot((g.width.x - g.from.x) * w, (g.width.y - g.from.y) * h), w);
      const std::string ry = css_percent(std::hypot(dx, dy), h);
      return fmt::format("radial-gradient({} {} {}, {})", rx, ry, at, stops);
    }
    // The conic gradient starts from the same angle, as CSS measures both kinds clockwise from the
    // top.
    case doc::GradientKind::Angular: return fmt::format("conic-gradient(from {}deg {}, {})", code_number(angle), at, stops);
  }
  return {};
}

void fill_rows(std::string& css, const doc::Document& document, const doc::Node& n, UsedCssVariables& used) {
  const bool text = n.is(doc::NodeType::Text);
  const auto& fills = n.fills.get();
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const doc::Paint& p = fills[i];
    if (!p.visible) continue;
    std::visit(base::Overloaded{
                   [&](const doc::SolidPaint& solid) {
                     doc::Color c = solid.color;
                     // The paint's opacity is folded into the colour's alpha, so an alpha of 0.5
                     // at opacity 0.5 is written as 0.25.
                     c.a = clamp_unit(c.a * p.opacity);
                     std::string value = c.to_css();
                     // Only the first paint in the list can take the "fill" variable. The index
                     // counts hidden paints too, so when the first is hidden the second keeps its
                     // literal colour.
                     if (i == 0) value = css_var(document, n, {"fill"}, std::move(value), used);
                     css_declaration(css, text ? "color" : "background", value);
                   },
                   [&](const doc::Gradient& g) { css_declaration(css, "background", gradient_css(g, n.width, n.height)); },
                   [&](const doc::ImagePaint&) { css_declaration(css, "background", "url(image.png) center / cover"); },
                   [&](const doc::PatternPaint&) { css_declaration(css, "background", "url(pattern.png) repeat"); },
               },
               static_cast<const doc::PaintKind::Variant&>(p.kind));
  }
}

void stroke_row(std::string& css, const doc::Document& document, const doc::Node& n, UsedCssVariables& used) {
  const auto& strokes = n.strokes.get();
  const double weight = n.stroke.get().weight;
  // The negated comparison also rejects a NaN weight, which a test for weight <= 0 would let
  // through.
  if (!(weight > 0) || std::ranges::none_of(strokes, [](const doc::Paint& p) { return p.visible; })) return;
  // The border takes the first visible solid paint, and strokes made only of gradients or images
  // give no row.
  const auto color = first_solid_stroke_color(strokes);
  if (!color) return;
  css_declaration(css, "border",
                  css_var(document, n, {"strokeWeight"}, px(weight), used) + " solid " +
                      css_var(document, n, {"stroke"}, color->to_css(), used));
}

void effect_rows(std::string& css, const doc::Node& n) {
  // Shadows are gathered into one comma-separated value, since a second box-shadow declaration
  // would replace the first instead of adding to it.
  std::string shadows;
  for (const doc::Effect& e : n.cold().effects) {
    if (!e.visible) continue;
    const std::optional<std::string> one = css_box_shadow(e);
    if (!one) continue;
    if (!shadows.empty()) shadows += ", ";
    shadows += *one;
  }
  if (!shadows.empty()) css_declaration(css, "box-shadow", shadows);
  for (const doc::Effect& e : n.cold().effects) {
    if (!e.visible) continue;
    // Only a uniform blur is written, as blur() takes a single radius for the whole layer. The
    // stored radius is halved, so 8 becomes blur(4px).
    if (const auto* b = std::get_if<doc::LayerBlur>(&e.kind); b && b->blur_type == doc::BlurType::Uniform)
      css_declaration(css, "filter", fmt::format("blur({}px)", code_number(b->radius * 0.5)));
    if (const auto* b = std::get_if<doc::BackgroundBlur>(&e.kind); b && b->blur_type == doc::BlurType::Uniform)
      css_declaration(css, "backdrop-filter", fmt::format("blur({}px)", code_number(b->radius * 0.5)));
    if (const auto* g = std::get_if<doc::Glass>(&e.kind)) {
      // Glass is reduced to its frost, written as a background blur. Frost is clamped to 0 to 1000
      // and halved, so the result stays within 0 to 500 pixels, and a value that is not finite
      // gives 2.
      const double frost = std::isfinite(g->frost) ? 0.5 * std::clamp(g->frost, 0.0, 1000.0) : 2.0;
      css_declaration(css, "backdrop-filter", fmt::format("blur({}px)", code_number(frost)));
    }
  }
}

void typography_rows(std::string& css, const doc::Document& document, const doc::Node& n, const doc::TextData& text,
                     UsedCssVariables& used, CssMode mode) {
  const doc::TextStyle& s = text.style;
  css_declaration(css, "font-family", css_var(document, n, {"fontFamily"}, css_string(s.font_family, mode), used));
  css_declaration(css, "font-size", css_var(document, n, {"fontSize"}, px(s.font_size), used));
  // The weight is resolved by text_weight, from the font's variation axis or its style name, and
  // is written without a variable lookup.
  css_declaration(css, "font-weight", std::to_string(text_weight(s)));
  if (doc::font_is_italic(s)) css_declaration(css, "font-style", "italic");
  // A line height that is neither pixels nor percent writes no row, which leaves the browser's
  // normal line height in place.
  if (const auto* lh = std::get_if<doc::LineHeight::Pixels>(&s.line_height.value))
    css_declaration(css, "line-height", css_var(document, n, {"lineHeight"}, px(lh->value), used));
  if (const auto* lh = std::get_if<doc::LineHeight::Percent>(&s.line_height.value))
    css_declaration(css, "line-height", code_number(lh->value) + "%");
  // A percentage is relative to the font size, which is what em expresses: 5 percent becomes
  // 0.05em. Zero spacing is left out.
  if (const auto* ls = std::get_if<doc::LetterSpacing::Percent>(&s.letter_spacing.value); ls && ls->value != 0)
    css_declaration(css, "letter-spacing", code_number(ls->value / 100) + "em");
  if (const auto* ls = std::get_if<doc::LetterSpacing::Pixels>(&s.letter_spacing.value); ls && ls->value != 0)
    css_declaration(css, "letter-spacing", css_var(document, n, {"letterSpacing"}, px(ls->value), used));
  switch (text.align_h) {
    case doc::TextAlignH::Left: break;
    case doc::TextAlignH::Center: css_declaration(css, "text-align", "center"); break;
    case doc::TextAlignH::Right: css_declaration(css, "text-align", "right"); break;
    case doc::TextAlignH::Justified: css_declaration(css, "text-align", "justify"); break;
  }
  switch (s.text_case) {
    case doc::TextCase::Original: break;
    case doc::TextCase::Upper: css_declaration(css, "text-transform", "uppercase"); break;
    case doc::TextCase::Lower: css_declaration(css, "text-transform", "lowercase"); break;
    case doc::TextCase::Title: css_declaration(css, "text-transform", "capitalize"); break;
    case doc::TextCase::SmallCaps: css_declaration(css, "font-variant", "small-caps"); break;
  }
  if (s.decoration != doc::TextDecoration::None) {
    // Any decoration other than an underline is written as line-through. The underline flag also
    // guards the offset and skip-ink rows, which apply to underlines only.
    const bool underline = s.decoration == doc::TextDecoration::Underline;
    css_declaration(css, "text-decoration", underline ? "underline" : "line-through");
    const auto& look = s.decoration_look;
    if (look) {
      if (look->style == doc::DecorationStyle::Dotted) css_declaration(css, "text-decoration-style", "dotted");
      if (look->style == doc::DecorationStyle::Wavy) css_declaration(css, "text-decoration-style", "wavy");
      if (auto t = css_length_value(look->thickness)) css_declaration(css, "text-decoration-thickness", *t);
      if (look->color) css_declaration(css, "text-decoration-color", look->color->to_css());
      if (underline)
        if (auto o = css_length_value(look->offset)) css_declaration(css, "text-underline-offset", *o);
    }
    // Browsers skip ink by default, so none is written unless the look asks for skipping. An
    // underline with no look at all gets it too.
    if (underline && !(look && look->skip_ink)) css_declaration(css, "text-decoration-skip-ink", "none");
  }
  if (text.leading_trim == doc::LeadingTrim::CapHeight) css_declaration(css, "text-box", "trim-both cap alphabetic");
}

}  // namespace

// Returns nullopt for an effect that is not a shadow. Visibility is not tested here, so the caller
// must leave out hidden effects, as effect_rows does.
std::optional<std::string> css_box_shadow(const doc::Effect& effect) {
  const doc::Shadow* shadow = nullptr;
  std::string_view prefix;
  if (const auto* drop = std::get_if<doc::DropShadow>(&effect.kind)) shadow = drop;
  if (const auto* inner = std::get_if<doc::InnerShadow>(&effect.kind)) {
    shadow = inner;
    prefix = "inset ";
  }
  if (shadow == nullptr) return std::nullopt;
  return fmt::format("{}{}px {}px {}px {}px {}", prefix, code_number(shadow->offset.x), code_number(shadow->offset.y),
                     code_number(shadow->radius), code_number(shadow->spread), shadow->color.to_css());
}

// The angle is counter-clockwise positive, the reverse of CSS. With a = 0 and b = 1 it is -90.
// Tiny values become exactly 0, and -180 becomes 180, so a half turn has one form only.
double rotation_degrees(const geom::Transform& t) {
  double r = -std::atan2(t.b, t.a) * (180 / std::numbers::pi);
  if (std::fabs(r) < 1e-9) r = 0;
  if (r <= -180) r += 360;
  return r;
}

std::optional<doc::Color> first_solid_stroke_color(const std::vector<doc::Paint>& strokes) {
  for (const doc::Paint& p : strokes) {
    if (!p.visible) continue;
    const auto* solid = std::get_if<doc::SolidPaint>(&p.kind);
    if (!solid) continue;
    // The paint's opacity counts twice, as every writer of strokes has it.
    doc::Color c = solid->color;
    // With a colour alpha of 1 and a paint opacity of 0.5, the first product is 0.5 and the second
    // 0.25.
    c.a = clamp_unit(clamp_unit(c.a * p.opacity) * p.opacity);
    return c;
  }
  return std::nullopt;
}

// A finite "wght" axis value wins over the style name and is rounded into 1 to 1000, the range CSS
// allows. Otherwise the weight is derived from the name.
int text_weight(const doc::TextStyle& style) {
  if (const auto w = style.variations.find("wght"); w != style.variations.end() && std::isfinite(w->second))
    return static_cast<int>(std::clamp(std::round(w->second), 1.0, 1000.0));
  return doc::font_weight_from_name(style.font_style);
}

// The result includes its surrounding quotes. Characters are taken one code point at a time, so
// noncharacters can be recognised in every plane: the mask test matches U+FFFE as well as U+1FFFF.
std::string css_string(std::string_view text, CssMode mode) {
  std::string out = "\"";
  each_char(text, kAllChars, [&](char32_t c) {
    // A double quote would close the string early, so a single quote takes its place.
    if (c == U'"') {
      out += '\'';
    } else if (c == U'\\') {
      // A lone backslash would start an escape and swallow what follows, so it is doubled.
      out += "\\\\";
    } else if (code_escapes(c) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) {
      // A line break would end the string unclosed, and an HTML parser
      // rejects controls and noncharacters in a style element; a code
      // point escape keeps the character.
      out += code_point_escape(c == 0 ? 0xFFFD : c, CodeEscape::Css);
    } else if (c == U'<' && mode == CssMode::Html) {
      // In a style element the text "</style" would end the element even inside a CSS string, so
      // the bracket is escaped. The space closes the escape, or in "<a" the letter would be read
      // as a third hex digit.
      out += "\\3c ";
    } else {
      base::utf8::append(out, c);
    }
  });
  out += '"';
  return out;
}

// The value is added as it stands, so free text has to go through css_string first.
void css_declaration(std::string& css, std::string_view property, std::string_view value) {
  css += property;
  css += ": ";
  css += value;
  css += ";\n";
}

// A zero, negative or NaN base gives 50% instead of a division that yields no usable number.
// Normally 25 of 200 gives 12.5%.
std::string css_percent(double a, double b) {
  if (!(b > 0)) return "50%";
  return code_number(a / b * 100) + "%";
}

// Returns nullopt for a length that is neither pixels nor percent, and the caller then writes no
// row.
std::optional<std::string> css_length_value(const doc::LineHeight& length) {
  if (const auto* p = std::get_if<doc::LineHeight::Pixels>(&length.value)) return code_number(p->value) + "px";
  if (const auto* p = std::get_if<doc::LineHeight::Percent>(&length.value)) return code_number(p->value) + "%";
  return std::nullopt;
}

std::string css_var(const doc::Document& document, const doc::Node& layer, std::initializer_list<std::string_view> keys,
                    std::string literal, UsedCssVariables& used) {
  // Keys are tried in order and the first with a variable wins, so callers list the most specific
  // one first. With no match the literal comes back unchanged and nothing is recorded.
  for (std::string_view key : keys) {
    const doc::Variable* v = variable_for_key(document, layer, key);
    if (!v) continue;
    std::string name = variable_css_name(*v);
    // The text is built before the name and literal are moved into the list below, as both would
    // be empty afterwards.
    std::string out = fmt::format("var({}, {})", name, literal);
    // A variable is recorded once per name, so its value in :root is the literal from its first
    // use. Later uses keep their own literal as the var() fallback.
    if (std::ranges::none_of(used, [&](const UsedCssVariable& u) { return u.name == name; }))
      used.push_back({.name = std::move(name), .value = std::move(literal)});
    return out;
  }
  return literal;
}

std::string write_css_root(const UsedCssVariables& used) {
  // An empty list gives an empty string, so no bare :root block is written.
  if (used.empty()) return {};
  std::string out = ":root {\n";
  for (const UsedCssVariable& u : used) out += fmt::format("  {}: {};\n", u.name, u.value);
  out += "}\n";
  return out;
}

// The variable list is only added to, so one list can serve several layers. The omit flags drop
// the width or height for a caller that sizes the layer in another way.
std::string codegen_css(const doc::Document& document, const doc::Node& n, UsedCssVariables& used, bool omit_width,
                        bool omit_height, CssMode mode) {
  std::string css;
  if (!omit_width) css_declaration(css, "width", css_var(document, n, {"width"}, px(n.width), used));
  if (!omit_height) css_declaration(css, "height", css_var(document, n, {"height"}, px(n.height), used));
  if (n.layout) auto_layout_rows(css, document, n, *n.layout, used);
  radius_row(css, document, n, used);
  if (n.opacity < 1) css_declaration(css, "opacity", css_var(document, n, {"opacity"}, code_number(n.opacity), used));
  // Both modes are left out because neither needs a declaration: normal is the CSS default, and
  // pass-through has no mix-blend-mode value.
  if (n.blend != doc::BlendMode::PassThrough && n.blend != doc::BlendMode::Normal)
    css_declaration(css, "mix-blend-mode", doc::blend_mode_css(n.blend));
  // Angles up to 0.01 degrees count as rounding noise. The sign is turned back for CSS, so -90 is
  // written as rotate(90deg).
  if (const double r = rotation_degrees(n.transform); std::isfinite(r) && std::fabs(r) > 0.01) {
    css_declaration(css, "transform", fmt::format("rotate({}deg)", code_number(-r)));
    // CSS rotates about the centre by default, while the layer's transform turns it about its top
    // left corner.
    css_declaration(css, "transform-origin", "top left");
  }
  fill_rows(css, document, n, used);
  stroke_row(css, document, n, used);
  effect_rows(css, n);
  if (const auto* text = n.as<doc::NodeKind::Text>()) typography_rows(css, document, n, *text, used, mode);
  return css;
}

}  // namespace sketvane::engine
