#pragma once

// The small drawing helpers the plugin windows share: wrapped text in a
// size and colour, vertical space, and an accessibility node for a text or
// a row that is not a control of its own.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/a11y/a11y_state.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::plugin_text {

// Text wrapped within `width` points, or the available width when 0.
inline void label(std::string_view text, Rgba colour, float size, ImFont* font = nullptr, float width = 0.0f) {
  const ScopedTextSize scoped(size, font);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + (width > 0.0f ? width : ImGui::GetContentRegionAvail().x));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

inline void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// Tells the accessibility tree about the last item.
inline void describe_last_item(A11yRole role, std::string_view id, std::string label,
                               std::optional<std::string> description = std::nullopt) {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  A11yNode node;
  node.id = widget_id("plugins_window", id);
  node.role = role;
  node.bounds = Rect{min.x, min.y, max.x, max.y};
  node.label = std::move(label);
  node.description = std::move(description);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

// A small secondary-colour line that the accessibility tree reads as a
// status text.
inline void status_line(std::string_view id, std::string_view text, const UiTokens& tokens) {
  label(text, tokens.text_secondary, 11.0f);
  describe_last_item(A11yRole::Status, id, std::string(text));
}

}  // namespace sketvane::ui::plugin_text
