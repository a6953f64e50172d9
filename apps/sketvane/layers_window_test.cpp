// The left panel of the real editor used with the pointer and the keyboard:
// rows found in the accessibility tree, then clicked, dragged and typed into
// through synthetic input, and the result read back from the document.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

std::string point(float x, float y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }

double number(const json::Value& v) { return v.number_as_f64().value_or(NAN); }

struct Box {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  float cx() const { return (min_x + max_x) / 2; }
  float cy() const { return (min_y + max_y) / 2; }
};

class LayersWindowTest : public EditorTest {
 protected:
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    const auto status = editor_->quit();
    ASSERT_TRUE(status) << "the editor did not end after app.quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor_->log();
  }

  EditorProcess& c() { return *editor_; }
  // Each request is answered in a frame of its own.
  void frames(int n) {
    for (int i = 0; i < n; ++i) c().result("window.list");
  }
  json::Value execute(std::string_view command, std::string_view params = "{}") {
    return c().result("engine.execute",
                      R"({"command":")" + std::string(command) + R"(","params":)" + std::string(params) + "}");
  }
  std::uint64_t create(std::string_view type, std::string_view name, std::optional<std::uint64_t> parent = {},
                       double x = 0) {
    std::string params = R"({"type":")" + std::string(type) + R"(","name":")" + std::string(name) +
                         R"(","x":)" + std::to_string(x) + R"(,"y":0,"width":40,"height":40)";
    if (parent) params += R"(,"parent":)" + std::to_string(*parent);
    const json::Value id = member(execute("node.create", params + "}"), "id");
    EXPECT_EQ(id.kind(), json::Kind::U64) << params;
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }
  json::Value status() { return member(c().result("ui.inspect"), "status"); }
  std::string selection() { return json::to_string(member(status(), "selection")); }
  std::uint64_t undo_depth() { return member(status(), "undo").as_u64(); }
  json::Value node(std::uint64_t id) { return c().result("node.get", R"({"id":)" + std::to_string(id) + "}"); }

  // The accessibility node with the role and label, as the last frame
  // published it.
  std::optional<Box> find(std::string_view role, std::string_view label, std::size_t nth = 0) {
    const json::Value tree = member(c().result("ui.inspect"), "a11y");
    if (!tree.is_array()) return std::nullopt;
    for (const json::Value& n : tree.as_array()) {
      if (member(n, "role").if_string() != std::optional<std::string_view>(role)) continue;
      if (member(n, "label").if_string() != std::optional<std::string_view>(label)) continue;
      if (nth-- > 0) continue;
      const json::Value b = member(n, "bounds");
      return Box{static_cast<float>(number(b.as_array()[0])), static_cast<float>(number(b.as_array()[1])),
                 static_cast<float>(number(b.as_array()[2])), static_cast<float>(number(b.as_array()[3]))};
    }
    return std::nullopt;
  }
  Box row(std::string_view label) {
    auto box = find("treeItem", label);
    EXPECT_TRUE(box) << "no row " << label;
    return box.value_or(Box{});
  }
  void input(const std::string& events) { c().result("ui.input", R"({"events":[)" + events + "]}"); }
  // The pointer rests over the point first, as a hand brings it.
  void click(float x, float y, const std::string& mods = "") {
    input(R"({"move":)" + point(x, y) + mods + "}");
    frames(3);
    input(R"({"down":)" + point(x, y) + mods + R"(},{"up":)" + point(x, y) + mods + "}");
    frames(4);
  }
  void click(const Box& b, const std::string& mods = "") { click(b.cx(), b.cy(), mods); }
  // Press, move there in steps, release.
  void drag(float x0, float y0, float x1, float y1) {
    input(R"({"move":)" + point(x0, y0) + "}");
    frames(2);
    input(R"({"down":)" + point(x0, y0) + "}");
    frames(2);
    // One move a frame, as a hand moves: moves queued together reach the
    // toolkit as one.
    for (int i = 1; i <= 8; ++i) {
      const float t = static_cast<float>(i) / 8;
      input(R"({"move":)" + point(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t) + "}");
      frames(1);
    }
    frames(3);
    input(R"({"up":)" + point(x1, y1) + "}");
    frames(4);
  }
  void key(std::string_view name, const std::string& mods = "") {
    input(R"({"key":")" + std::string(name) + "\"" + mods + "}");
    frames(3);
  }
};

TEST_F(LayersWindowTest, ClicksAndArrowKeysSelectRows) {
  execute("file.new");
  const std::uint64_t a = create("rectangle", "Alpha");
  const std::uint64_t b = create("rectangle", "Beta", {}, 100);
  const std::uint64_t g = create("rectangle", "Gamma", {}, 200);
  execute("select.none");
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
  execute("file.new");
  const std::uint64_t frame = create("frame", "Card");
  const std::uint64_t rect = create("rectangle", "Chip", {}, 300);
  execute("select.none");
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
  execute("file.new");
  const std::uint64_t ids[] = {create("rectangle", "One"), create("rectangle", "Two", {}, 100),
                               create("rectangle", "Three", {}, 200)};
  execute("select.none");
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
  execute("file.new");
  const std::uint64_t rect = create("rectangle", "Plain");
  execute("select.none");
  frames(3);
  click(row("Plain"));
  key("F2");
  input(R"({"text":"Hero"})");
  frames(3);
  key("Enter");
  EXPECT_EQ(json::to_string(member(node(rect), "name")), R"("Hero")");
}

TEST_F(LayersWindowTest, TheSearchListsHitsToClick) {
  execute("file.new");
  const std::uint64_t frame = create("frame", "Card");
  const std::uint64_t inside = create("rectangle", "Deep rect", frame);
  create("ellipse", "Round", {}, 300);
  execute("select.none");
  c().result("ui.set", R"({"collapseLayers":true})");
  frames(3);
  EXPECT_FALSE(find("treeItem", "Deep rect")) << "inside a closed frame";
  c().result("ui.set", R"({"layerFilter":"RECT"})");
  frames(3);
  EXPECT_FALSE(find("treeItem", "Round"));
  click(row("Deep rect"));
  EXPECT_EQ(selection(), "[" + std::to_string(inside) + "]");
}

TEST_F(LayersWindowTest, PagesMoveRenameAndTakeDroppedLayers) {
  execute("file.new");
  execute("page.rename", R"({"name":"One"})");
  // Each new page becomes the current one: Five is current at the end.
  for (const char* name : {"Two", "Three", "Four", "Five"}) execute("page.add", R"({"name":")" + std::string(name) + "\"}");
  frames(3);
  // The third of five into the gap between the first and the second.
  ASSERT_TRUE(find("listItem", "Three") && find("listItem", "One"));
  const Box third = *find("listItem", "Three"), first = *find("listItem", "One");
  drag(third.cx(), third.cy(), first.cx(), first.max_y + 2);
  auto names = [&] {
    std::string out;
    const json::Value pages = execute("page.list");
    for (const json::Value& p : pages.as_array()) {
      out += std::string(member(p, "name").as_string()) + " ";
    }
    return out;
  };
  EXPECT_EQ(names(), "One Three Two Four Five ");

  // A layer dropped on another page's row moves there.
  create("rectangle", "Traveller");
  execute("select.none");
  frames(3);
  ASSERT_TRUE(find("listItem", "Four"));
  const Box traveller = row("Traveller"), four = *find("listItem", "Four");
  drag(traveller.cx(), traveller.cy(), four.cx(), four.cy());
  execute("page.select", R"({"index":3})");
  frames(3);
  EXPECT_TRUE(find("treeItem", "Traveller")) << "on page Four";
  execute("page.select", R"({"index":0})");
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

}  // namespace
}  // namespace sketvane::app
