#pragma once

// The stroke style block under "Advanced stroke": dashes, the width
// profile and its flip, the brush and its settings, the join with its
// miter angle and, for lines and vectors, the end caps. The block shows
// one value per control when every layer has the same stroke settings
// (whole records compared) and "Mixed" otherwise, and changes layers only
// through engine commands.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::ui {

class EditorApp;

// The stroke settings every layer shares, compared field by field (a NaN
// never matches); none when one differs or no id names a layer. Ids that
// name no layer are skipped.
std::optional<doc::StrokeProps> common_stroke_props(const doc::Document& document,
                                                    std::span<const doc::NodeId> ids);

// What the block shows, worked out once per snapshot and selection.
struct StrokeStyleValues {
  std::optional<doc::StrokeProps> common;
  bool caps = false;  // every id a line or a vector
};
StrokeStyleValues stroke_style_values(const doc::Document& document, std::span<const doc::NodeId> ids);

// The weight "Dash" multiplies: the shared weight, at least 1; else 1.
double dash_reference_weight(const std::optional<doc::StrokeProps>& common);
// The dash and gap fields of a dash list: the first entry and the second,
// or the first twice.
std::pair<double, double> dash_and_gap(const std::vector<double>& dashes);
// 2·asin(1 / limit) in degrees with the limit held to 1..100, rounded to
// two decimals.
double miter_angle(double miter_limit);
// "Wedge", "Taper both ends", ... for a profile equal to a preset, else
// "Custom"; "Uniform" without a profile (untranslated).
std::string_view width_profile_text(const std::optional<doc::WidthProfile>& profile);
// The brush's preset label, or "None" without a brush or for a name that
// is no preset (untranslated).
std::string_view brush_text(const std::optional<doc::Brush>& brush);
// Whether the brush's settings rows show: a stamping preset.
bool brush_has_settings(const std::optional<doc::Brush>& brush);
// The profile mirrored end for end as "points" of "stroke.widthProfile":
// [t, scale] for a centred point, [t, left, right] otherwise.
base::json::Value flipped_profile_points(const doc::WidthProfile& profile);

void stroke_style_section(EditorApp& app, const std::vector<doc::NodeId>& ids, const StrokeStyleValues& values);

}  // namespace sketvane::ui
