// Team-server files in the real editor against the stand-in team server
// in this test process: a file joined by its link offers "Publish to
// server" and "Show usage" in the Libraries view, and "Show usage" lists
// what the server reports; "Publish to server…" from the main menu asks
// the server about itself, publishes and shows the owner's window. The
// editor's log never holds the session's token, the owner key or the
// server's key.

#include <gtest/gtest.h>

#include <string>

#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app::testing {
namespace {

using Server = collab_net::testing::FakeTeamServer;

class PublishWindowTest : public PanelWindowTest {
 protected:
  // Waits, a frame per question, until the active document's session is
  // live; false when it never gets there.
  bool wait_until_live() {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value peers = exec("collab.peers");
      if (member(peers, "status").if_string() == std::optional<std::string_view>("live")) return true;
      frames(1);
    }
    return false;
  }
  void press(std::string_view role, std::string_view label) { click(wait_for(role, label).centre()); }
  void expect_no_secrets() {
    const std::string log = editor().log();
    for (std::string_view secret : {Server::kToken, Server::kViewToken, Server::kOwner, Server::kKey})
      EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
  }
};

// The kept file's library is asked for its use across files: the
// server's report becomes the view's summary line.
TEST_F(PublishWindowTest, AJoinedServerFileOffersPublishingAndItsUsage) {
  const collab::LibraryAnswer usage{collab::LibraryAnswer::Usage{.files = {
      {.usage = {.file = "Checkout", .components = {{2, 3}}}, .updated = 17},
      {.usage = {.file = "Settings", .components = {{2, 6}}}, .updated = 18}}}};
  Server server([&](int, const collab::ClientMessage& m) -> std::optional<std::vector<collab::ServerMessage>> {
    const auto* request = std::get_if<collab::ClientMessage::Library>(&m.value);
    if (!request || !std::holds_alternative<collab::LibraryRequest::Usage>(request->request.value)) return std::nullopt;
    return std::vector<collab::ServerMessage>{{collab::ServerMessage::Library{usage}}};
  });
  doc::Document kit("Kit");
  ASSERT_TRUE(doc::insert_new_node(kit, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Button", 0, 0, 40, 40));
  const std::string file = server.keep_document(kit, "Kit");
  ASSERT_FALSE(file.empty());
  // The file was published as a team library before: its library sits
  // under the file's id.
  server.put_library(file, 1, engine::testing::library_pack(engine::testing::kit_publication()));

  // The invite form of the file's edit link, as its owner hands it out.
  const std::string socket = server.session_link(file);
  const std::string invite = "sketvane://join?server=" + socket.substr(0, socket.find('?')) + "&file=" + file +
                             "&token=" + std::string(Server::kToken);
  const json::Value joined = exec("collab.join", R"({"link":)" + json::to_string(json::Value(invite)) + "}");
  ASSERT_FALSE(joined.is_null());
  ASSERT_TRUE(wait_until_live()) << json::to_string(exec("collab.peers"));
  exec("libraries.open");
  (void)wait_for("button", "Publish to server");
  EXPECT_FALSE(find("status", "To share this library with your team, publish the file to a server (Share \u25B8 "
                              "Publish to server\u2026), then publish the library there."))
      << "the file is on a server already";
  press("button", "Show usage");
  (void)wait_for("status", "Used in 2 files \u00b7 9 instances");
  const Widget button = wait_for("listItem", "Button");
  EXPECT_EQ(member(button.node, "value").if_string(), std::optional<std::string_view>("9 instances in 2 files"));
  expect_no_secrets();
}

// The menu entry opens the dialog; leaving the address asks the server,
// whose answer (open, with its operator's notes) enables Publish; the
// publish ends in the owner's window, which shows the owner token.
TEST_F(PublishWindowTest, PublishingFromTheMainMenuShowsTheTermsAndTheOwnersWindow) {
  Server server;
  exec("file.new");
  editor().result("ui.menu.invoke", R"({"id":"collab.publish"})");
  const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
  (void)wait_for("button", "Server address");
  // The window sizes itself to its body and centres in the frames after
  // it opens; the field is clicked where it settled.
  frames(8);
  type_into(wait_for("button", "Server address"), address);
  // The server's answer: open to the public, with its operator's notes.
  (void)wait_for("status", "This server is open to the public: no key needed.");
  (void)wait_for("status", "Hosted by stand-in");
  press("button", "Publish");
  (void)wait_for("button", "Done");
  frames(8);
  (void)wait_for("button", "Copy");
  const json::Value live = member(inspect(), "live");
  if (live.is_object()) { EXPECT_EQ(json::to_string(member(live, "ownerDialog")), "true"); }
  EXPECT_EQ(server.kept_files().size(), 1u);
  press("button", "Done");
  for (int i = 0; i < kPanelFrames && find("button", "Done"); ++i) frames(1);
  EXPECT_FALSE(find("button", "Done"));
  expect_no_secrets();
}

}  // namespace
}  // namespace sketvane::app::testing
