#pragma once

// Colour and paint arguments: "#ff0000", [1, 0, 0], {"r":1,"g":0,"b":0} and
// paint objects all read the same way for every command. The colour's alpha
// becomes a solid paint's opacity.

#include <optional>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"

namespace sketvane::engine {

// A colour text (used as parsed), an array of exactly 3 or 4 numbers (other
// elements skipped), or a colour object; array and object components are
// brought into 0..1 (not finite gives 0).
std::optional<doc::Color> value_as_color(const base::json::Value& value);
// A colour as an opaque solid paint whose opacity is the colour's alpha, or
// a paint object with its opacity brought into 0..1 (not finite gives 1).
std::optional<doc::Paint> value_as_paint(const base::json::Value& value);
// An array of paints (none when any element is not one), or one paint.
std::optional<std::vector<doc::Paint>> value_as_paints(const base::json::Value& value);

}  // namespace sketvane::engine
