#pragma once

// Helpers that every command creating, copying or restructuring layers
// shares. None of them touches tabs, the selection or the undo history:
// they work on a document or on plain values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// A new layer record with the engine's defaults for its kind, not yet in any
// document: the caller sets the transform, overrides what it needs and
// inserts it. Width and height below 0 (or not a number) become 0.
//
// Containers blend as pass-through and leaf layers as normal; frames,
// components, component sets and instances clip; lines and vectors stroke on
// the outline's centre; a component set gets a dashed violet stroke and a
// radius of 5 on every corner.
inline doc::Node new_node(NodeId id, doc::NodeKind kind, std::string_view name, double width, double height) {
  return doc::Node::make(id, std::move(kind), name, width, height);
}

// A JSON number made a position in a list (a child index, a page's place):
// negatives give 0, fractions are cut toward zero, values past 64 bits
// saturate.
inline std::uint64_t list_position(double v) {
  if (!(v > 0)) return 0;
  if (v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(v);
}

// The ids in ascending order, each once: the set of a command's targets.
std::set<NodeId> sorted_ids(std::span<const NodeId> ids);

// The ids none of whose ancestors is also listed, in the given order. An id
// whose layer is missing has no ancestors and stays. Moving or turning a
// layer already carries its descendants, so they are dropped first.
std::vector<NodeId> topmost_ids(const doc::Document& document, std::span<const NodeId> ids);

// The places of layers among their siblings: each parent's child list is
// indexed once, on its first question, so asking about many children of one
// long list costs its length once instead of once per child. The answers are
// those of the lists as they were when first asked.
class SiblingPositions {
 public:
  std::optional<std::size_t> position(const doc::Node& parent, NodeId parent_id, NodeId child);

 private:
  std::unordered_map<NodeId, std::unordered_map<NodeId, std::size_t>> positions_;
};

// The ids sorted by their place in the layer order (depth first, a layer
// before its children, back to front) of the page holding the first id; ids
// off that page follow in their given order. When the first id's page can't
// be found the ids come back unchanged.
std::vector<NodeId> in_layer_order(const doc::Document& document, std::span<const NodeId> ids);

// Appends the layers under `id` that the shape builder works on: groups are
// opened (down to 64 levels), and a layer counts when it is a shape, line,
// vector, text or boolean group, visible, unlocked and not inside a boolean
// group or an instance. The same id may be appended twice when visited
// twice; the caller removes repeats.
void collect_builder_shapes(const doc::Document& document, NodeId id, unsigned depth,
                            std::vector<NodeId>& out);

}  // namespace sketvane::engine
