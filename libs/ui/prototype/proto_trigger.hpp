#pragma once

// The "Trigger" section of the interaction editor: what starts the
// interaction, chosen in a drop-down, and under it the one setting the
// kind has: the interaction's delay for the four mouse kinds, the
// trigger's own delay for "After delay", or the recorded key or
// controller button for "Key/Gamepad". Every edit is one
// "proto.interaction.set" for the interaction; a dragged delay is one
// undo step titled "Edit".

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/prototype/proto_menus.hpp"

struct ImGuiIO;

namespace sketvane::ui {

class EditorApp;
class WidgetMemory;

// The trigger kind list, in list order.
inline constexpr std::array<ProtoMenuEntry, 10> kTriggerMenuEntries = {{
    {"On click", false},
    {"On drag", false},
    {"While hovering", false},
    {"While pressing", false},
    {"Key/Gamepad", true},
    {"Mouse enter", true},
    {"Mouse leave", false},
    {"Mouse down", false},
    {"Mouse up", false},
    {"After delay", true},
}};

// The English label of the trigger's kind ("Key/Gamepad" for a key press).
std::string_view trigger_kind_label(const doc::Trigger& trigger);

// What a delay field sends for the value it reports: limited to 0..600000
// and rounded, halves away from zero; none for a value that is not finite.
std::optional<std::uint32_t> delay_to_send(double value);

// The key field's width in a row's inner area: what the 92-point
// "Controller" drop-down and its 8-point gap leave, at least 40 points.
float key_field_width(float inner_width);

// The recording flag shared by every key row of the window.
void start_key_capture(WidgetMemory& memory);
void stop_key_capture(WidgetMemory& memory);
// Whether a recording holds the keyboard in frame `frame`: the flag is set
// and a key row waiting for the key was drawn in that frame or the one
// before. A flag left set with no key row shown (the editor closed while
// recording) holds nothing, so the editor's shortcuts go on working.
bool key_recording_holds_keyboard(const WidgetMemory& memory, int frame);

// A key press as a recording takes it: the key's name and the modifiers
// held.
struct RecordedKey {
  std::string name;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool cmd = false;
};
// The first key pressed in this frame (a repeat counts) that has a trigger
// key name, in scan-code order; a modifier key pressed alone is skipped,
// since it is the start of a combination, not the key. Cmd is the Super
// key.
std::optional<RecordedKey> first_recorded_key(const ImGuiIO& io);
// The key text a recording stores for the press, or none when the press
// cancels it (Escape while the trigger already has a key).
std::optional<std::string> recorded_key_text(const RecordedKey& key, std::string_view current_key);

// The text the key field shows.
std::string key_field_text(bool capturing, std::string_view key);

// The section and its rows, in the current layout.
void trigger_editor(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Interaction& value);
void trigger_kind_dropdown(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                           const doc::Trigger& trigger);
void trigger_list(EditorApp& app, doc::NodeId layer, std::size_t interaction, const doc::Trigger& trigger);
void mouse_delay_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                     std::uint32_t delay_ms);
void after_delay_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction, std::uint32_t ms);
void key_trigger_row(float row_height, EditorApp& app, doc::NodeId layer, std::size_t interaction,
                     std::string_view key);
// The "Controller" list: the controller buttons in a scroll area at most
// 320 points high.
void controller_list_scroll(std::string_view key, EditorApp& app, doc::NodeId layer, std::size_t interaction);

}  // namespace sketvane::ui
