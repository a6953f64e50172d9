#pragma once

// Reads one frame's key presses and typed text from the toolkit into the
// events that the keyboard handling takes.

#include <optional>
#include <string>
#include <vector>

#include "ui/shortcuts/handle_shortcuts.hpp"

struct ImGuiIO;

namespace sketvane::ui {

// The key name of a scan code on a United States layout ("A", "7", "/",
// "ArrowUp", "Enter", "F6", …); none for keys the shortcuts never name.
std::optional<std::string> us_key_name(int scancode);

// The frame's events: key presses in scan-code order (copy and cut with
// Cmd+C and Cmd+X, and a paste of the clipboard's text with Cmd+V when
// `paste_as_text`), then the typed text.
std::vector<InputEvent> collect_input_events(const ImGuiIO& io, bool paste_as_text);

}  // namespace sketvane::ui
