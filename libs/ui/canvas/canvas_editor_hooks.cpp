#include "ui/canvas/canvas_editor_hooks.hpp"

#include "engine/support/labels.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/ui_requests.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui {

namespace json = base::json;

CanvasHooks editor_canvas_hooks(EditorApp& app, ImGuiContext* context) {
  CanvasHooks h;
  h.run_command = [&app](std::string_view id, const json::Value& args) { (void)run_command(app, id, args); };
  h.set_notice = [&app](std::string text) { app.set_notice(std::move(text)); };
  h.handle_ui_requests = [&app] { handle_ui_requests(app); };
  // The screen conversion follows the active document's profile.
  h.screen_color = [context](const doc::Color& colour, doc::ColorProfile profile) {
    set_screen_conversion(context, profile);
    return to_screen_color(context, colour);
  };
  h.a11y = editor_canvas_a11y_services(widget_memory(context), app.engine);
  h.engine_cursor = [&app] { return app.engine.overlay.cursor; };
  // The tools' canvas input is not built yet: a drag on the canvas says so
  // once, as it starts, instead of doing nothing.
  h.handle_pointer = [&app, context](const PointerEvent& e) -> std::optional<std::string> {
    WidgetMemory& memory = widget_memory(context);
    const WidgetId pressed = widget_id("sketvane_tool_press");
    if (e.kind == PointerKind::Down) memory.store(pressed, true);
    if (e.kind == PointerKind::Up || e.kind == PointerKind::Double) memory.remove<bool>(pressed);
    if (e.kind != PointerKind::Move || !memory.get<bool>(pressed).value_or(false)) return std::nullopt;
    memory.remove<bool>(pressed);
    return tr_fill("Canvas input for {tool} isn't available yet",
                   {{"tool", std::string(tr(engine::tool_label(app.engine.tool)))}});
  };
  return h;
}

json::Value render_work_to_value(const RenderWork& work) {
  switch (work.kind) {
    case RenderWorkKind::Reused:
      return json::Value(json::Object{{"kind", json::Value("reused")}});
    case RenderWorkKind::Partial:
      return json::Value(
          json::Object{{"kind", json::Value("partial")}, {"pixels", json::Value(work.pixels)}});
    case RenderWorkKind::Full:
      break;
  }
  return json::Value(json::Object{{"kind", json::Value("full")}});
}

}  // namespace sketvane::ui
