/*
 * Describes the image record's three fields to the JSON layer and instantiates its codec here, to
 * match the extern template declaration in the header.
 */
#include "doc/values/image_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ImageValueRecord>) {
  namespace j = base::json;
  // The order of the fields is also their order in written text and in the array form.
  return j::record<ImageValueRecord>("ImageValue", j::field("width", &ImageValueRecord::width),
                                     j::field("height", &ImageValueRecord::height),
                                     j::field("bytes", &ImageValueRecord::bytes));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct RecordCodec<doc::ImageValueRecord>;

}  // namespace sketvane::base::json
