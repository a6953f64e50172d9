#pragma once

// A toolkit context with no window behind it, for benchmarks of the
// interface's frames: draw lists are built but never sent to a GPU.

#include <imgui.h>

#include "ui/ui_fonts.hpp"

namespace sketvane::bench {

struct HeadlessToolkit {
  ImGuiContext* context = nullptr;
  // `ui_fonts`: the editor's interface fonts; else the toolkit's built-in
  // font, for frames that draw no text of their own.
  HeadlessToolkit(float width, float height, bool ui_fonts) {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    // As the editor's OpenGL renderer does: a draw list may pass 65536
    // vertices (outlines of many selected layers do), its commands then
    // starting at a vertex offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    if (ui_fonts) ui::install_ui_fonts();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessToolkit() { ImGui::DestroyContext(context); }
  HeadlessToolkit(const HeadlessToolkit&) = delete;
  HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;
};

}  // namespace sketvane::bench
