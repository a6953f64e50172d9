/*
 * Describes a guide's two fields and instantiates its codec; without defaults, a missing key or a
 * short array is an error.
 */
#include "doc/layout/guide_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<Guide>) {
  namespace j = base::json;
  return j::record<Guide>("Guide", j::field("vertical", &Guide::vertical), j::field("offset", &Guide::offset));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct RecordCodec<doc::Guide>;

}  // namespace sketvane::base::json
