/*
 * Checks the comment state in two ways. The first test calls the state functions on a bare panel
 * and reads its fields after each step. The others run a whole app from the fixture, add threads
 * through the command interface, and check how stepping between threads and the arrow key guard
 * react to that same state.
 */
#include "ui/comments/comments_state.hpp"

#include <gtest/gtest.h>

#include "ui/comments/comment_navigation.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

// The steps build on each other: thread 4 is opened, closed and reopened before 5 replaces it, so
// their order matters.
TEST(CommentsState, OpeningAndClosingKeepOnlyTheReplyOfTheSameThread) {
  CommentsPanel panel;
  EXPECT_EQ(panel.filter, CommentFilter::Open) << "a new window lists open threads";
  EXPECT_EQ(panel.sort, CommentSort::Date);
  open_thread(panel, 4);
  panel.reply_draft = "half a reply";
  panel.mentions.suggestions = {"Ann"};
  // A list counts as showing only with both a field and a suggestion, so the test sets both before
  // closing.
  panel.mentions.field = 7;
  close_thread(panel);
  EXPECT_FALSE(panel.open_thread);
  EXPECT_FALSE(panel.mentions.showing()) << "closing resets the mentions";
  open_thread(panel, 4);
  EXPECT_EQ(panel.reply_draft, "half a reply") << "reopening the same thread";
  panel.edit_draft = "edit";
  // Reopening the thread that is already open still drops the edit, while its reply draft would
  // stay.
  open_thread(panel, 4);
  EXPECT_FALSE(panel.edit_draft) << "an edit in place is dropped";
  open_thread(panel, 5);
  EXPECT_EQ(panel.reply_draft, "") << "another thread";
  // A draft closes the thread; opening one removes the draft and its text.
  start_comment_draft(panel, 120, 80);
  EXPECT_FALSE(panel.open_thread);
  ASSERT_TRUE(panel.new_comment);
  EXPECT_EQ(panel.new_comment->x, 120);
  panel.new_comment->text = "typed";
  open_thread(panel, 5);
  EXPECT_FALSE(panel.new_comment);
}

struct CommentNavigationTest : AppFixture {
  // Adds a thread at height 0 and returns its id, or 0 when the command fails. The check is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  std::uint64_t add(double x, const char* text) {
    auto r = app->run_command("comment.add", Value(Object{{"x", Value::f64_or_null(x)}, {"y", Value(0)}, {"text", Value(text)}}));
    EXPECT_TRUE(r) << app->last_error.value_or("");
    return r ? r->find("id")->as_u64() : 0;
  }
};

TEST_F(CommentNavigationTest, StepsThroughThePanelsListAndFocusesTheReplyBox) {
  const std::uint64_t first = add(0, "first"), second = add(400, "second");
  CommentsPanel& c = app->ui.comments;
  c.sort = CommentSort::Page;  // oldest first within the page
  ASSERT_TRUE(comment_navigation(*app, 1));
  ASSERT_TRUE(c.open_thread);
  const std::uint64_t reached = *c.open_thread;
  // Either thread is accepted as the first stop; the later steps are judged relative to it.
  EXPECT_TRUE(reached == first || reached == second);
  EXPECT_TRUE(c.scroll_to_open);
  ASSERT_TRUE(c.caret_request);
  EXPECT_EQ(c.caret_request->field, comment_field_id("comment_reply", reached));
  ASSERT_TRUE(comment_navigation(*app, 1));
  EXPECT_NE(c.open_thread, reached) << "the next one";
  ASSERT_TRUE(comment_navigation(*app, 1));
  // With two threads, wrapping round would land on the first one reached, so a different id shows
  // that the step stayed at the end.
  EXPECT_NE(c.open_thread, reached) << "past the end it stays";

  // A search that matches nothing: the step fails quietly.
  c.search = "nothing like this";
  const auto before = c.open_thread;
  // Cleared so that the last check sees only an error from the failing step.
  app->last_error.reset();
  EXPECT_FALSE(comment_navigation(*app, -1));
  EXPECT_EQ(c.open_thread, before);
  EXPECT_FALSE(app->last_error) << "no notice";
}

// Each blocking state is set alone and removed again before the next, so a failure points to one
// condition.
TEST_F(CommentNavigationTest, ArrowKeysStepOnlyWhenNothingElseHoldsThem) {
  add(0, "one");
  CommentsPanel& c = app->ui.comments;
  EXPECT_FALSE(comment_keys_free(*app, nullptr)) << "another tool";
  app->engine.tool = engine::Tool::Comment;
  EXPECT_TRUE(comment_keys_free(*app, nullptr));
  // An empty draft is enough to block the keys; no text has to be typed.
  c.new_comment = NewCommentDraft{};
  EXPECT_FALSE(comment_keys_free(*app, nullptr)) << "a draft";
  c.new_comment.reset();
  c.edit_draft = "x";
  EXPECT_FALSE(comment_keys_free(*app, nullptr)) << "an edit";
  c.edit_draft.reset();
  c.mentions.field = 3;
  c.mentions.suggestions = {"Ann"};
  EXPECT_FALSE(comment_keys_free(*app, nullptr)) << "a mention list";
  c.mentions = {};
  EXPECT_TRUE(comment_keys_free(*app, nullptr));
}

}  // namespace
}  // namespace sketvane::ui
