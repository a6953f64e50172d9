/*
 * Drives panel_edges through headless toolkit frames and checks the widths, preferences, cursor
 * and accent line that result. EdgeScene owns the state that panel_edges changes and works out the
 * edge positions again from the stored widths in each frame, so a drag in one frame moves the edge
 * in the next. The tests set the pointer in ImGuiIO first and then run a frame, since input counts
 * only once a frame starts.
 */
#include "ui/panel_edges.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::ToolkitFrames;

// A window laid out like the editor's: the region right of the rail and
// below the tab bar, both side panels, and a canvas button under all of it
// that must not get the pointer at an edge.
struct EdgeScene {
  Rect region{56, 40, 1200, 800};
  std::array<float, 2> widths{240, 240};
  std::array<float, 2> prefs{240, 240};
  bool main_window = true;
  bool dirty = false;
  // Latches: one frame with the canvas button active is enough to fail a case.
  bool canvas_active = false;
  ToolkitFrames frames;

  // Fitted to the region, so these can differ from the stored widths. A stored NAN passes through
  // here too.
  std::pair<float, float> drawn() const {
    return fit_panel_widths(region.max_x - region.min_x, true, widths[0], widths[1]);
  }
  float left_edge() const { return region.min_x + drawn().first; }
  float right_edge() const { return region.max_x - drawn().second; }

  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // The root window must not come to the front on a press, or it would cover the edges' own
    // windows.
    ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorScreenPos(ImVec2(region.min_x, region.min_y));
    ImGui::InvisibleButton("canvas", ImVec2(region.max_x - region.min_x, region.max_y - region.min_y));
    canvas_active = canvas_active || ImGui::IsItemActive();
    ImGui::End();
    // Taken before panel_edges runs: a width it changes moves the drawn edge one frame later.
    const auto [l, r] = drawn();
    const PanelEdge edges[] = {{"left", region.min_x + l, l, 1}, {"right", region.max_x - r, r, -1}};
    panel_edges(region, edges, widths, main_window, prefs, dirty);
  }
  void frame() {
    frames.frame([&] { draw(); });
  }
  // Presses at x, moves by dx and releases; one frame per step.
  void drag(float x, float dx) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, 300);
    // One frame with the pointer resting there lets the toolkit find what is hovered before the
    // press.
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MousePos = ImVec2(x + dx, 300);
    frame();
    // The pointer rests for a second frame: the edge has caught up with it, so the width must not
    // grow again.
    frame();
    io.MouseDown[0] = false;
    frame();
  }
};

// A new scene per case keeps drags from adding up. For the right panel the pull is reversed: 240
// with dx -30 gives 240 + 30 = 270.
TEST(PanelEdges, DragSetsTheWidthWithinItsLimits) {
  struct Case {
    const char* what;
    bool left;
    float dx;
    bool main_window;
    std::array<float, 2> start;
    std::array<float, 2> widths;
    std::array<float, 2> prefs;
  };
  const Case cases[] = {
      {"left edge outwards", true, 50, true, {240, 240}, {290, 240}, {290, 240}},
      {"right edge moves left: its panel grows", false, -30, true, {240, 240}, {240, 270}, {240, 270}},
      {"right edge moves right: its panel shrinks", false, 25, true, {240, 300}, {240, 275}, {240, 275}},
      {"left edge far right stops at 480", true, 2000, true, {240, 240}, {480, 240}, {480, 240}},
      {"left edge far left stops at 200", true, -2000, true, {240, 240}, {200, 240}, {200, 240}},
      {"right edge far left stops at 480", false, -2000, true, {240, 240}, {240, 480}, {240, 480}},
      {"an unusable other width becomes 240", true, 20, true, {240, NAN}, {260, 240}, {260, 240}},
      {"an extra window leaves the preference", true, 40, false, {240, 240}, {280, 240}, {240, 240}},
  };
  for (const Case& c : cases) {
    EdgeScene scene;
    scene.widths = c.start;
    scene.main_window = c.main_window;
    scene.drag(c.left ? scene.left_edge() : scene.right_edge(), c.dx);
    EXPECT_EQ(scene.widths, c.widths) << c.what;
    EXPECT_EQ(scene.prefs, c.prefs) << c.what;
    EXPECT_TRUE(scene.dirty) << c.what;
    EXPECT_FALSE(scene.canvas_active) << c.what << ": the edge takes the pointer";
  }
}

// The press lands 3 points off the edge, inside the grab radius of 4, and must leave 240 alone.
// Moving to +13 pulls by 13 - 3 = 10, giving 250; at +23 the edge has already moved 10, so 23 - 3
// - 10 adds another 10.
TEST(PanelEdges, GrabOffsetIsKeptSoPressingDoesNotJump) {
  EdgeScene scene;
  ImGuiIO& io = ImGui::GetIO();
  const float edge = scene.left_edge();
  io.MousePos = ImVec2(edge + 3, 300);
  scene.frame();
  io.MouseDown[0] = true;
  scene.frame();
  scene.frame();
  EXPECT_EQ(scene.widths[0], 240);
  EXPECT_FALSE(scene.dirty);
  io.MousePos = ImVec2(edge + 13, 300);
  scene.frame();
  EXPECT_EQ(scene.widths[0], 250);
  io.MousePos = ImVec2(edge + 23, 300);
  scene.frame();
  EXPECT_EQ(scene.widths[0], 260) << "measured from the moved edge";
  io.MouseDown[0] = false;
  scene.frame();
}

TEST(PanelEdges, HoverShowsTheResizeCursorAndTheAccentLine) {
  EdgeScene scene;
  ImGuiIO& io = ImGui::GetIO();
  auto line_vertices = [] {
    ImGuiWindow* window = ImGui::FindWindowByName("##panel_edge_right");
    // A window that does not exist yet gives -1, which the check below counts as no line.
    return window ? window->DrawList->VtxBuffer.Size : -1;
  };
  const float right = scene.right_edge();
  const Rgba accent = token_colour(light_tokens(), 14);
  struct Case {
    float x;
    bool on_edge;
  };
  // Positions on and off the edge alternate, so a cursor or line left over from the position
  // before would show.
  for (const Case c : {Case{right + kPanelEdgeGrabRadius - 1, true}, Case{right - 10, false},
                       Case{right - kPanelEdgeGrabRadius + 1, true}, Case{600, false}}) {
    io.MousePos = ImVec2(c.x, 300);
    scene.frame();
    scene.frame();
    EXPECT_EQ(ImGui::GetMouseCursor(), c.on_edge ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_Arrow) << c.x;
    EXPECT_EQ(line_vertices() > 0, c.on_edge) << c.x;
    if (c.on_edge) {
      ImGuiWindow* window = ImGui::FindWindowByName("##panel_edge_right");
      EXPECT_EQ(window->DrawList->VtxBuffer[0].col, accent);
    }
  }
  EXPECT_FALSE(scene.dirty);
  // Infinity is replaced by 240, not clamped to 480.
  EXPECT_EQ(clamp_panel_width(INFINITY, true), 240);
  EXPECT_EQ(clamp_panel_width(100, true), 200);
  EXPECT_EQ(clamp_panel_width(100, false), 240);
}

}  // namespace
}  // namespace sketvane::ui
