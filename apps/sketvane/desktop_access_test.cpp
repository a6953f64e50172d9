#include "sketvane/desktop_access.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

TEST(DesktopAccessTest, ControllerButtonsKeepTheirBitsAndTriggersTheirAxes) {
  std::array<bool, 16> pressed{};
  pressed[0] = true;   // A
  pressed[6] = true;   // a trigger place: read from the axis only
  pressed[15] = true;  // Right
  const GamepadReading reading = gamepad_reading(pressed, 32767, 8000);
  EXPECT_EQ(reading.buttons, GamepadButtons{0x8001});
  EXPECT_DOUBLE_EQ(reading.left_trigger, 1.0);
  EXPECT_NEAR(reading.right_trigger, 8000.0 / 32767.0, 1e-12);
  // Through the host: the left trigger counts, the right one is below half.
  const GamepadReading both[] = {reading};
  EXPECT_EQ(combine_gamepads(both), GamepadButtons{0x8041});
  EXPECT_DOUBLE_EQ(gamepad_reading(pressed, -5, 0).left_trigger, 0.0) << "a resting axis is no press";
}

// With the window layer's access the host's clipboard is the system's, on
// a display of the test's own; no controller is connected there.
TEST(DesktopAccessTest, HostClipboardAndControllersGoThroughTheWindowLayer) {
  testing::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  ASSERT_EQ(::setenv("DISPLAY", xvfb.display().c_str(), 1), 0);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  AppServices host(std::nullopt, std::nullopt, std::nullopt, std::make_shared<std::atomic<bool>>(false), {});
  EXPECT_EQ(host.clipboard_text(), std::nullopt) << "nothing reaches the system before";
  host.set_desktop(with_window_layer(host.desktop()));
  host.set_clipboard_text("copied from the editor");
  EXPECT_EQ(host.clipboard_text(), "copied from the editor");
  EXPECT_EQ(host.gamepad_buttons(), 0);
  EXPECT_FALSE(host.clipboard_image()) << "the window layer has no clipboard images";
  SDL_Quit();
}

}  // namespace
}  // namespace sketvane::app
