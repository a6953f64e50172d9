/*
 * Draws menu entries with ImGui and reports whether each was clicked in this frame. The plain,
 * checked and picture entries share one path: the entry is measured, placed in the layout, tested
 * for input and painted, and the result is then described to the accessibility layer unless its
 * rectangle has no height. Shortcut texts come from the widget memory of the current ImGui
 * context, so replacements must be stored there before the entries that should use them are drawn.
 */
#include "ui/widgets/menu_item.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>

#include "engine/core/shortcut_table.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

namespace {

constexpr float kLabelSize = 11.5f;
constexpr float kShortcutSize = 11.0f;
constexpr float kInset = 8.0f;
constexpr Rgba kHighlight = hex(0x0D99FF);
constexpr Rgba kHighlightText = hex(0xFFFFFF);

WidgetId shortcut_texts_id() { return widget_id("sketvane_shortcut_texts"); }

// What drawing an entry hands on to its description. Without a shortcut the text stays empty and
// the parse flag false.
struct DrawnItem {
  ItemResponse response;
  std::string shortcut_shown;
  bool shortcut_parses = false;
};

// The unlimited width and zero wrap width measure the text as one unwrapped line.
float text_width(float size, std::string_view text) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Entries have no id of their own: the label together with the entry's
// place in the layout tells one from another, and stays put from frame to
// frame.
ImGuiID entry_id(std::string_view label, ImVec2 at) {
  // Passing both ends lets the label be a view without a terminator. Two entries with the same
  // label still differ, because the position is hashed on top.
  const ImGuiID seed = ImGui::GetID(label.data(), label.data() + label.size());
  return ImHashData(&at, sizeof at, seed);
}

void paint_text(ImDrawList* list, float size, ImVec2 at, Rgba colour, std::string_view text) {
  // An empty view may hold a null pointer, and ImGui takes a null end to mean that it should look
  // for the terminator itself.
  if (text.empty()) return;
  list->AddText(face_for_size(ImGui::GetFont(), size), size, at, colour, text.data(),
                text.data() + text.size());
}

DrawnItem draw_entry(WidgetMemory& memory, std::string_view label, std::string_view shortcut,
                     float picture_room = 0, const MenuPicture* picture = nullptr) {
  const ShortcutTexts texts = memory.get<ShortcutTexts>(shortcut_texts_id()).value_or(ShortcutTexts{});
  DrawnItem out;
  if (!shortcut.empty()) {
    // Each function falls back separately, so a context may replace the display text and keep the
    // default parsing, or the reverse.
    out.shortcut_shown = texts.key_label ? texts.key_label(shortcut) : platform_key_label(shortcut);
    out.shortcut_parses = texts.parses ? texts.parses(shortcut) : engine::parse_shortcut(shortcut).has_value();
  }
  const float label_w = text_width(kLabelSize, label);
  const float shortcut_w = out.shortcut_shown.empty() ? 0.0f : text_width(kShortcutSize, out.shortcut_shown);
  const float width =
      picture ? picture_menu_item_width(label_w, picture_room, ImGui::GetContentRegionAvail().x)
              : menu_item_width(label_w, shortcut_w, !out.shortcut_shown.empty(), ImGui::GetContentRegionAvail().x);

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Read before ItemSize, which moves the cursor on to the next entry.
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + width, pos.y + kMenuItemHeight});
  const ImGuiID id = entry_id(label, pos);
  ImGui::ItemSize(bb.GetSize());
  // A press held over several frames must still find the entry active.
  ImGui::KeepAliveID(id);
  // A clipped entry has already taken its room in the layout, so scrolling still works, but it is
  // neither painted nor tested for input. Its response carries the id alone.
  if (!ImGui::ItemAdd(bb, id)) {
    out.response.id = id;
    return out;
  }
  bool hovered = false, held = false;
  const bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  note_focusable_item();
  out.response = last_item_response(clicked);
  out.response.hovered = hovered;

  const bool lit = hovered || out.response.has_focus;
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* list = window->DrawList;
  if (lit) list->AddRectFilled(bb.Min, bb.Max, kHighlight, 5.0f);
  // Both texts are centred by their font size: in an entry from y = 0 to 26 the middle is 13, so
  // the label starts at 7.25 and the shortcut at 7.5.
  const float mid = (bb.Min.y + bb.Max.y) / 2;
  paint_text(list, kLabelSize, {bb.Min.x + kInset, mid - kLabelSize / 2}, lit ? kHighlightText : tokens.text, label);
  paint_text(list, kShortcutSize, {bb.Max.x - kInset - shortcut_w, mid - kShortcutSize / 2},
             lit ? kHighlightText : tokens.text_secondary, out.shortcut_shown);
  // Painted after the highlight, which would otherwise cover it. The second test skips an empty
  // function, since calling one throws.
  if (picture && *picture) (*picture)(*list, Rect{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y}, lit ? kHighlightText : tokens.text);
  return out;
}

void describe_entry(WidgetMemory& memory, const DrawnItem& item, A11yRole role, std::string_view label,
                    std::optional<bool> toggled) {
  if (item.response.has_focus && !label.empty()) a11y_set_label(memory, label);
  A11yNode node = a11y_node_for(item.response, role, label);
  if (item.shortcut_parses) {
    // Only text that parses as a shortcut is published as one; other text goes into the
    // description, so it is not lost.
    node.shortcut = item.shortcut_shown;
  } else if (!item.shortcut_shown.empty()) {
    node.description = item.shortcut_shown;
  }
  // Empty for entries that cannot be checked, which keeps them distinct from an unchecked one.
  node.toggled = toggled;
  a11y_publish(memory, std::move(node));
  if (item.response.has_focus) a11y_set_focus(memory, item.response.id);
}

}  // namespace

void set_shortcut_texts(WidgetMemory& memory, ShortcutTexts texts) { memory.store(shortcut_texts_id(), std::move(texts)); }

float menu_item_width(float label_width, float shortcut_width, bool has_shortcut, float available) {
  // Only the needed width is rounded up. A label of 50 without a shortcut needs 66; with 120.5
  // available the result is 120.5, unrounded.
  const float needed = label_width + kInset + (has_shortcut ? shortcut_width + kInset + 24.0f : kInset);
  return std::max(available, std::ceil(needed));
}

// No inset is added at the right, so the room must include any margin the picture wants: a label
// of 50 with room 40 needs 98.
float picture_menu_item_width(float label_width, float picture_room, float available) {
  return std::max(available, std::ceil(label_width + kInset + picture_room));
}

bool preview_menu_item(std::string_view label, float picture_room, const MenuPicture& picture) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const DrawnItem item = draw_entry(memory, label, {}, picture_room, &picture);
  // An entry that was clipped away has no height here and is not described.
  if (item.response.rect.max_y > item.response.rect.min_y) describe_entry(memory, item, A11yRole::MenuItem, label, {});
  return item.response.clicked;
}

bool menu_item(std::string_view label, std::string_view shortcut) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const DrawnItem item = draw_entry(memory, label, shortcut);
  if (item.response.rect.max_y > item.response.rect.min_y) describe_entry(memory, item, A11yRole::MenuItem, label, {});
  return item.response.clicked;
}

std::string check_item_text(bool checked, std::string_view label) {
  std::string text(checked ? kCheckMark : kUncheckedIndent);
  text.append(label);
  return text;
}

bool check_menu_item(bool checked, std::string_view label, std::string_view shortcut) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // The mark is part of the drawn text only. The description below gets the bare label and the
  // state separately, so the mark is not part of the published name.
  const DrawnItem item = draw_entry(memory, check_item_text(checked, label), shortcut);
  if (item.response.rect.max_y > item.response.rect.min_y)
    describe_entry(memory, item, A11yRole::CheckMenuItem, label, checked);
  return item.response.clicked;
}

}  // namespace sketvane::ui
