/*
 * Draws the dropdown rows and popup menus of the prototype editor and writes the picked entry to
 * an interaction. The functions that make labels and actions call no ImGui and change nothing; the
 * menus call them for each entry, then send the result to set_proto_action or
 * set_interaction_fields and close the popup. The menus must run inside an open popup, such as the
 * callback dropdown_row hands to show_popup, because CloseCurrentPopup acts on the popup being
 * drawn. Settings that survive a pick are copied from the action passed in.
 */
#include "ui/prototype/proto_menus.hpp"

#include <imgui.h>

#include <algorithm>

#include "doc/prototype/key_trigger.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/prototype/proto_trigger.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr std::string_view kCheck = "\u2713 ";

// Folds ASCII letters only and does not depend on the locale; bytes of multi-byte UTF-8 characters
// pass unchanged.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal reads as many characters from b as a has, and
// would run past a shorter b.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return fold(x) == fold(y);
         });
}

}  // namespace

void dropdown_row(float row_height, std::string_view id, std::string_view name, std::string_view shown,
                  const std::function<void()>& menu, const DropdownLead& lead) {
  // The second value is half of what a height of 24 leaves over: a row of 32 gives 4.
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  // Keeps 32 free at the right, and at least 1 so that a very narrow panel never yields a zero or
  // negative width.
  const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  row.next(width);
  // Both ends are passed because a string_view need not end in a null character. The id keeps rows
  // that show the same text apart.
  ImGui::PushID(id.data(), id.data() + id.size());
  const ItemResponse response = dropdown(shown, width, lead);
  describe_combo(widget_memory(ImGui::GetCurrentContext()), response, name, shown, is_popup_open(response));
  show_popup(popup_below(response), menu);
  ImGui::PopID();
}

std::string destination_entry_label(const doc::Document& document, doc::NodeId candidate,
                                    std::optional<doc::NodeId> current) {
  std::string name = layer_name_or_missing(document, candidate);
  // An empty current equals no candidate, so nothing is ticked then.
  if (current != candidate) return name;
  return std::string(kCheck) + name;
}

// Changes the destination and keeps the settings of the current action only if it is already of
// the same kind. Turning an overlay action into a navigation starts with preserve_scroll false.
doc::Action destination_action(DestinationKind kind, doc::NodeId dest, const doc::Action& current) {
  using A = doc::Action;
  switch (kind) {
    case DestinationKind::Navigate: {
      const auto* was = std::get_if<A::Navigate>(&current.value);
      return A{A::Navigate{dest, was && was->preserve_scroll}};
    }
    case DestinationKind::ScrollTo: {
      const auto* was = std::get_if<A::ScrollTo>(&current.value);
      return A{A::ScrollTo{dest, was ? was->offset : std::nullopt}};
    }
    case DestinationKind::OpenOverlay: {
      A::OpenOverlay overlay;
      // Copies the whole overlay first, so its position and other settings stay; the destination
      // must be set after this or the old one would return.
      if (const auto* was = std::get_if<A::OpenOverlay>(&current.value)) overlay = *was;
      overlay.dest = dest;
      return A{overlay};
    }
    case DestinationKind::SwapOverlay:
      return A{A::SwapOverlay{dest}};
    case DestinationKind::ChangeTo:
      break;
  }
  return A{A::ChangeTo{dest}};
}

void destination_menu(std::span<const doc::NodeId> candidates, const doc::Document& document,
                      std::optional<doc::NodeId> current, const ProtoAddress& address, const doc::Action& action,
                      DestinationKind kind, EditorApp& app) {
  for (const doc::NodeId candidate : candidates) {
    // Layers may share a name, so the entry's id comes from the node instead of the label.
    ImGui::PushID(static_cast<int>(candidate));
    const bool chosen = menu_item(destination_entry_label(document, candidate, current));
    ImGui::PopID();
    if (!chosen) continue;
    // The loop does not stop at a pick, so the remaining entries are still drawn in this frame.
    set_proto_action(app, address, destination_action(kind, candidate, action));
    ImGui::CloseCurrentPopup();
  }
}

doc::Action overlay_at_position(const doc::Action::OpenOverlay& overlay, doc::OverlayPosition position) {
  doc::Action::OpenOverlay moved = overlay;
  moved.position = position;
  return doc::Action{moved};
}

void overlay_position_list(EditorApp& app, const ProtoAddress& address, const doc::Action::OpenOverlay& overlay) {
  for (const auto& [label, position] : kOverlayPositionEntries) {
    // Only the shown text is translated; the position comes from the same table entry, so the
    // language has no effect on what is stored.
    if (!menu_item(tr(label))) continue;
    set_proto_action(app, address, overlay_at_position(overlay, position));
    ImGui::CloseCurrentPopup();
  }
}

std::string gamepad_entry_label(std::string_view name, std::string_view current_key) {
  // The entry keeps the spelling of the list, so a stored "gamepad a" ticks an entry named
  // "Gamepad A".
  if (!same_ignoring_ascii_case(name, current_key)) return std::string(name);
  return std::string(kCheck) + std::string(name);
}

void gamepad_button_menu(std::string_view current_key, EditorApp& app, doc::NodeId layer, std::size_t interaction) {
  for (const std::string_view name : doc::kGamepadButtonNames) {
    if (!menu_item(gamepad_entry_label(name, current_key))) continue;
    // A running "Press a key…" recording ends with the choice.
    stop_key_capture(widget_memory(ImGui::GetCurrentContext()));
    // Stores the spelling of the list, so picking the ticked entry again can still change the
    // letter case of the stored key.
    const doc::Trigger trigger{doc::Trigger::KeyPress{std::string(name)}};
    set_interaction_fields(app, layer, interaction,
                           json::Value(json::Object{{"trigger", trigger_to_value_in_ui(trigger)}}));
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
