/*
 * Checks the outline lookup and the pick built on it against small documents made in memory. Each
 * test builds its layers first, then runs a table of cases that all share that one document, so a
 * layer added or moved for one case can change the answers of the others. The first test asks for
 * one layer's outline at a time. The second sends page points through the whole pick, where
 * stacking order, nesting and visibility count too.
 */
#include "engine/core/layer_outlines.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry_outline.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

TEST(LayerOutlines, NoneForTheExcludedLayersAndWhatLiesInsideThem) {
  doc::testing::TestDoc t;
  const NodeId dragged = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  const NodeId group = t.add(NodeType::Group, dragged);
  const NodeId inner = t.add(NodeType::Rectangle, group, 10, 10, 20, 20);
  const NodeId plain = t.add(NodeType::Rectangle, t.page, 200, 0, 30, 40);
  const NodeId loose = t.add(NodeType::Group, t.page);
  // A chain of parents far longer than any walk: the excluded layer at
  // its top is 10,001 parents above the chain's first link, just in reach;
  // one link further it is out of reach.
  std::vector<NodeId> chain;
  // The indices run from 0 to 10,002. A walk from chain[0] compares chain[0] itself at step 0 and
  // chain[10,001] at step 10,001, its last, so chain[10,002] is never compared.
  for (int i = 0; i < 10'003; ++i) chain.push_back(t.add(NodeType::Rectangle, t.page));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) t.edit(chain[i]).parent = chain[i + 1];
  // Two layers each other's parent: the walk ends without finding anything.
  const NodeId a = t.add(NodeType::Rectangle, t.page, 0, 0, 5, 5);
  const NodeId b = t.add(NodeType::Rectangle, t.page);
  t.edit(a).parent = b;
  // This closes the loop, so no missing parent can end the walk from a, only the step count. The
  // excluded layer is not found by then, and a still gets its outline.
  t.edit(b).parent = a;

  // Dereferenced only for cases that expect an outline, which are all plain rectangles.
  const auto outline_of = [&](NodeId id) { return doc::shape_path(t.get(id)); };
  struct Case {
    const char* what;
    std::vector<NodeId> excluded;
    NodeId candidate;
    bool has_outline;
  };
  const Case cases[] = {
      {"an excluded layer itself", {plain, dragged}, dragged, false},
      {"inside an excluded layer, through a group", {dragged}, inner, false},
      {"beside the excluded layers", {dragged}, plain, true},
      {"nothing excluded", {}, inner, true},
      {"a group has no outline of its own", {}, loose, false},
      {"a missing layer", {}, 999'999'999, false},
      {"10,001 parents up", {chain[10'001]}, chain[0], false},
      {"10,002 parents up", {chain[10'002]}, chain[0], true},
      {"a cycle of parents", {plain}, a, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<geom::BezierPath> got = layer_outline_unless(c.excluded, t.doc, c.candidate);
    // A wrong presence ends the whole test here, so the cases after it don't run.
    ASSERT_EQ(got.has_value(), c.has_outline);
    if (got) {
      EXPECT_EQ(got->elements, outline_of(c.candidate)->elements);
    }
  }
}

TEST(LayerOutlines, ThePickLooksThroughTheExcludedLayersByOutline) {
  doc::testing::TestDoc t;
  const NodeId below = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  const NodeId round = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  // The corner's arc is centred at (40, 40). The point (2, 2) is about 53.7 from there, more than
  // the radius of 40, so it falls outside the outline though inside the box.
  t.edit(round).cold_mut().corners.radii = {40, 40, 40, 40};
  const NodeId dragged = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  // It fills its parent, so excluding the frame alone must also rule out this child, which is
  // found through its parent.
  const NodeId dragged_child = t.add(NodeType::Rectangle, dragged, 0, 0, 100, 100);
  // The centre is (250, 50) and the radius 50. The point (202, 2) is about 67.9 away, inside the
  // box only.
  const NodeId ring = t.add(NodeType::Ellipse, t.page, 200, 0, 100, 100);
  // Added after the ellipse and over the same box, it would be picked first if it were visible.
  const NodeId hidden = t.add(NodeType::Rectangle, t.page, 200, 0, 100, 100);
  t.edit(hidden).visible = false;

  struct Case {
    const char* what;
    std::vector<NodeId> excluded;
    geom::Point point;
    std::optional<NodeId> picked;
  };
  const Case cases[] = {
      {"nothing excluded: the top-most, deepest layer", {}, {50, 50}, dragged_child},
      {"the dragged frame and its content looked through", {dragged}, {50, 50}, round},
      {"a rounded corner outside the outline, inside the box", {dragged}, {2, 2}, below},
      {"an ellipse's box corner is not the ellipse", {}, {202, 2}, std::nullopt},
      {"inside the ellipse, the hidden layer over it passed over", {}, {250, 50}, ring},
      {"nothing there", {dragged}, {150, 50}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick_unless(c.excluded, t.doc, t.page, c.point), c.picked);
  }
}

}  // namespace
}  // namespace sketvane::engine
