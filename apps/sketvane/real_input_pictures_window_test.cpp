// The small pictures the editor shows of a layer, on the screen of the real
// editor: a button component whose label is its only dark ink, selected
// with a real click in the layers list, shows that label in the Inspect tab's
// playground preview, as the X server shows the window.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

using RealInputPicturesTest = RealInputWindowTest;

// Pixels whose red, green and blue are all below 80.
std::size_t dark_pixels(const std::vector<std::uint32_t>& pixels) {
  std::size_t n = 0;
  for (const std::uint32_t p : pixels)
    if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++n;
  return n;
}

TEST_F(RealInputPicturesTest, ThePlaygroundPreviewShowsTheButtonsLabel) {
  new_file();
  const std::string button = make("component", 100, 100, 200, 80);
  set_props(button, R"({"fills":["#FFFFFF"],"name":"Button"})");
  exec("node.create", R"({"type":"text","text":"Go","x":30,"y":15,"parent":)" + button +
                          R"(,"props":{"fontSize":40,"fills":["#000000"]}})");
  // A click on the button's row in the layers list selects it.
  hand().click(wait_steady("treeItem", "Button").centre());
  EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{button}; })) << selection();
  (void)editor().result("ui.set", R"({"rightTab":"inspect"})");

  // The preview lies below the tab's first sections: scrolled to with the
  // wheel over the right panel.
  std::optional<Widget> preview;
  for (int turn = 0; turn < 40; ++turn) {
    preview = find_in(a11y(), "status", "Playground preview");
    if (preview && preview->bounds[1] > 40 && preview->bounds[3] < kScreenHeight - 60) break;
    hand().move({1300, 600});
    hand().wheel(-3);
    frames(3);
  }
  ASSERT_TRUE(preview.has_value()) << json::to_string(a11y());
  const Widget steady = wait_steady("status", "Playground preview");
  EXPECT_EQ(json::to_string(member(steady.node, "value")), R"("400x160")") << "drawn at twice the button's size";
  std::size_t ink = 0;
  EXPECT_TRUE(wait_until([&] {
    frames(1);
    ink = dark_pixels(hand().shown(steady.bounds));
    return ink > 100;
  })) << ink << " dark pixels in the preview";
  EXPECT_EQ(json::to_string(member(node(button), "name")), R"("Button")") << "the file is left as it was";
}

}  // namespace
}  // namespace sketvane::app
