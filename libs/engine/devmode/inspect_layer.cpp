/*
 * Turns one layer into titled sections of label and value rows, as a developer would read them.
 * inspect_layer fetches the layer and asks one builder per section; those builders format numbers,
 * colours and names through the small helpers above them. A row may also carry a token, the name
 * of the variable or style behind its value, found through variable_for_key or style_token.
 * Nothing is stored between calls, and a value at its default mostly gives no row, so readers must
 * look rows up by label and not by position.
 */
#include "engine/devmode/inspect_layer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/values/value_text.hpp"
#include "doc/variables/style.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

namespace L = inspect_labels;

namespace {

// The characters of a bound text shown in its "Content" row.
constexpr std::size_t kContentChars = 80;

// Takes a fraction, not a percentage: 0.25 gives "25%".
std::string percent_text(double fraction) { return whole_number_text(fraction * 100) + "%"; }

// The separator goes only between parts, so one part comes back unchanged and an empty list gives
// empty text.
std::string joined(std::span<const std::string> parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// Gives the variable's name for the row's token, or none when the key is unbound or its variable
// cannot be found.
std::optional<std::string> variable_token(const doc::Document& document, const doc::Node& layer,
                                          std::string_view key) {
  const doc::Variable* v = variable_for_key(document, layer, key);
  if (!v) return std::nullopt;
  return v->name;
}

// A reference to a style the document does not hold gives no token, just like a layer without a
// style.
std::optional<std::string> style_token(const doc::Document& document, const std::optional<std::string>& ref) {
  if (!ref) return std::nullopt;
  const doc::Style* style = doc::style_by_name(document.styles, *ref);
  if (!style) return std::nullopt;
  return style->name;
}

// For rows without a colour swatch; those with one build the InspectRow themselves or go through
// inspect_row_with_color.
InspectRow row(std::string_view label, std::string value, std::optional<std::string> token = std::nullopt) {
  return InspectRow{.label = std::string(label), .value = std::move(value), .color = std::nullopt,
                    .token = std::move(token)};
}

// Empty text means no "Blend" row, which is the case for both pass-through and normal. The switch
// has no default, so compilers that warn about unhandled enumerators will point here when a mode
// is added.
std::string_view blend_text(doc::BlendMode blend) {
  using B = doc::BlendMode;
  switch (blend) {
    case B::PassThrough:
    case B::Normal: return {};
    case B::Darken: return "Darken";
    case B::Multiply: return "Multiply";
    case B::PlusDarker: return "Plus darker";
    case B::ColorBurn: return "Color burn";
    case B::Lighten: return "Lighten";
    case B::Screen: return "Screen";
    case B::PlusLighter: return "Plus lighter";
    case B::ColorDodge: return "Color dodge";
    case B::Overlay: return "Overlay";
    case B::SoftLight: return "Soft light";
    case B::HardLight: return "Hard light";
    case B::Difference: return "Difference";
    case B::Exclusion: return "Exclusion";
    case B::Hue: return "Hue";
    case B::Saturation: return "Saturation";
    case B::Color: return "Color";
    case B::Luminosity: return "Luminosity";
  }
  return {};
}

// A kind outside this list gets no "Radius" row, whatever its corners hold.
bool shows_radius(doc::NodeType type) {
  using T = doc::NodeType;
  switch (type) {
    case T::Frame:
    case T::Section:
    case T::Rectangle:
    case T::Polygon:
    case T::Star:
    case T::Vector:
    case T::Component:
    case T::ComponentSet:
    case T::Instance: return true;
    default: return false;
  }
}

// The layer's turn in degrees, −180 < r ≤ 180, from its own transform.
double rotation_degrees(const geom::Transform& t) {
  // The sign is turned round, so a = 0, b = 1 gives −90. A half turn with a = −1, b = 0 comes out
  // as −180 and is moved to 180, which keeps one value for one angle. The tiny-value test also
  // turns a negative zero into plain 0.
  double r = -std::atan2(t.b, t.a) * (180 / std::numbers::pi);
  if (std::fabs(r) < 1e-9) r = 0;
  if (r <= -180) r += 360;
  return r;
}

InspectSection layout_section(const doc::Document& document, const doc::Node& n) {
  InspectSection s{.title = std::string(L::kLayout), .rows = {}};
  s.rows.push_back(row(L::kWidth, format_number(n.width), variable_token(document, n, "width")));
  s.rows.push_back(row(L::kHeight, format_number(n.height), variable_token(document, n, "height")));
  // Without bounds the "Top" and "Left" rows are left out altogether.
  if (const auto bounds = doc::world_bounds(document, n.id)) {
    // Positions are measured from the frame around the layer, through any
    // groups between, as a developer places the layer inside that frame.
    double ox = 0;
    double oy = 0;
    // With no containing frame, or one without bounds, the origin stays at 0, 0 and the world
    // position is shown. A layer at y 120 in a frame at y 100 shows 20.
    if (const auto frame = doc::containing_frame(document, n.id)) {
      if (const auto fb = doc::world_bounds(document, *frame)) {
        ox = fb->x0;
        oy = fb->y0;
      }
    }
    s.rows.push_back(row(L::kTop, format_number(bounds->y0 - oy)));
    s.rows.push_back(row(L::kLeft, format_number(bounds->x0 - ox)));
  }
  // A turn of a hundredth of a degree or less counts as none, so rounding noise in the transform
  // adds no row.
  if (const double r = rotation_degrees(n.transform); std::fabs(r) > 0.01)
    s.rows.push_back(row(L::kRotation, format_number(r) + "°"));
  // The margin below 1 hides opacities that differ from full only by float noise; 0.9995 gives no
  // row, 0.5 gives "50%".
  if (n.opacity < 0.999f)
    s.rows.push_back(row(L::kOpacity, percent_text(n.opacity), variable_token(document, n, "opacity")));
  if (const std::string_view blend = blend_text(n.blend); !blend.empty())
    s.rows.push_back(row(L::kBlend, std::string(blend)));
  if (shows_radius(n.type())) {
    const auto& radii = n.cold().corners.radii;
    // Four equal corners shrink to one number, and to no row at all when that number is 0. Corners
    // of 8, 8, 0, 0 are written out as "8 8 0 0".
    const bool equal = std::ranges::all_of(radii, [&](double r) { return r == radii[0]; });
    std::optional<std::string> value;
    if (!equal) {
      value = fmt::format("{} {} {} {}", format_number(radii[0]), format_number(radii[1]), format_number(radii[2]),
                          format_number(radii[3]));
    } else if (radii[0] > 0) {
      value = format_number(radii[0]);
    }
    if (value) s.rows.push_back(row(L::kRadius, std::move(*value), variable_token(document, n, "cornerRadius")));
  }
  return s;
}

// Empty text means the layers are packed and the numeric gap applies; the caller relies on that to
// choose between the two.
std::string_view spaced_gap(doc::MainAlign align) {
  switch (align) {
    case doc::MainAlign::SpaceBetween: return "Auto (space between)";
    case doc::MainAlign::SpaceAround: return "Auto (space around)";
    case doc::MainAlign::SpaceEvenly: return "Auto (space evenly)";
    default: return {};
  }
}

std::string_view main_align_name(doc::MainAlign align) {
  // Indexed by the enumerator's value, so the names must stay in the enum's order and grow with
  // it. The same holds for the other name arrays in this file.
  constexpr std::array<std::string_view, 6> kNames{"start",         "center",       "end",
                                                   "space between", "space around", "space evenly"};
  return kNames[static_cast<std::size_t>(align)];
}

std::string_view cross_align_name(doc::CrossAlign align) {
  constexpr std::array<std::string_view, 4> kNames{"start", "center", "end", "baseline"};
  return kNames[static_cast<std::size_t>(align)];
}

// Takes top, right, bottom, left and shortens as CSS does: 8, 8, 8, 8 gives "8", and 8, 16, 8, 16
// gives "8 16". Any other mix, such as 8, 16, 4, 16, is written in full.
std::string padding_text(const std::array<double, 4>& p) {
  const auto [top, right, bottom, left] = p;
  if (top == right && right == bottom && bottom == left) return format_number(top);
  if (top == bottom && right == left) return format_number(top) + " " + format_number(right);
  return fmt::format("{} {} {} {}", format_number(top), format_number(right), format_number(bottom),
                     format_number(left));
}

InspectSection auto_layout_section(const doc::Document& document, const doc::Node& n, const doc::AutoLayout& a) {
  using M = doc::LayoutMode;
  InspectSection s{.title = std::string(L::kAutoLayout), .rows = {}};
  std::string direction = a.mode == M::Grid ? "Grid" : a.mode == M::Vertical ? "Vertical" : "Horizontal";
  // The wrap flag is ignored for a grid, here and in the rows below.
  if (a.mode != M::Grid && a.wrap) direction += ", wrap";
  s.rows.push_back(row(L::kDirection, std::move(direction)));
  if (a.mode == M::Grid) {
    s.rows.push_back(row(L::kGrid, fmt::format("{} × {}", a.grid_columns, a.grid_rows)));
    // A grid shows both gaps in one row, the main one first, and without a token.
    s.rows.push_back(row(L::kGap, format_number(a.gap) + " " + format_number(a.cross_gap)));
  } else {
    // A spacing alignment replaces the number, because the gap then follows from the free space.
    const std::string_view spaced = spaced_gap(a.main_align);
    s.rows.push_back(
        row(L::kGap, spaced.empty() ? format_number(a.gap) : std::string(spaced), variable_token(document, n, "gap")));
    if (a.wrap) {
      // The cross gap lies between the wrapped lines: a vertical layout wraps into columns, a
      // horizontal one into rows.
      const std::string_view label = a.mode == M::Vertical ? L::kColumnGap : L::kRowGap;
      if (a.content_align == doc::ContentAlign::SpaceBetween) {
        s.rows.push_back(row(label, "Auto (space between)"));
      } else {
        s.rows.push_back(row(label, format_number(a.cross_gap), variable_token(document, n, "crossGap")));
      }
    }
  }
  // One row stands for all four sides, so only one token fits. The first bound key wins, from the
  // whole padding to horizontal to vertical.
  std::optional<std::string> padding_token = variable_token(document, n, "padding");
  if (!padding_token) padding_token = variable_token(document, n, "paddingHorizontal");
  if (!padding_token) padding_token = variable_token(document, n, "paddingVertical");
  s.rows.push_back(row(L::kPadding, padding_text(a.padding), std::move(padding_token)));
  s.rows.push_back(row(L::kAlign, fmt::format("{}, {}", main_align_name(a.main_align), cross_align_name(a.cross_align))));
  return s;
}

std::string_view text_align_name(doc::TextAlignH align) {
  constexpr std::array<std::string_view, 4> kNames{"left", "center", "right", "justified"};
  return kNames[static_cast<std::size_t>(align)];
}

std::optional<std::string> decoration_text(const doc::TextStyle& style) {
  using D = doc::TextDecoration;
  // Underline and strikethrough are the only texts given; a dotted or wavy look is appended, as in
  // "underline, wavy", and other looks add nothing.
  if (style.decoration == D::None) return std::nullopt;
  std::string out = style.decoration == D::Underline ? "underline" : "strikethrough";
  if (style.decoration_look) {
    if (style.decoration_look->style == doc::DecorationStyle::Dotted) out += ", dotted";
    if (style.decoration_look->style == doc::DecorationStyle::Wavy) out += ", wavy";
  }
  return out;
}

InspectSection typography_section(const doc::Document& document, const doc::Node& n, const doc::TextData& text) {
  const doc::TextStyle& style = text.style;
  InspectSection s{.title = std::string(L::kTypography), .rows = {}};
  // The text style's name goes on the "Font" row, the first of the section, as paint and effect
  // styles go on the first row of theirs.
  s.rows.push_back(row(L::kFont, style.font_family, style_token(document, n.rare().styles.text)));
  s.rows.push_back(row(L::kStyle, style.font_style));
  s.rows.push_back(row(L::kSize, format_number(style.font_size), variable_token(document, n, "fontSize")));
  s.rows.push_back(row(L::kLineHeight, doc::format_line_height(style.line_height)));
  s.rows.push_back(row(L::kLetterSpacing, doc::format_letter_spacing(style.letter_spacing)));
  // Paragraph spacing, vertical trim, decoration and list spacing appear only when set, while the
  // other text properties are listed for every text layer.
  if (text.paragraph_spacing > 0) s.rows.push_back(row(L::kParagraphSpacing, format_number(text.paragraph_spacing)));
  if (text.leading_trim != doc::LeadingTrim::None) s.rows.push_back(row(L::kVerticalTrim, "cap height to baseline"));
  s.rows.push_back(row(L::kAlign, std::string(text_align_name(text.align_h))));
  if (auto decoration = decoration_text(style)) s.rows.push_back(row(L::kDecoration, std::move(*decoration)));
  if (text.list_spacing > 0) s.rows.push_back(row(L::kListSpacing, format_number(text.list_spacing)));
  // The text itself is listed only when a variable supplies it, with that variable as the token.
  if (const doc::Variable* v = variable_for_key(document, n, "characters")) {
    const std::string_view chars = text.characters;
    // The limit counts characters, so it is turned into a byte offset first; cutting at byte 80
    // could split a multi-byte character. When no offset comes back, the whole text is used.
    const std::size_t cut = base::utf8::char_to_byte(chars, kContentChars).value_or(chars.size());
    s.rows.push_back(row(L::kContent, std::string(chars.substr(0, cut)), v->name));
  }
  return s;
}

// The visible paints of a list as rows, each with the variable bound to its
// colour (counted by its place in the whole list, hidden paints included)
// and the paint style's name on the first.
std::vector<InspectRow> paint_rows(const doc::Document& document, const doc::Node& n, bool fills,
                                   const std::optional<std::string>& style_ref, ColorFormat format) {
  // The flag picks the list here and the matching key in paint_binding_key, so both always speak
  // of the same paints.
  const doc::SharedList<doc::Paint>& paints = fills ? n.fills : n.strokes;
  std::vector<InspectRow> rows;
  for (std::size_t i = 0; i < paints.size(); ++i) {
    if (!paints[i].visible) continue;
    InspectRow r = paint_inspect_row(paints[i], format);
    if (const auto key = paint_binding_key(n, fills, i)) r.token = variable_token(document, n, *key);
    rows.push_back(std::move(r));
  }
  // A style name replaces a variable's name already on the first row. With no visible paint there
  // is no row to carry it, and front() must not be called.
  if (!rows.empty())
    if (auto token = style_token(document, style_ref)) rows.front().token = std::move(token);
  return rows;
}

std::string_view stroke_align_name(doc::StrokeAlign align) {
  constexpr std::array<std::string_view, 3> kNames{"inside", "center", "outside"};
  return kNames[static_cast<std::size_t>(align)];
}

std::string_view gradient_label(doc::GradientKind kind) {
  // In the order of the gradient kinds, whose values serve as the index.
  constexpr std::array<std::string_view, 4> kLabels{L::kLinear, L::kRadial, L::kAngular, L::kDiamond};
  return kLabels[static_cast<std::size_t>(kind)];
}

}  // namespace

// "fill" and "stroke" are short names that may be bound under several keys, tried from left to
// right; any other key is looked up exactly as given. The first bound key decides: if its variable
// is gone, later keys are not tried. Null means no variable.
const doc::Variable* variable_for_key(const doc::Document& document, const doc::Node& layer, std::string_view key) {
  static constexpr std::array<std::string_view, 4> kFillKeys{"fill", "fills", "fills/0", "fills/0/color"};
  static constexpr std::array<std::string_view, 2> kStrokeKeys{"stroke", "strokes/0/color"};
  // Points at the parameter itself, which lives until the function returns.
  std::span<const std::string_view> candidates(&key, 1);
  if (key == "fill") candidates = kFillKeys;
  if (key == "stroke") candidates = kStrokeKeys;
  const auto& bound = layer.rare().bound;
  for (std::string_view candidate : candidates) {
    const auto found = bound.find(candidate);
    if (found == bound.end()) continue;
    return doc::variable_by_id(document.variables, found->second);
  }
  return nullptr;
}

// Weight rows come first in the pair and all others second, each group in its old order. Rows are
// recognised by label alone, so this depends on the "Weight" text that inspect_layer writes.
std::pair<std::vector<InspectRow>, std::vector<InspectRow>> split_weight_rows(std::vector<InspectRow> rows) {
  std::pair<std::vector<InspectRow>, std::vector<InspectRow>> out;
  for (InspectRow& r : rows) (r.label == L::kWeight ? out.first : out.second).push_back(std::move(r));
  return out;
}

InspectRow inspect_row_with_color(InspectRow row, const doc::Color& color) {
  row.color = color.to_hex();
  return row;
}

InspectRow paint_inspect_row(const doc::Paint& paint, ColorFormat format) {
  return std::visit(
      base::Overloaded{
          [&](const doc::SolidPaint& solid) {
            // The paint's opacity is folded into the colour's alpha, so 0.5 on a half-clear colour
            // gives 0.25. A result that is not finite becomes 0 before the colour is formatted,
            // since clamp alone would let NaN through.
            doc::Color c = solid.color;
            const float alpha = c.a * paint.opacity;
            c.a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
            return inspect_row_with_color(InspectRow{.label = std::string(L::kSolid), .value = format_color(format, c)},
                                          c);
          },
          [&](const doc::Gradient& g) {
            // The value lists every stop, while the swatch can show only one colour and takes the
            // first stop's. A gradient without stops gives an empty value and no swatch.
            const std::vector<std::string> stops = gradient_stop_texts(g.stops, format);
            std::optional<std::string> color;
            if (!g.stops.empty()) color = g.stops.front().color.to_hex();
            return InspectRow{.label = std::string(gradient_label(g.kind)), .value = joined(stops, ", "),
                              .color = std::move(color), .token = std::nullopt};
          },
          [&](const doc::ImagePaint&) { return row(L::kImage, percent_text(paint.opacity)); },
          [&](const doc::PatternPaint&) { return row(L::kPattern, percent_text(paint.opacity)); },
      },
      static_cast<const doc::PaintKind::Variant&>(paint.kind));
}

// Each stop reads as its colour and then its position, so one at 0.25 ends in "25%". The order of
// the stops is kept.
std::vector<std::string> gradient_stop_texts(std::span<const doc::ColorStop> stops, ColorFormat format) {
  std::vector<std::string> out;
  out.reserve(stops.size());
  for (const doc::ColorStop& stop : stops)
    out.push_back(format_color(format, stop.color) + " " + percent_text(stop.position));
  return out;
}

std::string effect_size_text(double width, double height) {
  // Sizes are held between 0.01 and 1000, and 0.5 stands in for NaN or infinity. The comparison
  // below uses the held values, so 2000 by 5000 becomes 1000 on both sides and is written once, as
  // "1000".
  auto clamped = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.01, 1000.0) : 0.5; };
  const double w = clamped(width);
  const double h = clamped(height);
  if (w == h) return format_number(w);
  return format_number(w) + "×" + format_number(h);
}

namespace {

InspectRow shadow_row(std::string_view label, const doc::Shadow& s, ColorFormat format) {
  // Offset x, offset y, blur radius, spread and colour, in the order of a CSS box shadow.
  return InspectRow{.label = std::string(label),
                    .value = fmt::format("{} {} {} {} {}", format_number(s.offset.x), format_number(s.offset.y),
                                         format_number(s.radius), format_number(s.spread), format_color(format, s.color)),
                    .color = s.color.to_hex(),
                    .token = std::nullopt};
}

InspectRow blur_row(std::string_view label, const doc::Blur& b) {
  // A uniform blur is a single number. A progressive one gives the radius at its start and end,
  // then the two points between which it changes, as percentages.
  if (b.blur_type == doc::BlurType::Uniform) return row(label, format_number(b.radius));
  return row(label, fmt::format("Progressive {} → {} from {} {} to {} {}", format_number(b.start_radius),
                                format_number(b.radius), percent_text(b.start.x), percent_text(b.start.y),
                                percent_text(b.end.x), percent_text(b.end.y)));
}

InspectRow noise_row(const doc::Noise& n, ColorFormat format) {
  constexpr std::array<std::string_view, 3> kModes{"Mono", "Duo", "Multi"};
  // Without a size of its own, the second axis takes the first one's, so the size is written as
  // one number.
  std::string value = fmt::format("{} {} {}", kModes[static_cast<std::size_t>(n.mode)],
                                  effect_size_text(n.size, n.size_y.value_or(n.size)), percent_text(n.density));
  std::optional<std::string> color;
  // What ends the row depends on the mode: one colour for mono, two for duo with the first as
  // swatch, and for multi an opacity with no swatch.
  switch (n.mode) {
    case doc::NoiseMode::Mono:
      value += " " + format_color(format, n.color);
      color = n.color.to_hex();
      break;
    case doc::NoiseMode::Duo:
      value += " " + format_color(format, n.color) + " " + format_color(format, n.secondary);
      color = n.color.to_hex();
      break;
    case doc::NoiseMode::Multi: value += " " + percent_text(n.opacity); break;
  }
  return InspectRow{.label = std::string(L::kNoise), .value = std::move(value), .color = std::move(color),
                    .token = std::nullopt};
}

InspectRow texture_row(const doc::Texture& t) {
  std::string value = effect_size_text(t.size, t.size_y.value_or(t.size)) + " " + format_number(t.radius);
  // Clipping is mentioned only when it is on.
  if (t.clip_to_shape) value += " clipped";
  return row(L::kTexture, std::move(value));
}

InspectRow glass_row(const doc::Glass& g) {
  // Depth and frost are written as plain numbers and the light angle in degrees; the other values
  // are fractions shown as percentages.
  return row(L::kGlass, fmt::format("{}° {} refraction {} depth {} dispersion {} frost {} splay {}",
                                    format_number(g.light_angle), percent_text(g.light_intensity),
                                    percent_text(g.refraction), format_number(g.depth), percent_text(g.dispersion),
                                    format_number(g.frost), percent_text(g.splay)));
}

}  // namespace

InspectRow inspect_effect_row(const doc::Effect& effect, ColorFormat format) {
  // There is one branch per effect kind and no catch-all, so a new kind will not compile until it
  // has a row here. Visibility is not tested; callers leave hidden effects out themselves.
  return std::visit(base::Overloaded{
                        [&](const doc::DropShadow& s) { return shadow_row(L::kDropShadow, s, format); },
                        [&](const doc::InnerShadow& s) { return shadow_row(L::kInnerShadow, s, format); },
                        [&](const doc::LayerBlur& b) { return blur_row(L::kLayerBlur, b); },
                        [&](const doc::BackgroundBlur& b) { return blur_row(L::kBackgroundBlur, b); },
                        [&](const doc::Noise& n) { return noise_row(n, format); },
                        [&](const doc::Texture& t) { return texture_row(t); },
                        [&](const doc::Glass& g) { return glass_row(g); },
                    },
                    effect.kind);
}

// A missing layer gives an empty list, while an existing one has at least "Layout". The sections
// are added in the order of kSectionTitles.
std::vector<InspectSection> inspect_layer(const doc::Document& document, NodeId id, ColorFormat format) {
  const doc::Node* n = document.node(id);
  if (!n) return {};
  std::vector<InspectSection> out;
  out.push_back(layout_section(document, *n));
  if (n->layout) out.push_back(auto_layout_section(document, *n, *n->layout));
  if (const auto* text = n->as<doc::NodeKind::Text>()) out.push_back(typography_section(document, *n, *text));
  const doc::StyleRefs& styles = n->rare().styles;
  if (auto rows = paint_rows(document, *n, true, styles.fill, format); !rows.empty())
    out.push_back({.title = std::string(L::kFills), .rows = std::move(rows)});
  // The weight row is added only after a visible stroke is found, so a layer whose strokes are all
  // hidden shows no weight.
  if (auto rows = paint_rows(document, *n, false, styles.stroke, format); !rows.empty()) {
    const doc::StrokeProps& stroke = n->stroke.get();
    rows.push_back(row(L::kWeight,
                       format_number(stroke.weight) + " " + std::string(stroke_align_name(stroke.align)),
                       variable_token(document, *n, "strokeWeight")));
    out.push_back({.title = std::string(L::kStrokes), .rows = std::move(rows)});
  }
  std::vector<InspectRow> effects;
  for (const doc::Effect& e : n->cold().effects)
    if (e.visible) effects.push_back(inspect_effect_row(e, format));
  if (!effects.empty()) {
    // The effect style is named on the first visible effect, which need not be the first in the
    // layer's list.
    if (auto token = style_token(document, styles.effect)) effects.front().token = std::move(token);
    out.push_back({.title = std::string(L::kEffects), .rows = std::move(effects)});
  }
  return out;
}

}  // namespace sketvane::engine
