#pragma once

// The Export dialog: the layers with their own export settings, the
// chosen layers as one file in one of seven ready formats, or the whole
// document as a ".fig" file. What it shows is computed afresh every frame
// from the active document; the body reports the user's choice and the
// dialog host carries it out with the export actions.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/export/export_names.hpp"
#include "ui/theme.hpp"

namespace sketvane::engine {
struct OpenDoc;
}

namespace sketvane::ui {

class EditorApp;

// PNG at 1x, 2x and 3x, JPG and WebP at 2x, SVG and PDF at 1x, each with
// an empty suffix, the option defaults and the dialog's print options.
std::vector<doc::ExportSetting> export_dialog_presets(const doc::PrintSettings& print);

// "PNG @2x" for the raster formats, "SVG" and "PDF" alone.
std::string export_preset_label(const doc::ExportSetting& setting);

struct ExportDialogIds {
  // The selection; with nothing selected the current page's top-level
  // layers.
  std::vector<doc::NodeId> targets;
  // The selection; with nothing selected every layer below the current
  // page, in document order, that has an export setting.
  std::vector<doc::NodeId> layer_settings;
};
ExportDialogIds export_dialog_ids(const doc::Document& document, std::span<const doc::NodeId> selection,
                                  std::optional<doc::NodeId> page);

struct ExportLayersOwn {};
struct ExportWholeFile {};
// What the user picked this frame.
using ExportChoice = std::variant<std::monostate, doc::ExportSetting, ExportLayersOwn, ExportWholeFile>;

struct ExportDialogInput {
  std::size_t target_count = 0;
  std::span<const engine::PlannedExportFile> files;
  std::span<const doc::ExportSetting> presets;
};

// The body, 320 points wide; edited print options replace `print` at once.
void export_dialog_body(const ExportDialogInput& input, const UiTokens& tokens, doc::PrintSettings& print,
                        ExportChoice& choice);

// The dialog while the window's export flag is set: closed at once without
// a document; any choice closes it and is carried out.
void export_dialog(EditorApp& app, const UiTokens& tokens);

// Carries out a choice made in the dialog on the active document: closes
// the dialog for any choice; the layers' own settings go to the export
// actions, a preset exports the targets into one file ("Nothing to export"
// without any), ".fig" writes the whole document.
void carry_out_export_choice(EditorApp& app, const ExportChoice& choice);

// Opens the dialog when there is an active document.
void open_export_dialog(EditorApp& app);

}  // namespace sketvane::ui
