// Comments in the real editor, used as a user uses them: the Comment tool
// chosen by its key, a press on a frame, a comment typed and posted with
// Enter, its pin clicked, a reply, a reaction from the picker, the thread
// resolved and its link copied to the system clipboard, the own pin
// dragged, the panel's filter and the arrow keys. Widgets are found in the
// accessibility tree and worked through "ui.input"; the document is read
// back with "comment.list".

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class CommentsWindowTest : public PanelWindowTest {
 protected:
  json::Value comments() { return member(inspect(), "comments"); }
  std::string open_thread() { return json::to_string(member(comments(), "open")); }
  // Every thread, as "comment.list" gives them.
  json::Value threads() { return member(exec("comment.list", R"({"filter":"all"})"), "comments"); }
  json::Value thread(std::size_t i) {
    const json::Value all = threads();
    return all.is_array() && i < all.as_array().size() ? all.as_array()[i] : json::Value();
  }
  // The centre of a thread's pin: its square stands above and right of the
  // thread's point.
  std::array<float, 2> pin_of(const json::Value& t) {
    const std::array<float, 2> p = on_screen(number(member(t, "x")), number(member(t, "y")));
    return {p[0] + 14, p[1] - 14};
  }
  // A message of the open thread: of the two list items with its text
  // (the panel's row and the thread's message) the one over the canvas.
  Box message(std::string_view text) {
    for (int i = 0; i < kPanelFrames; ++i) {
      std::vector<Box> found = find_all("listItem", text);
      if (found.size() == 2) return found[0].b[0] < found[1].b[0] ? found[0] : found[1];
    }
    ADD_FAILURE() << "no message " << text;
    return {};
  }
  void exec_ui_set(const std::string& params) { editor_->result("ui.set", params); }
  std::string wait_open(const std::string& want) {
    return wait_text([&] { return open_thread(); }, want);
  }
};

TEST_F(CommentsWindowTest, PostReplyReactResolveLinkAndMove) {
  exec("file.new");
  const std::string frame = make("frame", 100, 100, 400, 300);
  exec("select.none");
  rest_pointer();
  input(R"({"key":"C"})");
  wait_text([&] { return tool(); }, R"("comment")");

  // A press on the frame opens the composer; Enter posts.
  click(on_screen(200, 200));
  wait_for("button", "Add a comment");
  input(R"({"text":"Looks good \ud83d\udc4d"})");
  frames(3);
  input(R"({"key":"Enter"})");
  wait_text([&] { return threads().is_array() ? std::to_string(threads().as_array().size()) : "?"; }, "1");
  const json::Value posted = thread(0);
  EXPECT_EQ(json::to_string(member(posted, "text")), "\"Looks good \U0001F44D\"") << json::to_string(posted);
  EXPECT_EQ(json::to_string(member(posted, "anchor")), frame) << "pinned to the frame under the point";
  const std::string id = json::to_string(member(posted, "id"));
  wait_open(id);

  // Escape closes the new thread; a click on its pin opens it again.
  input(R"({"key":"Escape"})");
  wait_open("null");
  click(pin_of(posted));
  wait_open(id);

  // A reply from the reply box.
  const Widget reply = wait_for("button", "Reply");
  click(reply.centre());
  input(R"({"text":"Thanks"})");
  frames(3);
  input(R"({"key":"Enter"})");
  wait_text([&] { return std::to_string(member(thread(0), "replies").as_array().size()); }, "1");

  // A reaction from the picker of the first message.
  hover(message("Looks good \U0001F44D").centre());
  click(wait_for("button", "Add reaction").centre());
  click(wait_for("button", "\u2764").centre());
  wait_text([&] { return json::to_string(member(thread(0), "reactions")); }, "[{\"emoji\":\"\u2764\",\"users\":[\"You\"]}]");

  ASSERT_FALSE(HasFailure());

  // Resolved from the header, the link copied from the menu.
  click(wait_for("button", "Resolve").centre());
  wait_text([&] { return json::to_string(member(thread(0), "resolved")); }, "true");
  click(wait_for("button", "More").centre());
  click(wait_for("menuItem", "Copy link").centre());
  expect_notice("Link copied");
  const std::string link = "sketvane://comment/" + id;
  EXPECT_EQ(wait_clipboard([&](const std::string& s) { return s == link; }), link);

  // Escape steps out one level a press: the thread closes and the Comment
  // tool stays; the next press leaves the tool.
  input(R"({"key":"Escape"})");
  wait_open("null");
  EXPECT_EQ(tool(), R"("comment")");
  input(R"({"key":"Escape"})");
  wait_text([&] { return tool(); }, R"("move")");

  // The own pin dragged: one move, on release.
  const std::size_t steps = undo_steps();
  const std::array<float, 2> from = pin_of(thread(0));
  drag(from, {from[0] + 60, from[1] + 20}, 6);
  wait_text([&] { return std::to_string(undo_steps()); }, std::to_string(steps + 1));
  EXPECT_EQ(undo_titles().front(), "Move");
  EXPECT_NE(number(member(thread(0), "x")), number(member(posted, "x"))) << "the pin moved";
  if (HasFailure()) std::cerr << editor_->log();
}

TEST_F(CommentsWindowTest, FilterNoticeAndArrowKeys) {
  exec("file.new");
  exec("comment.add", R"({"x":100,"y":100,"text":"first"})");
  exec("comment.add", R"({"x":400,"y":100,"text":"second"})");
  rest_pointer();
  input(R"({"key":"C"})");
  wait_text([&] { return tool(); }, R"("comment")");

  // "Filter and sort" › "Resolved" shows the notice and its way back.
  click(wait_for("button", "Filter and sort").centre());
  click(wait_for("checkMenuItem", "Resolved").centre());
  wait_for("button", "Show open");
  EXPECT_EQ(json::to_string(member(comments(), "filter")), R"("resolved")");
  click(wait_for("button", "Show open").centre());
  wait_text([&] { return json::to_string(member(comments(), "filter")); }, R"("open")");

  // Arrow Down opens the first thread of the list, then the next, once the
  // keyboard is the canvas's: a press there starts a draft, which Escape
  // drops.
  click(on_screen(700, 500));
  wait_text([&] { return json::to_string(member(comments(), "draft")); }, "[700.0,500.0]");
  input(R"({"key":"Escape"})");
  wait_text([&] { return json::to_string(member(comments(), "draft")); }, "null");
  input(R"({"key":"ArrowDown"})");
  // The panel's list is newest first, as "comment.list" sorts by date.
  wait_text([&] { return open_thread(); }, json::to_string(member(thread(0), "id")));
  input(R"({"key":"ArrowDown"})");
  wait_text([&] { return open_thread(); }, json::to_string(member(thread(1), "id")));
}

// With comments shown in present mode, a pin over the presented frame opens
// its thread window, whose reply box then shows.
TEST_F(CommentsWindowTest, PresentedPinOpensItsThread) {
  exec("file.new");
  const std::string frame = make("frame", 100, 100, 400, 300);
  exec("comment.add", R"({"x":200,"y":200,"text":"In presentation"})");
  select({frame});
  click(wait_for("button", "Present").centre());
  wait_text([&] { return json::to_string(member(inspect(), "presenting")); }, "true");
  exec_ui_set(R"({"presentComments":true})");
  click(wait_for("button", "You").centre());
  wait_open(json::to_string(member(thread(0), "id")));
  wait_for("button", "Reply");
  input(R"({"key":"Escape"})");
  wait_open("null");
}

}  // namespace
}  // namespace sketvane::app
