/*
 * Describes the stroke types to the JSON layer and maps imported cap names to StrokeCap. Each
 * json_describe overload is a compile-time table of names and member pointers, found through its
 * Tag argument. The codec instantiations at the end turn these tables into the code that the
 * header promises to other translation units. The tables fix the stored format, so renaming or
 * reordering an entry changes what is written and what can be read back.
 */
#include "doc/paint/stroke_json.hpp"

#include <array>
#include <utility>

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<StrokeAlign>) {
  // Names are matched to enumerators by position, so they must follow the order of the enum:
  // "center" is second because Center is. A new enumerator needs its name at the same place.
  return base::json::enumeration<StrokeAlign>("StrokeAlign", "inside", "center", "outside");
}
constexpr auto json_describe(base::json::Tag<StrokeCap>) {
  return base::json::enumeration<StrokeCap>("StrokeCap", "none", "round", "square", "lineArrow",
                                            "triangleArrow", "reversedTriangle", "circleFilled",
                                            "diamondFilled");
}
constexpr auto json_describe(base::json::Tag<StrokeJoin>) {
  return base::json::enumeration<StrokeJoin>("StrokeJoin", "miter", "bevel", "round");
}

// All six keys always written; all may be absent on reading.
constexpr auto json_describe(base::json::Tag<Brush>) {
  namespace j = base::json;
  // The order of the fields is the order of the keys in the file's text. Missing keys take the
  // member initialisers of Brush, so an absent spacing reads as 1.5.
  return j::record<Brush>("Brush", j::field("preset", &Brush::preset), j::field("spacing", &Brush::spacing),
                          j::field("size_jitter", &Brush::size_jitter),
                          j::field("rotation_jitter", &Brush::rotation_jitter),
                          j::field("scatter", &Brush::scatter), j::field("seed", &Brush::seed))
      .with_defaults();
}

// "t" and "scale" required; "bias" left out at 0 (and -0).
constexpr auto json_describe(base::json::Tag<WidthPoint>) {
  namespace j = base::json;
  // There is no with_defaults here, so leaving out "t" or "scale" is an error, while a missing
  // "bias" reads as 0.
  return j::record<WidthPoint>("WidthPoint", j::field("t", &WidthPoint::t), j::field("scale", &WidthPoint::scale),
                               j::field("bias", &WidthPoint::bias).defaulted().omit_if_default());
}

constexpr auto json_describe(base::json::Tag<WidthProfile>) {
  namespace j = base::json;
  return j::record<WidthProfile>("WidthProfile", j::field("points", &WidthProfile::points)).with_defaults();
}

// "sides" is always written, null when there are no per-side weights;
// "width_profile" and "brush" are left out when unset and read null as unset.
constexpr auto json_describe(base::json::Tag<StrokeProps>) {
  namespace j = base::json;
  // Field order matters for reading as well, since a record may come as an array: [2] is a stroke
  // of weight 2 with defaults for the rest. Insert a field in the middle and the later positions
  // shift.
  return j::record<StrokeProps>(
             "StrokeProps", j::field("weight", &StrokeProps::weight), j::field("align", &StrokeProps::align),
             j::field("sides", &StrokeProps::sides), j::field("cap_start", &StrokeProps::cap_start),
             j::field("cap_end", &StrokeProps::cap_end), j::field("join", &StrokeProps::join),
             j::field("miter_limit", &StrokeProps::miter_limit), j::field("dashes", &StrokeProps::dashes),
             j::field("width_profile", &StrokeProps::width_profile).omit_if_none(),
             j::field("brush", &StrokeProps::brush).omit_if_none())
      .with_defaults();
}

StrokeCap stroke_cap_from_rest_name(std::string_view name) {
  // The size is written out, so it has to grow with the list; an eighth entry does not compile
  // until it does.
  static constexpr std::array<std::pair<std::string_view, StrokeCap>, 7> kNames{{
      {"ROUND", StrokeCap::Round},
      {"SQUARE", StrokeCap::Square},
      {"LINE_ARROW", StrokeCap::LineArrow},
      {"TRIANGLE_ARROW", StrokeCap::TriangleArrow},
      // Both spellings mean the filled triangle; nothing maps to the reversed one.
      {"TRIANGLE_FILLED", StrokeCap::TriangleArrow},
      {"CIRCLE_FILLED", StrokeCap::CircleFilled},
      {"DIAMOND_FILLED", StrokeCap::DiamondFilled},
  }};
  // The comparison is exact and case-sensitive: "ROUND" gives Round, but "round" runs through the
  // list and ends as None.
  for (const auto& [text, cap] : kNames) {
    if (text == name) return cap;
  }
  return StrokeCap::None;
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// The header declares these same seven as extern templates, so files that include it do not
// instantiate them implicitly and link against the ones here. A codec added there needs its line
// here, or its users fail to link.
template struct EnumCodec<doc::StrokeAlign>;
template struct EnumCodec<doc::StrokeCap>;
template struct EnumCodec<doc::StrokeJoin>;
template struct RecordCodec<doc::Brush>;
template struct RecordCodec<doc::WidthPoint>;
template struct RecordCodec<doc::WidthProfile>;
template struct RecordCodec<doc::StrokeProps>;

}  // namespace sketvane::base::json
