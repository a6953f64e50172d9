#pragma once

// One layer's NodeChange record after its guid, phase and parentIndex: the
// node type, the name, the fields every layer has (appearance, paints,
// strokes, corners, constraints, style links), the fields of its kind and
// the ready-made fill and stroke outlines readers draw directly. Writers
// only append; whatever the format cannot carry becomes a loss note.

#include <string_view>

#include "doc/tree/node.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigMissingComponentNote =
    "instances of components that aren't in the file were written as frames";
inline constexpr std::string_view kFigMixedBooleanNote =
    "boolean groups whose layers combine in different ways use the group's operation";
inline constexpr std::string_view kFigSlotNote = "slot properties were left out";
inline constexpr std::string_view kFigOneSidedWidthNote =
    "strokes wider on one side of their path were written with that width on both sides";
inline constexpr std::string_view kFigBrushNote = "brush strokes were written as plain strokes";
inline constexpr std::string_view kFigReversedTriangleNote =
    "reversed triangle stroke ends were written as triangle arrows";
inline constexpr std::string_view kFigMixedCapsNote = "lines with different stroke ends use the start's at both ends";
inline constexpr std::string_view kFigStyleLinkNote =
    "links to shared styles that aren't in the document were left out (their layers keep the values)";
inline constexpr std::string_view kFigPartTextStyleNote = "text styles applied to part of a text were written as their values";
inline constexpr std::string_view kFigGuidesNote = "ruler guides were left out";
inline constexpr std::string_view kFigDevModeNote =
    "Dev Mode annotations, statuses, resources and code links were left out";
inline constexpr std::string_view kFigPluginDataNote = "plugin data was left out";
inline constexpr std::string_view kFigLargeNetworkNote =
    "vector networks too large for the format were written as outlines";
inline constexpr std::string_view kFigMixedWindingNote =
    "vectors whose filled areas use different winding rules use the first one's in their outline";

// The most vertices, segments and loop entries a vector network may have to
// be written as a network.
inline constexpr std::size_t kFigMaxNetworkSize = 200'000;

// Appends the fields every layer has, in the format's order.
void fig_export_node_fields(FigExportState& state, const doc::Node& node, const doc::Node* parent,
                            FigObject& fields);

// Lists the numbered layers whose stroke goes through the stroker, in the
// order the walk meets them, so that their outlines are made side by side
// ahead of the walk. Run after the numbering pass, before any record is
// written.
void precompute_stroke_outlines(FigExportState& state);

// Appends the type (unless in override mode), the name, the common fields,
// the kind's fields and the outlines. Returns whether the layer's children
// are written as records of their own: not for an instance written from
// its component.
bool fig_export_kind_fields(FigExportState& state, const doc::Node& node, const doc::Node* parent,
                            FigObject& fields, bool override_mode);

// A vector layer's vectorData (network blob, size, vertex style table) and
// its fill outline.
void fig_vector_fields(FigExportState& state, const doc::Node& node, const doc::VectorNetwork& network,
                       FigObject& fields);

}  // namespace sketvane::format
