// The colour picker's paint kinds in the real editor, used as people use
// them: a fill becomes a linear gradient whose stops are added, dragged,
// flipped and turned on the bar; then an image chosen through the file
// dialog (a stand-in dialog program first on the search path), adjusted by
// a slider and a preset; then a pattern of another layer. Every change is
// read back from the document with its undo step.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class ColorPickerPaintsWindowTest : public PanelWindowTest {
 protected:
  // The editor, with a stand-in for the dialog program first on its search
  // path: it answers with the text of "dialog-answer", or cancels without
  // that file.
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    start_with_dialog_answer_file();
  }
  void answer_dialog(const std::string& path) { std::ofstream(scratch_.path / "dialog-answer") << path; }

  json::Value fill(const std::string& id) {
    const json::Value fills = member(node(id), "fills");
    if (!fills.is_array() || fills.as_array().empty()) return json::Value();
    return fills.as_array()[0];
  }
  std::string fill_text(const std::string& id) { return json::to_string(fill(id)); }
  std::vector<double> stop_positions(const std::string& id) {
    std::vector<double> out;
    const json::Value stops = member(fill(id), "stops");
    if (!stops.is_array()) return out;
    for (const json::Value& s : stops.as_array()) out.push_back(number(member(s, "position")));
    return out;
  }
  std::size_t stop_count(const std::string& id) { return stop_positions(id).size(); }
  // Waits until `ok` holds, a frame per question.
  template <class Check>
  bool wait_until(Check ok) {
    for (int i = 0; i < kPanelFrames; ++i) {
      if (ok()) return true;
      frames(1);
    }
    return false;
  }

  std::string rect_;
  // `before` makes the other layers first, so that the rectangle is
  // selected last.
  template <class Before>
  void open_picker_on_a_red_rectangle(Before before) {
    exec("file.new");
    before();
    rect_ = make("rectangle", 100, 100, 120, 80);
    exec("node.set", R"({"ids":[)" + rect_ + R"(],"props":{"fills":["#FF0000"]}})");
    select({rect_});
    (void)editor_->result("ui.set", R"({"colorPicker":{}})");
    (void)wait_for("button", "Saturation and brightness");
  }
  void open_picker_on_a_red_rectangle() {
    open_picker_on_a_red_rectangle([] {});
  }
};

// Linear on a solid fill makes two stops; a click on the middle of the bar
// adds a third; a handle drag moves it in one step while the canvas shows
// the gradient's handles; Flip mirrors and Rotate 90° turns the gradient.
TEST_F(ColorPickerPaintsWindowTest, GradientOnTheBar) {
  open_picker_on_a_red_rectangle();
  click(wait_for("button", "Linear").centre());
  ASSERT_TRUE(wait_until([&] { return stop_count(rect_) == 2; })) << fill_text(rect_);

  const Widget bar = wait_for("button", "Add stop");
  std::size_t steps = undo_titles().size();
  click(bar.centre());
  ASSERT_TRUE(wait_until([&] { return stop_count(rect_) == 3; })) << fill_text(rect_);
  EXPECT_NEAR(stop_positions(rect_)[2], 0.5, 0.01) << "appended last";
  EXPECT_EQ(undo_titles().size(), steps + 1);

  const Widget third = wait_for("button", "Stop 3");
  steps = undo_titles().size();
  const float quarter = bar.bounds[0] + (bar.bounds[2] - bar.bounds[0]) * 0.25f;
  drag(third.centre(), {quarter, third.centre()[1]}, 4);
  ASSERT_TRUE(wait_until([&] { return std::abs(stop_positions(rect_)[2] - 0.25) < 0.02; })) << fill_text(rect_);
  EXPECT_EQ(undo_titles().size(), steps + 1) << "one drag, one step";
  EXPECT_EQ(undo_titles().front(), "Color");
  // The canvas shows the gradient's end points as white rings (nothing
  // else around them is pure white): from (0.5, 0) and to (0.5, 1) of the
  // 120 × 80 box at (100, 100).
  const Image shot = screenshot("gradient-handles");
  EXPECT_GE(white_near(shot, on_screen(160, 100), 10), 20) << "the start handle";
  EXPECT_GE(white_near(shot, on_screen(160, 180), 10), 20) << "the end handle";

  click(wait_for("button", "Flip").centre());
  ASSERT_TRUE(wait_until([&] { return std::abs(stop_positions(rect_)[2] - 0.75) < 0.02; })) << fill_text(rect_);
  EXPECT_NEAR(stop_positions(rect_)[0], 1, 1e-6);
  const std::string before_turn = json::to_string(member(fill(rect_), "to"));
  click(wait_for("button", "Rotate 90°").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(fill(rect_), "to")) != before_turn; }));
  EXPECT_EQ(json::to_string(member(fill(rect_), "to")), "[-0.5,0.0]");
}

// Image through the stand-in dialog: the fill shows the file's bytes, which
// the document holds; an Exposure drag is one step; Vivid runs the
// image.adjust command.
TEST_F(ColorPickerPaintsWindowTest, ImageFromTheDialog) {
  open_picker_on_a_red_rectangle();
  answer_dialog(std::string(SKETVANE_TEST_DATA_DIR) + "/render/gradients.png");
  const auto images = [&] { return number(member(editor_->result("document.inspect"), "images")); };
  EXPECT_EQ(images(), 0);
  const std::size_t steps = undo_titles().size();
  click(wait_for("button", "Image").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(fill(rect_), "type")) == R"("image")"; }))
      << fill_text(rect_);
  EXPECT_EQ(undo_titles().size(), steps + 1) << "the bytes and the paint in one step";
  const json::Value key = member(fill(rect_), "image");
  ASSERT_TRUE(key.is_string()) << fill_text(rect_);
  EXPECT_EQ(key.as_string().size(), 64u) << "the store's SHA-256 key";
  EXPECT_EQ(images(), 1) << "the document holds the bytes";

  const Widget exposure = wait_for("button", "Exposure");
  const std::size_t before_drag = undo_titles().size();
  drag(exposure.centre(), {exposure.bounds[2] - 20, exposure.centre()[1]}, 4);
  ASSERT_TRUE(wait_until([&] { return number(member(member(fill(rect_), "filters"), "exposure")) > 0.3; }))
      << fill_text(rect_);
  EXPECT_EQ(undo_titles().size(), before_drag + 1);
  EXPECT_EQ(undo_titles().front(), "Color");

  click(wait_for("comboBox", "Adjustment presets").centre());
  click(wait_for("menuItem", "Vivid").centre());
  ASSERT_TRUE(wait_until([&] { return number(member(member(fill(rect_), "filters"), "saturation")) > 0.4; }))
      << fill_text(rect_);
  EXPECT_EQ(undo_titles().front(), "Adjust image");
}

// Pattern tiles the first candidate; the source menu chooses another.
TEST_F(ColorPickerPaintsWindowTest, PatternOfAnotherLayer) {
  std::string star, dot;
  open_picker_on_a_red_rectangle([&] {
    star = make("star", 300, 100, 40, 40);
    dot = make("ellipse", 400, 100, 40, 40);
    exec("node.set", R"({"ids":[)" + dot + R"(],"props":{"name":"Dot"}})");
  });
  click(wait_for("button", "Pattern").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(fill(rect_), "source")) == star; })) << fill_text(rect_);
  click(wait_for("comboBox", "Pattern source").centre());
  click(wait_for("checkMenuItem", "Dot").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(fill(rect_), "source")) == dot; })) << fill_text(rect_);
}

}  // namespace
}  // namespace sketvane::app

namespace sketvane::app {
namespace {

using namespace testing;

// The picker's gradient, image and pattern sections, compared with
// reference pictures of the whole window.
class ColorPickerPaintsScreenshotTest : public PanelWindowTest {
 protected:
  std::string rect_, star_;
  void SetUp() override {
    PanelWindowTest::SetUp();
    exec("file.new");
    rect_ = make("rectangle", 100, 100, 120, 80);
    star_ = make("star", 300, 100, 40, 40);
  }
  void shoot(const std::string& fills, std::string_view role, std::string_view shown, const std::string& name) {
    exec("node.set", R"({"ids":[)" + rect_ + R"(],"props":{"fills":)" + fills + "}}");
    select({rect_});
    (void)editor_->result("ui.set", R"({"colorPicker":{}})");
    (void)wait_for(role, shown);
    input(R"({"move":[60,860]})");
    expect_window_scene(*editor_, scratch_.path, name, kScreenHeight, 1);
  }
};

TEST_F(ColorPickerPaintsScreenshotTest, Sections) {
  shoot(R"([{"type":"gradient","kind":"linear","stops":[{"position":0,"color":[1,0,0,1]},)"
        R"({"position":1,"color":[0,0,1,1]}],"from":[0.5,0],"to":[0.5,1],"width":[-0.5,0]}])",
        "button", "Add stop", "color_picker_gradient");
  shoot(R"([{"type":"image","image":"0000000000000000000000000000000000000000000000000000000000000000"}])",
        "button", "Exposure", "color_picker_image");
  shoot(R"([{"type":"pattern","source":)" + star_ + "}]", "comboBox", "Pattern source", "color_picker_pattern");
}

}  // namespace
}  // namespace sketvane::app
