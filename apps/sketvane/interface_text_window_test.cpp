// The editor's own texts in the real program: the names it shows for
// layers in the canvas context menu, and the glyphs of other scripts.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// A request runs one frame; the editor gets this many to show a widget.
// Each is a frame drawn on request, not a pause.
constexpr int kFrames = 300;

std::string at(std::array<float, 2> p) {
  return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "]";
}

class InterfaceTextWindowTest : public EditorTest {
 protected:
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    EXPECT_TRUE(editor_->quit().has_value()) << "the editor did not end after app.quit";
  }

  json::Value exec(const std::string& command, const std::string& params = "{}") {
    return editor_->result("engine.execute", R"({"command":")" + command + R"(","params":)" + params + "}");
  }
  void input(const std::string& events) { editor_->result("ui.input", R"({"events":[)" + events + "]}"); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) (void)editor_->result("ui.inspect");
  }

  std::string selection() {
    return json::to_string(member(member(editor_->result("ui.inspect"), "status"), "selection"));
  }

  // The first accessibility node with this label, its centre.
  std::optional<std::array<float, 2>> find_label(std::string_view label) {
    const json::Value nodes = member(editor_->result("ui.inspect"), "a11y");
    if (!nodes.is_array()) return std::nullopt;
    for (const json::Value& n : nodes.as_array()) {
      const json::Value l = member(n, "label");
      if (!l.is_string() || l.as_string() != label) continue;
      const json::Value b = member(n, "bounds");
      auto num = [&](std::size_t i) { return static_cast<float>(b.as_array()[i].number_as_f64().value_or(0)); };
      return std::array<float, 2>{(num(0) + num(2)) / 2, (num(1) + num(3)) / 2};
    }
    return std::nullopt;
  }
  std::optional<std::array<float, 2>> wait_label(std::string_view label) {
    for (int i = 0; i < kFrames; ++i) {
      if (auto p = find_label(label)) return p;
    }
    return std::nullopt;
  }
};

// A right click on an unnamed rectangle: "Select layer" lists it by its
// kind in lower case; a named one keeps its name exactly.
TEST_F(InterfaceTextWindowTest, SelectLayerNamesAnUnnamedLayerByItsKind) {
  exec("file.new");
  const json::Value made = exec("node.create", R"({"type":"rectangle","x":0,"y":0,"width":200,"height":150})");
  const std::string rect = std::to_string(member(made, "id").as_u64());
  exec("node.set", R"({"ids":[)" + rect + R"(],"props":{"name":""}})");
  const json::Value named = exec("node.create", R"({"type":"ellipse","x":50,"y":50,"width":40,"height":40})");
  const std::string ellipse = std::to_string(member(named, "id").as_u64());
  exec("node.set", R"({"ids":[)" + ellipse + R"(],"props":{"name":"Badge  "}})");
  exec("select.set", R"({"ids":[]})");
  frames(3);

  const std::array<float, 2> p = page_on_screen(*editor_, 60, 60);
  input(R"({"move":)" + at(p) + "}");
  frames(2);
  input(R"({"down":)" + at(p) + R"(,"button":"secondary"},{"up":)" + at(p) + R"(,"button":"secondary"})");
  ASSERT_TRUE(wait_label("Select layer")) << "no \"Select layer\" row";
  frames(5);  // the menu first fits itself into the window
  const auto row = find_label("Select layer");
  ASSERT_TRUE(row);
  input(R"({"move":)" + at(*row) + "}");
  EXPECT_TRUE(wait_label("rectangle")) << "the unnamed rectangle is listed in lower case: "
                                       << json::to_string(member(editor_->result("ui.inspect"), "a11y"));
  EXPECT_TRUE(find_label("Badge  ")) << "a name shows exactly as stored";
  EXPECT_FALSE(find_label("RECTANGLE"));

  // Picking the entry selects the layer.
  const auto entry = find_label("rectangle");
  ASSERT_TRUE(entry);
  input(R"({"move":)" + at(*entry) + "}");
  frames(2);
  input(R"({"down":)" + at(*entry) + R"(},{"up":)" + at(*entry) + "}");
  int waited = 0;
  while (selection() != "[" + rect + "]") ASSERT_LT(++waited, kFrames) << selection();
}

}  // namespace
}  // namespace sketvane::app
