#include "engine/canvas/layer_boxes.hpp"

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <new>
#include <numeric>
#include <random>
#include <span>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/canvas/mixed_layers_test_util.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/generate/synthetic_document.hpp"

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
    std::uniform_int_distribution<int> cell(0, 40), size(1, 6);
    crowded = t.add(NodeType::Frame, t.page, -2000, -2000, 1500, 1500);
    for (int i = 0; i < 300; ++i)
      t.add(NodeType::Rectangle, crowded, cell(random) * 30.0, cell(random) * 30.0, size(random) * 10.0, 20);
    top.push_back(crowded);
    for (int i = 0; i < layers; ++i) top.push_back(testing::add_mixed_layer(t, random, 1, 50));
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

// The set read partly from the index lists the plain build's targets and
// boxes, in its order; its searches are checked against the plain ones
// below.
void expect_same_targets(const SnapTargets& got, const SnapTargets& want, const std::string& what) {
  EXPECT_EQ(got.moving_box, want.moving_box) << what;
  EXPECT_EQ(listed_targets(got, true), listed_targets(want, true)) << what;
  EXPECT_EQ(listed_targets(got, false), listed_targets(want, false)) << what;
  EXPECT_EQ(listed_boxes(got), listed_boxes(want)) << what;
  EXPECT_EQ(got.points, want.points) << what;
  EXPECT_EQ(got.space, want.space) << what;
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
        if (want.snaps) { EXPECT_EQ(got.box, want.box) << i; }
        EXPECT_EQ(got.reach, want.reach) << i;
      }
    }
  }
}

// Layers in two aligned columns of two widths, so that hundreds of
// targets share each position and the searches read the index's order a
// run at a time: the moving layers and the layers changed since the order
// was sorted lie inside those runs, and the snaps must still be the plain
// search's, with the index patched in place (its only holder) or copied.
// The moved box is swept in half steps, so that its edges also fall half
// way between two crowded positions, where the first of them in list
// order decides the side.
TEST(LayerBoxIndex, SnapsOnAlignedColumnsMatchThePlainSearchAfterPatches) {
  std::mt19937 random(311);
  std::uniform_int_distribution<int> column(0, 1), row(0, 200), width(0, 1), roll(0, 9);
  doc::testing::TestDoc t;
  std::vector<NodeId> layers;
  for (int i = 0; i < 900; ++i)
    layers.push_back(t.add(NodeType::Rectangle, t.page, column(random) * 100.0, row(random) * 5.0,
                           50 + width(random) * 10.0, 20));
  DocHandle snapshot(t.doc);
  std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, t.page);
  ASSERT_TRUE(index);
  std::uniform_int_distribution<std::size_t> pick(0, layers.size() - 1);
  for (int edit = 0; edit < 10; ++edit) {
    const doc::Document& d = *snapshot;
    for (const std::vector<NodeId>& moving :
         {std::vector<NodeId>{layers[pick(random)]}, {layers[pick(random)], layers[pick(random)]}}) {
      const std::string what = "edit " + std::to_string(edit) + " moving " + std::to_string(moving.front());
      const SnapTargets indexed = layer_snap_targets(d, t.page, moving, index);
      ASSERT_TRUE(indexed.box_index) << what;
      SnapTargets plain = layer_snap_targets(d, t.page, moving);
      expect_same_targets(indexed, plain, what);
      plain.x_order.clear();
      plain.y_order.clear();
      for (double dx = -60; dx <= 260; dx += 0.5) {
        for (double tolerance : {5.0, 60.0}) {
          const SnapResult got = snap_moved_box(indexed, dx, 0.25, tolerance);
          const SnapResult want = snap_moved_box(plain, dx, 0.25, tolerance);
          EXPECT_EQ(got.dx, want.dx) << what << " at " << dx;
          EXPECT_EQ(got.guides, want.guides) << what << " at " << dx;
        }
      }
    }
    // Moves across columns and along them, resizes, hides and shows.
    doc::Document next = d;
    for (int k = 0; k < 12; ++k) {
      doc::Node* n = next.get_node_mut(layers[pick(random)]);
      switch (roll(random) % 4) {
        case 0: n->transform.e = column(random) * 100.0; break;
        case 1: n->transform.f = row(random) * 5.0; break;
        case 2: n->width = 50 + width(random) * 10.0; break;
        default: n->visible = !n->visible;
      }
    }
    next.take_changed();
    snapshot = DocHandle(std::move(next));
    index = edit % 2 == 0 ? LayerBoxIndex::update(std::move(index), snapshot) : index->updated(snapshot);
    ASSERT_TRUE(index);
    ASSERT_FALSE(index->stale().empty()) << "the order stays as sorted, the changed layers passed over";
  }
}

// The orders are sorted only when a snap first asks for them, and an
// index patched from one whose orders were not sorted yet sorts its own:
// a patched copy, a patch in place, and the index it was copied from (still
// held, of the snapshot before), asked for from several threads at once in
// either order, each order a stable sort of that index's own targets and
// each snap the plain search's in that index's snapshot.
TEST(LayerBoxIndex, OrdersSortedWhenFirstAskedAreEachIndexsOwn) {
  std::mt19937 random(8191);
  std::uniform_int_distribution<int> column(0, 1), row(0, 200), width(0, 1);
  doc::testing::TestDoc t;
  std::vector<NodeId> layers;
  for (int i = 0; i < 900; ++i)
    layers.push_back(t.add(NodeType::Rectangle, t.page, column(random) * 100.0, row(random) * 5.0,
                           50 + width(random) * 10.0, 20));
  std::uniform_int_distribution<std::size_t> pick(0, layers.size() - 1);
  const DocHandle before(t.doc);
  doc::Document next = *before;
  for (int k = 0; k < 12; ++k) {
    doc::Node* n = next.get_node_mut(layers[pick(random)]);
    n->transform.e += 250;
    n->transform.f = row(random) * 5.0 + 2.5;
  }
  next.take_changed();
  const DocHandle after(std::move(next));
  for (const bool copied_first : {true, false}) {
    const std::string order = copied_first ? "the copy asked first" : "the original asked first";
    const auto original = LayerBoxIndex::build(before, t.page);
    ASSERT_TRUE(original);
    EXPECT_FALSE(original->has_orders()) << order;
    const auto copy = original->updated(after);
    const auto in_place = LayerBoxIndex::update(LayerBoxIndex::build(before, t.page), after);
    ASSERT_TRUE(copy && in_place) << order;
    const std::vector<std::shared_ptr<const LayerBoxIndex>> asked =
        copied_first ? std::vector{copy, in_place, original} : std::vector{original, copy, in_place};
    for (const auto& index : asked) {
      std::vector<std::future<const LayerBoxIndex::SortedTargets*>> askers;
      for (int k = 0; k < 4; ++k)
        askers.push_back(std::async(std::launch::async, [&index, k] { return &index->sorted(k % 2 == 0); }));
      for (int k = 0; k < 4; ++k) EXPECT_EQ(askers[k].get(), &index->sorted(k % 2 == 0)) << order;
      EXPECT_TRUE(index->has_orders()) << order;
    }
    for (const auto& index : asked) {
      const std::string what = order + (index == original ? ", the original" : index == copy ? ", the copy" : ", in place");
      for (const bool x : {true, false}) {
        std::vector<std::uint32_t> want;
        for (std::uint32_t i = 0; i < index->children().size(); ++i)
          if (index->children()[i].snaps)
            for (std::uint32_t j = 0; j < 3; ++j) want.push_back(3 * i + j);
        std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) {
          return index->target(a, x).position < index->target(b, x).position;
        });
        const std::span<const std::uint32_t> got = index->order(x);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << what << (x ? " x" : " y");
      }
      const doc::Document& d = *index->snapshot();
      const std::vector<NodeId> moving = {layers[pick(random)]};
      const SnapTargets indexed = layer_snap_targets(d, t.page, moving, index);
      ASSERT_TRUE(indexed.box_index) << what;
      SnapTargets plain = layer_snap_targets(d, t.page, moving);
      plain.x_order.clear();
      plain.y_order.clear();
      for (double dx = -60; dx <= 360; dx += 0.5) {
        const SnapResult got = snap_moved_box(indexed, dx, 0.25, 5.0);
        const SnapResult want = snap_moved_box(plain, dx, 0.25, 5.0);
        EXPECT_EQ(got.dx, want.dx) << what << " at " << dx;
        EXPECT_EQ(got.dy, want.dy) << what << " at " << dx;
        EXPECT_EQ(got.guides, want.guides) << what << " at " << dx;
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

// An Alt-drag copies the pressed layers next to themselves, then searches
// for the container under the pointer leaving the copies out: the page's
// index made before the copies serves that search, trying the children
// whose records changed (a copy's parent) wherever the point is, and finds
// what the plain search over the new list finds. Edits it cannot tell
// apart from others (a layer new to the list that the search does take, a
// list in another order, a page record changed otherwise) send the search
// the plain way, with the same answers.
TEST(LayerBoxIndex, DropSearchesBesideCopiesMatchThePlainOnes) {
  struct Case {
    std::string_view what;
    // Edits the document; the layers the search leaves out.
    std::function<std::vector<NodeId>(doc::Document&, const RandomPage&)> edit;
    bool by_index;
  };
  // Copies the layer next to itself under its parent, moved as a drag
  // moves it.
  auto copy_next_to = [](doc::Document& d, NodeId id, double dx) {
    const doc::Node* n = d.node(id);
    const NodeId parent = *n->parent;
    const std::size_t at = d.node(parent)->children.index_of(id) + 1;
    const NodeId copy = *doc::duplicate_subtree(d, id, parent, at);
    d.get_node_mut(copy)->transform.e += dx;
    return copy;
  };
  const Case cases[] = {
      {"a top-level layer copied",
       [&](doc::Document& d, const RandomPage& p) { return std::vector<NodeId>{copy_next_to(d, p.top[40], 35)}; },
       true},
      {"several top-level layers copied",
       [&](doc::Document& d, const RandomPage& p) {
         std::vector<NodeId> copies;
         for (const std::size_t k : {3, 90, 91, 250, 320}) copies.push_back(copy_next_to(d, p.top[k], -60));
         return copies;
       },
       true},
      {"layers copied inside the crowded frame and inside a group",
       [&](doc::Document& d, const RandomPage& p) {
         std::vector<NodeId> copies = {copy_next_to(d, d.node(p.crowded)->children[17], 25)};
         for (const NodeId id : p.top) {
           const doc::Node* n = d.node(id);
           if (n->is(NodeType::Group) && !n->children.empty()) {
             copies.push_back(copy_next_to(d, n->children[0], 10));
             break;
           }
         }
         return copies;
       },
       true},
      {"top-level frames moved, shown and hidden, and a layer copied",
       [&](doc::Document& d, const RandomPage& p) {
         // Their reach is not the one the index holds.
         int moved = 0, shown = 0, hidden = 0;
         for (const NodeId id : p.top) {
           doc::Node& n = *d.get_node_mut(id);
           if (!n.is(NodeType::Frame) || n.locked) continue;
           if (!n.visible && shown++ < 3) {
             n.visible = true;
           } else if (n.visible && moved++ < 3) {
             n.transform.e += 300;
           } else if (n.visible && hidden++ < 3) {
             n.visible = false;
           }
         }
         return std::vector<NodeId>{copy_next_to(d, p.top[7], 0)};
       },
       true},
      {"a new frame the search takes",
       [&](doc::Document& d, const RandomPage& p) {
         (void)*doc::insert_new_node(d, p.t.page, doc::NodeKind::of_type(NodeType::Frame), "New", 0, 0, 900, 900);
         return std::vector<NodeId>{copy_next_to(d, p.top[40], 35)};
       },
       false},
      {"the list in another order",
       [&](doc::Document& d, const RandomPage& p) {
         const NodeId copy = copy_next_to(d, p.top[40], 35);
         (void)*doc::reorder_node(d, p.top[2], 200);
         return std::vector<NodeId>{copy};
       },
       false},
      {"a layer moved out of the page",
       [&](doc::Document& d, const RandomPage& p) {
         const NodeId copy = copy_next_to(d, p.top[40], 35);
         (void)*doc::move_node(d, p.top[60], p.crowded);
         return std::vector<NodeId>{copy};
       },
       false},
      {"the page renamed",
       [&](doc::Document& d, const RandomPage& p) {
         d.get_node_mut(p.t.page)->name = "Renamed";
         return std::vector<NodeId>{copy_next_to(d, p.top[40], 35)};
       },
       false},
  };
  std::mt19937 random(6101);
  std::uniform_int_distribution<int> at(-20, 1100);
  for (const Case& c : cases) {
    RandomPage p(random);
    const DocHandle snapshot(p.t.doc);
    const std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, p.t.page);
    ASSERT_TRUE(index);
    doc::Document d = *snapshot;
    const std::vector<NodeId> excluded = c.edit(d, p);
    d.take_changed();
    EXPECT_EQ(index->drift(d, excluded).has_value(), c.by_index) << c.what;
    // Points all over the page, and inside every top-level layer as it is
    // now.
    std::vector<geom::Point> points;
    for (int k = 0; k < 600; ++k) points.push_back({at(random) + 0.5, at(random) + 0.5});
    for (const NodeId id : d.node(p.t.page)->children)
      if (const std::optional<geom::Bounds> b = doc::world_bounds(d, id))
        points.push_back({(b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2});
    std::size_t found = 0;
    for (const geom::Point point : points) {
      const std::optional<NodeId> want = drop_target_at(d, p.t.page, point.x, point.y, excluded);
      EXPECT_EQ(drop_target_at(d, p.t.page, point.x, point.y, excluded, index.get()), want)
          << c.what << " at " << point.x << ", " << point.y;
      found += want.has_value();
    }
    EXPECT_GT(found, 100u) << c.what << ": the points fall in containers often";
  }
  // With no copies the document the index was made of drifts not at all.
  std::mt19937 again(6101);
  RandomPage p(again);
  const DocHandle snapshot(p.t.doc);
  const auto index = LayerBoxIndex::build(snapshot, p.t.page);
  const auto none = index->drift(*snapshot, {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->changed.empty());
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

// A page of every kind of layer the pick tells apart: shapes with and
// without fills, with strokes of many weights, lines, boxes of text-like
// kinds, clipping and open frames with children, sections that hide their
// contents, groups and boolean groups, masks; some turned, scaled, flipped
// or squashed nearly flat, some hidden or locked.
struct PickPage {
  doc::testing::TestDoc t;
  std::vector<NodeId> top;

  explicit PickPage(std::mt19937& random, int layers = 360) {
    const NodeType kinds[] = {NodeType::Rectangle, NodeType::Ellipse, NodeType::Polygon, NodeType::Star,
                              NodeType::Line,      NodeType::Vector,  NodeType::Text,    NodeType::Frame,
                              NodeType::Section,   NodeType::Group,   NodeType::BooleanOp, NodeType::Slice};
    std::uniform_int_distribution<int> cell(0, 30), size(0, 8), roll(0, 99), kind(0, std::size(kinds) - 1);
    for (int i = 0; i < layers; ++i) {
      const NodeType type = kinds[kind(random)];
      const NodeId id =
          t.add(type, t.page, cell(random) * 20.0, cell(random) * 20.0, size(random) * 8.0, size(random) * 8.0);
      doc::Node& n = t.edit(id);
      if (roll(random) < 60) n.fills = {doc::solid_paint({0, 0, 0, 1})};
      if (roll(random) < 50) {
        n.strokes = {doc::solid_paint({0, 0, 0, 1})};
        n.stroke.mut().weight = size(random) * 1.5;
      }
      const int r = roll(random);
      if (r < 10) n.transform = geom::rotate_about(n.transform, n.width / 2, n.height / 2, 35);
      if (r >= 10 && r < 15) n.transform.a = -2;
      if (r >= 15 && r < 18) n.transform.d = 1e-9;
      if (r >= 18 && r < 23) n.visible = false;
      if (r >= 23 && r < 28) n.locked = true;
      // Masks near the top only: a mask keeps every pick above it inside it.
      if (r >= 28 && r < 40 && i >= layers - 20) n.is_mask = true;
      if (type == NodeType::Frame || type == NodeType::Section) n.clip = roll(random) < 50;
      if (type == NodeType::Section && roll(random) < 40) n.as<doc::kinds::Section>()->contents_hidden = true;
      const bool holds = type == NodeType::Frame || type == NodeType::Section || type == NodeType::Group ||
                         type == NodeType::BooleanOp;
      if (holds && roll(random) < 70) {
        const NodeId inner = t.add(NodeType::Rectangle, id, -10, 5, 30, 12);
        t.edit(inner).fills = {doc::solid_paint({0, 0, 0, 1})};
      }
      top.push_back(id);
    }
  }
};

// The pick through the index finds what the plain pick over every child
// finds, for points all over the page and tolerances of none, some, much
// and below zero, on the first snapshot and on each patched one after it.
TEST(LayerBoxIndex, PicksMatchThePlainPick) {
  std::mt19937 random(881);
  std::uniform_real_distribution<double> at(-40, 680);
  for (int round = 0; round < 3; ++round) {
    PickPage p(random);
    DocHandle snapshot(p.t.doc);
    std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, p.t.page);
    ASSERT_TRUE(index);
    std::uniform_int_distribution<std::size_t> pick(0, p.top.size() - 1);
    std::uniform_int_distribution<int> step(-2, 2);
    std::size_t hits = 0;
    for (int edit = 0; edit < 5; ++edit) {
      const doc::Document& d = *snapshot;
      for (int k = 0; k < 250; ++k) {
        const geom::Point point{at(random), at(random)};
        for (double tolerance : {0.0, 1.5, 9.0, -1.0}) {
          const std::optional<NodeId> want = doc::hit_pick(d, p.t.page, point, tolerance);
          EXPECT_EQ(indexed_hit_pick(d, *index, point, tolerance), want)
              << "round " << round << " edit " << edit << " at " << point.x << ", " << point.y << " tolerance "
              << tolerance;
          hits += want.has_value();
        }
      }
      doc::Document next = d;
      for (int e = 0; e < 6; ++e) {
        doc::Node* n = next.get_node_mut(p.top[pick(random)]);
        n->transform.e += step(random) * 20.0;
        n->width = std::max(0.0, n->width + step(random) * 8.0);
        if (e == 0) n->visible = !n->visible;
        if (e == 1) n->stroke.mut().weight += 6;
      }
      next.take_changed();
      snapshot = DocHandle(std::move(next));
      index = index->updated(snapshot);
      ASSERT_TRUE(index);
    }
    EXPECT_GT(hits, 1500u) << "the points hit layers often";
  }
}

// The pick finds the children near the point through a box tree built
// with the index, and the children a patch changed one by one until they
// are many: on pages of thousands of layers (a deep tree), with some
// layers scaled far up (boxes that grow much with the tolerance), and
// across patches that change few layers, or more than a patch keeps apart
// (the tree is made again), moving, resizing, hiding, flattening (tried
// anywhere then) and unflattening them, patched in place or, while held
// elsewhere, as a copy, the pick through the index finds what the plain
// pick finds, and through an index still held what it found.
TEST(LayerBoxIndex, PicksThroughTheBoxTreeMatchThePlainPickAcrossPatches) {
  struct Case {
    const char* what;
    int layers;
    int edits;
    double scale;
  };
  const Case cases[] = {
      {"a few edits", 2000, 5, 1},
      {"many edits", 1200, 160, 1},
      {"scaled far up", 800, 12, 40},
  };
  for (const Case& k : cases) {
    std::mt19937 random(907);
    PickPage p(random, k.layers);
    for (std::size_t i = 0; i < p.top.size(); i += 37) {
      doc::Node& n = p.t.edit(p.top[i]);
      n.transform.a *= k.scale;
      n.transform.d *= k.scale;
    }
    DocHandle snapshot(p.t.doc);
    std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, p.t.page);
    ASSERT_TRUE(index) << k.what;
    std::uniform_real_distribution<double> at(-40, 680);
    std::uniform_int_distribution<std::size_t> pick(0, p.top.size() - 1);
    std::uniform_int_distribution<int> step(-2, 2);
    for (int round = 0; round < 4; ++round) {
      const doc::Document& d = *snapshot;
      for (int j = 0; j < 150; ++j) {
        const geom::Point point{at(random), at(random)};
        for (double tolerance : {0.0, 2.0, 12.0}) {
          EXPECT_EQ(indexed_hit_pick(d, *index, point, tolerance), doc::hit_pick(d, p.t.page, point, tolerance))
              << k.what << " round " << round << " at " << point.x << ", " << point.y << " tolerance " << tolerance;
        }
      }
      doc::Document next = d;
      for (int e = 0; e < k.edits; ++e) {
        doc::Node* n = next.get_node_mut(p.top[pick(random)]);
        switch (e % 4) {
          case 0: n->transform.e += step(random) * 20.0; break;
          case 1: n->width = std::max(0.0, n->width + step(random) * 8.0); break;
          case 2: n->visible = !n->visible; break;
          default: n->transform.d = n->transform.d == 1e-9 ? 1 : 1e-9;
        }
      }
      next.take_changed();
      // Every other patch is made while the index is held elsewhere too (a
      // drag's): that one is left as it was, and the patch is a copy; with
      // no other hold, a patch of few changes is made in place.
      const DocHandle held_snapshot = snapshot;
      const std::shared_ptr<const LayerBoxIndex> held = round % 2 == 1 ? index : nullptr;
      const LayerBoxIndex* before = index.get();
      snapshot = DocHandle(std::move(next));
      index = LayerBoxIndex::update(std::move(index), snapshot);
      ASSERT_TRUE(index) << k.what;
      EXPECT_EQ(&index->snapshot().get(), &snapshot.get()) << k.what;
      if (held) {
        EXPECT_NE(index.get(), before) << k.what << " round " << round;
        EXPECT_EQ(&held->snapshot().get(), &held_snapshot.get()) << k.what;
        for (int j = 0; j < 100; ++j) {
          const geom::Point point{at(random), at(random)};
          EXPECT_EQ(indexed_hit_pick(*held_snapshot, *held, point, 2),
                    doc::hit_pick(*held_snapshot, p.t.page, point, 2))
              << k.what << " held in round " << round << " at " << point.x << ", " << point.y;
        }
      } else if (k.edits < 20) {
        EXPECT_EQ(index.get(), before) << k.what << " round " << round << ": patched in place";
      }
    }
  }
}

// Pages of thousands of layers, enough that the index sorts its orders and
// its trees' items by their keys' bits rather than by comparing them:
// every layer in one place (all keys tie, and position decides), layers at
// zero and at minus zero (equal as numbers, apart as bits), a grid of
// repeated rows, and layers spread over both signs and far out. The orders
// are those of a stable sort of the targets by position, and the snaps
// and picks are the plain searches'.
TEST(LayerBoxIndex, LargePagesSortAsAStableSortAndSearchAsThePlainSearches) {
  struct Case {
    const char* what;
    std::function<geom::Bounds(int, std::mt19937&)> place;
  };
  const Case cases[] = {
      {"one place", [](int, std::mt19937&) { return geom::Bounds{10, 10, 30, 30}; }},
      // Half the least number below zero is minus zero: those layers'
      // centres are minus zero, the others' zero.
      {"signed zeros",
       [](int i, std::mt19937&) {
         const double tiny = std::numeric_limits<double>::denorm_min();
         const double x = i % 2 ? -tiny : 0.0, y = i % 3 ? -tiny : 0.0;
         return geom::Bounds{x, y, 0, 0};
       }},
      {"grid", [](int i, std::mt19937&) {
         const double x = (i % 100) * 30.0, y = (i / 100) * 30.0;
         return geom::Bounds{x, y, x + 20, y + 20};
       }},
      {"spread", [](int, std::mt19937& random) {
         std::uniform_real_distribution<double> at(-1e12, 1e12), size(0, 500);
         const double x = random() % 4 ? at(random) / 1e9 : at(random), y = at(random) / 1e9;
         return geom::Bounds{x, y, x + size(random), y + size(random)};
       }},
  };
  for (const Case& c : cases) {
    std::mt19937 random(4099);
    doc::testing::TestDoc t;
    for (int i = 0; i < 6000; ++i) {
      const geom::Bounds b = c.place(i, random);
      t.add(NodeType::Rectangle, t.page, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    }
    const DocHandle snapshot(t.doc);
    const doc::Document& d = *snapshot;
    const auto index = LayerBoxIndex::build(snapshot, t.page);
    ASSERT_TRUE(index) << c.what;
    for (const bool x : {true, false}) {
      std::vector<std::uint32_t> want(3 * index->children().size());
      std::iota(want.begin(), want.end(), 0u);
      const auto key = [&](std::uint32_t k) {
        const double at = index->target(k, x).position;
        return std::isnan(at) ? std::numeric_limits<double>::infinity() : at;
      };
      std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
      const std::span<const std::uint32_t> got = index->order(x);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << c.what << (x ? " x" : " y");
    }
    const doc::Node& page = *d.node(t.page);
    const std::vector<std::vector<NodeId>> movings = {{page.children[0]}, {page.children[2999], page.children[5999]}};
    for (const std::vector<NodeId>& moving : movings) {
      const SnapTargets plain = layer_snap_targets(d, t.page, moving);
      const SnapTargets indexed = layer_snap_targets(d, t.page, moving, index);
      ASSERT_TRUE(indexed.box_index) << c.what;
      expect_same_targets(indexed, plain, c.what);
      expect_same_snaps(random, indexed, plain, c.what);
    }
    const std::optional<geom::Bounds> bounds = doc::children_bounds(d, t.page);
    ASSERT_TRUE(bounds) << c.what;
    std::uniform_real_distribution<double> across(0, 1);
    for (int k = 0; k < 300; ++k) {
      const geom::Point point{bounds->x0 + (bounds->x1 - bounds->x0) * across(random),
                              bounds->y0 + (bounds->y1 - bounds->y0) * across(random)};
      for (double tolerance : {0.0, 3.0})
        EXPECT_EQ(indexed_hit_pick(d, *index, point, tolerance), doc::hit_pick(d, t.page, point, tolerance))
            << c.what << " at " << point.x << ", " << point.y;
    }
  }
}

// The generated document the performance report picks on (screens of
// headers, cards, component instances and small layers, with auto layout
// and text), through its page's index as the report does: at points spread
// over the whole page, on screens, between them and on their edges, the
// index finds what the plain pick over every screen finds.
TEST(LayerBoxIndex, PicksOnTheGeneratedDocumentMatchThePlainPick) {
  auto made = synthetic_document(16'000);
  ASSERT_TRUE(made) << made.error();
  const DocHandle snapshot(std::move(made->document));
  const doc::Document& d = *snapshot;
  const NodeId page = made->page;
  ASSERT_GT(d.node(page)->children.size(), kIndexedChildren) << "the page must be large enough to be indexed";
  const std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, page);
  ASSERT_TRUE(index);
  const std::optional<geom::Bounds> bounds = doc::children_bounds(d, page);
  ASSERT_TRUE(bounds);
  const geom::Bounds b = *bounds;
  std::size_t hits = 0;
  for (std::uint32_t k = 0; k < 2000; ++k) {
    const geom::Point point{b.x0 + (b.x1 - b.x0) * static_cast<double>((7919u * k) % 1000) / 1000,
                            b.y0 + (b.y1 - b.y0) * static_cast<double>((104729u * k) % 1000) / 1000};
    for (double tolerance : {0.0, 2.0}) {
      const std::optional<NodeId> want = doc::hit_pick(d, page, point, tolerance);
      hits += want.has_value();
      EXPECT_EQ(indexed_hit_pick(d, *index, point, tolerance), want)
          << "at " << point.x << ", " << point.y << " tolerance " << tolerance;
    }
  }
  // Both kinds of point were tried.
  EXPECT_GT(hits, 400u);
  EXPECT_LT(hits, 3600u);
}

// A layer tested by its box (or a line's) is hit within the tolerance on
// both of its own axes at once, so a point off a corner by the tolerance
// each way counts; through a shear, or a turn inside a container scaled
// more one way than the other, that corner lands farther along a page
// axis than the transform's overall scale times the tolerance, and the
// index must still try the layer there.
TEST(LayerBoxIndex, PicksWithinTheToleranceOffTheCornersOfShearedLayers) {
  struct Case {
    const char* what;
    NodeType type;
    geom::Transform container;
    geom::Transform layer;
  };
  const geom::Transform turned = geom::rotate_about({}, 0, 0, 45);
  const Case cases[] = {
      {"sheared frame", NodeType::Frame, {}, {1, 0, 1, 1, 0, 0}},
      {"sheared text", NodeType::Text, {}, {1, 0, 1.5, 1, 0, 0}},
      {"sheared line", NodeType::Line, {}, {1, 0.8, 0, 1, 0, 0}},
      {"sheared slice", NodeType::Slice, {}, {1, 0, -1, 1, 0, 0}},
      {"turned frame in a widened frame", NodeType::Frame, {3, 0, 0, 1, 0, 0}, turned},
      {"turned text in a heightened frame", NodeType::Text, {1, 0, 0, 4, 0, 0}, turned},
      {"plain rectangle", NodeType::Rectangle, {}, {}},
  };
  const double tolerance = 2;
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    const NodeId container = t.add(NodeType::Frame, t.page, 0, 0, 400, 400);
    t.edit(container).transform = c.container;
    const NodeId layer = t.add(c.type, container, 0, 0, 40, 20);
    doc::Node& n = t.edit(layer);
    n.transform = geom::affine_mul(n.transform, c.layer);
    n.fills = {doc::solid_paint({0, 0, 0, 1})};
    // A clipping frame is hit only inside its box; a line with no stroke
    // weight is hit within the tolerance alone.
    n.clip = false;
    n.stroke.mut().weight = 0;
    const DocHandle snapshot(t.doc);
    const doc::Document& d = *snapshot;
    const std::shared_ptr<const LayerBoxIndex> index = LayerBoxIndex::build(snapshot, container);
    ASSERT_TRUE(index) << c.what;
    const geom::Transform world = doc::world_transform(d, layer);
    const double height = c.type == NodeType::Line ? 0 : n.height;
    std::size_t hits = 0;
    for (const double x : {-0.99 * tolerance, n.width + 0.99 * tolerance})
      for (const double y : {-0.99 * tolerance, height + 0.99 * tolerance}) {
        const geom::Point point = world.apply({x, y});
        const std::optional<NodeId> want = doc::hit_pick(d, container, point, tolerance);
        EXPECT_EQ(indexed_hit_pick(d, *index, point, tolerance), want)
            << c.what << " off the corner " << x << ", " << y;
        hits += want == layer;
      }
    // Boxes are hit off every corner; the rectangle's outline only within
    // the tolerance of it, which its corners' diagonal is not.
    EXPECT_EQ(hits, c.type == NodeType::Rectangle ? 0u : 4u) << c.what;
  }
}

// A file whose layers' parent fields disagree with the child lists: a page
// listing a layer that names another parent, or one gone from the map. The
// index learns of changed children through their parent fields, so it is
// not made for such a page (or stops being made once the page turns so),
// and every search there is the plain one.
TEST(LayerBoxIndex, ChildListsTheParentFieldsDisagreeWithAreSearchedPlainly) {
  enum class Damage { OtherParent, Missing, OtherParentLater };
  const Damage cases[] = {Damage::OtherParent, Damage::Missing, Damage::OtherParentLater};
  for (const Damage damage : cases) {
    std::mt19937 random(31);
    RandomPage p(random);
    const NodeId stray = p.top[5], other = p.top[1];
    if (damage == Damage::OtherParent) p.t.edit(stray).parent = other;
    if (damage == Damage::Missing) {
      p.t.doc.erase_node(stray, true);
    }
    p.t.doc.take_changed();
    const DocHandle first(p.t.doc);
    LayerBoxCache cache;
    const auto built = cache.get(first, p.t.page);
    EXPECT_EQ(built == nullptr, damage != Damage::OtherParentLater) << static_cast<int>(damage);
    doc::Document next = *first;
    if (damage == Damage::OtherParentLater) next.get_node_mut(stray)->parent = other;
    // Then the stray layer moves onto its neighbours, which a stale index
    // would not see.
    if (doc::Node* n = next.get_node_mut(stray)) n->transform.e += 37;
    next.take_changed();
    const DocHandle after(std::move(next));
    EXPECT_EQ(cache.get(after, p.t.page), nullptr) << static_cast<int>(damage);
    if (built) { EXPECT_EQ(built->updated(after), nullptr); }
    const std::vector<NodeId> moving = {p.top[9]};
    expect_same_targets(layer_snap_targets(*after, p.t.page, moving, cache.get(after, p.t.page)),
                        layer_snap_targets(*after, p.t.page, moving), "damaged page");
  }
}

// The cache keeps the indexes of the newest snapshot asked for: once one
// is made for it, the other containers' indexes of older snapshots go, and
// no older document stays held by it.
// The orders of the index a press made are sorted after the press on the
// task scheduler, and those of an index made ahead by the worker after it
// hands the index over; a cache let go of while they are being sorted (the
// editor closing after a press, or while the page opens) waits for the
// sort, so that what the sort reads stays alive until it ends, and the
// orders are sorted by then.
TEST(LayerBoxCache, SortsTheOrdersOfTheIndexesItMakesAndWaitsForThemOnExit) {
  std::mt19937 random(77);
  for (const bool ahead : {false, true}) {
    for (const bool waited : {true, false}) {
      const std::string what = std::string(ahead ? "made ahead, " : "made by the press, ") +
                               (waited ? "waited for" : "let go of at once");
      RandomPage p(random, 2000);
      const DocHandle snapshot(p.t.doc);
      std::shared_ptr<const LayerBoxIndex> index;
      {
        LayerBoxCache cache;
        if (ahead) {
          // Taken as soon as it is handed over, while its orders may still
          // be being sorted.
          cache.prepare(snapshot, p.t.page);
          while (!(index = cache.find(snapshot, p.t.page))) std::this_thread::yield();
        } else {
          index = cache.get(snapshot, p.t.page);
        }
        ASSERT_TRUE(index) << what;
        if (waited) {
          cache.wait_prepared();
          EXPECT_TRUE(index->has_orders()) << what;
        }
      }
      EXPECT_TRUE(index->has_orders()) << what;
    }
  }
}

TEST(LayerBoxCache, KeepsNoOlderSnapshotOnceTheNewestHasAnIndex) {
  std::mt19937 random(12);
  RandomPage p(random);
  const DocHandle first(p.t.doc);
  LayerBoxCache cache;
  ASSERT_TRUE(cache.get(first, p.t.page));
  ASSERT_TRUE(cache.get(first, p.crowded));
  using Kept = std::vector<std::pair<NodeId, const doc::Document*>>;
  EXPECT_EQ(cache.kept(), (Kept{{p.crowded, &first.get()}, {p.t.page, &first.get()}}));
  doc::Document next = *first;
  edit_a_few(random, p, next);
  const DocHandle second(std::move(next));
  ASSERT_TRUE(cache.get(second, p.t.page));
  EXPECT_EQ(cache.kept(), (Kept{{p.t.page, &second.get()}}));
  // A document opened since (nothing shared with the first) takes over.
  std::mt19937 other_random(13);
  RandomPage q(other_random);
  const DocHandle other(q.t.doc);
  ASSERT_TRUE(cache.get(other, q.crowded));
  EXPECT_EQ(cache.kept(), (Kept{{q.crowded, &other.get()}}));
}

// Indexes made ahead on the worker are the ones a gesture then gets: the
// same index for the same snapshot, one patched from it for the next; a
// press that comes before the worker is done gets an index equal to a
// fresh one; a cache let go of while its worker is busy stops cleanly.
TEST(LayerBoxCache, IndexesMadeAheadAreTheOnesAGestureGets) {
  std::mt19937 random(21);
  RandomPage p(random);
  const DocHandle first(p.t.doc);
  LayerBoxCache cache;
  cache.prepare(first, p.t.page);
  cache.prepare(first, p.t.page);
  cache.prepare(first, p.top.back());  // too few children: nothing to make
  cache.wait_prepared();
  const auto ahead = cache.find(first, p.t.page);
  ASSERT_TRUE(ahead);
  EXPECT_EQ(cache.find(first, p.top.back()), nullptr);
  EXPECT_EQ(cache.get(first, p.t.page), ahead);
  doc::Document next = *first;
  edit_a_few(random, p, next);
  const DocHandle second(std::move(next));
  EXPECT_EQ(cache.find(second, p.t.page), nullptr) << "never made while finding";
  cache.prepare(second, p.t.page);
  cache.prepare(second, p.crowded);
  const auto got = cache.get(second, p.t.page);
  ASSERT_TRUE(got);
  EXPECT_EQ(&got->snapshot().get(), &second.get());
  const auto fresh = LayerBoxIndex::build(second, p.t.page);
  ASSERT_EQ(got->children().size(), fresh->children().size());
  for (std::size_t i = 0; i < fresh->children().size(); ++i) {
    EXPECT_EQ(got->children()[i].snaps, fresh->children()[i].snaps) << i;
    if (fresh->children()[i].snaps) { EXPECT_EQ(got->children()[i].box, fresh->children()[i].box) << i; }
  }
  cache.wait_prepared();
  EXPECT_TRUE(cache.find(second, p.crowded));
  {
    LayerBoxCache busy;
    busy.prepare(second, p.t.page);
    busy.prepare(second, p.crowded);
  }
}

// The index is the container's in the snapshot, listing its children as
// a fresh build does.
void expect_index_of(const std::shared_ptr<const LayerBoxIndex>& got, const DocHandle& snapshot, NodeId container) {
  ASSERT_TRUE(got);
  EXPECT_EQ(&got->snapshot().get(), &snapshot.get());
  const auto fresh = LayerBoxIndex::build(snapshot, container);
  ASSERT_EQ(got->children().size(), fresh->children().size());
  for (std::size_t i = 0; i < fresh->children().size(); ++i) EXPECT_EQ(got->children()[i].id, fresh->children()[i].id);
}

// A worker that fails to make an index (out of memory, say) leaves the
// editor running: a press waiting for that index is let go of and makes
// the index itself, the failed snapshot is not tried again at every frame,
// and the next snapshot is.
TEST(LayerBoxCache, AnIndexTheWorkerFailsToMakeIsMadeByThePress) {
  std::mt19937 random(44);
  RandomPage p(random);
  const DocHandle first(p.t.doc);
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> tries{0};
  LayerBoxCache cache([&](NodeId) {
    if (tries++ == 0) {
      entered.set_value();
      released.wait();
    }
    throw std::bad_alloc();
  });
  cache.prepare(first, p.t.page);
  entered.get_future().wait();
  // The press comes while the failing build runs.
  std::jthread releaser([&] { release.set_value(); });
  expect_index_of(cache.get(first, p.t.page), first, p.t.page);
  cache.wait_prepared();
  cache.prepare(first, p.crowded);
  cache.prepare(first, p.crowded);
  cache.wait_prepared();
  cache.prepare(first, p.crowded);
  cache.wait_prepared();
  EXPECT_EQ(tries.load(), 2) << "one try for each container of the snapshot";
  EXPECT_EQ(cache.find(first, p.crowded), nullptr);
  doc::Document next = *first;
  edit_a_few(random, p, next);
  const DocHandle second(std::move(next));
  cache.prepare(second, p.crowded);
  cache.wait_prepared();
  EXPECT_EQ(tries.load(), 3);
}

// A worker thread that cannot be started (the system has none to give)
// leaves the editor running: nothing is made ahead for that snapshot, a
// press makes its index itself, the same snapshot does not try to start
// the worker at every frame, and a later one does, with the worker made
// then doing its work.
TEST(LayerBoxCache, AWorkerThatCannotStartLeavesThePressToMakeTheIndex) {
  std::mt19937 random(45);
  RandomPage p(random);
  const DocHandle first(p.t.doc);
  int starts = 0;
  bool refuse = true;
  LayerBoxCache cache({}, [&] {
    ++starts;
    if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  EXPECT_NO_THROW(cache.prepare(first, p.t.page));
  EXPECT_NO_THROW(cache.prepare(first, p.crowded));
  EXPECT_NO_THROW(cache.prepare(first, p.t.page));
  EXPECT_EQ(starts, 1) << "one try for the snapshot";
  EXPECT_EQ(cache.find(first, p.t.page), nullptr);
  expect_index_of(cache.get(first, p.t.page), first, p.t.page);
  doc::Document next = *first;
  edit_a_few(random, p, next);
  const DocHandle second(std::move(next));
  refuse = false;
  cache.prepare(second, p.t.page);
  cache.wait_prepared();
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(cache.find(second, p.t.page)) << "made ahead once the worker runs";
}

// The indexes of a snapshot nothing else holds (a document closed since)
// are let go of, whether made, queued or being made; those of a snapshot
// held elsewhere (an open document's) stay.
TEST(LayerBoxCache, LetsGoOfSnapshotsNothingElseHolds) {
  std::mt19937 random(61);
  RandomPage p(random);
  std::optional<DocHandle> closed(DocHandle(p.t.doc));
  const std::weak_ptr<const doc::Document> gone = closed->shared();
  LayerBoxCache cache;
  ASSERT_TRUE(cache.get(*closed, p.t.page));
  cache.prepare(*closed, p.crowded);
  closed.reset();
  cache.let_go_unheld();
  cache.wait_prepared();
  cache.let_go_unheld();
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(cache.kept().empty());
  std::mt19937 other_random(62);
  RandomPage q(other_random);
  const DocHandle open(q.t.doc);
  ASSERT_TRUE(cache.get(open, q.crowded));
  cache.let_go_unheld();
  EXPECT_TRUE(cache.find(open, q.crowded));
}

}  // namespace
}  // namespace sketvane::engine
