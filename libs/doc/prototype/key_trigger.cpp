/*
 * Turns key-trigger text into modifier flags plus a key, writes it back, and decides whether a key
 * press fires it. Parsing peels known modifier words off the front until a piece is not one, and
 * what remains is the key. Matching parses the trigger text first, compares all four modifiers,
 * then tries the key as written before its canonical name. The functions share no state and report
 * unrecognised input through their results.
 */
#include "doc/prototype/key_trigger.hpp"

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

namespace {

enum class Modifier { None, Ctrl, Alt, Shift, Cmd };

Modifier modifier_of(std::string_view candidate) {
  const std::string word = ascii_lower(candidate);
  if (word == "ctrl" || word == "control" || word == "\u2303") return Modifier::Ctrl;
  if (word == "alt" || word == "opt" || word == "option" || word == "\u2325") return Modifier::Alt;
  if (word == "shift" || word == "\u21E7") return Modifier::Shift;
  if (word == "cmd" || word == "command" || word == "meta" || word == "super" || word == "win" ||
      word == "\u2318") {
    return Modifier::Cmd;
  }
  return Modifier::None;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

}  // namespace

// Reads back to the same combination only while the parser would leave the key whole: with ctrl
// set and an empty key the result is "Ctrl+", which parses as a plain key.
std::string key_trigger_text(const KeyCombo& combo) {
  std::string out;
  if (combo.ctrl) out += "Ctrl+";
  if (combo.alt) out += "Alt+";
  if (combo.shift) out += "Shift+";
  if (combo.cmd) out += "Cmd+";
  out += combo.key;
  return out;
}

KeyCombo parse_key_trigger(std::string_view text) {
  KeyCombo combo;
  std::string_view rest = trim_space(text);
  for (;;) {
    const std::size_t plus = rest.find('+');
    // A plus in last place belongs to the key and separates nothing. For "Ctrl++" the first pass
    // sets ctrl and leaves "+", whose plus at 0 is last, so the loop ends with "+" as the key.
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    const std::string_view candidate = trim_space(rest.substr(0, plus));
    if (candidate.empty()) break;
    const Modifier m = modifier_of(candidate);
    // Stopping leaves rest uncut, so modifiers after an unknown word stay in the key too:
    // "Hyper+Ctrl+K" sets no flag.
    if (m == Modifier::None) break;
    switch (m) {
      case Modifier::Ctrl: combo.ctrl = true; break;
      case Modifier::Alt: combo.alt = true; break;
      case Modifier::Shift: combo.shift = true; break;
      case Modifier::Cmd: combo.cmd = true; break;
      case Modifier::None: break;
    }
    rest = trim_space(rest.substr(plus + 1));
  }
  combo.key = std::string(trim_space(rest));
  return combo;
}

std::optional<std::string> key_name(std::string_view key) {
  // Not trimmed, since a single space is itself a key name; two spaces give none.
  const std::string k = ascii_lower(key);
  if (k == " " || k == "space") return "Space";
  if (k == "up" || k == "arrowup" || k == "\u2191") return "ArrowUp";
  if (k == "down" || k == "arrowdown" || k == "\u2193") return "ArrowDown";
  if (k == "left" || k == "arrowleft" || k == "\u2190") return "ArrowLeft";
  if (k == "right" || k == "arrowright" || k == "\u2192") return "ArrowRight";
  if (k == "esc" || k == "escape") return "Escape";
  if (k == "enter" || k == "return") return "Enter";
  if (k == "tab") return "Tab";
  if (k == "delete") return "Delete";
  if (k == "backspace") return "Backspace";
  return std::nullopt;
}

bool key_text_matches(std::string_view trigger_key, bool ctrl, bool alt, bool shift, bool cmd,
                      std::string_view key) {
  const KeyCombo combo = parse_key_trigger(trigger_key);
  if (combo.ctrl != ctrl || combo.alt != alt || combo.shift != shift || combo.cmd != cmd) return false;
  if (equal_ignoring_ascii_case(combo.key, key)) return true;
  // Only the trigger's side is mapped, and this comparison is case-sensitive: "esc" matches a
  // pressed "Escape" but not "escape".
  const auto canonical = key_name(combo.key);
  return canonical && *canonical == key;
}

bool key_trigger_matches(const Trigger& trigger, bool ctrl, bool alt, bool shift, bool cmd,
                         std::string_view key) {
  const auto* press = std::get_if<Trigger::KeyPress>(&trigger.value);
  return press != nullptr && key_text_matches(press->key, ctrl, alt, shift, cmd, key);
}

bool is_gamepad_key_text(std::string_view text) {
  const std::string_view trimmed = trim_space(text);
  for (std::string_view name : kGamepadButtonNames) {
    if (equal_ignoring_ascii_case(trimmed, name)) return true;
  }
  return false;
}

}  // namespace sketvane::doc
