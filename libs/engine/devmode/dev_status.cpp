/*
 * Walks the pages with an explicit stack instead of recursion and lists the layers whose status
 * the filter accepts. The item and visit counts run on across pages, so an early page can use up
 * the limits before later ones are reached.
 */
#include "engine/devmode/dev_status.hpp"

#include <algorithm>
#include <utility>

namespace sketvane::engine {

namespace {

bool takes(DevStatusFilter filter, doc::DevStatus status) {
  switch (filter) {
    case DevStatusFilter::ReadyForDev: return status == doc::DevStatus::ReadyForDev;
    case DevStatusFilter::Completed: return status == doc::DevStatus::Completed;
    case DevStatusFilter::Any: return status != doc::DevStatus::None;
  }
  return false;
}

}  // namespace

std::vector<DevStatusItem> nodes_by_dev_status(const doc::Document& document, DevStatusFilter filter,
                                               std::optional<NodeId> page) {
  std::vector<DevStatusItem> out;
  std::size_t visited = 0;
  std::vector<NodeId> stack;
  for (NodeId p : document.pages) {
    if (page && p != *page) continue;
    stack.assign(1, p);
    while (!stack.empty()) {
      // Tested before every pop, so neither count can pass its limit.
      if (out.size() >= kDevStatusItemLimit || visited >= kDevStatusLayerLimit) return out;
      const NodeId id = stack.back();
      stack.pop_back();
      const doc::Node* n = document.node(id);
      // An id without a record is skipped and does not count as visited.
      if (!n) continue;
      ++visited;
      if (const doc::DevStatus status = n->rare().dev_status; takes(filter, status))
        out.push_back(DevStatusItem{.id = id, .name = n->name, .page = p, .status = status});
      // Pushed last child first, so the first child is visited next.
      const std::size_t at = stack.size();
      for (NodeId child : n->children) stack.push_back(child);
      // Only the part from `at` on is reversed; the layers already waiting below it keep their
      // order.
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
    }
  }
  return out;
}

}  // namespace sketvane::engine
