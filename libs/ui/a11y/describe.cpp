/*
 * Turns a widget's response into an accessibility node and, when the widget has focus, into the
 * spoken label. Toolkit items enter through last_item_response, while self-painted widgets can
 * fill an ItemResponse themselves; the describe functions then build the node with a11y_node_for
 * and hand it to a11y_publish. The tooltip and popup helpers do nothing without a toolkit context.
 * Nodes should be made inside the same disabled area as the widget, because the toolkit's current
 * item flags are read at that moment.
 */
#include "ui/a11y/describe.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/a11y/focus_imgui.hpp"
#include "ui/ui_motion.hpp"

namespace sketvane::ui {

namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

std::string_view trim_end(std::string_view s) {
  const auto last = s.find_last_not_of(kSpace);
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kSpace);
  // Needed before the substr below, which throws when given npos as its start.
  if (first == std::string_view::npos) return {};
  return trim_end(s.substr(first));
}

// An empty `toggled` makes a plain button; a toggle keeps the button role and differs by that
// member alone. With an empty label the spoken label is left as it was.
void publish_button(WidgetMemory& memory, const ItemResponse& response, LabelShortcut parts,
                    std::optional<bool> toggled) {
  if (response.has_focus && !parts.label.empty()) a11y_set_label(memory, parts.label);
  A11yNode node = a11y_node_for(response, A11yRole::Button, parts.label);
  if (parts.shortcut) node.shortcut = std::string(*parts.shortcut);
  node.toggled = toggled;
  a11y_publish(memory, std::move(node));
}

}  // namespace

A11yNode a11y_node_for(const ItemResponse& response, A11yRole role, std::string_view label) {
  A11yNode node;
  node.id = response.id;
  node.role = role;
  node.bounds = response.rect;
  node.label = std::string(label);
  // Inside a disabled area (`ImGui::BeginDisabled`) every widget is inert.
  node.disabled = !response.enabled ||
                  (ImGui::GetCurrentContext() && (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0);
  return node;
}

// The toolkit also moves its focus to whatever was clicked and to the first
// entry of a window that appears; that focus counts as keyboard focus only
// while keyboard navigation is in use.
bool keyboard_focus_shown(const ImGuiContext& g) {
  // Either sign is enough: the toolkit showing its navigation highlight, or the flag stored by
  // a11y_begin_frame.
  return !g.NavDisableHighlight || a11y_state(widget_memory(ImGui::GetCurrentContext())).keyboard_nav;
}

// Needs a current context and must directly follow the item, since the next submitted item
// replaces LastItemData. An item without an id is reported as unfocused.
ItemResponse last_item_response(bool clicked, bool senses_click) {
  if (senses_click) note_clickable_item();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiLastItemData& item = g.LastItemData;
  return {.id = item.ID,
          .rect = {item.Rect.Min.x, item.Rect.Min.y, item.Rect.Max.x, item.Rect.Max.y},
          .hovered = ImGui::IsItemHovered(),
          .clicked = clicked,
          .has_focus = item.ID != 0 && ImGui::IsItemFocused() && keyboard_focus_shown(g),
          .senses_click = senses_click,
          .drag_started = false,
          .enabled = (item.InFlags & ImGuiItemFlags_Disabled) == 0};
}

// "Undo  Ctrl+Z" splits at 4 into "Undo" and "Ctrl+Z"; a third space is trimmed off the shortcut.
// "Undo  " has nothing after the gap and comes back whole, trailing spaces included. The results
// are views into `text` and must not outlive it.
LabelShortcut split_label_shortcut(std::string_view text) {
  const auto split = text.find("  ");
  if (split == std::string_view::npos) return {text, std::nullopt};
  const std::string_view shortcut = trim(text.substr(split + 2));
  if (shortcut.empty()) return {text, std::nullopt};
  return {trim_end(text.substr(0, split)), shortcut};
}

void describe_button(WidgetMemory& memory, const ItemResponse& response, std::string_view text) {
  publish_button(memory, response, split_label_shortcut(text), std::nullopt);
}

void describe_toggle(WidgetMemory& memory, const ItemResponse& response, std::string_view text, bool toggled) {
  publish_button(memory, response, split_label_shortcut(text), toggled);
}

// The text is taken whole, so two spaces in a tab or row name do not start a shortcut.
void describe_selectable(WidgetMemory& memory, const ItemResponse& response, std::string_view text, bool selected) {
  A11yNode node = a11y_node_for(response, A11yRole::ListItem, text);
  node.selected = selected;
  a11y_publish(memory, std::move(node));
  if (response.has_focus) a11y_set_label(memory, text);
}

void describe_combo(WidgetMemory& memory, const ItemResponse& response, std::string_view label, std::string_view value,
                    bool expanded) {
  if (response.has_focus) {
    if (!label.empty()) {
      a11y_set_label(memory, label);
    } else if (!value.empty()) {
      // A combo without a label is spoken by its value, say "Normal", though its node's label
      // stays empty.
      a11y_set_label(memory, value);
    }
  }
  A11yNode node = a11y_node_for(response, A11yRole::ComboBox, label);
  node.value = std::string(value);
  node.expanded = expanded;
  a11y_publish(memory, std::move(node));
}

// The returned reference is the argument itself, so a temporary response must not be kept through
// it.
const ItemResponse& hover_text_with_shortcut(WidgetMemory& memory, const ItemResponse& response,
                                             std::string_view text) {
  if (response.senses_click) describe_button(memory, response, text);
  if (response.hovered) show_tooltip(text);
  return response;
}

// tooltip_due decides from the text and this context's widget memory whether to show it now;
// show_tooltip_now skips that question.
void show_tooltip(std::string_view text) {
  if (!ImGui::GetCurrentContext() || !tooltip_due(widget_memory(ImGui::GetCurrentContext()), text)) return;
  show_tooltip_now(text);
}

void show_tooltip_now(std::string_view text) {
  if (!ImGui::GetCurrentContext()) return;
  ImGui::BeginTooltip();
  // The explicit end matters because a string_view need not be null-terminated, and unformatted
  // output prints percent signs as they are.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

WidgetId popup_id_of(WidgetId widget) { return child_id(widget, "popup"); }

bool is_popup_open(const ItemResponse& response) {
  if (!ImGui::GetCurrentContext()) return false;
  // The flag searches the whole popup stack; without it only the current level would be tested.
  return ImGui::IsPopupOpen(static_cast<ImGuiID>(popup_id_of(response.id)), ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace sketvane::ui
