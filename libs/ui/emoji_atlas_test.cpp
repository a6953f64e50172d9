// The reaction picker's emoji in the toolkit's atlas: pictures fitted into
// their glyph squares, and the eight stand-ins drawn in colour, whatever
// the text colour, against a reference picture.

#include "ui/emoji_atlas.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "base/utf8.hpp"
#include "text/font_database.hpp"
#include "ui/comments/comment_glyphs.hpp"
#include "ui/font_discovery.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {
namespace {

// The pixel as "r,g,b,a".
std::string pixel(const EmojiPicture& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* q = &p.rgba[(std::size_t(y) * p.width + x) * 4];
  return std::to_string(q[0]) + "," + std::to_string(q[1]) + "," + std::to_string(q[2]) + "," + std::to_string(q[3]);
}

TEST(FitEmojiTest, KeepsTheAspectCentredAndWeighsColourByAlpha) {
  // 4 × 2: opaque red on the left half, a transparent blue on the right.
  EmojiPicture wide{4, 2, {}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      wide.rgba.insert(wide.rgba.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255),
                                         std::uint8_t(left ? 255 : 0)});
    }
  }
  // The picture takes the middle two rows; the transparent blue adds no
  // colour.
  const EmojiPicture four = fit_emoji(wide, 4);
  EXPECT_EQ(pixel(four, 0, 0), "0,0,0,0");
  EXPECT_EQ(pixel(four, 0, 1), "255,0,0,255");
  EXPECT_EQ(pixel(four, 3, 2), "0,0,0,0");
  EXPECT_EQ(pixel(four, 1, 3), "0,0,0,0");
  // A pixel half over red, half over clear: red at half coverage.
  const EmojiPicture three = fit_emoji(EmojiPicture{2, 1, {255, 0, 0, 255, 0, 0, 255, 0}}, 1);
  EXPECT_EQ(pixel(three, 0, 0), "255,0,0,64") << "a quarter of the square is covered by red";
  // A broken picture fits as an empty square.
  EXPECT_EQ(pixel(fit_emoji(EmojiPicture{3, 3, {1, 2}}, 1), 0, 0), "0,0,0,0");
}

TEST(EmojiAtlasScene, PickerEmojiDrawInColourInAnyTextColour) {
  text::FontDatabase::load();
  if (!picker_emoji_pictures()) GTEST_SKIP() << "no colour emoji font is installed (fc-list: Noto Color Emoji)";
  auto window = testing::SceneWindow::open(300, 64);
  ASSERT_TRUE(window) << window.error();
  std::string emoji;
  for (std::size_t i = 0; i < kPickerEmoji.size(); ++i) base::utf8::append(emoji, kStandInFirst + char32_t(i));
  const Rgba dark = light_tokens().text;
  bool coloured = false;
  const testing::ScenePicture picture = (*window)->draw(
      [&](int) {
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        const ImFontGlyph* thumbs = ui_font(13).font->FindGlyphNoFallback(ImWchar(kStandInFirst));
        coloured = thumbs && thumbs->Colored;
        dl->AddText(ui_font(13), 13, ImVec2(12, 10), dark, emoji.c_str());
        dl->AddText(ui_font(11), 11, ImVec2(12, 36), IM_COL32(255, 255, 255, 255), emoji.c_str());
      },
      3,
      [&](ImGuiIO& io, int frame) {
        if (frame != 0) return;
        // Between frames, as the window shell does after a font change.
        install_ui_fonts(build_font_set(false, 0, "en"), 0);
        ASSERT_TRUE(build_ui_atlas(*io.Fonts));
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
      });
  EXPECT_TRUE(coloured) << "the glyph is not tinted by the text colour";
  // The thumb's yellow shows in dark text: tinting would have made it dark.
  int yellow = 0;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    yellow += picture.rgb[i] > 200 && picture.rgb[i + 1] > 140 && picture.rgb[i + 2] < 90 ? 1 : 0;
  }
  EXPECT_GT(yellow, 10);
  EXPECT_EQ(testing::compare_with_reference(picture, "picker_emoji"), std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
