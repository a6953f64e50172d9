#pragma once

// The files that handing layers over as assets writes: one per layer and
// export setting, under relative names ("Icons/Home@2x.png") that never
// collide within one export, whatever their letter case, and never more than
// 1000 of them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/core/core_types.hpp"
#include "engine/export/asset_kind.hpp"

namespace sketvane::engine {

// The most files one export writes.
inline constexpr std::size_t kExportFileLimit = 1000;
// The most folder levels a layer name makes.
inline constexpr std::size_t kExportNamePieces = 32;

// The most assets one collection holds, and the most layers it examines.
inline constexpr std::size_t kAssetLimit = 200;
inline constexpr std::size_t kAssetLayerLimit = 20000;

// A layer to export and its settings, in order. The collected assets also
// carry the layer's name, their kind and one label per setting ("PNG 2x").
struct ExportAsset {
  NodeId node = 0;
  std::vector<doc::ExportSetting> settings;
  std::string name = {};
  std::vector<std::string> exports = {};
  AssetKind kind = AssetKind::Export;
};

// One file of the plan: its layer, the setting and the relative name.
struct PlannedExportFile {
  NodeId node = 0;
  doc::ExportSetting setting;
  std::string file_name;
  friend bool operator==(const PlannedExportFile&, const PlannedExportFile&) = default;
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

// The plan of the layers' own export settings, in the order of the ids.
std::vector<PlannedExportFile> plan_export_files(const doc::Document& document, std::span<const NodeId> ids);

// "PNG 2x", "SVG 1x", "WebP 512w".
std::string export_label(const doc::ExportSetting& setting);

// The handover assets in and under the roots, depth first: visible layers
// with export settings, small vector icons (whose insides are not looked
// into) and layers with a visible image fill; hidden layers and what they
// hold are passed over, pages are looked into. At most kAssetLimit assets
// from at most kAssetLayerLimit layers; each layer once.
std::vector<ExportAsset> collect_export_assets(const doc::Document& document, std::span<const NodeId> roots);

// Whether the layer is a vector icon: polygons, stars, lines, vectors and
// boolean groups (at least one of them), with rectangles, ellipses and
// non-empty frames, groups, components and instances around them nested at
// most 16 levels, painted only with solid colours and gradients. Hidden
// layers inside do not count.
bool is_vector_icon(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
