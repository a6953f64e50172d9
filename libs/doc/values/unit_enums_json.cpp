/*
 * Names the variants of three enumerations for JSON and then instantiates their codecs, in that
 * order, so the json_describe overloads are already declared when the codecs are built.
 */
#include "doc/values/unit_enums_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<BoolOp>) {
  return base::json::enumeration<BoolOp>("BoolOp", "union", "subtract", "intersect", "exclude");
}

constexpr auto json_describe(base::json::Tag<MaskType>) {
  return base::json::enumeration<MaskType>("MaskType", "alpha", "vector", "luminance");
}

constexpr auto json_describe(base::json::Tag<DevStatus>) {
  return base::json::enumeration<DevStatus>("DevStatus", "none", "readyForDev", "completed");
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// Supplies the definitions that the header's extern template declarations keep other files from
// instantiating themselves.
template struct EnumCodec<doc::BoolOp>;
template struct EnumCodec<doc::MaskType>;
template struct EnumCodec<doc::DevStatus>;

}  // namespace sketvane::base::json
