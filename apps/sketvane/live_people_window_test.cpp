// The people of a live session in the real editor, driven as a user
// drives it: the editor hosts its file on 127.0.0.1 and a headless
// `sketvane-cli mcp` process joins; the guest's avatar shows in the top
// bar's strip, after the user's own inside the panel's margin, and its
// pointer on the canvas; a real click on the avatar
// follows the guest; "/" opens the cursor chat, "hello" typed on the real
// keyboard reaches the guest, and Escape withdraws it; the own avatar's
// menu spotlights the user's view until the banner's Stop, and the list of
// people follows the guest; the session's token never reaches the
// editor's log. Every wait is a bounded number of polls
// or frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/test_paths.hpp"
#include "sketvane/mcp_child_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"
#include "ui/window_model.hpp"

namespace sketvane::app {
namespace {

using namespace testing;


class LivePeopleWindowTest : public RealInputWindowTest {
 protected:
  json::Value live() { return member(inspect(), "live"); }

  // Hosts the open file on this machine and has the guest join it; the
  // link it joined with, empty when either failed.
  std::string host_and_join(McpChild& guest) {
    const json::Value hosted = exec("collab.host", R"({"port":0,"bind":"local"})");
    const json::Value* link = hosted.find("link");
    EXPECT_TRUE(link && link->is_string()) << json::to_string(hosted);
    EXPECT_TRUE(guest.started());
    if (!link || !link->is_string() || !guest.started()) return "";
    (void)guest.run_command("collab.join", R"({"link":)" + json::to_string(*link) + "}");
    return std::string(link->as_string());
  }


  // The strip's button for a person other than the user: "Follow {name}".
  std::optional<Widget> avatar() {
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return std::nullopt;
    for (const json::Value& n : nodes.as_array()) {
      const json::Value* label = n.find("label");
      const json::Value* bounds = n.find("bounds");
      if (!label || !label->is_string() || !label->as_string().starts_with("Follow ") || !bounds) continue;
      const auto& b = bounds->as_array();
      Widget w;
      for (std::size_t i = 0; i < 4; ++i) w.bounds[i] = static_cast<float>(b[i].number_as_f64().value_or(0));
      return w;
    }
    return std::nullopt;
  }

  // The left edge of the right panel's "Design" tab, the rightmost widget
  // of that name (the toolbar has one too); -1 when there is none.
  float design_tab_left() {
    float left = -1;
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return left;
    for (const json::Value& n : nodes.as_array()) {
      if (member(n, "role").if_string() != std::optional<std::string_view>("button") ||
          member(n, "label").if_string() != std::optional<std::string_view>("Design"))
        continue;
      const json::Value bounds = member(n, "bounds");
      if (bounds.is_array() && !bounds.as_array().empty())
        left = std::max(left, static_cast<float>(bounds.as_array()[0].number_as_f64().value_or(-1)));
    }
    return left;
  }
};

TEST_F(LivePeopleWindowTest, AGuestsPointerAvatarFollowingAndCursorChat) {
  new_file();
  McpChild guest({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  const std::string link = host_and_join(guest);
  ASSERT_FALSE(link.empty());
  auto run = [&](const std::string& command, const std::string& params) { return guest.run_command(command, params); };
  ASSERT_TRUE(poll_until([&] {
    const json::Value l = live();
    return json::to_string(member(l, "state")) == R"("live")" && member(l, "peers").as_u64() == 1;
  })) << json::to_string(live());
  EXPECT_EQ(json::to_string(member(live(), "role")), R"("host")");
  ASSERT_TRUE(poll_until([&] { return avatar().has_value(); })) << "the guest's avatar in the strip";
  // The strip keeps the panel's margin: the user's own avatar starts to the
  // right of the Design tab below it, not at the panel's edge.
  const Widget me = wait_steady("button", "You");
  EXPECT_GT(me.bounds[0], design_tab_left()) << "the own avatar against the panel's edge";
  EXPECT_GT(avatar()->bounds[0], me.bounds[0]);
  // The file's tab says it is in a live session, and widens for the mark.
  const Widget tab = wait_steady("listItem", "Untitled, in a live session");
  EXPECT_NEAR(tab.bounds[2] - tab.bounds[0], ui::document_tab_width("Untitled", true, false), 1.0f);

  const std::string pointed = run("collab.cursor", R"({"x":300,"y":250})");
  ASSERT_EQ(pointed.find("unknown command"), std::string::npos) << pointed;

  // The guest's pointer is drawn on the canvas.
  ASSERT_TRUE(poll_until([&] { return member(live(), "cursorsShown").as_array().size() == 1; }))
      << json::to_string(live());
  const std::uint64_t client = member(live(), "cursorsShown").as_array()[0].as_u64();

  // A click on the avatar follows the guest.
  hand().click(avatar()->centre());
  ASSERT_TRUE(poll_until([&] { return member(live(), "following").as_u64() == client; }))
      << json::to_string(live());

  // "/" on the canvas opens the chat; the typed line reaches the guest.
  hand().move(on_screen(420, 320));
  hand().key("slash");
  ASSERT_TRUE(poll_until([&] { return json::to_string(member(live(), "chatBox")) == R"({"editing":true,"text":""})"; }))
      << json::to_string(live());
  hand().type("hello");
  EXPECT_TRUE(poll_until([&] { return run("collab.peers", "{}").find("\"chat\": \"hello\"") != std::string::npos; }))
      << run("collab.peers", "{}");
  EXPECT_EQ(json::to_string(member(live(), "chat")), R"("hello")");
  hand().key("Escape");
  EXPECT_TRUE(poll_until([&] { return member(live(), "chatBox").is_null(); })) << json::to_string(live());
  EXPECT_TRUE(poll_until([&] { return run("collab.peers", "{}").find("\"chat\": \"hello\"") == std::string::npos; }))
      << "Escape withdraws the line";
  EXPECT_EQ(json::to_string(member(live(), "chat")), R"("")");

  // The session's token travels in the link and nowhere into the log.
  const std::string_view link_text = link;
  const std::size_t token_at = link_text.find("token=");
  ASSERT_NE(token_at, std::string_view::npos) << link_text;
  const std::string token(link_text.substr(token_at + 6, link_text.find('&', token_at) - token_at - 6));
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(editor_->log().find(token), std::string::npos) << "the session token is never logged";
}

// A guest typing in a text layer shows on the host's canvas: a caret in the
// guest's colour at the text and the guest's name tag just above it, read
// back from the pixels the display shows.
TEST_F(LivePeopleWindowTest, AGuestTypingInATextShowsItsCaretAndName) {
  new_file();
  const std::string text = create(R"({"type":"text","text":"Hello there","x":300,"y":250})");
  exec("select.set", R"({"ids":[]})");
  McpChild guest({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  const std::string link = host_and_join(guest);
  ASSERT_FALSE(link.empty());
  auto run = [&](const std::string& command, const std::string& params) { return guest.run_command(command, params); };
  ASSERT_TRUE(poll_until([&] { return member(live(), "peers").as_u64() == 1; })) << json::to_string(live());
  const json::Value peers = member(exec("collab.peers"), "peers");
  ASSERT_TRUE(peers.is_array() && peers.as_array().size() == 1) << json::to_string(peers);
  const std::string colour(member(peers.as_array()[0], "color").if_string().value_or(""));
  ASSERT_EQ(colour.size(), 7u) << json::to_string(peers);
  const std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(colour.substr(1), nullptr, 16));

  // The pixels of the guest's colour in the band from above the text's
  // top-left corner to below its first line.
  const std::array<float, 2> corner = on_screen(300, 250);
  const std::array<float, 4> band{corner[0] - 4, corner[1] - 30, corner[0] + 120, corner[1] + 20};
  auto in_colour = [&] {
    std::size_t n = 0;
    for (std::uint32_t px : hand().shown(band)) n += (px & 0xFFFFFF) == rgb;
    return n;
  };
  frames(3);
  ASSERT_EQ(in_colour(), 0u) << "nobody types there yet";

  ASSERT_TRUE(poll_until([&] { return run("node.get", R"({"id":)" + text + "}").find("Hello there") != std::string::npos; }))
      << "the guest has the text";
  const std::string began = run("text.edit.begin", R"({"id":)" + text + R"(,"caret":0})");
  ASSERT_EQ(began.find("error"), std::string::npos) << began;
  ASSERT_TRUE(poll_until([&] {
    const json::Value p = member(exec("collab.peers"), "peers");
    return p.is_array() && p.as_array().size() == 1 && member(p.as_array()[0], "editing").is_object();
  })) << json::to_string(exec("collab.peers"));
  // A frame drawn after each look, so the display has caught up.
  EXPECT_TRUE(poll_until([&] {
    frames(1);
    return in_colour() > 60;
  })) << in_colour() << " pixels of " << colour;
}


// The own avatar's menu spotlights the user's view, and the banner over the
// canvas stops it; the list of people names the user and the guest, and a
// click on the guest's row follows them, as the avatar does. Real clicks
// throughout; the guest sees the spotlight through its own session.
TEST_F(LivePeopleWindowTest, SpotlightFromTheOwnAvatarAndFollowFromThePeopleList) {
  new_file();
  McpChild guest({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  ASSERT_FALSE(host_and_join(guest).empty());
  auto run = [&](const std::string& command, const std::string& params) { return guest.run_command(command, params); };
  ASSERT_TRUE(poll_until([&] {
    const json::Value l = live();
    return json::to_string(member(l, "state")) == R"("live")" && member(l, "peers").as_u64() == 1 &&
           json::to_string(member(l, "signals")) == "true";
  })) << json::to_string(live());

  hand().click(wait_steady("button", "You").centre());
  hand().click(wait_steady("menuItem", "Spotlight me").centre());
  ASSERT_TRUE(poll_until([&] { return json::to_string(member(live(), "spotlighting")) == "true"; }))
      << json::to_string(live());
  EXPECT_TRUE(poll_until([&] { return run("collab.peers", "{}").find("\"spotlight\": null") == std::string::npos; }))
      << "the guest sees the spotlight: " << run("collab.peers", "{}");
  hand().click(wait_steady("button", "Stop").centre());
  EXPECT_TRUE(poll_until([&] { return json::to_string(member(live(), "spotlighting")) == "false"; }))
      << json::to_string(live());
  EXPECT_TRUE(poll_until([&] { return run("collab.peers", "{}").find("\"spotlight\": null") != std::string::npos; }))
      << "the guest sees it end: " << run("collab.peers", "{}");

  // The list: the user's own row changes nothing; the guest's row follows.
  hand().click(wait_steady("comboBox", "People in this file").centre());
  const std::string own = std::string(member(exec("collab.peers"), "name").if_string().value_or(""));
  ASSERT_FALSE(own.empty()) << json::to_string(exec("collab.peers"));
  hand().click(wait_steady("menuItem", own + " (you)").centre());
  frames(3);
  EXPECT_TRUE(member(live(), "following").is_null()) << json::to_string(live());
  const json::Value peers = member(exec("collab.peers"), "peers");
  ASSERT_TRUE(peers.is_array() && peers.as_array().size() == 1) << json::to_string(peers);
  const std::string name(member(peers.as_array()[0], "name").if_string().value_or(""));
  hand().click(wait_steady("menuItem", name).centre());
  EXPECT_TRUE(poll_until([&] { return !member(live(), "following").is_null(); })) << json::to_string(live());
}


// The guest spotlights: the host follows them at once; once the host stops
// following, the banner over the canvas names the guest and its Follow
// button, clicked for real, follows them again.
TEST_F(LivePeopleWindowTest, ASpotlightingGuestIsFollowedAgainFromTheBanner) {
  new_file();
  McpChild guest({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  ASSERT_FALSE(host_and_join(guest).empty());
  ASSERT_TRUE(poll_until([&] {
    const json::Value l = live();
    return json::to_string(member(l, "state")) == R"("live")" && member(l, "peers").as_u64() == 1 &&
           json::to_string(member(l, "signals")) == "true";
  })) << json::to_string(live());
  const std::string on = guest.run_command("collab.spotlight", R"({"on":true})");
  ASSERT_EQ(on.find("error"), std::string::npos) << on;
  ASSERT_TRUE(poll_until([&] { return !member(live(), "spotlight").is_null(); })) << json::to_string(live());
  const std::uint64_t client = member(live(), "spotlight").as_u64();
  EXPECT_TRUE(poll_until([&] { return member(live(), "following").as_u64() == client; }))
      << "a spotlight makes everyone follow: " << json::to_string(live());

  exec("collab.follow");
  ASSERT_TRUE(poll_until([&] { return member(live(), "following").is_null(); })) << json::to_string(live());
  hand().click(wait_steady("button", "Follow").centre());
  EXPECT_TRUE(poll_until([&] { return member(live(), "following").as_u64() == client; }))
      << "the banner's Follow: " << json::to_string(live());
}

}  // namespace
}  // namespace sketvane::app
