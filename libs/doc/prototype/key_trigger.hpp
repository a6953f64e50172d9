#pragma once

// The text form of a key-press trigger ("Ctrl+Shift+K", "Alt+ArrowUp",
// "Space", "Gamepad A"): its tolerant parser, the canonical key names and the
// test whether a pressed key fires a trigger.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "doc/prototype/prototype.hpp"

namespace sketvane::doc {

// A parsed key-trigger text.
struct KeyCombo {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  // Command, Windows, Meta or Super.
  bool cmd = false;
  // The key itself, letter case as written.
  std::string key;

  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// The held modifiers in the fixed order Ctrl, Alt, Shift, Cmd, each followed
// by "+", then the key unchanged.
std::string key_trigger_text(const KeyCombo& combo);

// Reads leading modifier words ("ctrl", "control", "⌃", "alt", "opt",
// "option", "⌥", "shift", "⇧", "cmd", "command", "meta", "super", "win",
// "⌘"; any letter case, spaces around the "+" allowed); whatever it does not
// recognise stays in the key. Never fails: "Ctrl++" is Ctrl with the key "+",
// "Ctrl+" alone is the key "Ctrl+".
KeyCombo parse_key_trigger(std::string_view text);

// The canonical name of a key typed in any letter case ("esc" → "Escape",
// "up" or "↑" → "ArrowUp", " " → "Space"); none for other keys.
std::optional<std::string> key_name(std::string_view key);

// Whether a key press (the four modifier states and the pressed key's name)
// fires a key trigger text: the modifiers must be exactly those of the
// trigger, and the key must equal the trigger's key ignoring ASCII letter
// case, or be the canonical name of the trigger's key.
bool key_text_matches(std::string_view trigger_key, bool ctrl, bool alt, bool shift, bool cmd,
                      std::string_view key);

// The same test for a prototype trigger; any trigger other than a key press
// never matches.
bool key_trigger_matches(const Trigger& trigger, bool ctrl, bool alt, bool shift, bool cmd,
                         std::string_view key);

// The game-controller button names a key trigger may hold, in their fixed
// order.
inline constexpr std::array<std::string_view, 17> kGamepadButtonNames = {
    "Gamepad A",    "Gamepad B",    "Gamepad X",  "Gamepad Y",    "Gamepad LB",   "Gamepad RB",
    "Gamepad LT",   "Gamepad RT",   "Gamepad View", "Gamepad Menu", "Gamepad LS", "Gamepad RS",
    "Gamepad Up",   "Gamepad Down", "Gamepad Left", "Gamepad Right", "Gamepad Home",
};

// Whether a key trigger's whole text, trimmed, is a game-controller button
// (any ASCII letter case). "Shift+Gamepad A" is not.
bool is_gamepad_key_text(std::string_view text);

}  // namespace sketvane::doc
