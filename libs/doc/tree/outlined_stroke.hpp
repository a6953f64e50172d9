#pragma once

#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {

// What a layer was before its stroke was turned into outline geometry: its
// kind, paints and stroke settings, kept so the outline can be traced back.
struct Original {
  NodeKind kind;
  std::vector<Paint> fills;
  std::vector<Paint> strokes;
  StrokeProps stroke;

  friend bool operator==(const Original&, const Original&) = default;
};

}  // namespace sketvane::doc
