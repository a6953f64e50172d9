#include "ui/widget_memory.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "ui/a11y/describe.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

TEST(WidgetMemoryTest, ValuesAreKeptPerType) {
  WidgetMemory memory;
  const WidgetId id = widget_id("guide_drag");
  memory.store(id, std::string("text"));
  EXPECT_EQ(memory.get<float>(id), std::nullopt);
  memory.store(id, 2.5f);
  EXPECT_EQ(memory.get<std::string>(id), "text");
  EXPECT_EQ(memory.get<float>(id), 2.5f);
  memory.store(id, 3.5f);
  EXPECT_EQ(memory.get<float>(id), 3.5f);
  memory.remove<float>(id);
  memory.remove<float>(id);  // removing an absent value is harmless
  EXPECT_EQ(memory.get<float>(id), std::nullopt);
  EXPECT_EQ(memory.get<std::string>(id), "text");
}

TEST(WidgetMemoryTest, IdsAreNeverZeroAndKeysMatter) {
  EXPECT_NE(widget_id(""), 0u);
  EXPECT_NE(widget_id("fx_open", std::uint64_t{1}), widget_id("fx_open", std::uint64_t{2}));
  EXPECT_NE(child_id(widget_id("field"), "editing"), child_id(widget_id("field"), "selectall"));
  EXPECT_EQ(widget_id("rename", std::string_view("a")), widget_id("rename", std::string_view("a")));
}

TEST(WidgetMemoryTest, ToggleStartsFromFalse) {
  WidgetMemory memory;
  const WidgetId id = widget_id("blend_open");
  EXPECT_TRUE(memory.toggle(id));
  EXPECT_FALSE(memory.toggle(id));
  EXPECT_EQ(memory.get<bool>(id), false);
}

TEST(WidgetMemoryTest, RecentFontsMoveToFrontAndKeepEight) {
  WidgetMemory memory;
  for (int i = 0; i < 8; ++i) add_recent_font(memory, "F" + std::to_string(i));
  add_recent_font(memory, "F3");
  auto list = recent_fonts(memory);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list.front(), "F3");
  EXPECT_EQ(std::count(list.begin(), list.end(), "F3"), 1);
  add_recent_font(memory, "New");
  list = recent_fonts(memory);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list.front(), "New");
  EXPECT_EQ(std::find(list.begin(), list.end(), "F0"), list.end());  // the oldest went
}

TEST(WidgetMemoryTest, NumericValueText) {
  const std::vector<std::pair<std::optional<double>, std::string>> cases = {
      {12.0, "12"},     {0.12345, "0.12"}, {std::nullopt, ""},   {std::nan(""), ""},
      {-0.001, "0"},    {1.005, "1"},      {2.5, "2.5"},         {std::numeric_limits<double>::infinity(), ""},
      {-3.999, "-4"},   {100.1, "100.1"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(numeric_value_text(value), text) << (value ? *value : -1);
}

TEST(ThemeTest, TokensBeforeAndInsideDarkBlock) {
  WidgetMemory memory;
  EXPECT_EQ(ui_tokens(memory), light_tokens());
  EXPECT_FALSE(ui_tokens(memory).dark);
  // Something else stored under the id does not count.
  memory.store(widget_id("sketvane_tokens"), 7);
  EXPECT_EQ(ui_tokens(memory), light_tokens());

  // The body draws in a child area of its own, whose response comes back:
  // its rectangle holds what the body drew, and the pointer over it
  // hovers it.
  testing::ToolkitFrames frames;
  UiTokens inside{};
  ItemResponse area;
  float below = 0;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("dark", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos({40, 50});
    area = with_dark_tokens(memory, [&] {
      inside = ui_tokens(memory);
      ImGui::Dummy({100, 20});
      ImGui::Dummy({60, 30});
    });
    below = ImGui::GetCursorScreenPos().y;
    ImGui::End();
  };
  frames.hover(60, 60, draw);
  EXPECT_EQ(inside, dark_tokens());
  EXPECT_EQ(ui_tokens(memory), light_tokens());
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  EXPECT_EQ(area.rect.min_x, 40);
  EXPECT_EQ(area.rect.min_y, 50);
  EXPECT_EQ(area.rect.max_x, 140);
  EXPECT_EQ(area.rect.max_y, 50 + 20 + spacing + 30);
  EXPECT_EQ(below, area.rect.max_y + spacing) << "what follows is laid out below the area";
  EXPECT_TRUE(area.hovered);
  EXPECT_FALSE(area.clicked);
  frames.hover(300, 250, draw);
  EXPECT_FALSE(area.hovered);

  // A body that throws leaves the tokens as they were.
  frames.frame([&] {
    ImGui::Begin("thrown");
    EXPECT_THROW(with_dark_tokens(memory, [] { throw std::runtime_error("body failed"); }), std::runtime_error);
    ImGui::End();
  });
  EXPECT_EQ(ui_tokens(memory), light_tokens());
}

TEST(ThemeTest, ThemeChoice) {
  EXPECT_TRUE(tokens_for_theme("dark", false).dark);
  EXPECT_TRUE(tokens_for_theme("system", true).dark);
  EXPECT_FALSE(tokens_for_theme("system", false).dark);
  EXPECT_FALSE(tokens_for_theme("light", true).dark);
  EXPECT_FALSE(tokens_for_theme("Dark", true).dark);
}

TEST(ThemeTest, SetsKeepTheirInvariants) {
  for (const UiTokens* t : {&light_tokens(), &dark_tokens()}) {
    EXPECT_EQ(t->menu_bg, hex(0x1E1E1E));
    EXPECT_EQ(t->menu_text, hex(0xFFFFFF));
    EXPECT_EQ(t->bg, t->bg_panel);
    EXPECT_EQ(t->bg_popup, t->bg_panel);
    EXPECT_EQ(t->danger, t->danger_alt);
    EXPECT_EQ(token_colour(*t, 14), hex(0x0D99FF));
    EXPECT_EQ(token_colour(*t, 32), t->focus);
  }
  EXPECT_EQ(light_tokens().shadow, rgba(0, 0, 0, 40));
  EXPECT_EQ(dark_tokens().shadow, rgba(0, 0, 0, 90));
  EXPECT_EQ(token_colour(light_tokens(), 2), hex(0xF5F5F5));
  EXPECT_EQ(token_colour(dark_tokens(), 25), hex(0x1E1E1E));
}

}  // namespace
}  // namespace sketvane::ui
