#pragma once

// The JSON form of an effect: one object holding the kind's tag "type" and
// the kind's keys, then "visible". Every field of every kind has a default,
// so only "type" is required; the camelCase spellings are read as second
// names and never written. "size_y" is the only key left out (when unset).

#include <string>
#include <string_view>

#include "base/json/typed_codec.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/values/geometry_json.hpp"

namespace sketvane::base::json {

// Written "uniform" or "progressive"; read also in capitals and as "normal".
// The unknown-variant message lists every accepted spelling.
template <>
struct Codec<doc::BlurType> {
  static std::string expecting();
  static bool read(const Value& n, doc::BlurType& out, ReadContext& ctx);
  static bool read(const Content& n, doc::BlurType& out, ReadContext& ctx);
  static std::string_view name_of(doc::BlurType t);
  [[nodiscard]] static std::expected<Value, Error> to_value(doc::BlurType t);
  static void write_text(doc::BlurType t, TextWriter& w);
};

template <>
struct Codec<doc::NoiseMode> : EnumCodec<doc::NoiseMode> {};
template <>
struct Codec<doc::DropShadow> : RecordCodec<doc::DropShadow> {};
template <>
struct Codec<doc::InnerShadow> : RecordCodec<doc::InnerShadow> {};
template <>
struct Codec<doc::LayerBlur> : RecordCodec<doc::LayerBlur> {};
template <>
struct Codec<doc::BackgroundBlur> : RecordCodec<doc::BackgroundBlur> {};
template <>
struct Codec<doc::Noise> : RecordCodec<doc::Noise> {};
template <>
struct Codec<doc::Texture> : RecordCodec<doc::Texture> {};
template <>
struct Codec<doc::Glass> : RecordCodec<doc::Glass> {};
template <>
struct Codec<doc::EffectKind> : TaggedCodec<doc::EffectKind> {};
template <>
struct Codec<doc::Effect> : RecordCodec<doc::Effect> {};

extern template struct EnumCodec<doc::NoiseMode>;
extern template struct RecordCodec<doc::DropShadow>;
extern template struct RecordCodec<doc::InnerShadow>;
extern template struct RecordCodec<doc::LayerBlur>;
extern template struct RecordCodec<doc::BackgroundBlur>;
extern template struct RecordCodec<doc::Noise>;
extern template struct RecordCodec<doc::Texture>;
extern template struct RecordCodec<doc::Glass>;
extern template struct TaggedCodec<doc::EffectKind>;
extern template struct RecordCodec<doc::Effect>;

}  // namespace sketvane::base::json
