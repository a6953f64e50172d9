#pragma once

// Two versions of a document compared layer by layer: which layers were
// added, removed or changed, for the people who review a version (the
// branch review, the dev-mode comparison of a layer with its snapshot).
// Layers whose records the two versions share are not described, though
// the walk still goes below them; the walk stops 256 levels down and the
// list at 2,000 entries, so a huge document still answers quickly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/change_list_json_p.hpp"

namespace sketvane::engine {

// The most entries a list keeps, the most layers counted in an added or
// removed subtree, and the deepest level compared.
inline constexpr std::size_t kMaxLayerChanges = 2000;
inline constexpr std::uint64_t kMaxLayerChangeSubtree = 40'000;
inline constexpr std::uint64_t kMaxLayerChangeDepth = 256;

struct LayerChangeList {
  // For a whole-document comparison, the newer document's name.
  std::string name;
  std::vector<LayerChange> changes;
  // None for a whole-document comparison.
  std::optional<NodeId> id;
  // The kept entries by change ("modified" counts "changed" ones).
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t modified = 0;
  bool changed = false;
  bool snapshot = false;
  // An entry was dropped because the list was full.
  bool truncated = false;
  friend bool operator==(const LayerChangeList&, const LayerChangeList&) = default;
};

// The property changes of one layer between the base and the newer
// version; empty when nothing reportable changed.
using DescribeChanges = std::function<std::vector<PropertyChange>(const doc::Document& base,
                                                                  const doc::Document& newer, NodeId id)>;

// What a comparison walks with. Without id sets a layer belongs to a
// version when that document holds it; with them (sorted), only when its
// set lists it, so a layer moved out of the compared subtree counts as
// removed from it and one moved in as added.
struct LayerComparison {
  const doc::Document& base;
  const doc::Document& newer;
  const DescribeChanges& describe;
  LayerChangeList& list;
  const std::vector<NodeId>* base_ids = nullptr;
  const std::vector<NodeId>* newer_ids = nullptr;
};

// Every page of the newer version compared with the base's, in page order,
// then the base's pages that the newer one lacks as removed.
LayerChangeList compare_layer_trees(const doc::Document& base, const doc::Document& newer,
                                    const DescribeChanges& describe);

// Compares a layer that both versions hold, and everything below it: a
// changed entry when `describe` reports something, added entries for new
// children (last child first), removed ones for children the newer version
// lacks (in order), each decided by the id sets when the comparison has them. Does nothing past depth 256, once the list is
// truncated, or for a layer the newer version lacks.
void compare_layer(LayerComparison& comparison, NodeId id, std::uint64_t depth);

// An "added" or "removed" entry for a layer of the document, counting its
// subtree (at most 40,000); nothing for a layer the document lacks.
void add_layer_entry(LayerChangeList& list, const doc::Document& document, NodeId id, std::uint64_t depth,
                     ChangeKind change);

// Appends the entry and counts it, or, with 2,000 entries kept already,
// drops it and marks the list truncated.
void push_layer_change(LayerChangeList& list, LayerChange entry);

// {"added", "changed", "changes", "id", "modified", "name", "removed",
// "snapshot", "truncated"}; "id" is null for a whole-document comparison.
base::json::Value layer_change_list_to_value(const LayerChangeList& list);

}  // namespace sketvane::engine
