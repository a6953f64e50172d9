#pragma once

// The active document summarised as one JSON object for outside agents: its
// name and file, whether it has unsaved changes, its pages with the layer
// tree of the current page, its styles, counts of variables and images, the
// colour profile, the selection, the text being edited and the undo history.
// It only reads the engine and cannot fail. Layers are written as the node
// query writes them (node_json.hpp), so an agent reads one form everywhere.

#include <cstdint>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

// At most this many undo titles, newest first.
inline constexpr std::size_t kInspectUndoTitles = 20;

// The summary of the active tab, with the current page (or, with
// `all_pages`, every page) written `depth` levels deep and the other pages
// with their child count only. {"documents": 0} when nothing is open.
base::json::Value inspect_document(const Engine& engine, std::uint64_t depth, bool all_pages);

}  // namespace sketvane::engine
