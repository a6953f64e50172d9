#pragma once

// The JSON forms of the prototype's unit enums: where an overlay opens (the
// open-overlay action's "position") and the direction of a directional
// transition ("direction"). Each is its variant's name as a string.

#include "base/json/typed_codec.hpp"
#include "doc/prototype/prototype.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::OverlayPosition> : EnumCodec<doc::OverlayPosition> {};
template <>
struct Codec<doc::Direction> : EnumCodec<doc::Direction> {};

extern template struct EnumCodec<doc::OverlayPosition>;
extern template struct EnumCodec<doc::Direction>;

}  // namespace sketvane::base::json
