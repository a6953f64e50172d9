#include "ui/canvas/canvas_editor_hooks.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/json/writer.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {
namespace {

TEST(CanvasEditorHooks, RenderWorkAsControlClientsReadIt) {
  EXPECT_EQ(base::json::to_string(render_work_to_value({RenderWorkKind::Reused, 0})), R"({"kind":"reused"})");
  EXPECT_EQ(base::json::to_string(render_work_to_value({RenderWorkKind::Partial, 1234})),
            R"({"kind":"partial","pixels":1234})");
  EXPECT_EQ(base::json::to_string(render_work_to_value({RenderWorkKind::Full, 0})), R"({"kind":"full"})");
}

TEST(CanvasEditorHooks, CommandsGoThroughTheRunnerAndFailuresReachTheNotice) {
  ImGuiContext* context = ImGui::CreateContext();
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  CanvasHooks hooks = editor_canvas_hooks(app, context);
  hooks.run_command("view.noSuchThing", base::json::Value(base::json::Object{}));
  ASSERT_TRUE(app.notice);
  EXPECT_NE(app.notice->text.find("view.noSuchThing"), std::string::npos) << app.notice->text;
  hooks.set_notice("from the canvas");
  EXPECT_EQ(app.notice->text, "from the canvas");
  // The page background through the screen conversion: opaque white stays.
  EXPECT_EQ(hooks.screen_color({1, 1, 1, 1}, doc::ColorProfile::Srgb), rgba(255, 255, 255));
  forget_widget_memory(context);
  ImGui::DestroyContext(context);
}

// Until the tools take canvas input, a drag says so once as it starts; a
// click or hovering says nothing.
TEST(CanvasEditorHooks, ADragWithAToolWithoutCanvasInputSaysSo) {
  ImGuiContext* context = ImGui::CreateContext();
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  app.engine.tool = engine::Tool::Rectangle;
  CanvasHooks hooks = editor_canvas_hooks(app, context);
  ASSERT_TRUE(hooks.handle_pointer);
  auto at = [&](PointerKind kind) { return hooks.handle_pointer(PointerEvent{.kind = kind}); };
  EXPECT_EQ(at(PointerKind::Hover), std::nullopt);
  EXPECT_EQ(at(PointerKind::Down), std::nullopt);
  EXPECT_EQ(at(PointerKind::Up), std::nullopt);
  EXPECT_EQ(at(PointerKind::Move), std::nullopt) << "a click is not a drag";
  EXPECT_EQ(at(PointerKind::Down), std::nullopt);
  EXPECT_EQ(at(PointerKind::Move), "Canvas input for Rectangle isn't available yet");
  EXPECT_EQ(at(PointerKind::Move), std::nullopt) << "said once per drag";
  EXPECT_EQ(at(PointerKind::Up), std::nullopt);
  forget_widget_memory(context);
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace sketvane::ui
