// The toolbar driven frame by frame with synthetic input, without a window:
// clicks, flyouts, faces and what each runs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tree/tree.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/engine.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/toolbar/tools_toolbar.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The canvas fills the 1200 × 800 test display, so the normal bar spans
// x 348–852 and y 740–788 (centre line 764).
constexpr float kCy = 764;
constexpr float kShapeHandle = 485, kFrameHandle = 439, kShapeButton = 464;

struct Harness {
  testing::ToolkitFrames headless;
  ToolbarInputs in;
  int right_tab = 0, left_tab = 0;
  bool left_collapsed = true;
  std::optional<std::string> palette, open_flyout;
  std::vector<std::pair<std::string, json::Value>> commands;
  int canvas_focus_requests = 0;
  ToolbarFocus focus;

  Harness() {
    in.canvas_rect = {0, 0, 1200, 800};
    // A new context may reuse an old one's address and with it its memory.
    for (const ToolGroup& g : tool_groups())
      widget_memory(ImGui::GetCurrentContext()).remove<int>(widget_id("tb_last", g.id));
  }
  std::function<void()> draw() {
    return [this] {
      ToolbarHooks hooks;
      hooks.run_command = [this](std::string_view id, const json::Value& args) {
        commands.emplace_back(std::string(id), args);
        // The engine takes the tool at once, as "tool.set" does.
        if (id == "tool.set")
          for (int t = 0; t < 18; ++t)
            if (engine::tool_name(static_cast<Tool>(t)) == args.find("tool")->as_string())
              in.tool = static_cast<Tool>(t);
      };
      hooks.focus_canvas = [this] { ++canvas_focus_requests; };
      focus = tools_toolbar(in, {right_tab, left_tab, left_collapsed, palette, open_flyout}, light_tokens(),
                            hooks);
    };
  }
  void click(float x, float y) { headless.click(x, y, draw()); }
  std::vector<std::string> ran() const {
    std::vector<std::string> out;
    for (const auto& [id, args] : commands) {
      std::string text = id;
      if (const json::Value* t = args.find("tool")) text += " " + std::string(t->as_string());
      if (const json::Value* m = args.find("mode")) text += " " + std::string(m->as_string());
      out.push_back(text);
    }
    return out;
  }
};

using Ran = std::vector<std::string>;

TEST(ToolsToolbar, ChoosingInAFlyoutRemembersTheToolForTheGroupButton) {
  Harness h;
  h.click(kShapeHandle, kCy);
  ASSERT_EQ(h.open_flyout, "shape");
  EXPECT_NE(h.focus.flyout_handle, 0u);
  EXPECT_NE(h.focus.flyout_area, 0u);
  // Shape flyout rows start at y 532, 32 apart: Ellipse is the fourth.
  h.click(500, 644);
  EXPECT_EQ(h.ran(), (Ran{"tool.set ellipse"}));
  EXPECT_EQ(h.open_flyout, std::nullopt);
  EXPECT_EQ(h.in.tool, Tool::Ellipse);
  // Switched to Move by a shortcut: the shape button still shows Ellipse,
  // and clicking it picks Ellipse again.
  h.in.tool = Tool::Move;
  h.commands.clear();
  h.click(kShapeButton, kCy);
  EXPECT_EQ(h.ran(), (Ran{"tool.set ellipse"}));
}

TEST(ToolsToolbar, HandlesReplaceAndCloseFlyoutsEscapeClosesCanvasClicksDoNot) {
  Harness h;
  h.click(kShapeHandle, kCy);
  h.click(kFrameHandle, kCy);
  EXPECT_EQ(h.open_flyout, "frame");
  h.click(kFrameHandle, kCy);
  EXPECT_EQ(h.open_flyout, std::nullopt);

  h.click(kShapeHandle, kCy);
  h.click(200, 200);           // the canvas
  h.click(kShapeButton, kCy);  // the group's own button only sets the tool
  EXPECT_EQ(h.open_flyout, "shape");
  h.headless.key(ImGuiKey_Escape, h.draw());
  EXPECT_EQ(h.open_flyout, std::nullopt);
  EXPECT_EQ(h.ran(), (Ran{"tool.set rectangle"}));
}

TEST(ToolsToolbar, FlyoutIsKeptButHiddenWhileAnotherFaceShows) {
  Harness h;
  h.click(kShapeHandle, kCy);
  h.in.vector_tool = VectorTool::Move;
  h.headless.frame(h.draw());
  EXPECT_EQ(h.focus.flyout_area, 0u);
  EXPECT_EQ(h.open_flyout, "shape");
  h.in.vector_tool.reset();
  h.headless.frame(h.draw());
  EXPECT_NE(h.focus.flyout_area, 0u);
}

TEST(ToolsToolbar, EnterOnTheFocusedRectangleButtonPlacesAndJumpsToTheCanvas) {
  for (Tool tool : {Tool::Rectangle, Tool::Pen}) {
    Harness h;
    h.in.tool = tool;
    h.headless.frame(h.draw());
    const unsigned button = h.focus.current_tool_button;
    ASSERT_NE(button, 0u);
    // Keyboard focus on the button and Enter pressed in the same frame.
    ImGui::GetIO().KeysDown[ImGuiKey_Enter] = true;
    h.headless.frame([&] {
      ImGui::GetCurrentContext()->NavId = button;
      h.draw()();
    });
    if (tool == Tool::Rectangle) {
      EXPECT_EQ(h.ran(), (Ran{"tool.place"}));
      EXPECT_EQ(h.canvas_focus_requests, 1);
    } else {
      EXPECT_EQ(h.ran(), (Ran{"tool.set pen"}));
      EXPECT_EQ(h.canvas_focus_requests, 0);
    }
  }
}

TEST(ToolsToolbar, ModeSwitchResourcesAndActions) {
  Harness h;
  h.in.tool = Tool::Pencil;
  h.right_tab = 2;
  h.click(779, kCy);  // Prototype
  EXPECT_EQ(h.right_tab, 1);
  h.click(745, kCy);  // Design: the Pencil gives way to Move
  EXPECT_EQ(h.right_tab, 0);
  h.click(711, kCy);  // Draw
  h.click(813, kCy);  // Inspect
  EXPECT_EQ(h.right_tab, 2);
  EXPECT_EQ(h.ran(), (Ran{"tool.set move", "tool.set pencil"}));

  h.click(628, kCy);
  EXPECT_EQ(h.left_tab, 1);
  EXPECT_FALSE(h.left_collapsed);
  EXPECT_EQ(h.palette, std::nullopt);
  h.click(664, kCy);
  EXPECT_EQ(h.palette, "");
}

TEST(ToolsToolbar, ViewOnlyBarKeepsOnlyMoveAndHand) {
  Harness h;
  h.in.block_reason = std::string(kPublishingReason);
  h.in.tool = Tool::Rectangle;
  h.headless.frame(h.draw());
  EXPECT_EQ(h.ran(), (Ran{"tool.set move"}));
  h.commands.clear();
  h.in.tool = Tool::Hand;
  h.headless.frame(h.draw());
  h.headless.frame(h.draw());
  EXPECT_TRUE(h.commands.empty());
  // The short bar: no flyouts and no help button.
  ASSERT_TRUE(h.focus.toolbar_rect);
  EXPECT_LT(h.focus.toolbar_rect->max_x - h.focus.toolbar_rect->min_x, kNormalBarWidth);
  h.click(1168, 768);
  EXPECT_TRUE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
}

TEST(ToolsToolbar, HelpButtonOpensTheHelpMenuWhichRunsItsCommands) {
  Harness h;
  // 32 points in from the canvas's bottom-right corner.
  h.click(1168, 768);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_EQ(g.OpenPopupStack.size(), 1u);
  h.headless.frame(h.draw());
  const ImGuiWindow* menu = g.OpenPopupStack[0].Window;
  ASSERT_NE(menu, nullptr);
  // The first entry sits at the top of the menu.
  h.click(menu->Pos.x + 30, menu->Pos.y + g.Style.WindowPadding.y + 6);
  EXPECT_EQ(h.ran(), (Ran{"help.gettingStarted"}));
  EXPECT_TRUE(g.OpenPopupStack.empty());
}

TEST(ToolsToolbar, DoneEndsVectorEditOrLeavesTheShapeBuilder) {
  Harness h;
  h.in.vector_tool = VectorTool::Move;
  // Vector bar: 372 wide from x 414; eight tools of 36, then Done at +12.
  const float done_x = 414 + 8 + 8 * 36 + 12 + 28;
  h.click(done_x, kCy);
  h.click(414 + 8 + 36 * 4 + 16, kCy);  // Lasso
  EXPECT_EQ(h.ran(), (Ran{"vector.edit.end", "vector.edit.tool lasso"}));
  EXPECT_EQ(h.in.tool, Tool::Move);

  h.commands.clear();
  h.in.vector_tool.reset();
  h.in.tool = Tool::ShapeBuilder;
  h.headless.frame(h.draw());
  const Rect bar = *h.focus.toolbar_rect;
  h.click(bar.min_x + 8 + 36 + 16, kCy);  // Remove
  h.click(bar.max_x - 8 - 28, kCy);       // Done is the last 56 points but 8
  EXPECT_EQ(h.ran(), (Ran{"shapeBuilder.mode remove", "tool.set move"}));
}

TEST(ToolsToolbar, DrawsNothingBeforeTheCanvasIsLaidOut) {
  const float inf = std::numeric_limits<float>::infinity();
  for (Rect canvas : {Rect{inf, inf, -inf, -inf}, Rect{0, 0, 0, 0}, Rect{0, 0, NAN, 100}}) {
    Harness h;
    h.in.canvas_rect = canvas;
    h.in.block_reason = std::string(kPublishingReason);
    h.in.tool = Tool::Text;
    h.headless.frame(h.draw());
    EXPECT_FALSE(h.focus.toolbar_rect);
    EXPECT_TRUE(h.commands.empty());
  }
}

TEST(ToolsToolbar, InputsFromTheEngine) {
  engine::Engine engine = engine::Engine::from_document(doc::Document("Plan"));
  engine.tool = Tool::Star;
  ToolbarInputs in = toolbar_inputs(engine, {0, 0, 10, 10}, true);
  EXPECT_EQ(choose_face(in), ToolbarFace::Normal);
  EXPECT_TRUE(in.command_held);
  engine.live.sessions[1] = engine::LiveSession{
      .id = 1, .kind = engine::LiveKind::Guest, .edit_tab = engine.tabs[0].id, .view_only = true};
  in = toolbar_inputs(engine, {0, 0, 10, 10}, false);
  EXPECT_EQ(in.block_reason, "View only: the link you joined with lets you see this file, not change it");
  // No tab: the normal bar.
  EXPECT_EQ(choose_face(toolbar_inputs(engine::Engine{}, {}, false)), ToolbarFace::Normal);
}

TEST(ToolsToolbar, ShapeBuilderInputsFollowTheModeAndTheCachedRegions) {
  doc::Document d("Plan");
  const doc::NodeId a =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "A", 0, 0, 10, 10).value();
  engine::Engine engine = engine::Engine::from_document(std::move(d));
  ToolbarInputs in = toolbar_inputs(engine, {}, false);
  EXPECT_EQ(in.shape_builder_mode, ShapeBuilderMode::Merge);
  EXPECT_FALSE(in.preview_regions) << "no regions worked out yet";
  engine::set_selection(engine, {a});
  engine.shape_builder_mode = true;
  engine::reset_tool_state(engine, Tool::ShapeBuilder);
  in = toolbar_inputs(engine, {}, false);
  EXPECT_EQ(in.shape_builder_mode, ShapeBuilderMode::Remove);
  EXPECT_EQ(in.preview_regions, 1u);
}

}  // namespace
}  // namespace sketvane::ui
