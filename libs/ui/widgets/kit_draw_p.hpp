#pragma once

// Drawing helpers shared by the widget kit's own files: text at a size and
// anchor, rectangles in the kit's terms, and the toolkit's item
// registration. Not for use outside libs/ui/widgets.

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/ui_motion.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui::kit {

inline constexpr float kRowHeight = 24.0f;
inline constexpr float kTextSize = 11.0f;
inline constexpr float kRadius = 5.0f;
inline constexpr Rgba kWhite = hex(0xFFFFFF);
inline constexpr Rgba kHighlight = hex(0x0D99FF);

inline ImVec2 v2(float x, float y) { return ImVec2(x, y); }
inline ImVec2 min_of(const Rect& r) { return ImVec2(r.min_x, r.min_y); }
inline ImVec2 max_of(const Rect& r) { return ImVec2(r.max_x, r.max_y); }
inline ImRect im_rect(const Rect& r) { return ImRect(r.min_x, r.min_y, r.max_x, r.max_y); }
inline Rect rect_of(const ImRect& r) { return {r.Min.x, r.Min.y, r.Max.x, r.Max.y}; }
inline Rect shrink(const Rect& r, float d) { return {r.min_x + d, r.min_y + d, r.max_x - d, r.max_y - d}; }
inline float centre_y(const Rect& r) { return (r.min_y + r.max_y) * 0.5f; }
inline float centre_x(const Rect& r) { return (r.min_x + r.max_x) * 0.5f; }
inline Rect square_at(float cx, float cy, float side) {
  return {cx - side * 0.5f, cy - side * 0.5f, cx + side * 0.5f, cy + side * 0.5f};
}
inline ImGuiID im_id(WidgetId id) { return static_cast<ImGuiID>(id); }

// The id of a part of the current region: the region's id hashed with a
// salt, a key text and an index.
inline ImGuiID region_part_id(std::string_view salt, std::string_view key, std::uint64_t index) {
  ImGuiID seed = ImGui::GetCurrentWindow()->IDStack.back();
  // Hashed as bytes: an empty text hashes to its seed.
  seed = ImHashData(salt.data(), salt.size(), seed);
  seed = ImHashData(key.data(), key.size(), seed);
  const ImGuiID id = ImHashData(&index, sizeof index, seed);
  return id == 0 ? 1 : id;
}
inline ImGuiID region_part_id(std::string_view salt, std::uint64_t index) {
  return region_part_id(salt, {}, index);
}

// The kit's widgets by what they are to assistive technology. The shared
// role list has no entries for these yet; until it does they are published
// as buttons, with their toggled state or value.
enum class KitRole : std::uint8_t { CheckBox, RadioButton, SpinButton, TextInput };
inline A11yRole a11y_role(KitRole) { return A11yRole::Button; }

// The toolkit's button behaviour on a registered rectangle. The id is kept
// alive first: registration alone does not, and a press held for more
// than a frame would otherwise be dropped.
inline bool behave(const ImRect& bb, ImGuiID id, bool* hovered, bool* held, ImGuiButtonFlags flags = 0) {
  ImGui::KeepAliveID(id);
  return ImGui::ButtonBehavior(bb, id, hovered, held, flags);
}

// An accessibility node with the fields every kit widget sets; callers add
// the value or state they have.
// Inside a disabled area (`ImGui::BeginDisabled`) the widget is inert and
// described as disabled.
inline bool in_disabled_area() {
  return ImGui::GetCurrentContext() && (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
}

inline A11yNode kit_node(WidgetId id, A11yRole role, const Rect& bounds, std::string label) {
  A11yNode node;
  node.id = id;
  node.role = role;
  node.bounds = bounds;
  node.label = std::move(label);
  node.disabled = in_disabled_area();
  return node;
}

inline WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

inline ImVec2 text_size(std::string_view text, float size = kTextSize, ImFont* font = nullptr) {
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

enum class Anchor { LeftCentre, Centre, LeftBottom };

inline void draw_text(ImDrawList* dl, float x, float y, Anchor anchor, Rgba colour, std::string_view text,
                      float size = kTextSize, ImFont* font = nullptr, const ImVec4* clip = nullptr) {
  font = face_for_size(font, size);
  const ImVec2 s = text_size(text, size, font);
  ImVec2 at(x, y);
  switch (anchor) {
    case Anchor::LeftCentre:
      at.y -= s.y * 0.5f;
      break;
    case Anchor::Centre:
      at.x -= s.x * 0.5f;
      at.y -= s.y * 0.5f;
      break;
    case Anchor::LeftBottom:
      at.y -= s.y;
      break;
  }
  at.x = IM_FLOOR(at.x + 0.5f);
  at.y = IM_FLOOR(at.y + 0.5f);
  dl->AddText(font, size, at, colour, text.data(), text.data() + text.size(), 0.0f, clip);
}

inline void fill(ImDrawList* dl, const Rect& r, Rgba colour, float radius = kRadius) {
  dl->AddRectFilled(min_of(r), max_of(r), colour, radius);
}
// A 1-point outline drawn inside the rectangle's edge.
inline void outline(ImDrawList* dl, const Rect& r, Rgba colour, float radius = kRadius) {
  dl->AddRect(v2(r.min_x + 0.5f, r.min_y + 0.5f), v2(r.max_x - 0.5f, r.max_y - 0.5f), colour, radius, 0,
              1.0f);
}

// Takes a rectangle of the given size at the layout cursor.
inline Rect allocate(float width, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect bb(at, v2(at.x + width, at.y + height));
  ImGui::ItemSize(bb);
  return rect_of(bb);
}

// The layout cursor as it stood, for widgets that place a toolkit widget
// of their own inside a rectangle they already allocated.
class LayoutMark {
 public:
  LayoutMark() : dc_(ImGui::GetCurrentWindow()->DC) {
    cursor_ = dc_.CursorPos;
    prev_line_ = dc_.CursorPosPrevLine;
    curr_size_ = dc_.CurrLineSize;
    prev_size_ = dc_.PrevLineSize;
    curr_base_ = dc_.CurrLineTextBaseOffset;
    prev_base_ = dc_.PrevLineTextBaseOffset;
  }
  void restore() const {
    dc_.CursorPos = cursor_;
    dc_.CursorPosPrevLine = prev_line_;
    dc_.CurrLineSize = curr_size_;
    dc_.PrevLineSize = prev_size_;
    dc_.CurrLineTextBaseOffset = curr_base_;
    dc_.PrevLineTextBaseOffset = prev_base_;
  }

 private:
  ImGuiWindowTempData& dc_;
  ImVec2 cursor_, prev_line_, curr_size_, prev_size_;
  float curr_base_ = 0, prev_base_ = 0;
};

// Every channel (alpha included) × 0.4, rounded: a control at 40 % strength.
inline Rgba dimmed(Rgba c) {
  auto ch = [&](int shift) { return static_cast<std::uint8_t>(((c >> shift) & 0xFF) * 0.4f + 0.5f); };
  return rgba(ch(0), ch(8), ch(16), ch(24));
}

// The look of a text box inside a field that draws its own frame: no
// frame, no border, the field's text colour, `pad_y` above and below.
class FramelessBoxStyle {
 public:
  FramelessBoxStyle(Rgba text, float pad_y) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v2(0.0f, pad_y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
    ImGui::PushStyleColor(ImGuiCol_Text, text);
  }
  ~FramelessBoxStyle() {
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
  }
  FramelessBoxStyle(const FramelessBoxStyle&) = delete;
  FramelessBoxStyle& operator=(const FramelessBoxStyle&) = delete;
};

// The toolkit's text size for the widgets that go through its own text
// boxes: the current face's family baked for `size` while the guard lives.
using ScopedFontSize = ScopedTextSize;

// Called in each frame the item is hovered; shows after the tooltip delay.
inline void tooltip(std::string_view text) {
  if (!tooltip_due(memory(), text)) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

inline bool key_pressed(ImGuiKey key, bool repeat = true) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}
inline bool enter_pressed() {
  return key_pressed(ImGuiKey_Enter, false) || key_pressed(ImGuiKey_KeyPadEnter, false);
}
inline bool escape_pressed() { return key_pressed(ImGuiKey_Escape, false); }

}  // namespace sketvane::ui::kit
