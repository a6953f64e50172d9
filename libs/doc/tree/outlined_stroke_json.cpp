/*
 * Pairs each JSON key with its struct member; the listing order is also the value order of the
 * array form, so moving a field changes what arrays mean.
 */
#include "doc/tree/outlined_stroke_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<Original>) {
  namespace j = base::json;
  return j::record<Original>("Original", j::field("kind", &Original::kind), j::field("fills", &Original::fills),
                             j::field("strokes", &Original::strokes), j::field("stroke", &Original::stroke));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct RecordCodec<doc::Original>;

}  // namespace sketvane::base::json
