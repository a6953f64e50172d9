#pragma once

// A ready-for-dev frame or section compared with the version kept when it
// was marked: the layers inside it that were added, removed or changed
// since, each changed one described property by property.

#include <optional>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/layer_changes.hpp"

namespace sketvane::engine {

// The document as it was when the layer was marked: the current document
// with the layer's subtree replaced by its dev snapshot's records. None
// when the document keeps no snapshot of the layer.
std::optional<doc::Document> dev_snapshot_document(const doc::Document& document, NodeId id);

// The ids of the layer's subtree (itself first, depth first, children in
// order), cut at the first 40,000, sorted for lookups.
std::vector<NodeId> subtree_id_set(const doc::Document& document, NodeId id);

// Never fails: a layer that is missing or not marked as changed gives a
// list with `changed` false and no entries, a changed one without a
// snapshot `snapshot` false. Which layers were added or removed is decided
// by the subtree's id sets in the two versions, so a layer moved between
// the subtree and the rest of the file counts as added or removed. The walk keeps to the bounds of
// layer_changes.hpp (2,000 entries, 256 levels, subtrees counted to
// 40,000) and describes no layer whose record both versions share.
LayerChangeList dev_compare(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
