#pragma once

// The JSON form of a named image-filter preset of the document:
// {"name", "filters"}, both required; also read as [name, filters].

#include "base/json/typed_codec.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::ImagePreset> : RecordCodec<doc::ImagePreset> {};
extern template struct RecordCodec<doc::ImagePreset>;

}  // namespace sketvane::base::json
