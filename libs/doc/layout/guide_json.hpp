#pragma once

// JSON form of a ruler guide, for the change history's values and the
// document file's text alike: {"vertical": bool, "offset": number}, both
// always written and both required, or the array [vertical, offset].

#include "base/json/typed_codec.hpp"
#include "doc/layout/layout.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Guide> : RecordCodec<doc::Guide> {};

extern template struct RecordCodec<doc::Guide>;

}  // namespace sketvane::base::json
