// The left panel of the real editor as people see it, light and dark: a
// nested tree with a hidden, a locked and a component layer; a layer drag
// under way with its insertion line and ghost; a search; names written
// right to left. Each is compared with a reference picture of the panel's
// strip of the window.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The rail and the left panel at their default widths, with a little of
// the canvas beside them for the ghost.
constexpr int kStripWidth = 420;

class LayersScreenshotTest : public PanelWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::uint64_t create(std::string_view type, std::string_view name, std::optional<std::uint64_t> parent = {},
                       double x = 0) {
    std::string params = R"({"type":")" + std::string(type) + R"(","name":")" + std::string(name) + R"(","x":)" +
                         std::to_string(x) + R"(,"y":0,"width":60,"height":60)";
    if (parent) params += R"(,"parent":)" + std::to_string(*parent);
    const json::Value id = member(exec("node.create", params + "}"), "id");
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }

  // The tree of every scene: a frame holding a hidden rectangle, a locked
  // frame with a child, and a component.
  void build_tree() {
    editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
    exec("file.new");
    const std::uint64_t card = create("frame", "Card");
    const std::uint64_t hidden = create("rectangle", "Shadow", card);
    exec("node.set", R"({"ids":[)" + std::to_string(hidden) + R"(],"props":{"visible":false}})");
    const std::uint64_t group = create("frame", "Badges", card);
    create("ellipse", "Dot", group);
    exec("node.set", R"({"ids":[)" + std::to_string(group) + R"(],"props":{"locked":true}})");
    create("text", "Title", card);
    const std::uint64_t button = create("frame", "Button", {}, 200);
    exec("component.create", R"({"ids":[)" + std::to_string(button) + "]}");
    create("rectangle", "Backdrop", {}, 400);
    exec("select.set", R"({"ids":[)" + std::to_string(group) + "]}");
    exec("select.none");
    // The pointer away from the panel, over the canvas.
    input(R"({"move":[900,600]})");
    frames(3);
  }

  // The window's strip once it has settled, against the reference.
  void expect_strip(const std::string& scene) {
    expect_reference("layers_" + scene + "_" + GetParam(), kStripWidth);
  }
};

TEST_P(LayersScreenshotTest, ANestedTree) {
  build_tree();
  expect_strip("tree");
}

TEST_P(LayersScreenshotTest, ADragUnderWay) {
  build_tree();
  const auto from = find("treeItem", "Backdrop");
  const auto to = find("treeItem", "Button");
  ASSERT_TRUE(from && to);
  const float x0 = from->cx(), y0 = from->cy();
  // 10 % down the component's row: the line above it.
  const float y1 = to->b[1] + (to->b[3] - to->b[1]) * 0.1f;
  // The pointer rests on the row before the button goes down, as a hand's does.
  input(R"({"move":)" + point(x0, y0) + "}");
  frames(3);
  input(R"({"down":)" + point(x0, y0) + "}");
  frames(3);
  // One move a frame: moves queued together reach the toolkit as one.
  for (int i = 1; i <= 6; ++i) {
    input(R"({"move":)" + point(x0 + 40.0f * i / 6, y0 + (y1 - y0) * i / 6) + "}");
    frames(1);
  }
  frames(3);
  expect_strip("drag");
  input(R"({"key":"Escape"},{"up":)" + point(x0, y1) + "}");
  frames(3);
}

TEST_P(LayersScreenshotTest, ASearch) {
  build_tree();
  editor().result("ui.set", R"({"layerFilter":"t"})");
  frames(3);
  expect_strip("search");
}

// Right-to-left names read from the right in the page and layer rows, as
// the frame's name does on the canvas: an Arabic page, frame and rectangle
// in the frame.
TEST_P(LayersScreenshotTest, RightToLeftNames) {
  editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  exec("file.new");
  exec("page.rename", R"({"name":"\u0627\u0644\u0635\u0641\u062d\u0629 \u0627\u0644\u0631\u0626\u064a\u0633\u064a\u0629"})");
  const std::uint64_t frame = create("frame", "\u0628\u0637\u0627\u0642\u0629");
  const std::uint64_t inside = create("rectangle", "\u0645\u0631\u062d\u0628\u0627", frame);
  // Selected once, so that the frame opens to show it.
  exec("select.set", R"({"ids":[)" + std::to_string(inside) + "]}");
  exec("select.none");
  input(R"({"move":[900,600]})");
  frames(3);
  // The rows from the page's to the rectangle's: the names are most of
  // what the picture holds.
  const auto page = find("listItem", "\u0627\u0644\u0635\u0641\u062d\u0629 \u0627\u0644\u0631\u0626\u064a\u0633\u064a\u0629");
  const auto last = find("treeItem", "\u0645\u0631\u062d\u0628\u0627");
  ASSERT_TRUE(page && last);
  expect_reference(std::string("layers_right_to_left_") + GetParam(), Box{{page->b[0], page->b[1], page->b[2], last->b[3]}});
}

INSTANTIATE_TEST_SUITE_P(Themes, LayersScreenshotTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::app
