#pragma once

// JSON forms of a text layer's data and of text styles: TextData, TextStyle,
// StyleRun, ParaList, TextPath, DecorationLook, the two measures LineHeight
// and LetterSpacing ({"unit": ..., "value": ...}, also read as the array
// [unit, value]) and the text enumerations. One table per type serves both
// the change history's values and the document file's text
// (base::json::to_value / to_text / from_value / from_content / from_text).

#include <string>

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/text/text.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::TextAutoResize> : EnumCodec<doc::TextAutoResize> {};
template <>
struct Codec<doc::TextAlignH> : EnumCodec<doc::TextAlignH> {};
template <>
struct Codec<doc::TextAlignV> : EnumCodec<doc::TextAlignV> {};
template <>
struct Codec<doc::ListStyle> : EnumCodec<doc::ListStyle> {};
template <>
struct Codec<doc::LeadingTrim> : EnumCodec<doc::LeadingTrim> {};
template <>
struct Codec<doc::TextDecoration> : EnumCodec<doc::TextDecoration> {};
template <>
struct Codec<doc::DecorationStyle> : EnumCodec<doc::DecorationStyle> {};
template <>
struct Codec<doc::TextCase> : EnumCodec<doc::TextCase> {};

// The variants of the two measures, which LineHeight and LetterSpacing hold
// in their `value` member.
template <>
struct Codec<decltype(doc::LineHeight::value)> : TaggedCodec<decltype(doc::LineHeight::value)> {};
template <>
struct Codec<decltype(doc::LetterSpacing::value)> : TaggedCodec<decltype(doc::LetterSpacing::value)> {};

template <>
struct Codec<doc::LineHeight> {
  static std::string expecting();
  static bool read(const Value& n, doc::LineHeight& out, ReadContext& ctx);
  static bool read(const Content& n, doc::LineHeight& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::LineHeight& v);
  static void write_text(const doc::LineHeight& v, TextWriter& w);
};

template <>
struct Codec<doc::LetterSpacing> {
  static std::string expecting();
  static bool read(const Value& n, doc::LetterSpacing& out, ReadContext& ctx);
  static bool read(const Content& n, doc::LetterSpacing& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::LetterSpacing& v);
  static void write_text(const doc::LetterSpacing& v, TextWriter& w);
};

template <>
struct Codec<doc::DecorationLook> : RecordCodec<doc::DecorationLook> {};
template <>
struct Codec<doc::TextStyle> : RecordCodec<doc::TextStyle> {};
template <>
struct Codec<doc::StyleRun> : RecordCodec<doc::StyleRun> {};
template <>
struct Codec<doc::ParaList> : RecordCodec<doc::ParaList> {};
template <>
struct Codec<doc::TextPath> : RecordCodec<doc::TextPath> {};
template <>
struct Codec<doc::TextData> : RecordCodec<doc::TextData> {};

extern template struct EnumCodec<doc::TextAutoResize>;
extern template struct EnumCodec<doc::TextAlignH>;
extern template struct EnumCodec<doc::TextAlignV>;
extern template struct EnumCodec<doc::ListStyle>;
extern template struct EnumCodec<doc::LeadingTrim>;
extern template struct EnumCodec<doc::TextDecoration>;
extern template struct EnumCodec<doc::DecorationStyle>;
extern template struct EnumCodec<doc::TextCase>;
extern template struct TaggedCodec<decltype(doc::LineHeight::value)>;
extern template struct TaggedCodec<decltype(doc::LetterSpacing::value)>;
extern template struct RecordCodec<doc::DecorationLook>;
extern template struct RecordCodec<doc::TextStyle>;
extern template struct RecordCodec<doc::StyleRun>;
extern template struct RecordCodec<doc::ParaList>;
extern template struct RecordCodec<doc::TextPath>;
extern template struct RecordCodec<doc::TextData>;

}  // namespace sketvane::base::json
