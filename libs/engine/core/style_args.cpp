/*
 * Turns JSON into the document's style, layout and library types, with failures returned as plain
 * strings. Two private templates do the work: one reads a value that is already parsed, the other
 * reads JSON text. The public functions only fix the type, and that type selects the codec, so a
 * change to an accepted form belongs in the type's codec and reaches its other users too.
 */
#include "engine/core/style_args.hpp"

#include <utility>

#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::engine {

namespace json = base::json;

namespace {

// Keeps only the message of the codec's error, since a parsed value has no line or column to
// report. The result is a local, so its message and its value are moved out instead of copied.
template <class T>
ArgRead<T> read_value(const json::Value& v) {
  auto r = json::from_value<T>(v);
  if (!r) return std::unexpected(std::move(r.error().message));
  return std::move(*r);
}

template <class T>
ArgRead<T> read_text(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (!r) return std::unexpected(r.error().to_string());
  return std::move(*r);
}

}  // namespace

ArgRead<doc::TextStyle> text_style_from_value_in_engine(const json::Value& v) {
  return read_value<doc::TextStyle>(v);
}
ArgRead<doc::LineHeight> line_height_from_value_in_engine(const json::Value& v) {
  return read_value<doc::LineHeight>(v);
}
ArgRead<doc::LetterSpacing> letter_spacing_from_value_in_engine(const json::Value& v) {
  return read_value<doc::LetterSpacing>(v);
}
ArgRead<doc::LayoutGrid> layout_grid_from_value_in_engine(const json::Value& v) {
  return read_value<doc::LayoutGrid>(v);
}
ArgRead<doc::Brush> brush_from_value_in_engine(const json::Value& v) { return read_value<doc::Brush>(v); }
ArgRead<doc::AutoLayout> auto_layout_from_value_in_engine(const json::Value& v) {
  return read_value<doc::AutoLayout>(v);
}
ArgRead<doc::Paint> paint_from_value_in_engine(const json::Value& v) { return read_value<doc::Paint>(v); }
ArgRead<doc::Effect> effect_from_value_in_engine(const json::Value& v) { return read_value<doc::Effect>(v); }
ArgRead<std::vector<doc::LayoutGrid>> grids_arg_from_value(const json::Value& v) {
  return read_value<std::vector<doc::LayoutGrid>>(v);
}
// Reads the same type through the same template as effects_from_value_in_engine, so the two accept
// the same input and give the same errors.
ArgRead<std::vector<doc::Effect>> effects_arg_from_value(const json::Value& v) {
  return read_value<std::vector<doc::Effect>>(v);
}
ArgRead<std::vector<doc::Interaction>> interactions_arg_from_value(const json::Value& v) {
  return read_value<std::vector<doc::Interaction>>(v);
}
ArgRead<std::vector<doc::ExportSetting>> export_settings_from_value_in_engine(const json::Value& v) {
  return read_value<std::vector<doc::ExportSetting>>(v);
}


ArgRead<std::vector<doc::Paint>> paints_from_value_in_engine(const json::Value& v) {
  return read_value<std::vector<doc::Paint>>(v);
}
ArgRead<std::vector<doc::Effect>> effects_from_value_in_engine(const json::Value& v) {
  return read_value<std::vector<doc::Effect>>(v);
}
ArgRead<doc::Color> color_from_value_in_engine(const json::Value& v) { return read_value<doc::Color>(v); }

// The list type makes the top level an array: "[]" succeeds with an empty list, while "{}" is an
// error. One bad element fails the whole read, so callers never get a partial list.
ArgRead<std::vector<doc::LibraryAsset>> library_assets_from_json_in_engine(std::string_view text) {
  return read_text<std::vector<doc::LibraryAsset>>(text);
}
ArgRead<std::vector<doc::LibraryStyle>> library_styles_from_json_in_engine(std::string_view text) {
  return read_text<std::vector<doc::LibraryStyle>>(text);
}
ArgRead<std::vector<doc::LibraryVariable>> library_variables_from_json_in_engine(std::string_view text) {
  return read_text<std::vector<doc::LibraryVariable>>(text);
}
ArgRead<std::vector<doc::LibraryCollection>> library_collections_from_json_in_engine(std::string_view text) {
  return read_text<std::vector<doc::LibraryCollection>>(text);
}

}  // namespace sketvane::engine
