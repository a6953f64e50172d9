// The dark menus on a real window: the rows as drawn, a click on a disabled
// row, and the main menu's closing rules driven by synthetic input.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/menus/menu_host.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

using testing::SceneWindow;

void sample_menu(const UiTokens& tokens, bool* disabled_clicked) {
  menu_row("Copy", "Ctrl+C", true, false, 0, tokens);
  if (menu_row("Paste", "Ctrl+V", false, false, 0, tokens) && disabled_clicked) *disabled_clicked = true;
  menu_row("Rulers", "", true, true, 0, tokens);
  menu_separator();
  (void)submenu_row("Arrange", tokens.menu_text, tokens.menu_hover);
  menu_row("A long label widens the menu", "Shift+Ctrl+L", true, false, 12, tokens);
}

TEST(MenuScene, RowsFrameAndHighlight) {
  auto window = SceneWindow::open(360, 240);
  ASSERT_TRUE(window) << window.error();
  const testing::ScenePicture picture = (*window)->draw(
      [](int) {
        const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
        (void)menu_frame("scene_menu", 16, 16, 200, [&] { sample_menu(tokens, nullptr); });
      },
      4, [](ImGuiIO& io, int) { io.MousePos = ImVec2(60, 38); });  // over "Copy"
  EXPECT_EQ(testing::compare_with_reference(picture, "menu_rows"), std::nullopt);
  auto at = [&](int x, int y) { return &picture.rgb[(std::size_t(y) * 360 + std::size_t(x)) * 3]; };
  // The hovered row is lit in the highlight blue; the frame is the dark fill.
  EXPECT_EQ(at(30, 30)[2], 0xFF);
  EXPECT_EQ(at(30, 30)[0], 0x0D);
  EXPECT_EQ(at(30, 70)[0], 0x1E);
}

TEST(MenuScene, DisabledRowStillReportsItsClick) {
  auto window = SceneWindow::open(280, 240);
  ASSERT_TRUE(window) << window.error();
  bool clicked = false;
  (*window)->draw(
      [&](int) {
        const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
        (void)menu_frame("scene_menu", 16, 16, 200, [&] { sample_menu(tokens, &clicked); });
      },
      5,
      [](ImGuiIO& io, int frame) {
        io.MousePos = ImVec2(60, 66);  // over "Paste", the second row
        io.MouseDown[0] = frame == 2;
      });
  EXPECT_TRUE(clicked);
}

// Runs the host over a few frames with the main menu open and returns
// whether it is still open.
bool main_menu_open_after(const testing::SceneInput& input) {
  auto window = SceneWindow::open(320, 240);
  EXPECT_TRUE(window) << window.error();
  if (!window) return false;
  bool open = true;
  MenuHostHooks hooks;
  hooks.main_menu = [](const UiTokens& tokens, bool&) { sample_menu(tokens, nullptr); };
  (*window)->draw(
      [&](int) {
        // A window under the whole scene, as the editor's frame is.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 240));
        ImGui::Begin("scene_root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::End();
        menu_host({.main_menu_open = &open}, hooks);
      },
      4, input);
  return open;
}

TEST(MenuScene, MainMenuClosingOnRealInput) {
  const auto escape_on = [](ImVec2 at) {
    return [at](ImGuiIO& io, int frame) {
      io.MousePos = at;
      // The scene has no window-system back end: map Escape to a key slot.
      io.KeyMap[ImGuiKey_Escape] = 41;
      io.KeysDown[41] = frame == 2;
    };
  };
  EXPECT_TRUE(main_menu_open_after(escape_on(ImVec2(60, 100))));  // the pointer rests on the menu
  EXPECT_FALSE(main_menu_open_after(escape_on(ImVec2(300, 220))));
  EXPECT_FALSE(main_menu_open_after([](ImGuiIO& io, int frame) {
    io.MousePos = ImVec2(300, 220);
    io.MouseDown[0] = frame == 2;
  }));
  EXPECT_TRUE(main_menu_open_after([](ImGuiIO& io, int frame) {
    io.MousePos = ImVec2(60, 100);
    io.MouseDown[0] = frame == 2;  // a click inside is the content's business
  }));
}

}  // namespace
}  // namespace sketvane::ui
