#pragma once

// The JSON form of a component property definition: internally tagged by
// "type" ("boolean", "text", "instanceSwap", "variant", "slot") with the
// kind's keys beside it. Every "default" and a variant's "options" are
// required; "preferred" is empty when absent, and an instance swap leaves it
// out when empty while a slot always writes it.

#include "base/json/typed_codec.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::BooleanProp> : RecordCodec<doc::BooleanProp> {};
template <>
struct Codec<doc::TextProp> : RecordCodec<doc::TextProp> {};
template <>
struct Codec<doc::InstanceSwapProp> : RecordCodec<doc::InstanceSwapProp> {};
template <>
struct Codec<doc::VariantProp> : RecordCodec<doc::VariantProp> {};
template <>
struct Codec<doc::SlotProp> : RecordCodec<doc::SlotProp> {};
template <>
struct Codec<doc::PropDef> : TaggedCodec<doc::PropDef> {};

extern template struct RecordCodec<doc::BooleanProp>;
extern template struct RecordCodec<doc::TextProp>;
extern template struct RecordCodec<doc::InstanceSwapProp>;
extern template struct RecordCodec<doc::VariantProp>;
extern template struct RecordCodec<doc::SlotProp>;
extern template struct TaggedCodec<doc::PropDef>;

}  // namespace sketvane::base::json
