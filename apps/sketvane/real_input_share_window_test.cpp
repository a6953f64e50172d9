// The share popover of a file joined on a team server, under a real mouse
// and keyboard: the server (the stand-in in this test process) sends its
// hosting terms to the session's members, so the popover offers to report
// the file; the report is written into the field the form opens with and
// sent with Enter. A file shared online is stopped and removed from its
// server, and a code typed into the popover's row joins a headless peer's
// file. The editor's log never holds the session's token nor the owner key.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "sketvane/mcp_child_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app::testing {
namespace {

using Server = collab_net::testing::FakeTeamServer;

class RealInputShareTest : public RealInputWindowTest {
 protected:
  bool live() {
    return member(member(inspect(), "live"), "state").if_string() == std::optional<std::string_view>("live");
  }
  // Joins the server's kept file by its edit link; true once live with the
  // server's hosting record in place.
  bool join_kept_file(Server& server, std::string& file) {
    doc::Document kept("Kept");
    file = server.keep_document(kept, "Kept");
    if (file.empty()) return false;
    const json::Value joined =
        exec("collab.join", R"({"link":)" + json::to_string(json::Value(server.session_link(file))) + "}");
    if (joined.is_null()) return false;
    return wait_until([&] { return live() && !member(exec("collab.peers"), "hosting").is_null(); });
  }
  json::Value report() { return member(member(inspect(), "live"), "report"); }
};

TEST_F(RealInputShareTest, AReportIsTypedIntoTheFieldItsFormOpensWithAndSentWithEnter) {
  Server server;
  server.send_hosting_to_members(true);
  std::string file;
  ASSERT_TRUE(join_kept_file(server, file)) << json::to_string(exec("collab.peers"));

  hand().click(wait_steady("button", "Share").centre());
  hand().click(wait_steady("button", "Report this file…").centre());
  ASSERT_EQ(wait_text([&] { return json::to_string(report()); }, R"("")"), R"("")") << "the form opened";
  // Blank: "Send report" stays disabled and Enter sends nothing.
  const Widget send = wait_steady("button", "Send report");
  EXPECT_EQ(json::to_string(member(send.node, "disabled")), "true") << json::to_string(send.node);
  // The keys go straight into the form's field: it took the keyboard as
  // it opened.
  hand().type("  Stolen work  ");
  hand().key("Return");
  EXPECT_TRUE(poll_until([&] { return !server.reports().empty(); })) << json::to_string(report());
  const std::vector<std::pair<std::string, std::string>> sent = server.reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{file, "Stolen work"})) << "sent trimmed, for the file";
  EXPECT_EQ(wait_text([&] { return json::to_string(report()); }, "null"), "null") << "a sent report closes its form";
  EXPECT_EQ(editor().log().find(Server::kToken), std::string::npos) << "the log holds the session's token";
}

// Sharing online from the popover with the server set in the preferences:
// the code in three groups of three, the access choice, Stop sharing that
// leaves the file on the server for its owner, and the file's removal
// from the server after its confirmation.
TEST_F(RealInputShareTest, AFileSharedOnlineIsStoppedAndRemovedFromItsServer) {
  Server server;
  const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
  exec("pref.publishServer", R"({"url":)" + json::to_string(json::Value(address)) + "}");
  exec("file.new");

  hand().click(wait_steady("button", "Share").centre());
  hand().click(wait_steady("button", "Start sharing").centre());
  (void)wait_steady("button", "Copy code");
  const json::Value live = member(inspect(), "live");
  const std::string code(member(live, "code").if_string().value_or(""));
  ASSERT_EQ(code.size(), 11u) << json::to_string(live);
  EXPECT_EQ(code[3], '-') << code;
  EXPECT_EQ(code[7], '-') << code;
  EXPECT_EQ(server.kept_file_ids().size(), 1u);
  // "Copy code" copies the code as it is shown, in its groups.
  hand().click(wait_steady("button", "Copy code").centre());
  EXPECT_EQ(wait_clipboard([&](const std::string& s) { return s == code; }), code);

  // The server gives a view code too: the access choice hands it out.
  hand().click(wait_steady("button", "Can view").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(member(member(inspect(), "live"), "share"), "access")); },
                      R"("view")"),
            R"("view")");
  const std::string view_code(member(member(inspect(), "live"), "code").if_string().value_or(""));
  EXPECT_EQ(view_code.size(), 11u) << "the popover shows the view code";
  EXPECT_NE(view_code, code) << "the view code is another";

  hand().click(wait_steady("button", "Stop sharing").centre());
  (void)wait_steady("button", "Advanced");
  EXPECT_EQ(json::to_string(member(member(member(inspect(), "live"), "share"), "shared")), "false")
      << json::to_string(member(inspect(), "live"));
  EXPECT_EQ(server.kept_file_ids().size(), 1u) << "the file stays on the server for its owner";

  hand().click(wait_steady("button", "Advanced").centre());
  hand().click(wait_steady("button", "Remove from server…").centre());
  hand().click(wait_steady("button", "Remove").centre());
  expect_notice("Removed from the server");
  EXPECT_TRUE(poll_until([&] { return server.kept_file_ids().empty(); })) << "the server no longer has the file";
  EXPECT_EQ(editor().log().find(Server::kOwner), std::string::npos) << "the log holds the owner key";
}

// Joining by code from the share popover's row with a real keyboard: a
// headless peer shares its file on this computer, the user clicks the
// row's field, types the code in the peer's display groups and presses
// Enter; the joined file opens in a tab of its own and the row is empty.
TEST_F(RealInputShareTest, ACodeTypedIntoThePopoversRowJoinsWithEnter) {
  McpChild peer({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  ASSERT_TRUE(peer.started());
  (void)peer.run_command("file.new", "{}");
  const std::string shared = peer.run_command("collab.share", R"({"via":"local","bind":"local","port":0})");
  // The peer's code, in its display groups, once its share is under way.
  std::string code;
  ASSERT_TRUE(poll_until([&] {
    const auto answer = json::parse(peer.run_command("collab.peers", "{}"));
    if (!answer) return false;
    code = std::string(member(member(*answer, "share"), "editCode").if_string().value_or(""));
    return !code.empty();
  })) << shared;
  ASSERT_EQ(code.size(), 23u) << code;

  exec("file.new");
  const std::string documents = json::to_string(member(status(), "documents"));
  hand().click(wait_steady("button", "Share").centre());
  hand().click(wait_steady("button", "Join code or invite link").centre());
  hand().type(code);
  hand().key("Return");
  EXPECT_TRUE(poll_until([&] { return json::to_string(member(status(), "documents")) != documents; }))
      << "no tab for the joined file: " << json::to_string(member(inspect(), "live"));
  EXPECT_EQ(wait_text([&] { return json::to_string(member(member(inspect(), "live"), "joinField")); }, R"("")"),
            R"("")")
      << "a join empties the row";
}

}  // namespace
}  // namespace sketvane::app::testing
