#include "ui/widgets/sortable_header.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

constexpr Rect kCell{100, 20, 260, 48};

TEST(SortableHeader, TitleColourArrowAndAlignmentByState) {
  const UiTokens& t = light_tokens();
  // Title 40 wide: left-aligned at 106, right-aligned ending at 254.
  struct Case {
    SortState state;
    bool right, hovered;
    Rgba colour;
    float title_x;
    std::optional<float> arrow_x;  // the arrow's centre
  };
  const Case cases[] = {
      {-1, false, false, t.text, 106, std::nullopt},     {2, false, false, t.text_secondary, 106, std::nullopt},
      {2, false, true, t.text, 106, std::nullopt},       {0, false, false, t.text, 106, 152.0f},
      {1, true, false, t.text, 214, 208.0f},             {0, true, true, t.text, 214, 208.0f},
  };
  for (const Case& c : cases) {
    const SortHeaderLook look = sort_header_look(t, kCell, 40, c.right, c.state, c.hovered);
    EXPECT_EQ(look.title_colour, c.colour) << int(c.state);
    EXPECT_EQ(look.title_x, c.title_x) << int(c.state);
    ASSERT_EQ(look.arrow.has_value(), c.arrow_x.has_value()) << int(c.state);
    if (c.arrow_x) {
      EXPECT_FLOAT_EQ(((*look.arrow)[0].x + (*look.arrow)[1].x) / 2, *c.arrow_x);
    }
    EXPECT_EQ(look.rule, (Rect{100, 47, 260, 48}));
  }
  // Down for 0 (apex below the centre 34), up for 1; 6 wide, 4.5 high.
  const auto down = *sort_header_look(t, kCell, 40, false, 0, false).arrow;
  EXPECT_FLOAT_EQ(down[0].y, 32.2f);
  EXPECT_FLOAT_EQ(down[2].y, 36.7f);
  EXPECT_FLOAT_EQ(down[1].x - down[0].x, 6.0f);
  const auto up = *sort_header_look(t, kCell, 40, false, 1, false).arrow;
  EXPECT_FLOAT_EQ(up[0].y, 35.8f);
  EXPECT_FLOAT_EQ(up[2].y, 31.3f);
}

TEST(SortableHeader, OnlyASortableCellTakesClicksAndShowsTheHand) {
  testing::KitFrames kit;
  for (const SortState state : {SortState{-1}, SortState{2}}) {
    int clicks = 0;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
    ItemResponse last;
    const auto body = [&] {
      last = sortable_column_header(kCell, "Name", false, state);
      if (last.clicked) ++clicks;
      cursor = ImGui::GetMouseCursor();
    };
    kit.click(150, 34, body);
    kit.frame(body);
    EXPECT_EQ(clicks, state == -1 ? 0 : 1) << int(state);
    EXPECT_EQ(cursor == ImGuiMouseCursor_Hand, state != -1) << int(state);
    EXPECT_EQ(last.senses_click, state != -1);
    bool found = false;
    for (const A11yNode& node : a11y_nodes(kit.memory())) {
      if (node.label != "Name") continue;
      found = true;
      EXPECT_EQ(node.role, state == -1 ? A11yRole::Heading : A11yRole::Button);
    }
    EXPECT_TRUE(found);
  }
}

TEST(SortableHeader, TheSortColumnTellsItsDirectionToAssistiveTechnology) {
  testing::KitFrames kit;
  struct Case {
    SortState state;
    std::optional<bool> selected;
    std::optional<std::string> value;
  };
  const Case cases[] = {{-1, std::nullopt, std::nullopt},
                        {0, true, "descending"},
                        {1, true, "ascending"},
                        {2, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    kit.frame([&] { (void)sortable_column_header(kCell, "Commits", true, c.state); });
    const std::vector<A11yNode> nodes = a11y_nodes(kit.memory());
    const auto node = std::find_if(nodes.begin(), nodes.end(), [](const A11yNode& n) { return n.label == "Commits"; });
    ASSERT_NE(node, nodes.end()) << int(c.state);
    EXPECT_EQ(node->selected, c.selected) << int(c.state);
    EXPECT_EQ(node->value, c.value) << int(c.state);
  }
}

}  // namespace
}  // namespace sketvane::ui
