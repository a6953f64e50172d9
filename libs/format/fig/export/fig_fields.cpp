#include "format/fig/export/fig_fields.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace sketvane::format {

FigValue fig_color(const doc::Color& color) {
  FigValue v = FigValue::object();
  v.add("r", FigValue::number(color.r));
  v.add("g", FigValue::number(color.g));
  v.add("b", FigValue::number(color.b));
  v.add("a", FigValue::number(color.a));
  return v;
}

std::string_view fig_blend_mode_name(doc::BlendMode mode) {
  // The document's modes in their order map one to one onto the format's.
  static constexpr std::array<std::string_view, doc::kBlendModeCount> kNames = {
      "PASS_THROUGH", "NORMAL",       "DARKEN",      "MULTIPLY", "LINEAR_BURN", "COLOR_BURN", "LIGHTEN",
      "SCREEN",       "LINEAR_DODGE", "COLOR_DODGE", "OVERLAY",  "SOFT_LIGHT",  "HARD_LIGHT", "DIFFERENCE",
      "EXCLUSION",    "HUE",          "SATURATION",  "COLOR",    "LUMINOSITY",
  };
  const auto index = static_cast<std::size_t>(mode);
  return index < kNames.size() ? kNames[index] : "NORMAL";
}

FigValue fig_matrix(const geom::Transform& t) {
  FigValue v = FigValue::object();
  v.add("m00", FigValue::number(t.a));
  v.add("m01", FigValue::number(t.c));
  v.add("m02", FigValue::number(t.e));
  v.add("m10", FigValue::number(t.b));
  v.add("m11", FigValue::number(t.d));
  v.add("m12", FigValue::number(t.f));
  return v;
}

FigValue fig_str(std::string_view text) { return FigValue::text(std::string(text)); }

FigObject canvas_default_fields() {
  return {
      {"visible", FigValue::boolean(true)},
      {"opacity", FigValue::number(1.0)},
      {"transform", fig_matrix(geom::Transform::identity())},
      {"strokeWeight", FigValue::number(0.0)},
      {"strokeAlign", FigValue::enumeration("CENTER")},
      {"strokeJoin", FigValue::enumeration("BEVEL")},
  };
}

}  // namespace sketvane::format
