// The left panel of the real editor as people see it, light and dark: a
// nested tree with a hidden, a locked and a component layer; a layer drag
// under way with its insertion line and ghost; a search. Each is compared
// with a reference picture of the panel's strip of the window.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <string>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The rail and the left panel at their default widths, with a little of
// the canvas beside them for the ghost.
constexpr int kStripWidth = 420;
// A picture is taken once the window shows the same picture twice running;
// each try is a frame the editor draws on request, not a pause.
constexpr int kSettleTries = 120;

std::string point(float x, float y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }

Image left_strip(const Image& picture) {
  Image out;
  out.width = std::min(kStripWidth, picture.width);
  out.height = picture.height;
  out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    std::copy_n(&picture.rgb[std::size_t(y) * std::size_t(picture.width) * 3], std::size_t(out.width) * 3,
                &out.rgb[std::size_t(y) * std::size_t(out.width) * 3]);
  }
  return out;
}

class LayersScreenshotTest : public EditorTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    const auto status = editor_->quit();
    ASSERT_TRUE(status) << "the editor did not end after app.quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor_->log();
  }
  EditorProcess& c() { return *editor_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) c().result("window.list");
  }
  json::Value execute(std::string_view command, std::string_view params = "{}") {
    return c().result("engine.execute",
                      R"({"command":")" + std::string(command) + R"(","params":)" + std::string(params) + "}");
  }
  std::uint64_t create(std::string_view type, std::string_view name, std::optional<std::uint64_t> parent = {},
                       double x = 0) {
    std::string params = R"({"type":")" + std::string(type) + R"(","name":")" + std::string(name) + R"(","x":)" +
                         std::to_string(x) + R"(,"y":0,"width":60,"height":60)";
    if (parent) params += R"(,"parent":)" + std::to_string(*parent);
    const json::Value id = member(execute("node.create", params + "}"), "id");
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }
  void input(const std::string& events) { c().result("ui.input", R"({"events":[)" + events + "]}"); }

  // The tree of every scene: a frame holding a hidden rectangle, a locked
  // frame with a child, and a component.
  void build_tree() {
    c().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
    execute("file.new");
    const std::uint64_t card = create("frame", "Card");
    const std::uint64_t hidden = create("rectangle", "Shadow", card);
    execute("node.set", R"({"ids":[)" + std::to_string(hidden) + R"(],"props":{"visible":false}})");
    const std::uint64_t group = create("frame", "Badges", card);
    create("ellipse", "Dot", group);
    execute("node.set", R"({"ids":[)" + std::to_string(group) + R"(],"props":{"locked":true}})");
    create("text", "Title", card);
    const std::uint64_t button = create("frame", "Button", {}, 200);
    execute("component.create", R"({"ids":[)" + std::to_string(button) + "]}");
    create("rectangle", "Backdrop", {}, 400);
    execute("select.set", R"({"ids":[)" + std::to_string(group) + "]}");
    execute("select.none");
    // The pointer away from the panel, over the canvas.
    input(R"({"move":[900,600]})");
    frames(3);
  }

  // The window's strip once it has settled, against the reference.
  void expect_strip(const std::string& scene) {
    const std::string name = "layers_" + scene + "_" + GetParam();
    const fs::path shot = scratch_.path / (name + ".png");
    std::optional<Image> last;
    for (int i = 0; i < kSettleTries; ++i) {
      c().result("ui.screenshot", R"({"path":")" + shot.string() + R"("})");
      std::optional<Image> now = ui::testing::read_png(shot);
      ASSERT_TRUE(now) << shot;
      Image strip = left_strip(*now);
      if (last && strip.rgb == last->rgb) break;
      last = std::move(strip);
    }
    ASSERT_TRUE(last);
    const auto differs = ui::testing::compare_with_reference(*last, name);
    EXPECT_FALSE(differs) << *differs;
  }

  std::optional<std::array<float, 4>> find(std::string_view label) {
    const json::Value tree = member(c().result("ui.inspect"), "a11y");
    for (const json::Value& n : tree.as_array()) {
      if (member(n, "role").if_string() != std::optional<std::string_view>("treeItem")) continue;
      if (member(n, "label").if_string() != std::optional<std::string_view>(label)) continue;
      const json::Value b = member(n, "bounds");
      std::array<float, 4> out{};
      for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(b.as_array()[i].number_as_f64().value_or(0));
      return out;
    }
    return std::nullopt;
  }
};

TEST_P(LayersScreenshotTest, ANestedTree) {
  build_tree();
  expect_strip("tree");
}

TEST_P(LayersScreenshotTest, ADragUnderWay) {
  build_tree();
  const auto from = find("Backdrop");
  const auto to = find("Button");
  ASSERT_TRUE(from && to);
  const float x0 = ((*from)[0] + (*from)[2]) / 2, y0 = ((*from)[1] + (*from)[3]) / 2;
  // 10 % down the component's row: the line above it.
  const float y1 = (*to)[1] + ((*to)[3] - (*to)[1]) * 0.1f;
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
  c().result("ui.set", R"({"layerFilter":"t"})");
  frames(3);
  expect_strip("search");
}

INSTANTIATE_TEST_SUITE_P(Themes, LayersScreenshotTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::app
