// The Shape builder tool in the real editor, used as a user uses it: two
// overlapping rectangles are selected, the Shape builder is chosen, and a
// stroke across the regions they form merges them into one shape (one undo
// step takes it back); a stroke pressed with Alt cuts the overlap out of
// both. The canvas hatches the crossed regions mid-stroke. Return leaves
// the tool, and the arrow, Delete and Escape keys go to a selected guide.
// The pointer comes through "ui.pointer", keys through "ui.key"; the
// document is read back with "node.get" and "shapeBuilder.regions".

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class ShapeBuilderWindowTest : public PanelWindowTest {
 protected:
  std::string type_of(const std::string& id) { return json::to_string(member(node(id), "type")); }
  std::size_t region_count(const std::string& ids) {
    return member(exec("shapeBuilder.regions", R"({"ids":)" + ids + "}"), "regions").as_array().size();
  }

  // Two overlapping squares A (100, 100) and B (200, 200), both 200 wide,
  // selected, with the Shape builder chosen.
  void two_squares_with_the_builder() {
    exec("file.new");
    exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
    a_ = create(R"({"type":"rectangle","name":"A","x":100,"y":100,"width":200,"height":200,"select":false})");
    b_ = create(R"({"type":"rectangle","name":"B","x":200,"y":200,"width":200,"height":200,"select":false,)"
                R"("props":{"fill":"#3366FF"}})");
    exec("select.set", R"({"ids":[)" + a_ + "," + b_ + "]}");
    exec("tool.set", R"({"tool":"shapeBuilder"})");
    ASSERT_EQ(tool(), R"("shapeBuilder")");
  }

  std::string a_, b_;
};

TEST_F(ShapeBuilderWindowTest, AStrokeAcrossThreeRegionsMergesThemInOneUndoStep) {
  two_squares_with_the_builder();
  const std::string both = "[" + a_ + "," + b_ + "]";
  ASSERT_EQ(region_count(both), 3u);

  // Mid-stroke the crossed regions are hatched: A alone and the overlap.
  pointer(R"({"x":150,"y":150,"kind":"down"})");
  pointer(R"({"x":250,"y":250,"kind":"move"})");
  expect_reference("shape_builder_stroke");
  pointer(R"({"x":350,"y":350,"kind":"move"})");
  const json::Value released = pointer(R"({"x":350,"y":350,"kind":"up"})");

  // One new shape over both squares, styled like A (the first region's
  // top-most part); both squares are gone.
  const json::Value ids = member(released, "selection");
  ASSERT_TRUE(ids.is_array() && ids.as_array().size() == 1) << json::to_string(released);
  const std::string merged = std::to_string(ids.as_array()[0].as_u64());
  EXPECT_EQ(type_of(merged), R"("VECTOR")");
  EXPECT_EQ(box(merged), (std::array<double, 4>{100, 100, 300, 300}));
  EXPECT_TRUE(node(a_).is_null());
  EXPECT_TRUE(node(b_).is_null());

  exec("edit.undo");
  EXPECT_EQ(type_of(a_), R"("RECTANGLE")") << "one undo step brings both squares back";
  EXPECT_EQ(type_of(b_), R"("RECTANGLE")");
  EXPECT_TRUE(node(merged).is_null());
}

TEST_F(ShapeBuilderWindowTest, AltAtThePressCutsTheOverlapAway) {
  two_squares_with_the_builder();
  const std::string both = "[" + a_ + "," + b_ + "]";
  // Alt only at the press: the whole stroke removes.
  pointer(R"({"x":240,"y":240,"kind":"down","alt":true})");
  pointer(R"({"x":260,"y":260,"kind":"move"})");
  pointer(R"({"x":260,"y":260,"kind":"up"})");
  EXPECT_EQ(type_of(a_), R"("VECTOR")");
  EXPECT_EQ(type_of(b_), R"("VECTOR")");
  EXPECT_EQ(box(a_), (std::array<double, 4>{100, 100, 200, 200})) << "A keeps its L-shaped rest";
  EXPECT_EQ(region_count(both), 2u) << "the overlap is no region any more";
  EXPECT_NE(editor_->error("engine.execute", R"({"command":"shapeBuilder.remove","params":{"ids":)" + both +
                                                R"(,"points":[[250,250]]}})")
                .find("no region picked"),
            std::string::npos)
      << "nothing covers the cut-out overlap";
}

TEST_F(ShapeBuilderWindowTest, ReturnLeavesTheBuilderAndGuideKeysNudgeAndRemove) {
  two_squares_with_the_builder();
  EXPECT_EQ(json::to_string(editor_->result("ui.key", R"({"key":"Return"})")), R"({"ok":true})");
  EXPECT_EQ(tool(), R"("move")");

  exec("select.none");
  exec("guide.add", R"({"vertical":false,"offset":100})");
  exec("guide.select", R"({"index":0})");
  // The guide takes the arrows and Delete; each is an undoable edit.
  EXPECT_EQ(json::to_string(editor_->result("ui.key", R"({"key":"ArrowDown"})")), R"({"ok":true})");
  EXPECT_EQ(json::to_string(editor_->result("ui.key", R"({"key":"ArrowDown","shift":true})")), R"({"ok":true})");
  EXPECT_EQ(json::to_string(editor_->result("ui.key", R"({"key":"Delete"})")), R"({"ok":true})");
  EXPECT_NE(editor_->error("engine.execute", R"({"command":"guide.select","params":{"index":0}})").rfind("no error", 0),
            0u)
      << "the guide is gone";
  exec("edit.undo");
  exec("guide.select", R"({"index":0})");
  EXPECT_EQ(json::to_string(editor_->result("ui.key", R"({"key":"Escape"})")), R"({"ok":true})");
}

}  // namespace
}  // namespace sketvane::app
