/*
 * Defines the JSON form of layer effects. Blur types have a hand-written codec that accepts
 * several spellings; the other types are described by constexpr json_describe functions that pair
 * keys with member pointers. The descriptions build on each other, from the settings of one kind
 * through the tagged variant to the whole effect, and the explicit instantiations at the end turn
 * them into codecs. Those instantiations have to stay below the descriptions they use.
 */
#include "doc/paint/effect_json.hpp"

#include <array>

#include "base/json/typed.hpp"

namespace sketvane::base::json {
namespace {

// The position carries the meaning: the first four names stand for uniform and the last two for
// progressive. A name added here has to go into the right group, and the limit in read_blur_type
// has to move with it.
constexpr std::array<std::string_view, 6> kBlurTypeNames{"NORMAL",  "UNIFORM",     "normal",
                                                         "uniform", "PROGRESSIVE", "progressive"};

// One body for both input forms, so Value and Content accept the same spellings. The output is
// assigned only after the name has been recognised, so a failed read leaves it as it was.
template <class N>
bool read_blur_type(const N& n, doc::BlurType& out, ReadContext& ctx) {
  // A name only: an index does not stand for one.
  if (n.kind() == Kind::U64) return fail_type(ctx, n, Codec<doc::BlurType>::expecting());
  std::size_t index = 0;
  if (!read_unit_name(n, kBlurTypeNames.data(), kBlurTypeNames.size(), nullptr, 0, index, ctx)) return false;
  // For example "normal" is at position 2 and gives Uniform, while "PROGRESSIVE" is at 4 and gives
  // Progressive.
  out = index < 4 ? doc::BlurType::Uniform : doc::BlurType::Progressive;
  return true;
}

}  // namespace

// Also the text that read_blur_type passes to fail_type when it meets a number.
std::string Codec<doc::BlurType>::expecting() { return "string or map"; }

bool Codec<doc::BlurType>::read(const Value& n, doc::BlurType& out, ReadContext& ctx) {
  return read_blur_type(n, out, ctx);
}

bool Codec<doc::BlurType>::read(const Content& n, doc::BlurType& out, ReadContext& ctx) {
  return read_blur_type(n, out, ctx);
}

// Only the two lower-case names are written, so an input of "NORMAL" is read as Uniform and comes
// back as "uniform". The view refers to a string literal and therefore stays valid.
std::string_view Codec<doc::BlurType>::name_of(doc::BlurType t) {
  return t == doc::BlurType::Progressive ? "progressive" : "uniform";
}

// The error side is never filled here, because name_of has a string for every value.
std::expected<Value, Error> Codec<doc::BlurType>::to_value(doc::BlurType t) { return Value(name_of(t)); }

void Codec<doc::BlurType>::write_text(doc::BlurType t, TextWriter& w) { w.string(name_of(t)); }

}  // namespace sketvane::base::json

namespace sketvane::doc {

// The names are listed without their enumerators, so their order must follow the declaration Mono,
// Duo, Multi. The function lives in sketvane::doc so that argument-dependent lookup finds it
// through the type inside Tag.
constexpr auto json_describe(base::json::Tag<NoiseMode>) {
  return base::json::enumeration<NoiseMode>("NoiseMode", "mono", "duo", "multi");
}

namespace {

// The two shadow kinds share one form, as do the two blur kinds.
template <class S>
constexpr auto shadow_record() {
  namespace j = base::json;
  // The pointers are to members of the base Shadow; they convert to pointers into S because each
  // shadow kind derives from it. The kinds add no members of their own, so this list is complete
  // for both.
  return j::record<S>("Shadow", j::field("color", &Shadow::color), j::field("offset", &Shadow::offset),
                      j::field("radius", &Shadow::radius), j::field("spread", &Shadow::spread),
                      j::field("blend", &Shadow::blend), j::field("show_behind", &Shadow::show_behind).alias("showBehind"))
      .with_defaults();
}

template <class B>
constexpr auto blur_record() {
  namespace j = base::json;
  // The aliases of the two points are startOffset and endOffset, not camel-case copies of their
  // field names.
  return j::record<B>("Blur", j::field("radius", &Blur::radius),
                      j::field("blur_type", &Blur::blur_type).alias("blurType"),
                      j::field("start_radius", &Blur::start_radius).alias("startRadius"),
                      j::field("start", &Blur::start).alias("startOffset"),
                      j::field("end", &Blur::end).alias("endOffset"))
      .with_defaults();
}

}  // namespace

// Both shadow kinds carry the record name "Shadow"; what tells them apart in the data is the tag
// given in the EffectKind description.
constexpr auto json_describe(base::json::Tag<DropShadow>) { return shadow_record<DropShadow>(); }
constexpr auto json_describe(base::json::Tag<InnerShadow>) { return shadow_record<InnerShadow>(); }
constexpr auto json_describe(base::json::Tag<LayerBlur>) { return blur_record<LayerBlur>(); }
constexpr auto json_describe(base::json::Tag<BackgroundBlur>) {
  return blur_record<BackgroundBlur>();
}

constexpr auto json_describe(base::json::Tag<Noise>) {
  namespace j = base::json;
  // An absent size_y means that size applies to both directions, so the key is left out when there
  // is no value.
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
  // Describes keys and members only; the ranges that Glass::sanitized applies are not part of it.
  return j::record<Glass>("Glass", j::field("light_angle", &Glass::light_angle).alias("lightAngle"),
                          j::field("light_intensity", &Glass::light_intensity).alias("lightIntensity"),
                          j::field("refraction", &Glass::refraction), j::field("depth", &Glass::depth),
                          j::field("dispersion", &Glass::dispersion), j::field("frost", &Glass::frost),
                          j::field("splay", &Glass::splay))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<EffectKind>) {
  namespace j = base::json;
  // Has one entry for each alternative of the variant. A new effect kind needs an entry here, a
  // description above and an instantiation below.
  return j::internally_tagged<EffectKind>("EffectKind", "type", j::fields<DropShadow>("dropShadow"),
                                          j::fields<InnerShadow>("innerShadow"), j::fields<LayerBlur>("layerBlur"),
                                          j::fields<BackgroundBlur>("backgroundBlur"), j::fields<Noise>("noise"),
                                          j::fields<Texture>("texture"), j::fields<Glass>("glass"));
}

constexpr auto json_describe(base::json::Tag<Effect>) {
  namespace j = base::json;
  // The keys of the kind lie beside visible in one object, as in {"type": "noise", "size": 0.5,
  // "visible": false}. No kind may therefore have a field named "type" or "visible".
  return j::record<Effect>("Effect", j::flatten(&Effect::kind), j::field("visible", &Effect::visible).defaulted());
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// A function with a deduced return type can be used only after its body has been seen, which is
// why these lines follow all the descriptions.
template struct EnumCodec<doc::NoiseMode>;
template struct RecordCodec<doc::DropShadow>;
template struct RecordCodec<doc::InnerShadow>;
template struct RecordCodec<doc::LayerBlur>;
template struct RecordCodec<doc::BackgroundBlur>;
template struct RecordCodec<doc::Noise>;
template struct RecordCodec<doc::Texture>;
template struct RecordCodec<doc::Glass>;
// The variant uses TaggedCodec because its description is a set of tagged alternatives and not a
// single record.
template struct TaggedCodec<doc::EffectKind>;
template struct RecordCodec<doc::Effect>;

}  // namespace sketvane::base::json
