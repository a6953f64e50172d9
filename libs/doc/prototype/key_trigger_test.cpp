/*
 * Checks the parser, the writer, the canonical names and the two matching functions against fixed
 * inputs, mostly as tables of input and expected result. The tables pin the tolerant behaviour as
 * well as the plain one: text that is not understood must come back as the key, unchanged, with no
 * error. The writer is also tested through the parser, so a change to either one's format shows up
 * as a failed round trip.
 */
#include "doc/prototype/key_trigger.hpp"

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

// Takes the modifiers in the member order of KeyCombo, which is also the order they are written
// in; the aggregate initialisation relies on that order.
KeyCombo combo(bool ctrl, bool alt, bool shift, bool cmd, std::string key) {
  return KeyCombo{ctrl, alt, shift, cmd, std::move(key)};
}

TEST(KeyTrigger, ParsesModifiersAndLeavesTheRestInTheKey) {
  struct Case {
    const char* text;
    KeyCombo want;
  };
  // The rows without a plus between the symbols and with an unknown first word expect no modifier
  // at all, while "Ctrl+Hyper+K" expects ctrl to be kept, because parsing stops at the first
  // unknown word and does not undo earlier ones.
  const Case cases[] = {
      {"Ctrl+Shift+K", combo(true, false, true, false, "K")},
      {"ctrl + shift + k", combo(true, false, true, false, "k")},
      {"Option+Command+Z", combo(false, true, false, true, "Z")},
      {"  Shift  +  Tab  ", combo(false, false, true, false, "Tab")},
      {"CONTROL+opt+win+x", combo(true, true, false, true, "x")},
      {"meta+super+a", combo(false, false, false, true, "a")},
      {"\u2303+\u2325+\u21E7+\u2318+P", combo(true, true, true, true, "P")},
      {"Ctrl++", combo(true, false, false, false, "+")},
      {"Ctrl+", combo(false, false, false, false, "Ctrl+")},
      {"+K", combo(false, false, false, false, "+K")},
      {"Hyper+K", combo(false, false, false, false, "Hyper+K")},
      {"Ctrl+Hyper+K", combo(true, false, false, false, "Hyper+K")},
      {"\u2318\u21E7P", combo(false, false, false, false, "\u2318\u21E7P")},
      {"Space", combo(false, false, false, false, "Space")},
      {"", combo(false, false, false, false, "")},
      {"Shift+Gamepad A", combo(false, false, true, false, "Gamepad A")},
  };
  // The input is printed on failure, as the rows share one assertion.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_key_trigger(c.text), c.want) << c.text;
  }
}

TEST(KeyTrigger, WritesModifiersInFixedOrder) {
  EXPECT_EQ(key_trigger_text(combo(false, true, false, true, "P")), "Alt+Cmd+P");
  // The last plus is the key and the one before it is the separator after Cmd.
  EXPECT_EQ(key_trigger_text(combo(true, true, true, true, "+")), "Ctrl+Alt+Shift+Cmd++");
  EXPECT_EQ(key_trigger_text(combo(false, false, false, false, "Space")), "Space");
  // The text form reads back as the same combination.
  for (const KeyCombo& k : {combo(true, false, true, false, "K"), combo(false, true, false, true, "ArrowUp"),
                            combo(true, false, false, false, "+")}) {
    // The "+" key is the delicate one here: it is written as "Ctrl++" and must not be read as an
    // empty key.
    EXPECT_EQ(parse_key_trigger(key_trigger_text(k)), k) << k.key;
  }
}

TEST(KeyTrigger, CanonicalKeyNames) {
  struct Case {
    const char* key;
    std::optional<std::string> want;
  };
  // Two spaces have no name although one does, which fails if key_name ever starts trimming. "del"
  // is no alias of "delete".
  const Case cases[] = {
      {" ", "Space"},          {"SPACE", "Space"},         {"up", "ArrowUp"},      {"ArrowUp", "ArrowUp"},
      {"\u2191", "ArrowUp"},    {"\u2193", "ArrowDown"},    {"Left", "ArrowLeft"},  {"\u2192", "ArrowRight"},
      {"esc", "Escape"},       {"Return", "Enter"},        {"TAB", "Tab"},         {"DELETE", "Delete"},
      {"backspace", "Backspace"}, {"del", std::nullopt},   {"  ", std::nullopt},   {"a", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_name(c.key), c.want) << c.key;
  }
}

TEST(KeyTrigger, MatchesPressedKeys) {
  struct Case {
    const char* trigger;
    bool ctrl, alt, shift, cmd;
    const char* key;
    bool want;
  };
  // Extra held modifiers must block a match just as missing ones do. The "Esc" row expects false
  // because neither comparison maps the pressed key, so "Escape" and "Esc" stay different.
  const Case cases[] = {
      {"Ctrl+A", true, false, false, false, "a", true},
      {"Ctrl+A", true, false, true, false, "A", false},  // Shift held but not in the trigger
      {"Ctrl+A", false, false, false, false, "A", false},
      {"space", false, false, false, false, "Space", true},
      {"Up", false, false, false, false, "ArrowUp", true},
      {"esc", false, false, false, false, "Escape", true},
      {"Ctrl+return", true, false, false, false, "Enter", true},
      {"Escape", false, false, false, false, "Esc", false},  // only the trigger's key is canonicalised
      {"Alt+Cmd+P", false, true, false, true, "p", true},
      {"Gamepad A", false, false, false, false, "gamepad a", true},
      {"K", false, false, false, false, "KK", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_text_matches(c.trigger, c.ctrl, c.alt, c.shift, c.cmd, c.key), c.want)
        << c.trigger << " / " << c.key;
  }
}

TEST(KeyTrigger, OnlyKeyPressTriggersMatch) {
  EXPECT_TRUE(key_trigger_matches(Trigger{Trigger::KeyPress{"Ctrl+A"}}, true, false, false, false, "A"));
  EXPECT_FALSE(key_trigger_matches(Trigger{Trigger::KeyPress{"Ctrl+A"}}, false, false, false, false, "A"));
  // No modifier is held and the key is empty, so only the trigger's type can make this false.
  EXPECT_FALSE(key_trigger_matches(Trigger{Trigger::OnClick{}}, false, false, false, false, ""));
  EXPECT_FALSE(key_trigger_matches(Trigger{Trigger::AfterDelay{0}}, false, false, false, false, "A"));
}

TEST(KeyTrigger, GamepadButtonsAreWholeTexts) {
  EXPECT_TRUE(is_gamepad_key_text("Gamepad A"));
  // Surrounding spaces and letter case are ignored, but the text between must be a complete button
  // name, so the bare "Gamepad" below fails.
  EXPECT_TRUE(is_gamepad_key_text("  gamepad home "));
  EXPECT_TRUE(is_gamepad_key_text("GAMEPAD RIGHT"));
  EXPECT_FALSE(is_gamepad_key_text("Shift+Gamepad A"));
  EXPECT_FALSE(is_gamepad_key_text("Gamepad"));
  EXPECT_FALSE(is_gamepad_key_text("Gamepad Z"));
}

}  // namespace
}  // namespace sketvane::doc
