/*
 * Writes a layer's stroke, corner, constraint and clipping keys into its JSON object from the
 * field stack. One driver calls the helpers in turn; each of them reads one field by the
 * innermost-holder rule and adds its key only when something usable was found. Constraints are the
 * exception and are written for every layer. The conversions for width points, miter limits and
 * cap names depend on nothing but their arguments.
 */
#include "format/fig/map/fig_stroke.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/json/reader.hpp"
#include "format/fig/map/fig_rest_readers.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// The kept stroke of our own writer; the first element of ours with the
// key "stroke" decides, even when its value is unusable.
void map_outlined_stroke(json::Object& layer, FigStack stack) {
  // Only the innermost "pluginData" is searched; if it lacks the stroke, an outer object that has
  // one is not consulted.
  const FigValue* data = stack_entry(stack, "pluginData");
  const FigArray* items = data ? data->as_array() : nullptr;
  if (items == nullptr) return;
  for (const FigValue& item : *items) {
    if (item.as_object() == nullptr) continue;
    auto plugin = fig_text(first_entry(item, "pluginID"));
    auto key = fig_text(first_entry(item, "key"));
    // Elements of other plugins or with other keys are passed over. After this test the search
    // ends with the element at hand, whether or not its text can be used.
    if (!plugin || *plugin != "sketvane" || !key || *key != "stroke") continue;
    auto text = fig_text(first_entry(item, "value"));
    if (!text) return;
    // The JSON engine's own depth budget bounds the nesting; a text deeper
    // than that, or not JSON, is dropped.
    auto parsed = json::parse(*text);
    if (parsed) layer.insert("outlinedStroke", std::move(*parsed));
    return;
  }
}

// Unusable points are skipped one by one, and the key is left out when none remains, so an empty
// profile is never written.
void map_width_profile(json::Object& layer, FigStack stack) {
  const FigValue* points = stack_entry(stack, "variableWidthPoints");
  const FigArray* items = points ? points->as_array() : nullptr;
  if (items == nullptr) return;
  json::Array out;
  for (const FigValue& item : *items)
    if (auto p = width_point_from_fields(item)) out.push_back(std::move(*p));
  if (!out.empty()) layer.insert("strokeWidthProfile", json::Value(std::move(out)));
}

// Elements that are not finite numbers are dropped and the rest close up: 4, a text, 2 becomes 4,
// 2. Zero and negative lengths pass unchanged.
void map_dashes(json::Object& layer, FigStack stack) {
  const FigValue* pattern = stack_entry(stack, "dashPattern");
  const FigArray* items = pattern ? pattern->as_array() : nullptr;
  if (items == nullptr) return;
  json::Array out;
  for (const FigValue& item : *items)
    if (auto n = fig_finite_number(&item)) out.push_back(fig_json_number(*n));
  if (!out.empty()) layer.insert("strokeDashes", json::Value(std::move(out)));
}

// For groups that are written whole once their flag is set, where a missing member must still have
// a number.
json::Value finite_or_zero(FigStack stack, std::string_view name) {
  return fig_json_number(fig_finite_number(stack_entry(stack, name)).value_or(0));
}

}  // namespace

// Gives the array [position, width, offset]. Negative sides count as 0, and the offset tells how
// the width leans, from -1 for ascent only to 1 for descent only. Ascent 1 and descent 3 give
// width 4 and offset (3 - 1) / 4 = 0.5.
std::optional<json::Value> width_point_from_fields(const FigValue& point) {
  if (point.as_object() == nullptr) return std::nullopt;
  auto ascent = fig_finite_number(first_entry(point, "ascent"));
  auto descent = fig_finite_number(first_entry(point, "descent"));
  auto position = fig_finite_number(first_entry(point, "position"));
  if (!ascent || !descent || !position) return std::nullopt;
  const double a = std::max(*ascent, 0.0);
  const double d = std::max(*descent, 0.0);
  const double width = a + d;
  // With both sides 0 the division would be 0 / 0, so the offset is set to 0.
  const double offset = width > 0 ? (d - a) / width : 0;
  return json::Value(json::Array{fig_json_number(*position), fig_json_number(width), fig_json_number(offset)});
}

// The limit is 1 / sin(angle / 2), solved here for the angle and turned from radians into degrees:
// a limit of 2 gives 2 × 30 = 60.
std::optional<double> miter_angle_from_limit(double limit) {
  // Limits between 0 and 1 would put the arcsine outside its domain; everything up to and
  // including 1 gives no angle.
  if (!std::isfinite(limit) || !(limit > 1)) return std::nullopt;
  return 2 * std::asin(1 / limit) * 57.29577951308232;
}

// Caps other than these two pass through unchanged. The result may then view the argument's own
// text, which must stay alive as long as it is used.
std::string_view rest_stroke_cap(std::string_view cap) {
  if (cap == "ARROW_LINES") return "LINE_ARROW";
  if (cap == "ARROW_EQUILATERAL") return "TRIANGLE_ARROW";
  return cap;
}

// Decides which layers get "clipsContent"; the comparison is exact and case-sensitive.
bool is_frame_like(std::string_view type) {
  return type == "FRAME" || type == "SECTION" || type == "INSTANCE" || type == "COMPONENT" || type == "COMPONENT_SET";
}

void map_fig_stroke_and_corners(json::Object& layer, FigStack stack, std::string_view type) {
  copy_number_field(layer, stack, "strokeWeight", "strokeWeight");
  // "OFFSET" is withheld, leaving the key out just as a missing alignment does.
  if (auto align = fig_text(stack_entry(stack, "strokeAlign")); align && *align != "OFFSET")
    layer.insert("strokeAlign", json::Value(*align));
  copy_text_field(layer, stack, "strokeJoin", "strokeJoin");
  if (auto cap = fig_text(stack_entry(stack, "strokeCap"))) layer.insert("strokeCap", json::Value(rest_stroke_cap(*cap)));
  map_outlined_stroke(layer, stack);
  map_width_profile(layer, stack);
  map_dashes(layer, stack);
  if (auto limit = fig_finite_number(stack_entry(stack, "miterLimit")))
    if (auto angle = miter_angle_from_limit(*limit)) layer.insert("strokeMiterAngle", fig_json_number(*angle));
  // Once the flag is a boolean true all four sides are written, and a side without a finite weight
  // becomes 0; it does not inherit "strokeWeight".
  if (fig_is_true(stack_entry(stack, "borderStrokeWeightsIndependent"))) {
    layer.insert("individualStrokeWeights",
                 json::Value(json::Object{{"bottom", finite_or_zero(stack, "borderBottomWeight")},
                                          {"left", finite_or_zero(stack, "borderLeftWeight")},
                                          {"right", finite_or_zero(stack, "borderRightWeight")},
                                          {"top", finite_or_zero(stack, "borderTopWeight")}}));
  }
  copy_number_field(layer, stack, "cornerRadius", "cornerRadius");
  copy_number_field(layer, stack, "cornerSmoothing", "cornerSmoothing");
  if (fig_is_true(stack_entry(stack, "rectangleCornerRadiiIndependent"))) {
    // Positions carry the meaning here: clockwise from the top left. Reordering the lines would
    // move radii to other corners.
    layer.insert("rectangleCornerRadii", json::Value(json::Array{
                                             finite_or_zero(stack, "rectangleTopLeftCornerRadius"),
                                             finite_or_zero(stack, "rectangleTopRightCornerRadius"),
                                             finite_or_zero(stack, "rectangleBottomRightCornerRadius"),
                                             finite_or_zero(stack, "rectangleBottomLeftCornerRadius"),
                                         }));
  }
  // Written unconditionally; a layer without constraint fields gets LEFT and TOP.
  layer.insert("constraints",
               json::Value(json::Object{
                   {"horizontal", json::Value(constraint_from_fields(stack, "horizontalConstraint", "LEFT", "RIGHT",
                                                                     "LEFT_RIGHT"))},
                   {"vertical", json::Value(constraint_from_fields(stack, "verticalConstraint", "TOP", "BOTTOM",
                                                                   "TOP_BOTTOM"))}}));
  if (is_frame_like(type)) {
    const FigValue* disabled = stack_entry(stack, "frameMaskDisabled");
    // The field has the opposite sense of the key, so a boolean is negated. Missing or of any
    // other kind, it means the frame clips.
    const bool* b = disabled ? std::get_if<bool>(&disabled->kind) : nullptr;
    layer.insert("clipsContent", json::Value(b ? !*b : true));
  }
}

}  // namespace sketvane::format
