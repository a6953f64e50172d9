#pragma once

// JSON form of a layout grid, for the change history's values and the
// document file's text alike. Every key is always written and every key may
// be absent on reading; the colour is read in any colour form.

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/layout/layout.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::GridKind> : EnumCodec<doc::GridKind> {};
template <>
struct Codec<doc::GridAlign> : EnumCodec<doc::GridAlign> {};
template <>
struct Codec<doc::LayoutGrid> : RecordCodec<doc::LayoutGrid> {};

extern template struct EnumCodec<doc::GridKind>;
extern template struct EnumCodec<doc::GridAlign>;
extern template struct RecordCodec<doc::LayoutGrid>;

}  // namespace sketvane::base::json
