/*
 * Wraps ImGui's text and spacing calls for the dialog bodies, with each label undoing its own
 * style changes.
 */
#include "ui/dialogs/dialog_widgets_p.hpp"

#include <imgui.h>

#include "ui/text_faces.hpp"

namespace sketvane::ui::dialog {

using FontSize = ScopedTextSize;

void wrapped_label(std::string_view text, Rgba colour, float size) {
  const FontSize font(size);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // The wrap position is an x in window coordinates, not a width, so the cursor's x is added to
  // the width that remains.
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
