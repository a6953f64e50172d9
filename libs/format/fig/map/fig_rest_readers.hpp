#pragma once

// The readers the .fig mapping shares with the REST import: one .fig paint
// or effect as a REST object, gradient stops, constraint words, the vector
// scale, connector ends and the live records of one type. Each reads
// decoded .fig values by the shared field rules (fig_readers.hpp) and never
// fails: what does not fit gives nothing or the stated default.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

using FigNodeMap = std::map<std::string, const FigValue*, std::less<>>;

// One gradient stop object per element of `stops`, the i-th bound to the
// variable of the i-th element of `stops_var` when that is an alias.
base::json::Value stops_to_rest(const FigArray& stops, const FigArray& stops_var);

// A paint of a .fig paint list as a REST paint; none when it has no text
// "type".
std::optional<base::json::Value> fig_paint_as_rest(const FigValue& paint);
inline std::optional<base::json::Value> fig_paint_to_rest(const FigValue& paint) { return fig_paint_as_rest(paint); }

// An effect as a REST effect ("GRAIN" as "TEXTURE", "FOREGROUND_BLUR" as
// "LAYER_BLUR"); none when it has no text "type".
std::optional<base::json::Value> fig_effect_as_rest(const FigValue& effect);
inline std::optional<base::json::Value> fig_effect_to_rest(const FigValue& effect) {
  return fig_effect_as_rest(effect);
}

// Whether the record is of that type and not soft-deleted.
bool fig_record_is_live(const FigValue& record, std::string_view type);

// The constraint word of a .fig constraint field: the maximum word for
// "MAX" and "FIXED_MAX", the stretch word for "STRETCH", "CENTER" and
// "SCALE" themselves, the minimum word for anything else.
std::string fig_constraint_name(FigStack stack, std::string_view field, std::string_view min_word,
                                std::string_view max_word, std::string_view stretch_word);
inline std::string constraint_from_fields(FigStack stack, std::string_view field, std::string_view min_word,
                                          std::string_view max_word, std::string_view stretch_word) {
  return fig_constraint_name(stack, field, min_word, max_word, stretch_word);
}

// Layer size over normalized size on one axis ("x" or "y"), 1 when either
// is missing, not finite or the normalized size is at most 1e-9.
double fig_axis_scale(FigStack stack, const FigValue& vector_data, std::string_view axis);
inline double vector_axis_scale(FigStack stack, const FigValue& vector_data, std::string_view axis) {
  return fig_axis_scale(stack, vector_data, axis);
}

struct FigPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const FigPoint&, const FigPoint&) = default;
};

// Where one end ("connectorStart" or "connectorEnd") of a connector lies,
// in its parent's space.
std::optional<FigPoint> fig_connector_endpoint(FigStack stack, const FigNodeMap& nodes,
                                               std::optional<std::string_view> parent_id, std::string_view end_field);
inline std::optional<FigPoint> connector_end_position(FigStack stack, const FigNodeMap& nodes,
                                                      std::optional<std::string_view> parent_id,
                                                      std::string_view end_field) {
  return fig_connector_endpoint(stack, nodes, parent_id, end_field);
}

// A live record of one type with its ordering text; views into the map.
struct FigLiveRecord {
  std::string_view position;
  std::string_view id;
  const FigValue* record = nullptr;
};

// The map's live records of `type`, in the map's order, each with the text
// of its `position_field` (that field's "position" when it is an object).
std::vector<FigLiveRecord> fig_live_records(const FigNodeMap& map, std::string_view type,
                                            std::string_view position_field);

}  // namespace sketvane::format
