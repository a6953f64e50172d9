// The left panel of the real editor used with the pointer and the keyboard:
// rows found in the accessibility tree, then clicked, dragged and typed into
// through synthetic input, and the result read back from the document.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class LayersWindowTest : public PanelWindowTest {
 protected:
  std::uint64_t create(std::string_view type, std::string_view name, std::optional<std::uint64_t> parent = {},
                       double x = 0) {
    std::string params = R"({"type":")" + std::string(type) + R"(","name":")" + std::string(name) +
                         R"(","x":)" + std::to_string(x) + R"(,"y":0,"width":40,"height":40)";
    if (parent) params += R"(,"parent":)" + std::to_string(*parent);
    const json::Value id = member(exec("node.create", params + "}"), "id");
    EXPECT_EQ(id.kind(), json::Kind::U64) << params;
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }
  json::Value node(std::uint64_t id) { return editor().result("node.get", R"({"id":)" + std::to_string(id) + "}"); }

  Box row(std::string_view label) {
    auto box = find("treeItem", label);
    EXPECT_TRUE(box) << "no row " << label;
    return box.value_or(Box{});
  }
  // The pointer rests over the point first, as a hand brings it.
  void click(float x, float y, const std::string& mods = "") {
    input(R"({"move":)" + point(x, y) + mods + "}");
    frames(3);
    input(R"({"down":)" + point(x, y) + mods + R"(},{"up":)" + point(x, y) + mods + "}");
    frames(4);
  }
  void click(const Box& b, const std::string& mods = "") { click(b.cx(), b.cy(), mods); }
  // Press, then move there in steps, one a frame, with the button held.
  void press_and_move(float x0, float y0, float x1, float y1) {
    PanelWindowTest::press_and_move({x0, y0}, {x1, y1}, 8, 1);
    frames(3);
  }
  void release(float x, float y) {
    input(R"({"up":)" + point(x, y) + "}");
    frames(4);
  }
  // Press, move there in steps, release.
  void drag(float x0, float y0, float x1, float y1) {
    press_and_move(x0, y0, x1, y1);
    release(x1, y1);
  }
  // The expand or collapse button of the row with the label.
  std::optional<Box> triangle(std::string_view label) {
    const Box r = row(label);
    for (std::string_view name : {"Expand", "Collapse"}) {
      for (std::size_t i = 0;; ++i) {
        const std::optional<Box> b = find("button", name, i);
        if (!b) break;
        if (b->cy() >= r.b[1] && b->cy() <= r.b[3]) return b;
      }
    }
    return std::nullopt;
  }
  void rename_then_arrows(std::uint64_t lower, std::uint64_t upper);
  void key(std::string_view name, const std::string& mods = "") {
    input(R"({"key":")" + std::string(name) + "\"" + mods + "}");
    frames(3);
  }
};

TEST_F(LayersWindowTest, ClicksAndArrowKeysSelectRows) {
  exec("file.new");
  const std::uint64_t a = create("rectangle", "Alpha");
  const std::uint64_t b = create("rectangle", "Beta", {}, 100);
  const std::uint64_t g = create("rectangle", "Gamma", {}, 200);
  exec("select.none");
  frames(3);
  // Rows are topmost first: Gamma, Beta, Alpha.
  click(row("Gamma"));
  EXPECT_EQ(selection(), "[" + std::to_string(g) + "]");
  click(row("Alpha"), R"(,"shift":true)");
  EXPECT_EQ(selection(), "[" + std::to_string(g) + "," + std::to_string(b) + "," + std::to_string(a) + "]");
  click(row("Beta"), R"(,"ctrl":true)");
  EXPECT_EQ(selection(), "[" + std::to_string(g) + "," + std::to_string(a) + "]");

  click(row("Gamma"));
  key("ArrowDown");
  EXPECT_EQ(selection(), "[" + std::to_string(b) + "]");
  key("ArrowDown", R"(,"shift":true)");
  EXPECT_EQ(selection(), "[" + std::to_string(b) + "," + std::to_string(a) + "]");
  // From the range's last layer, the row above it.
  key("ArrowUp");
  EXPECT_EQ(selection(), "[" + std::to_string(b) + "]");
  key("ArrowUp");
  EXPECT_EQ(selection(), "[" + std::to_string(g) + "]");
}

TEST_F(LayersWindowTest, DraggingARowIntoAFrameReparentsInOneStep) {
  exec("file.new");
  const std::uint64_t frame = create("frame", "Card");
  const std::uint64_t rect = create("rectangle", "Chip", {}, 300);
  exec("select.none");
  frames(3);
  const std::uint64_t before = undo_depth();
  const Box from = row("Chip"), to = row("Card");
  drag(from.cx(), from.cy(), to.cx(), to.cy());
  const json::Value children = member(node(frame), "children");
  ASSERT_TRUE(children.is_array() && children.as_array().size() == 1) << json::to_string(node(frame));
  EXPECT_EQ(member(children.as_array()[0], "id").as_u64(), rect);
  EXPECT_EQ(undo_depth(), before + 1);
}

TEST_F(LayersWindowTest, SweepingTheEyesHidesEveryRowInOneStep) {
  exec("file.new");
  const std::uint64_t ids[] = {create("rectangle", "One"), create("rectangle", "Two", {}, 100),
                               create("rectangle", "Three", {}, 200)};
  exec("select.none");
  frames(3);
  const std::uint64_t before = undo_depth();
  ASSERT_TRUE(find("toggleButton", "Hidden", 0));
  const Box eye = *find("toggleButton", "Hidden", 0);
  const Box last = row("One");
  drag(eye.cx(), eye.cy(), eye.cx(), last.cy());
  for (std::uint64_t id : ids) EXPECT_EQ(json::to_string(member(node(id), "visible")), "false") << id;
  EXPECT_EQ(undo_depth(), before + 1);
}

TEST_F(LayersWindowTest, RenamingARowInPlace) {
  exec("file.new");
  const std::uint64_t rect = create("rectangle", "Plain");
  exec("select.none");
  frames(3);
  click(row("Plain"));
  key("F2");
  input(R"({"text":"Hero"})");
  frames(3);
  key("Enter");
  EXPECT_EQ(json::to_string(member(node(rect), "name")), R"("Hero")");
}

TEST_F(LayersWindowTest, ArrowKeysMoveInTheListAgainAfterARename) {
  exec("file.new");
  const std::uint64_t a = create("rectangle", "Alpha");
  const std::uint64_t b = create("rectangle", "Beta", {}, 100);
  exec("select.none");
  frames(3);
  // Rows are topmost first: Beta, Alpha.
  click(row("Beta"));
  rename_then_arrows(a, b);
}

// Renames the selected row `upper` (the row above `lower`) to "Hero" with
// the keyboard, then moves down and back up with the arrows.
void LayersWindowTest::rename_then_arrows(std::uint64_t lower, std::uint64_t upper) {
  key("F2");
  input(R"({"text":"Hero"})");
  frames(3);
  key("Enter");
  ASSERT_EQ(json::to_string(member(node(upper), "name")), R"("Hero")");
  key("ArrowDown");
  EXPECT_EQ(selection(), "[" + std::to_string(lower) + "]") << "the arrow went to the list, not to the canvas";
  key("ArrowUp");
  EXPECT_EQ(selection(), "[" + std::to_string(upper) + "]");
  EXPECT_EQ(number(member(node(lower), "y")), 0.0) << "nothing was nudged";
}

// The same with the keyboard alone: the list reached as a focus region, the
// rename started and committed with keys, and the arrows still the list's.
TEST_F(LayersWindowTest, ArrowKeysStayInTheFocusedListAfterARename) {
  exec("file.new");
  const std::uint64_t a = create("rectangle", "Alpha");
  const std::uint64_t b = create("rectangle", "Beta", {}, 100);
  exec("select.set", R"({"ids":[)" + std::to_string(b) + "]}");
  frames(3);
  editor().result("ui.set", R"({"focusRegion":"layers"})");
  frames(4);
  ASSERT_EQ(json::to_string(member(member(editor().result("ui.inspect"), "focus"), "region")), R"("layers")");
  rename_then_arrows(a, b);
}

TEST_F(LayersWindowTest, TheSearchListsHitsToClick) {
  exec("file.new");
  const std::uint64_t frame = create("frame", "Card");
  const std::uint64_t inside = create("rectangle", "Deep rect", frame);
  create("ellipse", "Round", {}, 300);
  exec("select.none");
  editor().result("ui.set", R"({"collapseLayers":true})");
  frames(3);
  EXPECT_FALSE(find("treeItem", "Deep rect")) << "inside a closed frame";
  editor().result("ui.set", R"({"layerFilter":"RECT"})");
  frames(3);
  EXPECT_FALSE(find("treeItem", "Round"));
  click(row("Deep rect"));
  EXPECT_EQ(selection(), "[" + std::to_string(inside) + "]");
}

TEST_F(LayersWindowTest, PagesMoveRenameAndTakeDroppedLayers) {
  exec("file.new");
  exec("page.rename", R"({"name":"One"})");
  // Each new page becomes the current one: Five is current at the end.
  for (const char* name : {"Two", "Three", "Four", "Five"}) exec("page.add", R"({"name":")" + std::string(name) + "\"}");
  frames(3);
  // The third of five into the gap between the first and the second.
  ASSERT_TRUE(find("listItem", "Three") && find("listItem", "One"));
  const Box third = *find("listItem", "Three"), first = *find("listItem", "One");
  drag(third.cx(), third.cy(), first.cx(), first.b[3] + 2);
  auto names = [&] {
    std::string out;
    const json::Value pages = exec("page.list");
    for (const json::Value& p : pages.as_array()) {
      out += std::string(member(p, "name").as_string()) + " ";
    }
    return out;
  };
  EXPECT_EQ(names(), "One Three Two Four Five ");

  // A layer dropped on another page's row moves there.
  create("rectangle", "Traveller");
  exec("select.none");
  frames(3);
  ASSERT_TRUE(find("listItem", "Four"));
  const Box traveller = row("Traveller"), four = *find("listItem", "Four");
  drag(traveller.cx(), traveller.cy(), four.cx(), four.cy());
  expect_notice("Moved to Four");
  exec("page.select", R"({"index":3})");
  frames(3);
  EXPECT_TRUE(find("treeItem", "Traveller")) << "on page Four";
  exec("page.select", R"({"index":0})");
  frames(3);

  // The page menu renames in place.
  ASSERT_TRUE(find("listItem", "One"));
  const Box one = *find("listItem", "One");
  input(R"({"move":)" + point(one.cx(), one.cy()) + "}");
  frames(3);
  input(R"({"down":)" + point(one.cx(), one.cy()) + R"(,"button":"secondary"},{"up":)" + point(one.cx(), one.cy()) +
        R"(,"button":"secondary"})");
  frames(4);
  auto rename = find("menuItem", "Rename page");
  ASSERT_TRUE(rename) << "the page menu opened";
  click(*rename);
  input(R"({"key":"End"},{"text":" cover"})");
  frames(3);
  key("Enter");
  EXPECT_EQ(names().substr(0, 9), "One cover");
}

TEST_F(LayersWindowTest, DeletingTheOnlyPageIsRefusedWithANotice) {
  exec("file.new");
  exec("page.rename", R"({"name":"Only"})");
  const std::uint64_t rect = create("rectangle", "Keeper");
  frames(3);
  ASSERT_TRUE(find("listItem", "Only"));
  const Box only = *find("listItem", "Only");
  input(R"({"move":)" + point(only.cx(), only.cy()) + "}");
  frames(3);
  input(R"({"down":)" + point(only.cx(), only.cy()) + R"(,"button":"secondary"},{"up":)" +
        point(only.cx(), only.cy()) + R"(,"button":"secondary"})");
  frames(4);
  const auto remove = find("menuItem", "Delete page");
  ASSERT_TRUE(remove) << "the page menu opened";
  click(*remove);
  expect_notice("a file needs at least one page");
  EXPECT_EQ(exec("page.list").as_array().size(), 1u);
  EXPECT_TRUE(member(node(rect), "id").kind() == json::Kind::U64) << "the page's layer is still there";
  EXPECT_FALSE(find("menuItem", "Delete page")) << "the menu closed all the same";
}

TEST_F(LayersWindowTest, HoldingADraggedRowOverAClosedFrameOpensIt) {
  exec("file.new");
  const std::uint64_t frame = create("frame", "Card");
  create("rectangle", "Inner", frame);
  const std::uint64_t chip = create("rectangle", "Chip", {}, 300);
  exec("select.none");
  editor().result("ui.set", R"({"collapseLayers":true})");
  frames(3);
  ASSERT_FALSE(find("treeItem", "Inner"));
  const Box from = row("Chip"), to = row("Card");
  press_and_move(from.cx(), from.cy(), to.cx(), to.cy());
  // The hold is measured on the input clock, which runs in real time: the
  // pointer rests over the middle of the row until the frame opens. The
  // bound only keeps a broken build from hanging; it is far above the hold
  // time so that a loaded machine cannot make it fail.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!find("treeItem", "Inner") && std::chrono::steady_clock::now() < give_up) frames(1);
  EXPECT_TRUE(find("treeItem", "Inner")) << "the frame opened under the held row";
  const json::Value tree = member(editor().result("ui.inspect"), "a11y");
  for (const json::Value& n : tree.as_array()) {
    if (member(n, "label").if_string() == std::optional<std::string_view>("Card")) {
      EXPECT_EQ(json::to_string(member(n, "expanded")), "true");
    }
  }
  // The drop still goes where the pointer is: into the frame, now open.
  const Box card = row("Card");
  input(R"({"move":)" + point(card.cx(), card.cy()) + "}");
  frames(2);
  release(card.cx(), card.cy());
  const json::Value children = member(node(frame), "children");
  ASSERT_TRUE(children.is_array()) << json::to_string(node(frame));
  EXPECT_TRUE(std::any_of(children.as_array().begin(), children.as_array().end(),
                          [&](const json::Value& k) { return member(k, "id").as_u64() == chip; }))
      << json::to_string(node(frame));
}

TEST_F(LayersWindowTest, AltClickingATriangleOpensAndClosesTheWholeSubtree) {
  exec("file.new");
  const std::uint64_t outer = create("frame", "Outer");
  const std::uint64_t middle = create("frame", "Middle", outer);
  create("rectangle", "Leaf", middle);
  exec("select.none");
  editor().result("ui.set", R"({"collapseLayers":true})");
  frames(3);
  ASSERT_TRUE(triangle("Outer"));
  click(*triangle("Outer"), R"(,"alt":true)");
  EXPECT_TRUE(find("treeItem", "Middle"));
  EXPECT_TRUE(find("treeItem", "Leaf")) << "every depth opens";
  ASSERT_TRUE(triangle("Outer"));
  click(*triangle("Outer"), R"(,"alt":true)");
  EXPECT_FALSE(find("treeItem", "Middle"));
  // Closed at every depth: a plain click opens one level again.
  ASSERT_TRUE(triangle("Outer"));
  click(*triangle("Outer"));
  EXPECT_TRUE(find("treeItem", "Middle"));
  EXPECT_FALSE(find("treeItem", "Leaf")) << "the inner frame was closed too";
  EXPECT_EQ(selection(), "[]") << "a triangle click selects nothing";
}

}  // namespace
}  // namespace sketvane::app
