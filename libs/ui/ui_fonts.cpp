#include "ui/ui_fonts.hpp"

#include <imgui.h>

#include "text/builtin_fonts.hpp"

namespace sketvane::ui {

void install_ui_fonts() {
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2713, 0x2713, 0};
  ImGuiIO& io = ImGui::GetIO();
  auto fonts = text::builtin_fonts();
  if (fonts.empty()) return;
  ImFontConfig config;
  // The data is compiled into the program and outlives the atlas.
  config.FontDataOwnedByAtlas = false;
  config.OversampleH = 2;
  config.OversampleV = 1;
  io.Fonts->Clear();
  io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(fonts[0].data.data()), static_cast<int>(fonts[0].data.size()),
                                 13.0f, &config, kRanges);
  for (const auto& face : fonts) {
    if (face.family == fonts[0].family && face.style == "SemiBold") {
      io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(face.data.data()), static_cast<int>(face.data.size()),
                                     13.0f, &config, kRanges);
      break;
    }
  }
}

ImFont* semibold_font() {
  ImGuiIO& io = ImGui::GetIO();
  return io.Fonts->Fonts.Size > 1 ? io.Fonts->Fonts[1] : ImGui::GetFont();
}

}  // namespace sketvane::ui
