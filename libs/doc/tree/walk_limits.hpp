#pragma once

#include <cstddef>

namespace sketvane::doc {

// Bounds on every walk of the node tree, so that a damaged or hostile tree
// (a cycle, a chain of millions of layers) costs a fixed amount of work.
//
// Parent chains stop after this many ancestors.
inline constexpr std::size_t kMaxAncestors = 10'000;
// Subtree walks stop after this many ids.
inline constexpr std::size_t kMaxSubtreeIds = 5'000'000;
// Section searches stop at this depth.
inline constexpr std::size_t kMaxSectionDepth = 64;
// The deepest a layer may be put below its page (a page's children are at
// depth 1). One below the ancestor limit, so that every walk up from a layer
// the edits placed still reaches its page.
inline constexpr std::size_t kMaxLayerDepth = kMaxAncestors - 1;

}  // namespace sketvane::doc
