#pragma once

// One export setting of the selected layers as a row of the Export
// section: the size with its presets, the suffix, the format, a popup of
// further options and the remove button. Every change is one
// "export.update" or "export.remove" through the command runner; the row
// keeps nothing between frames, and its widget ids hold the setting's
// index so that two equal settings never share an edit or a popup.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::export_panel {

struct ExportRowContext {
  EditorApp& app;
  std::span<const doc::NodeId> ids;  // the selected layers, in selection order
  std::size_t index = 0;             // the setting's place in their list
  const doc::ExportSetting& setting;
};

// 0.5x, 0.75x, 1x, 1.5x, 2x, 3x, 4x, 512w, 512h.
std::span<const std::string> export_size_presets();

// Whether a typed size names the current size exactly (same kind, same
// value), so that nothing needs sending.
bool export_size_unchanged(std::string_view text, const doc::ExportSize& current);

// The suffix field's width in a row whose controls have `available`
// points: what the size field, the format menu, the two buttons and the
// four gaps leave, at least 32.
float export_suffix_width(float available);

// {"ids", "index"} with the one change `key`: `value` added.
base::json::Value export_update_args(std::span<const doc::NodeId> ids, std::size_t index, std::string_view key,
                                     base::json::Value value);
// The same with every member of `changes` added.
base::json::Value export_update_args(std::span<const doc::NodeId> ids, std::size_t index,
                                     const base::json::Value& changes);

// A band `height` high across the available width holding the row, inset
// 16 points left and right, 24 points high and centred vertically.
void export_row_frame(float height, const ExportRowContext& row);
// The five controls, left to right 4 points apart, in the band at the
// layout cursor.
void export_settings_row(const ExportRowContext& row);
// The body of the format menu: one entry per format; each runs
// "export.update" with its "format" (the current one too) and closes it.
void export_format_menu(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index);
// The body of the "Export settings" popup: the option check rows.
void export_options_popup(const doc::ExportSetting& setting, std::span<const doc::NodeId> ids, std::size_t index,
                          EditorApp& app);

// The name the format menu shows: "PNG", "JPG", "SVG", "PDF", "WebP".
std::string_view export_format_name(doc::ExportFormat format);

}  // namespace sketvane::ui::export_panel
