#pragma once

// The JSON forms of gradients, their stops and image filters, and of a point
// ([x, y], two 64-bit floats), which gradients and effects use for handles
// and offsets.

#include <string>

#include "base/json/typed.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/gradient.hpp"
#include "geom/point.hpp"

namespace sketvane::base::json {

// A point is exactly [x, y]; an object or any other length is refused.
template <>
struct Codec<geom::Point> {
  static std::string expecting() { return "a tuple of size 2"; }
  template <class N>
  static bool read(const N& n, geom::Point& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::Array) return detail::fail_type(ctx, n, expecting());
    const auto& elems = n.as_array();
    if (elems.size() < 2) return detail::fail(ctx, n, msg::invalid_length(elems.size(), expecting()));
    if (elems.size() > 2) return detail::fail_surplus(ctx, n, 2);
    geom::Point p;
    if (!Codec<double>::read(elems[0], p.x, ctx) || !Codec<double>::read(elems[1], p.y, ctx)) return false;
    out = p;
    return true;
  }
  static std::expected<Value, Error> to_value(const geom::Point& p) {
    auto x = Codec<double>::to_value(p.x);
    if (!x) return x;
    auto y = Codec<double>::to_value(p.y);
    if (!y) return y;
    return Value(Array{std::move(*x), std::move(*y)});
  }
  static void write_text(const geom::Point& p, TextWriter& w) {
    w.begin_array();
    w.f64(p.x);
    w.f64(p.y);
    w.end_array();
  }
};

}  // namespace sketvane::base::json

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<GradientKind>) {
  return base::json::enumeration<GradientKind>("GradientKind", "linear", "radial", "angular", "diamond");
}

constexpr auto json_describe(base::json::Tag<ColorStop>) {
  namespace j = base::json;
  return j::record<ColorStop>("ColorStop", j::field("position", &ColorStop::position),
                              j::field("color", &ColorStop::color));
}

// Every key required and always written; stops keep their stored order.
constexpr auto json_describe(base::json::Tag<Gradient>) {
  namespace j = base::json;
  return j::record<Gradient>("Gradient", j::field("kind", &Gradient::kind), j::field("stops", &Gradient::stops),
                             j::field("from", &Gradient::from), j::field("to", &Gradient::to),
                             j::field("width", &Gradient::width));
}

// Every adjustment 0 when absent; also read from an array of up to seven.
constexpr auto json_describe(base::json::Tag<ImageFilters>) {
  namespace j = base::json;
  return j::record<ImageFilters>("ImageFilters", j::field("exposure", &ImageFilters::exposure),
                                 j::field("contrast", &ImageFilters::contrast),
                                 j::field("saturation", &ImageFilters::saturation),
                                 j::field("temperature", &ImageFilters::temperature),
                                 j::field("tint", &ImageFilters::tint),
                                 j::field("highlights", &ImageFilters::highlights),
                                 j::field("shadows", &ImageFilters::shadows))
      .with_defaults();
}

}  // namespace sketvane::doc
