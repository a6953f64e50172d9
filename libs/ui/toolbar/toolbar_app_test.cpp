// The toolbar and the rail wired to an editor application: clicks reach its
// UI state, and a failing command becomes its notice.

#include <gtest/gtest.h>

#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/toolbar/toolbar_app.hpp"

namespace sketvane::ui {
namespace {

TEST(ToolbarApp, ButtonsWriteTheWindowsUiState) {
  testing::ToolkitFrames frames;
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  app.canvas_rect = {0, 0, 1200, 800};
  app.ui.left_collapsed = true;
  std::optional<std::string> open_flyout;
  auto draw = [&] { tools_toolbar(app, open_flyout); };
  frames.click(664, 764, draw);  // Actions
  EXPECT_EQ(app.ui.palette, "");
  frames.click(628, 764, draw);  // Resources
  EXPECT_EQ(app.ui.left_tab, 1);
  EXPECT_FALSE(app.ui.left_collapsed);
  frames.click(485, 764, draw);  // the shape flyout's handle
  EXPECT_EQ(open_flyout, "shape");

  // The rail at the window's left edge.
  auto rail = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(56, 800));
    ImGui::Begin("rail", nullptr, ImGuiWindowFlags_NoDecoration);
    left_rail(app, {0, 40, 56, 800});
    ImGui::End();
  };
  frames.click(28, 64, rail);
  EXPECT_TRUE(app.ui.main_menu_open);
  frames.click(28, 40 + 64 + 120 + 20, rail);
  EXPECT_TRUE(app.ui.variables_window.has_value());
}

// The bar paints its buttons itself; each is in the accessibility tree as
// a button with its label as the tooltip shows it, its shortcut, its bounds
// on the bar and whether it is on, and pressing it there does what its
// node says.
TEST(ToolbarApp, ButtonsAreInTheAccessibilityTree) {
  testing::ToolkitFrames frames;
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  app.canvas_rect = {0, 0, 1200, 800};
  std::optional<std::string> open_flyout;
  auto draw = [&] {
    a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
    tools_toolbar(app, open_flyout);
  };
  const auto node = [](std::string_view label) -> std::optional<A11yNode> {
    std::optional<A11yNode> found;
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.label != label) continue;
      EXPECT_FALSE(found.has_value()) << "one node for " << label;
      found = n;
    }
    return found;
  };
  const auto toggled = [&](std::string_view label) {
    const std::optional<A11yNode> n = node(label);
    return n ? n->toggled : std::nullopt;
  };
  frames.frame(draw);
  struct Case {
    std::string_view label;
    std::optional<std::string> shortcut;
    std::optional<bool> on;  // none: a plain button
  };
  const Case cases[] = {
      {"Move", "V", true},
      {"Frame", "F", false},
      {"Rectangle", "R", false},
      {"Pen", "P", false},
      {"Text", "T", false},
      {"Comment", "C", false},
      {"Shape tools", std::nullopt, false},  // the flyout's handle: on while open
      {"Resources", "Shift+I", std::nullopt},
      {"Draw", std::nullopt, false},
      {"Design", std::nullopt, true},
      {"Prototype", std::nullopt, false},
      {"Inspect", std::nullopt, false},
  };
  for (const Case& k : cases) {
    const std::optional<A11yNode> n = node(k.label);
    ASSERT_TRUE(n.has_value()) << k.label;
    EXPECT_EQ(n->role, A11yRole::Button) << k.label;
    EXPECT_EQ(n->shortcut, k.shortcut) << k.label;
    EXPECT_EQ(n->toggled, k.on) << k.label;
    EXPECT_FALSE(n->disabled) << k.label;
    // On the bar, 12 to 60 points above the canvas's bottom edge.
    EXPECT_GE(n->bounds.min_y, 740.0f) << k.label;
    EXPECT_LE(n->bounds.max_y, 788.0f) << k.label;
    EXPECT_GT(n->bounds.max_x - n->bounds.min_x, 8.0f) << k.label;
  }
  ASSERT_TRUE(node("Help and resources").has_value());

  // Pressing the nodes' centres.
  const auto press = [&](std::string_view label) {
    const std::optional<A11yNode> n = node(label);
    ASSERT_TRUE(n.has_value()) << label;
    frames.click((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw);
    frames.frame(draw);
  };
  press("Inspect");
  EXPECT_EQ(app.ui.right_tab, 2);
  EXPECT_EQ(toggled("Inspect"), true);
  EXPECT_EQ(toggled("Design"), false);
  press("Rectangle");
  EXPECT_EQ(app.engine.tool, engine::Tool::Rectangle);
  EXPECT_EQ(toggled("Rectangle"), true);
  EXPECT_EQ(toggled("Move"), false);
  press("Shape tools");
  EXPECT_EQ(open_flyout, "shape");
  EXPECT_EQ(toggled("Shape tools"), true);
}

}  // namespace
}  // namespace sketvane::ui
