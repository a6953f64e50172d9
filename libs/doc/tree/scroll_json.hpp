#pragma once

// The JSON forms of a layer's prototype scrolling: the directions it scrolls
// in ("overflow") and how it moves when its parent scrolls
// ("scroll_position"). Each is its variant's name as a string, read also from
// a one-key object whose value is null.

#include "base/json/typed_codec.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Overflow> : EnumCodec<doc::Overflow> {};
template <>
struct Codec<doc::ScrollPosition> : EnumCodec<doc::ScrollPosition> {};

extern template struct EnumCodec<doc::Overflow>;
extern template struct EnumCodec<doc::ScrollPosition>;

}  // namespace sketvane::base::json
