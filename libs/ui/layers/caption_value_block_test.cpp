#include "ui/layers/caption_value_block.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "base/utf8.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

// Ten points per Unicode scalar value, "…" included.
float ten_per_character(std::string_view text) {
  float w = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) w += 10;
  return w;
}

TEST(CaptionValueBlock, TheValueShownInTheWidth) {
  struct Case {
    std::string value;
    float width;
    std::string shown;
  };
  const Case cases[] = {
      {"abc", 30, "abc"},            // exactly the width: whole
      {"abcd", 30, "ab…"},           // the leading characters that fit, then "…"
      {"ab cd", 40, "ab…"},          // no white space before the "…"
      {"x", 5, "…"},                 // one character too wide
      {"abc", 0, "…"},
      {"abc", -10, "…"},
      {"", 0, ""},                   // empty: an empty line
      {"", 25, ""},
      {"", -1, "…"},                 // unless the width is negative
      {"éüößé", 35, "éü…"},          // cut between scalar values, never inside one
      {"日本語テキスト", 45, "日本語…"},
  };
  for (const Case& c : cases) {
    const std::string shown = caption_value_text(c.value, c.width, ten_per_character);
    EXPECT_EQ(shown, c.shown) << c.value << " in " << c.width;
    EXPECT_TRUE(base::utf8::is_valid(shown)) << c.value;
  }
}

// The block is a column exactly W wide (none for W ≤ 0) of two lines: the
// 11-point caption and the smaller value line, with the layout's own
// spacing between them and nothing of its own after it.
TEST(CaptionValueBlock, AColumnOfTheWidthWithTwoLines) {
  struct Case {
    float width;
    std::string caption, value;
    float expected_width;
  };
  const Case cases[] = {
      {200, "Invite link", "https://example.test/join/abc", 200},
      {60, "WebSocket URL is long", "ws://192.168.1.20:7788/a/very/long/path", 60},
      {0, "Edit link", "x", 0},
      {-20, "View link", "", 0},
  };
  for (const Case& c : cases) {
    testing::KitFrames kit;
    ImVec2 group_min, group_max, after;
    kit.frame([&] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 4});
      caption_value_block(c.width, c.caption, rgba(1, 2, 3), c.value);
      group_min = ImGui::GetItemRectMin();
      group_max = ImGui::GetItemRectMax();
      after = ImGui::GetCursorScreenPos();
      ImGui::PopStyleVar();
    });
    EXPECT_FLOAT_EQ(group_max.x - group_min.x, c.expected_width) << c.caption;
    // Two lines and one gap of 4 between them; the value line is the
    // smaller one: the same two lines at 11 points stand taller.
    const float h = group_max.y - group_min.y;
    float both_at_11 = 0;
    kit.frame([&] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 4});
      ImGui::BeginGroup();
      (void)small_label(c.caption, rgba(1, 2, 3));
      (void)small_label("x", rgba(1, 2, 3));
      ImGui::EndGroup();
      both_at_11 = ImGui::GetItemRectSize().y;
      ImGui::PopStyleVar();
    });
    EXPECT_LT(h, both_at_11) << c.caption;
    EXPECT_GE(h, both_at_11 - 1.0f) << c.caption;
    EXPECT_FLOAT_EQ(after.y, group_max.y + 4) << "only the layout's spacing follows";
  }
}

}  // namespace
}  // namespace sketvane::ui
