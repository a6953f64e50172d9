#include "engine/canvas/measure_lines.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"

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

}  // namespace
}  // namespace sketvane::engine
