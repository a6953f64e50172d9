#pragma once

// The JSON form of a colour and of the document's colour profile, for the
// change history's values and for the document file alike.
//
// A colour is always written as {"r","g","b","a"} (32-bit floats). It is read
// from three shapes, tried in turn: that object (alpha optional), an array of
// three or four numbers, or colour text. Components that come from numbers
// are clamped into 0..1 (not finite gives 0); text keeps what the parser gives.

#include <expected>
#include <string>
#include <string_view>

#include "base/json/typed_codec.hpp"
#include "doc/paint/color.hpp"

namespace sketvane::doc {

// Reads the profile stored under `field`; an error's message begins with the
// field name and ": ".
[[nodiscard]] std::expected<ColorProfile, base::json::Error> color_profile_from_value(
    const base::json::Value& v, std::string_view field);

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::ColorProfile> : EnumCodec<doc::ColorProfile> {};
extern template struct EnumCodec<doc::ColorProfile>;

template <>
struct Codec<doc::Color> {
  static std::string expecting() { return "untagged enum ColorRepr"; }
  static bool read(const Value& n, doc::Color& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Color& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Color& c);
  static void write_text(const doc::Color& c, TextWriter& w);
};

}  // namespace sketvane::base::json
