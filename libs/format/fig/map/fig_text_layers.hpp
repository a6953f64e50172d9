#pragma once

// Text in the REST form: a text layer's characters, its style with fonts,
// spacing and line height, the style runs with their override table and the
// list markers of its lines; and the text child that frames made of a
// diagram kind (stickies, shapes with text, tables) get to keep their text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// One text style object: font names (the style name in its canonical
// form), size, spacing, case, decoration, letter spacing and line height
// converted to what the REST form measures, and the link. Letter spacing
// in a multiple or percent of the font size scales by the stack's own
// font size, else by the base, else by 12.
base::json::Object map_fig_text_style(FigStack stack, std::optional<double> base_font_size);

// "NONE", "UNORDERED" or "ORDERED" per line record.
std::vector<std::string_view> map_fig_line_types(std::span<const FigValue> lines);

// Writes "characters", "style", the runs and "lineTypes" of a text layer;
// a linked text style node's values win over the layer's own.
void map_fig_text(const FigContext& context, base::json::Object& layer, FigStack stack);

// The text child of a frame made from a diagram kind, inset from the
// frame's edges, or none when the frame has no visible text or the layer
// limit is reached. Counts the child as a layer.
std::optional<base::json::Value> frame_text_child(FigContext& context, const base::json::Object& frame, FigStack stack,
                                                  std::string_view frame_id, bool sticky);

}  // namespace sketvane::format
