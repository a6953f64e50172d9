// The interface theme in the real editor: "ui.set" switches between light
// and dark, and the first frame drawn afterwards already shows the whole
// window in the new theme, against a reference picture of each.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"
#include "sketvane/settled_picture_test_support.hpp"
#include "ui/theme.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class ThemeWindowTest : public PanelWindowTest {
 protected:
  // A file with a frame holding a rectangle and a text, the rectangle
  // selected: the layers, the Design tab's fields and the selection's
  // outline in the accent all show.
  void build_scene() {
    exec("file.new");
    const std::string card = make("frame", 80, 80, 320, 240, R"(,"name":"Card")");
    const std::string rect = make("rectangle", 40, 40, 120, 80, R"(,"name":"Swatch","parent":)" + card);
    create(R"({"type":"text","text":"Heading","x":40,"y":160,"parent":)" + card + "}");
    select({rect});
    rest_pointer();
  }

  void set_theme(const std::string& theme) { editor().result("ui.set", R"({"theme":")" + theme + "\"}"); }

  // The picture once two screenshots running agree.
  Image settled(const std::string& name) {
    return settled_picture([&] { return screenshot(name); });
  }

  // Every node's role, label and bounds, as text: the window's layout.
  std::vector<std::string> layout() {
    std::vector<std::string> out;
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return out;
    for (const json::Value& n : nodes.as_array()) {
      out.push_back(json::to_string(member(n, "role")) + " " + json::to_string(member(n, "label")) + " " +
                    json::to_string(member(n, "bounds")));
    }
    return out;
  }
};

// Pixels of exactly this colour.
int pixels_of(const Image& picture, ui::Rgba colour) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    if (picture.rgb[i] == (colour & 0xFF) && picture.rgb[i + 1] == (colour >> 8 & 0xFF) &&
        picture.rgb[i + 2] == (colour >> 16 & 0xFF)) {
      ++count;
    }
  }
  return count;
}

// The colour of the pixel at a window point.
ui::Rgba pixel(const Image& picture, int x, int y) {
  const std::size_t at = (std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3;
  return ui::rgba(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]);
}

TEST_F(ThemeWindowTest, DarkAndLightEachSwitchInOneFrame) {
  set_theme("light");
  build_scene();
  const Image light = settled("theme_light_settled");
  const std::vector<std::string> light_layout = layout();
  ASSERT_FALSE(light_layout.empty());
  const auto panel = find("button", "Design");
  ASSERT_TRUE(panel) << "the Design tab shows";

  struct Switch {
    std::string theme;
    const ui::UiTokens& tokens;
  };
  for (const Switch& to : {Switch{"dark", ui::dark_tokens()}, Switch{"light", ui::light_tokens()}}) {
    SCOPED_TRACE(to.theme);
    set_theme(to.theme);
    // The first frame after the switch is the whole new theme: it is the
    // reference picture, and later frames show nothing more.
    const Image first = screenshot("theme_" + to.theme + "_first");
    const Image later = settled("theme_" + to.theme + "_settled");
    EXPECT_LE(ui::testing::differing_share(first, later, kChannelTolerance), kDifferingShare)
        << "the switch took more than one frame";
    const std::optional<std::string> differs =
        ui::testing::compare_with_reference(first, "theme_" + to.theme);
    EXPECT_FALSE(differs) << *differs;

    // The panel's fill below the Design tab's header is the theme's.
    EXPECT_EQ(pixel(first, static_cast<int>(panel->cx()), static_cast<int>(panel->b[3]) + 4),
              to.tokens.panel_fill());
    // The accent stays: the selection's outline and handles keep it.
    EXPECT_GT(pixels_of(first, to.tokens.accent_color()), 40);
    EXPECT_NEAR(pixels_of(first, to.tokens.accent_color()),
                pixels_of(light, ui::light_tokens().accent_color()),
                pixels_of(light, ui::light_tokens().accent_color()) / 10);
    // The sizes stay: every widget keeps its place and size.
    EXPECT_EQ(layout(), light_layout);
  }
  EXPECT_LE(ui::testing::differing_share(settled("theme_back"), light, kChannelTolerance), kDifferingShare)
      << "back to light is the light picture again";
}

}  // namespace
}  // namespace sketvane::app
