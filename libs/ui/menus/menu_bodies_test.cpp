// The menu bodies driven with synthetic pointer and key input in a toolkit
// context without a window: which rows they show, what a click on each
// does, and the state they keep between frames.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>

#include "base/json/writer.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/context_menu.hpp"
#include "ui/menus/main_menu.hpp"
#include "ui/menus/main_menu_entries.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::ToolkitFrames;

// A separator is a 4-point gap, a 1-point line and another 4-point gap, as menu_separator draws
// it. Every click position below rests on this sum, so the two have to change together.
constexpr float kSeparatorHeight = 9.0f;

// The vertical centre of the item at `index`, in a body whose first row
// starts at `top`.
float item_centre(std::span<const MenuItem> items, std::size_t index, float top) {
  // Adds up the heights of the rows before `index`, then goes half a row down. With `top` 8 and
  // one row and one separator before the item, the result is 8 + kMenuRowHeight + 9 +
  // kMenuRowHeight / 2. The item at `index` must itself be a row, not a separator.
  float y = top;
  for (std::size_t i = 0; i < index; ++i) y += items[i].kind == MenuItem::Kind::Separator ? kSeparatorHeight : kMenuRowHeight;
  return y + kMenuRowHeight / 2;
}

// Finds a row by its label, so that the tests survive a reordering of the menu. A missing label
// records a failure and gives 0, which lets the test run on to its other checks.
std::size_t index_of(std::span<const MenuItem> items, std::string_view label) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].label == label) return i;
  ADD_FAILURE() << "no row " << label;
  return 0;
}

// The top-left corner of a popup's content (inside its 8-point margin).
ImVec2 content_of(const char* window) {
  // Looks the window up by name, so the popup must have been drawn before this is called.
  // Otherwise the result lies off screen and a click derived from it lands on no row.
  const ImGuiWindow* w = ImGui::FindWindowByName(window);
  if (!w) {
    ADD_FAILURE() << "no popup " << window;
    return ImVec2(-100, -100);
  }
  return ImVec2(w->Pos.x + kMenuFrameMargin, w->Pos.y + kMenuFrameMargin);
}

// What the bodies did, through a host whose every command can run.
struct Recorder {
  // Ids of the actions run, in order. An empty list after a click means that the row did nothing.
  std::vector<std::string> actions;
  std::vector<std::string> commands;  // "id args"
  int palettes = 0;
  std::string palette_query;
  int home_left = 0;
  // The reply to each command while `engine` is null. Tests set it to steer what a menu body does
  // after its command returns.
  json::Value answer = json::Value(json::Object{});
  engine::Engine* engine = nullptr;

  // The callbacks capture `this`, so the recorder must stay in place and outlive each host made
  // from it.
  MenuBodyHost host() {
    MenuBodyHost h;
    h.engine = engine;
    h.available = [](std::string_view) { return true; };
    h.run_action = [this](std::string_view id) { actions.emplace_back(id); };
    h.run_command = [this](std::string_view id, const json::Value& args) -> std::optional<json::Value> {
      commands.push_back(std::string(id) + " " + json::to_string(args));
      // With an engine the command really runs and a failure becomes nullopt. Without one the
      // canned answer is returned, so such a command never fails.
      if (engine) {
        auto r = engine::execute_command(*engine, id, args);
        if (!r) return std::nullopt;
        return *r;
      }
      return answer;
    };
    h.leave_home = [this] { ++home_left; };
    h.open_palette = [this](std::string query) {
      ++palettes;
      palette_query = std::move(query);
    };
    return h;
  }
};

// A body drawn in a popup of its own with its content at (8, 8), as the
// menus' own popups are: at least 240 wide.
std::function<void()> in_popup(const std::function<void()>& body) {
  // The body is captured by value because callers pass a lambda that becomes a temporary function
  // object, gone by the time a frame draws it. Whatever the body itself captures by reference must
  // still outlive the frames.
  return [body] { (void)menu_frame("test_menu", 0, 0, kMinMenuWidth, body); };
}

// Pointer input reaches a popup from the frame after it first appeared.
void click_after_showing(ToolkitFrames& frames, float x, float y, const std::function<void()>& draw) {
  // Two plain frames come first: the popup is measured in a hidden first frame and is in its place
  // by the second. Only then does the click at fixed coordinates meet the row it is meant for.
  frames.frame(draw);
  frames.frame(draw);
  frames.click(x, y, draw);
}

// Clicks a row by its computed position and compares the actions run. The same row is tried with
// and without embedded windows, to show that the mode alone decides whether it acts.
TEST(MenuBodies, FileMenuRowsRunTheirCommandOnlyWhenTheyCan) {
  const std::vector<MenuItem> items = menu_items("File");
  const float new_window = item_centre(items, index_of(items, "New window"), 8);
  const float from_template = item_centre(items, index_of(items, "New from template…"), 8);
  struct Case {
    bool embedded;
    float y;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {false, new_window, {"window.new"}},
      {true, new_window, {}},  // one window for everything: "New window" can't open one
      {false, from_template, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // A new toolkit context for each case keeps the pointer, hover state and remembered menu width
    // of one case out of the next.
    ToolkitFrames frames;
    Recorder rec;
    MenuBodyHost host = rec.host();
    host.windows_embedded = c.embedded;
    // Only the template row's command is refused, so the third case shows a row blocked by
    // `available` and the second one blocked by the embedded mode.
    host.available = [](std::string_view id) { return id != "file.newFromTemplate"; };
    bool chosen = false;
    click_after_showing(frames, 100, c.y, in_popup([&] {
      menu_width_setup();
      // The menu call stands before the `||` so that it runs in every frame. With the operands
      // swapped, the menu would no longer be drawn once a choice was made.
      chosen = menu_contents(host, "File") || chosen;
    }));
    EXPECT_EQ(rec.actions, c.want);
    // A click that runs nothing must not report a choice either, or the menu would close on a dead
    // row.
    EXPECT_EQ(chosen, !c.want.empty());
  }
}

// Opens the submenu by hovering and clicks one of its rows in each case. Only opening an existing
// file leaves home; the missing file runs no command, and clearing runs one but stays.
TEST(MenuBodies, OpenRecentOpensAFileAndLeavesHomeButClearingStays) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "menus_recent_here.sketvane";
  // The file has to exist on disk for its row to act. The stream is a temporary, so it is closed
  // at the end of this statement.
  std::ofstream(file) << "x";
  const std::vector<MenuItem> items = menu_items("File");
  // "Open recent" is the last entry of the File menu, so its position follows from the number of
  // items.
  const float recent_row = item_centre(items, items.size() - 1, 8);
  struct Case {
    int row;  // in the recent list: 0 the file, 1 the missing one, 2 "Clear recent"
    // The command's reply. The one holding an index goes with leaving home once, the one holding
    // only "ok" with staying there.
    json::Value answer;
    std::vector<std::string> want;
    int home_left;
  };
  const Case cases[] = {
      {0, json::Value(json::Object{{"index", json::Value(0)}}), {"file.openRecent {\"index\":0}"}, 1},
      {1, json::Value(json::Object{}), {}, 0},
      {2, json::Value(json::Object{{"ok", json::Value(true)}}), {"file.openRecent {\"clear\":true}"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ToolkitFrames frames;
    Recorder rec;
    rec.answer = c.answer;
    MenuBodyHost host = rec.host();
    host.recent_files = {file.string(), "/no/such/folder/gone.sketvane"};
    bool chosen = false;
    const auto draw = in_popup([&] {
      menu_width_setup();
      chosen = menu_contents(host, "File") || chosen;
    });
    frames.frame(draw);
    frames.frame(draw);
    // The hover has to come before the lookup below, because the submenu's window exists only once
    // its row has opened it.
    frames.hover(100, recent_row, draw);
    const ImVec2 at = content_of("submenu##File/Open recent");
    // The file rows sit directly under each other, so row 1 starts one row height down. "Clear
    // recent" is past two rows and a separator. The final 14 moves from the row's top edge into
    // its middle.
    const float y = at.y + (c.row == 2 ? 2 * kMenuRowHeight + kSeparatorHeight : c.row * kMenuRowHeight) + 14;
    frames.click(at.x + 40, y, draw);
    EXPECT_EQ(rec.commands, c.want);
    EXPECT_EQ(rec.home_left, c.home_left);
    EXPECT_EQ(chosen, !c.want.empty());
  }
  std::filesystem::remove(file);
}

TEST(MenuBodies, EmptyRecentListShowsOnlyADisabledClearRow) {
  ToolkitFrames frames;
  std::optional<json::Value> choice;
  MenuFrameResponse frame;
  const auto draw = [&] {
    frame = menu_frame("recent", 0, 0, kMinMenuWidth, [&] {
      // `choice` is written only when the menu returns something, so a later frame without a
      // choice can't wipe out an earlier one.
      if (auto c = recent_files_menu({}, ui_tokens(widget_memory(ImGui::GetCurrentContext())))) choice = c;
    });
  };
  // A y of 22 is the 8-point margin plus 14, inside the first row. The click does hit "Clear
  // recent", and still no choice comes back.
  click_after_showing(frames, 60, 22, draw);
  EXPECT_EQ(choice, std::nullopt);
  // One row and the margins: no separator above "Clear recent".
  EXPECT_FLOAT_EQ(frame.rect.max_y - frame.rect.min_y, kMenuRowHeight + 2 * kMenuFrameMargin);
}

// A path that ends in a slash or in ".." has no file name to show, so the whole path becomes the
// label. An empty path stays empty.
TEST(MenuBodies, RecentFileLabelIsTheFileName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/home/ana/Designs/Plan.sketvane", "Plan.sketvane"},
      {"Plan.sketvane", "Plan.sketvane"},
      {"/home/ana/", "/home/ana/"},
      {"/home/..", "/home/.."},
      {"", ""},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(recent_file_label(path), want) << path;
}

TEST(MenuBodies, MainMenuOpensThePaletteAndItsSubmenus) {
  // The Actions row.
  {
    ToolkitFrames frames;
    Recorder rec;
    const MenuBodyHost host = rec.host();
    bool close = false;
    // The popup's top is at 88 and its margin 8, so the content starts at 96. 15 points further
    // down lies inside the Actions row, the first one.
    click_after_showing(frames, 100, 96 + 15,
                        [&] { (void)menu_frame("main_menu", 8, 88, kMinMenuWidth, [&] { main_menu(host, {}, close); }); });
    EXPECT_EQ(rec.palettes, 1);
    EXPECT_EQ(rec.palette_query, "");
    EXPECT_TRUE(close);
  }
  // Hovering "Edit" opens its submenu beside it; a row there runs and closes.
  ToolkitFrames frames;
  Recorder rec;
  const MenuBodyHost host = rec.host();
  bool close = false;
  const auto draw = [&] {
    (void)menu_frame("main_menu", 8, 88, kMinMenuWidth, [&] { main_menu(host, {}, close); });
  };
  // The middle of the "Edit" row: the content's top at 96, the Actions row, 6 points more, the one
  // menu row above "Edit", and 14 into the row itself.
  const float edit_row = 96 + kActionsRowHeight + 6 + kMenuRowHeight + 14;
  frames.frame(draw);
  frames.frame(draw);
  frames.hover(100, edit_row, draw);
  EXPECT_EQ(main_submenu(widget_memory(ImGui::GetCurrentContext())), "Edit");
  const ImGuiWindow* main = ImGui::FindWindowByName("main_menu");
  const ImVec2 at = content_of("menu##Edit");
  // An assertion that ends the test, since the lines below read through this pointer.
  ASSERT_NE(main, nullptr);
  // The submenu's frame starts 12 points right of the main menu's content edge. For a main menu at
  // x 8 with 240 points of content the window ends at 264, so the submenu starts at 264 - 8 + 12 =
  // 268.
  EXPECT_FLOAT_EQ(at.x - kMenuFrameMargin, main->Pos.x + main->Size.x - kMenuFrameMargin + 12);
  // `edit_row` - 14 is the top of the row. Starting the frame 8 points higher makes up for the
  // margin, so the submenu's first row is level with "Edit".
  EXPECT_FLOAT_EQ(at.y - kMenuFrameMargin, edit_row - 14 - 8);
  // Moving onto the submenu keeps it open; its first row is "Undo".
  frames.click(at.x + 40, at.y + 14, draw);
  EXPECT_EQ(rec.actions, std::vector<std::string>{"edit.undo"});
  EXPECT_TRUE(close);
  // The request to close doesn't clear the name of the open submenu; it stays in the widget
  // memory.
  EXPECT_EQ(main_submenu(widget_memory(ImGui::GetCurrentContext())), "Edit");
}

// Draws one popup while the noted width and the language change. The width returned, the room
// inside and the popup's outer size must all agree, and the outer size adds the margin on both
// sides.
TEST(MenuBodies, MenuWidthIsRememberedPerLanguage) {
  ToolkitFrames frames;
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  float width = 0, available = 0, popup = 0;
  const auto draw = [&] {
    const MenuFrameResponse r = menu_frame("sized", 0, 0, kMinMenuWidth, [&] {
      width = menu_width_setup();
      available = ImGui::GetContentRegionAvail().x;
      menu_row("Row", "", true, false, 0, ui_tokens(memory));
    });
    popup = r.rect.max_x - r.rect.min_x;
  };
  frames.frame(draw);
  // Nothing wider has been noted yet, so the minimum applies. The short "Row" label notes its own
  // width too, but that is below the minimum.
  EXPECT_EQ(width, kMinMenuWidth);
  (void)note_menu_width(memory, 300);
  // Several frames give the auto-sized window time to settle on the new width before its size is
  // read.
  for (int i = 0; i < 3; ++i) frames.frame(draw);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(available, 300);
  EXPECT_EQ(popup, 300 + 2 * kMenuFrameMargin);
  // Another language starts from its own width, and the popup shrinks to it.
  parse_language_pref("de", std::nullopt);
  for (int i = 0; i < 3; ++i) frames.frame(draw);
  EXPECT_EQ(width, kMinMenuWidth);
  EXPECT_EQ(available, kMinMenuWidth);
  EXPECT_EQ(popup, kMinMenuWidth + 2 * kMenuFrameMargin);
  (void)note_menu_width(memory, 260);
  // The language is shared by the whole process, so going back to English also matters to the
  // tests that run later. The 260 noted for German must not have touched the English 300.
  parse_language_pref("en", std::nullopt);
  // One frame is enough here, because only the width read at the start of the content is checked
  // and not the popup's size.
  frames.frame(draw);
  EXPECT_EQ(width, 300);
}

// Rectangles noted under the same frame number add up: the first point lies only in the first
// rectangle, the second only in the second.
TEST(MenuBodies, SubmenuPopupsCountAsInsideTheirMenu) {
  WidgetMemory memory;
  note_submenu_rect(memory, 7, {100, 100, 200, 300});
  note_submenu_rect(memory, 7, {200, 50, 260, 90});
  EXPECT_TRUE(pointer_over_submenu(memory, 7, 150, 120));
  EXPECT_TRUE(pointer_over_submenu(memory, 7, 210, 60));
  EXPECT_FALSE(pointer_over_submenu(memory, 7, 90, 120));
  // Only the popups of the frame being drawn count.
  EXPECT_FALSE(pointer_over_submenu(memory, 8, 150, 120));
  // A rectangle noted for frame 8 takes the place of those of frame 7. The point was inside one of
  // the old ones, yet it no longer counts.
  note_submenu_rect(memory, 8, {0, 0, 10, 10});
  EXPECT_FALSE(pointer_over_submenu(memory, 8, 150, 120));
}

// The dialog counts as open while it holds a text or a pending join. The key source is passed in
// as a function, so the test can count how many presses are taken.
TEST(MenuBodies, JoinDialogOpensFocusedAndEscapeClosesItOnlyWhenOpen) {
  JoinDialogState dialog;
  int presses = 1;
  // Hands out one press per call until none is left. The first comparison stops the counter at 0
  // instead of letting it go negative.
  const auto take = [&] { return presses > 0 && presses-- > 0; };
  EXPECT_FALSE(close_join_dialog_on_escape(dialog, take));
  EXPECT_EQ(presses, 1);  // closed: the key press stays in the input

  dialog.text = "old";
  // The old text is replaced, not kept. An empty string still means open; only an absent text
  // means closed.
  open_join_dialog(dialog, "");
  EXPECT_EQ(dialog.text, std::optional<std::string>(""));
  EXPECT_TRUE(dialog.focus_link);
  // Without a key press an open dialog stays as it is.
  EXPECT_FALSE(close_join_dialog_on_escape(dialog, [] { return false; }));
  EXPECT_TRUE(dialog.text.has_value());

  dialog.text = "sketvane://join/abc";
  dialog.pending = "sketvane://join/abc";
  presses = 2;
  EXPECT_TRUE(close_join_dialog_on_escape(dialog, take));
  EXPECT_EQ(presses, 0);  // every press of the frame is taken
  EXPECT_EQ(dialog.text, std::nullopt);
  EXPECT_EQ(dialog.pending, std::nullopt);
  EXPECT_FALSE(dialog.focus_link);

  // A pending join alone keeps the dialog open too.
  dialog.pending = "x";
  presses = 1;
  EXPECT_TRUE(close_join_dialog_on_escape(dialog, take));
}

// Uses the form that reads the toolkit's own key state. Code that runs later in the same frame
// must not see the Escape that closed the dialog, but must see it when there was nothing to close.
TEST(MenuBodies, EscapeForTheJoinDialogIsTakenOutOfTheFrameInput) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    ToolkitFrames frames;
    JoinDialogState dialog;
    if (open) open_join_dialog(dialog, "abc");
    bool seen_after = false;
    frames.key(ImGuiKey_Escape, [&] {
      (void)close_join_dialog_on_escape(dialog);
      // Has to run after the dialog has had its turn within the same frame, since that order is
      // what is tested.
      seen_after = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    });
    EXPECT_EQ(seen_after, !open);
    EXPECT_FALSE(dialog.text.has_value());
  }
}

}  // namespace
}  // namespace sketvane::ui

namespace sketvane::ui {
namespace {

// Checks that the host built from a real application passes each call on to it: state is read from
// the app, palette and home changes are written to it, and commands run on its engine.
TEST(MenuBodies, EditorHostReachesTheApplication) {
  EditorApp app(engine::Engine::from_document(engine::default_document("Plan")), HostHooks{});
  app.engine.prefs.recent_files = {"/a/One.sketvane"};
  app.ui.home_forced = true;
  // Four different numbers, so that a mixed-up side would show.
  app.canvas_rect = {1, 2, 3, 4};
  std::vector<std::string> actions;
  const MenuBodyHost host = menu_body_host(app, [&](std::string_view id) { actions.emplace_back(id); });
  EXPECT_EQ(host.engine, &app.engine);
  EXPECT_EQ(host.recent_files, app.engine.prefs.recent_files);
  EXPECT_EQ(host.canvas_rect, app.canvas_rect);
  host.open_palette("");
  EXPECT_EQ(app.ui.palette, std::optional<std::string>(""));
  host.open_palette("ell");
  EXPECT_EQ(app.ui.palette, std::optional<std::string>("ell"));
  host.leave_home();
  EXPECT_FALSE(app.ui.home_forced);
  EXPECT_TRUE(host.run_command("select.all", json::Value(json::Object{})).has_value());
  // An unknown command gives no value back, unlike the successful one before it.
  EXPECT_FALSE(host.run_command("no.such.command", json::Value(json::Object{})).has_value());
  EXPECT_TRUE(app.notice.has_value());  // the runner showed the failure
  // Menu actions go to the callback given to menu_body_host, so the id shows up in the list.
  host.run_action("edit.undo");
  EXPECT_EQ(actions, std::vector<std::string>{"edit.undo"});
  // Check marks follow the active tab's view switches.
  app.engine.tabs[0].view.rulers = true;
  app.engine.tabs[0].view.pixel_grid = false;
  EXPECT_TRUE(host.toggle_on("view.rulers"));
  EXPECT_FALSE(host.toggle_on("view.pixelGrid"));
  // An id that isn't a view switch has no check mark, so the answer is false.
  EXPECT_FALSE(host.toggle_on("file.new"));
}

}  // namespace
}  // namespace sketvane::ui
