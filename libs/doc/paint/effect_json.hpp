#pragma once

// The JSON form of an effect: one object holding the kind's tag "type" and
// the kind's keys, then "visible". Every field of every kind has a default,
// so only "type" is required; the camelCase spellings are read as second
// names and never written. "size_y" is the only key left out (when unset).

#include <array>
#include <string>
#include <string_view>

#include "base/json/typed.hpp"
#include "doc/paint/blend_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/gradient_json.hpp"

namespace sketvane::base::json {

// Written "uniform" or "progressive"; read also in capitals and as "normal".
// The unknown-variant message lists every accepted spelling.
template <>
struct Codec<doc::BlurType> {
  static constexpr std::array<std::string_view, 6> kAccepted{"NORMAL",      "UNIFORM", "normal",
                                                             "uniform",     "PROGRESSIVE", "progressive"};
  static std::string expecting() { return "string or map"; }
  template <class N>
  static bool read(const N& n, doc::BlurType& out, detail::ReadCtx& ctx) {
    // A name only: an index does not stand for one.
    if (n.kind() == Kind::U64) return detail::fail_type(ctx, n, expecting());
    std::size_t index = 0;
    if (!detail::read_unit_name(n, kAccepted.data(), kAccepted.size(), nullptr, 0, index, ctx)) return false;
    out = index < 4 ? doc::BlurType::Uniform : doc::BlurType::Progressive;
    return true;
  }
  static std::string_view name_of(doc::BlurType t) {
    return t == doc::BlurType::Progressive ? "progressive" : "uniform";
  }
  static std::expected<Value, Error> to_value(doc::BlurType t) { return Value(name_of(t)); }
  static void write_text(doc::BlurType t, TextWriter& w) { w.string(name_of(t)); }
};

}  // namespace sketvane::base::json

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<NoiseMode>) {
  return base::json::enumeration<NoiseMode>("NoiseMode", "mono", "duo", "multi");
}

namespace effect_json_detail {

// The two shadow kinds share one form, as do the two blur kinds.
template <class S>
constexpr auto shadow_record() {
  namespace j = base::json;
  return j::record<S>("Shadow", j::field("color", &Shadow::color), j::field("offset", &Shadow::offset),
                      j::field("radius", &Shadow::radius), j::field("spread", &Shadow::spread),
                      j::field("blend", &Shadow::blend), j::field("show_behind", &Shadow::show_behind).alias("showBehind"))
      .with_defaults();
}

template <class B>
constexpr auto blur_record() {
  namespace j = base::json;
  return j::record<B>("Blur", j::field("radius", &Blur::radius),
                      j::field("blur_type", &Blur::blur_type).alias("blurType"),
                      j::field("start_radius", &Blur::start_radius).alias("startRadius"),
                      j::field("start", &Blur::start).alias("startOffset"),
                      j::field("end", &Blur::end).alias("endOffset"))
      .with_defaults();
}

}  // namespace effect_json_detail

constexpr auto json_describe(base::json::Tag<DropShadow>) { return effect_json_detail::shadow_record<DropShadow>(); }
constexpr auto json_describe(base::json::Tag<InnerShadow>) { return effect_json_detail::shadow_record<InnerShadow>(); }
constexpr auto json_describe(base::json::Tag<LayerBlur>) { return effect_json_detail::blur_record<LayerBlur>(); }
constexpr auto json_describe(base::json::Tag<BackgroundBlur>) {
  return effect_json_detail::blur_record<BackgroundBlur>();
}

constexpr auto json_describe(base::json::Tag<Noise>) {
  namespace j = base::json;
  return j::record<Noise>("Noise", j::field("mode", &Noise::mode), j::field("size", &Noise::size),
                          j::field("size_y", &Noise::size_y).alias("sizeY").omit_if_none(),
                          j::field("density", &Noise::density), j::field("color", &Noise::color),
                          j::field("secondary", &Noise::secondary), j::field("opacity", &Noise::opacity),
                          j::field("blend", &Noise::blend))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Texture>) {
  namespace j = base::json;
  return j::record<Texture>("Texture", j::field("size", &Texture::size),
                            j::field("size_y", &Texture::size_y).alias("sizeY").omit_if_none(),
                            j::field("radius", &Texture::radius),
                            j::field("clip_to_shape", &Texture::clip_to_shape).alias("clipToShape"))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Glass>) {
  namespace j = base::json;
  return j::record<Glass>("Glass", j::field("light_angle", &Glass::light_angle).alias("lightAngle"),
                          j::field("light_intensity", &Glass::light_intensity).alias("lightIntensity"),
                          j::field("refraction", &Glass::refraction), j::field("depth", &Glass::depth),
                          j::field("dispersion", &Glass::dispersion), j::field("frost", &Glass::frost),
                          j::field("splay", &Glass::splay))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<EffectKind>) {
  namespace j = base::json;
  return j::internally_tagged<EffectKind>("EffectKind", "type", j::fields<DropShadow>("dropShadow"),
                                          j::fields<InnerShadow>("innerShadow"), j::fields<LayerBlur>("layerBlur"),
                                          j::fields<BackgroundBlur>("backgroundBlur"), j::fields<Noise>("noise"),
                                          j::fields<Texture>("texture"), j::fields<Glass>("glass"));
}

constexpr auto json_describe(base::json::Tag<Effect>) {
  namespace j = base::json;
  return j::record<Effect>("Effect", j::flatten(&Effect::kind), j::field("visible", &Effect::visible).defaulted());
}

}  // namespace sketvane::doc
