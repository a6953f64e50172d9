#pragma once

// A toolkit context without a window, for tests that drive widgets with
// synthetic pointer and key input and look at what they did. Frames are
// numbered; the toolkit acts on a click in the frame of the release.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include "ui/a11y/a11y_state.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::testing {

// Opens the undecorated window a panel test draws in, at the screen's
// corner, with the light theme's tokens and a new accessibility frame, as
// the editor's frame starts. Close it with ImGui::End().
inline void begin_panel_window(const char* name, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  store_tokens(memory, light_tokens());
  a11y_begin_frame(memory, false);
}

class ToolkitFrames {
 public:
  explicit ToolkitFrames(float width = 1200, float height = 800) {
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~ToolkitFrames() {
    forget_widget_memory(context_);
    ImGui::DestroyContext(context_);
  }
  ToolkitFrames(const ToolkitFrames&) = delete;
  ToolkitFrames& operator=(const ToolkitFrames&) = delete;

  // One frame: input as left by the setters, then `draw`.
  void frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    // A key press lasts one frame.
    for (bool& down : io.KeysDown) down = false;
  }
  // Moves the pointer there, presses and releases: three frames, the
  // click lands in the last.
  void click(float x, float y, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    frame(draw);
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
  }
  void hover(float x, float y, const std::function<void()>& draw) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
    frame(draw);
    frame(draw);
  }
  // A press of the key in the next frame.
  void key(ImGuiKey key, const std::function<void()>& draw) {
    ImGui::GetIO().KeysDown[key] = true;
    frame(draw);
  }

 private:
  ImGuiContext* context_ = nullptr;
};

}  // namespace sketvane::ui::testing
