#pragma once

// The Design tab's Export section: the export settings the selected layers
// share (one row each, a PDF setting with its print row), the button that
// adds one or replaces mixed ones, the preview of the first file an export
// would write, and one Export button. With nothing selected the page's
// "Export page as PNG" takes its place. The Design tab hands in what it
// worked out once per snapshot and selection; changes go through commands.

#include <optional>
#include <span>

#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/export/export_names.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::export_panel {

void export_settings_panel(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);
// The same with `common_exports` and `engine::plan_export_files` of the ids
// given, worked out once per snapshot and selection by the caller.
void export_settings_panel(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                           const std::optional<std::vector<doc::ExportSetting>>& common,
                           std::span<const engine::PlannedExportFile> files);

void export_page_button(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page);

// The Export button's label: "Export {name}" for one layer that exists,
// else "Export {n} layers" with the distinct layers of the plan.
std::string export_button_label(const doc::Document& document, std::span<const engine::PlannedExportFile> files);

}  // namespace sketvane::ui::export_panel
