#pragma once

// The auto layout of a container as the property setter writes it.

#include "doc/layout/layout.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::engine::props {

// The record a layer gets when one of its layout fields is set while it has
// no auto layout: horizontal, no gap and no padding, the other fields at
// the record's own defaults (cross gap 10, a 2x2 grid, strokes included).
doc::AutoLayout default_auto_layout();

// The layer's auto layout for writing; a layer without one gets
// `default_auto_layout()` first, so setting a single layout field turns
// any layer into a horizontal auto-layout container.
doc::AutoLayout& auto_layout_mut(doc::Node& node);

}  // namespace sketvane::engine::props
