/*
 * Checks the structure helpers on three kinds of input: fresh layer records, a small fixture
 * document whose ids are written into the tables, and generated documents. Most tests run a table
 * of inputs and expected id lists, where the order of the result matters as much as its members.
 * The generated case compares in_layer_order with a full walk of the page, an independent way to
 * reach the same order. Ids such as 99 stand for layers that don't exist and cover the
 * missing-layer paths.
 */
#include "engine/support/structure_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using doc::BlendMode;
using doc::NodeKind;
using doc::NodeType;
using doc::StrokeAlign;

// Alpha is fixed at 1, so the paints expected below are all opaque.
doc::Paint solid(float r, float g, float b) { return doc::solid_paint(doc::Color{r, g, b, 1}); }

TEST(NewNode, DefaultsPerKind) {
  const doc::Paint white = solid(1, 1, 1);
  // Divided as floats, because the paints are compared for exact equality; a rounded literal such
  // as 0.85 would not match 217/255.
  const doc::Paint grey = solid(217.0f / 255, 217.0f / 255, 217.0f / 255);
  const doc::Paint black = solid(0, 0, 0);
  const doc::Paint violet = solid(151.0f / 255, 71.0f / 255, 1);
  struct Row {
    NodeType type;
    std::vector<doc::Paint> fills;
    std::vector<doc::Paint> strokes;
    StrokeAlign align;
    bool clip;
    BlendMode blend;
  };
  // One row per node kind. A new kind needs its own row here, as nothing in the loop notices one
  // that is absent.
  const Row rows[] = {
      {NodeType::Page, {}, {}, StrokeAlign::Inside, false, BlendMode::PassThrough},
      {NodeType::Frame, {white}, {}, StrokeAlign::Inside, true, BlendMode::PassThrough},
      {NodeType::Group, {}, {}, StrokeAlign::Inside, false, BlendMode::PassThrough},
      {NodeType::Section, {white}, {}, StrokeAlign::Inside, false, BlendMode::PassThrough},
      {NodeType::Rectangle, {grey}, {}, StrokeAlign::Inside, false, BlendMode::Normal},
      {NodeType::Ellipse, {grey}, {}, StrokeAlign::Inside, false, BlendMode::Normal},
      {NodeType::Polygon, {grey}, {}, StrokeAlign::Inside, false, BlendMode::Normal},
      {NodeType::Star, {grey}, {}, StrokeAlign::Inside, false, BlendMode::Normal},
      {NodeType::Line, {}, {black}, StrokeAlign::Center, false, BlendMode::Normal},
      {NodeType::Vector, {grey}, {}, StrokeAlign::Center, false, BlendMode::Normal},
      {NodeType::Text, {black}, {}, StrokeAlign::Inside, false, BlendMode::Normal},
      {NodeType::BooleanOp, {}, {}, StrokeAlign::Inside, false, BlendMode::PassThrough},
      {NodeType::Component, {white}, {}, StrokeAlign::Inside, true, BlendMode::PassThrough},
      {NodeType::ComponentSet, {}, {violet}, StrokeAlign::Inside, true, BlendMode::PassThrough},
      {NodeType::Instance, {}, {}, StrokeAlign::Inside, true, BlendMode::PassThrough},
      {NodeType::Slice, {}, {}, StrokeAlign::Inside, false, BlendMode::Normal},
  };
  for (const Row& row : rows) {
    // Adds the kind's name to a failure message; without it a failed check in this loop would not
    // tell which row it came from.
    SCOPED_TRACE(doc::node_type_name(row.type));
    const doc::Node n = new_node(7, NodeKind::of_type(row.type), "Layer", 30, 40);
    EXPECT_EQ(n.id, 7u);
    EXPECT_EQ(n.name, "Layer");
    EXPECT_EQ(n.type(), row.type);
    EXPECT_EQ(n.width, 30);
    EXPECT_EQ(n.height, 40);
    EXPECT_EQ(std::vector<doc::Paint>(n.fills.begin(), n.fills.end()), row.fills);
    EXPECT_EQ(std::vector<doc::Paint>(n.strokes.begin(), n.strokes.end()), row.strokes);
    EXPECT_EQ(n.stroke->align, row.align);
    EXPECT_EQ(n.clip, row.clip);
    EXPECT_EQ(n.blend, row.blend);
    // The component set is the one kind with dashes and rounded corners, so both expectations hang
    // on this flag instead of taking two more table columns.
    const bool set = row.type == NodeType::ComponentSet;
    const std::vector<double> dashes = set ? std::vector<double>{10, 5} : std::vector<double>{};
    EXPECT_EQ(n.stroke->dashes, dashes);
    const double r = set ? 5 : 0;
    EXPECT_EQ(n.cold().corners.radii, (std::array<double, 4>{r, r, r, r}));
    // The constant defaults.
    EXPECT_EQ(n.transform, geom::Transform::identity());
    EXPECT_TRUE(n.visible);
    EXPECT_FALSE(n.locked);
    EXPECT_EQ(n.opacity, 1);
    EXPECT_EQ(n.stroke->weight, 1);
    EXPECT_EQ(n.stroke->miter_limit, 4);
    EXPECT_EQ(n.stroke->join, doc::StrokeJoin::Miter);
    EXPECT_FALSE(n.parent.has_value());
    EXPECT_TRUE(n.children.empty());
    EXPECT_FALSE(n.bool_op.has_value());
  }
}

// The width tests the negative case and the height the NaN case. They need separate proof: NaN < 0
// is false, so a plain "below zero" test would let NaN through.
TEST(NewNode, SizesBelowZeroOrNotNumbersBecomeZero) {
  const doc::Node n =
      new_node(3, NodeKind::of_type(NodeType::Rectangle), "R", -5, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(n.width, 0);
  EXPECT_EQ(n.height, 0);
}

TEST(SortedIds, AscendingWithoutRepeats) {
  const std::vector<NodeId> ids{7, 3, 7, 1};
  EXPECT_EQ(sorted_ids(ids), (std::set<NodeId>{1, 3, 7}));
  EXPECT_TRUE(sorted_ids({}).empty());
}

TEST(TopmostIds, DropsLayersInsideListedAncestors) {
  const doc::Document d = testing::structure_document();
  struct Row {
    std::vector<NodeId> in, out;
  };
  // In the fixture, layer 5 lies under both 4 and 2, while 7 is outside 2. For {5, 2, 7} the
  // ancestors of 5 include the listed 2, so 5 is dropped, and 2 and 7 stay in the order given.
  const Row rows[] = {
      {{3, 2}, {2}},          // a child and its parent
      {{5, 2, 7}, {2, 7}},    // a grandchild goes too
      {{7, 3}, {7, 3}},       // unrelated layers keep the given order
      {{6, 5}, {6, 5}},       // siblings
      {{99, 5, 4}, {99, 4}},  // a missing layer has no ancestors
  };
  for (const Row& row : rows) EXPECT_EQ(topmost_ids(d, row.in), row.out);
}

TEST(InLayerOrder, FollowsThePageOfTheFirstId) {
  const doc::Document d = testing::structure_document();
  struct Row {
    std::vector<NodeId> in, out;
  };
  // The first id chooses the page. In {7, 12, 99, 2} that is the page of 7, so 2 and 7 are sorted
  // by place; 12 is on another page and 99 is missing, so neither has a place and they follow in
  // their given order.
  const Row rows[] = {
      {{7, 6, 2, 3}, {2, 3, 6, 7}},
      {{12, 7}, {12, 7}},  // 7 is off page 2: it follows
      {{7, 12, 99, 2}, {2, 7, 12, 99}},
      {{99, 7, 2}, {99, 7, 2}},  // no page for the first id: unchanged
  };
  for (const Row& row : rows) EXPECT_EQ(in_layer_order(d, row.in), row.out);
}

// The order comes from each layer's place among its siblings, not from a
// walk over the page: on generated documents it must still be the walk's.
TEST(InLayerOrder, AgreesWithTheWalkOverThePage) {
  doc::GeneratorOptions options;
  options.layers = 400;
  options.max_depth = 8;
  doc::DocumentGenerator generator(options);
  for (int round = 0; round < 20; ++round) {
    const doc::Document d = generator.document();
    const NodeId page = d.pages.front();
    const std::vector<NodeId> walk = doc::subtree_ids(d, page);
    // Every third layer of the page, backwards, with a layer of another
    // page and a missing id mixed in: those two keep their places at the end.
    std::vector<NodeId> picked;
    // The test runs before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index never wraps inside it. Going backwards hands the function the reverse of the order it
    // must produce.
    for (std::size_t i = walk.size(); i-- > 0;)
      if (i % 3 == 0) picked.push_back(walk[i]);
    const std::vector<NodeId> other = doc::subtree_ids(d, d.pages.back());
    const NodeId elsewhere = other.back();
    // Inserted second, not first: in_layer_order takes its page from the first id, so a foreign
    // layer in front would make it sort by the wrong page.
    picked.insert(picked.begin() + 1, elsewhere);
    picked.push_back(999'999'999);
    std::vector<NodeId> expected;
    for (std::size_t i = 0; i < walk.size(); ++i)
      if (i % 3 == 0) expected.push_back(walk[i]);
    // Neither of these two has a place on the page, so they come last, in the order they have in
    // the picked list: the foreign layer from near its front, then the missing id from its end.
    expected.push_back(elsewhere);
    expected.push_back(999'999'999);
    EXPECT_EQ(in_layer_order(d, picked), expected) << "round " << round;
  }
}

TEST(CollectBuilderShapes, TakesVisibleUnlockedShapesThroughGroups) {
  doc::Document d("Doc");
  // Parent 1 is the new document's first page. value() throws if an insertion fails, so a broken
  // setup stops the test instead of passing on wrong ids.
  auto add = [&](NodeId parent, NodeType type) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), "L", 0, 0, 10, 10).value();
  };
  const NodeId group = add(1, NodeType::Group);
  const NodeId hidden = add(group, NodeType::Rectangle);
  const NodeId locked = add(group, NodeType::Ellipse);
  const NodeId star = add(group, NodeType::Star);
  d.get_node_mut(hidden)->visible = false;
  d.get_node_mut(locked)->locked = true;
  const NodeId instance = add(1, NodeType::Instance);
  // Visible, unlocked and of an accepted kind, so the instance above it is the one reason for it
  // to be refused.
  const NodeId in_instance = add(instance, NodeType::Rectangle);
  const NodeId frame = add(1, NodeType::Frame);

  std::vector<NodeId> out;
  collect_builder_shapes(d, group, 0, out);
  EXPECT_EQ(out, std::vector<NodeId>{star});
  // The helper appends and doesn't clear, so the star has to go before the next calls. Those three
  // then share one list, which stays empty if all of them add nothing.
  out.clear();
  collect_builder_shapes(d, in_instance, 0, out);
  // A frame is neither opened like a group nor taken as a shape, so the walk ends at it.
  collect_builder_shapes(d, frame, 0, out);
  collect_builder_shapes(d, 99, 0, out);
  EXPECT_TRUE(out.empty());
  // Groups below 64 levels are not opened, and a group is never a shape.
  collect_builder_shapes(d, group, 64, out);
  // Depth 64 is past the limit of 63, so the group falls through to the kind check, which refuses
  // groups. The star inside, found from depth 0 above, is not reached.
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace sketvane::engine
