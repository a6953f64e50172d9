#pragma once

// What the type settings popup shows and sends, worked out from one
// document snapshot: the common decoration, case, list, paragraph, trim and
// truncation values of the targeted text, the state of each OpenType
// feature, the rules of the decoration and axis entries and the named
// instance texts. Pure functions, so the popup's rules are tested without a
// window.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "text/font_face.hpp"
#include "ui/typography/text_targets.hpp"

namespace sketvane::ui {

// ---- decoration

// A decoration thickness or offset as the row shows it.
struct DecorationMetric {
  enum class Kind : std::uint8_t { Mixed, Auto, Pixels, Percent };
  Kind kind = Kind::Mixed;
  double value = 0;
  friend bool operator==(const DecorationMetric&, const DecorationMetric&) = default;
};

// The decoration colour as the row shows it: the text is "#RRGGBB".
struct DecorationColorText {
  enum class Kind : std::uint8_t { Mixed, Auto, Text };
  Kind kind = Kind::Mixed;
  std::string text;
  friend bool operator==(const DecorationColorText&, const DecorationColorText&) = default;
};

// "#" and the red, green and blue bytes in upper-case hexadecimal; a
// channel that is not finite gives 00, the others are clamped to 0..1.
std::string decoration_colour_hex(const doc::Color& colour);

// What a committed colour text sends as "textDecorationColor": "auto" for
// an empty (after trimming) or "auto" text in any case, the colour's
// "#RRGGBB" without its alpha, or none when the text is not a colour.
std::optional<base::json::Value> decoration_colour_entry(std::string_view typed);

// The toast for a text that is not a colour, the text quoted safely.
std::string not_a_colour_toast(std::string_view typed);

// What a final metric value sends: "auto" for a thickness ≤ 0, else the
// value clamped to ±1000.
base::json::Value decoration_metric_value(std::string_view key, double value);

// The placeholder of a percentage metric: "10%", "12.5%".
std::string decoration_percent_text(double percent);

// ---- common values of the popup

// The common value of the max lines row: not common when the layers differ.
struct MaxLinesValue {
  bool common = false;
  std::uint32_t lines = 0;
  friend bool operator==(const MaxLinesValue&, const MaxLinesValue&) = default;
};

struct TypeSettingsCommons {
  // From the styles under the target.
  std::optional<doc::TextDecoration> decoration;
  std::optional<doc::DecorationStyle> decoration_style;
  DecorationMetric thickness;
  DecorationMetric offset;
  DecorationColorText colour;
  std::optional<bool> skip_ink;
  std::optional<doc::TextCase> text_case;
  // From the layers.
  std::optional<doc::ListStyle> list;
  std::optional<double> list_spacing;
  std::optional<double> paragraph_indent;
  // None when the layers disagree (counted as applying).
  std::optional<bool> indent_applies;
  bool hanging_punctuation = true;
  bool hanging_list = true;
  std::optional<doc::LeadingTrim> leading_trim;
  std::optional<doc::TextAutoResize> auto_resize;
  MaxLinesValue max_lines;
};

// `session` is the active text-editing session (present or not): the list
// style of its layer is read from the paragraphs its selection touches.
TypeSettingsCommons type_settings_commons(const doc::Document& document, std::span<const doc::NodeId> ids,
                                          std::span<const doc::TextStyle> styles, const EditedTextRange& session);

// Whether a click on "Off" of "Truncate text" sends a fixed size: only for
// a common fixed or truncating size, or mixed sizes.
bool truncate_off_sends(const std::optional<doc::TextAutoResize>& common);

// ---- OpenType features

struct OpenTypeFeature {
  std::string_view tag;
  std::string_view label;
  bool default_on = false;
};
inline constexpr std::array<OpenTypeFeature, 12> kOpenTypeFeatures = {{
    {"liga", "Standard ligatures", true},
    {"calt", "Contextual alternates", true},
    {"tnum", "Tabular numbers", false},
    {"frac", "Fractions", false},
    {"case", "Case-sensitive forms", false},
    {"zero", "Slashed zero", false},
    {"ss01", "Stylistic set 1", false},
    {"ss02", "Stylistic set 2", false},
    {"ss03", "Stylistic set 3", false},
    {"ss04", "Stylistic set 4", false},
    {"ss05", "Stylistic set 5", false},
    {"smcp", "Small capitals", false},
}};

enum class FeatureState : std::uint8_t { Off, On, Mixed };

// The shown state over the layers found in the document: an unset feature
// shows its default, layers whose entries differ (set on and unset
// included) or that are not text show mixed, and so does no layer at all.
FeatureState feature_state(const doc::Document& document, std::span<const doc::NodeId> ids,
                           const OpenTypeFeature& feature);

// What a click sends for the feature: the opposite of the shown state
// (mixed counting as off), null when that is the default.
base::json::Value feature_click_value(FeatureState shown, const OpenTypeFeature& feature);

// Whether the face offers the tag (its list is sorted, by tags made as
// text::feature_tag makes them); every feature counts as offered without a
// face.
bool face_has_feature(const text::FontFace* face, std::string_view tag);

// ---- variable axes

// Coarse axes (a range above 20) take whole numbers, fine ones one decimal.
bool axis_is_coarse(const text::FontAxis& axis);
double axis_round(const text::FontAxis& axis, double value);
// A typed or stepped value: rounded, clamped to the axis; not finite gives
// the default.
double axis_entry_value(const text::FontAxis& axis, double value);
// Where a value sits along the track, 0..1; an axis whose minimum equals
// its maximum puts everything at 0.
float axis_fraction(const text::FontAxis& axis, double value);
// The axis value at a fraction of the track, rounded.
double axis_value_at(const text::FontAxis& axis, float fraction);
// The label's hover text: name, tag, range and default.
std::string axis_hover_text(const text::FontAxis& axis);

// The face a text style is set in when it is variable: the same family
// (ASCII case ignored) with at least one axis. The styles must share one
// family; none otherwise.
text::FontFacePtr variable_face_of(std::span<const doc::TextStyle> styles);

// The common value of axis `index` of `face` over the styles: each style
// on that face gives the value it implies there; none when a style is on
// another face or the values differ by more than 1e-9.
std::optional<double> common_axis_value(const text::FontFace& face, std::span<const doc::TextStyle> styles,
                                        std::size_t index);

// The named-instance drop-down's text: the common font style when no
// style sets axes of its own and the face names it, "Custom" when one
// sets them or the face has no such instance, "Mixed" when the styles
// differ (translated).
std::string instance_display_text(const text::FontFace& face, std::span<const doc::TextStyle> styles);
// The menu's labels: "✓ " before the instance named exactly as shown.
std::vector<std::string> instance_labels(const text::FontFace& face, std::string_view shown);

// The Details tab's heading: the face's family and style, or "Mixed fonts".
std::string details_font_label(std::span<const doc::TextStyle> styles);

}  // namespace sketvane::ui
