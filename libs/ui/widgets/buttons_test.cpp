// Buttons and choices: looks by state, sizes and what they report.

#include "ui/widgets/buttons.hpp"

#include <gtest/gtest.h>

#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::KitFrames;

Rect rect_of_last() {
  const ImRect& r = ImGui::GetCurrentContext()->LastItemData.Rect;
  return {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
}

TEST(ButtonLook, PrimarySecondaryHoveredAndDisabled) {
  const UiTokens& t = light_tokens();
  EXPECT_EQ(button_look(t, true, true, false), (ButtonLook{hex(0x0D99FF), hex(0xFFFFFF), std::nullopt}));
  EXPECT_EQ(button_look(t, true, true, true), (ButtonLook{hex(0x007BE5), hex(0xFFFFFF), std::nullopt}));
  EXPECT_EQ(button_look(t, false, true, false), (ButtonLook{std::nullopt, t.text, t.border_strong}));
  EXPECT_EQ(button_look(t, false, true, true), (ButtonLook{t.bg_hover, t.text, t.border_strong}));
  // Disabled: every channel at 40 %, and hovering changes nothing.
  const ButtonLook disabled = button_look(t, true, false, true);
  EXPECT_EQ(disabled.fill, rgba(5, 61, 102, 102));
  EXPECT_EQ(disabled.text, rgba(102, 102, 102, 102));
  EXPECT_EQ(button_look(t, true, false, false), disabled);
}

TEST(Button, ADisabledButtonCannotBeClicked) {
  KitFrames ui;
  std::vector<bool> clicked;
  const auto draw = [&] {
    clicked.push_back(button("Save", true, true).clicked);
    clicked.push_back(button("Export", true, false).clicked);
  };
  ui.frame(draw);
  const float second_y = 10 + 24 + ImGui::GetStyle().ItemSpacing.y + 12;
  clicked.clear();
  ui.click(20, 22, draw);
  EXPECT_TRUE(clicked[clicked.size() - 2]);
  clicked.clear();
  ui.click(20, second_y, draw);
  for (bool c : clicked) EXPECT_FALSE(c);
}

TEST(ChoiceRows, WidthsFollowThePanelUpToTheirLimit) {
  KitFrames ui;
  std::vector<Rect> rects;
  ui.frame([&] {
    ImGui::BeginChild("panel300", ImVec2(300, 200));
    check_row(true, "Clip content");
    rects.push_back(rect_of_last());
    radio_row(false, "Hug");
    rects.push_back(rect_of_last());
    ImGui::EndChild();
    ImGui::BeginChild("panel100", ImVec2(100, 200));
    check_row(false, "Narrow");
    rects.push_back(rect_of_last());
    ImGui::EndChild();
  });
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].max_x - rects[0].min_x, 200.0f);
  EXPECT_EQ(rects[1].max_x - rects[1].min_x, 240.0f);
  EXPECT_EQ(rects[2].max_x - rects[2].min_x, 100.0f);
}

TEST(Segmented, NoSegmentIsSelectedWithoutASelection) {
  KitFrames ui;
  const std::vector<SegmentOption> options{{Icon::AlignLeft, "Left"}, {Icon::AlignRight, "Right"}};
  std::optional<std::size_t> clicked;
  const auto draw = [&] {
    if (auto i = segmented(options, false, 1, 30.0f)) clicked = i;
  };
  ui.frame(draw);
  for (const A11yNode& n : a11y_nodes(ui.memory())) {
    if (n.label == "Left" || n.label == "Right") { EXPECT_EQ(n.toggled, false) << n.label; }
  }
  ui.click(10 + 30 + 15, 22, draw);
  EXPECT_EQ(clicked, 1u);
}

TEST(Dropdown, TextRoomAfterTheLeadAndTheChevron) {
  const Rect field{0, 0, 200, 24};
  EXPECT_EQ(dropdown_text_room(field, DropdownNone{}), (DropdownText{8, 172}));
  EXPECT_EQ(dropdown_text_room(field, DropdownColorDot{0}), (DropdownText{24, 156}));
  EXPECT_EQ(dropdown_text_room(field, DropdownIcon{Icon::Blend}), (DropdownText{26, 154}));

  KitFrames ui;
  ui.frame([] { dropdown("A very long text that cannot fit in the field at all", 120.0f); });
  bool found = false;
  for (const A11yNode& n : a11y_nodes(ui.memory())) {
    if (n.role != A11yRole::ComboBox) continue;
    found = true;
    EXPECT_EQ(n.value, "A very long text that cannot fit in the field at all");  // the full text
    EXPECT_EQ(n.expanded, false);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace sketvane::ui
