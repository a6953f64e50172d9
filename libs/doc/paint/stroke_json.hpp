#pragma once

// JSON forms of a layer's stroke settings: the stroke enumerations, the
// brush, the width profile and its points, and StrokeProps. One table per
// type serves both the change history's values and the document file's text
// (base::json::to_value / to_text / from_value / from_content / from_text).

#include <string_view>

#include "base/json/typed_codec.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/vector/width_profile.hpp"

namespace sketvane::doc {

// The cap that an imported file's upper-case cap name stands for
// ("ROUND", "TRIANGLE_FILLED", ...); any name not listed is no cap.
StrokeCap stroke_cap_from_rest_name(std::string_view name);

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::StrokeAlign> : EnumCodec<doc::StrokeAlign> {};
template <>
struct Codec<doc::StrokeCap> : EnumCodec<doc::StrokeCap> {};
template <>
struct Codec<doc::StrokeJoin> : EnumCodec<doc::StrokeJoin> {};
template <>
struct Codec<doc::Brush> : RecordCodec<doc::Brush> {};
template <>
struct Codec<doc::WidthPoint> : RecordCodec<doc::WidthPoint> {};
template <>
struct Codec<doc::WidthProfile> : RecordCodec<doc::WidthProfile> {};
template <>
struct Codec<doc::StrokeProps> : RecordCodec<doc::StrokeProps> {};

extern template struct EnumCodec<doc::StrokeAlign>;
extern template struct EnumCodec<doc::StrokeCap>;
extern template struct EnumCodec<doc::StrokeJoin>;
extern template struct RecordCodec<doc::Brush>;
extern template struct RecordCodec<doc::WidthPoint>;
extern template struct RecordCodec<doc::WidthProfile>;
extern template struct RecordCodec<doc::StrokeProps>;

}  // namespace sketvane::base::json
