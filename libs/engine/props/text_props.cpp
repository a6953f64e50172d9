// The text keys of the property setter: a text layer's characters, its
// layer-wide paragraph settings, the lists of the paragraphs a range
// touches, OpenType features, and the character-style keys, which reach the
// characters [start, end) through range styling.

#include "engine/props/text_props.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/props/text_lists.hpp"
#include "engine/props/text_style_edits.hpp"
#include "engine/props/text_values.hpp"
#include "engine/props/value_readers.hpp"
#include "text/font_database.hpp"

namespace sketvane::engine::props {

namespace {

using StyleEdit = std::function<void(doc::TextStyle&)>;
using EditRead = std::expected<StyleEdit, CommandError>;

// The same limit serves pixels and percent, and holds for negative values too.
constexpr double kMaxDecorationMeasure = 10000;

CommandError bad(std::string_view command_id, std::string_view detail) {
  return CommandError::invalid_params(command_id, detail);
}

// An enumeration text read as `parse_prop_enum` reads it, for the layer
// settings whose enumerations it is not instantiated for.
template <class E, std::size_t N>
std::optional<E> enum_named(const json::Value& value, const std::array<std::string_view, N>& names) {
  if (!value.is_string()) return std::nullopt;
  const std::string name = lower_camel_case(base::utf8::trim_white_space(value.as_string()));
  for (std::size_t i = 0; i < N; ++i) {
    // The position in the array becomes the enumerator's value, so a name in the wrong place would
    // silently choose another setting.
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// These arrays must follow the order of their enumerations, because enum_named casts the index:
// "justified" is at index 3 and gives the TextAlignH of value 3.
constexpr std::array<std::string_view, 4> kAlignH = {"left", "center", "right", "justified"};
constexpr std::array<std::string_view, 3> kAlignV = {"top", "middle", "bottom"};
constexpr std::array<std::string_view, 4> kAutoResize = {"widthAndHeight", "height", "none", "truncate"};
constexpr std::array<std::string_view, 3> kDecorationStyles = {"solid", "dotted", "wavy"};

bool is_auto_text(const json::Value& v) {
  // The length is checked first, so text with spaces around "auto" does not count as auto.
  if (!v.is_string() || v.as_string().size() != 4) return false;
  std::string lower(v.as_string());
  for (char& c : lower) {
    // Only A to Z are lowered, which is enough to compare with an ASCII word: "AUTO" and "Auto"
    // both match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "auto";
}

// A decoration's thickness or offset: auto, or pixels or percent of at most
// 10000 either way.
std::optional<doc::LineHeight> decoration_measure(const json::Value& value) {
  // The line height parser is borrowed because a measure takes the same three forms: auto, pixels
  // and percent.
  auto lh = parse_line_height(value);
  if (!lh) return std::nullopt;
  const bool ok = std::visit(
      [](const auto& v) {
        // The alternative without a number is auto, which has nothing to check. A number beyond
        // the limit is refused, not clamped: 10000 passes and 10001 fails.
        if constexpr (requires { v.value; }) return std::isfinite(v.value) && std::abs(v.value) <= kMaxDecorationMeasure;
        else return true;
      },
      lh->value);
  if (!ok) return std::nullopt;
  return lh;
}

// The edit that a character-style key makes, its value read and checked;
// none for a key that is not a character-style key.
std::optional<EditRead> style_edit(std::string_view id, std::string_view key, const json::Value& value) {
  using doc::TextStyle;
  // The result has three outcomes: none for an unknown key, an error for a bad value, or an edit
  // ready to run. Values are read and checked here, before any text is touched. The edit owns
  // copies of what it needs, since it runs after this function has returned.
  if (key == "fontFamily") {
    auto family = value_as_text(value);
    if (!family) return EditRead(std::unexpected(bad(id, "`fontFamily` must be a string")));
    // The family's style names, in the font database's order, choose the
    // nearest face when the current style name is not among them.
    auto styles = text::family_style_names(*family);
    // The family name is moved only now because the lookup of its styles above still needed it.
    // Holding the list in the edit means the database is asked once, however many styles the edit
    // is run on.
    return EditRead([family = std::move(*family), styles = std::move(styles)](TextStyle& s) {
      set_font_family(s, family, styles);
    });
  }
  if (key == "fontStyle") {
    auto name = value_as_text(value);
    if (!name) return EditRead(std::unexpected(bad(id, "`fontStyle` must be a string")));
    // Unlike the family key, this one does not look up which styles the font has.
    return EditRead([name = std::move(*name)](TextStyle& s) { set_font_style(s, name); });
  }
  if (key == "fontWeight") {
    const auto n = value_as_number(value);
    if (!n) return EditRead(std::unexpected(bad(id, "`fontWeight` must be a number")));
    // Clamped, then cut to a whole number: 0 gives 1, 450.7 gives 450 and 1500 gives 1000. The
    // clamp also keeps the cast in range. The weight is turned into a style name once, before the
    // edit is built.
    const auto weight = static_cast<std::int64_t>(std::trunc(std::clamp(*n, 1.0, 1000.0)));
    return EditRead([band = weight_style_name(weight)](TextStyle& s) { set_font_weight(s, band); });
  }
  if (key == "fontSize") {
    const auto n = value_as_number(value);
    if (!n) return EditRead(std::unexpected(bad(id, "`fontSize` must be a number")));
    // The same range that a variable bound to a text style's font size is held to.
    return EditRead([size = std::clamp(*n, 1.0, 5000.0)](TextStyle& s) { set_font_size(s, size); });
  }
  if (key == "lineHeight") {
    const auto lh = parse_line_height(value);
    if (!lh) return EditRead(std::unexpected(bad(id, R"(lineHeight: auto | px | "150%")")));
    return EditRead([lh = *lh](TextStyle& s) { set_line_height(s, lh); });
  }
  if (key == "letterSpacing") {
    const auto ls = parse_letter_spacing(value);
    if (!ls) return EditRead(std::unexpected(bad(id, R"(letterSpacing: px | "2%")")));
    return EditRead([ls = *ls](TextStyle& s) { set_letter_spacing(s, ls); });
  }
  if (key == "textDecoration") {
    const auto d = parse_prop_enum<doc::TextDecoration>(value);
    if (!d) return EditRead(std::unexpected(bad(id, "textDecoration: none|underline|strikethrough")));
    return EditRead([d = *d](TextStyle& s) { set_decoration(s, d); });
  }
  if (key == "textDecorationStyle") {
    const auto d = enum_named<doc::DecorationStyle>(value, kDecorationStyles);
    if (!d) return EditRead(std::unexpected(bad(id, "textDecorationStyle: solid|dotted|wavy")));
    return EditRead([d = *d](TextStyle& s) { set_decoration_style(s, d); });
  }
  if (key == "textDecorationThickness" || key == "textDecorationOffset") {
    const auto m = decoration_measure(value);
    // Two keys share this branch, so the message is built from the key that was actually given.
    if (!m) return EditRead(std::unexpected(CommandError::invalid_params_with(id, fmt::format(R"({}: auto | px | "10%")", key))));
    // Only the two keys tested above get here, so whatever is not the thickness is the offset.
    const auto which = key == "textDecorationThickness" ? DecorationMeasure::Thickness : DecorationMeasure::Offset;
    return EditRead([which, m = *m](TextStyle& s) { set_decoration_measure(s, which, m); });
  }
  if (key == "textDecorationSkipInk") {
    // Only a JSON boolean will do; the text "true" or the number 1 is an error.
    if (!value.is_bool()) return EditRead(std::unexpected(bad(id, "textDecorationSkipInk must be true or false")));
    return EditRead([on = value.as_bool()](TextStyle& s) { set_decoration_skip_ink(s, on); });
  }
  if (key == "textDecorationColor") {
    std::optional<doc::Color> color;
    // Null and "auto" leave the colour empty, and that emptiness is handed to the setter as the
    // automatic choice. Any other value must read as a colour, or the key fails.
    if (!value.is_null() && !is_auto_text(value)) {
      color = value_as_color(value);
      if (!color) return EditRead(std::unexpected(bad(id, "textDecorationColor: a colour, or auto")));
    }
    return EditRead([color](TextStyle& s) { set_decoration_color(s, color); });
  }
  if (key == "textCase") {
    const auto c = parse_prop_enum<doc::TextCase>(value);
    if (!c) return EditRead(std::unexpected(bad(id, "textCase: original|upper|lower|title|smallCaps")));
    return EditRead([c = *c](TextStyle& s) { set_text_case(s, c); });
  }
  if (key == "textFills") {
    // Null gives no list at all, which is not the same as a list with no paints in it; the setter
    // receives the difference.
    std::optional<std::vector<doc::Paint>> fills;
    if (!value.is_null()) {
      fills = value_as_paints(value);
      if (!fills) return EditRead(std::unexpected(bad(id, "textFills: paints")));
    }
    return EditRead([fills = std::move(fills)](TextStyle& s) { set_fills(s, fills); });
  }
  if (key == "hyperlink") {
    // The one key here that cannot fail: a value that does not read as text reaches set_link as an
    // empty link.
    return EditRead([link = value_as_text(value)](TextStyle& s) { set_link(s, link); });
  }
  if (key == "fontVariations" || key == "variationSettings") {
    auto axes = parse_font_variations(id, value);
    // The parser words its own error, which is passed on as it is.
    if (!axes) return EditRead(std::unexpected(axes.error()));
    return EditRead([axes = std::move(*axes)](TextStyle& s) { set_variation_settings(s, axes); });
  }
  // Not an error at this level; apply_text_props turns it into a success that changes nothing.
  return std::nullopt;
}

// ---- the setter's handlers

std::expected<doc::TextData*, CommandError> ctx_text(PropContext& ctx) {
  // Two steps can fail, finding the node and finding its text, and each error is passed on
  // unchanged. The pointer leads into the node, so edits through it change the document directly.
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  return node_text_data(ctx.command_id, **node);
}

// [start, end) from the "start" and "end" keys beside this one.
std::pair<std::uint64_t, std::uint64_t> ctx_range(const PropContext& ctx, const doc::TextData& text) {
  // Positions count characters, not bytes, so a letter stored as two bytes in UTF-8 still moves
  // the position by one.
  const std::uint64_t n = base::utf8::char_count(text.characters);
  const json::Value* start = ctx.props ? ctx.props->find("start") : nullptr;
  const json::Value* end = ctx.props ? ctx.props->find("end") : nullptr;
  // Without "start" the range begins at 0, and without "end" it runs to the last character, so
  // leaving out both covers the whole text. Each end is limited to the text by itself; the two are
  // not compared or swapped.
  return {char_position(start, n, 0), char_position(end, n, n)};
}

PropStatus set_characters(PropContext& ctx, const json::Value& value) {
  // Read before the node is looked up, so a value of the wrong type fails without touching the
  // layer.
  const auto chars = value_as_text(value);
  if (!chars) return std::unexpected(prop_error(ctx, "`characters` must be a string"));
  auto node = prop_node(ctx);
  if (!node) return std::unexpected(node.error());
  auto text = node_text_data(ctx.command_id, **node);
  if (!text) return std::unexpected(text.error());
  // The old text is replaced as one range, from 0 to its current character count, so the count has
  // to be taken before the edit.
  doc::replace_text_range(**text, 0, base::utf8::char_count((*text)->characters), *chars);
  auto& overrides = (*node)->rare_mut().overrides;
  // The override is recorded as "characters" even when the key was its other name, "text", and
  // only after the replacement has gone through.
  if (!overrides.contains("characters")) overrides.insert("characters");
  return {};
}

// A layer-wide setting: the value read by `read` (none fails with
// `message`), then stored by `store`.
template <class Read, class Store>
PropStatus layer_setting(PropContext& ctx, const json::Value& value, Read&& read, std::string_view message,
                         Store&& store) {
  // The value comes before the layer: with a bad value on a layer that isn't text, the message is
  // about the value. Nothing is stored until both have been accepted.
  const auto v = read(value);
  if (!v) return std::unexpected(prop_error(ctx, message));
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  store(**text, *v);
  return {};
}

PropStatus set_align_h(PropContext& ctx, const json::Value& value) {
  return layer_setting(
      ctx, value, [](const json::Value& v) { return enum_named<doc::TextAlignH>(v, kAlignH); },
      "textAlign: left|center|right|justified", [](doc::TextData& t, doc::TextAlignH a) { t.align_h = a; });
}

PropStatus set_align_v(PropContext& ctx, const json::Value& value) {
  return layer_setting(
      ctx, value, [](const json::Value& v) { return enum_named<doc::TextAlignV>(v, kAlignV); },
      "textAlignVertical: top|middle|bottom", [](doc::TextData& t, doc::TextAlignV a) { t.align_v = a; });
}

PropStatus set_auto_resize(PropContext& ctx, const json::Value& value) {
  return layer_setting(
      ctx, value, [](const json::Value& v) { return enum_named<doc::TextAutoResize>(v, kAutoResize); },
      "textAutoResize: widthAndHeight|height|none|truncate",
      [](doc::TextData& t, doc::TextAutoResize a) { t.auto_resize = a; });
}

PropStatus set_leading_trim(PropContext& ctx, const json::Value& value) {
  return layer_setting(
      ctx, value, [](const json::Value& v) { return parse_prop_enum<doc::LeadingTrim>(v); },
      "leadingTrim: none|capHeight", [](doc::TextData& t, doc::LeadingTrim a) { t.leading_trim = a; });
}

// Numbers that are not numbers count as 0 for these settings.
template <class Store>
PropStatus lenient_number(PropContext& ctx, const json::Value& value, Store&& store) {
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  // A value that cannot be read as a number stores 0 and reports success, but a layer without text
  // still fails above.
  store(**text, value_as_number(value).value_or(0));
  return {};
}

PropStatus set_max_lines(PropContext& ctx, const json::Value& value) {
  return lenient_number(ctx, value, [](doc::TextData& t, double n) {
    // The clamp must come before the cast, as converting a negative double to an unsigned type is
    // undefined. -5 gives 0, 2.9 gives 2 and 20000 gives 10000.
    t.max_lines = static_cast<std::uint32_t>(std::trunc(std::clamp(n, 0.0, 10000.0)));
  });
}

PropStatus set_paragraph_spacing(PropContext& ctx, const json::Value& value) {
  // Only the lower end is limited: -4 becomes 0, and large values are kept.
  return lenient_number(ctx, value, [](doc::TextData& t, double n) { t.paragraph_spacing = std::max(n, 0.0); });
}

PropStatus set_paragraph_indent(PropContext& ctx, const json::Value& value) {
  return lenient_number(ctx, value, [](doc::TextData& t, double n) { t.paragraph_indent = std::max(n, 0.0); });
}

PropStatus set_list_spacing(PropContext& ctx, const json::Value& value) {
  // Limited at both ends, unlike the paragraph spacing and indent above.
  return lenient_number(ctx, value, [](doc::TextData& t, double n) { t.list_spacing = std::clamp(n, 0.0, 10000.0); });
}

// The pointer to member picks which flag is written, so both flags share one check, and the
// message takes its name from the key in the context.
PropStatus strict_flag(PropContext& ctx, const json::Value& value, bool doc::TextData::*field) {
  if (!value.is_bool()) return std::unexpected(prop_error(ctx, fmt::format("`{}` must be true or false", ctx.key)));
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  (*text)->*field = value.as_bool();
  return {};
}

PropStatus set_hanging_list(PropContext& ctx, const json::Value& value) {
  return strict_flag(ctx, value, &doc::TextData::hanging_list);
}

PropStatus set_hanging_punctuation(PropContext& ctx, const json::Value& value) {
  return strict_flag(ctx, value, &doc::TextData::hanging_punctuation);
}

PropStatus set_list_style(PropContext& ctx, const json::Value& value) {
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  // The positions come from characters, but the change applies to whole paragraphs: a range inside
  // one paragraph still sets the list of all of it.
  const auto [start, end] = ctx_range(ctx, **text);
  const auto style = parse_prop_enum<doc::ListStyle>(value);
  // Checked after the layer was found but before any entry is changed, so a wrong name leaves the
  // lists as they were.
  if (!style) return std::unexpected(prop_error(ctx, "listStyle: none|bulleted|numbered"));
  set_paragraph_list_style(**text, start, end, *style);
  return {};
}

PropStatus set_indentation(PropContext& ctx, const json::Value& value) {
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  const auto [start, end] = ctx_range(ctx, **text);
  const auto level = value_as_number(value);
  // Only a value that is no number is refused. A number outside 0 to 8 is accepted and brought
  // into range by set_paragraph_levels, so 12 gives 8.
  if (!level) return std::unexpected(prop_error(ctx, "indentation: a list level 0-8"));
  set_paragraph_levels(**text, start, end, *level);
  return {};
}

PropStatus set_features(PropContext& ctx, const json::Value& value) {
  // Parsed in full before the stored features are cleared, so a bad value cannot leave the layer
  // with half a set.
  auto features = parse_font_features(ctx.command_id, value);
  if (!features) return std::unexpected(features.error());
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  auto& stored = (*text)->features;
  // The new value replaces the whole set; tags it does not mention are forgotten, not kept.
  stored.clear();
  for (const FeatureSetting& f : *features) {
    // On is stored as true and Off as false. An Unset tag gets no entry, which differs from being
    // turned off.
    if (f.state != FeatureSetting::State::Unset) stored[f.tag] = f.state == FeatureSetting::State::On;
  }
  return {};
}

PropStatus set_character_style(PropContext& ctx, const json::Value& value) {
  auto text = ctx_text(ctx);
  if (!text) return std::unexpected(text.error());
  const auto [start, end] = ctx_range(ctx, **text);
  // The key is passed along as it was given, since one handler serves all the character styles and
  // style_edit tells them apart.
  return apply_text_props(ctx.command_id, **text, start, end, ctx.key, value);
}

// Keys that share a handler are either other names for one setting or, with set_character_style,
// keys that style_edit must know. A character-style key added here without a branch there would
// report success and change nothing.
constexpr std::array kTextHandlers{
    PropHandler{"characters", set_characters},
    PropHandler{"text", set_characters},
    PropHandler{"textAlign", set_align_h},
    PropHandler{"textAlignHorizontal", set_align_h},
    PropHandler{"textAlignVertical", set_align_v},
    PropHandler{"textAutoResize", set_auto_resize},
    PropHandler{"maxLines", set_max_lines},
    PropHandler{"leadingTrim", set_leading_trim},
    PropHandler{"hangingList", set_hanging_list},
    PropHandler{"hangingPunctuation", set_hanging_punctuation},
    PropHandler{"paragraphSpacing", set_paragraph_spacing},
    PropHandler{"paragraphIndent", set_paragraph_indent},
    PropHandler{"listSpacing", set_list_spacing},
    PropHandler{"listStyle", set_list_style},
    PropHandler{"indentation", set_indentation},
    PropHandler{"features", set_features},
    PropHandler{"fontFeatures", set_features},
    PropHandler{"openTypeFeatures", set_features},
    PropHandler{"textFeatures", set_features},
    PropHandler{"fontFamily", set_character_style},
    PropHandler{"fontStyle", set_character_style},
    PropHandler{"fontSize", set_character_style},
    PropHandler{"fontWeight", set_character_style},
    PropHandler{"lineHeight", set_character_style},
    PropHandler{"letterSpacing", set_character_style},
    PropHandler{"textCase", set_character_style},
    PropHandler{"textDecoration", set_character_style},
    PropHandler{"textDecorationStyle", set_character_style},
    PropHandler{"textDecorationColor", set_character_style},
    PropHandler{"textDecorationThickness", set_character_style},
    PropHandler{"textDecorationOffset", set_character_style},
    PropHandler{"textDecorationSkipInk", set_character_style},
    PropHandler{"textFills", set_character_style},
    PropHandler{"hyperlink", set_character_style},
    PropHandler{"fontVariations", set_character_style},
    PropHandler{"variationSettings", set_character_style},
};

}  // namespace

std::expected<doc::TextData*, CommandError> node_text_data(std::string_view command_id, doc::Node& node) {
  auto* text = node.as<doc::NodeKind::Text>();
  if (!text) return std::unexpected(CommandError::invalid_params_with(command_id, fmt::format("node {} is not text", node.id)));
  // The pointer belongs to the node and holds only as long as the node keeps its text kind.
  return static_cast<doc::TextData*>(text);
}

// Turns an optional JSON member into a position from 0 to count. With a count of 5, 2.9 gives 2,
// -1 gives 0 and 80 gives 5. A member that is missing, null or no number gives the fallback, which
// is returned without being limited to the count.
std::uint64_t char_position(const json::Value* member, std::uint64_t count, std::uint64_t fallback) {
  if (!member || member->is_null()) return fallback;
  const auto n = value_as_number(*member);
  if (!n) return fallback;
  // Written as a negation so that a NaN, which fails every comparison, also ends up at 0.
  if (!(*n > 0)) return 0;
  const double whole = std::trunc(*n);
  // Compared as doubles before the cast, because a number too large for 64 bits could not be
  // converted.
  return whole >= static_cast<double>(count) ? count : static_cast<std::uint64_t>(whole);
}

std::expected<void, CommandError> apply_text_props(std::string_view command_id, doc::TextData& text,
                                                   std::uint64_t start, std::uint64_t end, std::string_view key,
                                                   const json::Value& value) {
  auto edit = style_edit(command_id, key, value);
  // An unknown key succeeds without a change, so a caller that needs to reject such keys must
  // check them itself.
  if (!edit) return {};
  // The outer layer said whether the key is known; this inner one says whether its value was
  // accepted. Returning here leaves the text untouched.
  if (!*edit) return std::unexpected(edit->error());
  // The two stars undo those two layers and reach the edit itself, which is then run on the styles
  // of characters start to end.
  doc::apply_text_range_style(text, start, end, **edit);
  return {};
}

// The span points at a constant table that lives as long as the program, so callers may keep it.
std::span<const PropHandler> text_prop_handlers() { return kTextHandlers; }

}  // namespace sketvane::engine::props
