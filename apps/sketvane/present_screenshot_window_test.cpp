// Reference pictures of the player in the real editor: present mode with an
// iPhone 16 in portrait and in landscape, a Desktop frame, an overlay over
// its background, the inspect pane, the preview pane beside the canvas, and
// the bar's flows button.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class PresentScreenshotWindowTest : public PanelWindowTest {
 protected:
  // A 393 × 852 frame with a header, two cards and a button.
  std::string phone_frame() {
    exec("file.new");
    const std::string frame = make("frame", 0, 0, 393, 852, R"(,"name":"Home")");
    set_props(frame, R"({"fills":["#F4F1EA"]})");
    const std::string header = make("rectangle", 0, 0, 393, 120, R"(,"name":"Header","parent":)" + frame);
    set_props(header, R"({"fills":["#1F6FEB"]})");
    for (int i = 0; i < 2; ++i) {
      const std::string card = make("rectangle", 24, 160 + 180 * i, 345, 150,
                                    R"(,"name":"Card )" + std::to_string(i) + R"(","parent":)" + frame);
      set_props(card, R"({"fills":["#FFFFFF"],"cornerRadius":16})");
    }
    button_ = make("rectangle", 24, 740, 345, 56, R"(,"name":"Button","parent":)" + frame);
    set_props(button_, R"({"fills":["#E5533D"],"cornerRadius":28})");
    return frame;
  }
  void present(const std::string& frame) {
    exec("proto.present", R"({"start":)" + frame + "}");
    int waited = 0;
    while (json::to_string(member(inspect(), "presenting")) != "true") ASSERT_LT(++waited, kPanelFrames);
    rest_pointer_at({2, 2});
  }
  void rest_pointer_at(std::array<float, 2> p) { input(R"({"move":)" + at(p) + "}"); }
  std::string button_;
};

TEST_F(PresentScreenshotWindowTest, PhoneInPortraitAndLandscape) {
  const std::string frame = phone_frame();
  exec("proto.settings", R"({"device":"iPhone 16","color":"Blue"})");
  present(frame);
  expect_reference("present_iphone16_portrait");
  exec("proto.settings", R"({"rotation":"landscape"})");
  expect_reference("present_iphone16_landscape");
}

TEST_F(PresentScreenshotWindowTest, DesktopFrame) {
  exec("file.new");
  const std::string frame = make("frame", 0, 0, 1440, 1024, R"(,"name":"Dashboard")");
  set_props(frame, R"({"fills":["#FFFFFF"]})");
  const std::string side = make("rectangle", 0, 0, 240, 1024, R"(,"name":"Sidebar","parent":)" + frame);
  set_props(side, R"({"fills":["#20232A"]})");
  exec("proto.settings", R"({"device":"Desktop"})");
  present(frame);
  expect_reference("present_desktop");
}

TEST_F(PresentScreenshotWindowTest, OverlayOverItsBackground) {
  const std::string frame = phone_frame();
  const std::string sheet = make("frame", 500, 0, 393, 300, R"(,"name":"Sheet")");
  set_props(sheet, R"({"fills":["#FFFFFF"]})");
  exec("proto.interaction.add", R"({"id":)" + button_ + R"(,"action":{"type":"openOverlay","dest":)" + sheet +
                                    R"(,"position":"bottomCenter","background":{"r":0,"g":0,"b":0,"a":0.5}}})");
  exec("proto.settings", R"({"device":"iPhone 16"})");
  present(frame);
  click(hotspot(button_).centre());
  int waited = 0;
  while (json::to_string(member(member(inspect(), "presenter"), "overlays")) != "[" + sheet + "]")
    ASSERT_LT(++waited, kPanelFrames);
  rest_pointer_at({2, 2});
  expect_reference("present_overlay");
}

TEST_F(PresentScreenshotWindowTest, InspectPane) {
  const std::string frame = phone_frame();
  exec("proto.interaction.add", R"({"id":)" + button_ + R"(,"action":{"type":"back"}})");
  exec("proto.presentOptions", R"({"inspect":true})");
  present(frame);
  rest_pointer_at(hotspot(button_).centre());
  int waited = 0;
  while (json::to_string(member(member(inspect(), "presenter"), "inspected")) != button_)
    ASSERT_LT(++waited, kPanelFrames);
  expect_reference("present_inspect");
}

TEST_F(PresentScreenshotWindowTest, PreviewPaneBesideTheCanvas) {
  const std::string frame = phone_frame();
  exec("proto.settings", R"({"device":"iPhone 16"})");
  select({frame});
  exec("proto.preview", R"({"start":)" + frame + "}");
  int waited = 0;
  while (!member(inspect(), "preview").is_object()) ASSERT_LT(++waited, kPanelFrames);
  rest_pointer();
  expect_reference("present_preview_pane");
}

// The flows button of a page with a flow: the flow's name and the small
// down-pointing triangle after it, which the interface's font atlas draws
// (it was the fallback "?").
TEST_F(PresentScreenshotWindowTest, FlowsButtonWithItsTriangle) {
  exec("file.new");
  const std::string frame = make("frame", 0, 0, 1440, 1024, R"(,"name":"Welcome")");
  set_props(frame, R"({"fills":["#FFFFFF"]})");
  exec("proto.flow.add", R"({"start":)" + frame + R"(,"name":"Onboarding"})");
  exec("proto.settings", R"({"device":"Desktop"})");
  present(frame);
  // The bar's left end alone, compared strictly: the glyph is a few dozen
  // pixels, within what a picture of the window may differ by.
  std::optional<Image> last;
  for (int i = 0; i < kPanelFrames; ++i) {
    Image now = top_rows(left_strip(screenshot("present_flows_button"), 200), 40);
    if (last && now.rgb == last->rgb) break;
    last = std::move(now);
  }
  ASSERT_TRUE(last);
  const std::optional<std::string> differs =
      ui::testing::compare_with_reference(*last, "present_flows_button", 8, 0.001);
  EXPECT_FALSE(differs) << *differs;
}

}  // namespace
}  // namespace sketvane::app
