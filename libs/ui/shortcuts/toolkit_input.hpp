#pragma once

// Reads one frame's key presses and typed text from the toolkit into the
// events that the keyboard handling takes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shortcuts/handle_shortcuts.hpp"

struct ImGuiIO;
struct ImGuiContext;

namespace sketvane::ui {

// The key name of a scan code on a United States layout ("A", "7", "/",
// "ArrowUp", "Enter", "F6", …); none for keys the shortcuts never name.
std::optional<std::string> us_key_name(int scancode);

// The name a key trigger stores for the key at a scan code, in the
// toolkit's own naming ("Down", "Minus", "OpenBracket", "F13", "ShiftLeft",
// "IntlBackslash", …); none for keys without one.
std::optional<std::string> trigger_key_name(int scancode);
// The same name for a key known by its United States name ("-" gives
// "Minus", "ArrowDown" gives "Down", "A" stays "A").
std::string trigger_key_name_of_us_key(std::string_view us);
// Whether the scan code is a Shift, Ctrl, Alt or Super key.
bool is_modifier_scancode(int scancode);

// Typed text as the window system reports it, in UTF-8. The toolkit keeps
// 16-bit characters, so a character above U+FFFF would reach it as U+FFFD:
// a context whose window reports its text events here takes its typed text
// from them instead. Text events are kept, in order, until the end of the
// frame that reads them.
void take_window_text_events(ImGuiContext* context);
bool takes_window_text_events(ImGuiContext* context);
// Text typed into the context's window (or, for a context that takes no
// window text events, into the toolkit's own queue).
void note_typed_text(ImGuiContext* context, std::string_view utf8);
// The input method's composition: an empty text ends it.
void note_composition(ImGuiContext* context, std::string_view utf8);
// The frame's typed text and composition events.
std::vector<InputEvent> window_text_events(ImGuiContext* context);
// Called once the frame that read them ends.
void clear_window_text_events(ImGuiContext* context);

// The frame's events: key presses in scan-code order (copy and cut with
// Cmd+C and Cmd+X, and a paste of the clipboard's text with Cmd+V when
// `paste_as_text`), then the typed text: the window system's text events
// when the current context takes them, else the toolkit's typed characters.
std::vector<InputEvent> collect_input_events(const ImGuiIO& io, bool paste_as_text);

// The text typed in this frame, however it came.
std::string frame_typed_text(const ImGuiIO& io);

}  // namespace sketvane::ui
