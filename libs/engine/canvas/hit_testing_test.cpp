/*
 * Checks the pointer queries, and node_at_point from the selection routines, on small documents
 * that each test builds for itself. Layers overlap on purpose, so that list order, visibility,
 * locking or depth decides the answer rather than position alone. Several expectations follow one
 * another on the same document or list, so their order matters where an edit or a filter comes
 * between them.
 */
#include "engine/canvas/hit_testing.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/canvas/selection.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// The groups of layers stand apart along x (0 to 250, 300 to 400, 500 to 600, 700 to 800), so each
// case meets one group only.
TEST(HitTesting, DropContainerUnderAPoint) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 200, 200);
  const NodeId group = t.add(NodeType::Group, frame, 10, 10, 50, 50);
  t.add(NodeType::Rectangle, group, 0, 0, 50, 50);
  const NodeId nested = t.add(NodeType::Frame, frame, 100, 100, 80, 80);
  const NodeId sticking = t.add(NodeType::Frame, frame, 150, 0, 100, 40);  // reaches past x = 200
  const NodeId hidden = t.add(NodeType::Frame, t.page, 300, 0, 100, 100);
  const NodeId under_hidden = t.add(NodeType::Frame, t.page, 300, 0, 100, 100);
  // Puts the hidden frame last, and so on top of the one it covers. The assignment replaces the
  // whole list, so it comes before the locked frame and the instance are added.
  t.doc.node_mut(t.page).value()->children = {frame, under_hidden, hidden};
  t.edit(hidden).visible = false;
  const NodeId locked = t.add(NodeType::Frame, t.page, 500, 0, 100, 100);
  // Covers (520, 20), so that the locked case would find this frame if the search went into locked
  // layers.
  const NodeId inside_locked = t.add(NodeType::Frame, locked, 10, 10, 20, 20);
  t.edit(locked).locked = true;
  const NodeId instance = t.add(NodeType::Instance, t.page, 700, 0, 100, 100);
  // Covers (720, 20) in the same way: a frame that could take the drop, were the instance not
  // closed.
  t.add(NodeType::Frame, instance, 10, 10, 50, 50);
  (void)inside_locked;
  struct Case {
    const char* what;
    double x, y;
    std::vector<NodeId> skip;
    std::optional<NodeId> want;
  };
  // (170, 20) and (220, 20) both lie in the sticking frame, which spans x 150 to 250, but the
  // second is past its parent's edge at 200 and finds nothing.
  const Case cases[] = {
      {"over the frame", 5, 5, {}, frame},
      {"over a group inside it", 20, 20, {}, frame},
      {"over a nested frame", 120, 120, {}, nested},
      {"over the part inside the parent", 170, 20, {}, sticking},
      {"over the part sticking out", 220, 20, {}, std::nullopt},
      {"on the right edge", 200, 50, {}, std::nullopt},
      {"the nested frame skipped", 120, 120, {nested}, frame},
      {"a hidden frame passes to the one below", 320, 20, {}, under_hidden},
      {"a locked frame and its content", 520, 20, {}, std::nullopt},
      {"an instance and what it holds", 720, 20, {}, std::nullopt},
      {"empty canvas", 1000, 1000, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(node_at_point(t.doc, t.page, {c.x, c.y}, c.skip, 0, false), c.want) << c.what;
}

TEST(HitTesting, DeepNestingStopsAtDepth128) {
  doc::testing::TestDoc t;
  NodeId at = t.page;
  std::vector<NodeId> chain;
  // The frames all cover the same square, so depth alone decides. chain[0] is at depth 1, which
  // puts chain[127] at depth 128; the search answers with the frame at the limit rather than with
  // none.
  for (int i = 0; i < 130; ++i) chain.push_back(at = t.add(NodeType::Frame, at, 0, 0, 100, 100));
  EXPECT_EQ(node_at_point(t.doc, t.page, {5, 5}, {}, 0, false), chain[127]);
}

TEST(HitTesting, OpenEnds) {
  doc::testing::TestDoc t;
  const NodeId open = t.add(NodeType::Vector, t.page, 100, 0, 100, 100);
  auto& net = t.edit(open).as<doc::NodeKind::Vector>()->network;
  // Vertices are in the layer's own space: with the layer at x 100 they land at page x 100, 150
  // and 200.
  net.vertices = {doc::Vertex{0, 0}, doc::Vertex{50, 0}, doc::Vertex{100, 0}};
  net.segments = {doc::Segment{0, 1}, doc::Segment{1, 2}};
  const NodeId closed = t.add(NodeType::Vector, t.page, 100, 0, 100, 100);
  auto& ring = t.edit(closed).as<doc::NodeKind::Vector>()->network;
  ring.vertices = {doc::Vertex{0, 0}, doc::Vertex{100, 0}, doc::Vertex{0, 100}};
  // Each corner meets two segments. Its first vertex lands at (100, 0), exactly on the open path's
  // end, so the searches below must tell the two apart by their segments.
  ring.segments = {doc::Segment{0, 1}, doc::Segment{1, 2}, doc::Segment{2, 0}};
  const NodeId loop = t.add(NodeType::Vector, t.page, 0, 0, 10, 10);
  auto& self = t.edit(loop).as<doc::NodeKind::Vector>()->network;
  self.vertices = {doc::Vertex{0, 0}};
  self.segments = {doc::Segment{0, 0, {5, 5}, {-5, 5}}};
  // Not a vector, so it has no network; it comes first in a list below to show that such layers
  // are passed over.
  const NodeId rect = t.add(NodeType::Rectangle, t.page, 100, 0, 10, 10);
  using End = std::optional<std::pair<NodeId, std::uint64_t>>;
  const NodeId closed_only[] = {closed};
  EXPECT_EQ(open_end_at(t.doc, closed_only, 100, 0, 5), End());
  const NodeId both[] = {rect, open, closed};
  // The end at (100, 0) is about 2.24 away, within the radius of 5.
  EXPECT_EQ(open_end_at(t.doc, both, 102, 1, 5), End(std::pair{open, 0}));
  EXPECT_EQ(open_end_at(t.doc, both, 198, 0, 5), End(std::pair{open, 2}));
  EXPECT_EQ(open_end_at(t.doc, both, 150, 0, 5), End()) << "the middle point has two segments";
  // The closed ring now comes first and has a vertex at the very point, yet the search goes on to
  // the open path.
  const NodeId reversed[] = {closed, open};
  EXPECT_EQ(open_end_at(t.doc, reversed, 100, 0, 5), End(std::pair{open, 0}));
  const NodeId self_loop[] = {loop};
  EXPECT_EQ(open_end_at(t.doc, self_loop, 0, 0, 1), End(std::pair{loop, 0})) << "a loop counts once";
}

TEST(HitTesting, FrameLabels) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Frame, t.page, 0, 20, 100, 100);
  const NodeId b = t.add(NodeType::Frame, t.page, 0, 20, 100, 100);
  // Both labels get the same corners, so only their order and the state of their layers can
  // decide.
  auto label = [](NodeId id) { return NameLabel{id, {geom::Point{0, 0}, {60, 0}, {60, 16}, {0, 16}}}; };
  const NameLabel labels[] = {label(a), label(b)};
  EXPECT_EQ(frame_label_at(t.doc, t.page, labels, 10, 8), b);
  // Locking the upper layer lets the lower one's label answer; the lock stays on for the checks
  // that follow.
  t.edit(b).locked = true;
  EXPECT_EQ(frame_label_at(t.doc, t.page, labels, 10, 8), a);
  EXPECT_EQ(frame_label_at(t.doc, t.page, labels, 70, 8), std::nullopt);
  // No parent chain reaches 999, so both labels fail the page test.
  EXPECT_EQ(frame_label_at(t.doc, 999, labels, 10, 8), std::nullopt);
  // The corners collapse onto a line, and a point on that line gives 0 for every edge: no side is
  // ever taken, so the label holds nothing.
  const NameLabel flat[] = {NameLabel{a, {geom::Point{0, 0}, {60, 0}, {60, 0}, {0, 0}}}};
  EXPECT_EQ(frame_label_at(t.doc, t.page, flat, 10, 0), std::nullopt);
}

TEST(HitTesting, MarqueeFilters) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  const NodeId child = t.add(NodeType::Rectangle, frame, 10, 10, 10, 10);
  const NodeId grandchild_frame = t.add(NodeType::Frame, frame, 50, 50, 10, 10);
  const NodeId shape = t.add(NodeType::Rectangle, t.page, 150, 0, 100, 100);
  // 999 names no layer. This filter removes it, as no climb can start from it, while the frame
  // filter below keeps it.
  std::vector<NodeId> ids = {frame, child, shape, grandchild_frame, 999};
  retain_descendants(ids, frame, t.doc);
  EXPECT_EQ(ids, (std::vector<NodeId>{child, grandchild_frame}));

  std::vector<NodeId> hits = {frame, shape, grandchild_frame, 999};
  // The frame starts at x 0, left of 40, and goes. The small one spans 50 to 60 on both axes and
  // stays. The rectangle reaches x 250, past 200, but is not frame-like and stays too.
  drop_unenclosed_frames(hits, t.doc, {40, -10, 200, 200});  // crosses the frame, holds the small one
  EXPECT_EQ(hits, (std::vector<NodeId>{shape, grandchild_frame, 999}));
  hits = {frame};
  // One unit of room on each side is enough: the far edges at 100 are below 101.
  drop_unenclosed_frames(hits, t.doc, {-1, -1, 101, 101});
  EXPECT_EQ(hits, (std::vector<NodeId>{frame}));
  drop_unenclosed_frames(hits, t.doc, {0, 0, 100, 100});  // the right edge at the maximum is outside
  EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace sketvane::engine
