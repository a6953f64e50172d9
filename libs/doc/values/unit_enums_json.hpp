#pragma once

// The JSON forms of the layer's own unit enums: each variant's name as a
// string.

#include "base/json/typed_codec.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::BoolOp> : EnumCodec<doc::BoolOp> {};
template <>
struct Codec<doc::MaskType> : EnumCodec<doc::MaskType> {};
template <>
struct Codec<doc::DevStatus> : EnumCodec<doc::DevStatus> {};

extern template struct EnumCodec<doc::BoolOp>;
extern template struct EnumCodec<doc::MaskType>;
extern template struct EnumCodec<doc::DevStatus>;

}  // namespace sketvane::base::json
