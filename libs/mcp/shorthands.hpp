#pragma once

// The paint and effect shorthands that agents write: colour texts, gradient
// type names such as "linearGradient", stops given as bare colours and
// missing gradient handles, rewritten into the engine's full JSON form
// before any property value reaches a command. The one place that reads
// paints on the server's side; whatever it cannot read goes on unchanged
// for the engine to report.

#include <optional>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"

namespace sketvane::mcp::tools {

namespace json = base::json;

// Values nested deeper than this are left as they are.
inline constexpr int kShorthandDepth = 16;

// A command's parameters: "props" and the object itself as paint lists,
// then "paint" and "effect". Anything but an object is left alone.
void expand_param_shorthands(json::Value& params);
// "fills", "strokes" and "effects" of one object, in place.
void expand_paint_lists(json::Value& object);
// One value at the given depth, in place, recursively.
void expand_paint_shorthand(json::Value& value, int depth);
// {"a", "b", "g", "r"}: the colour's components widened to 64 bits.
json::Value color_to_json(const doc::Color& color);
// The first two elements of the array under the key when both are numbers.
std::optional<std::pair<double, double>> read_point(const json::Value& object, std::string_view key);

}  // namespace sketvane::mcp::tools
