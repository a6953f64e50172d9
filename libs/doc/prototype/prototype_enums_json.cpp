/*
 * Gives the two enums their JSON names and instantiates their codecs once, for the files that
 * include the header to link against.
 */
#include "doc/prototype/prototype_enums_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

// The names are listed without their enumerators, so they must follow the enum's declaration
// order.
constexpr auto json_describe(base::json::Tag<OverlayPosition>) {
  return base::json::enumeration<OverlayPosition>("OverlayPosition", "center", "topLeft", "topCenter", "topRight",
                                                  "bottomLeft", "bottomCenter", "bottomRight", "manual");
}

constexpr auto json_describe(base::json::Tag<Direction>) {
  return base::json::enumeration<Direction>("TransitionDirection", "left", "right", "top", "bottom");
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::OverlayPosition>;
template struct EnumCodec<doc::Direction>;

}  // namespace sketvane::base::json
