// The paint handles on the canvas of the real editor: once the colour
// picker edits a selected layer's fill, the canvas shows a gradient's end
// points and stops or a cropped image's placement, and dragging them with
// the pointer changes the paint in one undo step.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "base/test_paths.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The rectangle on the page, and its gradient's end points in the unit
// square of its box.
constexpr double kX = 200, kY = 150, kWidth = 400, kHeight = 240;
constexpr std::array<double, 2> kFrom{0, 0.5}, kTo{1, 0.5};
// A request runs one frame; the editor gets this many to act on input.
constexpr int kFrames = 200;

class PaintHandlesWindowTest : public PanelWindowTest {
 protected:
  // The first fill of the rectangle as the document holds it.
  json::Value fill(const std::string& id) {
    const json::Value fills = member(editor_->result("node.get", R"({"id":)" + id + "}"), "fills");
    return fills.is_array() && !fills.as_array().empty() ? fills.as_array()[0] : json::Value();
  }
};

// The knobs and stop swatches are white rings; neither the gradient nor
// the canvas around it (#F5F5F5) has any pure white.
int white_near(const Image& picture, std::array<float, 2> at) { return testing::white_near(picture, at, 10); }

bool near(const json::Value& point, std::array<double, 2> expected, double tolerance) {
  if (!point.is_array() || point.as_array().size() != 2) return false;
  return std::abs(number(point.as_array()[0]) - expected[0]) <= tolerance &&
         std::abs(number(point.as_array()[1]) - expected[1]) <= tolerance;
}

TEST_F(PaintHandlesWindowTest, HandlesShowAndDragTheGradient) {
  EditorProcess& c = *editor_;
  c.result("engine.execute", R"({"command":"file.new"})");
  const json::Value made = c.result(
      "engine.execute", R"({"command":"node.create","params":{"type":"rectangle","x":200,"y":150,"width":400,"height":240}})");
  ASSERT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
  const std::string id = std::to_string(member(made, "id").as_u64());
  c.result("engine.execute", R"({"command":"fill.set","params":{"ids":[)" + id +
                                 R"(],"index":0,"paint":{"type":"gradient","kind":"linear","from":[0,0.5],)"
                                 R"("to":[1,0.5],"width":[0,2.1666666666666665],"stops":[{"position":0,"color":[1,0,0,1]},)"
                                 R"({"position":1,"color":[0,0,1,1]}]}}})");
  ASSERT_TRUE(near(member(fill(id), "to"), kTo, 1e-9)) << json::to_string(fill(id));
  // At actual size with the rectangle's right edge in the middle of the
  // canvas, clear of the colour picker's window on the right.
  c.result("engine.execute", R"({"command":"view.set","params":{"zoom":1,"cx":600,"cy":270}})");
  const auto from = on_screen(kX + kFrom[0] * kWidth, kY + kFrom[1] * kHeight);
  const auto to = on_screen(kX + kTo[0] * kWidth, kY + kTo[1] * kHeight);

  // Selected, with the picker closed: the selection box, no gradient handles.
  const Image closed = screenshot("closed");
  EXPECT_EQ(white_near(closed, from), 0);
  EXPECT_EQ(white_near(closed, to), 0);
  // The colour picker on the rectangle's fill: both end points show.
  c.result("ui.set", R"({"colorPicker":{"fills":true,"index":0}})");
  const Image open = screenshot("open");
  EXPECT_GE(white_near(open, from), 20);
  EXPECT_GE(white_near(open, to), 20);

  // Dragging the end point to the middle of the box's upper half.
  const std::array<double, 2> goal{0.5, 0.25};
  const auto target = on_screen(kX + goal[0] * kWidth, kY + goal[1] * kHeight);
  auto at = [](std::array<float, 2> p) { return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "]"; };
  c.result("ui.input", R"({"events":[{"move":)" + at(to) + R"(},{"down":)" + at(to) + R"(},{"move":)" +
                           at(target) + "}]}");
  int frames = 0;
  while (!near(member(fill(id), "to"), goal, 0.01)) ASSERT_LT(++frames, kFrames) << json::to_string(fill(id));
  c.result("ui.input", R"({"events":[{"up":)" + at(target) + "}]}");
  // The release ends the drag within a few frames; the gradient stays.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(near(member(fill(id), "to"), goal, 0.01)) << json::to_string(fill(id));
  EXPECT_TRUE(near(member(fill(id), "from"), kFrom, 1e-9)) << "only the dragged end moved";
  const json::Value node = c.result("node.get", R"({"id":)" + id + "}");
  EXPECT_EQ(number(member(node, "x")), kX) << "the handle took the pointer, not the layer";

  // The whole drag is one undo step: one undo restores the end point and
  // keeps the gradient, one redo brings the drag back.
  c.result("engine.execute", R"({"command":"edit.undo"})");
  EXPECT_TRUE(near(member(fill(id), "to"), kTo, 1e-9)) << json::to_string(fill(id));
  EXPECT_EQ(json::to_string(member(fill(id), "type")), R"("gradient")");
  c.result("engine.execute", R"({"command":"edit.redo"})");
  EXPECT_TRUE(near(member(fill(id), "to"), goal, 0.01)) << json::to_string(fill(id));
}

// An image placed in crop mode: a drag inside its crop rectangle moves the
// image within the layer, one undo step "Crop image".
TEST_F(PaintHandlesWindowTest, CropHandlesMoveTheImage) {
  EditorProcess& c = *editor_;
  c.result("engine.execute", R"({"command":"file.new"})");
  const fs::path image = fs::path(SKETVANE_TEST_DATA_DIR) / "ui" / "actions_palette.png";
  const json::Value placed = c.result("engine.execute", R"({"command":"image.place","params":{"path":")" +
                                                            image.string() +
                                                            R"(","x":200,"y":150,"width":400,"height":240,"mode":"crop"}})");
  ASSERT_EQ(member(placed, "id").kind(), json::Kind::U64) << json::to_string(placed);
  const std::string id = std::to_string(member(placed, "id").as_u64());
  c.result("engine.execute", R"({"command":"select.set","params":{"ids":[)" + id + "]}}");
  c.result("engine.execute", R"({"command":"view.set","params":{"zoom":1,"cx":400,"cy":270}})");
  ASSERT_TRUE(member(fill(id), "crop").is_null()) << json::to_string(fill(id));
  c.result("ui.set", R"({"colorPicker":{}})");

  const auto start = on_screen(kX + kWidth / 2, kY + kHeight / 2);
  const std::array<float, 2> end{start[0] + 40, start[1]};
  auto at = [](std::array<float, 2> p) { return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "]"; };
  c.result("ui.input", R"({"events":[{"move":)" + at(start) + R"(},{"down":)" + at(start) + R"(},{"move":)" +
                           at(end) + "}]}");
  int frames = 0;
  while (member(fill(id), "crop").is_null()) ASSERT_LT(++frames, kFrames) << json::to_string(fill(id));
  c.result("ui.input", R"({"events":[{"up":)" + at(end) + "}]}");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(member(fill(id), "crop").is_null());
  const json::Value node = c.result("node.get", R"({"id":)" + id + "}");
  EXPECT_EQ(number(member(node, "x")), kX) << "the handle took the pointer, not the layer";

  c.result("engine.execute", R"({"command":"edit.undo"})");
  EXPECT_TRUE(member(fill(id), "crop").is_null()) << json::to_string(fill(id));
  EXPECT_EQ(json::to_string(member(fill(id), "scale_mode")), R"("crop")") << "the image itself stays";
}

}  // namespace
}  // namespace sketvane::app
