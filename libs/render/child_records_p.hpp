#pragma once
// Private to render: a layer's children looked up together.
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::render {

// The record of each child of `node`, in list order (null for a missing
// one). Siblings' ids mostly follow one another in the map, and each is
// found next to the one before instead of by a walk from the root.
inline std::vector<const doc::Node*> child_records(const doc::Document& document, const doc::Node& node) {
  // Most layers have none: no search is started for them.
  if (node.children.empty()) return {};
  std::vector<const doc::Node*> kids(node.children.size(), nullptr);
  document.find_nodes(node.children, [&](std::size_t i, const doc::Node* child) { kids[i] = child; });
  return kids;
}

}  // namespace sketvane::render
