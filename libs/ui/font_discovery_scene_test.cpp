// A screenshot of interface labels in Japanese, Korean and Hebrew drawn
// with the built-in fallbacks and faces from a small installed folder,
// against the reference in tests/data/ui.

#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/font_discovery.hpp"
#include "ui/font_discovery_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {
namespace {

using testing::SceneWindow;

TEST(FallbackFontScene, JapaneseKoreanAndHebrewLabels) {
  const UiFontSet fonts = build_font_set(true, kAllScripts, "ja", testing::test_fonts());
  auto window = SceneWindow::open(360, 120);
  ASSERT_TRUE(window) << window.error();
  const Rgba text = light_tokens().text;
  const testing::ScenePicture picture = (*window)->draw(
      [&](int) {
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        ImFont* regular = ui_font(13);
        dl->AddText(regular, 13, ImVec2(12, 12), text, "レイヤー: 日本語のラベル (Layers)");
        dl->AddText(regular, 13, ImVec2(12, 36), text, "레이어: 한국어 레이블 (Layers)");
        dl->AddText(semibold_font(13), 13, ImVec2(12, 60), text, "ファイル · 파일 · 文件 · File");
        dl->AddText(regular, 13, ImVec2(12, 84), text, "\u05E9\u05DC\u05D5\u05DD \u0628 (Hebrew, Arabic)");
      },
      3,
      [&](ImGuiIO& io, int frame) {
        if (frame != 0) return;
        // Between frames, as the window shell does after a font change.
        install_ui_fonts(fonts, kAllScripts);
        ASSERT_TRUE(io.Fonts->Build());
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
      });
  EXPECT_EQ(testing::compare_with_reference(picture, "fallback_font_labels"), std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
