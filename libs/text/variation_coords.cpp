/*
 * Turns a text style into a position on a variable font's axes, in two steps. The first starts
 * from the axis defaults, overlays either a named instance or hints read from the style name, then
 * applies explicit settings and bounds the result. The second has HarfBuzz normalise those values,
 * which must still be in the order of the face's axes. Results at the default position share one
 * empty list.
 */
#include "text/variation_coords.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "text/font_database.hpp"

namespace sketvane::text {

std::vector<double> variation_coords(const FontFace& face, const doc::TextStyle& style) {
  std::vector<double> values;
  values.reserve(face.axes.size());
  for (const auto& axis : face.axes) values.push_back(axis.default_);
  if (auto inst = named_instance(face, style.font_style)) {
    for (std::size_t i = 0; i < values.size() && i < inst->coords.size(); ++i) values[i] = inst->coords[i];
  } else {
    // When the face already carries the requested style name, its default weight is left alone.
    bool same = normalize_font_name(face.style) == normalize_font_name(style.font_style);
    bool wants_italic =
        base::utf8::to_lower(style.font_style).find("italic") != std::string::npos && !face.italic;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto& tag = face.axes[i].tag;
      if (tag.size() != 4) continue;
      if (tag == "wght" && !same) values[i] = doc::font_weight_from_name(style.font_style);
      if (tag == "ital" && wants_italic) values[i] = 1;
      // A forward lean is negative on the slnt axis, so the minimum is the strongest one.
      if (tag == "slnt" && wants_italic) values[i] = face.axes[i].min;
      if (tag == "opsz" && std::isfinite(style.font_size)) values[i] = style.font_size;
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto& axis = face.axes[i];
    if (auto it = style.variations.find(axis.tag); it != style.variations.end()) values[i] = it->second;
    // Explicit settings pass through the same bounds: 1200 on an axis of 100 to 900 becomes 900,
    // and NaN becomes the default.
    values[i] = std::isfinite(values[i]) ? std::clamp(values[i], axis.min, axis.max) : axis.default_;
  }
  return values;
}

const VariationCoords& default_coords() {
  static const VariationCoords empty = std::make_shared<const std::vector<int>>();
  return empty;
}

VariationCoords normalized_coords(const FontFace& face, const std::vector<double>& values) {
  if (values.empty() || !face.shaper_data()) return default_coords();
  unsigned count = hb_ot_var_get_axis_count(face.shaper_data());
  // The face's own axis list skips records it rejected; it lines up with the
  // font's table only when nothing was skipped.
  if (count != values.size()) return default_coords();
  std::vector<float> design(values.begin(), values.end());
  std::vector<int> normalized(count, 0);
  hb_ot_var_normalize_coords(face.shaper_data(), count, design.data(), normalized.data());
  // All zeros mean the default position, so the shared empty list replaces them.
  if (std::all_of(normalized.begin(), normalized.end(), [](int v) { return v == 0; })) return default_coords();
  return std::make_shared<const std::vector<int>>(std::move(normalized));
}

}  // namespace sketvane::text
