#pragma once

// The JSON form of a named image-filter preset of the document:
// {"name", "filters"}, both required; also read as [name, filters].

#include "base/json/typed.hpp"
#include "doc/tree/document.hpp"
#include "doc/paint/gradient_json.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ImagePreset>) {
  namespace j = base::json;
  return j::record<ImagePreset>("ImagePreset", j::field("name", &ImagePreset::name),
                                j::field("filters", &ImagePreset::filters));
}

}  // namespace sketvane::doc
