#pragma once

// The JSON form of a paint: one object holding the kind's tag "type" and the
// kind's keys beside "opacity", "visible" and "blend". Every key is always
// written; absent base keys read as 1, true and "normal". No array form.
//
// Also the crop transform of an image paint: an array of its six numbers
// a, b, c, d, e, f.

#include <string>

#include "base/json/typed.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/paint/paint.hpp"
#include "geom/transform.hpp"

namespace sketvane::base::json {

template <>
struct Codec<geom::Transform> {
  static std::string expecting() { return "an array of length 6"; }
  template <class N>
  static bool read(const N& n, geom::Transform& out, detail::ReadCtx& ctx) {
    std::array<double, 6> m{};
    if (!Codec<std::array<double, 6>>::read(n, m, ctx)) return false;
    out = geom::Transform{m[0], m[1], m[2], m[3], m[4], m[5]};
    return true;
  }
  static std::expected<Value, Error> to_value(const geom::Transform& t) {
    return Codec<std::array<double, 6>>::to_value({t.a, t.b, t.c, t.d, t.e, t.f});
  }
  static void write_text(const geom::Transform& t, TextWriter& w) {
    Codec<std::array<double, 6>>::write_text({t.a, t.b, t.c, t.d, t.e, t.f}, w);
  }
};

}  // namespace sketvane::base::json

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ScaleMode>) {
  return base::json::enumeration<ScaleMode>("ScaleMode", "fill", "fit", "crop", "tile");
}

constexpr auto json_describe(base::json::Tag<PatternTile>) {
  return base::json::enumeration<PatternTile>("PatternTile", "grid", "horizontalHex", "verticalHex");
}

constexpr auto json_describe(base::json::Tag<PatternAlign>) {
  return base::json::enumeration<PatternAlign>("PatternAlign", "start", "center", "end");
}

constexpr auto json_describe(base::json::Tag<SolidPaint>) {
  namespace j = base::json;
  return j::struct_variant<SolidPaint>("PaintKind::Solid", j::field("color", &SolidPaint::color));
}

constexpr auto json_describe(base::json::Tag<ImagePaint>) {
  namespace j = base::json;
  return j::record<ImagePaint>("ImagePaint", j::field("image", &ImagePaint::image),
                               j::field("scale_mode", &ImagePaint::scale_mode).defaulted(),
                               j::field("scale", &ImagePaint::scale).defaulted(),
                               j::field("rotation", &ImagePaint::rotation).defaulted(),
                               // Written as null when there is no crop.
                               j::field("crop", &ImagePaint::crop),
                               j::field("filters", &ImagePaint::filters).defaulted());
}

constexpr auto json_describe(base::json::Tag<PatternPaint>) {
  namespace j = base::json;
  return j::record<PatternPaint>("PatternPaint", j::field("source", &PatternPaint::source),
                                 j::field("tile", &PatternPaint::tile).defaulted(),
                                 j::field("scale", &PatternPaint::scale).defaulted(),
                                 j::field("spacing", &PatternPaint::spacing).defaulted(),
                                 j::field("align", &PatternPaint::align).defaulted());
}

constexpr auto json_describe(base::json::Tag<PaintKind>) {
  namespace j = base::json;
  return j::internally_tagged<PaintKind>("PaintKind", "type", j::fields<SolidPaint>("solid"),
                                         j::fields<Gradient>("gradient"), j::fields<ImagePaint>("image"),
                                         j::fields<PatternPaint>("pattern"));
}

// The kind is written first; its keys may stand anywhere when read. The
// absent blend is "normal", the default paint's, not the first variant.
constexpr auto json_describe(base::json::Tag<Paint>) {
  namespace j = base::json;
  return j::record<Paint>("Paint", j::flatten(&Paint::kind), j::field("opacity", &Paint::opacity).defaulted(),
                          j::field("visible", &Paint::visible).defaulted(),
                          j::field("blend", &Paint::blend).defaulted());
}

}  // namespace sketvane::doc
