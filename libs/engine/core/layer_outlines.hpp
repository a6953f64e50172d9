#pragma once

// Hit tests that look through the layers being dragged: the outline each
// layer under the point offers unless it is one of them or inside one, and
// the pick made by those outlines, for finding the instance that a dropped
// component swaps.

#include <optional>
#include <span>

#include "doc/tree/document.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

struct OpenDoc;

// The layer's outline in its own coordinates (a vector's network, a text's
// glyphs, a boolean group's result, a shape's or a box's outline), unless
// the layer is one of the excluded ones or lies inside one (parents
// followed at most 10,001 steps). None as well for a layer without an
// outline (a group, a page). Hit tests that must look through the layers
// being dragged ask this of each layer under the point.
std::optional<geom::BezierPath> layer_outline_unless(std::span<const NodeId> excluded,
                                                     const doc::Document& document, NodeId candidate);
// The outline hook a listing of the layers under a point hands to
// doc::nodes_at_point, over the tab's document and selection as they are
// now: each layer's outline (layer_outline_unless), none for a selected
// layer or one inside it, which is then tested as without the hook (a
// selected text on its whole box).
doc::BooleanOutline hit_outline_hook(const OpenDoc& tab);
// The deepest of the top-most layers under the page point whose outline
// holds it, found as a click finds it (hidden and locked layers, clipped
// content and what a mask hides are passed over), looking through the
// excluded layers and everything inside them to what lies below.
std::optional<NodeId> pick_unless(std::span<const NodeId> excluded, const doc::Document& document, NodeId page,
                                  geom::Point point);

}  // namespace sketvane::engine
