/*
 * Checks the scan-code names, and the events collected over four frames of a scene window whose
 * key state is set by hand. The callback that sets the input and the one that collects events
 * share the frame count, so frames[n] holds what input step n caused.
 */
#include "ui/shortcuts/toolkit_input.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

TEST(ToolkitInput, UsKeyNames) {
  // The edges of the ranges are included: 0 follows 9 in SDL's numbering, and F13 is the first
  // function key past those named here.
  const std::pair<int, std::optional<std::string>> cases[] = {
      {SDL_SCANCODE_A, "A"},
      {SDL_SCANCODE_0, "0"},
      {SDL_SCANCODE_7, "7"},
      {SDL_SCANCODE_SLASH, "/"},
      {SDL_SCANCODE_BACKSLASH, "\\"},
      {SDL_SCANCODE_F6, "F6"},
      {SDL_SCANCODE_RETURN, "Enter"},
      {SDL_SCANCODE_BACKSPACE, "Backspace"},
      {SDL_SCANCODE_UP, "ArrowUp"},
      {SDL_SCANCODE_CAPSLOCK, std::nullopt},
      {SDL_SCANCODE_F13, std::nullopt},
  };
  for (const auto& [scancode, name] : cases) EXPECT_EQ(us_key_name(scancode), name) << scancode;
}

// Ctrl+C held over two frames, then typed text: the first frame gives the
// copy and the key press, a held key no repeat before the toolkit's delay.
TEST(ToolkitInput, PressesCopiesAndTypedText) {
  auto scene = testing::SceneWindow::open(64, 48);
  ASSERT_TRUE(scene) << scene.error();
  std::vector<std::vector<InputEvent>> frames;
  (*scene)->draw([&](int) { frames.push_back(collect_input_events(ImGui::GetIO(), false)); }, 4,
                 [](ImGuiIO& io, int frame) {
                   // Modifier and key are held in frames 1 and 2, so frame 1 sees a new press and
                   // frame 2 a held key.
                   io.KeyCtrl = frame == 1 || frame == 2;
                   io.KeysDown[SDL_SCANCODE_C] = frame == 1 || frame == 2;
                   // Goes into the toolkit's own queue, which is read only for a context without
                   // window text events.
                   if (frame == 3) io.AddInputCharacter('x');
                 });
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_TRUE(frames[0].empty());
  ASSERT_EQ(frames[1].size(), 2u);
  EXPECT_EQ(frames[1][0].kind, InputEvent::Kind::Copy);
  EXPECT_EQ(frames[1][1].kind, InputEvent::Kind::Key);
  EXPECT_EQ(frames[1][1].press.key, "C");
  EXPECT_EQ(frames[1][1].press.physical_key, "C");
  EXPECT_TRUE(frames[1][1].press.modifiers.cmd());
  EXPECT_FALSE(frames[1][1].press.repeat);
  EXPECT_TRUE(frames[2].empty());
  ASSERT_EQ(frames[3].size(), 1u);
  EXPECT_EQ(frames[3][0].kind, InputEvent::Kind::Text);
  EXPECT_EQ(frames[3][0].text, "x");
}

}  // namespace
}  // namespace sketvane::ui
