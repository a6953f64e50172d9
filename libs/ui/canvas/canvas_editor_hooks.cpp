#include "ui/canvas/canvas_editor_hooks.hpp"

#include <imgui.h>

#include "engine/cmd/pointer_tools.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_canvas.hpp"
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
  // The prototype connections take the pointer before any tool: a press on
  // a connection handle or a curve, and every frame of a drag.
  h.proto_canvas_connections = [&app, context](bool canvas_hovered) {
    const ImGuiIO& io = ImGui::GetIO();
    ConnectionPointer in{.pointer = {},
                         .over_canvas = canvas_hovered,
                         .primary_down = io.MouseDown[0],
                         .primary_pressed = io.MouseClicked[0],
                         .primary_released = io.MouseReleased[0]};
    if (ImGui::IsMousePosValid(&io.MousePos)) in.pointer = Vec2{io.MousePos.x, io.MousePos.y};
    const ConnectionOutcome r = proto_canvas_connections(app, widget_memory(context), in);
    return CanvasHooks::OverlayPointer{.taken = r.taken,
                                       .cursor = r.crosshair ? std::optional<CursorCode>(StandardCursor::Crosshair)
                                                             : std::nullopt};
  };
  // Called when the pointer is off the canvas and no press holds it: the
  // vector-edit hover and every other hover of the tools end with it, so
  // that nothing stays lit once the pointer has left the canvas or the
  // window.
  h.clear_vector_hover = [&app] { engine::pointer_away(app.engine); };
  h.handle_pointer = [&app](const PointerEvent& e) -> std::optional<std::string> {
    if (auto done = engine::handle_pointer(app.engine, e); !done) return done.error().to_string();
    return std::nullopt;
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
