#pragma once

// JSON forms of a vector layer's network: vertices, segments, regions and
// their enumerations. One table per type serves both the change history's
// values and the document file's text (base::json::to_value / to_text /
// from_value / from_content / from_text).

#include <string>

#include "base/json/typed.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

namespace json_forms {

// A segment's tangent handle: the array [x, y] of exactly two numbers.
struct Tangent {
  static std::string expecting() { return "a tuple of size 2"; }
  template <class N>
  static bool read(const N& n, geom::Point& out, base::json::detail::ReadCtx& ctx) {
    namespace d = base::json::detail;
    if (n.kind() != base::json::Kind::Array) return d::fail_type(ctx, n, expecting());
    d::DepthGuard g(ctx, &n);
    if (!d::enter(g, n)) return false;
    const auto& elems = n.as_array();
    if (elems.size() < 2) return d::fail(ctx, n, base::json::msg::invalid_length(elems.size(), expecting()));
    if (elems.size() > 2) return d::fail_surplus(ctx, n, 2);
    geom::Point p;
    if (!base::json::Codec<double>::read(elems[0], p.x, ctx)) return false;
    if (!base::json::Codec<double>::read(elems[1], p.y, ctx)) return false;
    out = p;
    return true;
  }
  static std::expected<base::json::Value, base::json::Error> to_value(const geom::Point& p) {
    auto x = base::json::Value::from_f64(p.x);
    if (!x) return x;
    auto y = base::json::Value::from_f64(p.y);
    if (!y) return y;
    return base::json::Value(base::json::Array{std::move(*x), std::move(*y)});
  }
  static void write_text(const geom::Point& p, base::json::TextWriter& w) {
    w.begin_array();
    w.f64(p.x);
    w.f64(p.y);
    w.end_array();
  }
};

}  // namespace json_forms

constexpr auto json_describe(base::json::Tag<HandleMirror>) {
  return base::json::enumeration<HandleMirror>("HandleMirroring", "none", "angle", "angleAndLength");
}
constexpr auto json_describe(base::json::Tag<Winding>) {
  return base::json::enumeration<Winding>("WindingRule", "nonZero", "evenOdd");
}

// "x" and "y" required. "mirror", "cap" and "join" are left out when unset
// and read null as unset, so "mirror": "none" stays a setting of its own.
constexpr auto json_describe(base::json::Tag<Vertex>) {
  namespace j = base::json;
  return j::record<Vertex>("Vertex", j::field("x", &Vertex::x), j::field("y", &Vertex::y),
                           j::field("radius", &Vertex::radius).defaulted(),
                           j::field("mirror", &Vertex::mirror).defaulted().omit_if_none(),
                           j::field("cap", &Vertex::cap).defaulted().omit_if_none(),
                           j::field("join", &Vertex::join).defaulted().omit_if_none());
}

constexpr auto json_describe(base::json::Tag<Segment>) {
  namespace j = base::json;
  return j::record<Segment>("Segment", j::field("a", &Segment::a), j::field("b", &Segment::b),
                            j::field("ta", &Segment::ta).defaulted().with_codec<json_forms::Tangent>(),
                            j::field("tb", &Segment::tb).defaulted().with_codec<json_forms::Tangent>());
}

constexpr auto json_describe(base::json::Tag<Region>) {
  namespace j = base::json;
  return j::record<Region>("Region", j::field("loops", &Region::loops),
                           j::field("winding", &Region::winding).defaulted());
}

// Indices are kept as given; the network's own normalisation repairs them.
constexpr auto json_describe(base::json::Tag<VectorNetwork>) {
  namespace j = base::json;
  return j::record<VectorNetwork>("VectorNetwork", j::field("vertices", &VectorNetwork::vertices),
                                  j::field("segments", &VectorNetwork::segments),
                                  j::field("regions", &VectorNetwork::regions).defaulted());
}

}  // namespace sketvane::doc
