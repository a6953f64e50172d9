/*
 * Tests the chat box's rules without a window or a real clock. ChatDriver passes made-up times to
 * step_cursor_chat, plays the user in the field hook and records what the other hooks receive. It
 * also feeds each sent text back as the session's own chat, which a shown line needs to stay up.
 * The last two tests call the opening, width and clipping functions directly.
 */
#include "ui/live/cursor_chat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sketvane::ui {
namespace {

// A box driven frame by frame: the field does what the test says, sends
// and bubbles are written down.
struct ChatDriver {
  std::optional<CursorChatBox> box;
  std::vector<std::string> sent;
  std::vector<std::pair<std::string, float>> bubbles;
  std::vector<std::string> notices;
  std::vector<double> repaints;
  // One entry for each frame that ran the field, true where it was asked to take the keyboard.
  std::vector<bool> focus_asked;
  // While set, sends fail with this message and leave both `sent` and `own` as they were.
  std::optional<std::string> fail_with;
  bool live = true;
  bool reduce = false;

  // One frame at `now`; `edit` changes the field's text as the user would.
  void frame(double now, std::optional<std::string> typed = std::nullopt, bool lose_focus = false,
             bool escape = false) {
    ChatBoxHooks hooks;
    hooks.field = [&](std::string& text, Point, bool first) {
      focus_asked.push_back(first);
      ChatFieldReport r;
      if (typed) {
        // Compared before the assignment below, so retyping the same text does not count as a
        // change.
        r.changed = text != *typed;
        text = *typed;
      }
      r.lost_focus = lose_focus;
      r.escape = escape;
      return r;
    };
    hooks.bubble = [&](Point, std::string_view text, float opacity) { bubbles.emplace_back(text, opacity); };
    hooks.send = [&](std::string_view text) -> std::optional<std::string> {
      if (fail_with) return fail_with;
      sent.emplace_back(text);
      // The next frame passes this as `own_chat`. Were it left empty, a shown line would count as
      // withdrawn and close before its bubble is drawn.
      own = std::string(text);
      return std::nullopt;
    };
    hooks.notice = [&](std::string m) { notices.push_back(std::move(m)); };
    hooks.repaint = [&](double s) { repaints.push_back(s); };
    ChatBoxInputs in;
    in.live = live;
    in.now = now;
    in.reduce_motion = reduce;
    in.own_chat = own;
    step_cursor_chat(box, in, hooks);
  }
  // The session's side of the chat, kept between frames; a test clears it to play a withdrawal
  // from elsewhere.
  std::string own;
};

TEST(CursorChat, TypingKeepsTheFieldOpenAndSixIdleSecondsWithdrawIt) {
  ChatDriver d;
  open_cursor_chat(d.box, "");
  d.frame(100.0);
  EXPECT_EQ(d.focus_asked, std::vector<bool>{true}) << "the field takes the keyboard on its first frame";
  std::string text;
  // Twenty seconds of typing, far beyond the six allowed, pass only because each change restarts
  // the clock.
  for (int i = 1; i <= 20; ++i) {
    text += "a";
    d.frame(100.0 + i, text);
    ASSERT_TRUE(d.box && d.box->editing) << "one character a second: still open at " << i;
  }
  EXPECT_EQ(d.sent.size(), 20u) << "every change goes out at once";
  EXPECT_EQ(d.sent.back(), text);
  // The last change was at 120.0, so 5.9 seconds have passed and 0.1 remain.
  d.frame(125.9);
  EXPECT_TRUE(d.box);
  EXPECT_NEAR(d.repaints.back(), 0.1, 1e-9) << "a frame when the six seconds are up";
  d.frame(126.0);
  EXPECT_FALSE(d.box);
  EXPECT_EQ(d.sent.back(), "") << "closing withdraws the line";
}

// The field is left at 1.0, so the frames at 5.9, 6.5 and 7.0 see ages of 4.9, 5.5 and 6.0: held,
// half faded and closed. With reduced motion the middle one stays at full opacity.
TEST(CursorChat, EnterShowsTheLineFiveSecondsThenFadesAndWithdrawsIt) {
  for (const bool reduce : {false, true}) {
    ChatDriver d;
    d.reduce = reduce;
    open_cursor_chat(d.box, "");
    d.frame(0.0);
    d.frame(0.5, "on my way");
    // The frame that leaves the field draws no bubble, which is why just one is counted after the
    // frame at 5.9.
    d.frame(1.0, std::nullopt, true);  // Enter leaves the field
    ASSERT_TRUE(d.box);
    EXPECT_FALSE(d.box->editing);
    d.frame(5.9);
    ASSERT_EQ(d.bubbles.size(), 1u);
    EXPECT_EQ(d.bubbles.back(), (std::pair<std::string, float>{"on my way", 1.0f}));
    d.frame(6.5);
    ASSERT_EQ(d.bubbles.size(), 2u);
    EXPECT_NEAR(d.bubbles.back().second, reduce ? 1.0f : 0.5f, 1e-4) << reduce;
    d.frame(7.0);
    EXPECT_FALSE(d.box);
    EXPECT_EQ(d.bubbles.size(), 2u);
    EXPECT_EQ(d.sent, (std::vector<std::string>{"on my way", ""}));
  }
}

TEST(CursorChat, EscapeABlankLineOrAFailedSendCloseTheBox) {
  // `sent` lists the expected sends in order. The blank line goes out first as an ordinary change
  // and is then withdrawn by the empty text.
  const struct {
    const char* name;
    std::optional<std::string> typed;
    bool escape;
    std::vector<std::string> sent;
  } cases[] = {
      {"Escape", "half a tho", true, {""}},  // Escape's own revert of the text is not sent
      {"empty Enter", std::nullopt, false, {""}},
      {"blank Enter", "   ", false, {"   ", ""}},
  };
  for (const auto& c : cases) {
    ChatDriver d;
    open_cursor_chat(d.box, "");
    d.frame(0.0);
    d.frame(0.1, c.typed, true, c.escape);
    EXPECT_FALSE(d.box) << c.name;
    EXPECT_EQ(d.sent, c.sent) << c.name;
  }
  ChatDriver d;
  open_cursor_chat(d.box, "");
  d.frame(0.0);
  // Set after the opening frame, so the failing send is the one that the typed text causes.
  d.fail_with = "cursor chat and spotlight need a live session";
  d.frame(0.1, "hi");
  EXPECT_FALSE(d.box);
  EXPECT_EQ(d.notices, std::vector<std::string>{"cursor chat and spotlight need a live session"});
}

TEST(CursorChat, LeavingTheSessionOrAWithdrawnLineDropTheBox) {
  ChatDriver d;
  open_cursor_chat(d.box, "");
  d.frame(0.0);
  // The box is still being typed in, yet it goes without the empty send that other closings make.
  d.live = false;
  d.frame(0.1);
  EXPECT_FALSE(d.box);
  EXPECT_TRUE(d.sent.empty()) << "nothing is sent outside a live session";

  ChatDriver shown;
  open_cursor_chat(shown.box, "");
  shown.frame(0.0);
  shown.frame(0.1, "brb");
  shown.frame(0.2, std::nullopt, true);
  shown.own.clear();  // withdrawn elsewhere
  // Only 0.1 seconds after the field was left, so it is the empty own chat and not the clock that
  // closes the box, before any bubble.
  shown.frame(0.3);
  EXPECT_FALSE(shown.box);
  EXPECT_TRUE(shown.bubbles.empty());
}

TEST(CursorChat, OpeningKeepsABoxBeingTypedAndReopensAShownLine) {
  std::optional<CursorChatBox> box;
  open_cursor_chat(box, "sent before");
  EXPECT_EQ(box, (CursorChatBox{.started = std::nullopt, .text = "sent before", .editing = true}));
  box->text = "typing";
  box->started = 3.0;
  open_cursor_chat(box, "other");
  EXPECT_EQ(box->text, "typing");
  // Marks the line as shown; opening then replaces the box and clears its start time, whereas the
  // box being typed in kept its text.
  box->editing = false;
  open_cursor_chat(box, "typing");
  EXPECT_EQ(box, (CursorChatBox{.started = std::nullopt, .text = "typing", .editing = true}));
}

TEST(CursorChat, TheFieldGrowsFrom110To220AndHoldsAHundredCharacters) {
  // 102 and 212 are the edges: with 8 added they give exactly 110 and 220.
  const std::pair<float, float> widths[] = {{0, 110}, {50, 110}, {102, 110}, {150, 158}, {212, 220}, {400, 220}};
  for (const auto& [text, field] : widths) EXPECT_EQ(chat_field_width(text), field) << text;
  std::string hundred;
  // Two bytes each in UTF-8, so the string is 200 bytes long and a limit counted in bytes would
  // cut it in half.
  for (int i = 0; i < 100; ++i) hundred += "é";
  EXPECT_EQ(clip_chat_text(hundred + "x"), hundred) << "characters, not bytes";
  EXPECT_EQ(clip_chat_text("short"), "short");
}

}  // namespace
}  // namespace sketvane::ui
