// Handles and measurements as people see them on the canvas: a gradient's
// ends and stops, an auto-layout frame's padding and gap bands, and
// measured distances with their labels.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/overlays/canvas_painter.hpp"
#include "ui/overlays/edit_handles.hpp"
#include "ui/overlays/measure_overlay.hpp"
#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;

// Draws the shapes the painter adds over the canvas grey of a 400 × 260 scene.
void expect_scene(testing::OverlayScene& scene, std::string_view name,
                  const std::function<void(ShapeList&)>& paint) {
  auto window = testing::SceneWindow::open(400, 260);
  ASSERT_TRUE(window) << window.error();
  // The canvas matches the window opened above, 400 by 260, so scene points and picture points
  // share one range.
  scene.ctx.canvas = {0, 0, 400, 260};
  const testing::ScenePicture picture = (*window)->draw([&](int) {
    // The scene is held by reference, so the paint callback sees this measure too. Without one,
    // spacing_label falls back to 6 points per character and the pill would take another width.
    scene.ctx.measure = toolkit_text_measure();
    ShapeList shapes;
    paint(shapes);
    shapes.draw(ImGui::GetForegroundDrawList());
  });
  const auto problem = testing::compare_with_reference(picture, name);
  // The comparison yields a value only when something differs, and that value is the failure
  // message.
  EXPECT_FALSE(problem) << *problem;
}

TEST(EditHandlesScene, GradientEndsAndStops) {
  testing::OverlayScene s;
  const NodeId rect = s.t.add(NodeType::Rectangle, 1, 60, 60, 280, 140);
  doc::Gradient g;
  // Any kind but Linear also draws the width point, with a dashed line to it from the start.
  g.kind = doc::GradientKind::Radial;
  // Unit coordinates of the 280 × 140 rectangle at (60, 60): the start lands at (60 + 0.2 * 280,
  // 60 + 0.5 * 140) = (116, 130), the end at (284, 130) and the width point at (116, 74).
  g.from = {0.2, 0.5};
  g.to = {0.8, 0.5};
  g.width = {0.2, 0.1};
  g.stops = {{0, {0.05f, 0.6f, 1, 1}}, {0.5f, {1, 0.8f, 0.1f, 1}}, {1, {0.95f, 0.28f, 0.13f, 1}}};
  doc::Paint paint;
  paint.kind = g;
  s.t.edit(rect).fills.mut().assign({paint});
  s.open();
  s.tab().selection = {rect};
  HandleTargets targets;
  targets.picker_paint = PaintEditRef{rect, true, 0};
  expect_scene(s, "edit_handles_gradient", [&](ShapeList& out) {
    paint_selection(s.ctx, out);
    // No stop index is passed, so the default 0 puts the accent ring on the stop at the start.
    paint_edit_handles(s.ctx, out, targets, std::nullopt);
  });
}

TEST(EditHandlesScene, PaddingAndGapBands) {
  testing::OverlayScene s;
  const NodeId row = s.t.add(NodeType::Frame, 1, 40, 50, 320, 140, "Row");
  doc::AutoLayout layout;
  // The children fill the row exactly: 24 + 3 * 80 + 2 * 16 + 24 = 320 across and 24 + 92 + 24 =
  // 140 down.
  layout.padding = {24, 24, 24, 24};
  layout.gap = 16;
  s.t.edit(row).layout = layout;
  s.t.add(NodeType::Rectangle, row, 24, 24, 80, 92);
  s.t.add(NodeType::Rectangle, row, 120, 24, 80, 92);
  s.t.add(NodeType::Rectangle, row, 216, 24, 80, 92);
  s.open();
  s.tab().selection = {row};
  // The left band spans x 40 to 64. Only this band draws, labelled 24, since the gaps start
  // further right, at x 144 and 240.
  s.ctx.pointer = Vec2{50, 120};  // over the left padding
  expect_scene(s, "edit_handles_layout", [&](ShapeList& out) {
    paint_selection(s.ctx, out);
    paint_edit_handles(s.ctx, out, HandleTargets{}, std::nullopt);
  });
}

TEST(EditHandlesScene, MeasuredDistances) {
  testing::OverlayScene s;
  const NodeId a = s.t.add(NodeType::Rectangle, 1, 40, 60, 100, 80);
  s.t.add(NodeType::Rectangle, 1, 240, 120, 100, 80);
  s.open();
  s.tab().selection = {a};
  s.ctx.overlay.measure_box = engine::Quad{240, 120, 340, 200};
  // The label texts are fixed here and agree with the boxes: 240 - 140 = 100 across, 120 - 100 =
  // 20 and 200 - 140 = 60 down.
  s.ctx.overlay.guides = {{140, 100, 240, 100, std::string("100"), false},
                          {290, 120, 290, 100, std::string("20"), true},
                          {90, 140, 90, 200, std::string("60"), true}};
  expect_scene(s, "measure_overlay", [&](ShapeList& out) {
    // The selection is painted first because the rect it may return is an input to
    // measure_overlay.
    const auto label = paint_selection(s.ctx, out);
    std::vector<Rect> taken;
    if (label) taken.push_back(*label);
    measure_overlay(s.ctx, out, taken);
  });
}

}  // namespace
}  // namespace sketvane::ui
