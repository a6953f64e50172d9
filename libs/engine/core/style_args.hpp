#pragma once

// The engine's readers of style and layout values inside command
// arguments. Each takes one JSON value and gives the value or one error
// message, which callers put after the argument's name. The JSON forms are
// the owning types' own (doc/text, doc/paint, doc/layout, doc/values,
// doc/variables); what these readers fix is the shapes they accept:
//
//   - records with both forms (TextStyle, DecorationLook, LayoutGrid,
//     PrintSettings, ExportSetting, Brush, AutoLayout, GridTrack) read an
//     object key by key in the object's (byte) order, skipping keys they do
//     not know, or an array by position; every field has a default, so {}
//     and [] are the default record; the first failing field ends the read,
//     so of several bad keys the first in byte order is named;
//   - LineHeight, LetterSpacing and VariableValue read {"unit"/"type",
//     "value"} or [unit, value];
//   - Paint and Effect are objects only ("struct Paint", "struct Effect");
//   - lists are arrays ("a sequence"); the first bad element ends the read
//     and nothing of the list is kept;
//   - an unsigned 32-bit integer refuses floats, even whole ones
//     ("invalid type: floating point `3.0`, expected u32").

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/content.hpp"
#include "base/json/value.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/paint.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/document_library.hpp"
#include "doc/values/component_records.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::engine {

template <class T>
using ArgRead = std::expected<T, std::string>;

[[nodiscard]] ArgRead<doc::TextStyle> text_style_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<doc::LineHeight> line_height_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<doc::LetterSpacing> letter_spacing_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<doc::LayoutGrid> layout_grid_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<doc::Brush> brush_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<doc::AutoLayout> auto_layout_from_value_in_engine(const base::json::Value& v);
// A paint object; its opacity is not clamped (the caller's business).
[[nodiscard]] ArgRead<doc::Paint> paint_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<doc::Effect> effect_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<std::vector<doc::LayoutGrid>> grids_arg_from_value(const base::json::Value& v);
[[nodiscard]] ArgRead<std::vector<doc::Effect>> effects_arg_from_value(const base::json::Value& v);
[[nodiscard]] ArgRead<std::vector<doc::Interaction>> interactions_arg_from_value(const base::json::Value& v);
[[nodiscard]] ArgRead<std::vector<doc::ExportSetting>> export_settings_from_value_in_engine(
    const base::json::Value& v);

// ---- record lists

[[nodiscard]] ArgRead<std::vector<doc::Paint>> paints_from_value_in_engine(const base::json::Value& v);
[[nodiscard]] ArgRead<std::vector<doc::Effect>> effects_from_value_in_engine(const base::json::Value& v);
// A colour in any colour form: {"r","g","b","a"}, three or four numbers, or
// colour text.
[[nodiscard]] ArgRead<doc::Color> color_from_value_in_engine(const base::json::Value& v);

// The lists of a library manifest, from JSON text; errors carry the line
// and column.
[[nodiscard]] ArgRead<std::vector<doc::LibraryAsset>> library_assets_from_json_in_engine(std::string_view text);
[[nodiscard]] ArgRead<std::vector<doc::LibraryStyle>> library_styles_from_json_in_engine(std::string_view text);
[[nodiscard]] ArgRead<std::vector<doc::LibraryVariable>> library_variables_from_json_in_engine(
    std::string_view text);
[[nodiscard]] ArgRead<std::vector<doc::LibraryCollection>> library_collections_from_json_in_engine(
    std::string_view text);

}  // namespace sketvane::engine
