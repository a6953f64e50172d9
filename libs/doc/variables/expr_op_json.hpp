#pragma once

// The JSON form of an expression operator (an operator expression's "op"):
// its name as a string.

#include "base/json/typed_codec.hpp"
#include "doc/variables/expr.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::ExprOp> : EnumCodec<doc::ExprOp> {};

extern template struct EnumCodec<doc::ExprOp>;

}  // namespace sketvane::base::json
