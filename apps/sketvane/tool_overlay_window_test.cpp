// The engine's tool overlay in the real editor: choosing a tool resets the
// overlay to the tool's cursor, and "ui.inspect" reports it under "tool";
// with the Move tool a selected rectangle shows its corner-radius handles,
// which the canvas draws and the report lists where the engine puts them;
// dragging an auto-layout frame's padding shows the spacing overlay.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr double kX = 200, kY = 150, kWidth = 400, kHeight = 240;

class ToolOverlayWindowTest : public PanelWindowTest {
 protected:
  json::Value tool_report() { return member(editor_->result("ui.inspect"), "tool"); }
};

// A handle is a white disc; the grey rectangle (#D9D9D9) under it has no
// pure white.
int white_near(const Image& picture, std::array<float, 2> at) { return testing::white_near(picture, at, 4); }

TEST_F(ToolOverlayWindowTest, ChoosingAToolShowsItsCursor) {
  exec("file.new");
  exec("tool.set", R"({"tool":"pen"})");
  json::Value report = tool_report();
  EXPECT_EQ(json::to_string(member(report, "tool")), R"("pen")");
  EXPECT_EQ(json::to_string(member(member(report, "overlay"), "cursor")), R"({"Pen":"New"})");
  EXPECT_EQ(json::to_string(member(report, "busy")), "false");
  exec("tool.set", R"({"tool":"rectangle"})");
  report = tool_report();
  EXPECT_EQ(json::to_string(member(member(report, "overlay"), "cursor")), R"("Crosshair")");
  EXPECT_EQ(json::to_string(member(member(report, "overlay"), "builder_remove")), "false");
  exec("tool.set", R"({"tool":"hand"})");
  EXPECT_EQ(json::to_string(member(member(tool_report(), "overlay"), "cursor")), R"("Grab")");
}

TEST_F(ToolOverlayWindowTest, CornerHandlesOfTheSelectedRectangle) {
  EditorProcess& c = *editor_;
  exec("file.new");
  const json::Value made = c.result(
      "engine.execute",
      R"({"command":"node.create","params":{"type":"rectangle","x":200,"y":150,"width":400,"height":240,"select":false}})");
  ASSERT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
  const std::string id = std::to_string(member(made, "id").as_u64());
  exec("view.set", R"({"zoom":1,"cx":400,"cy":270})");
  exec("select.set", R"({"ids":[]})");
  EXPECT_EQ(json::to_string(member(tool_report(), "shapeHandles")), "[]");
  // Ten screen points in from each corner along its diagonal.
  const double in = 10 / std::numbers::sqrt2;
  const std::array<std::array<double, 2>, 4> corners{{{kX + in, kY + in},
                                                      {kX + kWidth - in, kY + in},
                                                      {kX + kWidth - in, kY + kHeight - in},
                                                      {kX + in, kY + kHeight - in}}};
  const Image before = screenshot("unselected");
  for (const auto& p : corners) EXPECT_EQ(white_near(before, on_screen(p[0], p[1])), 0);

  exec("select.set", R"({"ids":[)" + id + "]}");
  const json::Value handles = member(tool_report(), "shapeHandles");
  ASSERT_TRUE(handles.is_array()) << json::to_string(handles);
  ASSERT_EQ(handles.as_array().size(), 4u) << json::to_string(handles);
  for (std::size_t i = 0; i < 4; ++i) {
    const json::Value& h = handles.as_array()[i];
    EXPECT_EQ(json::to_string(member(h, "handle")), R"({"corner":)" + std::to_string(i) + R"(,"kind":"radius"})");
    const json::Value at = member(h, "at");
    EXPECT_NEAR(number(at.as_array()[0]), corners[i][0], 1e-6) << i;
    EXPECT_NEAR(number(at.as_array()[1]), corners[i][1], 1e-6) << i;
  }
  const Image shown = screenshot("selected");
  for (const auto& p : corners) EXPECT_GE(white_near(shown, on_screen(p[0], p[1])), 8) << p[0] << "," << p[1];

  // A rounded corner moves its handle to the centre of the rounding.
  set_props(id, R"({"cornerRadius":60})");
  const json::Value rounded = member(tool_report(), "shapeHandles");
  EXPECT_NEAR(number(member(rounded.as_array()[0], "at").as_array()[0]), kX + 60, 1e-6);
  const Image round_shown = screenshot("rounded");
  EXPECT_GE(white_near(round_shown, on_screen(kX + 60, kY + 60)), 8);

  // Other tools show none, nor does a zoom at which the box is too small.
  exec("tool.set", R"({"tool":"scale"})");
  EXPECT_EQ(json::to_string(member(tool_report(), "shapeHandles")), "[]");
  exec("tool.set", R"({"tool":"move"})");
  exec("view.set", R"({"zoom":0.1,"cx":400,"cy":270})");
  EXPECT_EQ(json::to_string(member(tool_report(), "shapeHandles")), "[]");
}

// Dragging the left padding band of a selected auto-layout frame shows the
// spacing overlay in the real editor: the band, its value and the guides.
TEST_F(ToolOverlayWindowTest, SpacingOverlayWhileThePaddingIsDragged) {
  exec("file.new");
  const json::Value made =
      exec("node.create", R"({"type":"frame","x":200,"y":150,"width":400,"height":240,"select":false})");
  const std::string frame = std::to_string(member(made, "id").as_u64());
  for (int i = 0; i < 2; ++i) {
    (void)exec("node.create", R"({"type":"rectangle","width":80,"height":80,"select":false,"parent":)" + frame + "}");
  }
  exec("layout.add", R"({"ids":[)" + frame + "]}");
  set_props(frame, R"({"padding":24})");
  select({frame});
  rest_pointer();
  frames(3);
  // The frame hugs its two children (80 wide, 80 high, side by side): the
  // middle of its left band, dragged 12 points right.
  const json::Value size = prop(frame, "height");
  const std::array<float, 2> band = on_screen(200 + 12, 150 + size.as_f64() / 2);
  press_and_move(band, {band[0] + 12, band[1]}, 4, 2);
  ASSERT_NO_FATAL_FAILURE(expect_scene("spacing_overlay_drag"));
  input(R"({"up":[)" + std::to_string(band[0] + 12) + "," + std::to_string(band[1]) + "]}");
  frames(3);
  const json::Value padding = member(prop(frame, "layout"), "padding");
  ASSERT_TRUE(padding.is_array() && padding.as_array().size() == 4) << json::to_string(padding);
  EXPECT_GT(padding.as_array()[3].as_f64(), 24.0) << json::to_string(padding);
  EXPECT_EQ(padding.as_array()[1].as_f64(), 24.0) << json::to_string(padding);
}

}  // namespace
}  // namespace sketvane::app
