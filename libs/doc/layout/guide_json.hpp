#pragma once

// JSON form of a ruler guide, for the change history's values and the
// document file's text alike: {"vertical": bool, "offset": number}, both
// always written and both required, or the array [vertical, offset].

#include "base/json/typed.hpp"
#include "doc/layout/layout.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<Guide>) {
  namespace j = base::json;
  return j::record<Guide>("Guide", j::field("vertical", &Guide::vertical), j::field("offset", &Guide::offset));
}

}  // namespace sketvane::doc
