#pragma once

// The built-in keyboard shortcut table and the key names it is written in.
// Shortcut texts are written once, in Mac notation ("Shift+Cmd+Z"); on every
// other platform "Cmd" means the Ctrl key, and a row may carry texts of its
// own for those platforms. This is plain data with no toolkit in it, so the
// console program can list it as well as the editor can run it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sketvane::engine {

// When a row applies: only outside text editing, only while a text layer is
// edited, or in both situations.
enum class ShortcutScope : std::uint8_t { Canvas = 0, Text = 1, Both = 2 };

// Up to three shortcut texts of one row, in priority order.
class KeyList {
 public:
  constexpr KeyList() = default;
  constexpr KeyList(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts)
      if (count_ < texts_.size()) texts_[count_++] = text;
  }
  std::span<const std::string_view> view() const { return {texts_.data(), count_}; }
  bool empty() const { return count_ == 0; }

 private:
  std::array<std::string_view, 3> texts_{};
  std::size_t count_ = 0;
};

struct ShortcutEntry {
  std::string_view command;
  // Shown in the shortcuts window instead of the command's label; empty for
  // most rows.
  std::string_view label;
  KeyList mac_keys;
  // Used instead of `mac_keys` on other platforms when not empty.
  KeyList other_keys;
  std::uint8_t group = 0;  // 0..11, a section of the shortcuts window
  ShortcutScope scope = ShortcutScope::Canvas;
};

inline constexpr std::uint8_t kShortcutGroupCount = 12;

// The 151 rows in their fixed order, which is also the matching priority.
std::span<const ShortcutEntry> shortcut_table();

// The English title of a group ("Essential", "Tools", … "Prototype"); empty
// past the last group.
std::string_view shortcut_group_title(std::uint8_t group);

// The texts a row uses on a platform: `mac_keys` on a Mac; elsewhere
// `other_keys` when set, else `mac_keys`.
std::span<const std::string_view> chosen_keys(const ShortcutEntry& entry, bool not_mac);

// A pointer or held-key gesture that the shortcuts window lists beside the
// table; it triggers nothing itself.
struct GestureRow {
  std::uint8_t group = 0;
  std::string_view description;
  std::string_view mac_keys;
  std::string_view other_keys;
};

// The 23 gesture rows in their fixed order.
std::span<const GestureRow> gesture_table();

struct KeyMods {
  bool shift = false;
  bool alt = false;
  bool cmd = false;
  bool ctrl = false;
};

// A key in its canonical form, and whether writing it needs Shift on a
// United States keyboard ("?" is "/" with Shift).
struct CanonicalKey {
  std::string key;
  bool implies_shift = false;
};

struct ParsedShortcut {
  KeyMods mods;
  std::string key;
};

// The canonical key of a key name as the toolkit, a control request or a
// shortcut text writes it; none for an empty or unknown name.
std::optional<CanonicalKey> parse_key_name(std::string_view name);

// Splits "Shift+Cmd+Z" into its modifiers and its one key; none when a piece
// is no key name, when there are two keys, or when there is no key.
std::optional<ParsedShortcut> parse_shortcut(std::string_view text);

// Whether a key event (the toolkit's key name and the held modifiers) fits
// the shortcut text. Not on a Mac, Cmd and Ctrl count as one modifier.
bool shortcut_matches(std::string_view text, bool not_mac, std::string_view key_name, KeyMods mods);

// The display form of a shortcut text: "Ctrl+Shift+Z" in words (platforms
// other than the Mac), "⇧⌘Z" in glyphs.
std::string key_label(std::string_view text, bool words);

// The first row, in table order, of the scope (or of both scopes) with a
// text that matches the key event; none when no row matches.
const ShortcutEntry* find_shortcut(bool not_mac, ShortcutScope scope, std::string_view key_name,
                                   KeyMods mods);

// The shortcut text shown for a command, or none. On a Mac the first text of
// the first of its rows with Mac texts; elsewhere, of the first of its rows
// with any texts, the first other-platform text, else the first Mac text.
std::optional<std::string_view> shortcut_for_command(std::string_view command, bool not_mac);

}  // namespace sketvane::engine
