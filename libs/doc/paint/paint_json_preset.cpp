/*
 * Maps an image preset to its JSON keys and holds the instantiation of its codec.
 */
#include "doc/paint/paint_json_preset.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ImagePreset>) {
  namespace j = base::json;
  // The field order is also the order of the array form.
  return j::record<ImagePreset>("ImagePreset", j::field("name", &ImagePreset::name),
                                j::field("filters", &ImagePreset::filters));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct RecordCodec<doc::ImagePreset>;

}  // namespace sketvane::base::json
