/*
 * Describes each kind of component property to the JSON layer, then joins them into one PropDef
 * told apart by its "type" key. The per-kind descriptions supply the fields, and the PropDef
 * description supplies the tag names. The codecs are instantiated at the end, once every
 * description is defined.
 */
#include "doc/values/prop_def_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<BooleanProp>) {
  namespace j = base::json;
  return j::struct_variant<BooleanProp>("PropDef::Boolean", j::field("default", &BooleanProp::default_value));
}

constexpr auto json_describe(base::json::Tag<TextProp>) {
  namespace j = base::json;
  return j::struct_variant<TextProp>("PropDef::Text", j::field("default", &TextProp::default_value));
}

constexpr auto json_describe(base::json::Tag<InstanceSwapProp>) {
  namespace j = base::json;
  using P = InstanceSwapProp;
  return j::struct_variant<P>("PropDef::InstanceSwap", j::field("default", &P::default_value),
                              j::field("preferred", &P::preferred).defaulted().omit_if_empty());
}

constexpr auto json_describe(base::json::Tag<VariantProp>) {
  namespace j = base::json;
  // Field order sets the array form, so options comes before default there too.
  return j::struct_variant<VariantProp>("PropDef::Variant", j::field("options", &VariantProp::options),
                                        j::field("default", &VariantProp::default_value));
}

constexpr auto json_describe(base::json::Tag<SlotProp>) {
  namespace j = base::json;
  return j::struct_variant<SlotProp>("PropDef::Slot", j::field("preferred", &SlotProp::preferred).defaulted());
}

constexpr auto json_describe(base::json::Tag<PropDef>) {
  namespace j = base::json;
  // The order matters beyond the written names: buffered content may give a kind by position,
  // counted from 0, so 3 means variant. Inserting a kind in the middle would change what such
  // numbers mean.
  return j::internally_tagged<PropDef>("PropDef", "type", j::fields<BooleanProp>("boolean"),
                                       j::fields<TextProp>("text"), j::fields<InstanceSwapProp>("instanceSwap"),
                                       j::fields<VariantProp>("variant"), j::fields<SlotProp>("slot"));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// The header declares these as extern templates, so each one needs its definition here; leaving
// one out can break linking for code that uses that codec.
template struct RecordCodec<doc::BooleanProp>;
template struct RecordCodec<doc::TextProp>;
template struct RecordCodec<doc::InstanceSwapProp>;
template struct RecordCodec<doc::VariantProp>;
template struct RecordCodec<doc::SlotProp>;
template struct TaggedCodec<doc::PropDef>;

}  // namespace sketvane::base::json
