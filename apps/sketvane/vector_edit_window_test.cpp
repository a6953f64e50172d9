// Vector edit mode in the real editor, driven from the keyboard: a
// rectangle opened for vector editing, one point selected, nudged with the
// arrow keys (Shift for the big step), deleted with Backspace as a key press
// on the canvas, the deletion undone, and the mode left with Enter. Keys
// come both as control-protocol key events ("ui.key") and as toolkit input
// ("ui.input") that passes the editor's own shortcut handling; the document
// is read back with "node.get" and "vector.edit.state".

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class VectorEditWindowTest : public PanelWindowTest {
 protected:
  std::string key(const std::string& params) { return json::to_string(editor_->result("ui.key", params)); }
  // One key press as toolkit input; the layer once its point count has
  // changed (each request runs a frame, and the queued key is handled in
  // one of the next few).
  json::Value press(const std::string& event, const std::string& id) {
    const double before = number(member(node(id), "vertices"));
    editor_->result("ui.input", R"({"events":[)" + event + "]}");
    json::Value now = node(id);
    for (int i = 0; i < 50 && number(member(now, "vertices")) == before; ++i) now = node(id);
    return now;
  }
  // The local position of one point of the active layer.
  std::string point(std::size_t v) {
    const json::Value state = exec("vector.edit.state");
    const json::Value& vertices = member(member(state, "network"), "vertices");
    if (!vertices.is_array() || v >= vertices.as_array().size()) return "none";
    const json::Value& p = vertices.as_array()[v];
    return std::to_string(number(member(p, "x"))) + "," + std::to_string(number(member(p, "y")));
  }
};

TEST_F(VectorEditWindowTest, KeysNudgeAndDeletePoints) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":300,"cy":200})");
  const json::Value made =
      exec("node.create", R"({"type":"rectangle","x":100,"y":100,"width":200,"height":100})");
  const std::string id = std::to_string(member(made, "id").as_u64());
  exec("vector.edit.begin", R"({"id":)" + id + "}");
  exec("vector.edit.select", R"({"vertices":[2]})");
  ASSERT_EQ(point(2), "200.000000,100.000000");

  // Shift+Right is the big nudge (10), Up the small one (1), in page units.
  EXPECT_EQ(key(R"({"key":"ArrowRight","shift":true})"), R"({"ok":true})");
  EXPECT_EQ(point(2), "210.000000,100.000000");
  EXPECT_EQ(number(member(node(id), "width")), 210);
  EXPECT_EQ(key(R"({"key":"Up"})"), R"({"ok":true})");
  EXPECT_EQ(point(2), "210.000000,99.000000");

  // Backspace pressed on the canvas deletes the selected point and its two
  // segments, as one undo step.
  json::Value after = press(R"({"key":"Backspace"})", id);
  EXPECT_EQ(number(member(after, "vertices")), 3) << json::to_string(after);
  EXPECT_EQ(number(member(after, "segments")), 2) << json::to_string(after);
  exec("edit.undo");
  after = node(id);
  EXPECT_EQ(number(member(after, "vertices")), 4) << json::to_string(after);
  EXPECT_EQ(number(member(after, "segments")), 4) << json::to_string(after);

  // Shift+Backspace heals the gap instead.
  exec("vector.edit.begin", R"({"id":)" + id + "}");
  exec("vector.edit.select", R"({"vertices":[1]})");
  after = press(R"({"key":"Backspace","shift":true})", id);
  EXPECT_EQ(number(member(after, "vertices")), 3) << json::to_string(after);
  EXPECT_EQ(number(member(after, "segments")), 3) << json::to_string(after);

  // Enter with no pen path open leaves the mode.
  EXPECT_EQ(key(R"({"key":"Enter"})"), R"({"ok":true})");
  EXPECT_EQ(editor_->error("engine.execute", R"({"command":"vector.edit.state","params":{}})"),
            "command `vector` is not available right now: not in vector edit mode");
}

}  // namespace
}  // namespace sketvane::app
