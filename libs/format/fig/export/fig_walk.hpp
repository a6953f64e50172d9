#pragma once

// The walk over a whole document that builds the one message of a .fig
// file: the DOCUMENT record, each page as a CANVAS with its layer tree in
// depth-first pre-order, and the geometry blobs in index order.

#include <cstddef>
#include <string_view>
#include <vector>

#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// Layers deeper than this below their page are left out with their subtree.
inline constexpr std::size_t kFigMaxDepth = 256;

inline constexpr std::string_view kFigDepthNote = "layers nested deeper than 256 levels were left out";
inline constexpr std::string_view kFigPrototypeDeviceNote = "prototype device settings were left out";
inline constexpr std::string_view kFigCommentsNote = "comments were left out";
// The page that holds the components copied from libraries lies outside
// the document's page list, and a file's pages are that list.
inline constexpr std::string_view kFigLibraryPageNote = "the hidden page of library components was left out";

// The NODE_CHANGES message with every record and blob. Numbers the records
// first; never fails (losses become notes in the state). Leaves the state's
// record list and blob store empty. Records and blobs that the state sends
// to its sinks are not in the message.
FigValue fig_export_nodes(FigExportState& state);

// Numbers the records, then hands each one, in the message's order, to
// fig_add_record: the DOCUMENT record, the pages with their layer trees and
// the internal canvas. Never fails.
void fig_export_records(FigExportState& state);

// The blob store's bytes in index order, moved out; the store is left empty.
std::vector<FigBytes> fig_take_blobs(FigExportState& state);

// The message's entry for one blob.
FigValue fig_blob_record(FigBytes bytes);

// One layer record (a page at depth 0) and, when due, its subtree.
void fig_export_layer(FigExportState& state, doc::NodeId id, FigGuid parent, std::size_t index,
                      const doc::Node* parent_node, std::size_t depth);

}  // namespace sketvane::format
