// The canvas overlays as people see them: a selected layer with its
// handles and size, frame names, and rulers with a hovered guide.

#include <gtest/gtest.h>
#include <imgui.h>

#include "doc/tree/document_test_fixture.hpp"
#include "ui/overlays/canvas_painter.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;

TEST(CanvasOverlayScene, SelectionFrameNamesAndGuides) {
  doc::testing::TestDoc t;
  const NodeId card = t.add(NodeType::Frame, 1, 40, 60, 220, 160, "Card");
  const NodeId button = t.add(NodeType::Rectangle, card, 20, 100, 120, 40, "Button");
  t.add(NodeType::Section, 1, 300, 60, 150, 120, "Section");
  t.add(NodeType::Ellipse, 1, 320, 200, 60, 60, "Dot");
  t.doc.get_node_mut(1)->as<doc::kinds::Page>()->guides = {{true, 300.0}, {false, 250.0}};
  engine::Engine engine = engine::Engine::from_document(t.doc);
  engine::OpenDoc& tab = *engine.active_tab();
  tab.page = t.page;
  tab.view.zoom = 1;
  tab.view.view_width = 480;
  tab.view.view_height = 320;
  tab.view.center_x = 240 - 20;
  tab.view.center_y = 160 - 20;
  tab.view.rulers = true;
  tab.view.pixel_grid = false;
  tab.selection = {button};

  auto window = testing::SceneWindow::open(480, 320);
  ASSERT_TRUE(window) << window.error();
  CanvasContext ctx;
  ctx.engine = &engine;
  ctx.canvas = {0, 0, 480, 320};
  ctx.hovered_layer = t.add(NodeType::Rectangle, 1, 0, 0, 0, 0);  // missing in the engine's copy: no outline
  ctx.pointer = Vec2{320, 150};  // over the vertical guide at page x 300
  const testing::ScenePicture picture = (*window)->draw([&](int) {
    ctx.measure = toolkit_text_measure();
    ShapeList shapes;
    canvas_view(ctx, shapes);
    shapes.draw(ImGui::GetForegroundDrawList());
  });
  const auto problem = testing::compare_with_reference(picture, "canvas_overlays");
  EXPECT_FALSE(problem) << *problem;
}

}  // namespace
}  // namespace sketvane::ui
