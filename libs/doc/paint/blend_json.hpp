#pragma once

// The JSON form of a blend mode: its name as a string.

#include "base/json/typed_codec.hpp"
#include "doc/paint/blend.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::BlendMode> : EnumCodec<doc::BlendMode> {};
extern template struct EnumCodec<doc::BlendMode>;

}  // namespace sketvane::base::json
