#pragma once

// The layout fields of a layer record: the variable modes chosen on it,
// its own auto layout with the stable ids of grid tracks, its layout grids,
// and how it sits in an auto-layout parent.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "doc/tree/node.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigMissingModeNote =
    "variable modes of collections that aren't in the document were left out";
inline constexpr std::string_view kFigGridTrackNote =
    "grid tracks of fixed or content size were written as equal tracks";
inline constexpr std::string_view kFigUnequalTracksNote = "grid tracks of unequal shares were written as equal tracks";
inline constexpr std::string_view kFigSpacedAroundNote =
    "auto layouts spaced around or evenly are read back as spaced between";
inline constexpr std::string_view kFigCellAlignNote = "alignments of layers within their grid cells were left out";
inline constexpr std::string_view kFigOutsideGridNote =
    "places in a grid beyond its last column or row were left out";
inline constexpr std::string_view kFigChildLayoutNote =
    "auto-layout sizing, size limits and cells that a .fig file can't hold were left out";
inline constexpr std::string_view kFigOffFrameLayoutNote =
    "auto layout and layout grids of layers other than frames were left out";

// The most tracks a grid axis is written with.
inline constexpr std::uint32_t kFigMaxGridTracks = 1000;

// variableModeBySetMap, when at least one chosen mode is in the document.
void fig_variable_modes(FigExportState& state, const std::map<std::string, std::string, std::less<>>& var_modes,
                        FigObject& fields);

// A GUIDPositionMap of session 2 ids at the positions of their indexes.
FigValue fig_guid_position_map(std::span<const std::uint32_t> ids);

// The layer that a grid's tracks are numbered for: the id reached by
// following sources and main components, at most 32 steps, while the
// document has the next layer.
doc::NodeId grid_definition_end(const doc::Document& document, doc::NodeId id);

// The auto-layout, grid-track, layout-grid and child-layout fields, in that
// order; `grid_bindings` are the layer's (grid index, field) bindings.
void fig_layout_fields(FigExportState& state, const doc::Node& node, const doc::Node* parent,
                       const FigFieldBindings& grid_bindings, FigObject& fields);

}  // namespace sketvane::format
