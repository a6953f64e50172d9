#include "engine/canvas/measure_lines.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/canvas/spacing_snap.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;

std::vector<std::string> shown(const std::vector<MeasureLine>& lines) {
  std::vector<std::string> out;
  for (const MeasureLine& l : lines)
    out.push_back(fmt::format("{},{} {},{} {}", l.x0, l.y0, l.x1, l.y1, l.label.value_or("-")));
  return out;
}

TEST(MeasureLine, LabelsRoundToTwoDecimalsAndDropEmptyLines) {
  std::vector<MeasureLine> lines;
  measure_line(lines, 0, 0, 12, 0);
  measure_line(lines, 0, 0, 12.345, 0);
  measure_line(lines, 0, 0, 0, 0.5);
  measure_line(lines, 3, 3, 3, 3);
  measure_line(lines, 0, 0, INFINITY, 0);
  EXPECT_EQ(shown(lines), (std::vector<std::string>{"0,0 12,0 12", "0,0 12.345,0 12.35", "0,0 0,0.5 0.5"}));
}

TEST(DragSpacingLines, NearestNeighbourOnEachSide) {
  doc::testing::TestDoc t;
  // Left of the box: two neighbours, the nearer one wins; right: one that
  // doesn't overlap vertically and one hidden; above: one overlapping
  // horizontally; below: nothing, and the page has no edges to measure to.
  t.add(NodeType::Rectangle, t.page, 0, 100, 20, 50);
  t.add(NodeType::Rectangle, t.page, 40, 120, 20, 100);
  t.add(NodeType::Rectangle, t.page, 300, 400, 20, 20);
  const NodeId hidden = t.add(NodeType::Rectangle, t.page, 250, 100, 20, 50);
  t.edit(hidden).visible = false;
  t.add(NodeType::Rectangle, t.page, 120, 0, 100, 30);
  const NodeId moved = t.add(NodeType::Rectangle, t.page, 100, 100, 50, 50);
  const std::vector<NodeId> ids{moved};
  EXPECT_EQ(shown(drag_spacing_lines(t.doc, t.page, ids, {100, 100, 150, 150})),
            (std::vector<std::string>{"60,135 100,135 40", "135,30 135,100 70"}));
  // A touching neighbour is the nearest (over the farther one at 40), and a
  // line of length 0 is no line.
  EXPECT_TRUE(drag_spacing_lines(t.doc, t.page, ids, {60, 100, 110, 150}).empty());
  EXPECT_TRUE(drag_spacing_lines(t.doc, t.page, ids, {NAN, 0, 1, 1}).empty());
}

// A frame at (100, 100), 300 × 200, holding A at (120, 120)–(160, 150),
// B at (300, 150)–(350, 250) and a hidden layer at (180, 120)–(190, 130).
struct GuideFrame : doc::testing::TestDoc {
  NodeId frame = add(NodeType::Frame, page, 100, 100, 300, 200);
  NodeId a = add(NodeType::Rectangle, frame, 20, 20, 40, 30);
  NodeId b = add(NodeType::Rectangle, frame, 200, 50, 50, 100);
  NodeId hidden = add(NodeType::Rectangle, frame, 80, 20, 10, 10);
  GuideFrame() { edit(hidden).visible = false; }
};

TEST(GuideDistanceLines, NearestEdgesOnEitherSide) {
  const GuideFrame t;
  struct Case {
    bool vertical;
    double position;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Between A and B: A's right edge at A's centre height, B's left at B's
      // (the hidden layer's edges at 180 and 190 do not count).
      {true, 200, {"160,135 200,135 40", "200,200 300,200 100"}},
      // Inside A: both of A's edges.
      {true, 130, {"120,135 130,135 10", "130,135 160,135 30"}},
      // Past every child: B's right edge, then the frame's own at its centre.
      {true, 375, {"350,200 375,200 25", "375,200 400,200 25"}},
      // Across: A's bottom and B's top both lie at 150; the first one met
      // stays the near edge.
      {false, 170, {"140,150 140,170 20", "325,170 325,250 80"}},
      // On an edge both lines are empty.
      {true, 160, {}},
      // On the frame's edge, outside it, or not finite: nothing.
      {true, 100, {}},
      {false, 300, {}},
      {true, 401, {}},
      {true, NAN, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(guide_distance_lines(t.doc, t.frame, c.vertical, c.position)), c.lines)
        << (c.vertical ? "x = " : "y = ") << c.position;
  }
  EXPECT_TRUE(guide_distance_lines(t.doc, 999, true, 200).empty()) << "a layer that does not exist";
}

TEST(GuideDistanceLines, RotatedChildrenCountByTheirWorldBounds) {
  GuideFrame t;
  // A turned a quarter about its top-left corner: its page box, not its
  // own size, gives the near edge and the height of the line.
  t.edit(t.a).transform = geom::rotate_about(t.get(t.a).transform, 20, 20, 90);
  const auto a = doc::world_bounds(t.doc, t.a);
  ASSERT_TRUE(a);
  const std::string near = fmt::format("{},{} 200,{} {}", a->x1, (a->y0 + a->y1) / 2, (a->y0 + a->y1) / 2,
                                       gap_label(200 - a->x1));
  EXPECT_EQ(shown(guide_distance_lines(t.doc, t.frame, true, 200)),
            (std::vector<std::string>{near, "200,200 300,200 100"}));
}

// The gaps of a frame of many children, with edges shared by several of
// them and boxes that overlap, against the plain search over every other
// box: for each child, the box with the least left (top) edge past its own
// that overlaps it across, the earlier child on a tie.
TEST(PaddingLines, GapsMatchThePlainSearchOverEveryBox) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 2000, 2000);
  t.edit(frame).layout = doc::AutoLayout{};
  std::vector<geom::Bounds> boxes;
  std::uint32_t seed = 7;
  const auto next = [&](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) % range);
  };
  for (int i = 0; i < 300; ++i) {
    const double x = 20 * next(40), y = 20 * next(40), w = 10 + 10 * next(4), h = 10 + 10 * next(4);
    t.add(NodeType::Rectangle, frame, x, y, w, h);
    boxes.push_back({x, y, x + w, y + h});
  }
  std::vector<MeasureLine> want;
  const auto centre = [](double a0, double a1, double b0, double b1) -> std::optional<double> {
    const double lo = std::max(a0, b0), hi = std::min(a1, b1);
    return lo > hi ? std::nullopt : std::optional((lo + hi) / 2);
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const geom::Bounds& r = boxes[i];
    std::optional<std::size_t> right, below;
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      const geom::Bounds& o = boxes[j];
      if (j == i) continue;
      if (o.x0 >= r.x1 - 1e-6 && centre(r.y0, r.y1, o.y0, o.y1) && (!right || o.x0 < boxes[*right].x0)) right = j;
      if (o.y0 >= r.y1 - 1e-6 && centre(r.x0, r.x1, o.x0, o.x1) && (!below || o.y0 < boxes[*below].y0)) below = j;
    }
    if (right) {
      const double m = *centre(r.y0, r.y1, boxes[*right].y0, boxes[*right].y1);
      measure_line(want, r.x1, m, boxes[*right].x0, m);
    }
    if (below) {
      const double m = *centre(r.x0, r.x1, boxes[*below].x0, boxes[*below].x1);
      measure_line(want, m, r.y1, m, boxes[*below].y0);
    }
  }
  std::vector<MeasureLine> got = padding_lines(t.doc, frame);
  ASSERT_GE(got.size(), 4u);
  got.erase(got.begin(), got.begin() + 4);  // the four paddings
  EXPECT_GT(want.size(), 300u);
  EXPECT_EQ(shown(got), shown(want));
}

TEST(FrameGuideInPage, FollowsTheFrameWhileItStaysSquareToThePage) {
  const geom::Transform moved{1, 0, 0, 1, 100, 50};
  const geom::Transform turned{0, 1, -1, 0, 100, 50};  // a quarter turn
  const geom::Transform askew = geom::rotate_about(geom::Transform{}, 0, 0, 30);
  const geom::Transform diagonal = geom::rotate_about(geom::Transform{1, 0, 0, 1, 100, 50}, 0, 0, 45);
  struct Case {
    doc::Guide guide;
    geom::Transform transform;
    std::optional<std::pair<bool, double>> want;
  };
  const Case cases[] = {
      {{true, 10}, moved, {{true, 110}}},
      {{false, 10}, moved, {{false, 60}}},
      {{true, 10}, turned, {{false, 60}}},
      {{false, 10}, turned, {{true, 90}}},
      {{true, 10}, askew, std::nullopt},
      {{true, 10}, diagonal, std::nullopt},
      {{false, 10}, diagonal, std::nullopt},
      {{true, 1e308}, geom::Transform{10, 0, 0, 1, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PageGuide> got = frame_guide_in_page(c.guide, c.transform);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.guide.offset;
    if (got) { EXPECT_EQ(std::make_pair(got->vertical, got->position), *c.want) << c.guide.offset; }
  }
}

}  // namespace
}  // namespace sketvane::engine
