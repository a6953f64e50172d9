#pragma once

// The editor's writers of command arguments. A panel that edits a record
// writes it with the writer of its type and sends it under the command's
// key; the value equals, key for key, what the engine's own writer of the
// type gives, so the engine reads an editor-built argument as it reads its
// own records. The argument builders put the layer ids and the command's
// own keys beside it (node ids and indexes as unsigned integers).
//
// Also here: the two JSON listings the editor gives control clients (its
// open tabs and the home screen's recent files), the readers of a text
// style's line height and letter spacing, and the brush sliders' and font
// menu's small edits.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/paint/paint.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/values/component_records.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::engine {

class Engine;

template <class T>
using Written = std::expected<T, base::json::Error>;

// ---- record writers

[[nodiscard]] Written<base::json::Value> effect_kind_to_value_in_ui(const doc::Effect& effect);
[[nodiscard]] Written<base::json::Value> paint_to_value_in_ui(const doc::Paint& paint);
[[nodiscard]] Written<base::json::Value> image_filters_to_value_in_ui(const doc::ImageFilters& filters);
[[nodiscard]] Written<base::json::Value> text_style_to_value_in_ui(const doc::TextStyle& style);
[[nodiscard]] Written<base::json::Value> export_setting_to_value_in_ui(const doc::ExportSetting& setting);
[[nodiscard]] Written<base::json::Value> layout_grid_to_value_in_ui(const doc::LayoutGrid& grid);
[[nodiscard]] Written<base::json::Value> brush_to_value_in_ui(const doc::Brush& brush);
[[nodiscard]] Written<base::json::Value> main_align_to_value_in_ui(doc::MainAlign align);
[[nodiscard]] Written<base::json::Value> stroke_cap_to_value_in_ui(doc::StrokeCap cap);
[[nodiscard]] Written<base::json::Value> variable_value_to_value_in_ui(const doc::VariableValue& value);

// ---- argument objects

// "effect.set": {"effect", "ids", "index"}.
[[nodiscard]] Written<base::json::Value> effect_set_args(std::span<const doc::NodeId> ids, std::uint64_t index,
                                                         const doc::Effect& effect);
// "fill.set" and "stroke.set": {"ids", "index", "paint"}.
[[nodiscard]] Written<base::json::Value> paint_set_args(std::span<const doc::NodeId> ids, std::uint64_t index,
                                                        const doc::Paint& paint);
// "text.style" for the fill of a character range: {"end", "id", "start",
// "textFills": [paint]}.
[[nodiscard]] Written<base::json::Value> text_fill_args(doc::NodeId id, std::uint64_t start, std::uint64_t end,
                                                        const doc::Paint& paint);
// "image.savePreset": {"filters", "name"}.
[[nodiscard]] Written<base::json::Value> save_preset_args(std::string_view name, const doc::ImageFilters& filters);
// "style.update" of a text style: {"style": id, "value": text style}.
[[nodiscard]] Written<base::json::Value> text_style_update_args(std::string_view style_id,
                                                                const doc::TextStyle& style);
// "node.set" with one property: {"ids", "props": {key: value}}.
base::json::Value node_set_args(std::span<const doc::NodeId> ids, std::string_view key, base::json::Value value);
// "node.set" of "brush", "mainAlign", "grids" (the layer's whole list) and
// "exports" (a one-element list holding a new setting).
[[nodiscard]] Written<base::json::Value> brush_args(std::span<const doc::NodeId> ids, const doc::Brush& brush);
[[nodiscard]] Written<base::json::Value> main_align_args(std::span<const doc::NodeId> ids, doc::MainAlign align);
[[nodiscard]] Written<base::json::Value> grids_args(std::span<const doc::NodeId> ids,
                                                    std::span<const doc::LayoutGrid> grids);
[[nodiscard]] Written<base::json::Value> replace_exports_args(std::span<const doc::NodeId> ids,
                                                              const doc::ExportSetting& setting);
// "file.export" from the export dialog: the setting's keys without "print"
// and "suffix"; for a PDF the print keys "bleed", "cropMarks",
// "bleedMarks", "cmyk" at the top level; then "ids" and "path".
[[nodiscard]] Written<base::json::Value> file_export_args(const doc::ExportSetting& setting,
                                                          std::span<const doc::NodeId> ids, std::string_view path);
// "vector.edit.strokeCap": {"cap"}.
[[nodiscard]] Written<base::json::Value> stroke_cap_args(doc::StrokeCap cap);

// ---- panel edits

// The brush the stroke sliders send: "spacing" within 0.1..100 (1.5 when
// not finite), "scatter" within 0..4, the two jitters within 0..1; a
// scatter or jitter that is not finite becomes 0. "preset" and "seed" kept.
doc::Brush brush_for_sliders(doc::Brush brush);
// The font menu's choice: the family set, the axes "wght", "ital" and
// "slnt" dropped from the variations, the other axes kept.
void pick_font_family(std::string_view family, doc::TextStyle& style);

// ---- listings for control clients

// One {"live", "name"} per open tab, in tab order: "live" is null without a
// live session, "shared" when the tab hosts one, "private" when it is a
// guest's copy.
base::json::Value tab_list_json(const Engine& engine);

// The state of a recent file's preview picture.
enum class RecentPicture : std::uint8_t { None, Loading, Picture, Page, Placeholder };
struct RecentFile {
  std::string path;
  std::string name;
  std::optional<bool> exists;  // none while not yet known
  RecentPicture picture = RecentPicture::None;
};
// One {"exists", "name", "path", "picture", "selected"} per entry, in list
// order; "selected" compares the path with `selected_path` byte for byte.
base::json::Value recent_files_json(std::span<const RecentFile> files, std::string_view selected_path);

}  // namespace sketvane::engine
