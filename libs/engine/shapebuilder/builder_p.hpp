#pragma once

// What the region computation gathers from the sources before arranging
// them: the parts and their page outlines, entry for entry.

#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "geom/path_arrangement.hpp"

namespace sketvane::engine {

struct BuilderOutlines {
  // The sources that gave at least one outline, bottom first.
  std::vector<NodeId> sources;
  std::vector<BuilderPart> parts;
  std::vector<geom::ArrangeInput> outlines;
};

// For each candidate source, bottom first, its fill then its stroke outline
// in page coordinates, until 256 outlines are taken.
BuilderOutlines gather_builder_outlines(const doc::Document& document, std::span<const NodeId> candidates);

}  // namespace sketvane::engine
