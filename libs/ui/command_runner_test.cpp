/*
 * Runs commands through a fixture's app and checks what they leave behind: the notice, the last
 * error, the log, waiting continuations, the applied preview and the cached text-edit view. The
 * commands named `test.*` stand for cases that are hard to get from real ones, such as queuing a
 * request and then failing, or waiting for a server's answer. A waiting command moves on only when
 * a test answers it through `net` and then calls `apply_background_results`, so each step between
 * asking and delivery can be checked.
 */
#include "ui/command_runner.hpp"

#include <gtest/gtest.h>

#include "engine/core/registry.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

using CommandRunnerTest = AppFixture;

TEST_F(CommandRunnerTest, AFailureAfterARequestActsOnTheRequestAndShowsTheError) {
  EXPECT_EQ(queue({{"panel.devMode", Value(Object{})}}, "the server said no"), std::nullopt);
  EXPECT_EQ(app->ui.right_tab, 2);
  EXPECT_EQ(notice_text(), "the server said no");
  EXPECT_EQ(app->last_error, "the server said no");
  EXPECT_NE(log.str().find("test.queue: the server said no"), std::string::npos);
  EXPECT_NE(log.str().find("sketvane_ui"), std::string::npos);
  // The queue has to be empty afterwards, or the same request would act again after the next
  // command.
  EXPECT_TRUE(app->engine.ui_requests.empty());
}

TEST_F(CommandRunnerTest, TheLatestErrorWinsAndEveryErrorIsLogged) {
  (void)queue({}, "first");
  (void)app->run_command("no.such.command", Value(Object{}));
  // The notice and the last error hold just the newer failure; the first one is still found in the
  // log.
  EXPECT_EQ(notice_text(), "unknown command `no.such.command`");
  EXPECT_EQ(app->last_error, notice_text());
  EXPECT_NE(log.str().find("test.queue: first"), std::string::npos);
  EXPECT_NE(log.str().find("no.such.command: unknown command"), std::string::npos);
  // An empty error text still replaces the notice and starts its time again.
  app->notice->state = Notice::State::Shown;
  (void)queue({}, "");
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->text, "");
  EXPECT_EQ(app->notice->state, Notice::State::New);
}

TEST_F(CommandRunnerTest, ASuccessGivesTheResultAndLeavesTheNoticeAlone) {
  app->set_notice("earlier");
  auto result = app->run_command("node.create", Value(Object{{"type", Value("rectangle")}}));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->find("id"));
  EXPECT_EQ(notice_text(), "earlier");
  EXPECT_EQ(app->last_error, std::nullopt);
  // The whole captured log is compared, so a success that logged even one line there would fail.
  EXPECT_EQ(log.str(), "");
}

// A control whose command comes with a later part of the engine says so
// instead of failing as an unknown command; a built one simply runs.
TEST_F(CommandRunnerTest, ACommandThisBuildLacksIsRefusedWithAClearText) {
  // A build whose table holds node.create and no library command.
  engine::CommandRegistry table;
  // Only this one entry is copied over, so `library.applyStyle` is missing whatever the built-in
  // registry holds. The engine keeps a pointer to `table`, which must therefore outlive the runs
  // below.
  table.add(*engine::command_registry().find("node.create"));
  app->engine.commands = &table;
  const std::uint64_t changes = app->engine.tabs[0].change_counter;
  EXPECT_EQ(run_command_if_built(*app, "library.applyStyle", Value(Object{{"style", Value("s")}})), std::nullopt);
  EXPECT_EQ(notice_text(), "This action isn't available in this build yet: library.applyStyle");
  // An unchanged counter shows that the refusal left the document alone; the built command below
  // has to raise it.
  EXPECT_EQ(app->engine.tabs[0].change_counter, changes);
  EXPECT_TRUE(run_command_if_built(*app, "node.create", Value(Object{{"type", Value("rectangle")}})));
  EXPECT_GT(app->engine.tabs[0].change_counter, changes);
}

TEST_F(CommandRunnerTest, ContinuationsOfWaitingCommands) {
  std::vector<std::string> calls;
  // Makes a continuation that records its tag and the result, so one list shows both who was
  // called and with what. The tag is captured by value because the parameter is gone by the time
  // the answer arrives.
  auto keep = [&calls](std::string tag) {
    return [&calls, tag](EditorApp&, ImGuiContext*, const Value& result) {
      calls.push_back(tag + ":" + std::string(result.as_string()));
    };
  };
  FrameContext frame;
  // The second continuation for a pending id replaces the first.
  run_command_then(*app, nullptr, "test.ask", Value(Object{}), keep("first"));
  run_command_then(*app, nullptr, "test.ask", Value(Object{}), keep("second"));
  ASSERT_EQ(app->continuations.size(), 1u);
  // Answering alone calls nothing; the result reaches the continuation in
  // `apply_background_results`, as it would in a later frame.
  net->answer_last("yes");
  app->apply_background_results(frame);
  EXPECT_EQ(calls, std::vector<std::string>{"second:yes"});
  EXPECT_EQ(app->ui.right_tab, 1);  // the request of the finished run acted
  EXPECT_TRUE(app->continuations.empty());

  // A failure shows the error and drops the continuation uncalled.
  run_command_then(*app, nullptr, "test.ask", Value(Object{}), keep("third"));
  net->answer_last("", "server unreachable");
  app->apply_background_results(frame);
  // Still the one call from before: "third" was never added.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_NE(notice_text().find("server unreachable"), std::string::npos);
  EXPECT_TRUE(app->continuations.empty());
}

TEST_F(CommandRunnerTest, ContinuationsOfCommandsThatAnswerAtOnce) {
  int called = 0;
  run_command_then(*app, nullptr, "node.create", Value(Object{{"type", Value("ellipse")}}),
                   [&](EditorApp&, ImGuiContext*, const Value& r) { called += r.find("id") ? 1 : 100; });
  // The amounts tell the cases apart: 1 is one call with an id, 100 a result without one, and 10
  // below a call after a failure. A total that stays at 1 rules out the others and a second call.
  EXPECT_EQ(called, 1);
  run_command_then(*app, nullptr, "test.queue", Value(Object{{"fail", Value("nope")}}),
                   [&](EditorApp&, ImGuiContext*, const Value&) { called += 10; });
  EXPECT_EQ(called, 1);
  EXPECT_EQ(notice_text(), "nope");
  EXPECT_TRUE(app->continuations.empty());
}

TEST_F(CommandRunnerTest, DropContinuationsMatchesTheWholeIdAndKeepsTheOrder) {
  // "a" is a prefix of "a.b" and must stay, while both entries of "a.b" must go. The empty
  // continuations do no harm, as nothing here calls them.
  for (const char* id : {"a.b", "a", "a.b", "c"}) {
    app->continuations.push_back(PendingContinuation{id, nullptr});
  }
  drop_continuations(*app, "a.b");
  ASSERT_EQ(app->continuations.size(), 2u);
  EXPECT_EQ(app->continuations[0].command, "a");
  EXPECT_EQ(app->continuations[1].command, "c");
}

TEST_F(CommandRunnerTest, AHoverPreviewRunsOnlyWhenTheRequestOrTheDocumentChanges) {
  app->engine.commands = &testing::counting_preview_registry();
  testing::PreviewCounts& counts = testing::preview_counts();
  // The counts are reached by reference and belong to the test support, so they are cleared before
  // use.
  counts = {};
  int repaints = 0;
  auto repaint = [&] { ++repaints; };
  const Value inter(Object{{"fontFamily", Value("Inter")}});
  const Value serif(Object{{"fontFamily", Value("Serif")}});
  // Five frames of the same hover: the first runs the command and asks for a repaint, the other
  // four return early and do neither.
  for (int frame = 0; frame < 5; ++frame) preview_command(*app, "text.style", inter, repaint);
  EXPECT_EQ(counts.previews, 1);
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(app->ui.text_preview_requested);
  preview_command(*app, "text.style", serif, repaint);
  EXPECT_EQ(counts.previews, 2);
  // The document moved on and no preview shows any more: run it again.
  (void)app->run_command("node.create", Value(Object{{"type", Value("rectangle")}}));
  preview_command(*app, "text.style", serif, repaint);
  EXPECT_EQ(counts.previews, 3);
  end_preview(*app, repaint);
  end_preview(*app, repaint);
  // The first call forgets the preview, so the second finds nothing to end.
  EXPECT_EQ(counts.ends, 1);
  // A failed preview is dropped silently and tried again on the next hover.
  counts.fail_previews = true;
  preview_command(*app, "text.style", inter, repaint);
  preview_command(*app, "text.style", inter, repaint);
  // Three runs before and two failed ones make 5. Were the failed request remembered, the second
  // hover would be skipped and the count would stop at 4.
  EXPECT_EQ(counts.previews, 5);
  EXPECT_FALSE(app->last_preview);
  EXPECT_FALSE(app->notice);
  end_preview(*app, repaint);
  // Nothing was applied after the failures, so no further end command is sent.
  EXPECT_EQ(counts.ends, 1);
}

TEST_F(CommandRunnerTest, TheTextEditViewFollowsTheEnginesSession) {
  EXPECT_EQ(engine_text_session(*app), std::nullopt);
  EXPECT_EQ(text_edit_view(*app), nullptr);
  auto created = app->run_command("node.create", Value(Object{{"type", Value("text")}, {"text", Value("Hello")}}));
  ASSERT_TRUE(created);
  const std::uint64_t id = created->find("id")->as_u64();
  ASSERT_TRUE(app->run_command("text.edit.begin", Value(Object{{"id", Value(id)}, {"caret", Value(5)}})));
  auto session = engine_text_session(*app);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->text, "Hello");
  EXPECT_EQ(session->caret, 5u);
  EXPECT_EQ(text_edit_session_in_ui(*app), nullptr);  // nothing cached yet
  const TextEditView* view = text_edit_view(*app);
  ASSERT_NE(view, nullptr);
  // The same pointer comes back, so the view was served from the cache and not built again.
  EXPECT_EQ(text_edit_session_in_ui(*app), view);
  EXPECT_GT(view->caret.x, 0.0);
  // Typing changes the engine's session: the cached view no longer answers
  // until it is rebuilt.
  ASSERT_TRUE(app->run_command("text.edit.insert", Value(Object{{"text", Value("!")}})));
  EXPECT_EQ(text_edit_session_in_ui(*app), nullptr);
  view = text_edit_view(*app);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->session.text, "Hello!");
  // The caret began at 5, behind "Hello", and the inserted character moved it on by one.
  EXPECT_EQ(view->session.caret, 6u);
  // The session ends: the view is cleared.
  ASSERT_TRUE(app->run_command("text.edit.end", Value(Object{})));
  EXPECT_EQ(text_edit_view(*app), nullptr);
  // The stored view itself must be gone, not just the returned pointer null.
  EXPECT_FALSE(app->text_edit_view);
}

}  // namespace
}  // namespace sketvane::ui
