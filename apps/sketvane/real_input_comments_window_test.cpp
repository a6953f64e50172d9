// Comment threads under a real mouse and keyboard, opened from their pins
// with the Comment tool. Mentions in a reply: "@" and the start of a name
// offer the people of the document's comments below the reply box, Tab and
// Enter take the highlighted one rather than posting, the arrow keys move
// through the list, Escape hides it while the box keeps the text, and the
// posted reply holds each mention as an at sign, the name and a space. The
// user's own messages are edited in place and deleted from their "More"
// menus, with the keys going into the edit box rather than to the canvas.
// With the Comment tool, the arrow keys step through the panel's threads
// until a reply is being typed. In presentation, the pins over the frame
// open, switch and close their threads under the mouse. A new comment's
// box shows its hint while nothing is typed, though it has the keyboard.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputCommentsTest : public RealInputWindowTest {
 protected:
  json::Value thread() {
    const json::Value all = member(exec("comment.list", R"({"filter":"all","page":"all"})"), "comments");
    return all.is_array() && !all.as_array().empty() ? all.as_array()[0] : json::Value();
  }
  std::size_t replies() {
    const json::Value r = member(thread(), "replies");
    return r.is_array() ? r.as_array().size() : 0;
  }
  // The message of the open thread with this text: of the list items with
  // it (the panel's row too, for a first message), the one over the canvas.
  std::optional<Box> message(std::string_view text) {
    std::optional<Box> out;
    for (const Box& b : find_all("listItem", text))
      if (!out || b.b[0] < out->b[0]) out = b;
    return out;
  }
  // The "More" button in the message's rectangle, once the pointer rests
  // on the message.
  std::optional<Box> more_of(const Box& m) {
    hand().move({m.cx(), m.cy()});
    std::optional<Box> found;
    wait_until([&] {
      for (const Box& b : find_all("button", "More"))
        if (m.holds(b.centre())) found = b;
      return found.has_value();
    });
    return found;
  }
  // Chooses an entry of a message's "More" menu.
  void choose(std::string_view text, std::string_view entry) {
    std::optional<Box> m;
    ASSERT_TRUE(wait_until([&] { return (m = message(text)).has_value(); })) << "no message " << text;
    const std::optional<Box> more = more_of(*m);
    ASSERT_TRUE(more) << "no More on " << text;
    hand().click(more->centre());
    hand().click(wait_steady("menuItem", entry).centre());
  }
  // Opens the thread as a user does: the Comment tool by its key, then a
  // click on the thread's pin (its square stands above and right of the
  // thread's point).
  void open_from_pin(const std::string& id, double x, double y) {
    hand().move(on_screen(600, 500));
    hand().key("c");
    ASSERT_EQ(wait_text([&] { return tool(); }, R"("comment")"), R"("comment")");
    const std::array<float, 2> point = on_screen(x, y);
    hand().click({point[0] + 14, point[1] - 14});
    ASSERT_EQ(wait_text([&] { return json::to_string(member(member(inspect(), "comments"), "open")); }, id), id);
  }
  // The names the reply box offers now, top to bottom.
  std::vector<std::string> offered() {
    std::vector<std::string> out;
    const json::Value names = member(member(inspect(), "comments"), "mentions");
    if (names.is_array())
      for (const json::Value& n : names.as_array()) out.emplace_back(n.if_string().value_or("?"));
    return out;
  }
};

TEST_F(RealInputCommentsTest, MentionsAreTakenFromTheListWithTheKeyboard) {
  new_file();
  const json::Value added =
      exec("comment.add", R"({"x":200,"y":200,"text":"Check the grid","author":"Grace Hopper"})");
  const std::string id = json::to_string(member(added, "id"));
  ASSERT_NE(id, "null") << json::to_string(added);
  exec("comment.reply", R"({"id":)" + id + R"(,"text":"Agreed","author":"Alan Turing"})");
  const json::Value listed = member(exec("comment.people"), "people");
  ASSERT_TRUE(listed.is_array() && listed.as_array().size() == 2) << json::to_string(listed);
  const std::vector<std::string> people{std::string(listed.as_array()[0].as_string()),
                                        std::string(listed.as_array()[1].as_string())};

  open_from_pin(id, 200, 200);
  if (HasFatalFailure()) return;
  // The reply box takes the keyboard as it shows; the hand rests on it.
  const Widget box = wait_steady("button", "Reply");
  hand().move(box.centre());

  // "@gr" offers Grace Hopper alone; Tab takes her and does not post.
  hand().type("Ping @gr");
  ASSERT_TRUE(wait_until([&] { return offered() == std::vector<std::string>{"Grace Hopper"}; }))
      << json::to_string(member(inspect(), "comments")) << ", the tool " << tool();
  hand().key("Tab");
  ASSERT_TRUE(wait_until([&] { return offered().empty(); })) << "taking a name closes the list";
  EXPECT_EQ(replies(), 1u) << "Tab took the name and posted nothing";

  // A bare "@" offers both; Escape hides the list and keeps the text.
  hand().type("and @");
  ASSERT_TRUE(wait_until([&] { return offered().size() == 2; }));
  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return offered().empty(); })) << "Escape hides the list";
  EXPECT_FALSE(member(member(inspect(), "comments"), "open").is_null()) << "and leaves the thread open";
  // An at sign in another place brings a new list; Up from the first row
  // highlights the last, which Enter takes without posting.
  hand().key("BackSpace");
  hand().type("or @");
  ASSERT_TRUE(wait_until([&] { return offered().size() == 2; }));
  hand().key("Up");
  hand().key("Return");
  ASSERT_TRUE(wait_until([&] { return offered().empty(); }));
  EXPECT_EQ(replies(), 1u) << "Enter took the name and posted nothing";

  hand().type("thanks");
  hand().key("Return");
  ASSERT_TRUE(wait_until([&] { return replies() == 2; })) << json::to_string(thread());
  const json::Value posted = member(thread(), "replies").as_array()[1];
  EXPECT_EQ(json::to_string(member(posted, "text")),
            json::to_string(json::Value("Ping @Grace Hopper and or @" + people[1] + " thanks")))
      << json::to_string(posted);
}

// The user's own messages under a real mouse and keyboard: "Edit" from a
// reply's "More" menu opens its text in place, Escape leaves it as it was,
// Enter saves a new text; "Delete" removes a reply, and "Delete thread" on
// the first message removes the thread and closes its window.
TEST_F(RealInputCommentsTest, OwnMessagesAreEditedAndDeletedFromTheirMenus) {
  new_file();
  const json::Value added = exec("comment.add", R"({"x":200,"y":200,"text":"First"})");
  const std::string id = json::to_string(member(added, "id"));
  ASSERT_NE(id, "null") << json::to_string(added);
  exec("comment.reply", R"({"id":)" + id + R"(,"text":"Second"})");
  exec("comment.reply", R"({"id":)" + id + R"(,"text":"Third"})");
  open_from_pin(id, 200, 200);
  if (HasFatalFailure()) return;
  auto editing = [&] { return json::to_string(member(member(inspect(), "comments"), "editing")); };
  auto reply_text = [&](std::size_t i) {
    const json::Value r = member(thread(), "replies");
    return r.is_array() && i < r.as_array().size() ? json::to_string(member(r.as_array()[i], "text")) : "none";
  };

  // "Edit" on the message with this text, the message at `index`; true
  // once its edit box shows.
  auto edit = [&](std::string_view text, int index) {
    choose(text, "Edit");
    const std::string want = "[" + id + "," + std::to_string(index) + "]";
    if (HasFatalFailure() || wait_text(editing, want) != want) return false;
    (void)wait_steady("button", "Edit comment");
    return true;
  };

  // Escape ends an edit without saving; the thread stays open.
  ASSERT_TRUE(edit("Third", 2));
  hand().type(" and more");
  hand().key("Escape");
  EXPECT_EQ(wait_text(editing, "null"), "null");
  EXPECT_EQ(reply_text(1), R"("Third")");
  EXPECT_EQ(json::to_string(member(member(inspect(), "comments"), "open")), id) << "Escape left the thread open";

  // Enter saves: the edit box takes the keyboard with the caret after the
  // text, so what is typed goes on from there, and no key reaches the
  // canvas's shortcuts.
  ASSERT_TRUE(edit("Second", 1));
  hand().type(", edited");
  hand().key("Return");
  EXPECT_EQ(wait_text(editing, "null"), "null");
  EXPECT_EQ(wait_text([&] { return reply_text(0); }, R"("Second, edited")"), R"("Second, edited")");
  EXPECT_GT(member(member(thread(), "replies").as_array()[0], "edited").as_u64(), 0u)
      << "marked as edited: " << json::to_string(thread());
  EXPECT_EQ(tool(), R"("comment")") << "a typed key ran a tool's shortcut";

  // Delete removes one reply; Delete thread removes the thread.
  choose("Third", "Delete");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait_until([&] { return replies() == 1; })) << json::to_string(thread());
  choose("First", "Delete thread");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait_until([&] { return thread().is_null(); })) << json::to_string(thread());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(member(inspect(), "comments"), "open")); }, "null"), "null");
}

// The arrow keys with the Comment tool and the real keyboard: Down opens
// the first thread of the panel's list (newest first) and gives its reply
// box the keyboard; from that box, while it is empty, Down and Up step on;
// once it holds text they move its caret and the thread stays.
TEST_F(RealInputCommentsTest, ArrowKeysStepThroughThreadsUntilAReplyIsTyped) {
  new_file();
  exec("comment.add", R"({"x":100,"y":100,"text":"older"})");
  exec("comment.add", R"({"x":400,"y":100,"text":"newer"})");
  const json::Value all = member(exec("comment.list", R"({"filter":"all"})"), "comments");
  ASSERT_TRUE(all.is_array() && all.as_array().size() == 2) << json::to_string(all);
  const std::string newer = json::to_string(member(all.as_array()[0], "id"));
  const std::string older = json::to_string(member(all.as_array()[1], "id"));
  ASSERT_EQ(json::to_string(member(all.as_array()[0], "text")), R"("newer")");
  auto open = [&] { return json::to_string(member(member(inspect(), "comments"), "open")); };

  hand().move(on_screen(600, 500));
  hand().key("c");
  ASSERT_EQ(wait_text([&] { return tool(); }, R"("comment")"), R"("comment")");
  hand().key("Down");
  ASSERT_EQ(wait_text(open, newer), newer) << "Down opens the first thread of the list";
  (void)wait_steady("button", "Reply");
  hand().key("Down");
  ASSERT_EQ(wait_text(open, older), older) << "the empty reply box lets Down step on";
  (void)wait_steady("button", "Reply");

  // Text in the reply box keeps the keys there.
  hand().type("ok");
  frames(6);
  hand().key("Up");
  hand().key("Down");
  frames(6);
  EXPECT_EQ(open(), older) << "with text in the reply box the arrows stay in it";

  // Emptied again, the box lets Up step back.
  hand().key("End");
  hand().key("BackSpace");
  hand().key("BackSpace");
  frames(6);
  hand().key("Up");
  EXPECT_EQ(wait_text(open, newer), newer) << "the emptied reply box lets Up step back";
}

// Comments in presentation under the real mouse and keyboard: Shift+C
// shows the pins of the presented frame; a click on a pin opens its
// thread, a click on another pin switches to that one, a click on the open
// thread's pin closes it. The open thread's window stands beside its pin
// within the player, past the frame's edge where there is room, so that it
// covers no other pin of the frame. Escape closes the open thread before
// it ends the presentation.
// The draft box takes the keyboard as it opens; its hint "Add a comment"
// shows in the box (in the light theme's hint grey, #B3B3B3) until the
// first letter is typed.
TEST_F(RealInputCommentsTest, TheDraftBoxShowsItsHintUntilSomethingIsTyped) {
  new_file();
  exec("view.themeLight");
  exec("tool.set", R"({"tool":"comment"})");
  hand().click({600, 400});
  std::optional<Box> box;
  const auto hint_pixels = [&] {
    box = find("button", "Add a comment");
    if (!box) return std::size_t{0};
    std::size_t n = 0;
    for (const std::uint32_t p : hand().shown(box->b)) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (std::abs(r - 0xB3) <= 0x18 && std::abs(g - 0xB3) <= 0x18 && std::abs(b - 0xB3) <= 0x18) ++n;
    }
    return n;
  };
  // The hint's letters give some sixty such pixels; the caret and typed
  // letters' soft edges a handful.
  EXPECT_TRUE(wait_until([&] { return hint_pixels() > 30; })) << "the empty draft shows its hint: " << hint_pixels();
  hand().type("Hi");
  EXPECT_TRUE(wait_until([&] { return hint_pixels() < 20; })) << "the typed text replaces the hint: " << hint_pixels();
  hand().key("Escape");
}

TEST_F(RealInputCommentsTest, PresentedPinsOpenSwitchAndCloseTheirThreads) {
  new_file();
  const std::string frame = make("frame", 100, 100, 400, 300);
  const auto add = [&](int x, const char* author) {
    const json::Value added =
        exec("comment.add",
             "{\"x\":" + std::to_string(x) + R"(,"y":200,"text":"here","author":")" + author + R"("})");
    return json::to_string(member(added, "id"));
  };
  // Ada near the frame's right edge, Bo left of her: the thread window
  // opens beside Ada's pin, past the frame, where the player has room, and
  // leaves Bo's pin free.
  const std::string ada = add(450, "Ada"), bo = add(250, "Bo");
  ASSERT_NE(ada, "null");
  ASSERT_NE(bo, "null");
  select({frame});
  hand().move(on_screen(600, 500));
  hand().click(wait_steady("button", "Present").centre());
  ASSERT_EQ(wait_text([&] { return json::to_string(member(inspect(), "presenting")); }, "true"), "true");
  hand().key("c", {.shift = true});
  auto open = [&] { return json::to_string(member(member(inspect(), "comments"), "open")); };

  const Widget ada_pin = wait_steady("button", "Ada");
  hand().click(ada_pin.centre());
  EXPECT_EQ(wait_text(open, ada), ada) << "a click on a pin opens its thread";
  const Widget reply = wait_steady("button", "Reply");
  EXPECT_GT(reply.centre()[0], ada_pin.centre()[0]) << "the thread window opens right of the pin";
  hand().click(wait_steady("button", "Bo").centre());
  EXPECT_EQ(wait_text(open, bo), bo) << "a click on another pin switches to it";
  hand().click(wait_steady("button", "Bo").centre());
  EXPECT_EQ(wait_text(open, "null"), "null") << "a click on the open thread's pin closes it";

  hand().click(wait_steady("button", "Ada").centre());
  ASSERT_EQ(wait_text(open, ada), ada);
  // Escape steps out one level at a time: the first press closes the
  // thread and the presentation goes on; the next one ends it.
  hand().key("Escape");
  EXPECT_EQ(wait_text(open, "null"), "null") << "Escape closes the thread";
  frames(6);
  EXPECT_EQ(json::to_string(member(inspect(), "presenting")), "true") << "the press that closed the thread is its own";
  hand().key("Escape");
  EXPECT_EQ(wait_text([&] { return json::to_string(member(inspect(), "presenting")); }, "false"), "false");
}

}  // namespace
}  // namespace sketvane::app
