// Live sessions between real programs: `sketvane-cli mcp` processes, one
// hosting on 127.0.0.1 and others joining, driven over standard input and
// output. Every request has a deadline, every wait a bounded number of
// polls, and each process is killed and reaped however the test ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/pipe_child_test_support.hpp"
#include "base/tool_run_test_support.hpp"
#include "cli_test_program.hpp"
#include "collab_net/relay_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "mcp_peer_test_support.hpp"

namespace sketvane::cli {
namespace {

namespace json = base::json;
using json::Value;
using testing::first_difference;
using testing::is_live;
using testing::McpPeer;
using testing::text_field;
using testing::wait_for;

std::size_t count_of(const std::vector<std::string>& names, std::string_view name) {
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// The client ids a participant's status lists among its peers.
std::set<std::uint64_t> peer_ids(McpPeer& p) {
  std::set<std::uint64_t> ids;
  const Value s = p.status();
  if (const Value* peers = s.find("peers"); peers && peers->is_array())
    for (const Value& v : peers->as_array())
      if (const Value* id = v.find("id"); id && id->is_number()) ids.insert(id->as_u64());
  return ids;
}

// The port of a "ws://127.0.0.1:<port>/..." address.
std::uint16_t port_of_url(const std::string& url) {
  const std::string host = "127.0.0.1:";
  const std::size_t at = url.find(host);
  if (at == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::strtoul(url.c_str() + at + host.size(), nullptr, 10));
}

// The same address through another port of 127.0.0.1.
std::string through(const std::string& url, std::uint16_t from, const std::string& address) {
  std::string out = url;
  const std::string old = "127.0.0.1:" + std::to_string(from);
  if (const std::size_t at = out.find(old); at != std::string::npos) out.replace(at, old.size(), address);
  return out;
}

class LiveProgramTest : public testing::ScratchTest {
 protected:
  std::unique_ptr<McpPeer> peer(const std::string& name) {
    auto p = std::make_unique<McpPeer>(name, dir_);
    EXPECT_TRUE(p->started()) << name;
    return p;
  }
  // Opens a file of the scratch folder in `p`; the error text, "" when it
  // opened.
  std::string open_file(McpPeer& p, const std::string& name) {
    return text_field(p.command("file.open", R"({"path":)" + json::to_string(Value(path(name))) + "}"), "error");
  }
  // `host` shares its active file and a new guest joins it by the invite
  // link; the guest, or none when either step failed.
  std::unique_ptr<McpPeer> share_and_join(McpPeer& host) {
    const Value hosted = host.command("collab.host", R"({"port":0,"bind":"local"})");
    const std::string link = text_field(hosted, "link");
    EXPECT_FALSE(link.empty()) << json::to_string(hosted);
    if (link.empty()) return nullptr;
    return join_link(link);
  }
  // A new guest joined by `link`, or none when it didn't go live.
  std::unique_ptr<McpPeer> join_link(const std::string& link) {
    auto guest = peer("guest");
    guest->command("collab.join", R"({"link":)" + json::to_string(Value(link)) + "}");
    const bool live = wait_for([&] { return is_live(*guest); });
    EXPECT_TRUE(live) << json::to_string(guest->status());
    return live ? std::move(guest) : nullptr;
  }
  // `host` shares its active file; the outside websocket client of the
  // hub's tests then runs against it in `mode`, and its output is given.
  std::string run_hub_client(McpPeer& host, const std::string& mode, int seconds = 60) {
    return run_hub_client(host.command("collab.host", R"({"port":0,"bind":"local"})"), mode, seconds);
  }
  // The same against the session `hosted` (the answer of collab.host).
  std::string run_hub_client(const Value& hosted, const std::string& mode, int seconds = 60) {
    const auto check = base::testing::run_tool("/usr/bin/python3 -c 'import websockets'");
    EXPECT_EQ(check.status, 0) << "needs python3-websockets (scripts/setup.sh): " << check.output;
    if (check.status != 0) return "";
    const std::string url = text_field(hosted, "url");
    EXPECT_TRUE(url.starts_with("ws://127.0.0.1:")) << json::to_string(hosted);
    // ws://127.0.0.1:{port}/?file={session}&token={token}
    const std::size_t file = url.find("?file=");
    const std::size_t token_at = url.find("&token=");
    EXPECT_TRUE(file != std::string::npos && token_at != std::string::npos && file < token_at) << url;
    if (file == std::string::npos || token_at == std::string::npos || file > token_at) return "";
    const std::string session = url.substr(file + 6, token_at - file - 6);
    const std::string token = url.substr(token_at + 7);
    const std::string script = std::string(test_paths::data_dir()) + "/collab_net/hub_client.py";
    return base::testing::run_tool(fmt::format("timeout {} /usr/bin/python3 '{}' {} '{}' '{}' {}", seconds, script,
                                               port_of_url(url), session, token, mode))
        .output;
  }
};

// A host and three guests, joined by the invite link and by its direct
// ws:// form: every edit reaches everyone in the hub's order; leaving keeps
// the copy; a wrong token and an invite of an earlier session are refused
// while the others go on; the host's stop ends everyone's session.
TEST_F(LiveProgramTest, AHostAndThreeGuestsEditOneFile) {
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  ASSERT_EQ(text_field(host->command("node.create", R"({"type":"rectangle","name":"Base","width":10,"height":10})"),
                       "error"),
            "");
  const Value hosted = host->command("collab.host", R"({"port":0,"bind":"local"})");
  const std::string link = text_field(hosted, "link");
  const std::string url = text_field(hosted, "url");
  ASSERT_FALSE(link.empty()) << json::to_string(hosted);
  ASSERT_TRUE(url.starts_with("ws://127.0.0.1:")) << url;
  EXPECT_EQ(text_field(hosted, "status"), "live");
  EXPECT_EQ(text_field(hosted, "role"), "host");

  std::vector<std::unique_ptr<McpPeer>> guests;
  for (int i = 1; i <= 3; ++i) {
    guests.push_back(peer("guest" + std::to_string(i)));
    const std::string invite = i == 2 ? url : link;
    const Value joined =
        guests.back()->command("collab.join", R"({"link":)" + json::to_string(Value(invite)) + "}");
    EXPECT_EQ(text_field(joined, "status"), "connecting") << json::to_string(joined);
  }
  for (auto& g : guests) ASSERT_TRUE(wait_for([&] { return is_live(*g); })) << g->name() << " never got live";
  for (auto& g : guests) EXPECT_EQ(g->layers(), std::vector<std::string>{"Base"}) << g->name();
  EXPECT_TRUE(wait_for([&] { return host->status().find("peers")->as_array().size() == 3; }));

  host->command("node.create", R"({"type":"rectangle","name":"H","width":1,"height":1})");
  for (std::size_t i = 0; i < guests.size(); ++i)
    guests[i]->command("node.create",
                       R"({"type":"ellipse","name":"G)" + std::to_string(i + 1) + R"(","width":1,"height":1})");
  std::vector<McpPeer*> everyone{host.get()};
  for (auto& g : guests) everyone.push_back(g.get());
  const std::set<std::string> all{"Base", "H", "G1", "G2", "G3"};
  for (McpPeer* p : everyone) {
    EXPECT_TRUE(wait_for([&] {
      const auto names = p->layers();
      return std::set<std::string>(names.begin(), names.end()) == all;
    })) << p->name() << ": " << ::testing::PrintToString(p->layers()) << " " << p->notice();
  }
  // One order for all: the hub's.
  const std::vector<std::string> order = host->layers();
  for (McpPeer* p : everyone) EXPECT_TRUE(wait_for([&] { return p->layers() == order; })) << p->name();

  // Leaving keeps the copy.
  EXPECT_EQ(guests[2]->command("collab.leave"), json::parse(R"({"ended": true})").value());
  EXPECT_EQ(guests[2]->notice(), "You left the session; your copy stays open here");
  EXPECT_EQ(guests[2]->layers(), order);

  // A wrong token is refused with the hub's text; the others go on.
  auto intruder = peer("intruder");
  std::string wrong = url;
  wrong.back() = wrong.back() == 'A' ? 'B' : 'A';
  const Value tried = intruder->command("collab.join", R"({"link":)" + json::to_string(Value(wrong)) + "}");
  EXPECT_EQ(text_field(tried, "status"), "connecting") << json::to_string(tried);
  std::string reason;
  EXPECT_TRUE(wait_for([&] {
    const Value s = intruder->status();
    reason = text_field(s, "reason");
    return text_field(s, "status") == "failed";
  })) << json::to_string(intruder->status()) << " " << intruder->notice();
  EXPECT_EQ(reason, "The host refused: wrong session token");
  host->command("node.create", R"({"type":"rectangle","name":"After","width":1,"height":1})");
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(wait_for([&] {
      const auto names = guests[i]->layers();
      return std::find(names.begin(), names.end(), "After") != names.end();
    }));

  // The host's stop ends everyone's session with the hub's text.
  EXPECT_EQ(host->command("collab.stop"), json::parse(R"({"ended": true})").value());
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(wait_for([&] { return text_field(guests[i]->status(), "status") == "off"; })) << guests[i]->name();
    EXPECT_NE(guests[i]->notice().find("The host ended the session"), std::string::npos) << guests[i]->notice();
  }

  // A new session of the host; the earlier invite names a session that is gone.
  const Value again = host->command("collab.host", R"({"port":0,"bind":"local"})");
  EXPECT_EQ(text_field(again, "status"), "live");
  const std::string new_url = text_field(again, "url");
  const std::string earlier = new_url.substr(0, new_url.find('?')) + url.substr(url.find('?'));
  auto late = peer("late");
  late->command("collab.join", R"({"link":)" + json::to_string(Value(earlier)) + "}");
  std::string late_reason;
  EXPECT_TRUE(wait_for([&] {
    const Value s = late->status();
    late_reason = text_field(s, "reason");
    return text_field(s, "status") == "failed";
  })) << json::to_string(late->status());
  EXPECT_EQ(late_reason, "The host refused: this invite is for another file or an earlier session");
}

// A file that took a component from a library keeps the copy on a page of
// its own, which the page list leaves out. A guest who joins gets that page
// with the rest, so the instance on the first page still has its main
// component there.
TEST_F(LiveProgramTest, AGuestGetsTheLibraryComponentsOfTheHostsFile) {
  doc::Document uses("Uses Kit");
  const doc::NodeId store = doc::library_components_page(uses).value();
  const doc::NodeId button = doc::insert_new_node(uses, store, doc::NodeKind::of_type(doc::NodeType::Component),
                                                  "Button", 0, 0, 10, 10)
                                 .value();
  const doc::NodeId instance =
      doc::insert_new_node(uses, 1, doc::NodeKind{doc::NodeKind::Instance{.component = button, .props = {}}},
                           "Button", 0, 0, 10, 10)
          .value();
  engine::testing::write_bytes(path("uses.sketvane"), engine::testing::document_file_bytes(uses));

  auto host = peer("host");
  ASSERT_TRUE(host->started());
  ASSERT_EQ(open_file(*host, "uses.sketvane"), "");
  auto guest = share_and_join(*host);
  ASSERT_TRUE(guest);
  const auto node = [](McpPeer& p, doc::NodeId id) { return p.command("node.get", fmt::format(R"({{"id":{}}})", id)); };
  const Value main = node(*guest, button);
  EXPECT_EQ(text_field(main, "name"), "Button") << json::to_string(main);
  const Value copy = node(*guest, instance);
  const Value* main_of_copy = copy.find("mainComponent");
  ASSERT_TRUE(main_of_copy && main_of_copy->is_number()) << json::to_string(copy);
  EXPECT_EQ(main_of_copy->as_u64(), button);
  EXPECT_EQ(guest->layers(), host->layers());

  // The host keeps it too: the host's program joins its own hub like a
  // guest, and an edit of the instance reaches it.
  EXPECT_EQ(text_field(node(*host, button), "name"), "Button");
  const Value renamed =
      guest->command("node.set", fmt::format(R"({{"ids":[{}],"props":{{"name":"Primary"}}}})", instance));
  EXPECT_EQ(text_field(renamed, "error"), "") << json::to_string(renamed);
  EXPECT_TRUE(wait_for([&] { return text_field(node(*host, instance), "name") == "Primary"; }))
      << json::to_string(node(*host, instance)) << " " << guest->notice();
  const Value kept = node(*host, instance);
  const Value* still = kept.find("mainComponent");
  EXPECT_TRUE(still && still->is_number() && still->as_u64() == button);
}

// A library file shared live keeps its publication on the hosting side,
// which a live session does not share: edits that come in leave it be, and
// the file saved afterwards still opens as the published library.
TEST_F(LiveProgramTest, AHostedLibraryFileKeepsItsPublication) {
  engine::testing::write_library_file(path("kit.sketvane"), engine::testing::kit_publication());
  const auto published = [](McpPeer& p) {
    const Value listed = p.command("library.list");
    const Value* of = listed.find("published");
    return of && of->is_object() ? text_field(*of, "name") + " " + json::to_string(*of->find("version"))
                                 : json::to_string(listed);
  };
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  ASSERT_EQ(open_file(*host, "kit.sketvane"), "");
  ASSERT_EQ(published(*host), "Kit 2");
  auto guest = share_and_join(*host);
  ASSERT_TRUE(guest);
  guest->command("node.create", R"({"type":"rectangle","name":"From the guest","width":1,"height":1})");
  ASSERT_TRUE(wait_for([&] {
    const auto names = host->layers();
    return std::find(names.begin(), names.end(), "From the guest") != names.end();
  })) << ::testing::PrintToString(host->layers()) << " " << host->notice();
  host->command("node.create", R"({"type":"rectangle","name":"From the host","width":1,"height":1})");
  EXPECT_EQ(published(*host), "Kit 2");

  const Value saved =
      host->command("file.save", R"({"path":)" + json::to_string(Value(path("saved.sketvane"))) + "}");
  ASSERT_EQ(text_field(saved, "error"), "") << json::to_string(saved);
  auto reader = peer("reader");
  ASSERT_EQ(open_file(*reader, "saved.sketvane"), "");
  EXPECT_EQ(published(*reader), "Kit 2");
  const auto names = reader->layers();
  EXPECT_NE(std::find(names.begin(), names.end(), "From the guest"), names.end());
}

// An outside websocket client that says hello a second time on its joined
// connection is refused, and the hosting program's hub then closes that
// connection with the refusal as its reason.
TEST_F(LiveProgramTest, ASecondHelloIsRefusedAndTheConnectionClosed) {
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  EXPECT_EQ(run_hub_client(*host, "hello-twice"), "welcome\nrefused\nclose 1008 already joined\n");
  // The host saw the guest come and go, and hosts on.
  EXPECT_TRUE(wait_for([&] { return host->status().find("peers")->as_array().empty(); }))
      << json::to_string(host->status());
  EXPECT_EQ(text_field(host->status(), "status"), "live");
}

// A peer that sends the head of a health probe, its upgrade, or its hello
// after a quick upgrade, one byte at a time, each well within the hosting program's handshake time,
// is dropped once that time has passed in all, and the host hosts on.
TEST_F(LiveProgramTest, APeerTricklingItsHandshakeIsDropped) {
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  EXPECT_EQ(run_hub_client(*host, "trickle", 250), "probe dropped\nupgrade dropped\nhello dropped\n");
  EXPECT_EQ(text_field(host->status(), "status"), "live");
}

// A guest whose resume record names the host's client joins as a member
// of its own; once it has left, the host's edits still reach the others.
TEST_F(LiveProgramTest, AGuestCannotResumeAsTheHost) {
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  const Value hosted = host->command("collab.host", R"({"port":0,"bind":"local"})");
  auto guest = join_link(text_field(hosted, "link"));
  ASSERT_TRUE(guest);
  const Value status = host->status();
  const Value* me = status.find("me");
  ASSERT_TRUE(me && me->is_number()) << json::to_string(status);
  EXPECT_EQ(run_hub_client(hosted, "resume-as " + std::to_string(me->as_u64())), "welcome as a new member\n");
  ASSERT_EQ(text_field(host->command("node.create", R"({"type":"rectangle","name":"After","width":5,"height":5})"),
                       "error"),
            "");
  EXPECT_TRUE(wait_for([&] { return count_of(guest->layers(), "After") == 1; }))
      << "the host's edit never reached the guest";
}

// Eight guests and the host make random edits (create, set, delete,
// reparent, type, undo, redo) for a fixed number of rounds. Two guests
// reach the hub through relays: one relay cuts its guest's connection,
// once after the hub took its batches but before their answers came back
// and once before they got through, and the guest resumes with each of
// its edits in the document exactly once; the other holds back what the
// hub sends, so its guest reads nothing while the host sends large edits:
// the hub drops it, the others go on without waiting, and once the relay
// forwards again it reconnects and catches up. One guest is killed while a 1,000-operation
// batch is on its way, which then is in everyone's document whole or not
// at all, and a new process joins and catches up. Every edit whose
// command succeeded and that the hub took (the host shows it) is in the
// final document. At the end every participant saves, and the document
// JSON that `sketvane-cli convert` writes of each file is the same byte
// for byte but for the next id, which each participant takes from its own
// range. The seed is fixed unless SKETVANE_LIVE_SOAK_SEED gives one
// ("random" draws one); it is printed either way.
TEST_F(LiveProgramTest, SoakOfNineProcessesConverges) {
  std::uint64_t seed = 176;
  if (const char* given = std::getenv("SKETVANE_LIVE_SOAK_SEED"))
    seed = std::string_view(given) == "random" ? std::random_device{}() : std::strtoull(given, nullptr, 10);
  std::printf("live process soak seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 random(seed);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

  auto host = peer("host");
  ASSERT_TRUE(host->started());
  const Value hosted = host->command("collab.host", R"({"port":0,"bind":"local"})");
  const std::string link = text_field(hosted, "link");
  ASSERT_FALSE(link.empty()) << json::to_string(hosted);
  const std::string url = text_field(hosted, "url");
  const std::uint16_t hub_port = port_of_url(url);
  ASSERT_NE(hub_port, 0) << url;
  // Guests 1 and 2 reach the hub through relays.
  collab_net::testing::TestRelay cut_relay(hub_port);
  collab_net::testing::TestRelay slow_relay(hub_port);
  ASSERT_NE(cut_relay.port(), 0);
  ASSERT_NE(slow_relay.port(), 0);
  std::vector<std::unique_ptr<McpPeer>> members;
  members.push_back(std::move(host));
  for (int i = 1; i <= 8; ++i) {
    members.push_back(peer("guest" + std::to_string(i)));
    const std::string invite = i == 1   ? through(url, hub_port, cut_relay.address())
                               : i == 2 ? through(url, hub_port, slow_relay.address())
                                        : link;
    members.back()->command("collab.join", R"({"link":)" + json::to_string(Value(invite)) + "}");
  }
  for (auto& m : members) ASSERT_TRUE(wait_for([&] { return is_live(*m); })) << m->name();

  std::vector<std::uint64_t> ids;
  auto some = [&] { return ids.empty() ? std::string("1") : std::to_string(ids[below(ids.size())]); };
  for (int round = 0; round < 8; ++round) {
    for (std::size_t who = 0; who < members.size(); ++who) {
      McpPeer& m = *members[who];
      const std::string tag = std::to_string(who) + "-" + std::to_string(round);
      Value answer;
      switch (ids.empty() ? 0 : below(8)) {
        case 0: answer = m.command("node.create", R"({"type":"frame","name":"F)" + tag + R"(","width":20,"height":20})"); break;
        case 1: answer = m.command("node.create", R"({"type":"text","name":"T)" + tag + R"(","characters":"a"})"); break;
        case 2:
          answer = m.command("node.set", R"({"ids":[)" + some() + R"(],"props":{"x":)" + std::to_string(below(500)) + "}}");
          break;
        case 3: answer = m.command("edit.delete", R"({"ids":[)" + some() + "]}"); break;
        case 4: answer = m.command("node.reparent", R"({"ids":[)" + some() + R"(],"parent":)" + some() + "}"); break;
        case 5: answer = m.command("text.set", R"({"id":)" + some() + R"(,"characters":"typed )" + tag + R"("})"); break;
        case 6: answer = m.command("edit.undo"); break;
        default: answer = m.command("edit.redo"); break;
      }
      if (const Value* id = answer.find("id"); id && id->is_number()) ids.push_back(id->as_u64());
    }
  }

  McpPeer& hub_side = *members[0];
  // What the hub took: each such edit ends up in the final document once.
  std::vector<std::string> taken;
  auto create = [&](McpPeer& m, const std::string& name) {
    const Value answer = m.command("node.create", R"({"type":"rectangle","name":")" + name + R"(","width":2,"height":2})");
    EXPECT_EQ(text_field(answer, "error"), "") << m.name() << " " << name;
    taken.push_back(name);
  };
  // Each poll also runs the sender's live step, which sends what waits.
  auto hub_has = [&](const std::vector<std::string>& names, McpPeer* sender = nullptr) {
    return wait_for([&] {
      if (sender) (void)sender->status();
      const auto all = hub_side.layers();
      return std::ranges::all_of(names, [&](const std::string& n) { return count_of(all, n) >= 1; });
    });
  };

  // The relay cuts guest 1's connection after the hub took three batches
  // whose answers it held back, and again while three more had not got
  // through.
  McpPeer& cut = *members[1];
  cut_relay.hold_replies(true);
  for (int i = 0; i < 3; ++i) create(cut, "Taken" + std::to_string(i));
  ASSERT_TRUE(hub_has({"Taken0", "Taken1", "Taken2"}, &cut)) << ::testing::PrintToString(hub_side.layers());
  cut_relay.cut();
  cut_relay.hold_replies(false);
  // It sends again only once it has resumed.
  create(cut, "Resumed");
  ASSERT_TRUE(hub_has({"Resumed"}, &cut)) << json::to_string(cut.status()) << " " << cut.notice();
  cut_relay.stall(true);
  for (int i = 0; i < 3; ++i) create(cut, "Unsent" + std::to_string(i));
  cut_relay.cut();
  cut_relay.stall(false);
  ASSERT_TRUE(hub_has({"Unsent0", "Unsent1", "Unsent2"}, &cut)) << json::to_string(cut.status()) << " " << cut.notice();
  EXPECT_GE(cut_relay.connections(), 3);

  // Guest 2 stops reading: its relay forwards nothing from the hub (what
  // the guest sends still goes through) while the host sends large edits,
  // until the hub drops it. An edit it makes meanwhile is taken by the hub
  // and confirmed to it only after it reconnected.
  McpPeer& slow = *members[2];
  const Value slow_status = slow.status();
  const Value* slow_me = slow_status.find("me");
  ASSERT_TRUE(slow_me && slow_me->is_number());
  const std::uint64_t slow_id = slow_me->as_u64();
  slow_relay.hold_replies(true);
  create(slow, "WhileUnread");
  const Value big = hub_side.command("node.create", R"({"type":"text","name":"Big","characters":"-"})");
  const Value* big_id = big.find("id");
  ASSERT_TRUE(big_id && big_id->is_number()) << json::to_string(big);
  const std::string pad(60000, 'p');
  bool dropped = false;
  int sent = 0;
  for (; sent < 800 && !dropped; ++sent) {
    hub_side.command("text.set", R"({"id":)" + std::to_string(big_id->as_u64()) + R"(,"characters":")" +
                                     std::to_string(sent) + pad + R"("})");
    dropped = !peer_ids(hub_side).contains(slow_id);
  }
  ASSERT_TRUE(dropped) << "the hub kept a guest that read nothing through " << sent << " large edits";
  std::printf("the hub dropped the guest that read nothing after %d large edits\n", sent);
  // Nobody else waited for it.
  create(hub_side, "AfterTheDrop");
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (i == 2) continue;
    EXPECT_TRUE(wait_for([&] { return count_of(members[i]->layers(), "AfterTheDrop") == 1; })) << members[i]->name();
  }
  hub_side.command("edit.delete", R"({"ids":[)" + std::to_string(big_id->as_u64()) + "]}");
  slow_relay.hold_replies(false);
  ASSERT_TRUE(wait_for([&] { return slow_relay.connections() >= 2 && is_live(slow); }))
      << json::to_string(slow.status()) << " " << slow.notice();
  ASSERT_TRUE(hub_has({"WhileUnread"}, &slow)) << ::testing::PrintToString(hub_side.layers());

  // A guest killed while its 1,000-operation batch is on its way.
  std::string steps;
  for (int i = 0; i < 1000; ++i)
    steps += std::string(i ? "," : "") + R"({"command":"node.create","params":{"type":"rectangle","name":"K","width":1,"height":1}})";
  members.back()->send_only("run_command", R"({"command":"command.batch","params":{"label":"Many","commands":[)" + steps + "]}}");
  std::this_thread::sleep_for(std::chrono::milliseconds(below(400)));
  members.back()->kill_now();
  members.pop_back();
  members.push_back(peer("rejoined"));
  members.back()->command("collab.join", R"({"link":)" + json::to_string(Value(link)) + "}");
  ASSERT_TRUE(wait_for([&] { return is_live(*members.back()); }));

  // Each participant's last edits, the rejoined one's included, once the
  // hub has taken them.
  for (std::size_t who = 0; who < members.size(); ++who) {
    const std::string name = "Kept" + std::to_string(who);
    create(*members[who], name);
  }
  ASSERT_TRUE(hub_has(std::vector<std::string>(taken.end() - static_cast<std::ptrdiff_t>(members.size()), taken.end())));

  // Everyone ends with the host's document.
  std::vector<std::string> reference;
  for (int settle = 0; settle < 3; ++settle) {
    reference = members[0]->layers();
    bool same = true;
    for (auto& m : members) same = wait_for([&] { return m->layers() == reference; }) && same;
    if (same && members[0]->layers() == reference) break;
  }
  for (const std::string& name : taken) EXPECT_EQ(count_of(reference, name), 1u) << name << " (seed " << seed << ")";
  const auto killed = std::count(reference.begin(), reference.end(), "K");
  EXPECT_TRUE(killed == 0 || killed == 1000) << killed << " layers of the killed guest's batch arrived";
  std::printf("%zu layers in the end, the killed guest's batch %s\n", reference.size(),
              killed ? "arrived whole" : "never arrived");
  std::vector<std::string> converted;
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i]->layers(), reference) << members[i]->name();
    const std::string file = path("p" + std::to_string(i) + ".sketvane");
    const Value saved = members[i]->call("save_file", R"({"path":)" + json::to_string(Value(file)) + "}");
    EXPECT_FALSE(McpPeer::text_of(saved).empty());
    const std::string out = "p" + std::to_string(i) + ".json";
    const testing::ProgramRun run = testing::run_program(dir_, {"convert", file, out});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each participant allocates new ids in its own client range, so the
    // next id differs by design; everything else is the same.
    std::string text;
    for (const std::string& line : testing::lines_of(testing::read_file(path(out))))
      if (line.find("\"next_id\":") == std::string::npos && line.find("\"id_client\":") == std::string::npos)
        text += line + "\n";
    converted.push_back(std::move(text));
  }
  for (std::size_t i = 1; i < converted.size(); ++i)
    EXPECT_TRUE(converted[i] == converted[0])
        << members[i]->name() << "'s file differs from the host's (seed " << seed << ") from "
        << first_difference(converted[0], converted[i]);
}

// Presence between programs: a guest follows the host's view and sees it
// move until moving its own, sees the host's pointer and cursor chat, and
// follows the host's spotlight; a guest who joins while the spotlight is on
// follows it too once the hub has answered its "ready".
TEST_F(LiveProgramTest, PresenceFollowPointerChatAndSpotlight) {
  auto host = peer("host");
  ASSERT_TRUE(host->started());
  // Agents find the chat under its label, with its key and its help.
  const std::string listed = McpPeer::text_of(host->call("list_commands", R"({"filter":"cursorchat"})"));
  EXPECT_NE(listed.find("collab.cursorChat \xE2\x80\x94 Cursor chat"), std::string::npos) << listed;
  EXPECT_NE(listed.find("{text? (shown next to your cursor for everyone, at most 100 characters;"), std::string::npos)
      << listed;
  const Value hosted = host->command("collab.host", R"({"port":0,"bind":"local"})");
  const std::string link = text_field(hosted, "link");
  ASSERT_FALSE(link.empty()) << json::to_string(hosted);
  const Value* me = hosted.find("me");
  ASSERT_TRUE(me && me->is_number()) << json::to_string(hosted);
  const std::string host_id = std::to_string(me->as_u64());
  host->command("view.set", R"({"zoom":2,"cx":100,"cy":50})");

  auto join = [&](const std::string& name) {
    auto p = peer(name);
    p->command("collab.join", R"({"link":)" + json::to_string(Value(link)) + "}");
    EXPECT_TRUE(wait_for([&] { return is_live(*p); })) << name << " never got live";
    return p;
  };
  // The host as this guest's status shows it.
  auto host_in = [&](McpPeer& p) -> Value {
    const Value s = p.status();
    const Value* peers = s.find("peers");
    if (!peers || !peers->is_array()) return Value();
    for (const Value& v : peers->as_array())
      if (const Value* id = v.find("id"); id && id->is_number() && std::to_string(id->as_u64()) == host_id) return v;
    return Value();
  };
  auto centre_x = [](McpPeer& p) {
    const Value view = p.command("view.get");
    const Value* cx = view.find("cx");
    return cx && cx->is_number() ? cx->number_as_f64().value_or(-1) : -1;
  };
  auto follows = [&](McpPeer& p) {
    const Value status = p.status();
    const Value* f = status.find("follow");
    return f && f->is_number() && std::to_string(f->as_u64()) == host_id;
  };
  // A part of the host's presence as the guest sees it, or null.
  auto host_presence = [&](McpPeer& p, std::string_view part) -> Value {
    const Value peer = host_in(p);
    const Value* presence = peer.find("presence");
    const Value* found = presence ? presence->find(part) : nullptr;
    return found ? *found : Value();
  };

  auto guest = join("guest");
  ASSERT_TRUE(wait_for([&] { return host_presence(*guest, "viewport").is_array(); }))
      << json::to_string(guest->status());

  // Following takes the host's view over at once and goes along with it.
  EXPECT_EQ(guest->command("collab.follow", R"({"client":)" + host_id + "}"),
            json::parse(R"({"follow":)" + host_id + "}").value());
  const Value view = guest->command("view.get");
  EXPECT_EQ(view.find("cx")->number_as_f64(), 100.0) << json::to_string(view);
  EXPECT_EQ(view.find("cy")->number_as_f64(), 50.0);
  EXPECT_EQ(view.find("zoom")->number_as_f64(), 2.0);
  host->command("view.set", R"({"cx":300})");
  EXPECT_TRUE(wait_for([&] { return centre_x(*guest) == 300; })) << centre_x(*guest);
  EXPECT_TRUE(follows(*guest));
  // The guest's own move ends following; the host's next move stays
  // the host's.
  guest->command("view.set", R"({"cx":-40})");
  EXPECT_TRUE(wait_for([&] { return guest->status().find("follow")->is_null(); }));
  host->command("view.set", R"({"cx":500})");
  EXPECT_TRUE(wait_for([&] {
    const Value viewport = host_presence(*guest, "viewport");
    return viewport.is_array() && viewport.as_array().size() == 5 &&
           viewport.as_array()[1].number_as_f64() == 500.0 - 1200.0 / 4;
  })) << json::to_string(host_in(*guest));
  EXPECT_EQ(centre_x(*guest), -40);

  // The pointer and cursor chat reach the guest.
  EXPECT_EQ(host->command("collab.cursor", R"({"x":"10px","y":20})"), json::parse(R"({"cursor":[10.0,20.0]})").value());
  EXPECT_TRUE(wait_for([&] {
    const Value cursor = host_presence(*guest, "cursor");
    return cursor.is_array() && cursor.as_array().size() == 3 && cursor.as_array()[1].number_as_f64() == 10.0 &&
           cursor.as_array()[2].number_as_f64() == 20.0;
  })) << json::to_string(host_in(*guest));
  EXPECT_EQ(host->command("collab.cursorChat", R"({"text":"over\there"})"),
            json::parse(R"({"chat":"over here"})").value());
  EXPECT_TRUE(wait_for([&] { return text_field(host_in(*guest), "chat") == "over here"; }))
      << json::to_string(host_in(*guest));

  // The spotlight: the guest follows; one who joins now follows too.
  EXPECT_EQ(host->command("collab.spotlight"), json::parse(R"({"spotlighting":true})").value());
  EXPECT_TRUE(wait_for([&] { return follows(*guest) && centre_x(*guest) == 500; }))
      << json::to_string(guest->status());
  EXPECT_NE(guest->notice().find(" is spotlighting: you follow their view (move it to stop)"), std::string::npos)
      << guest->notice();
  auto late = join("late");
  EXPECT_TRUE(wait_for([&] { return follows(*late) && centre_x(*late) == 500; })) << json::to_string(late->status());
  const Value late_status = late->status();
  const Value* spotlight = late_status.find("spotlight");
  EXPECT_TRUE(spotlight && spotlight->is_number() && std::to_string(spotlight->as_u64()) == host_id);

  // Its end ends following it.
  EXPECT_EQ(host->command("collab.spotlight"), json::parse(R"({"spotlighting":false})").value());
  for (McpPeer* p : {guest.get(), late.get()})
    EXPECT_TRUE(wait_for([&] { return p->status().find("follow")->is_null(); })) << p->name();
}

}  // namespace
}  // namespace sketvane::cli
