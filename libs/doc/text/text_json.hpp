#pragma once

// JSON forms of a text layer's data and of text styles: TextData, TextStyle,
// StyleRun, ParaList, TextPath, DecorationLook, the two measures LineHeight
// and LetterSpacing ({"unit": ..., "value": ...}) and the text enumerations.
// One table per type serves both the change history's values and the
// document file's text (base::json::to_value / to_text / from_value /
// from_content / from_text).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/json/typed.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/text/text.hpp"

namespace sketvane::doc {

namespace json_forms {

// A character position of a style run: any unsigned integer, named as the
// platform's size type in messages.
struct Position {
  static std::string expecting() { return "usize"; }
  template <class N>
  static bool read(const N& n, std::uint64_t& out, base::json::detail::ReadCtx& ctx) {
    namespace d = base::json::detail;
    if (n.kind() == base::json::Kind::U64) {
      out = n.as_u64();
      return true;
    }
    if (n.kind() == base::json::Kind::I64) {
      return d::fail(ctx, n, base::json::msg::invalid_value(d::describe_found(n), expecting()));
    }
    return d::fail_type(ctx, n, expecting());
  }
  static std::expected<base::json::Value, base::json::Error> to_value(std::uint64_t v) {
    return base::json::Value(v);
  }
  static void write_text(std::uint64_t v, base::json::TextWriter& w) { w.u64(v); }
};

// The measures' array form [unit, value]: both elements are needed, auto's
// value included (as null); read as the object it stands for.
template <class Variant, class N>
bool read_measure(const N& n, Variant& out, base::json::detail::ReadCtx& ctx) {
  namespace j = base::json;
  namespace d = base::json::detail;
  if (n.kind() != j::Kind::Array) return j::Codec<Variant>::read(n, out, ctx);
  const auto& elems = n.as_array();
  if (elems.size() < 2) return d::fail(ctx, n, j::msg::invalid_length(elems.size(), j::Codec<Variant>::expecting()));
  if (elems.size() > 2) return d::fail_surplus(ctx, n, 2);
  if constexpr (std::is_same_v<N, j::Value>) {
    j::Value object(j::Object{{"unit", elems[0]}, {"value", elems[1]}});
    return j::Codec<Variant>::read(object, out, ctx);
  } else {
    j::Content object(std::vector<j::ContentEntry>{{"unit", elems[0], elems[0].begin_offset()},
                                             {"value", elems[1], elems[1].begin_offset()}});
    object.set_range(n.begin_offset(), n.end_offset());
    return j::Codec<Variant>::read(object, out, ctx);
  }
}

}  // namespace json_forms

constexpr auto json_describe(base::json::Tag<TextAutoResize>) {
  return base::json::enumeration<TextAutoResize>("TextAutoResize", "widthAndHeight", "height", "none", "truncate");
}
constexpr auto json_describe(base::json::Tag<TextAlignH>) {
  return base::json::enumeration<TextAlignH>("TextAlignH", "left", "center", "right", "justified");
}
constexpr auto json_describe(base::json::Tag<TextAlignV>) {
  return base::json::enumeration<TextAlignV>("TextAlignV", "top", "middle", "bottom");
}
constexpr auto json_describe(base::json::Tag<ListStyle>) {
  return base::json::enumeration<ListStyle>("ListStyle", "none", "bulleted", "numbered");
}
constexpr auto json_describe(base::json::Tag<LeadingTrim>) {
  return base::json::enumeration<LeadingTrim>("LeadingTrim", "none", "capHeight");
}
constexpr auto json_describe(base::json::Tag<TextDecoration>) {
  return base::json::enumeration<TextDecoration>("TextDecoration", "none", "underline", "strikethrough");
}
constexpr auto json_describe(base::json::Tag<DecorationStyle>) {
  return base::json::enumeration<DecorationStyle>("DecorationStyle", "solid", "dotted", "wavy");
}
constexpr auto json_describe(base::json::Tag<TextCase>) {
  return base::json::enumeration<TextCase>("TextCase", "original", "upper", "lower", "title", "smallCaps");
}

// The variants of the two measures; LineHeight and LetterSpacing hold them
// in their `value` member (see their codecs below).
constexpr auto json_describe(base::json::Tag<decltype(LineHeight::value)>) {
  namespace j = base::json;
  return j::adjacently_tagged<decltype(LineHeight::value)>(
      "LineHeight", "unit", "value", j::unit<LineHeight::Auto>("auto"),
      j::newtype<LineHeight::Pixels>("pixels", &LineHeight::Pixels::value),
      j::newtype<LineHeight::Percent>("percent", &LineHeight::Percent::value));
}
constexpr auto json_describe(base::json::Tag<decltype(LetterSpacing::value)>) {
  namespace j = base::json;
  return j::adjacently_tagged<decltype(LetterSpacing::value)>(
      "LetterSpacing", "unit", "value", j::newtype<LetterSpacing::Pixels>("pixels", &LetterSpacing::Pixels::value),
      j::newtype<LetterSpacing::Percent>("percent", &LetterSpacing::Percent::value));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::LineHeight> {
  using V = decltype(doc::LineHeight::value);
  static std::string expecting() { return Codec<V>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::LineHeight& out, detail::ReadCtx& ctx) {
    return doc::json_forms::read_measure(n, out.value, ctx);
  }
  static std::expected<Value, Error> to_value(const doc::LineHeight& v) { return Codec<V>::to_value(v.value); }
  static void write_text(const doc::LineHeight& v, TextWriter& w) { Codec<V>::write_text(v.value, w); }
};

template <>
struct Codec<doc::LetterSpacing> {
  using V = decltype(doc::LetterSpacing::value);
  static std::string expecting() { return Codec<V>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::LetterSpacing& out, detail::ReadCtx& ctx) {
    return doc::json_forms::read_measure(n, out.value, ctx);
  }
  static std::expected<Value, Error> to_value(const doc::LetterSpacing& v) { return Codec<V>::to_value(v.value); }
  static void write_text(const doc::LetterSpacing& v, TextWriter& w) { Codec<V>::write_text(v.value, w); }
};

}  // namespace sketvane::base::json

namespace sketvane::doc {

// Every field written; none required. A missing colour is "auto".
constexpr auto json_describe(base::json::Tag<DecorationLook>) {
  namespace j = base::json;
  return j::record<DecorationLook>("DecorationLook", j::field("style", &DecorationLook::style),
                                   j::field("thickness", &DecorationLook::thickness),
                                   j::field("offset", &DecorationLook::offset),
                                   j::field("skip_ink", &DecorationLook::skip_ink),
                                   j::field("color", &DecorationLook::color))
      .with_defaults();
}

// None required: an empty object is the default style. "fills" and "link"
// are always written (null when unset), so fills none and fills [] stay apart.
constexpr auto json_describe(base::json::Tag<TextStyle>) {
  namespace j = base::json;
  return j::record<TextStyle>(
             "TextStyle", j::field("font_family", &TextStyle::font_family),
             j::field("font_style", &TextStyle::font_style), j::field("font_size", &TextStyle::font_size),
             j::field("line_height", &TextStyle::line_height),
             j::field("letter_spacing", &TextStyle::letter_spacing),
             j::field("decoration", &TextStyle::decoration),
             j::field("decoration_look", &TextStyle::decoration_look).omit_if_none(),
             j::field("case", &TextStyle::text_case), j::field("fills", &TextStyle::fills),
             j::field("link", &TextStyle::link), j::field("variations", &TextStyle::variations).omit_if_empty(),
             j::field("style_id", &TextStyle::style_id).omit_if_none())
      .with_defaults();
}

// Every key required. Positions are taken as they stand; the text model
// brings runs in line after reading.
constexpr auto json_describe(base::json::Tag<StyleRun>) {
  namespace j = base::json;
  return j::record<StyleRun>("StyleRun", j::field("start", &StyleRun::start).with_codec<json_forms::Position>(),
                             j::field("end", &StyleRun::end).with_codec<json_forms::Position>(),
                             j::field("style", &StyleRun::style));
}

constexpr auto json_describe(base::json::Tag<ParaList>) {
  namespace j = base::json;
  return j::record<ParaList>("ParaList", j::field("list", &ParaList::list), j::field("indent", &ParaList::indent))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<TextPath>) {
  namespace j = base::json;
  return j::record<TextPath>("TextPath", j::field("d", &TextPath::d), j::field("start", &TextPath::start),
                             j::field("flip", &TextPath::flip).omit_if_false())
      .with_defaults();
}

// "characters" and "style" always written, every other key only when it
// differs from the default text; every key may be absent on reading. A text
// layer's kind writes these keys into the layer's own object.
constexpr auto json_describe(base::json::Tag<TextData>) {
  namespace j = base::json;
  return j::record<TextData>(
             "TextData", j::field("characters", &TextData::characters), j::field("style", &TextData::style),
             j::field("runs", &TextData::runs).omit_if_empty(),
             j::field("auto_resize", &TextData::auto_resize).omit_if_default(),
             j::field("align_h", &TextData::align_h).omit_if_default(),
             j::field("align_v", &TextData::align_v).omit_if_default(),
             j::field("paragraph_spacing", &TextData::paragraph_spacing).omit_if_default(),
             j::field("paragraph_indent", &TextData::paragraph_indent).omit_if_default(),
             j::field("list", &TextData::list).omit_if_default(),
             j::field("paragraphs", &TextData::paragraphs).omit_if_empty(),
             j::field("list_spacing", &TextData::list_spacing).omit_if_default(),
             j::field("hanging_punctuation", &TextData::hanging_punctuation).omit_if_false(),
             j::field("hanging_list", &TextData::hanging_list).omit_if_false(),
             j::field("leading_trim", &TextData::leading_trim).omit_if_default(),
             j::field("max_lines", &TextData::max_lines).omit_if_default(),
             j::field("features", &TextData::features).omit_if_empty(),
             j::field("path", &TextData::path).omit_if_none())
      .with_defaults();
}

}  // namespace sketvane::doc
