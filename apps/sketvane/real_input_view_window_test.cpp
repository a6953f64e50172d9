// The view keys under a real keyboard: with nothing selected the arrow
// keys pan by twenty screen points (two hundred with Shift) whatever the
// zoom, the zoom keys step through the zoom steps about the middle of the
// view, and N, Shift+N and End step through the page's frames, wrapping
// around at both ends; Ctrl+Backslash hides the interface and shows it
// again; far out on the page, and over edges far longer than any screen,
// the editor goes on answering.
// What the keys did is read back through the control protocol.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputViewTest : public RealInputWindowTest {
 protected:
  double view_number(const char* field) { return number(member(exec("view.get"), field)); }
};

TEST_F(RealInputViewTest, ArrowAndZoomKeysMoveTheViewOfAnEmptySelection) {
  new_file();
  rest_pointer();
  struct Step {
    const char* key;
    Held held;
    const char* field;
    double want;
  };
  // From zoom 1 about (400, 300).
  const Step steps[] = {
      {"Right", {}, "cx", 420},
      {"Down", {.shift = true}, "cy", 500},
      {"minus", {}, "zoom", 0.5},
      // Twenty screen points at zoom 0.5 are forty page units.
      {"Left", {}, "cx", 380},
      {"Up", {}, "cy", 460},
      {"equal", {.shift = true}, "zoom", 1},
      {"equal", {.shift = true}, "zoom", 2},
      {"0", {.shift = true}, "zoom", 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.held.shift ? "Shift+" : "") + s.key);
    hand().key(s.key, s.held);
    EXPECT_TRUE(wait_until([&] { return std::abs(view_number(s.field) - s.want) < 1e-9; }))
        << s.field << " is " << view_number(s.field) << ", not " << s.want;
  }
  // Zooming happens about the middle of the view: the centre stayed.
  EXPECT_DOUBLE_EQ(view_number("cx"), 380);
  EXPECT_DOUBLE_EQ(view_number("cy"), 460);
  EXPECT_EQ(undo_depth(), 0u) << "the view keys edit nothing";
}

// Far out on the page, where whole units are no longer distinct numbers,
// the editor goes on drawing and answering with the pixel grid on: its
// lines there never ended and the editor stopped. Shift+Right still pans.
TEST_F(RealInputViewTest, AViewFarOutOnThePageKeepsAnswering) {
  new_file();
  exec("view.pixelGrid", R"({"on":true})");
  exec("view.set", R"({"zoom":4,"cx":1e17,"cy":300})");
  rest_pointer();
  frames(3);
  hand().key("Right", {.shift = true});
  EXPECT_TRUE(wait_until([&] { return view_number("cx") > 1e17; })) << "cx is " << view_number("cx");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
}

// A slice a million units across, its dashed outline shown, at the highest
// zoom: its edges are far longer than any screen, and the editor goes on
// drawing and answering, where laying their dashes never ended.
TEST_F(RealInputViewTest, AHugeSliceAtTheHighestZoomKeepsAnswering) {
  new_file();
  make("slice", 0, 0, 1e6, 1e6);
  select({});
  exec("view.slices", R"({"on":true})");
  exec("view.set", R"({"zoom":256,"cx":10,"cy":10})");
  rest_pointer();
  frames(3);
  hand().key("Right");
  EXPECT_TRUE(wait_until([&] { return view_number("cx") > 10; })) << "cx is " << view_number("cx");
  exec("view.slices", R"({"on":false})");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
}

// Ctrl+Backslash hides the rail, the side panels and the toolbar, and
// brings them back: the view option was switched and nothing read it.
TEST_F(RealInputViewTest, HidingTheInterfaceLeavesTheCanvasAlone) {
  new_file();
  rest_pointer();
  auto shown = [&](std::string_view role, std::string_view label) { return find_in(a11y(), role, label).has_value(); };
  auto hidden_flag = [&] { return json::to_string(member(exec("view.get"), "ui_hidden")); };
  ASSERT_TRUE(shown("button", "Move")) << "the toolbar at start";
  EXPECT_TRUE(shown("toolbar", "Tools")) << "the toolbar describes itself";
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hiding" : "showing again");
    hand().key("backslash", {.ctrl = true});
    EXPECT_EQ(wait_text(hidden_flag, hide ? "true" : "false"), hide ? "true" : "false");
    EXPECT_TRUE(wait_until([&] { return shown("button", "Move") != hide; })) << "the toolbar";
    EXPECT_EQ(shown("toolbar", "Tools"), !hide);
    for (const char* label : {"Design", "Prototype"}) EXPECT_EQ(shown("button", label), !hide) << label;
    EXPECT_EQ(shown("button", "Main menu"), !hide) << "the rail";
  }
}

// The largest centre a view takes, at the highest zoom, with a layer
// selected at the page's origin, the rulers and the pixel grid on: every
// overlay lies beyond any number of screen points, and the editor goes on
// taking keys.
TEST_F(RealInputViewTest, TheLargestCentreAtTheHighestZoomKeepsAnswering) {
  const std::string r = selected_in_new_file("rectangle", 0, 0, 100, 100);
  exec("view.rulers", R"({"on":true})");
  exec("view.pixelGrid", R"({"on":true})");
  exec("view.set", R"({"zoom":256,"cx":1.7e308,"cy":-1.7e308})");
  rest_pointer();
  frames(3);
  hand().key("r");
  EXPECT_EQ(wait_text([&] { return tool(); }, R"("rectangle")"), R"("rectangle")");
  hand().key("v");
  EXPECT_EQ(wait_text([&] { return tool(); }, R"("move")"), R"("move")");
  EXPECT_EQ(selected_ids(), std::vector<std::string>{r});
  exec("view.rulers", R"({"on":false})");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
}

TEST_F(RealInputViewTest, FrameKeysStepThroughTheFramesAndWrapAround) {
  new_file();
  const std::string top = make("frame", 0, 0, 200, 100, R"(,"name":"Top")");
  const std::string below = make("frame", 0, 300, 200, 100, R"(,"name":"Below")");
  select({});
  rest_pointer();
  struct Step {
    const char* key;
    Held held;
    std::string selected;
  };
  // Nothing selected: the first frame; then on from the selected one.
  const Step steps[] = {
      {"n", {}, top},
      {"n", {}, below},
      {"End", {}, top},
      {"n", {.shift = true}, below},
      {"Home", {}, top},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.held.shift ? "Shift+" : "") + s.key);
    hand().key(s.key, s.held);
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{s.selected}; }))
        << "selected: " << selection();
  }
}

}  // namespace
}  // namespace sketvane::app
