/*
 * Exercises the record's life on two sibling layers: made on demand, bound to one ordered
 * selection, moved with its first layer and dropped or reset when the selection changes. The tests
 * set points through the same two calls that place_rotation_origin makes, and edit the document
 * directly to move or flatten a layer.
 */
#include "engine/canvas/rotation_origin.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

// Layers a (0,0 10x10) and b (20,0 10x10) on page 1.
struct RotationOriginTest : testing::EngineFixture {
  void select(std::vector<NodeId> ids) { set_selection(engine, std::move(ids)); }
  // Writes the translation part of the transform alone, so any turn or scale stays.
  void move(NodeId id, double x, double y) {
    auto& t = tab().document.make_mut().node_mut(id).value()->transform;
    t.e = x;
    t.f = y;
  }
  // ASSERT_TRUE returns from this helper only; the calling test runs on after a failure here.
  void place(std::optional<geom::Point> p) {
    auto record = selection_rotation_origin(tab(), "transform.setRotationOrigin");
    ASSERT_TRUE(record.has_value());
    set_rotation_origin_point(**record, document(), p);
  }
};

// The refusal comes before the counter is raised, so the counter must stay as it was.
TEST_F(RotationOriginTest, NothingSelectedFails) {
  const auto counter = tab().change_counter;
  auto r = selection_rotation_origin(tab(), "transform.rotationOrigin");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "command `transform.rotationOrigin` is not available right now: nothing is selected");
  EXPECT_EQ(tab().change_counter, counter);
  EXPECT_FALSE(rotation_origin_point(tab()).has_value());
}

TEST_F(RotationOriginTest, CentreByDefaultAndCustomPoint) {
  select({a, b});
  // The two boxes together span x 0 to 30 and y 0 to 10, so the centre is (15, 5).
  EXPECT_EQ(rotation_origin_point(tab()), (geom::Point{15, 5}));
  EXPECT_FALSE(rotation_origin(tab()).has_value());
  place(geom::Point{40, 40});
  EXPECT_EQ(rotation_origin(tab()), (geom::Point{40, 40}));
  EXPECT_EQ(rotation_origin_point(tab()), (geom::Point{40, 40}));
  place(std::nullopt);  // reset
  EXPECT_EQ(rotation_origin_point(tab()), (geom::Point{15, 5}));
}

TEST_F(RotationOriginTest, OriginFollowsTheFirstLayer) {
  select({a, b});
  place(geom::Point{40, 40});
  move(a, 5, 7);
  // The point is held relative to a, so moving a by (5, 7) takes (40, 40) to (45, 47), while b
  // stays put.
  EXPECT_EQ(rotation_origin(tab()), (geom::Point{45, 47}));
}

TEST_F(RotationOriginTest, AnotherOrderDropsTheRecord) {
  select({a, b});
  place(geom::Point{40, 40});
  select({b, a});
  // The record is gone from the tab itself, not just ignored by the readers.
  EXPECT_FALSE(tab().edit.rotation_origin.has_value());
  EXPECT_EQ(rotation_origin_point(tab()), (geom::Point{15, 5}));
}

TEST_F(RotationOriginTest, RebindingResetsToHiddenCentre) {
  select({a});
  place(geom::Point{3, 3});
  tab().edit.rotation_origin->shown = true;
  // A record made for another selection (as if pruning had not yet run).
  tab().selection = {b};
  // Assigning the selection directly leaves the old record in place, so the call below has to
  // notice the mismatch by itself.
  const auto counter = tab().change_counter;
  auto r = selection_rotation_origin(tab(), "transform.rotationOrigin");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ((*r)->kind, RotationOriginKind::Centre);
  EXPECT_FALSE((*r)->shown);
  EXPECT_EQ((*r)->ids, std::vector<NodeId>{b});
  EXPECT_EQ(tab().change_counter, counter + 1);
  // The same selection keeps its record.
  (*r)->shown = true;
  EXPECT_TRUE((*selection_rotation_origin(tab(), "x"))->shown);
}

// With a and d at 0 the layer is flattened to a point and no inverse exists, so the page point
// cannot be expressed in its coordinates.
TEST_F(RotationOriginTest, DegenerateLayersKeepTheCentre) {
  select({a});
  auto& t = tab().document.make_mut().node_mut(a).value()->transform;
  t.a = 0;
  t.d = 0;  // determinant 0
  place(geom::Point{1, 2});
  EXPECT_EQ(tab().edit.rotation_origin->kind, RotationOriginKind::Centre);
  EXPECT_FALSE(rotation_origin(tab()).has_value());
}

TEST_F(RotationOriginTest, MarkerOnlyWhenShownOutsideEditModes) {
  select({a});
  place(geom::Point{3, 4});
  EXPECT_FALSE(rotation_origin_marker(tab()).has_value());  // not shown
  tab().edit.rotation_origin->shown = true;
  EXPECT_EQ(rotation_origin_marker(tab()), (geom::Point{3, 4}));
  tab().edit.text_edit = TextEditSession{a};
  EXPECT_FALSE(rotation_origin_marker(tab()).has_value());
  // Text editing ends first, so that the last check depends on vector edit mode alone.
  tab().edit.text_edit.reset();
  tab().edit.vector_edit = VectorEditSession{.id = a};
  EXPECT_FALSE(rotation_origin_marker(tab()).has_value());
}

}  // namespace
}  // namespace sketvane::engine
