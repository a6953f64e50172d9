#pragma once

// The JSON forms of the geometry values the document's records hold, for the
// change history's values and the document file alike:
//
//   a point      [x, y]: exactly two finite numbers (an object or any other
//                length is refused);
//   a transform  [a, b, c, d, e, f]: exactly six finite numbers.
//
// Command results that show geometry to people write points with null for a
// coordinate that is not finite; that display form is the engine's
// (engine/json/point_json.hpp), never read back.

#include "base/json/typed_codec.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::base::json {

template <>
struct Codec<geom::Point> {
  static std::string expecting();
  static bool read(const Value& n, geom::Point& out, ReadContext& ctx);
  static bool read(const Content& n, geom::Point& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const geom::Point& p);
  static void write_text(const geom::Point& p, TextWriter& w);
};

template <>
struct Codec<geom::Transform> {
  static std::string expecting();
  static bool read(const Value& n, geom::Transform& out, ReadContext& ctx);
  static bool read(const Content& n, geom::Transform& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const geom::Transform& t);
  static void write_text(const geom::Transform& t, TextWriter& w);
};

}  // namespace sketvane::base::json
