#pragma once

// Variables of a ".fig" file in the REST form: the collections, modes and
// variables of the "meta" object, variable data values with their
// expressions, and the bindings of layers, text styles and gradient stops.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// Expressions nest at most this many levels (depths 0 to 31).
inline constexpr std::uint32_t kFigExpressionDepthLimit = 32;

// (sort position, {"modeId", "name"}) of a mode with a readable id.
std::optional<std::pair<std::string_view, base::json::Value>> map_fig_mode(const FigValue& mode);

// Scope names as strings, "STROKE" as "STROKE_COLOR"; texts only.
base::json::Value map_fig_scopes(const FigValue& list);

// The "meta" object; none without a live collection.
std::optional<base::json::Value> map_fig_variables(const FigContext& context);

// {"type", "value", "resolvedType"} of a VariableData message; none when
// the declared type finds no matching value, or any argument of an
// expression gives none.
std::optional<base::json::Value> map_fig_variable_data(const FigValue& value, std::uint32_t depth);

// "boundVariables", the text style's "boundVariables" and
// "explicitVariableModes" of a layer or a page.
void map_fig_bound_variables(FigContext& context, base::json::Object& layer, FigStack stack);

}  // namespace sketvane::format
