#include "engine/canvas/layer_boxes.hpp"

#include <random>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/canvas/snapping.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// A page of mixed layers on a coarse grid, so that edges, centres and gaps
// coincide often: rectangles, frames (some rotated, some holding nested
// frames and rectangles), groups holding frames, hidden and locked layers,
// and one frame of many children for drags inside a frame.
struct RandomPage {
  doc::testing::TestDoc t;
  NodeId crowded = 0;
  std::vector<NodeId> top;

  explicit RandomPage(std::mt19937& random, int layers = 320) {
    std::uniform_int_distribution<int> cell(0, 40), size(1, 6), kind(0, 99);
    crowded = t.add(NodeType::Frame, t.page, -2000, -2000, 1500, 1500);
    for (int i = 0; i < 300; ++i)
      t.add(NodeType::Rectangle, crowded, cell(random) * 30.0, cell(random) * 30.0, size(random) * 10.0, 20);
    top.push_back(crowded);
    for (int i = 0; i < layers; ++i) {
      const double x = cell(random) * 25.0, y = cell(random) * 25.0;
      const double w = size(random) * 10.0, h = size(random) * 10.0;
      const int k = kind(random);
      NodeId id = 0;
      if (k < 60) {
        id = t.add(NodeType::Rectangle, t.page, x, y, w, h);
      } else if (k < 80) {
        id = t.add(NodeType::Frame, t.page, x, y, w * 3, h * 3);
        if (kind(random) < 50) {
          const NodeId nested = t.add(NodeType::Frame, id, 5, 5, w, h);
          t.add(NodeType::Rectangle, nested, 0, 0, 5, 5);
        }
      } else if (k < 90) {
        id = t.add(NodeType::Group, t.page, x, y, w * 2, h * 2);
        t.add(NodeType::Frame, id, 0, 0, w * 2, h * 2);
      } else {
        id = t.add(NodeType::Section, t.page, x, y, w * 4, h * 4);
      }
      shake(random, id);
      top.push_back(id);
    }
  }

  // Turns, hides or locks the layer now and then.
  void shake(std::mt19937& random, NodeId id) {
    std::uniform_int_distribution<int> roll(0, 99);
    doc::Node& n = t.edit(id);
    const int r = roll(random);
    if (r < 10) n.transform = geom::rotate_about(n.transform, n.width / 2, n.height / 2, 30);
    if (r >= 10 && r < 18) n.visible = false;
    if (r >= 18 && r < 26) n.locked = true;
  }
};

// Edits a few of the page's layers the way gestures and commands do:
// moves and resizes, hiding and showing, locking, turning, an edit deep
// inside a top-level frame.
void edit_a_few(std::mt19937& random, RandomPage& p, doc::Document& d) {
  std::uniform_int_distribution<std::size_t> pick(0, p.top.size() - 1);
  std::uniform_int_distribution<int> roll(0, 5), step(-3, 3);
  for (int e = 0; e < 4; ++e) {
    const NodeId id = p.top[pick(random)];
    doc::Node* n = d.get_node_mut(id);
    switch (roll(random)) {
      case 0: n->transform.e += step(random) * 25.0; break;
      case 1: n->width = std::max(1.0, n->width + step(random) * 10.0); break;
      case 2: n->visible = !n->visible; break;
      case 3: n->locked = !n->locked; break;
      case 4: n->transform = geom::rotate_about(n->transform, 0, 0, 15); break;
      default:
        if (!n->children.empty()) {
          const NodeId inner = n->children[0];
          d.get_node_mut(inner)->transform.f += 5;
        }
    }
  }
  d.take_changed();
}

void expect_same_targets(const SnapTargets& got, const SnapTargets& want, const std::string& what) {
  EXPECT_EQ(got.moving_box, want.moving_box) << what;
  EXPECT_EQ(got.x_targets, want.x_targets) << what;
  EXPECT_EQ(got.y_targets, want.y_targets) << what;
  EXPECT_EQ(got.boxes, want.boxes) << what;
  EXPECT_EQ(got.points, want.points) << what;
  EXPECT_EQ(got.space, want.space) << what;
  EXPECT_EQ(got.x_order, want.x_order) << what;
  EXPECT_EQ(got.y_order, want.y_order) << what;
  EXPECT_EQ(got.point_order, want.point_order) << what;
}

// Snapping a box dragged through the page with the index must give the
// offsets, snap lines and spacing marks of the plain search over the lists.
void expect_same_snaps(std::mt19937& random, const SnapTargets& indexed, SnapTargets plain, const std::string& what) {
  plain.x_order.clear();
  plain.y_order.clear();
  std::uniform_int_distribution<int> at(-40, 1100);
  for (int k = 0; k < 40; ++k) {
    const double dx = at(random), dy = at(random) / 2.0;
    for (double tolerance : {5.0, 60.0}) {
      const SnapResult got = snap_moved_box(indexed, dx, dy, tolerance);
      const SnapResult want = snap_moved_box(plain, dx, dy, tolerance);
      EXPECT_EQ(got.dx, want.dx) << what << " at " << dx << ", " << dy;
      EXPECT_EQ(got.dy, want.dy) << what << " at " << dx << ", " << dy;
      EXPECT_EQ(got.guides, want.guides) << what << " at " << dx << ", " << dy;
    }
  }
}

TEST(LayerBoxIndex, SnapTargetsAndSnapsMatchThePlainBuildAcrossEdits) {
  std::mt19937 random(2027);
  for (int round = 0; round < 6; ++round) {
    RandomPage p(random);
    DocHandle snapshot(p.t.doc);
    std::shared_ptr<const LayerBoxIndex> page_index = LayerBoxIndex::build(snapshot, p.t.page);
    std::shared_ptr<const LayerBoxIndex> frame_index = LayerBoxIndex::build(snapshot, p.crowded);
    std::uniform_int_distribution<std::size_t> pick(1, p.top.size() - 1);
    for (int edit = 0; edit < 8; ++edit) {
      const doc::Document& d = *snapshot;
      const doc::Node& crowded = *d.node(p.crowded);
      const std::vector<std::vector<NodeId>> movings = {
          {p.top[pick(random)]},
          {p.top[pick(random)], p.top[pick(random)]},
          {crowded.children[3]},
          {crowded.children[7], crowded.children[250]},
      };
      for (const std::vector<NodeId>& moving : movings) {
        const std::string what = "round " + std::to_string(round) + " edit " + std::to_string(edit) + " moving " +
                                 std::to_string(moving.front());
        const bool in_frame = d.node(moving.front())->parent == p.crowded;
        const SnapTargets plain = layer_snap_targets(d, p.t.page, moving);
        const SnapTargets indexed = layer_snap_targets(d, p.t.page, moving, in_frame ? frame_index : page_index);
        ASSERT_TRUE(indexed.box_index) << what;
        expect_same_targets(indexed, plain, what);
        expect_same_snaps(random, indexed, plain, what);
      }
      // The next snapshot's index made from this one matches a fresh one.
      doc::Document next = d;
      edit_a_few(random, p, next);
      snapshot = DocHandle(std::move(next));
      page_index = page_index->updated(snapshot);
      frame_index = frame_index->updated(snapshot);
      ASSERT_TRUE(page_index && frame_index);
      const auto fresh = LayerBoxIndex::build(snapshot, p.t.page);
      ASSERT_EQ(page_index->children().size(), fresh->children().size());
      for (std::size_t i = 0; i < fresh->children().size(); ++i) {
        const LayerBoxIndex::Child &got = page_index->children()[i], &want = fresh->children()[i];
        EXPECT_EQ(got.snaps, want.snaps) << i;
        if (want.snaps) EXPECT_EQ(got.box, want.box) << i;
        EXPECT_EQ(got.reach, want.reach) << i;
      }
    }
  }
}

TEST(LayerBoxIndex, ContainerSearchesMatchThePlainOnes) {
  std::mt19937 random(4051);
  std::uniform_int_distribution<int> at(-20, 1100);
  for (int round = 0; round < 6; ++round) {
    RandomPage p(random);
    DocHandle snapshot(p.t.doc);
    std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, p.t.page);
    std::uniform_int_distribution<std::size_t> pick(0, p.top.size() - 1);
    for (int edit = 0; edit < 6; ++edit) {
      const doc::Document& d = *snapshot;
      for (int k = 0; k < 200; ++k) {
        const geom::Point point{at(random) + 0.5, at(random) + 0.5};
        const std::vector<NodeId> skip = {p.top[pick(random)]};
        const std::string what = "round " + std::to_string(round) + " at " + std::to_string(point.x) + ", " +
                                 std::to_string(point.y);
        EXPECT_EQ(node_at_point(d, p.t.page, point, skip, 0, false, index.get()),
                  node_at_point(d, p.t.page, point, skip, 0, false))
            << what;
        EXPECT_EQ(drop_target_at(d, p.t.page, point.x, point.y, skip, index.get()),
                  drop_target_at(d, p.t.page, point.x, point.y, skip))
            << what;
      }
      doc::Document next = d;
      edit_a_few(random, p, next);
      // The old snapshot's index does not describe the edited page; a
      // search there takes the plain path.
      EXPECT_FALSE(index->describes(next));
      snapshot = DocHandle(std::move(next));
      index = index->updated(snapshot);
      ASSERT_TRUE(index);
      EXPECT_TRUE(index->describes(*snapshot));
    }
  }
}

// A change to the page's own list (a layer added, removed or moved in the
// stack) gives an index of the new list, equal to a fresh one.
TEST(LayerBoxIndex, ChangesToTheChildListGiveTheNewList) {
  std::mt19937 random(77);
  RandomPage p(random, 40);
  DocHandle snapshot(p.t.doc);
  const auto index = LayerBoxIndex::build(snapshot, p.t.page);
  doc::Document next = *snapshot;
  const NodeId added =
      *doc::insert_new_node(next, p.t.page, doc::NodeKind::of_type(NodeType::Frame), "Added", 0, 0, 500, 500);
  next.take_changed();
  const DocHandle after(std::move(next));
  EXPECT_FALSE(index->describes(*after));
  const auto updated = index->updated(after);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->children().back().id, added);
  EXPECT_EQ(updated->positions_of(added), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(p.top.size())}));
  EXPECT_EQ(node_at_point(*after, p.t.page, {499, 499}, {}, 0, false, updated.get()),
            node_at_point(*after, p.t.page, {499, 499}, {}, 0, false));
}

TEST(LayerBoxCache, IndexesOnlyLargeContainersAndFollowsSnapshots) {
  std::mt19937 random(5);
  RandomPage p(random);
  const DocHandle snapshot(p.t.doc);
  LayerBoxCache cache;
  const auto page = cache.get(snapshot, p.t.page);
  ASSERT_TRUE(page);
  EXPECT_EQ(cache.get(snapshot, p.t.page), page);
  EXPECT_EQ(cache.get(snapshot, p.top.back()), nullptr);  // few children
  EXPECT_EQ(cache.get(snapshot, 999'999), nullptr);       // missing
  doc::Document next = *snapshot;
  edit_a_few(random, p, next);
  const DocHandle after(std::move(next));
  const auto followed = cache.get(after, p.t.page);
  ASSERT_TRUE(followed);
  EXPECT_NE(followed, page);
  EXPECT_EQ(&followed->snapshot().get(), &after.get());
}

}  // namespace
}  // namespace sketvane::engine
