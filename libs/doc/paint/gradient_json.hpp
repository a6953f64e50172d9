#pragma once

// The JSON forms of gradients, their stops and image filters. Gradients and
// effects hold points (handles, offsets) in the point form of
// geometry_json.hpp.

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/values/geometry_json.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::GradientKind> : EnumCodec<doc::GradientKind> {};
template <>
struct Codec<doc::ColorStop> : RecordCodec<doc::ColorStop> {};
template <>
struct Codec<doc::Gradient> : RecordCodec<doc::Gradient> {};
template <>
struct Codec<doc::ImageFilters> : RecordCodec<doc::ImageFilters> {};

extern template struct EnumCodec<doc::GradientKind>;
extern template struct RecordCodec<doc::ColorStop>;
extern template struct RecordCodec<doc::Gradient>;
extern template struct RecordCodec<doc::ImageFilters>;

}  // namespace sketvane::base::json
