// The left rail: which tab looks selected, what a click changes, and the
// main-menu button by pointer and keyboard.

#include <gtest/gtest.h>

#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/toolbar/left_rail.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

// The braces hold `left_tab`, `left_collapsed`, `version_history_open` and `variables_open`, in
// that order. Each row compares all four after the click, so a field changed by mistake fails too,
// then the two flags.
TEST(LeftRail, TabClicks) {
  struct Case {
    RailTabKind kind;
    RailValues before;
    RailValues after;
    bool clears_history, opens_variables;
  } cases[] = {
      // The selected File tab collapses the panel; clicked again it shows
      // the panel with File still chosen.
      {RailTabKind::File, {0, false, false, false}, {0, true, false, false}, true, false},
      {RailTabKind::File, {0, true, false, false}, {0, false, false, false}, true, false},
      {RailTabKind::Assets, {0, false, false, false}, {1, false, false, false}, true, false},
      // With the version history open no tab is selected: File shows the
      // layers and closes the history.
      {RailTabKind::File, {0, false, true, false}, {0, false, false, false}, true, false},
      {RailTabKind::Variables, {1, true, true, false}, {1, true, true, true}, false, true},
      {RailTabKind::Variables, {1, true, true, true}, {1, true, true, true}, false, false},
  };
  for (const Case& c : cases) {
    RailClick click = rail_tab_click(c.kind, c.before);
    const RailValues& a = click.values;
    EXPECT_EQ(std::tuple(a.left_tab, a.left_collapsed, a.version_history_open, a.variables_open),
              std::tuple(c.after.left_tab, c.after.left_collapsed, c.after.version_history_open,
                         c.after.variables_open))
        << static_cast<int>(c.kind);
    EXPECT_EQ(click.clear_version_history, c.clears_history);
    EXPECT_EQ(click.open_variables, c.opens_variables);
  }
  // A `left_tab` of 2 equals the number of Variables, so a bare comparison of the two would
  // wrongly select it.
  EXPECT_FALSE(rail_tab_selected(RailTabKind::Variables, {2, false, false, true}));
  EXPECT_FALSE(rail_tab_selected(RailTabKind::Assets, {1, false, true, false}));
  EXPECT_TRUE(rail_tab_selected(RailTabKind::Assets, {1, false, false, false}));
}

// The toolkit context together with the state the rail writes through references. The closure from
// `draw` holds `this`, so it must not outlive the fixture.
struct Rail {
  testing::ToolkitFrames headless;
  bool menu_open = false, collapsed = false, history = false, variables = false;
  int left_tab = 0;
  int history_clears = 0;
  LeftRailFocus focus;
  std::vector<std::string> tooltips;
  // With the top at 40 the menu button covers 10 to 46 across and 48 to 80 down; the click at (28,
  // 64) hits its centre.
  const Rect rect{0, 40, 56, 800};

  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(400, 800));
      ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoDecoration);
      // `open_variables_window` stays empty, so a click on Variables takes the rail's fallback and
      // sets `variables`.
      LeftRailHooks hooks;
      hooks.clear_version_history = [this] { ++history_clears; };
      // The rail calls this for each widget in each frame, hovered or not, so the hover test picks
      // out the one under the pointer.
      hooks.hover_text_with_shortcut = [this](unsigned, std::string_view text) {
        if (ImGui::IsItemHovered()) tooltips.emplace_back(text);
      };
      focus = left_rail(rect, {menu_open, left_tab, collapsed, history, variables}, light_tokens(), hooks);
      ImGui::End();
    };
  }
};

TEST(LeftRail, MainMenuButtonTogglesByClickAndByKeyboard) {
  Rail r;
  r.headless.click(28, 64, r.draw());
  EXPECT_TRUE(r.menu_open);
  EXPECT_TRUE(r.focus.menu_open);
  const unsigned button = r.focus.popup_anchor;
  EXPECT_NE(button, 0u);
  // The pointer leaves the button, so that only the keyboard can press it.
  ImGui::GetIO().MousePos = ImVec2(300, 700);
  ImGui::GetIO().KeysDown[ImGuiKey_Enter] = true;
  // `NavId` is set after the frame has begun and before the rail draws, so `sense` finds the
  // button focused and takes Enter as a click.
  r.headless.frame([&] {
    ImGui::GetCurrentContext()->NavId = button;
    r.draw()();
  });
  EXPECT_FALSE(r.menu_open);
  EXPECT_EQ(r.focus.popup_anchor, 0u);
}

TEST(LeftRail, TabsByPointer) {
  Rail r;
  r.history = true;
  // The tab's top is 40 + 64 + 60 = 164; 20 more lands inside its height of 48.
  r.headless.click(28, 40 + 64 + 60 + 20, r.draw());  // Assets
  EXPECT_EQ(r.left_tab, 1);
  EXPECT_FALSE(r.history);
  EXPECT_EQ(r.history_clears, 1);
  // The second click finds the window open and changes nothing, which shows that Variables does
  // not toggle.
  r.headless.click(28, 40 + 64 + 120 + 20, r.draw());  // Variables, twice
  r.headless.click(28, 40 + 64 + 120 + 20, r.draw());
  EXPECT_TRUE(r.variables);
  EXPECT_EQ(r.left_tab, 1);
  EXPECT_EQ(r.history_clears, 1);
  ASSERT_FALSE(r.tooltips.empty());
  EXPECT_EQ(r.tooltips.back(), "Variables");
}

TEST(LeftRail, TranslatedLabelsNameTheTabsAndTheirTooltips) {
  // The language applies beyond this fixture, so it is put back before the assertions: a failing
  // ASSERT returns at once and would leave German to later tests.
  parse_language_pref("de", std::nullopt);
  Rail r;
  r.headless.hover(28, 40 + 64 + 120 + 20, r.draw());
  r.headless.click(28, 40 + 64 + 120 + 20, r.draw());
  parse_language_pref("en", std::nullopt);
  ASSERT_FALSE(r.tooltips.empty());
  EXPECT_EQ(r.tooltips.back(), "Variablen");
  // The widget's id comes from the translated label, so this also shows that clicks work under the
  // German one.
  EXPECT_TRUE(r.variables);
}

}  // namespace
}  // namespace sketvane::ui
