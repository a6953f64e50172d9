// Screenshots of the toolbar's faces, an open flyout, the left rail and the
// actions palette, against the references in tests/data/ui.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"
#include "ui/toolbar/actions_palette.hpp"
#include "ui/toolbar/left_rail.hpp"
#include "ui/toolbar/palette_fixture_test_support.hpp"
#include "ui/toolbar/tools_toolbar.hpp"

namespace sketvane::ui {
namespace {

using testing::SceneWindow;

// Keeps the toolbar's state outside the draw callback, so repeated calls work on the same values
// and a test sets only what its scene needs.
struct ToolbarScene {
  ToolbarInputs in;
  int right_tab = 0, left_tab = 0;
  bool left_collapsed = false;
  std::optional<std::string> palette, open_flyout;

  void draw(const UiTokens& tokens) {
    ToolbarHooks hooks;
    // Commands go nowhere, since these scenes check pictures and not what a click does.
    hooks.run_command = [](std::string_view, const base::json::Value&) {};
    tools_toolbar(in, {right_tab, left_tab, left_collapsed, palette, open_flyout}, tokens, hooks);
  }
};

// The ASSERT needs a function returning void, and on failure leaves only this helper, not the
// calling test. The comparison gives nullopt for a match.
void expect_scene(int width, int height, bool dark, std::string_view name,
                  const std::function<void(int)>& draw, const testing::SceneInput& input = {}) {
  auto window = SceneWindow::open(width, height, dark);
  ASSERT_TRUE(window) << window.error();
  const testing::ScenePicture picture = (*window)->draw(draw, 3, input);
  EXPECT_EQ(testing::compare_with_reference(picture, name), std::nullopt);
}

// The Ellipse makes the shape button the selected one, and right tab 1 lights Prototype. The bar's
// top is at 300, so the 208-point flyout spans 84 to 292 and fits the canvas.
TEST(ToolbarScene, NormalBarWithTheShapeFlyoutOpen) {
  ToolbarScene s;
  s.in.tool = Tool::Ellipse;
  s.in.canvas_rect = {0, 0, 640, 360};
  s.open_flyout = "shape";
  s.right_tab = 1;
  expect_scene(640, 360, false, "toolbar_normal_flyout", [&](int) { s.draw(light_tokens()); });
}

// Move with the command key held has to light Bend. The dark flag and dark_tokens are passed
// separately and must agree.
TEST(ToolbarScene, VectorEditBarDarkWithATemporaryBend) {
  ToolbarScene s;
  s.in.vector_tool = VectorTool::Move;
  s.in.command_held = true;
  s.in.canvas_rect = {0, 0, 480, 90};
  expect_scene(480, 90, true, "toolbar_vector_edit_dark", [&](int) { s.draw(dark_tokens()); });
}

TEST(ToolbarScene, ViewOnlyAndShapeBuilderBars) {
  ToolbarScene view;
  view.in.block_reason = "View only: the link you joined with lets you see this file, not change it";
  // The Hand would give the normal bar; the block reason overrides it.
  view.in.tool = Tool::Hand;
  view.in.canvas_rect = {0, 0, 480, 90};
  expect_scene(480, 90, false, "toolbar_view_only", [&](int) { view.draw(light_tokens()); });

  ToolbarScene builder;
  builder.in.tool = Tool::ShapeBuilder;
  // A nonzero count is needed, or the hint would ask to select shapes instead of describing
  // removal.
  builder.in.preview_regions = 4;
  builder.in.shape_builder_mode = ShapeBuilderMode::Remove;
  builder.in.canvas_rect = {0, 0, 480, 90};
  expect_scene(480, 90, false, "toolbar_shape_builder", [&](int) { builder.draw(light_tokens()); });
}

TEST(ToolbarScene, LeftRailWithAssetsSelectedAndTheMenuOpen) {
  bool menu = true, collapsed = false, history = false, variables = false;
  int left_tab = 1;
  expect_scene(56, 260, false, "left_rail", [&](int) {
    // Position and size apply to the next Begin, so they come first; they match the rectangle
    // given to left_rail.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(56, 260));
    ImGui::Begin("rail", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    left_rail({0, 0, 56, 260}, {menu, left_tab, collapsed, history, variables}, light_tokens(), {});
    // ImGui requires End after every Begin, whatever Begin returned.
    ImGui::End();
  });
}

TEST(ToolbarScene, ActionsPaletteWithAQuery) {
  std::string search = "exp";
  std::optional<std::string> chosen;
  PaletteSources sources;
  sources.registry = testing::kPaletteCommands;
  sources.menu = testing::kPaletteMenu;
  // Only the export command reports a shortcut; the others take the path without one.
  sources.shortcut = [](std::string_view id) -> std::optional<std::string> {
    if (id == "file.export") return "Shift+Ctrl+E";
    return std::nullopt;
  };
  // The pointer rests on the third row.
  expect_scene(
      560, 320, false, "actions_palette",
      [&](int) {
        // The pointer's y below starts from this 12: with the offsets, two rows of 30 and half a
        // row it comes to 131.
        ImGui::SetNextWindowPos(ImVec2(12, 12));
        ImGui::Begin("palette", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        palette_body(search, palette_colours(light_tokens()), chosen, sources);
        ImGui::End();
      },
      [](ImGuiIO& io, int) { io.MousePos = ImVec2(200, 12 + 8 + 24 + 4 + 8 + 2 * 30 + 15); });
  // Hovering a row must not choose it.
  EXPECT_EQ(chosen, std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
