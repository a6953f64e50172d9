/*
 * Checks the tooltip texts, the modifier matching and the text-editing flags under chosen platform
 * flags. The flag is shared by the whole process, so both suites use one fixture that saves and
 * restores it. The expected texts depend on rows of the engine's real shortcut table and change
 * with them.
 */
#include "ui/shortcuts/shortcut_keys.hpp"

#include <gtest/gtest.h>

namespace sketvane::ui {
namespace {

// Restores the platform flag the other tests expect.
class PlatformFlag : public ::testing::Test {
 protected:
  void TearDown() override { set_platform_flag(saved_); }
  // Read while gtest constructs the fixture, which happens anew for each test and before its body
  // can change the flag.
  std::uint8_t saved_ = platform_flag();
};

using ShortcutText = PlatformFlag;

TEST_F(ShortcutText, FormatsPerPlatformAndKeepsOneEntryEach) {
  set_platform_flag(2);
  std::string_view windows = shortcut_text("Undo", "Cmd+Z");
  EXPECT_EQ(windows, "Undo  Ctrl+Z");
  // Equal data pointers prove that the stored entry came back, not merely an equal text.
  EXPECT_EQ(shortcut_text("Undo", "Cmd+Z").data(), windows.data());
  set_platform_flag(1);
  std::string_view mac = shortcut_text("Undo", "Cmd+Z");
  EXPECT_EQ(mac, "Undo  ⌘Z");
  EXPECT_NE(mac.data(), windows.data());
  // A flag never set counts as another platform than the Mac.
  set_platform_flag(0);
  EXPECT_EQ(shortcut_text("Undo", "Cmd+Z").data(), windows.data());
  EXPECT_EQ(shortcut_text("Polygon", std::nullopt), "Polygon");
}

TEST_F(ShortcutText, CommandShortcutFollowsThePlatformRows) {
  set_platform_flag(2);
  EXPECT_EQ(label_with_shortcut("Full screen", "view.fullscreen"), "Full screen  F11");
  EXPECT_EQ(label_with_shortcut("Zoom in", "view.zoomIn"), "Zoom in  Ctrl++");
  EXPECT_EQ(label_with_shortcut("Polygon", "tool.polygon"), "Polygon");
  set_platform_flag(1);
  EXPECT_EQ(label_with_shortcut("Full screen", "view.fullscreen"), "Full screen  ⌃⌘F");
}

using KeyMatching = PlatformFlag;

TEST_F(KeyMatching, ShiftDropsOnlyForLayoutShiftedPunctuation) {
  struct Case {
    KeyPress press;
    bool shift;
  };
  // Only the first case meets every condition for dropping Shift. The others fail on an identical
  // physical key, an unknown one, or a character outside the punctuation list.
  const Case cases[] = {
      {{.key = "/", .physical_key = "7", .modifiers = {.shift = true}}, false},
      {{.key = "/", .physical_key = "/", .modifiers = {.shift = true}}, true},
      {{.key = "/", .physical_key = std::nullopt, .modifiers = {.shift = true}}, true},
      {{.key = "?", .physical_key = "/", .modifiers = {.shift = true}}, true},
      {{.key = "+", .physical_key = "=", .modifiers = {.shift = true}}, true},
      {{.key = "A", .physical_key = "Q", .modifiers = {.shift = true}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(match_modifiers(c.press).shift, c.shift) << c.press.key;
  EXPECT_TRUE(match_modifiers({.key = "K", .modifiers = {.mac_cmd = true}}).cmd);
}

TEST_F(KeyMatching, TextKeyFlags) {
  // Both fields are set because Ctrl is also the command modifier outside the Mac.
  KeyModifiers ctrl{.ctrl = true, .command = true};
  KeyModifiers alt{.alt = true};
  EXPECT_TRUE(text_key_flags(true, "Left", ctrl).word);
  EXPECT_FALSE(text_key_flags(true, "Left", alt).word);
  EXPECT_TRUE(text_key_flags(true, "Home", ctrl).line);
  EXPECT_FALSE(text_key_flags(true, "Home", ctrl).word);
  EXPECT_TRUE(text_key_flags(false, "Left", alt).word);
  EXPECT_TRUE(text_key_flags(false, "Left", {.mac_cmd = true}).line);
}

}  // namespace
}  // namespace sketvane::ui
