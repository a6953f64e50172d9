// The colour picker of the real editor, used as people use it: it opens
// from a fill or stroke swatch of the Design tab (or the "colorPicker"
// request), its square is dragged, a hex value typed, a colour of the page
// or a recent one clicked, and every change is read back from the document
// with its undo step.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class ColorPickerWindowTest : public PanelWindowTest {
 protected:
  std::string picker() { return json::to_string(member(editor_->result("ui.inspect"), "colorPicker")); }

  // The paint at `index` of the layer's list as node.get writes it.
  json::Value paint(const std::string& id, std::string_view list, std::size_t index = 0) {
    const json::Value paints = member(node(id), list);
    if (!paints.is_array() || paints.as_array().size() <= index) return json::Value();
    return paints.as_array()[index];
  }
  std::string colour(const std::string& id, std::string_view list) {
    const json::Value c = member(paint(id, list), "color");
    return c.is_string() ? std::string(c.as_string()) : json::to_string(c);
  }

  // The swatches of the Design tab: "Color" colour wells, top to bottom.
  std::vector<Widget> panel_swatches(std::size_t count) {
    for (int i = 0; i < kPanelFrames; ++i) {
      std::vector<Widget> out;
      const json::Value nodes = a11y();
      for (int n = 0;; ++n) {
        const std::optional<Widget> w = find_in(nodes, "colorWell", "Color", n);
        if (!w) break;
        if (w->bounds[0] > picker_right()) out.push_back(*w);
      }
      if (out.size() >= count) return out;
    }
    ADD_FAILURE() << count << " swatches in " << json::to_string(a11y());
    return std::vector<Widget>(count);
  }
  // The picker's swatches under its caption, left to right.
  std::vector<Widget> picker_swatches(std::string_view caption) {
    const Widget head = wait_for("heading", caption);
    std::vector<Widget> out;
    const json::Value nodes = a11y();
    for (int n = 0;; ++n) {
      const std::optional<Widget> w = find_in(nodes, "colorWell", "Color", n);
      if (!w) break;
      const bool below = w->bounds[1] >= head.bounds[3] && w->bounds[1] < head.bounds[3] + 30;
      if (below && w->bounds[2] <= picker_right()) out.push_back(*w);
    }
    return out;
  }
  // Everything of the picker lies left of the right panel.
  float picker_right() {
    const json::Value panels = member(editor_->result("ui.inspect"), "panels");
    return window_width() - static_cast<float>(number(member(panels, "right")));
  }
  float window_width() {
    const json::Value canvas = member(member(editor_->result("ui.inspect"), "canvas"), "rect");
    return canvas.is_array() ? static_cast<float>(number(canvas.as_array()[2])) + right_panel() : 1280.0f;
  }
  float right_panel() {
    return static_cast<float>(number(member(member(editor_->result("ui.inspect"), "panels"), "right")));
  }

  static int channel(const std::string& hex, int i) { return std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16); }
  // Hex colours equal within one step of 255 in each channel (the pointer
  // lands on whole pixels).
  static bool near(const std::string& a, const std::string& b) {
    if (a.size() < 7 || b.size() < 7) return false;
    for (int i = 0; i < 3; ++i)
      if (std::abs(channel(a, i) - channel(b, i)) > 1) return false;
    return true;
  }
  // The colour of a point of the square for the hue: saturation across,
  // brightness up.
  static std::string square_colour(float hue, float s, float v) {
    const float c = v * s, h = hue / 60.0f;
    const float x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    if (h < 1) { r = c; g = x; } else if (h < 2) { r = x; g = c; } else if (h < 3) { g = c; b = x; }
    else if (h < 4) { g = x; b = c; } else if (h < 5) { r = x; b = c; } else { r = c; b = x; }
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<int>(std::lround((r + m) * 255)),
                  static_cast<int>(std::lround((g + m) * 255)), static_cast<int>(std::lround((b + m) * 255)));
    return out;
  }

  // Drags across the square and checks the list's paint against the
  // release point; one "Color" step, which undo takes back.
  void drag_square(const std::string& id, std::string_view list, float hue) {
    const std::string before = colour(id, list);
    const std::size_t steps = undo_titles().size();
    const Widget square = wait_for("button", "Saturation and brightness");
    const std::array<float, 2> from{square.bounds[0] + 30, square.bounds[1] + 30};
    const std::array<float, 2> to{square.bounds[0] + 180, square.bounds[1] + 60};
    drag(from, to, 4);
    const float side = square.bounds[2] - square.bounds[0];
    const std::string want = square_colour(hue, (to[0] - square.bounds[0]) / side, 1 - (to[1] - square.bounds[1]) / side);
    for (int i = 0; i < kPanelFrames && !near(colour(id, list), want); ++i) frames(1);
    EXPECT_TRUE(near(colour(id, list), want)) << colour(id, list) << " for " << want;
    const std::vector<std::string> titles = undo_titles();
    ASSERT_EQ(titles.size(), steps + 1) << "one drag, one step";
    EXPECT_EQ(titles.front(), "Color");
    exec("edit.undo");
    wait_text([&] { return colour(id, list); }, before);
    exec("edit.redo");
    (void)wait_text([&] { return std::string(near(colour(id, list), want) ? "ok" : colour(id, list)); }, "ok");
  }
};

// The fill of a selected rectangle through the picker: opened from its
// swatch, a square drag, a typed hex, a colour of the page and a recent
// colour; then the layer is deleted and the picker closes.
TEST_F(ColorPickerWindowTest, FillFromTheSwatch) {
  exec("file.new");
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  const std::string other = make("rectangle", 300, 100, 60, 60);
  set_props(rect, R"({"fills":["#3366FF"]})");
  set_props(other, R"({"fills":["#00AA00"]})");
  select({rect});
  EXPECT_EQ(picker(), "null");
  click(panel_swatches(1)[0].centre());
  wait_text([&] { return picker(); }, R"({"fill":true,"ids":[)" + rect + R"(],"index":0,"kind":"layerPaint"})");

  // The picker sits left of the right panel, 140 points from the top.
  const Widget square = wait_for("button", "Saturation and brightness");
  EXPECT_FLOAT_EQ(square.bounds[0], window_width() - right_panel() - 260);

  drag_square(rect, "fills", 225);
  const std::string dragged = colour(rect, "fills");

  std::size_t steps = undo_titles().size();
  type_into(wait_for("button", "Hex"), "FF000080");
  wait_text([&] { return colour(rect, "fills"); }, "#FF0000");
  EXPECT_NEAR(number(member(paint(rect, "fills"), "opacity")), 128.0 / 255.0, 1e-6);
  EXPECT_EQ(undo_titles().size(), steps + 1);

  // The recent row holds exactly the colours applied, newest first.
  std::vector<Widget> recent;
  for (int i = 0; i < kPanelFrames && recent.size() != 2; ++i) recent = picker_swatches("Recent");
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(json::to_string(member(recent[0].node, "value")), R"("FF0000 50%")");
  EXPECT_EQ(json::to_string(member(recent[1].node, "value")), "\"" + dragged.substr(1) + "\"");
  steps = undo_titles().size();
  click(recent[1].centre());
  wait_text([&] { return colour(rect, "fills"); }, dragged);
  EXPECT_TRUE(member(paint(rect, "fills"), "opacity").is_null()) << "opaque: no opacity written";
  EXPECT_EQ(undo_titles().size(), steps + 1);

  // The other rectangle's green is a colour of the page.
  Widget green;
  for (int i = 0; i < kPanelFrames && green.node.is_null(); ++i) {
    for (const Widget& w : picker_swatches("On this page"))
      if (json::to_string(member(w.node, "value")) == R"("00AA00")") green = w;
  }
  ASSERT_FALSE(green.node.is_null()) << json::to_string(a11y());
  click(green.centre());
  wait_text([&] { return colour(rect, "fills"); }, "#00AA00");
  EXPECT_EQ(undo_titles().size(), steps + 2);

  exec("edit.delete", R"({"ids":[)" + rect + "]}");
  wait_text([&] { return picker(); }, "null");
}

// The same for a stroke, opened through the control request.
TEST_F(ColorPickerWindowTest, StrokeFromTheRequest) {
  exec("file.new");
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  const std::string other = make("rectangle", 300, 100, 60, 60);
  set_props(rect, R"({"fills":["#FFFFFF"],"strokes":["#3366FF"]})");
  set_props(other, R"({"fills":["#AA00AA"]})");
  select({rect});
  (void)editor_->result("ui.set", R"({"colorPicker":{"fills":false}})");
  wait_text([&] { return picker(); }, R"({"fill":false,"ids":[)" + rect + R"(],"index":0,"kind":"layerPaint"})");
  drag_square(rect, "strokes", 225);

  type_into(wait_for("button", "Hex"), "00FF00");
  wait_text([&] { return colour(rect, "strokes"); }, "#00FF00");
  EXPECT_EQ(colour(rect, "fills"), "#FFFFFF") << "the fill stays";

  Widget purple;
  for (int i = 0; i < kPanelFrames && purple.node.is_null(); ++i) {
    for (const Widget& w : picker_swatches("On this page"))
      if (json::to_string(member(w.node, "value")) == R"("AA00AA")") purple = w;
  }
  ASSERT_FALSE(purple.node.is_null()) << json::to_string(a11y());
  const std::size_t steps = undo_titles().size();
  click(purple.centre());
  wait_text([&] { return colour(rect, "strokes"); }, "#AA00AA");
  EXPECT_EQ(undo_titles().size(), steps + 1);

  // Escape closes the picker and leaves the selection alone.
  input(R"({"key":"Escape"})");
  wait_text([&] { return picker(); }, "null");
  EXPECT_EQ(json::to_string(member(member(editor_->result("ui.inspect"), "status"), "selection")), "[" + rect + "]");
}

// The picker's colours of the page are the colours "paint.documentColors"
// lists, in its order, on a file whose page holds blue twice and the same
// red at two alphas (shown in the picker with the alpha, listed without).
TEST_F(ColorPickerWindowTest, PageColoursAreTheListedColours) {
  exec("file.open", R"({"path":")" + std::string(SKETVANE_TEST_DATA_DIR) + R"(/styles/colours.json"})");
  const json::Value listed = member(exec("paint.documentColors"), "colors");
  std::vector<std::string> want;
  for (const json::Value& c : listed.as_array()) want.emplace_back(member(c, "color").as_string());
  ASSERT_EQ(want.size(), 5u) << json::to_string(listed);
  select({"3"});
  (void)editor_->result("ui.set", R"({"colorPicker":{"fills":true}})");
  std::vector<std::string> shown;
  for (int i = 0; i < kPanelFrames && shown != want; ++i) {
    shown.clear();
    for (const Widget& w : picker_swatches("On this page")) {
      const json::Value value = member(w.node, "value");
      shown.push_back(value.is_string() ? std::string(value.as_string().substr(0, 6)) : json::to_string(value));
    }
  }
  EXPECT_EQ(shown, want) << json::to_string(a11y());
}

// The eyedropper closes the picker and starts picking a colour.
TEST_F(ColorPickerWindowTest, EyedropperStartsColourPicking) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 120, 80);
  click(panel_swatches(1)[0].centre());
  click(wait_for("button", "Pick color (I)").centre());
  wait_text([&] { return picker(); }, "null");
  EXPECT_EQ(json::to_string(member(member(editor_->result("ui.inspect"), "tool"), "tool")), R"("eyedropper")");
}

}  // namespace
}  // namespace sketvane::app

namespace sketvane::app {
namespace {

using namespace testing;

// The picker over a rectangle filled #3366FF, light and dark, compared with
// a reference picture of the whole window.
class ColorPickerScreenshotTest : public PanelWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ColorPickerScreenshotTest, PickerOnAFill) {
  (void)editor_->result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  exec("file.new");
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  set_props(rect, R"({"fills":["#3366FF"]})");
  select({rect});
  (void)editor_->result("ui.set", R"({"colorPicker":{}})");
  (void)wait_for("button", "Saturation and brightness");
  input(R"({"move":[60,860]})");
  expect_scene(std::string("color_picker_") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Themes, ColorPickerScreenshotTest, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::app
