/*
 * Draws the trigger part of the interaction editor and turns what the user picks, drags, types or
 * records into commands. trigger_editor draws the kind dropdown and then the one extra row that
 * the current kind needs, if it needs one. Kinds and keys go out through send_trigger, while both
 * delay rows share delay_row, which commits through the field command path. Key recording lives in
 * the widget memory as a flag and the number of the frame that last showed the key row. A menu
 * pick or a click on the key field starts it, and key_trigger_row ends it with the first usable
 * key.
 */
#include "ui/prototype/proto_trigger.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "doc/prototype/key_trigger.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/prototype/proto_menus.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// key_capture_active reads the flag under this same id, so the name must not change here alone.
const WidgetId kCaptureId = widget_id("proto_key_capture");

constexpr float kInset = 16.0f;
constexpr float kControllerWidth = 92.0f;
constexpr float kControllerListHeight = 320.0f;

// A separate id, because the flag is a bool and this entry is an int, the last frame in which the
// key row was drawn.
const WidgetId kShownId = child_id(widget_id("proto_key_capture"), "shown");

// Asking the toolkit for its frame count needs a current context, so without one the frame is
// recorded as 0.
void note_key_row_shown(WidgetMemory& mem) {
  mem.store(kShownId, ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0);
}

// The inset is taken off on both sides. In a very narrow panel the result stays at 1, so no row is
// given a zero or negative width.
float inner_width() { return std::max(ImGui::GetContentRegionAvail().x - 2 * kInset, 1.0f); }

// Names the trigger as the only field to set.
void send_trigger(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Trigger& trigger) {
  set_interaction_fields(app, layer, interaction,
                         json::Value(json::Object{{"trigger", trigger_to_value_in_ui(trigger)}}));
}

// A delay field: the label, then the value in milliseconds, 10 per point
// of drag; a drag is one undo step, a typed value one command.
void delay_row(float row_height, std::string_view id, EditorApp& app, doc::NodeId layer, std::size_t interaction,
               std::uint32_t shown, const std::function<json::Value(std::uint32_t)>& args) {
  const UiTokens tokens = ui_tokens(memory());
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  const std::string_view label = tr("Delay");
  // The label is a string view that need not end in a zero byte, so its end is passed along.
  row.next(ImGui::CalcTextSize(label.data(), label.data() + label.size()).x);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 5.0f);
  (void)small_label(label, tokens.text_secondary);
  row.next(96.0f);
  // Layer and interaction are both part of the id, so an edit begun on one delay does not carry
  // over to another. Layer 3 with interaction 2 gives 3 × 65536 + 2 = 196610.
  const WidgetId field = widget_id(id, (static_cast<std::uint64_t>(layer) << 16) ^ interaction);
  const ScrubResult result = scrub_field(field, LeadHidden{std::string(label)}, static_cast<double>(shown), "ms",
                                         96.0f, 10.0, NotBindable{}, tr("Mixed"));
  const std::optional<FieldEdit> edit = direct_edit(result.change);
  if (!edit) return;
  // Clamps and rounds before anything is built. A value that is not finite ends the row here
  // without a command.
  const std::optional<std::uint32_t> delay = delay_to_send(edit->value);
  if (!delay) return;
  // An edit may concern more layers than the one shown, so the ids come from interaction_edit_ids
  // and not from the layer alone.
  const std::vector<doc::NodeId> ids = interaction_edit_ids(app, layer);
  json::Value sent = args(*delay);
  json::Object with_target{{"ids", node_ids_value(ids)}, {"index", json::Value(interaction)}};
  for (const auto& [key, value] : sent.as_object()) with_target.insert(key, value);
  // The lambda ignores the number it is handed. The arguments were built above from the clamped
  // and rounded delay, and the raw field value must not be sent in its place.
  commit_field_command(app, result.change, "proto.interaction.set",
                       [&](double) { return json::Value(with_target); });
}

}  // namespace

// The variant's index picks the label, so the table has to keep the order of the alternatives in
// doc::Trigger. A new or moved kind needs its label at the same position. The labels are
// untranslated, and callers pass them through tr.
std::string_view trigger_kind_label(const doc::Trigger& trigger) {
  static constexpr std::string_view kLabels[] = {"On click",   "While hovering", "While pressing", "On drag",
                                                 "Mouse enter", "Mouse leave",   "Mouse down",     "Mouse up",
                                                 "After delay", "Key/Gamepad"};
  return kLabels[trigger.value.index()];
}

// NaN has to be refused first, since clamping would let it through and converting it to an integer
// is undefined. Otherwise -5 gives 0, 12.5 gives 13 and 700000 gives 600000, which is ten minutes.
std::optional<std::uint32_t> delay_to_send(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return static_cast<std::uint32_t>(std::round(std::clamp(value, 0.0, 600000.0)));
}

// Leaves room for the controller dropdown and a gap of 8. An inner width of 200 gives 100, while
// 100 would give 0 and is raised to 40.
float key_field_width(float inner) { return std::max(inner - kControllerWidth - 8.0f, 40.0f); }

void start_key_capture(WidgetMemory& mem) {
  mem.store(kCaptureId, true);
  // The key row shows the recording from the next frame; until then it
  // counts as shown.
  note_key_row_shown(mem);
}
// The frame number stays behind, but it counts for nothing once the flag is gone.
void stop_key_capture(WidgetMemory& mem) { mem.remove<bool>(kCaptureId); }

// The flag alone is not enough: the key row must have been drawn in this frame or the one before.
// Drawn last in frame 41, it holds the keyboard in 41 and 42 but no longer in 43, so a row that
// has disappeared cannot keep the shortcuts blocked.
bool key_recording_holds_keyboard(const WidgetMemory& mem, int frame) {
  if (!key_capture_active(mem)) return false;
  const std::optional<int> shown = mem.get<int>(kShownId);
  return shown && *shown + 1 >= frame;
}

// Goes through the scancodes in rising order, so of two keys pressed in the same frame the lower
// scancode wins.
std::optional<RecordedKey> first_recorded_key(const ImGuiIO& io) {
  constexpr int kKeys = static_cast<int>(IM_ARRAYSIZE(ImGuiIO::KeysDown));
  for (int scancode = 0; scancode < kKeys; ++scancode) {
    // Modifiers never count as the key itself. Holding Ctrl keeps the recording waiting, and Ctrl
    // is then stored with the key that follows.
    if (!io.KeysDown[scancode] || is_modifier_scancode(scancode)) continue;
    // A duration of zero marks the first frame a key is down. A key held longer is taken only when
    // the toolkit reports a repeat for it.
    const bool first = io.KeysDownDuration[scancode] == 0.0f;
    if (!first && !ImGui::IsKeyPressed(scancode, true)) continue;
    std::optional<std::string> name = trigger_key_name(scancode);
    // A key without a trigger name is passed over and the recording goes on.
    if (!name) continue;
    return RecordedKey{.name = std::move(*name), .ctrl = io.KeyCtrl, .alt = io.KeyAlt, .shift = io.KeyShift,
                       .cmd = io.KeySuper};
  }
  return std::nullopt;
}

// Escape keeps an existing key by returning no text, whatever modifiers are held. With no key set
// yet, there is nothing to keep and Escape itself is recorded.
std::optional<std::string> recorded_key_text(const RecordedKey& key, std::string_view current_key) {
  if (key.name == "Escape" && !current_key.empty()) return std::nullopt;
  return doc::key_trigger_text(
      doc::KeyCombo{.ctrl = key.ctrl, .alt = key.alt, .shift = key.shift, .cmd = key.cmd, .key = key.name});
}

std::string key_field_text(bool capturing, std::string_view key) {
  if (capturing) return std::string(tr("Press a key\u2026"));
  if (!key.empty()) return std::string(key);
  return std::string(tr("Click to record a key"));
}

void trigger_editor(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value) {
  list_row(tr("Trigger"), std::nullopt);
  trigger_kind_dropdown(32.0f, app, layer, interaction, value.trigger);
  using T = doc::Trigger;
  // The row is chosen by the type of the trigger. Kinds without a branch, such as a click or a
  // drag, get no extra row. The four mouse kinds take their delay from the interaction, whereas
  // AfterDelay carries its own.
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, T::MouseEnter> || std::is_same_v<K, T::MouseLeave> ||
                      std::is_same_v<K, T::MouseDown> || std::is_same_v<K, T::MouseUp>) {
          mouse_delay_row(32.0f, app, layer, interaction, value.delay_ms);
        } else if constexpr (std::is_same_v<K, T::AfterDelay>) {
          after_delay_row(32.0f, app, layer, interaction, kind.ms);
        } else if constexpr (std::is_same_v<K, T::KeyPress>) {
          key_trigger_row(32.0f, app, layer, interaction, kind.key);
        }
      },
      value.trigger.value);
}

void trigger_kind_dropdown(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                           const doc::Trigger& trigger) {
  dropdown_row(row_height, "proto_trigger_kind", tr("Trigger"), tr(trigger_kind_label(trigger)),
               [&] { trigger_list(app, layer, interaction, trigger); });
}

void trigger_list(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Trigger& trigger) {
  for (const ProtoMenuEntry& entry : kTriggerMenuEntries) {
    if (entry.separator_before) menu_separator();
    if (!menu_item(tr(entry.label))) continue;
    // The choice is looked up by the untranslated label, so it works the same in every language.
    // The current trigger goes along with it.
    const doc::Trigger chosen = trigger_for_label(entry.label, trigger);
    send_trigger(app, layer, interaction, chosen);
    const auto* press = std::get_if<doc::Trigger::KeyPress>(&chosen.value);
    // A key trigger without a key does nothing yet, so recording starts at once and saves the
    // click on the field. If the chosen trigger already has a key, that key is left as it is.
    if (press && press->key.empty()) start_key_capture(memory());
    ImGui::CloseCurrentPopup();
  }
}

// This delay is a field of the interaction beside the trigger, so the trigger is not sent again.
void mouse_delay_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                     std::uint32_t delay_ms) {
  delay_row(row_height, "proto_mouse_delay", app, layer, interaction, delay_ms, [](std::uint32_t ms) {
    return json::Value(json::Object{{"delayMs", json::Value(static_cast<std::uint64_t>(ms))}});
  });
}

// Here the delay is part of the trigger, so a new value means sending the whole trigger.
void after_delay_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction, std::uint32_t ms) {
  delay_row(row_height, "proto_delay", app, layer, interaction, ms, [](std::uint32_t v) {
    return json::Value(json::Object{{"trigger", trigger_to_value_in_ui(doc::Trigger{doc::Trigger::AfterDelay{v}})}});
  });
}

void key_trigger_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                     std::string_view key) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  const float field_width = key_field_width(inner_width());
  row.next(field_width);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect field{at.x, at.y, at.x + field_width, at.y + 24.0f};
  const WidgetId field_id = child_id(kCaptureId, "field");
  const ItemResponse response = sense_area(field, field_id);
  // Reserves the field's space in the layout. The background and text are painted over it further
  // down.
  ImGui::Dummy({field_width, 24.0f});
  // Renewed in every frame that draws the row, recording or not, which is what keeps
  // key_recording_holds_keyboard true while the row is visible.
  note_key_row_shown(mem);
  bool capturing = key_capture_active(mem);
  if (capturing) {
    // The recording owns the keyboard while it waits: the editor's
    // shortcuts and Escape leave it alone (they read the flag), and the
    // first key pressed this frame becomes the key.
    if (const std::optional<RecordedKey> pressed = first_recorded_key(ImGui::GetIO())) {
      // Recording ends before the key is judged, so an Escape that sends nothing still ends it.
      stop_key_capture(mem);
      capturing = false;
      if (const std::optional<std::string> text = recorded_key_text(*pressed, key))
        send_trigger(app, layer, interaction, doc::Trigger{doc::Trigger::KeyPress{*text}});
    }
  } else if (response.clicked) {
    // The local value stays false, so the prompt and the accent frame appear from the next frame
    // on. During a recording this branch is not reached, and a click does not restart it.
    start_key_capture(mem);
  }
  const std::string text = key_field_text(capturing, key);
  describe_button(mem, response, text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({field.min_x, field.min_y}, {field.max_x, field.max_y}, tokens.bg_field, 5.0f);
  if (capturing) {
    // The half-point inset centres the one-point line on whole pixels and keeps it inside the
    // field.
    dl->AddRect({field.min_x + 0.5f, field.min_y + 0.5f}, {field.max_x - 0.5f, field.max_y - 0.5f}, tokens.accent,
                5.0f, 0, 1.0f);
  } else if (response.hovered) {
    dl->AddRect({field.min_x + 0.5f, field.min_y + 0.5f}, {field.max_x - 0.5f, field.max_y - 0.5f}, tokens.border,
                5.0f, 0, 1.0f);
  }
  // A real key gets the full text colour. The prompt and the hint to click are drawn in the
  // secondary one.
  const bool recorded = !capturing && !key.empty();
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(font, 11.0f, {std::floor(field.min_x + 8.0f), std::floor(field.min_y + (24.0f - size.y) / 2 + 0.5f)},
              recorded ? tokens.text : tokens.text_secondary, text.data(), text.data() + text.size());

  row.next(kControllerWidth);
  ImGui::PushID("proto_controller");
  const std::string_view controller = tr("Controller");
  const ItemResponse list = dropdown(controller, kControllerWidth);
  // The dropdown always reads Controller, even when a gamepad button is the trigger. The chosen
  // button shows in the key field beside it.
  describe_combo(mem, list, controller, controller, is_popup_open(list));
  show_popup(popup_below(list), [&] { controller_list_scroll(key, app, layer, interaction); });
  ImGui::PopID();
}

void controller_list_scroll(std::string_view key, EditorApp& app, doc::NodeId layer, std::size_t interaction) {
  // Seventeen entries are taller than the list may be: they scroll. The
  // area is as wide as its widest entry with a check mark and the
  // scroll bar, and never narrower than the popup.
  const float content = kMenuItemHeight * static_cast<float>(doc::kGamepadButtonNames.size());
  float widest = 0;
  for (const std::string_view name : doc::kGamepadButtonNames) {
    const std::string label = std::string(kCheckMark) + std::string(name);
    widest = std::max(widest, ImGui::GetFont()->CalcTextSizeA(11.5f, FLT_MAX, 0.0f, label.c_str()).x);
  }
  const float width = std::max(ImGui::GetContentRegionAvail().x,
                               std::max(std::ceil(widest + 16.0f) + ImGui::GetStyle().ScrollbarSize, 64.0f));
  // A list shorter than 320 points would get just its own height, and a longer one is cut there
  // and scrolls.
  ImGui::BeginChild("proto_controller_list", {width, std::min(content, kControllerListHeight)}, false);
  gamepad_button_menu(key, app, layer, interaction);
  ImGui::EndChild();
}

}  // namespace sketvane::ui
