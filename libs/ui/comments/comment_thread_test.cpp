/*
 * Checks where the thread's window is placed, how a message is named in a command's arguments, and
 * what follows each action a thread can ask for. The action tests share a fixture that adds a
 * comment through the command runner, opens its thread and puts in a clipboard that can be read
 * back. They call run_thread_action directly, with no frame drawn, then look at the panel's state,
 * the document, the clipboard and the notice.
 */
#include "ui/comments/comment_thread.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/comments/comment_pins.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

TEST(CommentThread, WindowStandsBesideItsPinInsideTheCanvas) {
  // The four numbers are left, top, right and bottom: 500 in the last case is the bottom 700 less
  // 200.
  const Rect canvas{0, 100, 1000, 700};
  const struct {
    float x, y;
    std::array<float, 2> at;
  } cases[] = {
      {600, 400, {636, 372}},  // 636 + 300 = 936 <= 992
      {700, 400, {392, 372}},  // 736 + 300 = 1036 > 992: to the left
      {100, 110, {136, 108}},  // not above the top + 8
      {100, 690, {136, 500}},  // not below the bottom - 200
  };
  for (const auto& c : cases) EXPECT_EQ(thread_window_position(c.x, c.y, canvas), c.at) << c.x << "," << c.y;
  // A canvas lower than 208 points keeps the window at its top + 8.
  EXPECT_EQ(thread_window_position(10, 150, Rect{0, 100, 1000, 250})[1], 108);
}

TEST(CommentThread, MessagesAreNamedByThreadAndReply) {
  // Index 0 leaves "reply" out, so the same arguments name the whole thread, as the delete below
  // relies on.
  EXPECT_EQ(base::json::to_string(message_args(42, 0)), R"({"id":42})");
  EXPECT_EQ(base::json::to_string(message_args(42, 3)), R"({"id":42,"reply":2})");
}

struct FakeClipboard : SystemClipboard {
  std::string held;
  std::optional<std::string> text() override { return held; }
  bool set_text(std::string_view t) override {
    held = std::string(t);
    return true;
  }
  std::optional<ClipboardImage> image() override { return std::nullopt; }
  bool set_image(const ClipboardImage&) override { return false; }
};

struct ThreadActionTest : AppFixture {
  // Not owned: the app holds the clipboard, so a test that resets it must drop this pointer too.
  FakeClipboard* clipboard = nullptr;
  std::uint64_t id = 0;
  void SetUp() override {
    AppFixture::SetUp();
    auto owned = std::make_unique<FakeClipboard>();
    clipboard = owned.get();
    app->clipboard = std::move(owned);
    auto r = app->run_command("comment.add", Value(Object{{"x", Value(1)}, {"y", Value(2)}, {"text", Value("hi")}}));
    ASSERT_TRUE(r);
    id = r->find("id")->as_u64();
    open_thread(app->ui.comments, id);
  }
  // Looks the comment up afresh on each call, since a command may change the list. It needs at
  // least one comment, so it can't be called after the delete.
  const doc::Comment& thread() { return app->engine.active_tab()->document->comments[0]; }
};

TEST_F(ThreadActionTest, ReplyEmptiesTheBoxOnlyWhenItWorked) {
  CommentsPanel& c = app->ui.comments;
  c.reply_draft = "thanks";
  run_thread_action(
      *app, id,
      thread_action::Run{"comment.reply", Value(Object{{"id", Value(id)}, {"text", Value("thanks")}})});
  EXPECT_EQ(thread().replies.size(), 1u);
  EXPECT_EQ(c.reply_draft, "");
  // The fixture's comment is the document's only one, so 999 names no thread and the command
  // fails.
  c.reply_draft = "lost?";
  run_thread_action(
      *app, id,
      thread_action::Run{"comment.reply", Value(Object{{"id", Value(999)}, {"text", Value("lost?")}})});
  EXPECT_EQ(c.reply_draft, "lost?") << "a failed reply keeps its text";
  EXPECT_TRUE(app->last_error) << "reported by the runner";
}

TEST_F(ThreadActionTest, CopyLinkPutsTheLinkOnTheClipboard) {
  run_thread_action(*app, id, thread_action::CopyLink{});
  EXPECT_EQ(clipboard->held, "sketvane://comment/" + std::to_string(id));
  EXPECT_EQ(notice_text(), "Link copied");
}

TEST_F(ThreadActionTest, CopyLinkWithNoClipboardSaysNothingWasCopied) {
  app->clipboard.reset();
  clipboard = nullptr;
  run_thread_action(*app, id, thread_action::CopyLink{});
  EXPECT_EQ(notice_text(), "Couldn't copy: the clipboard didn't take the text");
  EXPECT_EQ(app->last_error, notice_text()) << "reported as a failure";
}

TEST_F(ThreadActionTest, EditAndDeleteFollowTheirOutcome) {
  CommentsPanel& c = app->ui.comments;
  run_thread_action(*app, id, thread_action::StartEdit{0, "hi"});
  EXPECT_EQ(c.edit_draft, "hi");
  EXPECT_EQ(c.edit_thread, id);
  run_thread_action(
      *app, id,
      thread_action::Run{"comment.edit", Value(Object{{"id", Value(id)}, {"text", Value("hello")}})});
  EXPECT_FALSE(c.edit_draft);
  EXPECT_EQ(thread().message.text, "hello");
  // Mark unread closes the window.
  run_thread_action(*app, id, thread_action::MarkUnread{});
  EXPECT_FALSE(c.open_thread);
  // Opened again because marking unread closed it; otherwise the last check would pass whatever
  // the delete did.
  open_thread(c, id);
  // Deleting the thread is one command, with no question, and closes it.
  run_thread_action(*app, id, thread_action::Run{"comment.delete", message_args(id, 0)});
  EXPECT_TRUE(app->engine.active_tab()->document->comments.empty());
  EXPECT_FALSE(c.open_thread);
}

}  // namespace
}  // namespace sketvane::ui
