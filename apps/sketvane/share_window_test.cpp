// The share popover of the real editor under Xvfb, driven as a user drives
// it: the top bar's "Share" button and the popover's buttons are found in
// the accessibility tree and clicked through "ui.input". A headless
// `sketvane-cli mcp` process is the other person of the session. Every
// wait is a bounded number of frames or polls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "sketvane/mcp_child_test_support.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;



// A headless participant: the console program's MCP server, asked to run
// commands as an agent would.
class Peer {
 public:
  Peer() : child_({SKETVANE_CLI_PATH, "mcp"}, environment_with({})) {}
  bool started() const { return child_.started(); }
  // The text of the tool's answer.
  std::string run(const std::string& command, const std::string& params) {
    const std::string line = child_.ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) +
                                        R"(,"method":"tools/call","params":{"name":"run_command","arguments":{"command":")" +
                                        command + R"(","params":)" + params + "}}}");
    auto v = json::parse(line);
    if (!v) return line;
    const json::Value content = member(member(*v, "result"), "content");
    if (!content.is_array() || content.as_array().empty()) return line;
    const json::Value text = member(content.as_array().back(), "text");
    return text.is_string() ? std::string(text.as_string()) : line;
  }
  bool live() {
    const std::string s = run("collab.peers", "{}");
    return s.find("\"status\": \"live\"") != std::string::npos && s.find("\"syncing\": true") != std::string::npos;
  }

 private:
  McpChild child_;
  int id_ = 0;
};

class ShareWindowTest : public PanelWindowTest {
 protected:
  // The widget once it stands still: a popup that opens or grows moves
  // into the window over its first frames.
  Widget settled(std::string_view label, std::string_view role = "button") {
    Widget last = wait_for(role, label);
    for (int i = 0; i < kPanelFrames; ++i) {
      const Widget now = wait_for(role, label);
      if (now.bounds == last.bounds) return now;
      last = now;
    }
    ADD_FAILURE() << label << " never stood still";
    return last;
  }
  void press(std::string_view label) { click(settled(label).centre()); }
};

// Hosting on the local network: the popover shows the session's invite
// link and WebSocket URL, and "Stop session" ends the guest's session.
TEST_F(ShareWindowTest, TheHostStopsTheSessionFromThePopover) {
  exec("file.new");
  const json::Value hosted = exec("collab.host", R"({"port":0,"bind":"local"})");
  const json::Value link = member(hosted, "link");
  ASSERT_TRUE(link.is_string()) << json::to_string(hosted);

  Peer guest;
  ASSERT_TRUE(guest.started());
  const std::string joined = guest.run("collab.join", R"({"link":)" + json::to_string(link) + "}");
  EXPECT_NE(joined.find("\"connecting\""), std::string::npos) << joined;
  ASSERT_TRUE(poll_until([&] { return guest.live(); })) << guest.run("collab.peers", "{}");

  click(wait_for("button", "Share").centre());
  wait_for("button", "Copy");
  press("Stop session");
  EXPECT_TRUE(poll_until([&] { return !guest.live(); })) << guest.run("collab.peers", "{}");
  EXPECT_EQ(json::to_string(member(exec("collab.peers"), "status")), R"("off")") << json::to_string(exec("collab.peers"));
  // The popover follows: a session that ended offers to share again.
  wait_for("menuItem", "Export…");
  EXPECT_FALSE(find("button", "Stop session").has_value());
}

// Sharing on the local network as a user starts it: "Local network",
// "This computer only" and port 0 under "Advanced", "Start sharing"; the
// code the popover hands out is in groups of five, a guest joins with it,
// and "Stop sharing" ends the guest's session.
TEST_F(ShareWindowTest, ALocalShareHandsOutACodeInFivesAndStopSharingEndsIt) {
  exec("file.new");
  click(wait_for("button", "Share").centre());
  press("Local network");
  press("Advanced");
  press("This computer only");
  type_into(settled("Port"), "0");
  press("Start sharing");

  // The popover shows the shared file's code and its copy buttons.
  wait_for("button", "Copy code");
  const json::Value share = member(exec("collab.peers"), "share");
  const json::Value code = member(share, "editCode");
  ASSERT_TRUE(code.is_string()) << json::to_string(share);
  EXPECT_EQ(code.as_string().size(), 23u) << json::to_string(code);
  for (std::size_t i : {5u, 11u, 17u}) EXPECT_EQ(code.as_string()[i], '-') << json::to_string(code);

  Peer guest;
  ASSERT_TRUE(guest.started());
  const std::string joined = guest.run("collab.join", R"({"code":)" + json::to_string(code) + "}");
  EXPECT_NE(joined.find("\"connecting\""), std::string::npos) << joined;
  ASSERT_TRUE(poll_until([&] { return guest.live(); })) << guest.run("collab.peers", "{}");

  press("Stop sharing");
  EXPECT_TRUE(poll_until([&] { return !guest.live(); })) << guest.run("collab.peers", "{}");
  wait_for("button", "Start sharing");
}

TEST_F(ShareWindowTest, ExportOpensTheExportDialog) {
  exec("file.new");
  click(wait_for("button", "Share").centre());
  click(settled("Export…", "menuItem").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(member(inspect(), "dialogs"), "export")); }, "true"),
            "true");
  EXPECT_FALSE(find("menuItem", "Export…").has_value()) << "the popup closed";
}

}  // namespace
}  // namespace sketvane::app
