/*
 * Measures and paints text straight into the window's draw list and wraps a few widgets for the
 * dev mode blocks. Text painted this way takes no layout space by itself: hint_text and
 * dropdown_popup_row reserve theirs with a Dummy, while callers of the two paint functions must do
 * it themselves. Measuring and painting pick the face through the same helper, so a measured width
 * fits what is drawn.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::dev_mode {

namespace {

ImFont* face_of(const KitFont& font) { return face_for_size(font.font ? font.font : ImGui::GetFont(), font.size); }

}  // namespace

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  // Falls back to 1 so that callers don't get a zero or negative scale.
  return s > 0 ? s : 1.0f;
}

float text_width(std::string_view text, const KitFont& font) {
  return face_of(font)->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void hint_text(std::string_view text, Rgba colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // Kept at 1 or more, because the toolkit takes a wrap width of 0 to mean no wrapping.
  const float wrap = std::max(width - 2 * kSideInset, 1.0f);
  const KitFont font = ui_font(11.0f);
  ImFont* face = face_of(font);
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const float height = std::ceil(size.y) + 12.0f;
  ImGui::Dummy({width, height});
  ImGui::GetWindowDrawList()->AddText(face, font.size, {std::floor(at.x + kSideInset), std::floor(at.y + 6.0f)},
                                      colour, text.data(), text.data() + text.size(), wrap);
  A11yNode node;
  node.id = widget_id("dev_hint", text);
  node.role = A11yRole::Status;
  node.bounds = {at.x, at.y, at.x + width, at.y + height};
  node.label = std::string(text);
  a11y_publish(memory(), std::move(node));
}

void paint_text_left(ImDrawList* list, std::string_view text, const KitFont& font, Rgba colour, float x, float cy,
                     float clip_right) {
  if (text.empty() || clip_right <= x) return;
  ImFont* face = face_of(font);
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  // Reaches a full text height above and below the centre line, so the cut is felt only at the
  // sides.
  const ImVec4 clip(x, cy - size.y, clip_right, cy + size.y);
  list->AddText(face, font.size, {std::floor(x), std::floor(cy - size.y / 2)}, colour, text.data(),
                text.data() + text.size(), 0.0f, &clip);
}

void paint_text_right(ImDrawList* list, std::string_view text, const KitFont& font, Rgba colour, float right,
                      float cy, float clip_left) {
  if (text.empty() || right <= clip_left) return;
  ImFont* face = face_of(font);
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec4 clip(clip_left, cy - size.y, right, cy + size.y);
  // Text wider than its room loses its beginning: 120 points of text ending at 200 start at 80,
  // and with a left limit of 100 the first 20 are hidden.
  list->AddText(face, font.size, {std::floor(right - size.x), std::floor(cy - size.y / 2)}, colour, text.data(),
                text.data() + text.size(), 0.0f, &clip);
}

WidgetId item_id(std::string_view text, doc::NodeId layer, std::optional<std::uint64_t> index) {
  std::string key = std::to_string(layer);
  // The slash keeps layer 1 with index 23 apart from layer 12 with index 3, as 1/23 and 12/3.
  if (index) key += "/" + std::to_string(*index);
  return widget_id(text, key);
}

WidgetId item_id(std::string_view text, std::string_view key) { return widget_id(text, key); }

void dropdown_popup_row(float height, float margin, WidgetId id,
                        const std::function<ItemResponse(float width)>& field, const std::function<void()>& list) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // PushID takes an int, so the wider id goes in as two pieces, and both need their PopID below.
  ImGui::PushID(static_cast<int>(id & 0x7fffffff));
  ImGui::PushID(static_cast<int>(id >> 32));
  ImGui::SetCursorScreenPos({at.x + kSideInset, at.y + margin});
  const ItemResponse response = field(std::max(width - 2 * kSideInset, 0.0f));
  show_popup(popup_below(response), list);
  ImGui::PopID();
  ImGui::PopID();
  // Returns to the row's start so that the Dummy alone decides the space taken, whatever the field
  // did to the cursor.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({width, height});
}

bool small_icon_button(Icon icon, std::string_view hover_text) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({24.0f, 24.0f});
  // Derived from the innermost ID scope and the hover text, so two buttons with the same hover
  // text need different scopes.
  const WidgetId id = child_id(ImGui::GetCurrentWindow()->IDStack.back(), std::string("icon_button") +
                                                                                std::string(hover_text));
  return icon_button_at({at.x, at.y, at.x + 24.0f, at.y + 24.0f}, id, icon, hover_text);
}

void run_pending(EditorApp& app, std::optional<PendingCommand>& pending) {
  if (!pending) return;
  (void)run_command(app, pending->id, base::json::Value(std::move(pending->args)));
  // The arguments were moved out above, so the pick is spent and must not run again next frame.
  pending.reset();
}

}  // namespace sketvane::ui::dev_mode
