// Sharing and publishing between real programs: `sketvane-cli mcp`
// processes, as an agent drives them, share a file from their own hub with
// a local join code, and publish and share files on the stand-in team
// server, all on 127.0.0.1. What the processes write to their error
// output is searched for the owner token.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "mcp_peer_test_support.hpp"

namespace sketvane::cli {
namespace {

namespace json = base::json;
using json::Value;
using testing::is_live;
using testing::McpPeer;
using testing::text_field;
using testing::wait_for;
using FakeTeamServer = collab_net::testing::FakeTeamServer;

class ServerFilesProgramTest : public testing::ScratchTest {
 protected:
  std::unique_ptr<McpPeer> peer(const std::string& name) {
    auto p = std::make_unique<McpPeer>(name, dir_);
    EXPECT_TRUE(p->started()) << name;
    return p;
  }
  std::string log_of(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name + ".err");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

std::string quoted(const std::string& text) { return json::to_string(Value(text)); }

// The join code as someone might type it: lower case, a space and a double
// dash where the groups meet.
std::string typed_loosely(const std::string& code) {
  std::string out;
  int group = 0;
  for (char c : code) {
    if (c == '-') {
      out += ++group % 2 ? " " : "--";
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// A file shared from this app's hub gets its 20-symbol code at once; a
// second process joins with the code typed loosely, gets the file, and
// follows the host's view as it moves; view access on a local share is
// refused before anything starts.
TEST_F(ServerFilesProgramTest, ALocalShareIsJoinedWithItsCodeTypedLoosely) {
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  host->command("node.create", R"({"type":"rectangle","name":"Base","width":10,"height":10})");
  const Value refused = host->command("collab.share", R"({"via":"local","access":"view","bind":"local"})");
  EXPECT_EQ(text_field(refused, "error"),
            "invalid parameters for `collab.share`: everyone who joins a file shared on the local network can edit "
            "it: share it online for a view-only code");
  EXPECT_EQ(text_field(host->status(), "status"), "off");

  const Value shared = host->command("collab.share", R"({"via":"local","bind":"local","port":0})");
  EXPECT_EQ(text_field(shared, "status"), "live") << json::to_string(shared);
  const std::string code = text_field(shared, "code");
  ASSERT_EQ(code.size(), 23u) << json::to_string(shared);
  EXPECT_EQ(text_field(*shared.find("share"), "via"), "local");

  auto guest = peer("guest");
  const Value joined = guest->command("collab.join", R"({"code":)" + quoted(typed_loosely(code)) + "}");
  EXPECT_EQ(text_field(joined, "status"), "connecting") << json::to_string(joined);
  ASSERT_TRUE(wait_for([&] { return is_live(*guest); })) << json::to_string(guest->status());
  EXPECT_EQ(guest->layers(), std::vector<std::string>{"Base"});
  EXPECT_TRUE(wait_for([&] { return host->status().find("peers")->as_array().size() == 1; }));

  // The guest follows the host and sees its view move.
  const Value* me = shared.find("me");
  ASSERT_TRUE(me && me->is_number()) << json::to_string(shared);
  host->command("view.set", R"({"zoom":2,"cx":100,"cy":50})");
  const std::string host_id = std::to_string(me->as_u64());
  ASSERT_TRUE(wait_for([&] {
    const Value s = guest->status();
    for (const Value& p : s.find("peers")->as_array())
      if (json::to_string(*p.find("id")) == host_id && p.find("presence")->is_object()) return true;
    return false;
  })) << json::to_string(guest->status());
  const Value follow = guest->command("collab.follow", R"({"client":)" + host_id + "}");
  ASSERT_EQ(follow, json::parse(R"({"follow":)" + host_id + "}").value());
  const auto centre_x = [&] {
    const Value view = guest->command("view.get");
    const Value* cx = view.find("cx");
    return cx && cx->is_number() ? cx->number_as_f64().value_or(-1) : -1;
  };
  EXPECT_TRUE(wait_for([&] { return centre_x() == 100; })) << centre_x();
  host->command("view.set", R"({"cx":300})");
  EXPECT_TRUE(wait_for([&] { return centre_x() == 300; })) << centre_x();
}

// Publishing and sharing online against the stand-in team server: the
// owner token shows once, in the publisher's status; a share gets the
// server's codes, a second call only switches the access, a stop revokes
// the links and keeps the session, and sharing again makes new links for
// the same file without publishing it twice. Another process joins with
// the share link and reports the file.
TEST_F(ServerFilesProgramTest, PublishingAndSharingOnTheStandInTeamServer) {
  FakeTeamServer server;
  server.send_hosting_to_members(true);
  const std::string address = server.sockets().url();

  auto owner = peer("owner");
  ASSERT_TRUE(owner->started());
  owner->command("node.create", R"({"type":"rectangle","name":"Base","width":10,"height":10})");
  const Value publishing = owner->command("collab.publish", R"({"server":)" + quoted(address) + R"(,"name":"Plan"})");
  EXPECT_EQ(text_field(publishing, "status"), "connecting") << json::to_string(publishing);
  ASSERT_TRUE(wait_for([&] {
    const Value s = owner->status();
    return text_field(s, "status") == "live" && !s.find("published")->is_null();
  })) << json::to_string(owner->status());
  const Value status = owner->status();
  EXPECT_EQ(text_field(*status.find("published"), "owner"), FakeTeamServer::kOwner);
  EXPECT_EQ(text_field(*status.find("hosting"), "operator"), "stand-in");
  EXPECT_EQ(owner->notice(), "Published Plan to the server");

  auto sharer = peer("sharer");
  sharer->command("node.create", R"({"type":"ellipse","name":"Round","width":10,"height":10})");
  const Value sharing = sharer->command("collab.share", R"({"server":)" + quoted(address) + "}");
  EXPECT_EQ(text_field(sharing, "status"), "connecting") << json::to_string(sharing);
  ASSERT_TRUE(wait_for([&] {
    const Value s = sharer->status();
    return text_field(s, "status") == "live" && !s.find("code")->is_null();
  })) << json::to_string(sharer->status());
  const Value share = *sharer->status().find("share");
  const std::string edit_code = text_field(share, "editCode");
  EXPECT_EQ(edit_code.size(), 11u) << json::to_string(share);
  const std::size_t kept = server.kept_file_ids().size();
  EXPECT_EQ(text_field(sharer->command("collab.share", R"({"access":"view"})"), "code"), text_field(share, "viewCode"));

  // Another process joins with the share link and reports the file.
  auto guest = peer("guest");
  guest->command("collab.join", R"({"link":)" + quoted(text_field(share, "editLink")) + "}");
  ASSERT_TRUE(wait_for([&] { return is_live(*guest) && !guest->status().find("hosting")->is_null(); }))
      << json::to_string(guest->status());
  EXPECT_EQ(guest->layers(), std::vector<std::string>{"Round"});
  EXPECT_EQ(guest->command("collab.report", R"({"reason":"not what it says"})"),
            json::parse(R"({"sent": true})").value());
  EXPECT_TRUE(wait_for([&] {
    (void)guest->status();
    return guest->notice() == "Your report was sent to the server's operator";
  }))
      << guest->notice();
  EXPECT_EQ(server.reports().size(), 1u);

  // Stopping revokes the links; the sharer stays in the file.
  EXPECT_EQ(sharer->command("collab.stop"), json::parse(R"({"ended": false, "shared": false})").value());
  const Value stopped = sharer->status();
  EXPECT_EQ(text_field(stopped, "status"), "live");
  EXPECT_EQ(*stopped.find("share")->find("shared"), Value(false));
  const Value again = sharer->command("collab.share");
  EXPECT_EQ(*again.find("share")->find("shared"), Value(true)) << json::to_string(again);
  EXPECT_EQ(server.kept_file_ids().size(), kept);

  for (const char* name : {"owner", "sharer", "guest"}) {
    EXPECT_EQ(log_of(name).find(FakeTeamServer::kOwner), std::string::npos) << name << ":\n" << log_of(name);
  }
}

}  // namespace
}  // namespace sketvane::cli
