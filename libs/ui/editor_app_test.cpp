#include "ui/editor_app.hpp"

#include <gtest/gtest.h>

#include <source_location>
#include <imgui.h>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <stdexcept>

#include "base/log.hpp"
#include "doc/tree/tree.hpp"
#include "ui/menus/clipboard.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

std::unique_ptr<EditorApp> new_app(int* recoveries = nullptr) {
  HostHooks hooks;
  hooks.write_recovery = [recoveries](engine::Engine&) {
    if (recoveries) ++*recoveries;
  };
  return std::make_unique<EditorApp>(engine::Engine::from_document(doc::Document("Plan")), std::move(hooks));
}

TEST(AppSlotTest, OneBorrowerAtATime) {
  EXPECT_FALSE(AppBorrow::take());  // empty
  install_app(new_app());
  {
    auto first = AppBorrow::take();
    ASSERT_TRUE(first);
    EXPECT_FALSE(AppBorrow::take());  // nested: refused, not waited for
  }
  EXPECT_TRUE(AppBorrow::take());
  uninstall_app();
  EXPECT_FALSE(AppBorrow::take());
}

TEST(PanicGuardTest, PanicsBecomeNoticeLogAndRecovery) {
  std::ostringstream log;
  base::detail::init_logging_with_sink("warn", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  int recoveries = 0;
  auto app = new_app(&recoveries);
  int repaints = 0;
  FrameContext frame;
  frame.request_repaint = [&](double) { ++repaints; };
  EXPECT_FALSE(run_guarded(*app, frame, [] { throw std::runtime_error("bad index"); }));
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->text, "Internal error (please report): bad index");
  EXPECT_NE(log.str().find("UI panic: bad index"), std::string::npos);
  EXPECT_EQ(recoveries, 1);
  EXPECT_EQ(repaints, 1);
  // A panic without text.
  EXPECT_FALSE(run_guarded(*app, frame, [] { throw 42; }));
  EXPECT_EQ(app->notice->text, "Internal error (please report): panic");
  // The next frame runs as usual.
  bool ran = false;
  EXPECT_TRUE(run_guarded(*app, frame, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(recoveries, 2);
  base::init_logging("warn", "never");
}

TEST(EditorAppTest, TitleFollowsTheActiveTab) {
  auto app = new_app();
  EXPECT_EQ(app->main_window_title(), "Plan \u2013 tallowbay UI");
  app->engine.tabs[0].saved = engine::DocHandle(doc::Document("Other"));
  EXPECT_EQ(app->main_window_title(), "Plan \u2022 \u2013 tallowbay UI");
  EXPECT_EQ(app->unsaved_names(), std::vector<std::string>{"Plan"});
  app->engine.tabs.clear();
  EXPECT_EQ(app->main_window_title(), "tallowbay UI");
}

TEST(EditorAppTest, CloseRequestAsksOnlyWithUnsavedWork) {
  auto app = new_app();
  FrameContext frame;
  bool closed = false;
  frame.close_window = [&] { closed = true; };
  frame.close_requested = true;
  app->on_window_close_request(frame);
  EXPECT_FALSE(app->unsaved_dialog_open);
  ASSERT_EQ(app->close_queue.size(), 1u);
  app->process_window_closes(frame);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(app->quit_confirmed);

  auto dirty = new_app();
  dirty->engine.tabs[0].saved = engine::DocHandle(doc::Document("Other"));
  FrameContext again;
  again.close_requested = true;
  dirty->on_window_close_request(again);
  EXPECT_TRUE(dirty->unsaved_dialog_open);
  EXPECT_TRUE(dirty->close_queue.empty());
}

struct NoClipboard final : SystemClipboard {
  std::optional<std::string> text() override { return std::nullopt; }
  bool set_text(std::string_view) override { return false; }
  std::optional<ClipboardImage> image() override { return std::nullopt; }
  bool set_image(const ClipboardImage&) override { return false; }
};

// The File menu's "Close tab" on unsaved work names the keys that save and
// discard, as this platform names them.
TEST(EditorAppTest, ClosingAnUnsavedTabNamesTheSaveShortcut) {
  auto app = new_app();
  app->engine.tabs[0].saved = engine::DocHandle(doc::Document("Other"));
  NoClipboard clipboard;
  std::optional<std::string> copied;
  run_menu_action(menu_action_host(*app, clipboard, copied), "file.close");
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->text, "Unsaved changes: save first (Ctrl+S), or close the tab with Alt-click to discard");
  EXPECT_EQ(app->engine.tabs.size(), 1u);
}

// Frames of the main window in a toolkit context of the test's own, without
// a renderer: the loop's order is what is tested, not its pictures.
struct EditorFrames : testing::AppFixture {
  ImGuiContext* context = nullptr;
  std::vector<double> repaints;
  FrameContext frame;

  void SetUp() override {
    AppFixture::SetUp();
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1000, 700);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    frame.request_repaint = [this](double s) { repaints.push_back(s); };
  }
  void TearDown() override {
    forget_widget_memory(context);
    ImGui::DestroyContext(context);
    AppFixture::TearDown();
  }
  void draw(double time) {
    frame.time = time;
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app->update(frame);
    ImGui::EndFrame();
  }
};

// Control clients see which code keeps the editor drawing: each place that
// asked for a repaint, counted once per request.
TEST_F(EditorFrames, RepaintCausesAreCountedPerPlaceInTheCode) {
  (void)take_repaint_causes();
  std::optional<RepaintCause> mine;
  for (int i = 0; i < 10; ++i) {
    const std::source_location here = std::source_location::current();
    frame.request_repaint(0);
    mine = RepaintCause(here.file_name(), here.line() + 1);
    draw(1.0 + i);
  }
  EXPECT_EQ(app->frames_drawn, 10u);
  ASSERT_TRUE(app->repaint_causes.contains(*mine));
  EXPECT_EQ(app->repaint_causes.at(*mine), 10u);
  // The first frame set the autosave timer and asked for the second frame;
  // every later one waits for the timer again.
  std::uint64_t from_the_loop = 0;
  for (const auto& [cause, count] : app->repaint_causes) {
    if (cause.first.ends_with("editor_app.cpp")) from_the_loop += count;
  }
  EXPECT_GE(from_the_loop, 10u);
}

// Preferences are written when a frame changed them, not on every frame.
TEST_F(EditorFrames, PreferencesAreWrittenOnlyWhenAFrameChangesThem) {
  int saves = 0;
  app->host.save_prefs = [&](const engine::Prefs&) { ++saves; };
  for (int i = 0; i < 5; ++i) draw(1.0 + i);
  EXPECT_EQ(saves, 0);
  ASSERT_TRUE(app->run_command("view.themeDark", testing::Value(testing::Object{})).has_value());
  EXPECT_EQ(app->engine.prefs.theme, "dark");
  draw(7.0);
  draw(8.0);
  EXPECT_GE(saves, 1);
  const int after_theme = saves;
  for (int i = 0; i < 5; ++i) draw(9.0 + i);
  EXPECT_EQ(saves, after_theme);
}

// A new selection opens, in the layers panel, every layer above each
// selected one, whichever parent it has, and nothing else; an id with no
// layer opens nothing.
TEST_F(EditorFrames, ANewSelectionOpensTheLayersAboveItInTheLayersPanel) {
  doc::Document d("Tree");
  auto add = [&](doc::NodeId parent, doc::NodeType type) {
    return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", 0, 0, 10, 10).value();
  };
  const doc::NodeId outer = add(1, doc::NodeType::Frame);
  const doc::NodeId group = add(outer, doc::NodeType::Group);
  const doc::NodeId a = add(group, doc::NodeType::Rectangle);
  const doc::NodeId b = add(group, doc::NodeType::Rectangle);
  const doc::NodeId other = add(1, doc::NodeType::Frame);
  const doc::NodeId c = add(other, doc::NodeType::Rectangle);
  const doc::NodeId closed = add(1, doc::NodeType::Frame);
  (void)add(closed, doc::NodeType::Rectangle);
  const doc::NodeId top = add(1, doc::NodeType::Rectangle);
  d.take_changed();
  app = make_app(std::move(d));
  draw(1.0);
  draw(1.1);
  ASSERT_FALSE(app->ui.expanded_layers.contains(outer));
  app->engine.active_tab()->selection = {a, 999'999, b, top, c};
  draw(1.2);
  for (const doc::NodeId open : {outer, group, other}) {
    EXPECT_TRUE(app->ui.expanded_layers.contains(open)) << open;
  }
  for (const doc::NodeId shut : {closed, doc::NodeId{1}, a, top}) {
    EXPECT_FALSE(app->ui.expanded_layers.contains(shut)) << shut;
  }
}

TEST_F(EditorFrames, BackgroundResultsWaitForTheSecondFrame) {
  int called = 0;
  run_command_then(*app, context, "test.ask", testing::Value(testing::Object{}),
                   [&](EditorApp&, ImGuiContext* ctx, const testing::Value& r) {
                     EXPECT_EQ(ctx, context);
                     EXPECT_EQ(r.as_string(), "done");
                     ++called;
                   });
  net->answer_last("done");
  draw(1.0);  // prepares the window only
  EXPECT_EQ(called, 0);
  ASSERT_FALSE(repaints.empty());
  EXPECT_EQ(repaints.back(), 0.0);
  draw(1.1);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(app->ui.right_tab, 1);
}

TEST_F(EditorFrames, TheNoticeEndsAfterThreeSecondsAndPreviewsEndWhenNothingAsks) {
  app->engine.commands = &testing::counting_preview_registry();
  testing::preview_counts() = {};
  draw(0.0);
  app->set_notice("Saved");
  draw(10.0);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(repaints.back(), 3.0);  // one repaint, at the notice's end
  draw(12.9);
  EXPECT_TRUE(app->notice);
  draw(13.0);
  EXPECT_FALSE(app->notice);

  // A preview asked for during a frame lasts to the end of the next frame
  // that does not ask again.
  preview_command(*app, "text.style", testing::Value(testing::Object{}), nullptr);
  draw(14.0);
  EXPECT_EQ(testing::preview_counts().ends, 0);
  draw(14.1);
  EXPECT_EQ(testing::preview_counts().ends, 1);
  draw(14.2);
  EXPECT_EQ(testing::preview_counts().ends, 1);
}

}  // namespace
}  // namespace sketvane::ui
