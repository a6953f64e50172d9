/*
 * The names are given without their enumerators and pair with them by position, so adding or
 * moving a value in either enum needs the same change here.
 */
#include "doc/tree/scroll_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<Overflow>) {
  return base::json::enumeration<Overflow>("Overflow", "none", "horizontal", "vertical", "both");
}

constexpr auto json_describe(base::json::Tag<ScrollPosition>) {
  return base::json::enumeration<ScrollPosition>("ScrollPosition", "scrolls", "fixed", "sticky");
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::Overflow>;
template struct EnumCodec<doc::ScrollPosition>;

}  // namespace sketvane::base::json
