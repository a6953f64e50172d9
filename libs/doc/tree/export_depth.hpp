#pragma once

// How deep a vector export (SVG, PDF) may nest visible layers below a chosen
// layer; deeper trees are refused before anything is written.

#include <cstdint>
#include <optional>
#include <span>

#include "doc/tree/document.hpp"

namespace sketvane::doc {

inline constexpr std::uint32_t kMaxExportDepth = 256;

struct TooDeepLayer {
  NodeId root = 0;
  NodeId layer = 0;
  friend bool operator==(const TooDeepLayer&, const TooDeepLayer&) = default;
};

// Walks each root's visible layers depth first (the root at depth 0; hidden
// layers and missing ids are not descended): the first layer deeper than
// kMaxExportDepth, with its root. Keeps its own stack, so any depth is safe.
std::optional<TooDeepLayer> first_too_deep_layer(const Document& document, std::span<const NodeId> roots);

}  // namespace sketvane::doc
