/*
 * Works out what the type settings popup shows and which values its rows send, without drawing
 * anything or running a command. Character settings are compared over the target's distinct styles
 * and layer settings over its node ids; where values differ, the result is mostly an empty
 * optional. Typed entries and clicks become JSON values, with "auto" or null for going back to a
 * default. For a variable font, variable_face_of() picks the face, and the axis functions then
 * convert between axis values, slider positions and rounded entries. Nothing is kept between
 * calls.
 */
#include "ui/typography/type_settings_values.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "text/font_database.hpp"
#include "text/variation_coords.hpp"
#include "ui/translate.hpp"
#include "ui/typography/ascii_case.hpp"
#include "ui/typography/entry_values.hpp"
#include "ui/typography/font_menus.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Null both for a missing id and for a node of another kind, so flag_everywhere() counts either as
// a layer without the flag.
const doc::TextData* text_of(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  return node ? node->as<doc::kinds::Text>() : nullptr;
}

// The value every style gives; none for no styles or a difference.
template <class T>
std::optional<T> common_of(std::span<const doc::TextStyle> styles, const std::function<T(const doc::TextStyle&)>& get) {
  if (styles.empty()) return std::nullopt;
  T first = get(styles.front());
  for (const doc::TextStyle& s : styles.subspan(1)) {
    if (!(get(s) == first)) return std::nullopt;
  }
  return first;
}

// The value every target layer gives; none when a found target is not a
// text layer or the values differ. Missing ids are skipped.
template <class T>
std::optional<T> layer_common(const doc::Document& document, std::span<const doc::NodeId> ids,
                              const std::function<T(const doc::TextData&)>& get) {
  // Still empty at the end when no id was found, so a caller can't tell that case from differing
  // values.
  std::optional<T> out;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    const auto* text = node->as<doc::kinds::Text>();
    if (!text) return std::nullopt;
    T value = get(*text);
    if (!out) {
      out = std::move(value);
    } else if (!(*out == value)) {
      return std::nullopt;
    }
  }
  return out;
}

// A style without a look equals one whose look holds only defaults, so the two don't make a row
// mixed.
doc::DecorationLook look_of(const doc::TextStyle& style) { return style.decoration_look.value_or(doc::DecorationLook{}); }

// Auto always carries 0, so two auto measures compare equal.
DecorationMetric metric_of(const doc::LineHeight& measure) {
  if (const auto* px = std::get_if<doc::LineHeight::Pixels>(&measure.value)) {
    return {DecorationMetric::Kind::Pixels, px->value};
  }
  if (const auto* pc = std::get_if<doc::LineHeight::Percent>(&measure.value)) {
    return {DecorationMetric::Kind::Percent, pc->value};
  }
  return {DecorationMetric::Kind::Auto, 0};
}

// Unit and number are compared together: 2 pixels and 2 percent have no common value. A
// default-built DecorationMetric then stands for the missing value.
DecorationMetric common_metric(std::span<const doc::TextStyle> styles, bool thickness) {
  const auto common = common_of<DecorationMetric>(styles, [&](const doc::TextStyle& s) {
    const doc::DecorationLook look = look_of(s);
    return metric_of(thickness ? look.thickness : look.offset);
  });
  return common.value_or(DecorationMetric{});
}

DecorationColorText common_colour(std::span<const doc::TextStyle> styles) {
  if (styles.empty()) return {};
  // Auto is reported only if no style sets a colour. One style with red and one without are mixed,
  // not auto.
  const bool none_set = std::none_of(styles.begin(), styles.end(), [](const doc::TextStyle& s) {
    return s.decoration_look && s.decoration_look->color;
  });
  if (none_set) return {DecorationColorText::Kind::Auto, {}};
  // Colours are compared by their hex text, so two that round to the same bytes count as equal and
  // alpha plays no part.
  const auto text = common_of<std::optional<std::string>>(styles, [](const doc::TextStyle& s) {
    const doc::DecorationLook look = look_of(s);
    return look.color ? std::optional<std::string>(decoration_colour_hex(*look.color)) : std::nullopt;
  });
  if (!text || !*text) return {};
  return {DecorationColorText::Kind::Text, **text};
}

// The list settings of the paragraphs the target covers in one layer;
// none when they differ.
std::optional<doc::ParaList> layer_list(const doc::TextData& text, doc::NodeId id, const EditedTextRange& session) {
  // The range's offsets count characters, not bytes, so the length is counted the same way.
  // Clamping to it keeps an offset past the end on the last paragraph.
  const std::size_t n = base::utf8::char_count(text.characters);
  std::pair<std::size_t, std::size_t> span{0, text.line_count() - 1};
  if (session.present && session.id == id) {
    span = doc::paragraph_span(text, std::min<std::size_t>(session.start, n), std::min<std::size_t>(session.end, n));
  }
  std::optional<doc::ParaList> out;
  for (std::size_t i = span.first; i <= span.second; ++i) {
    // `paragraphs` may hold fewer entries than the text has lines. A line without an entry takes
    // the layer's own list style.
    const doc::ParaList p = i < text.paragraphs.size() ? text.paragraphs[i] : doc::ParaList{text.list, 0};
    if (!out) {
      out = p;
    } else if (!(*out == p)) {
      // The whole ParaList is compared, so two bulleted paragraphs that differ in its other field
      // have no common value either.
      return std::nullopt;
    }
  }
  return out;
}

// The member pointer lets both hanging flags share this check. An empty `ids` gives true, as
// all_of does for an empty range.
bool flag_everywhere(const doc::Document& document, std::span<const doc::NodeId> ids,
                     bool doc::TextData::*flag) {
  return std::all_of(ids.begin(), ids.end(), [&](doc::NodeId id) {
    const doc::TextData* text = text_of(document, id);
    return text && text->*flag;
  });
}

}  // namespace

std::string decoration_colour_hex(const doc::Color& colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  // Alpha isn't written, so the result is always "#" and six digits.
  for (const float channel : {colour.r, colour.g, colour.b}) {
    // A channel that isn't finite becomes 0 before any rounding, since lround() has no defined
    // result for it. Others are clamped first: 0.5 gives 127.5, which rounds to 128 and prints as
    // "80".
    const int byte = std::isfinite(channel) ? static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f))
                                            : 0;
    out.push_back(kDigits[(byte >> 4) & 0xF]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

// An empty result means the text isn't a colour, while an empty entry is valid and means auto.
// Names and hex input both end up as six hex digits: "red" is sent as "#FF0000".
std::optional<json::Value> decoration_colour_entry(std::string_view typed) {
  const std::string_view t = base::utf8::trim_white_space(typed);
  if (t.empty() || ascii_iequals(t, "auto")) return json::Value("auto");
  std::optional<doc::Color> colour = doc::Color::parse(t);
  if (!colour) colour = doc::Color::from_hex(t);
  if (!colour) return std::nullopt;
  return json::Value(decoration_colour_hex(*colour));
}

// Trims the entry as decoration_colour_entry() does, so the message quotes the text that was
// tested.
std::string not_a_colour_toast(std::string_view typed) {
  return tr_fill("{value} isn't a colour", {{"value", base::quote_input(base::utf8::trim_white_space(typed))}});
}

json::Value decoration_metric_value(std::string_view key, double value) {
  // Written as !(value > 0) so that NaN also becomes auto. Only the thickness has this rule: -3 is
  // auto for a thickness but stays -3 for an offset.
  if (key == "textDecorationThickness" && !(value > 0)) return json::Value("auto");
  return json::Value::f64_or_null(std::clamp(value, -1000.0, 1000.0));
}

std::string decoration_percent_text(double percent) { return hundredths_text(percent) + "%"; }

TypeSettingsCommons type_settings_commons(const doc::Document& document, std::span<const doc::NodeId> ids,
                                          std::span<const doc::TextStyle> styles, const EditedTextRange& session) {
  TypeSettingsCommons out;
  out.decoration = common_of<doc::TextDecoration>(styles, [](const doc::TextStyle& s) { return s.decoration; });
  out.decoration_style =
      common_of<doc::DecorationStyle>(styles, [](const doc::TextStyle& s) { return look_of(s).style; });
  out.thickness = common_metric(styles, true);
  out.offset = common_metric(styles, false);
  out.colour = common_colour(styles);
  out.skip_ink = common_of<bool>(styles, [](const doc::TextStyle& s) { return look_of(s).skip_ink; });
  out.text_case = common_of<doc::TextCase>(styles, [](const doc::TextStyle& s) { return s.text_case; });

  // The outer optional tells whether a layer has been found yet, the inner one whether that
  // layer's paragraphs agree among themselves.
  std::optional<std::optional<doc::ParaList>> list;
  bool lists_agree = true;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    const auto* text = node->as<doc::kinds::Text>();
    // A layer that isn't text, or whose covered paragraphs differ, ends any agreement. Missing ids
    // are skipped and don't.
    const std::optional<doc::ParaList> mine = text ? layer_list(*text, id, session) : std::nullopt;
    if (!mine) lists_agree = false;
    if (!list) {
      list = mine;
    } else if (*list != mine) {
      lists_agree = false;
    }
  }
  // Agreement was tested on the full ParaList, but only its list style is passed on.
  if (lists_agree && list && *list) out.list = (*list)->list;

  out.list_spacing = layer_common<double>(document, ids, [](const doc::TextData& t) { return t.list_spacing; });
  out.paragraph_indent =
      layer_common<double>(document, ids, [](const doc::TextData& t) { return t.paragraph_indent; });
  // The yes or no is compared, not the alignment, so a left and a right layer together still give
  // true. A centred and a left layer give no value.
  out.indent_applies = layer_common<bool>(document, ids, [](const doc::TextData& t) {
    return t.align_h == doc::TextAlignH::Left || t.align_h == doc::TextAlignH::Right;
  });
  // The two hanging flags are plain bools, so mixed layers read as false here and not as an empty
  // value.
  out.hanging_punctuation = flag_everywhere(document, ids, &doc::TextData::hanging_punctuation);
  out.hanging_list = flag_everywhere(document, ids, &doc::TextData::hanging_list);
  out.leading_trim =
      layer_common<doc::LeadingTrim>(document, ids, [](const doc::TextData& t) { return t.leading_trim; });
  out.auto_resize =
      layer_common<doc::TextAutoResize>(document, ids, [](const doc::TextData& t) { return t.auto_resize; });
  const auto lines = layer_common<std::uint32_t>(document, ids, [](const doc::TextData& t) { return t.max_lines; });
  // The flag keeps two zeros apart: true with 0 is a shared "no limit", false with 0 means the
  // layers differ.
  out.max_lines = {lines.has_value(), lines.value_or(0)};
  return out;
}

// False only when all layers share a mode other than None and Truncate. Such a mode doesn't
// truncate, and sending None would replace it.
bool truncate_off_sends(const std::optional<doc::TextAutoResize>& common) {
  return !common || *common == doc::TextAutoResize::None || *common == doc::TextAutoResize::Truncate;
}

FeatureState feature_state(const doc::Document& document, std::span<const doc::NodeId> ids,
                           const OpenTypeFeature& feature) {
  // An entry: 0 off, 1 on, 2 unset, 3 not a text layer.
  std::optional<int> seen;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    int entry = 3;
    if (const auto* text = node->as<doc::kinds::Text>()) {
      const auto it = text->features.find(feature.tag);
      // Unset is kept apart from on and off. A layer with the feature set to true and one without
      // an entry give 1 and 2, so the row is mixed even for a feature that is on by default.
      entry = it == text->features.end() ? 2 : (it->second ? 1 : 0);
    }
    if (seen && *seen != entry) return FeatureState::Mixed;
    seen = entry;
  }
  // Also mixed when no layer was found or none of those found is text.
  if (!seen || *seen == 3) return FeatureState::Mixed;
  if (*seen == 2) return feature.default_on ? FeatureState::On : FeatureState::Off;
  return *seen == 1 ? FeatureState::On : FeatureState::Off;
}

json::Value feature_click_value(FeatureState shown, const OpenTypeFeature& feature) {
  // Off and Mixed both turn the feature on; only On turns it off. If the result is the feature's
  // default, null is returned, which clears the entry instead of storing a copy of the default.
  const bool on = shown != FeatureState::On;
  if (on == feature.default_on) return json::Value();
  return json::Value(on);
}

// Without a face, as with several fonts, each feature counts as present, so none is marked
// missing. The binary search needs face->features sorted by tag value.
bool face_has_feature(const text::FontFace* face, std::string_view tag) {
  if (!face) return true;
  return std::binary_search(face->features.begin(), face->features.end(), text::feature_tag(tag));
}

// A weight axis from 100 to 900 is coarse and moves in whole numbers. A span of exactly 20 is
// still fine and moves in tenths.
bool axis_is_coarse(const text::FontAxis& axis) { return axis.max - axis.min > 20.0; }

double axis_round(const text::FontAxis& axis, double value) {
  if (axis_is_coarse(axis)) return std::round(value);
  return std::round(value * 10.0) / 10.0;
}

// Rounds first and clamps last, so a limit off the rounding grid still holds: on a fine axis
// starting at 0.25, an entry of 0.2 gives 0.25. An entry that isn't finite gives the axis default.
double axis_entry_value(const text::FontAxis& axis, double value) {
  if (!std::isfinite(value)) return axis.default_;
  return std::clamp(axis_round(axis, value), axis.min, axis.max);
}

float axis_fraction(const text::FontAxis& axis, double value) {
  // The lower bound on the range avoids a division by zero for an axis whose limits are equal. On
  // an axis from 100 to 900, the value 400 lies at 0.375.
  const double range = std::max(axis.max - axis.min, 1e-9);
  const double t = (value - axis.min) / range;
  return static_cast<float>(std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0);
}

// The way back from axis_fraction(), with rounding: 0.375 on an axis from 100 to 900 gives 400,
// and so does 0.3755, which lands on 400.4.
double axis_value_at(const text::FontAxis& axis, float fraction) {
  const double range = std::max(axis.max - axis.min, 1e-9);
  return axis_round(axis, axis.min + range * std::clamp(static_cast<double>(fraction), 0.0, 1.0));
}

// Keep this text in step with the slider's gestures: a double click clears the axis value and
// Escape ends the preview.
std::string axis_hover_text(const text::FontAxis& axis) {
  return tr_fill(
      "{name} ({tag}): {min} – {max}, default {default}. Double-click the slider to go back to the style's value; "
      "Escape while dragging cancels.",
      {{"name", axis.name},
       {"tag", axis.tag},
       {"min", hundredths_text(axis.min)},
       {"max", hundredths_text(axis.max)},
       {"default", hundredths_text(axis.default_)}});
}

text::FontFacePtr variable_face_of(std::span<const doc::TextStyle> styles) {
  if (styles.empty()) return nullptr;
  const std::string& family = styles.front().font_family;
  for (const doc::TextStyle& s : styles) {
    if (s.font_family != family) return nullptr;
  }
  // Only the family must be shared. Styles may differ in font style, and the first one picks the
  // face.
  text::FontFacePtr face = text::match_font(family, styles.front().font_style);
  // The matched face may belong to another family. Comparing the names keeps the popup from
  // offering axes of a font the text doesn't ask for.
  if (!face || face->axes.empty() || !ascii_iequals(face->family, family)) return nullptr;
  return face;
}

std::optional<double> common_axis_value(const text::FontFace& face, std::span<const doc::TextStyle> styles,
                                        std::size_t index) {
  if (styles.empty() || index >= face.axes.size()) return std::nullopt;
  std::optional<double> first;
  for (const doc::TextStyle& s : styles) {
    const text::FontFacePtr own = text::match_font(s.font_family, s.font_style);
    // The axis index is only meaningful within one face, so a style that resolves to a different
    // face object ends the comparison.
    if (own.get() != &face) return std::nullopt;
    const std::vector<double> values = text::variation_coords(face, s);
    if (index >= values.size()) return std::nullopt;
    // Later values may differ from the first by up to 1e-9. The negated comparison makes NaN count
    // as a difference.
    if (!first) {
      first = values[index];
    } else if (!(std::fabs(values[index] - *first) <= 1e-9)) {
      return std::nullopt;
    }
  }
  return first;
}

std::string instance_display_text(const text::FontFace& face, std::span<const doc::TextStyle> styles) {
  if (styles.empty()) return std::string(tr("Mixed"));
  const doc::TextStyle& first = styles.front();
  const bool same_style = std::all_of(styles.begin(), styles.end(),
                                      [&](const doc::TextStyle& s) { return s.font_style == first.font_style; });
  const bool own_first = !first.variations.empty();
  // Only the presence of own axis values is compared, not the values, so weights of 550 and 620
  // over the same font style still read "Custom" and not "Mixed".
  const bool same_own = std::all_of(styles.begin(), styles.end(),
                                    [&](const doc::TextStyle& s) { return s.variations.empty() != own_first; });
  if (!same_style || !same_own) return std::string(tr("Mixed"));
  // The style's name is shown only if the face has an instance of that name and no own values are
  // set: plain Bold reads "Bold", Bold with a weight of 550 reads "Custom".
  if (!own_first && text::named_instance(face, first.font_style)) return first.font_style;
  return std::string(tr("Custom"));
}

// The labels keep the order of face.instances, so a picked row's index is also the instance's
// index. If `shown` is no instance's name, no row is ticked.
std::vector<std::string> instance_labels(const text::FontFace& face, std::string_view shown) {
  std::vector<std::string> out;
  out.reserve(face.instances.size());
  for (const text::NamedInstance& instance : face.instances) {
    out.push_back(check_prefixed(instance.name == shown, instance.name));
  }
  return out;
}

std::string details_font_label(std::span<const doc::TextStyle> styles) {
  if (!styles.empty()) {
    const doc::TextStyle& first = styles.front();
    const bool same = std::all_of(styles.begin(), styles.end(), [&](const doc::TextStyle& s) {
      return s.font_family == first.font_family && s.font_style == first.font_style;
    });
    if (same) {
      if (const text::FontFacePtr face = text::match_font(first.font_family, first.font_style)) {
        // Uses the matched face's own names, so if another font stands in for the requested one,
        // the label tells which font is really in use.
        return face->family + " " + face->style;
      }
    }
  }
  return std::string(tr("Mixed fonts"));
}

}  // namespace sketvane::ui
