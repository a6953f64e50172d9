/*
 * Holds the arrange commands to a fixed list and to tables of cases. One test fills a new registry
 * and compares it, entry by entry, with the expected ids and flags. The other two load a case
 * file, check that it holds enough cases, and run each case on an engine made inside the loop.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

#include "doc/tree/tree.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

// The arrange list in its fixed order, with whether each entry edits the
// document: the rotation-origin pair only changes the tab.
struct Listed {
  std::string_view id;
  bool edits;
};
constexpr Listed kArrangeList[] = {
    {"align.left", true},
    {"align.hcenter", true},
    {"align.right", true},
    {"align.top", true},
    {"align.vcenter", true},
    {"align.bottom", true},
    {"distribute.horizontal", true},
    {"distribute.vertical", true},
    {"arrange.tidy", true},
    {"arrange.packH", true},
    {"arrange.packV", true},
    {"arrange.roundToPixels", true},
    {"arrange.front", true},
    {"arrange.forward", true},
    {"arrange.backward", true},
    {"arrange.back", true},
    {"object.flipH", true},
    {"object.flipV", true},
    {"object.rotate180", true},
    {"object.rotateLeft", true},
    {"object.rotateRight", true},
    {"transform.move", true},
    {"transform.moveTo", true},
    {"transform.rotate", true},
    {"transform.rotationOrigin", false},
    {"transform.setRotationOrigin", false},
    {"transform.scale", true},
    {"transform.resize", true},
};

TEST(ArrangeCommandList, RegistersAllTwentyEightInOrder) {
  CommandRegistry r;
  register_arrange_commands(r);
  // This has to stop the test on a mismatch, because the loop below indexes the registry by the
  // length of the expected list.
  ASSERT_EQ(r.entries().size(), std::size(kArrangeList));
  for (std::size_t i = 0; i < std::size(kArrangeList); ++i) {
    const CommandEntry& e = r.entries()[i];
    EXPECT_EQ(e.id, kArrangeList[i].id) << i;
    EXPECT_EQ(e.edits_document, kArrangeList[i].edits) << e.id;
    EXPECT_TRUE(e.handler) << e.id;
  }
  EXPECT_EQ(r.find("align.hcenter")->label, "Align horizontal centers");
  EXPECT_EQ(r.find("arrange.tidy")->params_help, "{ids?, spacing?}");
  EXPECT_EQ(r.find("arrange.packV")->params_help, "{ids?}");
  EXPECT_EQ(r.find("transform.rotationOrigin")->params_help,
            "{on? (default: toggles)} — shows the selection's rotation origin to drag (Escape hides it); not saved");
}

TEST(AlignCommands, Table) {
  const auto cases = testing::load_command_cases("engine/align.cases");
  // A case file that loaded empty would let the loop pass without running anything, so a minimum
  // is asserted first.
  ASSERT_GT(cases.size(), 30u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// Four 100 x 50 rectangles in two rough rows with 40-unit gaps:
// 2 "A" (0, 0), 3 "B" (140, 5), 4 "C" (3, 80), 5 "D" (143, 90).
doc::Document grid_document() {
  doc::Document d("Grid");
  // Across, 140 - 100 and 143 - 103 both leave 40. The offsets of 3, 5 and 10 units keep the rows
  // and columns from being aligned already.
  const double at[][2] = {{0, 0}, {140, 5}, {3, 80}, {143, 90}};
  const char* names[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < 4; ++i) {
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), names[i], at[i][0],
                                   at[i][1], 100, 50);
    EXPECT_TRUE(id.has_value());
  }
  // Drops the change records left by the insertions, so a case starts with none from the set-up.
  d.changed.clear();
  return d;
}

TEST(TidyCommand, Table) {
  const auto cases = testing::load_command_cases("engine/tidy.cases");
  ASSERT_GT(cases.size(), 5u);
  // The grid is built again for each case, so one case never sees layers that another has moved.
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(grid_document()));
}

}  // namespace
}  // namespace sketvane::engine
