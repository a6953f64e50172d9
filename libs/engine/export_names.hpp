#pragma once

// The files that handing layers over as assets writes: one per layer and
// export setting, under relative names ("Icons/Home@2x.png") that never
// collide within one export, whatever their letter case, and never more than
// 1000 of them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/core_types.hpp"

namespace sketvane::engine {

// The most files one export writes.
inline constexpr std::size_t kExportFileLimit = 1000;
// The most folder levels a layer name makes.
inline constexpr std::size_t kExportNamePieces = 32;

// A layer to export and its settings, in order.
struct ExportAsset {
  NodeId node = 0;
  std::vector<doc::ExportSetting> settings;
};

// One file of the plan: its layer, the setting and the relative name.
struct PlannedExportFile {
  NodeId node = 0;
  doc::ExportSetting setting;
  std::string file_name;
};

// "png", "jpg", "svg", "pdf" or "webp".
std::string_view export_extension(doc::ExportFormat format);

// The layer name as relative path: each '/'-separated piece made safe,
// trimmed and stripped of trailing dots; empty pieces dropped, the first 32
// kept; "Untitled" when none is left.
std::string export_base_name(std::string_view layer_name);

// The plan: missing layers are skipped; after 1000 files the rest is dropped.
std::vector<PlannedExportFile> export_layers_files(const std::vector<ExportAsset>& assets,
                                                   const doc::Document& document);

}  // namespace sketvane::engine
