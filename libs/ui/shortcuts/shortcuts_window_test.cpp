/*
 * Tests the shortcut window at two levels. The first tests call the row, label and size functions
 * on the engine's real tables, so their expected keys, positions and counts follow those tables.
 * The scene tests draw the whole window, compare it with reference pictures, or feed it mouse and
 * keyboard input frame by frame and then read the state it leaves behind.
 */
#include "ui/shortcuts/shortcuts_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "base/utf8.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

using Keys = std::vector<std::string>;

// The null lookup makes labels without their own text come from the built-in menu table first, as
// in the scene tests.
std::vector<ShortcutRow> table_rows(std::uint8_t group, std::string_view query, bool not_mac) {
  return shortcut_rows(engine::shortcut_table(), shortcut_filter(group, query), not_mac, nullptr);
}

// The result points into `rows`, so the caller has to keep that vector alive while using it.
const ShortcutRow* row_labelled(const std::vector<ShortcutRow>& rows, std::string_view label) {
  auto it = std::ranges::find(rows, label, &ShortcutRow::label);
  return it == rows.end() ? nullptr : &*it;
}

// Positions in the engine's group order; a group inserted before them shifts these numbers.
constexpr std::uint8_t kView = 2, kZoom = 3, kText = 4, kComponents = 10;

TEST(ShortcutsWindow, SearchIgnoresTheGroupAndBlanksAreNoSearch) {
  auto zoom = table_rows(kText, "zoom", true);
  ASSERT_FALSE(zoom.empty());
  for (const ShortcutRow& row : zoom)
    EXPECT_NE(base::utf8::to_lower(row.label).find("zoom"), std::string::npos) << row.label;
  EXPECT_EQ(table_rows(kText, "  \t", true).size(), table_rows(kText, "", true).size());
  // None of the text group's labels occurs among the "zoom" results, which shows that those
  // results came from other groups.
  for (const ShortcutRow& row : table_rows(kText, " ", true))
    EXPECT_EQ(row_labelled(zoom, row.label), nullptr);
  EXPECT_TRUE(table_rows(kText, "no such shortcut at all", true).empty());
  EXPECT_TRUE(
      gesture_rows(engine::gesture_table(), shortcut_filter(kText, "no such shortcut at all"), true).empty());
  // Upper-case searches find lower-case labels and the other way round.
  EXPECT_EQ(table_rows(0, "PANEL", true).size(), table_rows(0, "panel", true).size());
}

TEST(ShortcutsWindow, KeysPerPlatformAtMostTwoDistinct) {
  struct Case {
    std::uint8_t group;
    bool not_mac;
    std::string_view label;
    Keys keys;
  };
  // The cases cover one key, two distinct keys, and the words or glyphs of each platform.
  const Case cases[] = {
      {kComponents, true, "Insert a component (Assets)", {"Shift+I"}},
      {kView, true, "Assets panel", {"Alt+2"}},
      {kView, true, "Focus the next region (toolbar, layers, canvas, properties)", {"F6", "Ctrl+F6"}},
      {kView, false, "Focus the previous region", {"⇧F6"}},
      {kZoom, true, "Zoom in", {"Ctrl++", "+"}},
      {0, true, "Cursor chat", {"/"}},
  };
  for (const Case& c : cases) {
    auto rows = table_rows(c.group, "", c.not_mac);
    const ShortcutRow* row = row_labelled(rows, c.label);
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(row, nullptr) << c.label;
    EXPECT_EQ(row->keys, c.keys) << c.label;
  }
  // Rows without a label of their own take the command's, or its id when
  // the command is not registered in this build.
  auto essential = table_rows(0, "", true);
  ASSERT_EQ(essential.size(), 15u);
  EXPECT_EQ(essential[0].label, "Actions…");
  // The same index is used in the whole table and in the filtered group, which works only while
  // the table's first five rows belong to group 0. The check of the command catches a changed
  // order.
  const engine::ShortcutEntry& pick = engine::shortcut_table()[4];
  ASSERT_EQ(pick.command, "edit.pickColor");
  EXPECT_EQ(essential[4].keys, Keys{"I"});
  auto mac = table_rows(0, "", false);
  // The same entry has a second key on the Mac, whereas the other platforms showed only "I" above.
  EXPECT_EQ(mac[4].keys, (Keys{"I", "⌃C"}));
  EXPECT_EQ(mac[3].keys, Keys{"⌃⌘F"});
  EXPECT_EQ(essential[3].keys, Keys{"F11"});
}

TEST(ShortcutsWindow, MenuLabelComesBeforeTheRegistry) {
  MenuLabelOf menu = [](std::string_view command) -> std::optional<std::string_view> {
    if (command == "file.new") return "New design file";
    return std::nullopt;
  };
  const engine::ShortcutEntry& file_new = engine::shortcut_table()[6];
  ASSERT_EQ(file_new.command, "file.new");
  EXPECT_EQ(shortcut_english_label(file_new, menu), "New design file");
  EXPECT_EQ(shortcut_english_label(engine::shortcut_table()[0], menu), "Actions…");
  // Without a lookup of its own the window reads the built-in menu table,
  // so a command with a menu row never shows as its id.
  const auto run_last = std::find_if(engine::shortcut_table().begin(), engine::shortcut_table().end(),
                                     [](const engine::ShortcutEntry& e) { return e.command == "plugins.runLast"; });
  ASSERT_NE(run_last, engine::shortcut_table().end());
  // The empty braces make an empty function, which selects the built-in menu table.
  EXPECT_EQ(shortcut_english_label(*run_last, {}), "Run last plugin");
}

TEST(ShortcutsWindow, SizesAndColumns) {
  // Nine lines of 28 points. The fullest group therefore has at least 25 rows, because 24 would
  // fill only eight lines in three columns.
  EXPECT_EQ(shortcuts_list_height(engine::shortcut_table(), engine::gesture_table()), 252.0f);
  EXPECT_EQ(shortcuts_window_width(1200), 1040.0f);
  EXPECT_EQ(shortcuts_window_width(500), 480.0f);
  EXPECT_EQ(shortcuts_window_width(700), 652.0f);
  using Sizes = std::vector<std::size_t>;
  EXPECT_EQ(column_sizes(0, 3), Sizes{});
  EXPECT_EQ(column_sizes(7, 3), (Sizes{3, 3, 1}));
  // A column size of 0 is treated as 1.
  EXPECT_EQ(column_sizes(3, 0), (Sizes{1, 1, 1}));
  EXPECT_EQ(column_sizes(27, 9), (Sizes{9, 9, 9}));
}

// The window as people see it, drawn on a 1100 × 420 point screen.
testing::ScenePicture draw_window(ShortcutsWindowState state) {
  auto scene = testing::SceneWindow::open(1100, 420);
  if (!scene) {
    ADD_FAILURE() << scene.error();
    return {};
  }
  // Changes only this function's copy, as the state is passed by value.
  state.open = true;
  // The size given here has to equal the scene's, because the window is anchored to the bottom
  // centre of that size.
  return (*scene)->draw([&](int) { shortcuts_window(state, 1100, 420, light_tokens(), true, nullptr); }, 4);
}

TEST(ShortcutsWindowScene, ViewGroupInEnglish) {
  auto picture = draw_window({.open = true, .group = kView, .query = {}});
  if (auto diff = testing::compare_with_reference(picture, "shortcuts_window_view")) ADD_FAILURE() << *diff;
}

TEST(ShortcutsWindowScene, SearchInGerman) {
  parse_language_pref("de", std::nullopt);
  auto picture = draw_window({.open = true, .group = kView, .query = "zoom"});
  auto empty = draw_window({.open = true, .group = kView, .query = "nichts passt hierzu"});
  // Set back once both pictures are drawn and before they are compared, so the tests that follow
  // get English texts.
  parse_language_pref("en", std::nullopt);
  if (auto diff = testing::compare_with_reference(picture, "shortcuts_window_search_de"))
    ADD_FAILURE() << *diff;
  if (auto diff = testing::compare_with_reference(empty, "shortcuts_window_empty_de")) ADD_FAILURE() << *diff;
}

TEST(ShortcutsWindowScene, PillsSelectAGroupAndTypingNarrowsTheSameFrame) {
  auto scene = testing::SceneWindow::open(1100, 420);
  ASSERT_TRUE(scene) << scene.error();
  ShortcutsWindowState state{.open = true, .group = kView, .query = {}};
  std::size_t rows_in_last_frame = 0;
  auto draw = [&](int) {
    shortcuts_window(state, 1100, 420, light_tokens(), true, nullptr);
    // Counted after the window has handled the frame's input, so the group and query are those it
    // has just stored.
    rows_in_last_frame = table_rows(state.group, state.query, true).size();
  };
  // A click on the "Zoom" pill, the fourth one.
  // The window takes its size in its first frames; the clicks come after.
  (*scene)->draw(draw, 6, [](ImGuiIO& io, int frame) {
    // A fixed point on the pill for this screen size and language; a changed header layout or pill
    // text can move the pill away from it.
    io.MousePos = ImVec2(186, 97);
    // The button is down in frame 3 alone, and its release in the next frame completes the click.
    io.MouseDown[0] = frame == 3;
  });
  EXPECT_EQ(state.group, kZoom);
  // A click into the search field, then "fit" typed one character a frame.
  (*scene)->draw(draw, 8, [](ImGuiIO& io, int frame) {
    io.MousePos = ImVec2(980, 95);
    io.MouseDown[0] = frame == 1;
    // Starts two frames after the press that focuses the field. Frames 3, 4 and 5 pick the
    // characters at 0, 1 and 2: "f", "i" and "t".
    if (frame >= 3 && frame <= 5) io.AddInputCharacter("fit"[frame - 3]);
  });
  EXPECT_EQ(state.query, "fit");
  EXPECT_EQ(rows_in_last_frame, table_rows(kAnyGroup, "fit", true).size());
  // A copy is closed, leaving `state` as the typing left it.
  ShortcutsWindowState closed = state;
  (*scene)->draw([&](int) { shortcuts_window(closed, 1100, 420, light_tokens(), true, nullptr); }, 6,
                 [](ImGuiIO& io, int frame) {
                   // A point on the window's close button.
                   io.MousePos = ImVec2(1075, 57);
                   io.MouseDown[0] = frame == 3;
                 });
  EXPECT_FALSE(closed.open);
  // Closing clears only the open flag, so the search is still there when the window is shown
  // again.
  EXPECT_EQ(closed.query, "fit");
}

}  // namespace
}  // namespace sketvane::ui
