#include "ui/right/small_widgets.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::right {
namespace {

// Colours no theme uses, so that what a widget painted in them can be told
// apart from everything else in the frame.
constexpr Rgba kOutline = rgba(1, 2, 3);
constexpr Rgba kText = rgba(4, 5, 6);
constexpr Rgba kHover = rgba(7, 8, 9);

struct Painted {
  Rect bounds{1e9f, 1e9f, -1e9f, -1e9f};
  std::set<int> rows;  // distinct glyph tops, rounded
  int vertices = 0;
};

// The vertices of the last frame painted in `colour`.
Painted painted(Rgba colour) {
  Painted out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.col != colour) continue;
      ++out.vertices;
      out.bounds.min_x = std::min(out.bounds.min_x, v.pos.x);
      out.bounds.min_y = std::min(out.bounds.min_y, v.pos.y);
      out.bounds.max_x = std::max(out.bounds.max_x, v.pos.x);
      out.bounds.max_y = std::max(out.bounds.max_y, v.pos.y);
    }
  }
  return out;
}

struct SmallWidgets : ::testing::Test {
  testing::ToolkitFrames toolkit{800, 600};
  int clicks = 0;
  std::string label = "Export page as PNG";
  std::function<void()> body;

  // A panel 240 points wide at (0, 0).
  std::function<void()> panel(std::function<void()> draw) {
    return [draw] {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({240, 400});
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
      ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      store_tokens(memory, light_tokens());
      a11y_begin_frame(memory, false);
      draw();
      ImGui::End();
      ImGui::PopStyleVar(2);
    };
  }
};

// The button of a 40-point row with 8-point margins lies at (16, 8) and is
// 24 high; hovering brings the fill, leaving takes it away, the outline
// stays; a click is reported once.
TEST_F(SmallWidgets, OutlineButtonHoverAndClick) {
  const OutlineButtonColors colors{.outline = kOutline, .text = kText, .hover_fill = kHover};
  auto draw = panel([&] {
    if (outline_button_row(40, 8, colors, label)) ++clicks;
  });
  toolkit.hover(400, 300, draw);
  EXPECT_EQ(painted(kHover).vertices, 0);
  const Painted outline = painted(kOutline);
  ASSERT_GT(outline.vertices, 0);
  // A 1-point line about the inset edge, its anti-aliased fringe included.
  EXPECT_NEAR(outline.bounds.min_x, 16.0f, 1.1f);
  EXPECT_NEAR(outline.bounds.max_x, 224.0f, 1.1f);
  EXPECT_NEAR(outline.bounds.min_y, 8.0f, 1.1f);
  EXPECT_NEAR(outline.bounds.max_y, 32.0f, 1.1f);
  toolkit.hover(100, 20, draw);
  EXPECT_GT(painted(kHover).vertices, 0);
  EXPECT_GT(painted(kOutline).vertices, 0);
  EXPECT_EQ(clicks, 0);
  toolkit.click(100, 20, draw);
  EXPECT_EQ(clicks, 1);
  toolkit.hover(100, 60, draw);  // below the button, inside the row
  EXPECT_EQ(painted(kHover).vertices, 0);
}

// A label longer than the button wraps within the button's width less 16
// and the wrapped block is centred; a short one stays on one line.
TEST_F(SmallWidgets, OutlineButtonWrapsLongLabels) {
  const OutlineButtonColors colors{.outline = kOutline, .text = kText, .hover_fill = kHover};
  auto draw = panel([&] { (void)outline_button_row(80, 8, colors, label); });
  toolkit.frame(draw);
  const Painted short_text = painted(kText);
  ASSERT_GT(short_text.vertices, 0);
  EXPECT_NEAR((short_text.bounds.min_x + short_text.bounds.max_x) / 2, 120.0f, 1.5f);
  EXPECT_LT(short_text.bounds.max_y - short_text.bounds.min_y, 16.0f) << "one line";

  label = "Export every one of the selected layers with all of their settings";
  toolkit.frame(draw);
  const Painted long_text = painted(kText);
  ASSERT_GT(long_text.vertices, 0);
  EXPECT_GE(long_text.bounds.min_x, 16.0f + 8.0f - 0.5f);
  EXPECT_LE(long_text.bounds.max_x, 224.0f - 8.0f + 0.5f);
  EXPECT_GT(long_text.bounds.max_y - long_text.bounds.min_y, 20.0f) << "two lines or more";
  const float button_cy = 8.0f + 12.0f;
  EXPECT_NEAR((long_text.bounds.min_y + long_text.bounds.max_y) / 2, button_cy, 2.0f);
  // The block, not each line, is what the picture centres.
  const OutlineButtonPicture p = outline_button_picture({16, 8, 224, 32}, false, colors, 150, 30);
  EXPECT_EQ(p.wrap_width, 192.0f);
  EXPECT_EQ(p.text_block, (Rect{45, 5, 195, 35}));
  EXPECT_FALSE(p.fill);
  EXPECT_EQ(outline_button_picture({16, 8, 224, 32}, true, colors, 150, 30).fill, kHover);
}

// The choice row is 320 × 30 whatever room is left (the panel is 240), shows its fill only
// while hovered and reports a click once.
TEST_F(SmallWidgets, ChoiceRowHoverAndClick) {
  auto draw = panel([&] {
    if (choice_row(kHover, kText, "Selected layers")) ++clicks;
  });
  toolkit.hover(200, 15, draw);
  const Painted fill = painted(kHover);
  ASSERT_GT(fill.vertices, 0);
  // Solid vertices stand half a point inside the anti-aliased edge.
  EXPECT_NEAR(fill.bounds.max_x - fill.bounds.min_x, 320.0f, 1.1f);
  EXPECT_NEAR(fill.bounds.max_y - fill.bounds.min_y, 30.0f, 1.1f);
  EXPECT_GE(painted(kText).bounds.min_x, 10.0f - 0.5f);
  toolkit.hover(330, 15, draw);
  EXPECT_EQ(painted(kHover).vertices, 0);
  EXPECT_GT(painted(kText).vertices, 0);
  toolkit.click(20, 15, draw);
  EXPECT_EQ(clicks, 1);
}

// A caption takes 22 points and answers nothing.
TEST_F(SmallWidgets, MenuCaptionIsAPassiveStrip) {
  float after = 0;
  auto draw = panel([&] {
    UiTokens tokens = light_tokens();
    tokens.text_secondary = kText;
    menu_caption(tokens, "Sort by");
    after = ImGui::GetCursorScreenPos().y;
  });
  toolkit.click(20, 11, draw);
  EXPECT_EQ(after, 22.0f);
  const Painted text = painted(kText);
  ASSERT_GT(text.vertices, 0);
  EXPECT_GE(text.bounds.min_x, 8.0f - 0.5f);
  EXPECT_NEAR((text.bounds.min_y + text.bounds.max_y) / 2, 11.0f, 2.0f);
  EXPECT_TRUE(a11y_nodes(widget_memory(ImGui::GetCurrentContext())).empty());
}

}  // namespace
}  // namespace sketvane::ui::right
