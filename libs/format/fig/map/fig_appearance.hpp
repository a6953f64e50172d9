#pragma once

// A layer's appearance lists in the REST form: fills, strokes, effects and
// layout grids, each taken from a linked shared style's own node when the
// link resolves, and the "styles" map of those links.

#include <string_view>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// Resolves one style link of a layer: the link field (a StyleId) first,
// the fallback field (a guid) when the link gives no id. Only a node of the
// file with a text "styleType" counts; then the kind key is set in
// `styles`, the style is entered once into the context's style table and
// its node change is returned.
const FigValue* link_fig_style(FigContext& context, FigStack stack, std::string_view link_field,
                               std::string_view fallback_field, std::string_view kind_key, base::json::Object& styles);

// One layout grid record; never none ({"pattern": "COLUMNS", "alignment":
// "STRETCH"} at least).
base::json::Value map_fig_layout_grid(const FigValue& grid);

// "fills", "strokes", "effects", "layoutGrids" and "styles" of one layer of
// that REST type.
void map_fig_appearance(FigContext& context, base::json::Object& layer, FigStack stack, std::string_view type);

}  // namespace sketvane::format
