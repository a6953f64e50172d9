#pragma once

// The export actions the Export section and the Export dialog share:
// exporting layers by their own export settings (one file asks for a file
// name, several for a folder), and exporting layers into one file with a
// given setting. Each asks the desktop's dialog for the place, runs the
// export command through the command runner and reports in a toast where
// the files went; a cancelled dialog does nothing and a failed command shows only
// the runner's notice.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/export/export_names.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::export_panel {

// The number of distinct layers the files come from.
std::size_t planned_layer_count(std::span<const engine::PlannedExportFile> files);

// The layers on the page and under it that have export settings, in the
// tree's order.
std::vector<doc::NodeId> layers_with_exports(const doc::Document& document, doc::NodeId page);

// The part of a planned file name after its last "/" (the whole name when
// it has none).
std::string_view planned_leaf_name(std::string_view file_name);

// The layer's name when exactly one id names a layer, else `fallback`; then
// the setting's suffix, a full stop and the format's extension.
std::string default_export_file_name(const doc::Document& document, std::span<const doc::NodeId> ids,
                                     const doc::ExportSetting& setting, std::string_view fallback);

// The "file.export" arguments: the setting without its print and suffix
// keys, for a PDF the print keys (the bleed limited to 0…144 points), then
// "ids" and "path"; none when the setting cannot be written.
std::optional<base::json::Value> export_with_setting_args(const doc::ExportSetting& setting,
                                                          std::span<const doc::NodeId> ids, std::string_view path);

// The save dialog (title "Export", the proposed name, the setting's
// extension as its one filter), then, once it answers, "file.export" and
// the notice of the file written.
void export_with_save_dialog(EditorApp& app, std::span<const doc::NodeId> ids, const doc::ExportSetting& setting,
                             std::string_view default_name);

// Exports the files planned for `ids` (with `assets`, for the hand-over
// assets in and under them): nothing without a document or a planned file;
// one file through the save dialog; several into a folder with
// "file.exportLayers" and the notice of the files written there.
void export_layers_button(EditorApp& app, std::span<const doc::NodeId> ids, bool assets);

// "Export layers" from a menu or the actions palette: the selection's
// layers, or with nothing selected every layer of the shown page with
// export settings, exported as their button in the Design tab does. With
// nothing to export the refusal says so in a person's words (through
// `refuse`, the command runner's way of showing a failure).
void export_layers_command(EditorApp& app, const std::function<void(std::string)>& refuse);

// What an export reports: the written file's name.
std::string exported_file_notice(std::string_view path);
// The same for `n` files written into a folder: their count.
std::string exported_files_notice(std::uint64_t n);

// The page the active tab shows; none without one.
std::optional<doc::NodeId> shown_page(const EditorApp& app);

}  // namespace sketvane::ui::export_panel
