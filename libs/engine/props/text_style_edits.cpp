/*
 * Changes one character style in place. The plain setters overwrite a single field, and the
 * decoration-look edits share one helper that drops a look once it is all defaults. The font-style
 * edits build a new style name from the style's current weight and italic state, which may come
 * from its variation axes, and most of them then remove those axes. The old state therefore has to
 * be read before the axes go, an order those edits rely on.
 */
#include "engine/props/text_style_edits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sketvane::engine::props {
namespace {

// Only step_font_size applies these bounds; set_font_size stores its argument as given.
constexpr double kMinFontSize = 1;
constexpr double kMaxFontSize = 5000;
// The line height that "auto" stands for, as a multiple of the font size.
constexpr double kAutoLineHeight = 1.21;

// After a font-style edit the name alone says weight, italic and slant.
void reset_font_axes(doc::TextStyle& s) {
  // A leftover "wght" would outrank the new name in style_weight. Other axes, such as "wdth",
  // stay, and erasing an absent axis does nothing.
  s.variations.erase("wght");
  s.variations.erase("ital");
  s.variations.erase("slnt");
}

// Edits a copy of the stored look, or a default one if there is none, so the other properties
// survive. Dropping an all-default result matters because an optional that holds defaults does not
// equal an empty one.
template <class Change>
void change_look(doc::TextStyle& s, Change&& change) {
  doc::DecorationLook look = s.decoration_look.value_or(doc::DecorationLook{});
  change(look);
  if (look == doc::DecorationLook{}) {
    s.decoration_look.reset();
  } else {
    s.decoration_look = look;
  }
}

// The line height in pixels whatever its unit: size 10 gives 12.1 for auto, and 150 percent of
// size 20 gives 30. Negative values count as 0.
double current_pixels(const doc::TextStyle& s) {
  return std::visit(
      [&](const auto& v) -> double {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, doc::LineHeight::Auto>) return s.font_size * kAutoLineHeight;
        else if constexpr (std::is_same_v<V, doc::LineHeight::Pixels>) return std::max(v.value, 0.0);
        else return s.font_size * std::max(v.value, 0.0) / 100;
      },
      s.line_height.value);
}

// Pixels become a share of the font size: 2 pixels at size 20 are 10 percent. Sizes below 1 count
// as 1, which avoids dividing by zero.
double current_percent(const doc::TextStyle& s) {
  if (const auto* p = std::get_if<doc::LetterSpacing::Percent>(&s.letter_spacing.value)) return p->value;
  const double px = std::get<doc::LetterSpacing::Pixels>(s.letter_spacing.value).value;
  return px / std::max(s.font_size, 1.0) * 100;
}

}  // namespace

void set_font_size(doc::TextStyle& s, double size) { s.font_size = size; }
void set_line_height(doc::TextStyle& s, const doc::LineHeight& v) { s.line_height = v; }
void set_letter_spacing(doc::TextStyle& s, const doc::LetterSpacing& v) { s.letter_spacing = v; }
void set_decoration(doc::TextStyle& s, doc::TextDecoration v) { s.decoration = v; }
void set_text_case(doc::TextStyle& s, doc::TextCase v) { s.text_case = v; }
void set_link(doc::TextStyle& s, const std::optional<std::string>& link) { s.link = link; }
void set_fills(doc::TextStyle& s, const std::optional<std::vector<doc::Paint>>& fills) { s.fills = fills; }
void set_style_reference(doc::TextStyle& s, std::string_view style_id) { s.style_id = std::string(style_id); }

// Differs from set_variations with `replace` when a tag repeats: "wdth" 85 followed by "wdth"
// without a number leaves 85 here, but no "wdth" there.
void set_variation_settings(doc::TextStyle& s, std::span<const AxisSetting> axes) {
  s.variations.clear();
  for (const AxisSetting& a : axes) {
    if (a.value) s.variations[a.tag] = *a.value;
  }
}

void set_variations(doc::TextStyle& s, std::span<const AxisSetting> axes, bool replace) {
  if (replace) s.variations.clear();
  for (const AxisSetting& a : axes) {
    if (a.value) {
      s.variations[a.tag] = *a.value;
    } else {
      s.variations.erase(a.tag);
    }
  }
}

void set_decoration_style(doc::TextStyle& s, doc::DecorationStyle v) {
  change_look(s, [&](doc::DecorationLook& l) { l.style = v; });
}

void set_decoration_measure(doc::TextStyle& s, DecorationMeasure which, const doc::LineHeight& v) {
  change_look(s, [&](doc::DecorationLook& l) { (which == DecorationMeasure::Thickness ? l.thickness : l.offset) = v; });
}

void set_decoration_skip_ink(doc::TextStyle& s, bool v) {
  change_look(s, [&](doc::DecorationLook& l) { l.skip_ink = v; });
}

void set_decoration_color(doc::TextStyle& s, const std::optional<doc::Color>& v) {
  change_look(s, [&](doc::DecorationLook& l) { l.color = v; });
}

void toggle_decoration(doc::TextStyle& s, doc::TextDecoration decoration, bool is_set) {
  s.decoration = is_set ? doc::TextDecoration::None : decoration;
}

void step_font_size(doc::TextStyle& s, bool up) {
  s.font_size = up ? std::min(s.font_size + 1, kMaxFontSize) : std::max(s.font_size - 1, kMinFontSize);
}

// The result is in pixels even if the style had auto or a percentage.
void step_line_height(doc::TextStyle& s, bool up) {
  const double px = std::round(current_pixels(s));
  s.line_height = doc::LineHeight{doc::LineHeight::Pixels{up ? px + 1 : std::max(px - 1, 0.0)}};
}

void step_letter_spacing(doc::TextStyle& s, bool up) {
  const double pct = current_percent(s);
  s.letter_spacing = doc::LetterSpacing{doc::LetterSpacing::Percent{up ? pct + 1 : pct - 1}};
}

int style_weight(const doc::TextStyle& s) { return doc::font_weight_of(s); }

void set_font_style(doc::TextStyle& s, std::string_view name) {
  s.font_style = std::string(name);
  reset_font_axes(s);
}

void set_font_weight(doc::TextStyle& s, std::string_view band_name) {
  s.font_style = italic_style_name(band_name, doc::font_is_italic(s));
  reset_font_axes(s);
}

// Compares weights only, so an italic style can end up upright. The strict comparison keeps the
// earliest of equally near names.
void set_font_family(doc::TextStyle& s, std::string_view family, std::span<const std::string> family_styles) {
  s.font_family = std::string(family);
  if (family_styles.empty()) return;
  if (std::find(family_styles.begin(), family_styles.end(), s.font_style) != family_styles.end()) return;
  const int w = style_weight(s);
  const std::string* best = nullptr;
  int best_distance = std::numeric_limits<int>::max();
  for (const std::string& name : family_styles) {
    const int d = std::abs(int{doc::font_weight_from_name(name)} - w);
    if (d < best_distance) {
      best = &name;
      best_distance = d;
    }
  }
  // `best` is set by now: the list is not empty, and its first name is always nearer than the
  // starting distance.
  s.font_style = *best;
}

// The sum can leave 1..1000, so weight_style_name has to accept values such as 0 or 1100.
void step_font_weight(doc::TextStyle& s, bool up) {
  const int w = style_weight(s) + (up ? 100 : -100);
  s.font_style = italic_style_name(weight_style_name(w), doc::font_is_italic(s));
  reset_font_axes(s);
}

void toggle_bold(doc::TextStyle& s, bool all_bold) {
  s.font_style = italic_style_name(all_bold ? "Regular" : "Bold", doc::font_is_italic(s));
  reset_font_axes(s);
}

// Naming the band first carries a "wght" of 340 over into "Light Italic" before the axis is
// removed.
void toggle_italic(doc::TextStyle& s, bool all_italic) {
  s.font_style = italic_style_name(weight_style_name(style_weight(s)), !all_italic);
  reset_font_axes(s);
}

}  // namespace sketvane::engine::props
