#pragma once

// A toolkit context without a window for the kit's tests: frames are drawn
// into one borderless area over an 800 × 600 display, with the pointer,
// buttons, keys and typed characters the test sets before each frame.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string_view>

#include "ui/a11y/a11y_state.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::testing {

class KitFrames {
 public:
  KitFrames() {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    store_tokens(widget_memory(context_), light_tokens());
  }
  ~KitFrames() {
    forget_widget_memory(context_);
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  KitFrames(const KitFrames&) = delete;
  KitFrames& operator=(const KitFrames&) = delete;

  ImGuiIO& io() { return ImGui::GetIO(); }
  WidgetMemory& memory() { return widget_memory(context_); }

  // One frame with `body` drawn at (10, 10) of the area. Keys and typed
  // characters set for the frame are released after it.
  void frame(const std::function<void()>& body) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
    ImGui::Begin("kit", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    body();
    ImGui::End();
    ImGui::Render();
    for (bool& down : io.KeysDown) down = false;
    io.KeyShift = io.KeyAlt = io.KeyCtrl = false;
  }
  void frames(int n, const std::function<void()>& body) {
    for (int i = 0; i < n; ++i) frame(body);
  }

  void move_to(float x, float y) { io().MousePos = ImVec2(x, y); }
  // The pointer comes to (x, y), presses in the next frame and releases in
  // the one after.
  void click(float x, float y, const std::function<void()>& body) {
    move_to(x, y);
    frame(body);
    io().MouseDown[0] = true;
    frame(body);
    io().MouseDown[0] = false;
    frame(body);
  }
  // Clicks a field at (x, y) and draws until its text box has the keyboard.
  void start_typing(float x, float y, const std::function<void()>& body) {
    click(x, y, body);
    frames(2, body);
  }
  void press_key(ImGuiKey key, const std::function<void()>& body, bool shift = false) {
    io().KeysDown[key] = true;
    io().KeyShift = shift;
    frame(body);
  }
  void type(std::string_view text, const std::function<void()>& body) {
    io().AddInputCharactersUTF8(std::string(text).c_str());
    frame(body);
  }

 private:
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
};

// The bounds of the first node of the last frame with the role and label.
inline std::optional<Rect> a11y_rect(const WidgetMemory& memory, A11yRole role, std::string_view label) {
  for (const A11yNode& n : a11y_nodes(memory))
    if (n.role == role && n.label == label) return n.bounds;
  return std::nullopt;
}

// Gives keyboard focus to the widget with this id (call inside a frame,
// before the widget is drawn).
inline void focus_widget(WidgetId id) {
  ImGui::SetFocusID(static_cast<ImGuiID>(id), ImGui::GetCurrentWindow());
}

}  // namespace sketvane::ui::testing
