/*
 * Converts points and transforms between JSON arrays and geometry values. Both read overloads of a
 * codec forward to one template, so a Value and a Content node pass the same checks. A point
 * checks its own length and then hands each coordinate to the double codec. A transform leaves
 * length and number checks to the codec for an array of six doubles and only maps the positions to
 * fields.
 */
#include "doc/values/geometry_json.hpp"

#include <array>

namespace sketvane::base::json {
namespace {

template <class N>
bool read_point(const N& n, geom::Point& out, ReadContext& ctx) {
  if (n.kind() != Kind::Array) return fail_type(ctx, n, Codec<geom::Point>::expecting());
  // A point is a container like any other array: it counts towards the
  // nesting budget.
  DepthGuard g(ctx, &n);
  if (!enter(g, n)) return false;
  const auto& elems = n.as_array();
  // Too few and too many elements fail by different routes: [1] is reported as an invalid length
  // of 1, while [1,2,3] goes to fail_surplus with the 2 elements allowed.
  if (elems.size() < 2) {
    return fail(ctx, n, msg::invalid_length(elems.size(), Codec<geom::Point>::expecting()));
  }
  if (elems.size() > 2) return fail_surplus(ctx, n, 2);
  // Filled locally and copied last, so out keeps its old value if either coordinate is refused.
  geom::Point p;
  if (!Codec<double>::read(elems[0], p.x, ctx)) return false;
  if (!Codec<double>::read(elems[1], p.y, ctx)) return false;
  out = p;
  return true;
}

template <class N>
bool read_transform(const N& n, geom::Transform& out, ReadContext& ctx) {
  std::array<double, 6> m{};
  if (!Codec<std::array<double, 6>>::read(n, m, ctx)) return false;
  out = geom::Transform{m[0], m[1], m[2], m[3], m[4], m[5]};
  return true;
}

}  // namespace

std::string Codec<geom::Point>::expecting() { return "a tuple of size 2"; }

bool Codec<geom::Point>::read(const Value& n, geom::Point& out, ReadContext& ctx) {
  return read_point(n, out, ctx);
}

bool Codec<geom::Point>::read(const Content& n, geom::Point& out, ReadContext& ctx) {
  return read_point(n, out, ctx);
}

std::expected<Value, Error> Codec<geom::Point>::to_value(const geom::Point& p) {
  // The coordinates are converted in order, so when both fail the caller gets the error for x.
  auto x = Codec<double>::to_value(p.x);
  if (!x) return x;
  auto y = Codec<double>::to_value(p.y);
  if (!y) return y;
  return Value(Array{std::move(*x), std::move(*y)});
}

void Codec<geom::Point>::write_text(const geom::Point& p, TextWriter& w) {
  w.begin_array();
  w.f64(p.x);
  w.f64(p.y);
  w.end_array();
}

std::string Codec<geom::Transform>::expecting() { return Codec<std::array<double, 6>>::expecting(); }

bool Codec<geom::Transform>::read(const Value& n, geom::Transform& out, ReadContext& ctx) {
  return read_transform(n, out, ctx);
}

bool Codec<geom::Transform>::read(const Content& n, geom::Transform& out, ReadContext& ctx) {
  return read_transform(n, out, ctx);
}

std::expected<Value, Error> Codec<geom::Transform>::to_value(const geom::Transform& t) {
  // This order must match the m[0] to m[5] order in read_transform, or a transform would not read
  // back as written.
  return Codec<std::array<double, 6>>::to_value({t.a, t.b, t.c, t.d, t.e, t.f});
}

void Codec<geom::Transform>::write_text(const geom::Transform& t, TextWriter& w) {
  Codec<std::array<double, 6>>::write_text({t.a, t.b, t.c, t.d, t.e, t.f}, w);
}

}  // namespace sketvane::base::json
