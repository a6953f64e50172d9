#pragma once

// The JSON form of an outlined stroke's original: {"kind", "fills",
// "strokes", "stroke"}, every key required, other keys skipped; also the
// array of the four values in that order.

#include "base/json/typed_codec.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "doc/tree/outlined_stroke.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Original> : RecordCodec<doc::Original> {};

extern template struct RecordCodec<doc::Original>;

}  // namespace sketvane::base::json
