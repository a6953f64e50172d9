#pragma once

// The JSON form of a paint: one object holding the kind's tag "type" and the
// kind's keys beside "opacity", "visible" and "blend". Every key is always
// written; absent base keys read as 1, true and "normal". No array form.
//
// An image paint's crop transform has the transform form of
// geometry_json.hpp: an array of its six numbers a, b, c, d, e, f.

#include "base/json/typed_codec.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/paint/paint.hpp"
#include "doc/values/geometry_json.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::ScaleMode> : EnumCodec<doc::ScaleMode> {};
template <>
struct Codec<doc::PatternTile> : EnumCodec<doc::PatternTile> {};
template <>
struct Codec<doc::PatternAlign> : EnumCodec<doc::PatternAlign> {};
template <>
struct Codec<doc::SolidPaint> : RecordCodec<doc::SolidPaint> {};
template <>
struct Codec<doc::ImagePaint> : RecordCodec<doc::ImagePaint> {};
template <>
struct Codec<doc::PatternPaint> : RecordCodec<doc::PatternPaint> {};
template <>
struct Codec<doc::PaintKind> : TaggedCodec<doc::PaintKind> {};
template <>
struct Codec<doc::Paint> : RecordCodec<doc::Paint> {};

extern template struct EnumCodec<doc::ScaleMode>;
extern template struct EnumCodec<doc::PatternTile>;
extern template struct EnumCodec<doc::PatternAlign>;
extern template struct RecordCodec<doc::SolidPaint>;
extern template struct RecordCodec<doc::ImagePaint>;
extern template struct RecordCodec<doc::PatternPaint>;
extern template struct TaggedCodec<doc::PaintKind>;
extern template struct RecordCodec<doc::Paint>;

}  // namespace sketvane::base::json
