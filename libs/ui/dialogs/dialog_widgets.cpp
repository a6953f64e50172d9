#include "ui/dialogs/dialog_widgets_p.hpp"

#include <imgui.h>

namespace sketvane::ui::dialog {

namespace {

class FontSize {
 public:
  explicit FontSize(float size) : font_(ImGui::GetFont()), old_(font_->Scale) {
    font_->Scale = size / font_->FontSize;
    ImGui::PushFont(font_);
  }
  ~FontSize() {
    font_->Scale = old_;
    ImGui::PopFont();
  }
  FontSize(const FontSize&) = delete;
  FontSize& operator=(const FontSize&) = delete;

 private:
  ImFont* font_;
  float old_;
};

}  // namespace

void wrapped_label(std::string_view text, Rgba colour, float size) {
  const FontSize font(size);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void plain_label(std::string_view text, Rgba colour, float size) {
  const FontSize font(size);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

void body_width(float width) { ImGui::Dummy(ImVec2(width, 0.0f)); }

}  // namespace sketvane::ui::dialog
