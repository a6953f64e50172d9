#pragma once

// A stroke wider on one side of its path has no form in the format, whose
// width profiles are equal on both sides. A simple shape whose only
// visible paint is such a stroke is written as the outline of the stroke
// as drawn, filled with the stroke's paints; the stroke itself goes with
// it as JSON in the record's plugin data, so this program can read it back.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "doc/tree/node.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigOneSidedOutlineNote =
    "strokes wider on one side of their path were written as filled outlines (the stroke itself is kept for "
    "tallowbay UI)";
inline constexpr std::string_view kFigStrokePluginId = "sketvane";
inline constexpr std::string_view kFigStrokePluginKey = "stroke";

// The most path elements an outline written in a layer's place may have,
// and the most bytes of the kept stroke's JSON.
inline constexpr std::size_t kFigMaxOutlineElements = 50'000;
inline constexpr std::size_t kFigMaxKeptStrokeBytes = 1'048'576;

// The vector layer to write in the layer's place and the JSON of its
// stroke ("fills", "kind", "stroke", "strokes"); none when the layer does
// not qualify, its outline is empty or too large, or its JSON cannot be
// written or is too large.
std::optional<std::pair<doc::Node, std::string>> one_sided_stroke_outline(const doc::Node& layer);

}  // namespace sketvane::format
