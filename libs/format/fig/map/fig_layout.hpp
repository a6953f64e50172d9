#pragma once

// Auto layout of a frame and how a layer sits in its parent's layout, in
// the REST form.

#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigGridTracksWarning =
    "grid tracks of fixed or content size import as equal tracks";

// The frame's own layout: only frame-like types whose "stackMode" is
// "HORIZONTAL", "VERTICAL" or "GRID" get any key.
void map_fig_auto_layout(FigContext& context, base::json::Object& layer, FigStack stack, std::string_view type);

// Grow, self alignment, positioning, size limits and, inside a grid
// parent, the anchor cell and spans.
void map_fig_child_layout(FigContext& context, base::json::Object& layer, FigStack stack, std::optional<FigStack> parent);

}  // namespace sketvane::format
