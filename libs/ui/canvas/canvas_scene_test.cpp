// The canvas in a real window: a small document drawn by the render worker
// into the canvas texture, with the rotate cursor painted at the pointer.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <future>

#include "doc/tree/tree.hpp"
#include "ui/canvas/canvas_panel.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

doc::Paint solid(float r, float g, float b) {
  doc::Paint p;
  p.kind = doc::SolidPaint{{r, g, b, 1}};
  return p;
}

// A white frame holding a red square, a blue circle and a green bar.
doc::Document small_document() {
  doc::Document d("Canvas scene");
  const doc::NodeId frame =
      *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame", 0, 0, 240, 160);
  (*d.node_mut(frame))->fills = {solid(1, 1, 1)};
  struct Shape {
    doc::NodeType type;
    double x, y, w, h;
    doc::Paint paint;
  };
  const Shape shapes[] = {{doc::NodeType::Rectangle, 20, 20, 60, 60, solid(0.95f, 0.28f, 0.13f)},
                          {doc::NodeType::Ellipse, 110, 30, 80, 80, solid(0.05f, 0.6f, 1)},
                          {doc::NodeType::Rectangle, 20, 120, 200, 20, solid(0.1f, 0.75f, 0.4f)}};
  for (const Shape& s : shapes) {
    const doc::NodeId id =
        *doc::insert_new_node(d, frame, doc::NodeKind::of_type(s.type), "Shape", s.x, s.y, s.w, s.h);
    (*d.node_mut(id))->fills = {s.paint};
    (*d.node_mut(id))->strokes = {};
  }
  d.take_changed();
  return d;
}

struct CanvasScene {
  engine::Engine engine = engine::Engine::from_document(small_document());
  CanvasState state;
  CanvasA11yRecord a11y;
  GlCanvasTextures textures;
  CanvasHooks hooks;

  // Draws three frames of the canvas filling the window; `before` runs at
  // the start of each frame.
  testing::ScenePicture draw(testing::SceneWindow& window, RenderWorkerHandle& worker,
                             const std::function<void(int)>& before, const testing::SceneInput& input) {
    return window.draw(
        [&](int frame) {
          before(frame);
          ImGui::SetNextWindowPos(ImVec2(0, 0));
          ImGui::SetNextWindowSize(ImVec2(320, 240));
          ImGui::Begin("##canvas_scene", nullptr,
                       ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
          CanvasPanelContext cx{engine, state, worker, textures, a11y, hooks, std::nullopt, {}};
          canvas_panel(cx, {0, 0, 320, 240});
          ImGui::End();
        },
        3, input);
  }
};

TEST(CanvasScene, SmallDocumentWithRotateCursor) {
  auto window = testing::SceneWindow::open(320, 240);
  ASSERT_TRUE(window) << window.error();

  CanvasScene scene_state;
  // The worker tells the test when its picture is ready, so the frame that
  // takes it is known and the scene draws the same on every run.
  std::promise<void> rendered;
  std::future<void> ready = rendered.get_future();
  CanvasRenderer scene = make_scene_renderer();
  RenderWorkerHandle worker = start_render_worker({[&, scene](const RenderRequest& r) {
                                                     auto result = scene(r);
                                                     rendered.set_value();
                                                     return result;
                                                   },
                                                   {}});
  scene_state.hooks.engine_cursor = [] { return engine::Cursor{engine::Cursor::Rotate{45}}; };
  testing::ScenePicture picture = scene_state.draw(
      **window, worker,
      [&](int frame) {
        if (frame == 1) ready.wait();
      },
      [](ImGuiIO& io, int) { io.MousePos = ImVec2(250, 200); });
  const CanvasState& state = scene_state.state;
  ASSERT_TRUE(state.picture.received);
  EXPECT_EQ(state.picture.work.kind, RenderWorkKind::Full);
  ASSERT_TRUE(state.cursor_code);
  EXPECT_EQ(*state.cursor_code, CursorCode(CustomCursor{.kind = CustomCursor::Rotate, .angle = 45}));
  // Rasterising differs a little between drivers at shape edges only.
  EXPECT_EQ(testing::compare_with_reference(picture, "canvas_small_document", 8, 0.01), std::nullopt);
}

TEST(CanvasScene, OldPictureStretchedUntilTheNewOneArrives) {
  auto window = testing::SceneWindow::open(320, 240);
  ASSERT_TRUE(window) << window.error();
  CanvasScene scene_state;
  // The first picture is delivered; every later render is held until the
  // scene is drawn, as a slow render would be.
  std::promise<void> rendered, release;
  std::future<void> ready = rendered.get_future();
  std::shared_future<void> gate = release.get_future().share();
  CanvasRenderer scene = make_scene_renderer();
  int renders = 0;
  RenderWorkerHandle worker = start_render_worker({[&, scene](const RenderRequest& r) {
                                                     if (++renders > 1) gate.wait();
                                                     auto result = scene(r);
                                                     if (renders == 1) rendered.set_value();
                                                     return result;
                                                   },
                                                   {}});
  engine::ViewState& view = scene_state.engine.tabs[0].view;
  testing::ScenePicture picture = scene_state.draw(
      **window, worker,
      [&](int frame) {
        if (frame == 1) ready.wait();
        // After the first picture arrived: zoom in twice about the page
        // point under the canvas centre.
        if (frame == 2) view_zoom_about(view, view.zoom * 2, view.center_x, view.center_y);
      },
      [](ImGuiIO& io, int) { io.MousePos = ImVec2(-1, -1); });
  release.set_value();
  // Still the first picture, drawn at twice its size about the centre.
  EXPECT_EQ(scene_state.state.picture.scale, view.zoom / 2);
  EXPECT_EQ(testing::compare_with_reference(picture, "canvas_stretched_picture", 8, 0.01), std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
