// Joining from the command line under a real keyboard: an invite link the
// engine refuses opens the "Join live session" dialog holding that link,
// with its field taking the keys as they come from the X server, so the
// user corrects the link or types a code in its place without a click.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr std::string_view kField = "Join code or invite link";

class RealInputJoinTest : public RealInputWindowTest {
 protected:
  // The editor starts with a link that names no session it can reach.
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {std::string(kRefused)});
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }
  bool join_dialog_open() {
    const json::Value open = member(member(inspect(), "live"), "joinDialog");
    return open.is_bool() && open.as_bool();
  }
  // What the dialog's field holds.
  std::string dialog_field() {
    const std::optional<Widget> w = find_in(a11y(), "button", kField);
    return w ? json::to_string(member(w->node, "value")) : "<no dialog field>";
  }

  static constexpr std::string_view kRefused = "sketvane:no-such-session";
};

TEST_F(RealInputJoinTest, ARefusedInviteLinkOpensTheJoinDialogReadyForTyping) {
  ASSERT_TRUE(wait_until([&] { return join_dialog_open(); })) << json::to_string(member(inspect(), "live"));
  EXPECT_EQ(wait_text([&] { return dialog_field(); }, R"("sketvane:no-such-session")"),
            R"("sketvane:no-such-session")");
  // The hand rests on the dialog's own text, away from every control.
  const Widget field = wait_steady("button", kField);
  const std::string documents = json::to_string(member(status(), "documents"));
  hand().move({field.bounds[0] + 4, field.bounds[1] - 12});
  // No click: the keys go where the dialog put the keyboard. The link is
  // selected as the field opens, so the code replaces it; the engine
  // refuses the code too, and the dialog keeps what was typed.
  hand().type("abc-def");
  hand().key("Return");
  EXPECT_EQ(wait_text([&] { return dialog_field(); }, R"("abc-def")"), R"("abc-def")");
  EXPECT_TRUE(join_dialog_open());
  EXPECT_EQ(json::to_string(member(status(), "documents")), documents) << "nothing was joined";
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return !join_dialog_open(); })) << "Escape closes the dialog";
}

}  // namespace
}  // namespace sketvane::app
