/*
 * Runs the hooks against a real `EditorApp` and a bare ImGui context, without a window or a frame.
 * It checks that commands, notices, colours and pointer events reach the application, and that
 * failures come back as text. Each test that makes a context drops the widget memory kept for it
 * before destroying it.
 */
#include "ui/canvas/canvas_editor_hooks.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/json/writer.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {
namespace {

TEST(CanvasEditorHooks, RenderWorkAsControlClientsReadIt) {
  EXPECT_EQ(base::json::to_string(render_work_to_value({RenderWorkKind::Reused, 0})), R"({"kind":"reused"})");
  // The pixel count appears for partial work alone; the other kinds carry just their name.
  EXPECT_EQ(base::json::to_string(render_work_to_value({RenderWorkKind::Partial, 1234})),
            R"({"kind":"partial","pixels":1234})");
  EXPECT_EQ(base::json::to_string(render_work_to_value({RenderWorkKind::Full, 0})), R"({"kind":"full"})");
}

TEST(CanvasEditorHooks, CommandsGoThroughTheRunnerAndFailuresReachTheNotice) {
  ImGuiContext* context = ImGui::CreateContext();
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  CanvasHooks hooks = editor_canvas_hooks(app, context);
  // The id names no command, so the run fails, and the hook itself returns nothing: the notice is
  // the one place where the failure shows.
  hooks.run_command("view.noSuchThing", base::json::Value(base::json::Object{}));
  ASSERT_TRUE(app.notice);
  EXPECT_NE(app.notice->text.find("view.noSuchThing"), std::string::npos) << app.notice->text;
  hooks.set_notice("from the canvas");
  EXPECT_EQ(app.notice->text, "from the canvas");
  // The page background through the screen conversion: opaque white stays.
  EXPECT_EQ(hooks.screen_color({1, 1, 1, 1}, doc::ColorProfile::Srgb), rgba(255, 255, 255));
  // The widget memory is looked up by context, so it is forgotten while the context still exists.
  forget_widget_memory(context);
  ImGui::DestroyContext(context);
}

// The canvas's pointer events reach the engine's tools: a click with the
// Rectangle tool draws one, and a tool's refusal comes back as the notice
// text.
TEST(CanvasEditorHooks, PointerEventsReachTheTools) {
  ImGuiContext* context = ImGui::CreateContext();
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  app.engine.tool = engine::Tool::Rectangle;
  CanvasHooks hooks = editor_canvas_hooks(app, context);
  ASSERT_TRUE(hooks.handle_pointer);
  // Each event lands on the same point, so a Down followed by an Up is a click and not a drag.
  auto at = [&](PointerKind kind) { return hooks.handle_pointer(PointerEvent{.x = 10, .y = 20, .kind = kind}); };
  EXPECT_EQ(at(PointerKind::Hover), std::nullopt);
  EXPECT_EQ(at(PointerKind::Down), std::nullopt);
  EXPECT_EQ(at(PointerKind::Up), std::nullopt);
  const engine::OpenDoc& tab = *app.engine.active_tab();
  ASSERT_EQ(tab.selection.size(), 1u);
  EXPECT_EQ(tab.document->node(tab.selection.front())->name, "Rectangle");
  app.engine.tool = engine::Tool::ShapeBuilder;
  EXPECT_EQ(at(PointerKind::Down), std::nullopt) << "a shape builder press over no region does nothing";
  EXPECT_EQ(at(PointerKind::Up), std::nullopt);
  app.engine.tool = engine::Tool::Rectangle;
  // With no tab left the engine refuses the press, and the hook hands back the error text instead
  // of an empty optional.
  app.engine.tabs.clear();
  EXPECT_EQ(at(PointerKind::Down), "no open document");
  forget_widget_memory(context);
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace sketvane::ui
