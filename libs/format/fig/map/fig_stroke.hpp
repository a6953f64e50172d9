#pragma once

// A layer's stroke settings, corner radii, resizing constraints and, for
// frame-like layers, whether it clips its content, in the REST form.

#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// [position, width, offset] of one variable width point; none unless its
// first "ascent", "descent" and "position" are finite numbers.
std::optional<base::json::Value> width_point_from_fields(const FigValue& point);

// 2·asin(1 / limit) in degrees, for a finite limit above 1.
std::optional<double> miter_angle_from_limit(double limit);

bool is_frame_like(std::string_view type);

// A .fig stroke cap name in the REST form: the two arrows renamed, every
// other name unchanged.
std::string_view rest_stroke_cap(std::string_view cap);

void map_fig_stroke_and_corners(base::json::Object& layer, FigStack stack, std::string_view type);

}  // namespace sketvane::format
