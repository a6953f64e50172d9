/*
 * Paints the panel background and lays sample widgets over it at fixed offsets from the cursor
 * position read on entry, so no sample shifts another. The flows, device preset and interaction
 * shown are local values built again on every call, not read from a document. Widgets that fill
 * the width they are given run inside `column`, whose child window sets that width.
 */
#include "ui/prototype/proto_gallery.hpp"

#include <imgui.h>

#include <functional>
#include <iterator>

#include "doc/prototype/device_preset.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_animation.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/prototype/proto_trigger.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// The child window gives `body` its own cursor, clip and content width. EndChild has to run
// whatever BeginChild returned, so its result is not looked at.
void column(const char* id, float width, const std::function<void()>& body) {
  ImGui::BeginChild(id, {width, kProtoGalleryHeight}, false, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  body();
  ImGui::EndChild();
}

}  // namespace

void draw_proto_gallery(EditorApp& app) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(origin, {origin.x + kProtoGalleryWidth, origin.y + kProtoGalleryHeight},
                                            ui_tokens(widget_memory(ImGui::GetCurrentContext())).bg_panel);
  const doc::Flow plain{.name = "Flow 1", .start = 2, .description = ""};
  const doc::Flow described{.name = "Checkout from the cart to the receipt", .start = 3,
                            .description = "From the cart to the receipt"};
  // The icon buttons, the first of them under the pointer in the scene.
  const Icon icons[] = {Icon::Play, Icon::Preview, Icon::Minus, Icon::Plus, Icon::Swap};
  for (std::size_t i = 0; i < std::size(icons); ++i) {
    // Boxes of 24 points with gaps of 8: the first spans x 16 to 40 and the fifth starts at 144,
    // relative to the origin.
    const float x = origin.x + 16.0f + 32.0f * static_cast<float>(i);
    (void)proto_icon_button(widget_id("gallery_icon", i), {x, origin.y + 8.0f, x + 24.0f, origin.y + 32.0f}, icons[i],
                            "Icon");
  }
  ImGui::SetCursorScreenPos({origin.x, origin.y + 40.0f});
  column("wide", 300.0f, [&] {
    flow_row(app, plain);
    flow_row(app, described);
    flow_description(32.0f, described.start, described.description, app);
  });
  ImGui::SetCursorScreenPos({origin.x + 316.0f, origin.y + 40.0f});
  column("narrow", 120.0f, [&] {
    flow_row(app, plain);
    flow_row(app, described);
  });
  // The colour row of a device.
  doc::PrototypeSettings settings;
  settings.device = "iPhone 16";
  const doc::DevicePreset preset = doc::device_preset(settings).value();
  ImGui::SetCursorScreenPos({origin.x + 16.0f, origin.y + 150.0f});
  // Passes a pointer into `preset.colors`, so the preset needs at least three colours and must
  // outlive the call.
  column("colours", 280.0f, [&] { device_color_row(32.0f, &preset.colors[2], preset.colors, app); });
  // A recorded key with the controller list's field, and an easing that
  // overshoots in its preview, part way through its first pass.
  ImGui::SetCursorScreenPos({origin.x, origin.y + 240.0f});
  column("keys", 280.0f, [&] { key_trigger_row(32.0f, app, 0, 0, "Ctrl+Shift+K"); });
  ImGui::SetCursorScreenPos({origin.x + 280.0f, origin.y + 240.0f});
  doc::Interaction back;
  back.easing = doc::Easing{doc::Easing::EaseOutBack{}};
  back.duration_ms = 300;
  column("curve", 280.0f, [&] { curve_preview(app, 0, 0, back); });
}

}  // namespace sketvane::ui
