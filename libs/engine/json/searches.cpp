/*
 * Answers small questions about layers, segments and ids by scanning lists in the order given. Ids
 * and indices may be stale: those that no longer resolve are passed over. Results keep the input's
 * order and its repeats.
 */
#include "engine/json/searches.hpp"

#include <algorithm>

namespace sketvane::engine {

namespace {

// A linear scan, so the filters below cost the product of the list lengths.
bool contains(std::span<const std::uint64_t> list, std::uint64_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

bool slot_bound_elsewhere(const doc::Document& document, std::span<const NodeId> layers, NodeId excluded,
                          std::string_view name) {
  for (NodeId id : layers) {
    if (id == excluded) continue;
    const doc::Node* node = document.node(id);
    if (node == nullptr) continue;
    const auto& refs = node->rare().prop_refs;
    // The iterator must be checked against `end()` before its value is compared.
    if (auto it = refs.find("slot"); it != refs.end() && it->second == name) return true;
  }
  return false;
}

std::optional<NodeId> first_widget_frame(const doc::Document& document, std::span<const NodeId> layers) {
  for (NodeId id : layers) {
    const doc::Node* node = document.node(id);
    if (node == nullptr || !node->is(doc::NodeType::Frame)) continue;
    // Only the presence of the key counts, not its data.
    if (node->rare().plugin_data.contains(kWidgetDataKey)) return id;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> segments_clear_of(std::span<const std::uint64_t> indices,
                                             std::span<const doc::Segment> segments,
                                             std::span<const std::uint64_t> vertices) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i : indices) {
    // Must come before the indexing below.
    if (i >= segments.size()) continue;
    const doc::Segment& s = segments[i];
    // One shared end is enough to drop a segment: with `vertices` {1}, segment (0, 1) goes and (2,
    // 3) stays.
    if (contains(vertices, s.a) || contains(vertices, s.b)) continue;
    out.push_back(i);
  }
  return out;
}

std::vector<std::uint64_t> ids_in_neither(std::span<const std::uint64_t> ids,
                                          std::span<const std::uint64_t> first,
                                          std::span<const std::uint64_t> second) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t id : ids) {
    // For ids {5, 3, 5, 8}, `first` {3} and `second` {8}, the result is {5, 5}.
    if (!contains(first, id) && !contains(second, id)) out.push_back(id);
  }
  return out;
}

}  // namespace sketvane::engine
