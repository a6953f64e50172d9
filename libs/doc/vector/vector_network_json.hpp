#pragma once

// JSON forms of a vector layer's network: vertices, segments, regions and
// their enumerations. One table per type serves both the change history's
// values and the document file's text (base::json::to_value / to_text /
// from_value / from_content / from_text). A segment's tangent handles have
// the point form of geometry_json.hpp.

#include "base/json/typed_codec.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/values/geometry_json.hpp"
#include "doc/vector/vector_network.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::HandleMirror> : EnumCodec<doc::HandleMirror> {};
template <>
struct Codec<doc::Winding> : EnumCodec<doc::Winding> {};
template <>
struct Codec<doc::Vertex> : RecordCodec<doc::Vertex> {};
template <>
struct Codec<doc::Segment> : RecordCodec<doc::Segment> {};
template <>
struct Codec<doc::Region> : RecordCodec<doc::Region> {};
template <>
struct Codec<doc::VectorNetwork> : RecordCodec<doc::VectorNetwork> {};

extern template struct EnumCodec<doc::HandleMirror>;
extern template struct EnumCodec<doc::Winding>;
extern template struct RecordCodec<doc::Vertex>;
extern template struct RecordCodec<doc::Segment>;
extern template struct RecordCodec<doc::Region>;
extern template struct RecordCodec<doc::VectorNetwork>;

}  // namespace sketvane::base::json
