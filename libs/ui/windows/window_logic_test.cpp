/*
 * Checks how tabs, windows and window states move together, with a fake window system that records
 * calls and answers from values the tests set. WindowLogic installs an application with three tabs
 * and runs extra-window frames with a small function as their body, so nothing is drawn.
 * WindowFrames adds an ImGui context and runs the editor's own frame with simulated pointer input.
 * Window ids start at 1 in each test, while 0 stands for the main window.
 */
#include "ui/windows/window_logic.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <map>
#include <set>
#include <stdexcept>

#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/widget_memory.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::Object;
using testing::Value;

// The operating-system windows as a record of what was asked of them.
struct FakeWindows : WindowSystem {
  bool one = false;
  bool reader = false;
  // A window missing from these maps has an unknown rectangle, which is how tests reach the
  // default size and the empty position.
  std::map<std::uint64_t, Rect> outer, inner;
  std::set<std::uint64_t> keyboard;
  std::map<std::uint64_t, bool> full;
  std::vector<std::uint64_t> focused, repainted;
  std::vector<std::pair<std::uint64_t, std::array<float, 2>>> moved, resized;
  std::vector<WindowShow> shown;
  std::vector<RetiredWindowState> retired;

  bool one_window() const override { return one; }
  bool screen_reader_active() const override { return reader; }
  // `shown` holds the latest list alone, while `retired` gathers the states of all calls, so a
  // test can look for a state after several frames.
  void show_windows(std::vector<WindowShow> w, std::vector<RetiredWindowState> r) override {
    shown = std::move(w);
    for (auto& x : r) retired.push_back(std::move(x));
  }
  void focus(std::uint64_t id) override { focused.push_back(id); }
  bool has_keyboard_focus(std::uint64_t id) const override { return keyboard.contains(id); }
  bool fullscreen(std::uint64_t id) const override { return full.contains(id) && full.at(id); }
  void set_fullscreen(std::uint64_t id, bool on) override { full[id] = on; }
  void move(std::uint64_t id, std::array<float, 2> p) override { moved.emplace_back(id, p); }
  void resize(std::uint64_t id, std::array<float, 2> s) override { resized.emplace_back(id, s); }
  void repaint(std::uint64_t id) override { repainted.push_back(id); }
  std::optional<Rect> outer_rect(std::uint64_t id) const override {
    return outer.contains(id) ? std::optional(outer.at(id)) : std::nullopt;
  }
  std::optional<Rect> inner_rect(std::uint64_t id) const override {
    return inner.contains(id) ? std::optional(inner.at(id)) : std::nullopt;
  }
};

// An editor with the tabs Plan, B and C, in the UI thread's slot, and a
// window system of fakes.
struct WindowLogic : testing::AppFixture {
  // Points at the application after SetUp has moved it into the slot; `app` itself is empty from
  // then on. It is valid until uninstall_app.
  EditorApp* a = nullptr;
  std::shared_ptr<FakeWindows> os = std::make_shared<FakeWindows>();
  FrameContext frame;
  int recoveries = 0;

  void SetUp() override {
    AppFixture::SetUp();
    engine::add_tab(app->engine, engine::open_document(doc::Document("B")));
    engine::add_tab(app->engine, engine::open_document(doc::Document("C")));
    app->engine.active = 0;
    app->window_system = os;
    // Counts the recovery writes, so that a test can tell how often a panic asked for one.
    app->host.write_recovery = [this](engine::Engine&) { ++recoveries; };
    a = app.get();
    install_app(std::move(app));
  }
  void TearDown() override {
    uninstall_app();
    AppFixture::TearDown();
  }

  // The id behind an index. Closing a tab shifts the indices after it, so take the id before a
  // step that closes tabs.
  std::uint64_t tab(std::size_t i) const { return a->engine.tabs[i].id; }
  // Puts another document in `saved`, so that it no longer matches the open one; setting `saved`
  // back to `document` makes the tab saved again.
  void make_unsaved(std::size_t i) { a->engine.tabs[i].saved = engine::DocHandle(doc::Document("Other")); }
  std::uint64_t open_window(std::size_t index) {
    auto id = route_file_command(*a, index, std::nullopt);
    EXPECT_TRUE(id) << id.error();
    return id.value_or(0);
  }
  // Throws when the id has no record, so a test stops there instead of reading a record that is
  // not present. The reference is good until the list of windows changes.
  ExtraWindow& record(std::uint64_t id) {
    for (ExtraWindow& w : a->extra_windows) {
      if (w.id == id) return w;
    }
    throw std::logic_error("no record");
  }
  // A frame of an extra window whose body is the given step.
  bool frame_of(std::uint64_t id, const std::function<void(EditorApp&)>& body) {
    // Takes the path of a real frame, with the borrow, the exchange of states and the upkeep after
    // it; the body alone is replaced.
    return window_ui(id, frame, [&](EditorApp& app, FrameContext&) { body(app); });
  }
  std::string list() const {
    return base::json::to_string(window_list_json(a->engine, a->extra_windows, a->focused_window,
                                                  a->current_window, a->main_active_tab));
  }
};

TEST_F(WindowLogic, RoutingRefusesBadIndicesAndKeepsFilesAsTabsInOneWindow) {
  // With three tabs, index 5 is out of range and is refused with its own text, before the question
  // whether windows can open.
  EXPECT_EQ(route_file_command(*a, std::size_t{5}, std::nullopt).error(), "no open file 5");
  EXPECT_TRUE(a->extra_windows.empty());

  const struct {
    const char* name;
    bool no_system, one, reader;
    std::string_view message;
  } cases[] = {
      {"no window system", true, false, false, kOneWindowMessage},
      {"one-window build", false, true, false, kOneWindowMessage},
      {"screen reader", false, false, true, kScreenReaderMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a->window_system = c.no_system ? nullptr : os;
    os->one = c.one;
    os->reader = c.reader;
    const std::size_t tabs = a->engine.tabs.size();
    EXPECT_EQ(route_file_command(*a, NewFile{}, std::nullopt).error(), c.message);
    // Each case adds one tab through the new file, so the count is taken afresh inside the loop.
    // The index that follows opens nothing.
    EXPECT_EQ(a->engine.tabs.size(), tabs + 1) << "the file opens as a tab";
    EXPECT_EQ(route_file_command(*a, std::size_t{0}, std::nullopt).error(), c.message);
    // rfind from position 0 matches at the start of the text alone. It tells the error of the
    // failed open from the fallback "no file opened", which would mean that the command left no
    // error.
    EXPECT_EQ(route_file_command(*a, std::string("/no/such/file.sketvane"), std::nullopt).error().rfind("no file", 0),
              std::string::npos)
        << "a failed open reports its own error";
    EXPECT_TRUE(a->extra_windows.empty());
  }
}

// The menus' "New window" row is disabled exactly when every window shows
// inside the main one; a screen reader opens files as tabs too, but the
// row stays: it still opens the file.
TEST_F(WindowLogic, TheMenusNewWindowRowIsDisabledInOneWindowMode) {
  const struct {
    const char* name;
    bool no_system, one, reader;
    bool enabled;
  } cases[] = {
      {"windows of their own", false, false, false, true},
      {"no window system", true, false, false, false},
      {"one-window build", false, true, false, false},
      {"screen reader", false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, since the case without a window system would otherwise carry over into
    // the next ones.
    a->window_system = c.no_system ? nullptr : os;
    os->one = c.one;
    os->reader = c.reader;
    const MenuBodyHost host = menu_body_host(*a, [](std::string_view) {});
    EXPECT_EQ(host.windows_embedded, !c.enabled);
    EXPECT_EQ(menu_command_enabled(host, "window.new"), c.enabled);
    EXPECT_TRUE(menu_command_enabled(host, "file.new")) << "only New window depends on the windows";
  }
}

TEST_F(WindowLogic, NewWindowsCascadeFromTheCurrentOneAndTakeItsPanels) {
  a->ui.left_tab = 1;
  a->ui.right_tab = 2;
  a->ui.title_bar_mode = 1;
  a->panel_widths = {300, 260};
  // No rectangles are known yet, so the window takes the default size and no position. The panel
  // values set above must reach its record, because a new window starts with a copy of them.
  const std::uint64_t first = open_window(1);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(record(first).size, (std::array<float, 2>{1280, 800}));
  EXPECT_FALSE(record(first).position) << "the system places it";
  EXPECT_EQ(record(first).tabs, std::vector<std::uint64_t>{tab(1)});
  EXPECT_EQ(record(first).active_tab, tab(1));
  EXPECT_EQ(record(first).ui->ui.left_tab, 1);
  EXPECT_EQ(record(first).ui->ui.right_tab, 2);
  EXPECT_EQ(record(first).ui->ui.title_bar_mode, 1);
  EXPECT_EQ(record(first).ui->panel_widths, (std::array<float, 2>{300, 260}));
  EXPECT_EQ(a->focused_window, first);
  // Opening asks the main window, id 0, for a frame.
  EXPECT_EQ(os->repainted, std::vector<std::uint64_t>{0});

  // The corner (100, 50) plus 32 each way gives (132, 82), and the inner rectangle gives 1100 -
  // 100 = 1000 by 750 - 50 = 700.
  os->outer[0] = {100, 50, 1100, 750};
  os->inner[0] = {100, 50, 1100, 750};
  const std::uint64_t second = open_window(2);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(record(second).position, (std::array<float, 2>{132, 82}));
  EXPECT_EQ(record(second).size, (std::array<float, 2>{1000, 700}));
  // A given position wins; a tab moves out of the window that held it.
  const auto third = route_file_command(*a, std::size_t{1}, Position{5, 6});
  ASSERT_TRUE(third);
  EXPECT_EQ(record(*third).position, (std::array<float, 2>{5, 6}));
  // The emptied record is still listed here; its removal is left to process_window_closes.
  EXPECT_TRUE(record(first).tabs.empty());
  EXPECT_EQ(window_of_tab(a->extra_windows, tab(1)), *third);
}

TEST_F(WindowLogic, FocusAndTheWindowList) {
  EXPECT_EQ(list(), R"([{"active":"Plan","files":["Plan","B","C"],"focused":true,"id":0,"main":true,)"
                    R"("title":"Plan )" "\u2013" R"( tallowbay UI"}])");
  EXPECT_EQ(base::json::to_string(*focus_window(*a, 0)), R"({"focused":0})");
  EXPECT_EQ(os->focused, std::vector<std::uint64_t>{0});
  // Window 4 does not exist, so the call returns the error text.
  EXPECT_EQ(focus_window(*a, 4).error(), "no window 4");
  const std::uint64_t w = open_window(2);
  make_unsaved(2);
  EXPECT_EQ(base::json::to_string(*focus_window(*a, w)), R"({"focused":1})");
  EXPECT_EQ(a->focused_window, w);
  EXPECT_EQ(os->focused.back(), w);
  // Tab C has left the main window's files for those of window 1, and being unsaved it has a
  // bullet in the title. The main window still shows Plan, since opening the window did not change
  // the engine's active tab.
  EXPECT_EQ(list(), R"([{"active":"Plan","files":["Plan","B"],"focused":false,"id":0,"main":true,)"
                    R"("title":"Plan )" "\u2013" R"( tallowbay UI"},)"
                    R"({"active":"C","files":["C"],"focused":true,"id":1,"main":false,)"
                    R"("title":"C )" "\u2022" R"( )" "\u2013" R"( tallowbay UI"}])");
  EXPECT_EQ(base::json::to_string(*focus_window(*a, 0)), R"({"focused":0})");
  EXPECT_FALSE(a->focused_window);
}

TEST_F(WindowLogic, WindowRequestsActInOrderAndReportFailuresAsTheNotice) {
  // The order matters: window.new moves the focus to the new window, and the last request brings
  // it back to 0, which leaves focused_window empty. Neither fullscreen request names a window, so
  // both act on the main one.
  a->window_requests = {
      {"window.new", Value(Object{{"index", Value(std::uint64_t{2})}})},
      {"window.fullscreen", Value(Object{})},
      {"window.fullscreen", Value(Object{{"on", Value(true)}})},
      {"window.focus", Value(Object{{"id", Value(std::uint64_t{0})}})},
  };
  process_window_requests(*a);
  EXPECT_TRUE(a->window_requests.empty());
  ASSERT_EQ(a->extra_windows.size(), 1u);
  EXPECT_EQ(a->extra_windows[0].tabs, std::vector<std::uint64_t>{tab(2)});
  // The first request finds no entry and turns fullscreen on. If the second toggled too, instead
  // of following its "on", the result would be false.
  EXPECT_TRUE(os->full[0]) << "toggled on, then asked on";
  EXPECT_FALSE(a->focused_window);
  EXPECT_FALSE(a->notice);

  const struct {
    engine::UiRequest request;
    const char* notice;
  } failures[] = {
      {{"window.new", Value(Object{{"index", Value(std::uint64_t{9})}})}, "no open file 9"},
      {{"window.focus", Value(Object{{"id", Value(std::uint64_t{7})}})}, "no window 7"},
      {{"window.focus", Value(Object{})}, "no window null"},
  };
  for (const auto& f : failures) {
    a->window_requests = {f.request};
    process_window_requests(*a);
    ASSERT_TRUE(a->notice) << f.notice;
    EXPECT_EQ(a->notice->text, f.notice);
  }
  // A path opens the file in a new window.
  a->window_requests = {{"window.new", Value(Object{{"path", Value("/no/such/file.sketvane")}})}};
  process_window_requests(*a);
  // The count is still the one window opened at the top, so the failed path has added none.
  EXPECT_EQ(a->extra_windows.size(), 1u);
  EXPECT_FALSE(a->notice->text.empty());
}

TEST_F(WindowLogic, TheFrameOfAWindowThatIsGoneDrawsNothingAndWarnsOfNothing) {
  bool drew = false;
  // A missing window counts as handled: the result is true, and the callback, which warns on false
  // alone, writes nothing to the log.
  EXPECT_TRUE(frame_of(9, [&](EditorApp&) { drew = true; }));
  extra_window_callback(9, frame);
  EXPECT_FALSE(drew);
  EXPECT_EQ(log.str(), "");
}

TEST_F(WindowLogic, ABusySlotDrawsNothingAndWarns) {
  const std::uint64_t w = open_window(1);
  {
    // Holding the borrow makes window_ui's own attempt fail. The braces release it, so that the
    // frame at the end can take it again.
    auto held = AppBorrow::take();
    ASSERT_TRUE(held);
    bool drew = false;
    EXPECT_FALSE(frame_of(w, [&](EditorApp&) { drew = true; }));
    EXPECT_FALSE(drew);
    // The warning comes from this callback; frame_of calls window_ui directly, which returns false
    // without logging.
    extra_window_callback(w, frame);
  }
  EXPECT_NE(log.str().find("window 1: the app is busy or not installed"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("sketvane_ui::windows"), std::string::npos) << log.str();
  // The next frame draws.
  bool drew = false;
  EXPECT_TRUE(frame_of(w, [&](EditorApp&) { drew = true; }));
  EXPECT_TRUE(drew);
}

TEST_F(WindowLogic, AWindowFrameRunsInThatWindowsStateAndHandsItBack) {
  const std::uint64_t w = open_window(1);
  // The main window is on C while the extra window holds B, and their left panels differ, so a
  // mix-up of the two states or of the active tab shows in the values below.
  a->engine.active = 2;
  a->ui.left_tab = 1;
  record(w).ui->ui.left_tab = 0;
  os->keyboard = {w};
  std::optional<std::uint64_t> inside_window, inside_active;
  int inside_left_tab = -1;
  EXPECT_TRUE(frame_of(w, [&](EditorApp& app) {
    inside_window = app.current_window;
    inside_active = app.engine.active_tab()->id;
    inside_left_tab = app.ui.left_tab;
    // Changes the application during the frame. The change must end up in the window's record, as
    // 1, and leave the main window's value at 0.
    app.ui.right_tab = 1;
  }));
  EXPECT_EQ(inside_window, w);
  EXPECT_EQ(inside_active, tab(1)) << "the engine's active tab is one of the window's";
  EXPECT_EQ(inside_left_tab, 0);
  EXPECT_EQ(a->focused_window, w) << "the window had the keyboard focus";
  // Afterwards the main window's state and tab are back.
  EXPECT_FALSE(a->current_window);
  EXPECT_EQ(a->ui.left_tab, 1);
  EXPECT_EQ(a->ui.right_tab, 0);
  // The main window's tab is remembered before the frame and selected again after it, so index 2
  // returns although the frame ran on tab 1.
  EXPECT_EQ(a->engine.active, 2u);
  EXPECT_EQ(record(w).ui->ui.right_tab, 1);
}

TEST_F(WindowLogic, FilesOpenedInAWindowsFrameJoinThatWindow) {
  const std::uint64_t w1 = open_window(1);
  const std::uint64_t w2 = open_window(2);
  EXPECT_TRUE(frame_of(w1, [](EditorApp& app) { app.run_command("file.new", Value(Object{})); }));
  ASSERT_EQ(a->engine.tabs.size(), 4u);
  // The new tab's id is above the highest one from before the body, and no record holds it, so it
  // joins w1 and becomes the tab that w1 shows.
  EXPECT_EQ(window_of_tab(a->extra_windows, tab(3)), w1);
  EXPECT_EQ(record(w1).active_tab, tab(3));
  // One that another window claimed in the same frame stays there.
  EXPECT_TRUE(frame_of(w1, [&](EditorApp& app) {
    app.run_command("file.new", Value(Object{}));
    record(w2).tabs.push_back(app.engine.active_tab()->id);
  }));
  // The id is new here as well, but a record already holds it, so the step that joins new tabs
  // passes it over.
  EXPECT_EQ(window_of_tab(a->extra_windows, tab(4)), w2);
  // The same command in the main window leaves the tab there.
  a->run_command("file.new", Value(Object{}));
  EXPECT_EQ(window_of_tab(a->extra_windows, a->engine.tabs.back().id), std::nullopt);
}

TEST_F(WindowLogic, APanicInAWindowsFrameIsReportedAndTheFileStillJoins) {
  const std::uint64_t w = open_window(1);
  // The body opens a file and then throws. The inner guard catches that, so the steps after the
  // body still run and the new tab joins the window.
  EXPECT_TRUE(frame_of(w, [](EditorApp& app) {
    app.run_command("file.new", Value(Object{}));
    throw std::runtime_error("bad layer");
  }));
  EXPECT_EQ(window_of_tab(a->extra_windows, a->engine.tabs.back().id), w);
  // The panic is reported while the window's state is in the application, so the notice goes back
  // to the record with the rest of that state.
  ASSERT_TRUE(record(w).ui->notice) << "the notice is the window's own";
  EXPECT_EQ(record(w).ui->notice->text, "Internal error (please report): bad layer");
  EXPECT_EQ(recoveries, 1);
  EXPECT_NE(log.str().find("UI panic: bad layer"), std::string::npos);
  EXPECT_FALSE(a->current_window);
}

TEST_F(WindowLogic, ChangedPreferencesRepaintEveryOtherWindow) {
  const std::uint64_t w1 = open_window(1);
  const std::uint64_t w2 = open_window(2);
  // Opening the two windows has already asked for repaints of the main window, which would blur
  // the check that follows.
  os->repainted.clear();
  EXPECT_TRUE(frame_of(w1, [](EditorApp&) {}));
  EXPECT_TRUE(os->repainted.empty()) << "nothing changed";
  EXPECT_TRUE(frame_of(w1, [](EditorApp& app) { app.engine.prefs.theme = "dark"; }));
  // Window w1 is the one being drawn and is left out; the main window comes first, then the
  // remaining records.
  EXPECT_EQ(os->repainted, (std::vector<std::uint64_t>{0, w2}));
}

TEST_F(WindowLogic, AFrameRecordsTheWindowsRectanglesWhenKnown) {
  const std::uint64_t w = open_window(1);
  EXPECT_TRUE(frame_of(w, [](EditorApp&) {}));
  EXPECT_EQ(record(w).size, (std::array<float, 2>{1280, 800})) << "unknown rectangles keep the old values";
  EXPECT_FALSE(record(w).position);
  // The rectangles differ on purpose: the position comes from the outer one, (40, 30), and the
  // size from the inner one, 939 - 41 = 898 by 629 - 60 = 569.
  os->outer[w] = {40, 30, 940, 630};
  os->inner[w] = {41, 60, 939, 629};
  EXPECT_TRUE(frame_of(w, [](EditorApp&) {}));
  EXPECT_EQ(record(w).position, (std::array<float, 2>{40, 30}));
  EXPECT_EQ(record(w).size, (std::array<float, 2>{898, 569}));
}

TEST_F(WindowLogic, TearingTheOnlyTabIntoANewWindowClosesTheOldOneNextFrame) {
  const std::uint64_t w1 = open_window(1);
  std::expected<std::uint64_t, std::string> torn;
  // Tab 1 is the only tab of w1, so moving it out during w1's own frame leaves that record empty
  // but listed.
  EXPECT_TRUE(frame_of(w1, [&](EditorApp& app) { torn = route_file_command(app, std::size_t{1}, Position{10, 10}); }));
  ASSERT_TRUE(torn);
  EXPECT_TRUE(record(w1).tabs.empty());
  process_window_closes(*a, frame);
  ASSERT_EQ(a->extra_windows.size(), 1u);
  EXPECT_EQ(a->extra_windows[0].id, *torn);
  show_extra_windows(*a);
  // The frame's own call has already shown both windows. `shown` keeps the latest list, in which
  // the torn-off window is alone.
  ASSERT_EQ(os->shown.size(), 1u);
  EXPECT_EQ(os->shown[0].id, *torn);
  EXPECT_EQ(os->shown[0].title, "B \u2013 tallowbay UI");
  ASSERT_EQ(os->retired.size(), 1u) << "the closed window's state goes with its window";
  EXPECT_EQ(os->retired[0].id, w1);
}

TEST_F(WindowLogic, ClosingAnExtraWindowAsksOnlyAboutUnsavedWork) {
  const std::uint64_t saved = open_window(1);
  const std::uint64_t dirty = open_window(2);
  make_unsaved(2);
  frame.close_requested = true;
  // Without unsaved work the window goes straight into the close queue, and the main window is
  // asked for a frame to act on it.
  EXPECT_TRUE(frame_of(saved, [](EditorApp&) {}));
  EXPECT_EQ(a->close_queue, (std::vector<std::optional<std::uint64_t>>{saved}));
  EXPECT_EQ(os->repainted.back(), 0u) << "the main window acts on the queue";
  frame.close_requested = true;
  EXPECT_TRUE(frame_of(dirty, [](EditorApp&) {}));
  // The close request is handled while the window's state is in the application, so the open
  // dialog is recorded in that window's state and not in the main one's.
  EXPECT_TRUE(record(dirty).ui->unsaved_dialog_open);
  EXPECT_FALSE(a->unsaved_dialog_open) << "the main window shows no dialog";
  EXPECT_EQ(a->close_queue.size(), 1u);
  process_window_closes(*a, frame);
  EXPECT_EQ(a->engine.tabs.size(), 2u) << "B closed without a question";
  ASSERT_EQ(a->extra_windows.size(), 1u);
  // The window with unsaved work was not queued, so it and its tab outlive the closing of the
  // other.
  EXPECT_EQ(a->extra_windows[0].id, dirty);
  EXPECT_FALSE(a->quit_confirmed);
}

TEST_F(WindowLogic, ClosingTheMainWindowPromotesTheFirstExtraWindow) {
  const std::uint64_t first = open_window(1);
  const std::uint64_t second = open_window(2);
  record(first).position = Position{300, 200};
  record(first).size = {900, 600};
  record(first).ui->ui.left_tab = 1;
  bool closed = false;
  frame.close_window = [&] { closed = true; };
  // An empty entry stands for the main window. Two extra windows are open, so this must promote
  // one and not call close_window.
  a->close_queue = {std::nullopt};
  process_window_closes(*a, frame);
  EXPECT_FALSE(closed);
  ASSERT_EQ(a->engine.tabs.size(), 2u) << "Plan closed";
  EXPECT_EQ(a->engine.tabs[0].document->name, "B");
  ASSERT_EQ(a->extra_windows.size(), 1u);
  EXPECT_EQ(a->extra_windows[0].id, second);
  EXPECT_EQ(window_of_tab(a->extra_windows, a->engine.tabs[0].id), std::nullopt) << "B is the main window's now";
  // B was at index 1 until Plan closed. It is the promoted window's active tab, so index 0 is
  // selected.
  EXPECT_EQ(a->engine.active, 0u);
  EXPECT_EQ(a->ui.left_tab, 1) << "with the first window's state";
  // The operating-system window 0 stays and takes over the position and size recorded for the
  // promoted one.
  EXPECT_EQ(os->moved, (std::vector<std::pair<std::uint64_t, std::array<float, 2>>>{{0, {300, 200}}}));
  EXPECT_EQ(os->resized, (std::vector<std::pair<std::uint64_t, std::array<float, 2>>>{{0, {900, 600}}}));
  EXPECT_FALSE(a->focused_window);
  // With no extra window left, closing the main window ends the program.
  a->close_queue = {second, std::nullopt};
  process_window_closes(*a, frame);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(a->quit_confirmed);
}

TEST_F(WindowLogic, TheActiveTabsWindowComesForward) {
  const std::uint64_t w = open_window(2);
  // Opening the window may have left calls in these records, and the checks below compare them
  // whole.
  os->focused.clear();
  os->repainted.clear();
  // The main window switched to a tab that the extra window holds.
  a->engine.active = 2;
  follow_active_tab(*a, a->engine.tabs.size());
  EXPECT_EQ(record(w).active_tab, tab(2));
  EXPECT_EQ(a->focused_window, w);
  EXPECT_EQ(os->focused, std::vector<std::uint64_t>{w});
  EXPECT_EQ(os->repainted, std::vector<std::uint64_t>{w});
  // Not after a frame that closed a tab.
  a->focused_window.reset();
  // A count of four before the frame against three now looks like a closed tab, so the focus is
  // left alone although C still belongs to the other window.
  follow_active_tab(*a, a->engine.tabs.size() + 1);
  EXPECT_FALSE(a->focused_window);
  // The main window keeps its own active tab.
  a->engine.active = 1;
  follow_active_tab(*a, a->engine.tabs.size());
  EXPECT_FALSE(a->focused_window);
}

TEST_F(WindowLogic, TheActiveTabStaysInTheWindowBeingDrawn) {
  const std::uint64_t w = open_window(2);
  engine::add_tab(a->engine, engine::open_document(doc::Document("D")));
  record(w).tabs.push_back(tab(3));
  // Set by hand in place of a running frame. The window holds C at index 2 and D at index 3, the
  // main window Plan and B.
  a->current_window = w;
  const struct {
    std::size_t active;
    std::optional<std::uint64_t> preferred;
    std::size_t expected;
  } cases[] = {
      {0, std::nullopt, 2},  // the main window's tab gives way to the first
      {3, std::nullopt, 3},  // the window's own stays
      {2, 3, 3},             // the preferred one wins
      {3, 0, 3},             // a preferred tab of another window does not
  };
  for (const auto& c : cases) {
    a->engine.active = c.active;
    // The table gives preferred tabs as indices, which are turned into ids here because
    // select_window_tab compares ids.
    select_window_tab(*a, c.preferred ? std::optional(tab(*c.preferred)) : std::nullopt);
    EXPECT_EQ(a->engine.active, c.expected) << c.active;
  }
  a->current_window.reset();
}

// The real editor frame of an extra window, in a toolkit context of its
// own without a renderer.
struct WindowFrames : WindowLogic {
  std::optional<testing::ToolkitFrames> toolkit;
  void SetUp() override {
    WindowLogic::SetUp();
    toolkit.emplace(1000, 700);
    a->window_ready = true;
  }
  void TearDown() override {
    // The application goes while the toolkit context still exists. The base TearDown then calls
    // uninstall_app once more, on an empty slot.
    uninstall_app();
    toolkit.reset();
    WindowLogic::TearDown();
  }
  void draw(std::uint64_t id) {
    // The frame has no body of its own, so window_ui runs the editor's window_frame inside an
    // ImGui frame.
    toolkit->frame([&] { EXPECT_TRUE(window_ui(id, frame)); });
  }
  // A frame of the main window with the pointer there.
  void main_frame(float x, float y, int button, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    io.MouseDown[0] = button == 0 && down;
    io.MouseDown[1] = button == 1 && down;
    toolkit->frame([&] { a->window_frame(frame); });
  }
};

TEST_F(WindowFrames, SavingWhileTheDialogIsOpenClosesTheDialogNotTheWindow) {
  const std::uint64_t w = open_window(2);
  make_unsaved(2);
  frame.close_requested = true;
  draw(w);
  EXPECT_TRUE(record(w).ui->unsaved_dialog_open);
  // Both handles now hold the same document, so the tab has no unsaved changes while the dialog is
  // still open.
  a->engine.tabs[2].saved = a->engine.tabs[2].document;
  draw(w);
  EXPECT_FALSE(record(w).ui->unsaved_dialog_open);
  // The empty queue shows that the pending close was dropped and not carried out once the work was
  // saved.
  EXPECT_TRUE(a->close_queue.empty());
  EXPECT_EQ(a->extra_windows.size(), 1u);
}

TEST_F(WindowFrames, WindowRequestsQueuedInAWindowsFrameOpenFromIt) {
  const std::uint64_t w = open_window(2);
  os->inner[w] = {0, 0, 900, 640};
  record(w).ui->ui.right_tab = 2;
  // Queued before the frame and acted on during it, while w is the current window. The new window
  // therefore takes the size and panels of w and not those of the main one.
  a->window_requests = {{"window.new", Value(Object{})}};
  draw(w);
  ASSERT_EQ(a->extra_windows.size(), 2u);
  const ExtraWindow& made = a->extra_windows[1];
  EXPECT_EQ(made.size, (std::array<float, 2>{900, 640}));
  EXPECT_EQ(made.ui->ui.right_tab, 2);
  EXPECT_EQ(a->engine.tabs.size(), 4u);
  // The new file sits in the new window alone. Its record already holds the tab when the frame of
  // w looks for new tabs to join.
  EXPECT_EQ(made.tabs, std::vector<std::uint64_t>{a->engine.tabs.back().id});
}

TEST_F(WindowFrames, ATabDraggedOffTheBarOpensUnderThePointerUnlessThereIsOneWindow) {
  os->inner[0] = {100, 50, 1100, 750};
  const float x = home_tab_left(0, 0) + 44 + 50;  // inside the first tab
  auto drag_to = [&](float y) {
    // One drag in six frames: hover at 20, press there, move halfway, move to the target, release,
    // and one more frame after the release.
    for (auto [at, down] : {std::pair{20.0f, false}, {20.0f, true}, {y / 2, true}, {y, true}, {y, false}, {y, false}}) {
      main_frame(x, at, 0, down);
    }
  };
  os->one = true;
  drag_to(101);
  EXPECT_TRUE(a->extra_windows.empty());
  EXPECT_FALSE(a->notice) << "in one window a tab does not move at all";
  os->one = false;
  // The press is at 20, so a target of 100 is 80 points away and still counts as on the bar, while
  // 101 is 81 points away and tears the tab off.
  drag_to(100);
  EXPECT_TRUE(a->extra_windows.empty()) << "80 points from the centre line stays on the bar";
  drag_to(101);
  ASSERT_EQ(a->extra_windows.size(), 1u);
  EXPECT_EQ(a->extra_windows[0].tabs, std::vector<std::uint64_t>{tab(0)});
  // The window's corner is the inner corner (100, 50) plus the pointer (x, 101) minus (60, 20), so
  // its y is 131.
  EXPECT_EQ(a->extra_windows[0].position, (std::array<float, 2>{100 + x - 60, 50 + 101 - 20}));
}

TEST_F(WindowFrames, TheTabMenuOpensTheTabInANewWindow) {
  const float x = home_tab_left(0, 0) + 44 + 50;
  auto menu_click = [&] {
    // Four frames with the right button: the pointer arrives, presses, releases, and one further
    // frame follows. The left click on the row below has the same form.
    for (bool down : {false, true, false, false}) main_frame(x, 20, 1, down);
    // The menu's only row, where the frame shows it; without a menu the
    // click goes just inside where its top-left corner would be.
    std::array<float, 2> at{x + 20, 20 + 14};
    // Reads the row's bounds from the accessibility nodes of the last frame, so the click meets
    // its centre without fixed menu measures.
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.role == A11yRole::MenuItem && n.label == "Open in new window")
        at = {(n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2};
    }
    for (bool down : {false, true, false, false}) main_frame(at[0], at[1], 0, down);
  };
  os->one = true;
  // In one-window mode the search finds no row, so the second click lands at the fallback point
  // and must open nothing.
  menu_click();
  EXPECT_TRUE(a->extra_windows.empty()) << "one window: the tab has no menu";
  os->one = false;
  menu_click();
  ASSERT_EQ(a->extra_windows.size(), 1u);
  EXPECT_EQ(a->extra_windows[0].tabs, std::vector<std::uint64_t>{tab(0)});
  EXPECT_FALSE(a->extra_windows[0].position) << "no pointer position: the system places it";
}

}  // namespace
}  // namespace sketvane::ui
