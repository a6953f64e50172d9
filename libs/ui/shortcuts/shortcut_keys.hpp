#pragma once

// The editor's side of the keyboard shortcut table: the platform flag that
// decides between the Mac and the other key texts, matching a key press as
// the toolkit reports it, and the "label  shortcut" texts of tooltips.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/shortcut_table.hpp"

namespace sketvane::ui {

// 1 on a Mac, 2 elsewhere; 0 until the keyboard handling first runs. Only 1
// means a Mac.
std::uint8_t platform_flag();
void set_platform_flag(std::uint8_t flag);
inline bool platform_is_mac() { return platform_flag() == 1; }

// Modifiers as the toolkit reports them: `mac_cmd` is the Command key of a
// Mac, `command` the platform's command modifier (Ctrl elsewhere).
struct KeyModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
  bool cmd() const { return command || mac_cmd; }
};

// One key press: the key as the keyboard layout gives it and, when known,
// the key at the same place of a United States layout.
struct KeyPress {
  std::string key;
  std::optional<std::string> physical_key;
  KeyModifiers modifiers;
  bool repeat = false;
};

// The modifiers a key press is matched with: Cmd for either command key,
// and Shift dropped when it was needed only to reach a punctuation key on
// the user's layout (the physical key differs from the key).
engine::KeyMods match_modifiers(const KeyPress& press);

// The first row, in table order, of the scope (or of both scopes) with a
// text that matches the key press under the current platform flag.
const engine::ShortcutEntry* find_key_shortcut(engine::ShortcutScope scope, const KeyPress& press);

// How a shortcut text of the table ("Shift+Cmd+]", "Alt") is shown on this
// platform: in words with Ctrl elsewhere, in glyphs on a Mac. Every menu,
// tooltip and notice shows keys through it.
std::string platform_key_label(std::string_view shortcut);

// The shortcut text shown for a command under the current platform flag.
std::optional<std::string_view> shortcut_for_command(std::string_view command);

// The label, two spaces and the shortcut in display form; the label alone
// without a shortcut. Kept for the life of the process, one entry per
// label, shortcut and platform, so widgets may hold the view.
std::string_view shortcut_text(std::string_view label, std::optional<std::string_view> shortcut);

// A command's label with its shortcut for tooltips and menus.
std::string_view label_with_shortcut(std::string_view label, std::string_view command);

// The word and line flags of a text-editing key on platforms other than the
// Mac: Home and End move by line with Ctrl; every other key by word.
struct TextKeyFlags {
  bool word = false;
  bool line = false;
};
TextKeyFlags text_key_flags(bool not_mac, std::string_view key_name, const KeyModifiers& modifiers);

}  // namespace sketvane::ui
