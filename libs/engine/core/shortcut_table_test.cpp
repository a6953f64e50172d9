/*
 * Pins the shortcut table's behaviour from the bottom up: key names first, then whole shortcut
 * texts, then matching, labels and lookups against the real rows. The case tests loop over a local
 * array and print the failing input, so a new edge case is one more row. Where a case sets
 * not_mac, Cmd in a text is answered by Ctrl. The lookup tests name real commands, so editing the
 * table's rows or their order can break them.
 */
#include "engine/core/shortcut_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sketvane::engine {
namespace {

constexpr KeyMods kNone{};
constexpr KeyMods kShift{.shift = true};
constexpr KeyMods kCtrl{.ctrl = true};
constexpr KeyMods kCmd{.cmd = true};
// Designated initializers must follow the field order of KeyMods, so shift is named before cmd and
// ctrl.
constexpr KeyMods kCtrlShift{.shift = true, .ctrl = true};
constexpr KeyMods kCmdShift{.shift = true, .cmd = true};

TEST(ShortcutTable, EveryTextParsesAndGroupsAreOrdered) {
  auto table = shortcut_table();
  ASSERT_EQ(table.size(), 151u);
  std::uint8_t last_group = 0;
  for (const ShortcutEntry& entry : table) {
    // Equal groups pass but a step back does not: 0, 0, 1 is fine and 0, 1, 0 fails, which keeps
    // the rows of one section together.
    EXPECT_GE(entry.group, last_group) << entry.command;
    EXPECT_LT(entry.group, kShortcutGroupCount) << entry.command;
    last_group = entry.group;
    // Mac texts are required even in a row with texts for other platforms, because chosen_keys
    // falls back on them when other_keys is empty.
    EXPECT_FALSE(entry.mac_keys.empty()) << entry.command;
    // Both platforms are walked, so a misspelt text in either list is caught; a text that does not
    // parse would match no key event.
    for (bool not_mac : {false, true})
      for (std::string_view text : chosen_keys(entry, not_mac))
        EXPECT_TRUE(parse_shortcut(text).has_value()) << entry.command << " " << text;
  }
  EXPECT_EQ(shortcut_group_title(0), "Essential");
  EXPECT_EQ(shortcut_group_title(11), "Prototype");
  EXPECT_EQ(shortcut_group_title(12), "");
  EXPECT_EQ(gesture_table().size(), 23u);
}

TEST(ShortcutTable, ParseKeyName) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> key;
    bool shift;
  };
  const Case cases[] = {
      {"", std::nullopt, false},
      {"?", "/", true},
      {"|", "\\", true},
      {"\"", "'", true},
      {"Backspace", "Delete", false},
      {"Return", "Enter", false},
      {"Esc", "Escape", false},
      {"escape", std::nullopt, false},  // spelled-out names keep their case
      {"tab", "tab", false},            // named keys do not, and stay as written
      {"F12", "F12", false},
      {"F13", std::nullopt, false},
      {"Plus", "=", true},
      {"Questionmark", "/", true},
      {"é", "é", false},
      {"ab", std::nullopt, false},
      {"PageDownPageDownX", std::nullopt, false},
      {"\xff", std::nullopt, false},  // a broken byte is no character
  };
  for (const Case& c : cases) {
    auto key = parse_key_name(c.name);
    // Stops the test on a mismatch, because the checks below dereference both optionals.
    ASSERT_EQ(key.has_value(), c.key.has_value()) << c.name;
    if (!key) continue;
    EXPECT_EQ(key->key, *c.key) << c.name;
    EXPECT_EQ(key->implies_shift, c.shift) << c.name;
  }
}

TEST(ShortcutTable, ParseShortcut) {
  // "?" is stored as its base key "/", so a text and a key event that name the same key
  // differently can still compare equal.
  auto help = parse_shortcut("Ctrl+Shift+?");
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->mods.ctrl && help->mods.shift && !help->mods.cmd && !help->mods.alt);
  EXPECT_EQ(help->key, "/");
  // Option is another spelling of Alt and sets the same flag.
  auto option = parse_shortcut("Option+Cmd+\\");
  ASSERT_TRUE(option);
  EXPECT_TRUE(option->mods.alt && option->mods.cmd);
  EXPECT_EQ(option->key, "\\");
  // "+" is also the separator, so "Cmd++" leaves empty pieces and is refused; a text writes the
  // plus key as "Shift+=".
  for (std::string_view bad : {"Cmd+K+J", "Shift", "Cmd++", "", "+", "Cmd+Nope"})
    EXPECT_FALSE(parse_shortcut(bad)) << bad;
}

TEST(ShortcutTable, MatchesKeyEvents) {
  struct Case {
    std::string_view text;
    bool not_mac;
    std::string_view key;
    KeyMods mods;
    bool matches;
  };
  // Shift may come from the held modifiers or from the key name itself: "Ctrl+Shift+?" accepts
  // Slash with Ctrl and Shift, or Questionmark with Ctrl alone, but not Slash with Ctrl alone. The
  // reverse holds too: Plus implies Shift, so it does not fit "Cmd+=". Off the Mac, Ctrl alone
  // fits "Ctrl+Cmd+S" because the two collapse into one modifier; on a Mac, Cmd alone is not
  // enough.
  const Case cases[] = {
      {"Cmd+Z", true, "Z", kCtrl, true},
      {"Cmd+Z", false, "Z", kCtrl, false},
      {"Cmd+Z", false, "z", kCmd, true},
      {"Ctrl+Cmd+S", true, "S", kCtrl, true},
      {"Ctrl+Cmd+S", false, "S", kCmd, false},
      {"Ctrl+Shift+?", true, "Slash", kCtrlShift, true},
      {"Ctrl+Shift+?", true, "Questionmark", kCtrl, true},
      {"Ctrl+Shift+?", true, "Slash", kCtrl, false},
      {"Delete", true, "Backspace", kNone, true},
      {"Shift+Delete", true, "Backspace", kShift, true},
      {"Shift+=", true, "Plus", kNone, true},
      {"Shift+Cmd+=", true, "Plus", kCtrl, true},
      {"Cmd+=", true, "Plus", kCtrl, false},
      {"Alt+1", true, "1", kNone, false},
      {"Cmd+K+J", true, "K", kCtrl, false},
      {"V", true, "", kNone, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortcut_matches(c.text, c.not_mac, c.key, c.mods), c.matches)
        << c.text << " not_mac=" << c.not_mac << " key=" << c.key;
}

TEST(ShortcutTable, KeyLabel) {
  struct Case {
    std::string_view text;
    bool words;
    std::string_view label;
  };
  // Modifiers come out in a fixed order, whatever order the text has. The "=" key is shown as "+"
  // and absorbs a Shift, so "Shift+=" gives just "+". "Alt" alone gets a label although
  // parse_shortcut refuses a text without a key, so key_label must not give up when parsing fails.
  const Case cases[] = {
      {"Shift+Cmd+Z", true, "Ctrl+Shift+Z"},
      {"Shift+Cmd+Z", false, "⇧⌘Z"},
      {"Cmd+=", true, "Ctrl++"},
      {"Shift+=", false, "+"},
      {"Delete", true, "Backspace"},
      {"Delete", false, "⌫"},
      {"Alt+Cmd+Enter", false, "⌥⌘↵"},
      {"Ctrl+Alt+Cmd+K", false, "⌃⌥⌘K"},
      {"Ctrl+Cmd+F", true, "Ctrl+F"},
      {"PageDown", true, "PgDn"},
      {"PageUp", false, "⇞"},
      {"Escape", false, "Esc"},
      {"Shift+Tab", false, "⇧⇥"},
      {"Option+Cmd+\\", true, "Ctrl+Alt+\\"},
      {"", true, ""},
      // A modifier alone, as the notices name the Alt key.
      {"Alt", true, "Alt"},
      {"Alt", false, "⌥"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_label(c.text, c.words), c.label) << c.text;
}

TEST(ShortcutTable, FindShortcutByScopeAndPlatform) {
  struct Case {
    bool not_mac;
    ShortcutScope scope;
    std::string_view key;
    KeyMods mods;
    std::optional<std::string_view> command;
  };
  // The scope decides between rows that share keys: Ctrl+K is app.actions on the canvas and
  // text.link while editing text. The last case holds Cmd off the Mac, where it counts as Ctrl.
  const Case cases[] = {
      {true, ShortcutScope::Canvas, "Z", kCtrl, "edit.undo"},
      {false, ShortcutScope::Canvas, "Z", kCtrl, std::nullopt},
      {true, ShortcutScope::Canvas, "K", kCtrl, "app.actions"},
      {true, ShortcutScope::Text, "K", kCtrl, "text.link"},
      {true, ShortcutScope::Canvas, "]", kCtrl, "arrange.forward"},
      {true, ShortcutScope::Text, "]", kCtrl, "text.listIndent"},
      {true, ShortcutScope::Text, "B", kCtrl, "text.bold"},
      {true, ShortcutScope::Text, "V", kNone, std::nullopt},
      {true, ShortcutScope::Canvas, "S", kNone, "tool.slice"},
      {true, ShortcutScope::Canvas, "S", kShift, "tool.section"},
      {true, ShortcutScope::Canvas, "I", kShift, "view.assets"},
      {true, ShortcutScope::Canvas, "C", kCtrl, "edit.copy"},  // picking a colour is Mac only
      {false, ShortcutScope::Canvas, "C", kCtrl, "edit.pickColor"},
      {true, ShortcutScope::Canvas, "F11", kNone, "view.fullscreen"},
      {false, ShortcutScope::Canvas, "F11", kNone, std::nullopt},
      {true, ShortcutScope::Canvas, "Plus", kNone, "view.zoomIn"},
      {true, ShortcutScope::Canvas, "/", kShift, "object.removeStroke"},
      {true, ShortcutScope::Canvas, "]", kCmdShift, "arrange.front"},
  };
  for (const Case& c : cases) {
    const ShortcutEntry* entry = find_shortcut(c.not_mac, c.scope, c.key, c.mods);
    // Ends the test if a row is missing or unexpected; the guard below then skips only the cases
    // that expect no row.
    ASSERT_EQ(entry != nullptr, c.command.has_value()) << c.key;
    if (entry) {
      EXPECT_EQ(entry->command, *c.command) << c.key;
    }
  }
}

TEST(ShortcutTable, ShortcutForCommand) {
  struct Case {
    std::string_view command;
    bool not_mac;
    std::optional<std::string_view> text;
  };
  const Case cases[] = {
      {"view.fullscreen", true, "F11"},       {"view.fullscreen", false, "Ctrl+Cmd+F"},
      {"view.assets", true, "Alt+2"},         {"edit.undo", true, "Cmd+Z"},
      {"arrange.front", true, "Shift+Cmd+]"}, {"arrange.front", false, "Alt+Cmd+]"},
      {"tool.polygon", true, std::nullopt},   {"", true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shortcut_for_command(c.command, c.not_mac), c.text) << c.command;
}

}  // namespace
}  // namespace sketvane::engine
