#pragma once

// JSON forms of a layer's stroke settings: the stroke enumerations, the
// brush, the width profile and its points, and StrokeProps. One table per
// type serves both the change history's values and the document file's text
// (base::json::to_value / to_text / from_value / from_content / from_text).

#include <string_view>

#include "base/json/typed.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/vector/width_profile.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<StrokeAlign>) {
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
  return j::record<Brush>("Brush", j::field("preset", &Brush::preset), j::field("spacing", &Brush::spacing),
                          j::field("size_jitter", &Brush::size_jitter),
                          j::field("rotation_jitter", &Brush::rotation_jitter),
                          j::field("scatter", &Brush::scatter), j::field("seed", &Brush::seed))
      .with_defaults();
}

// "t" and "scale" required; "bias" left out at 0 (and -0).
constexpr auto json_describe(base::json::Tag<WidthPoint>) {
  namespace j = base::json;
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
  return j::record<StrokeProps>(
             "StrokeProps", j::field("weight", &StrokeProps::weight), j::field("align", &StrokeProps::align),
             j::field("sides", &StrokeProps::sides), j::field("cap_start", &StrokeProps::cap_start),
             j::field("cap_end", &StrokeProps::cap_end), j::field("join", &StrokeProps::join),
             j::field("miter_limit", &StrokeProps::miter_limit), j::field("dashes", &StrokeProps::dashes),
             j::field("width_profile", &StrokeProps::width_profile).omit_if_none(),
             j::field("brush", &StrokeProps::brush).omit_if_none())
      .with_defaults();
}

// The cap that an imported file's upper-case cap name stands for
// ("ROUND", "TRIANGLE_FILLED", ...); any name not listed is no cap.
StrokeCap stroke_cap_from_rest_name(std::string_view name);

}  // namespace sketvane::doc
