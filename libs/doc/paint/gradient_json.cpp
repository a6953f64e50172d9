/*
 * Describes the gradient types and image filters to the JSON codecs: key names, their order and
 * whether keys may be absent. The codecs are then instantiated at the end, after the descriptions
 * they depend on.
 */
#include "doc/paint/gradient_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<GradientKind>) {
  // Names pair with enumerators by position, so keep them in GradientKind's order.
  return base::json::enumeration<GradientKind>("GradientKind", "linear", "radial", "angular", "diamond");
}

constexpr auto json_describe(base::json::Tag<ColorStop>) {
  namespace j = base::json;
  // Without with_defaults(), both keys are required.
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
  // The array form goes by position, so this order is part of the format: [0, 0.2] sets contrast
  // to 0.2.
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

namespace sketvane::base::json {

// The header declares these extern, so each needs its one definition here or users fail to link.
template struct EnumCodec<doc::GradientKind>;
template struct RecordCodec<doc::ColorStop>;
template struct RecordCodec<doc::Gradient>;
template struct RecordCodec<doc::ImageFilters>;

}  // namespace sketvane::base::json
