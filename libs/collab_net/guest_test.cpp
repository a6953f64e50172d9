#include "collab_net/guest.hpp"

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log.hpp"
#include "doc/tree/tree.hpp"
#include "collab_net/hub_test_support.hpp"
#include "collab_net/net_services.hpp"
#include "collab_net/relay_test_support.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net {
namespace {

using namespace std::chrono_literals;
using collab::ClientMessage;
using collab::ServerMessage;
using engine::NetEvent;
using testing::eventually;
using testing::Frame;
using testing::Reply;
using testing::threads_named;
using testing::WebSocketTestServer;
namespace opcode = testing::opcode;
using Bytes = std::vector<std::uint8_t>;

Frame frame_of(const ServerMessage& m) {
  return {.opcode = opcode::kBinary, .payload = collab::frame_server_message(m).value(), .announced = {}};
}
Frame close_frame(std::uint16_t code, std::string reason) {
  Bytes payload = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  payload.insert(payload.end(), reason.begin(), reason.end());
  return {.opcode = opcode::kClose, .payload = payload, .announced = {}};
}
ServerMessage welcome(std::uint64_t session, std::uint32_t client, std::uint64_t seq) {
  ServerMessage::Welcome w;
  w.session = session;
  w.client_id = client;
  w.seq = seq;
  return ServerMessage{w};
}
ServerMessage changes(std::uint64_t seq) {
  ServerMessage::Changes c;
  c.accepted.seq = seq;
  return ServerMessage{c};
}
std::optional<ClientMessage> decoded(const Bytes& bytes) {
  auto m = collab::decode_client_message(bytes, 1 << 20);
  if (!m) return std::nullopt;
  return *m;
}
bool is_hello(const Bytes& bytes) {
  auto m = decoded(bytes);
  return m && std::holds_alternative<ClientMessage::Hello>(m->value);
}

// A guest session on a thread of the test's, with quick limits and
// back-off, and the events it posts.
struct TestGuest {
  explicit TestGuest(const std::string& address, ReconnectPolicy policy = quick_policy(),
                     NetLimits limits = quick_limits(), WakeUp wake = {})
      : inbox(std::move(wake)), commands(std::make_shared<GuestQueue>()) {
    GuestConfig config;
    config.server = parse_server_address(address).value();
    config.file = "f1";
    config.token = "secret-token-0001";
    config.display_name = "Gina";
    config.limits = limits;
    config.reconnect = policy;
    thread = std::thread([this, config] {
      run_guest(config, inbox, commands);
      ended = true;
    });
  }
  ~TestGuest() {
    commands->close();
    thread.join();
  }
  static ReconnectPolicy quick_policy() {
    return {.connect_timeout = 5s, .first_backoff = 1ms, .backoff_cap = 2ms, .max_attempts = 12};
  }
  static NetLimits quick_limits() {
    NetLimits limits;
    limits.handshake_timeout = 10s;
    limits.read_timeout = 20s;
    return limits;
  }
  // Takes what was posted until `done` holds for the events so far.
  template <class F>
  bool until(F done) {
    return eventually([&] {
      for (NetEvent& e : inbox.take()) events.push_back(std::move(e));
      return done(events);
    });
  }
  bool until_ended() {
    return until([&](const auto&) { return ended.load(); }) && (drain(), true);
  }
  void drain() {
    for (NetEvent& e : inbox.take()) events.push_back(std::move(e));
  }
  // The failure texts and reconnect attempts of the status events, in order.
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const NetEvent& e : events) {
      const auto* s = std::get_if<NetEvent::Status>(&e.value);
      if (!s) continue;
      if (const auto* text = std::get_if<std::string>(&s->state)) {
        out.push_back(*text);
      } else {
        const auto& state = std::get<engine::SessionState>(s->state);
        if (const auto* r = std::get_if<engine::SessionState::Reconnecting>(&state.value))
          out.push_back("reconnecting " + std::to_string(r->attempt));
        else if (std::holds_alternative<engine::SessionState::Connecting>(state.value))
          out.push_back("connecting");
      }
    }
    return out;
  }

  Inbox inbox;
  std::shared_ptr<GuestQueue> commands;
  std::vector<NetEvent> events;
  std::atomic<bool> ended{false};
  std::thread thread;
};

template <class T>
int count_of(const std::vector<NetEvent>& events) {
  return static_cast<int>(std::ranges::count_if(events, [](const NetEvent& e) { return std::holds_alternative<T>(e.value); }));
}

TEST(Guest, BackOffDoublesUpToTheCap) {
  const ReconnectPolicy policy;
  std::vector<long> waits;
  for (std::uint32_t n = 1; n <= 12; ++n) waits.push_back(static_cast<long>(backoff_delay(policy, n).count()));
  EXPECT_EQ(waits, (std::vector<long>{500, 1000, 2000, 4000, 8000, 10000, 10000, 10000, 10000, 10000, 10000, 10000}));
  const ReconnectPolicy huge{.connect_timeout = 5s, .first_backoff = std::chrono::milliseconds(1ll << 60),
                             .backoff_cap = std::chrono::milliseconds::max(), .max_attempts = 12};
  EXPECT_GT(backoff_delay(huge, 40).count(), 0);
}

TEST(Guest, ClosesEndTheConnectionAsTheirCodeSays) {
  struct Case {
    std::uint16_t code;
    std::string reason;
    int kind;  // index of ConnectionEnd's variant
    std::string text;
  };
  const std::vector<Case> cases = {
      {1001, "", 2, "The host ended the session"}, {1001, "bye", 2, "bye"},
      {1008, "not you", 1, "not you"},            {1008, "", 1, ""},
      {1012, "", 0, "The server is restarting"},  {1012, "upgrade", 0, "upgrade"},
      {1000, "whatever", 0, "the host closed the connection"},
      {0, "", 0, "the host closed the connection"},
  };
  for (const Case& c : cases) {
    const ConnectionEnd end = end_from_close(c.code, c.reason);
    ASSERT_EQ(static_cast<int>(end.value.index()), c.kind) << c.code;
    std::visit(
        [&](const auto& v) {
          if constexpr (requires { v.text; }) {
            EXPECT_EQ(v.text, c.text) << c.code;
          }
        },
        end.value);
  }
}

// A message handed over before the welcome is never written; a presence
// then is written right after it. Leaving sends a close frame with 1000 and
// posts nothing more.
TEST(Guest, OnlyThePresenceWaitsForTheWelcome) {
  std::promise<void> handed_over;
  std::shared_future<void> handed = handed_over.get_future().share();
  WebSocketTestServer server([&](int, const Bytes& m) {
    if (!is_hello(m)) return Reply{};
    handed.wait();
    return Reply{.frames = {frame_of(welcome(7, 3, 120))}, .then = Reply::Then::Read};
  });
  TestGuest guest(server.url());
  ASSERT_TRUE(eventually([&] { return server.received().size() == 1; }));
  collab::Presence presence;
  presence.cursor = collab::Presence::Cursor{.page = 1, .x = 3, .y = 4};
  guest.commands->push({GuestCommand::Send{ClientMessage{ClientMessage::Ping{}}}});
  guest.commands->push({GuestCommand::Presence{presence}});
  handed_over.set_value();
  ASSERT_TRUE(eventually([&] { return server.received().size() >= 2; }));
  const auto second = decoded(server.received()[1]);
  ASSERT_TRUE(second.has_value());
  ASSERT_TRUE(std::holds_alternative<ClientMessage::PresenceUpdate>(second->value));
  EXPECT_EQ(std::get<ClientMessage::PresenceUpdate>(second->value).presence, presence);

  guest.commands->push({GuestCommand::Stop{}});
  ASSERT_TRUE(guest.until_ended());
  EXPECT_EQ(guest.statuses(), (std::vector<std::string>{"connecting"}));
  ASSERT_EQ(count_of<NetEvent::Joined>(guest.events), 1);
  const auto& joined = std::get<NetEvent::Joined>(guest.events[1].value);
  EXPECT_TRUE(joined.record.guest);
  EXPECT_FALSE(joined.record.remote);
  EXPECT_EQ(joined.record.client_id, 3u);
  EXPECT_EQ(joined.record.name, "Gina");
  EXPECT_EQ(server.closes(), (std::vector<Bytes>{{0x03, 0xE8}}));
}

// Welcome 7/3/120, then Changes 121, then the link breaks: the next
// connection's Hello resumes from session 7, client 3, sequence 121.
TEST(Guest, AResumeCarriesTheLastSequenceSeen) {
  WebSocketTestServer server([&](int connection, const Bytes& m) {
    if (!is_hello(m)) return Reply{};
    if (connection == 0)
      return Reply{.frames = {frame_of(welcome(7, 3, 120)), frame_of(changes(121))}, .then = Reply::Then::End};
    return Reply{.frames = {close_frame(1001, "")}, .then = Reply::Then::End};
  });
  TestGuest guest(server.url());
  ASSERT_TRUE(guest.until_ended());
  std::vector<ClientMessage::Hello> hellos;
  for (const Bytes& b : server.received())
    if (auto m = decoded(b); m && std::holds_alternative<ClientMessage::Hello>(m->value))
      hellos.push_back(std::get<ClientMessage::Hello>(m->value));
  ASSERT_EQ(hellos.size(), 2u);
  EXPECT_EQ(hellos[0].resume, std::nullopt);
  EXPECT_EQ(hellos[0].client, "0.6.3 signals hosting");
  EXPECT_EQ(hellos[0].color, "");
  EXPECT_EQ(hellos[1].resume, (collab::ResumeRecord{.session = 7, .client_id = 3, .seq = 121}));
  EXPECT_EQ(guest.statuses(), (std::vector<std::string>{"connecting", "reconnecting 1"}));
  ASSERT_FALSE(guest.events.empty());
  const auto* ended = std::get_if<NetEvent::Ended>(&guest.events.back().value);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->reason, "The host ended the session");
}

// How a session ends, by what the host does after the hello.
TEST(Guest, EveryEndHasItsWords) {
  struct Case {
    std::string what;
    std::vector<Frame> after_hello;
    std::vector<std::string> statuses;
  };
  const std::vector<Case> cases = {
      {"refused in a close", {close_frame(1008, "wrong session token")},
       {"connecting", "The host refused: wrong session token"}},
      {"refused after a welcome", {frame_of(welcome(1, 2, 0)), frame_of({ServerMessage::Refused{"not you"}})},
       {"connecting", "The host refused: not you"}},
      {"a text message", {frame_of(welcome(1, 2, 0)), {.opcode = opcode::kText, .payload = {'h', 'i'}, .announced = {}}},
       {"connecting", "The host refused: the host sent a text message"}},
      {"an unreadable message", {frame_of(welcome(1, 2, 0)), {.opcode = opcode::kBinary, .payload = {9}, .announced = {}}},
       {"connecting",
        "The host refused: the host sent a message this version can't read (can't decode: wire version 9, expected 1)"}},
      {"policy close after a welcome", {frame_of(welcome(1, 2, 0)), close_frame(1008, "")}, {"connecting", "The host refused: "}},
  };
  for (const Case& c : cases) {
    WebSocketTestServer server([&](int, const Bytes& m) {
      if (!is_hello(m)) return Reply{};
      return Reply{.frames = c.after_hello, .then = Reply::Then::Hold};
    });
    TestGuest guest(server.url());
    ASSERT_TRUE(guest.until_ended()) << c.what;
    EXPECT_EQ(guest.statuses(), c.statuses) << c.what;
  }
}

// A first connection that fails is not tried again; nothing listening.
TEST(Guest, AFirstConnectionThatFailsIsFinal) {
  const auto port = WebSocketTestServer::closed_port();
  TestGuest guest("ws://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(guest.until_ended());
  EXPECT_EQ(guest.statuses(),
            (std::vector<std::string>{"connecting", "Couldn't join the live session: no answer from 127.0.0.1:" +
                                                        std::to_string(port) + ": connection refused"}));
}

// Welcomed once, then lost thirteen times in a row: twelve announced
// attempts, and the thirteenth loss ends the session.
TEST(Guest, TheThirteenthLossInARowEndsTheSession) {
  WebSocketTestServer server([&](int connection, const Bytes& m) {
    if (!is_hello(m)) return Reply{};
    if (connection == 0) return Reply{.frames = {frame_of(welcome(1, 2, 0))}, .then = Reply::Then::End};
    return Reply{.frames = {close_frame(1012, "")}, .then = Reply::Then::End};
  });
  TestGuest guest(server.url());
  ASSERT_TRUE(guest.until_ended());
  std::vector<std::string> want = {"connecting"};
  for (int i = 1; i <= 12; ++i) want.push_back("reconnecting " + std::to_string(i));
  want.push_back("Lost the connection to the host (The server is restarting)");
  EXPECT_EQ(guest.statuses(), want);
  EXPECT_EQ(server.connections(), 13);
}

// Leaving while the guest waits to reconnect ends it at once, silently.
TEST(Guest, AStopDuringTheWaitEndsWithoutAnotherEvent) {
  WebSocketTestServer server([&](int, const Bytes& m) {
    if (!is_hello(m)) return Reply{};
    return Reply{.frames = {frame_of(welcome(1, 2, 0))}, .then = Reply::Then::End};
  });
  ReconnectPolicy slow = TestGuest::quick_policy();
  slow.first_backoff = slow.backoff_cap = 600s;
  TestGuest guest(server.url(), slow);
  ASSERT_TRUE(guest.until([](const std::vector<NetEvent>& events) {
    return std::ranges::any_of(events, [](const NetEvent& e) {
      const auto* s = std::get_if<NetEvent::Status>(&e.value);
      const auto* state = s ? std::get_if<engine::SessionState>(&s->state) : nullptr;
      return state && std::holds_alternative<engine::SessionState::Reconnecting>(state->value);
    });
  }));
  const std::size_t before = guest.events.size();
  guest.commands->push({GuestCommand::Stop{}});
  ASSERT_TRUE(guest.until_ended());
  EXPECT_EQ(guest.events.size(), before);
  EXPECT_EQ(server.connections(), 1);
}

// The sequence numbers of the confirmations among `events`, in order.
std::vector<std::uint64_t> answered_seqs(const std::vector<NetEvent>& events) {
  std::vector<std::uint64_t> seqs;
  for (const NetEvent& e : events) {
    const auto* m = std::get_if<NetEvent::Message>(&e.value);
    const auto* c = m ? std::get_if<ServerMessage::Changes>(&m->message.value) : nullptr;
    if (c) seqs.push_back(c->accepted.seq);
  }
  return seqs;
}

// A guest whose batches are answered at once polls for each answer before
// it sleeps: every answer is posted in the order it came, and a stop while
// a batch waits for its answer (the server holds the last one back) ends
// the session at once, with the close frame.
TEST(Guest, QuickAnswersComeInOrderAndAStopEndsTheWaitForOne) {
  constexpr std::uint64_t kAnswered = 200;
  std::atomic<std::uint64_t> batches{0};
  WebSocketTestServer server([&](int, const Bytes& m) {
    if (is_hello(m)) return Reply{.frames = {frame_of(welcome(1, 2, 0))}};
    const auto message = decoded(m);
    if (!message || !std::holds_alternative<ClientMessage::Batch>(message->value)) return Reply{};
    const std::uint64_t n = ++batches;
    if (n > kAnswered) return Reply{};
    return Reply{.frames = {frame_of(changes(n))}};
  });
  TestGuest guest(server.url());
  const auto answers = answered_seqs;
  ASSERT_TRUE(guest.until([](const std::vector<NetEvent>& events) { return count_of<NetEvent::Joined>(events) == 1; }));
  for (std::uint64_t id = 1; id <= kAnswered; ++id) {
    guest.commands->push({GuestCommand::Send{testing::set_name_batch(id, 5, "n")}});
    ASSERT_TRUE(guest.until([&](const std::vector<NetEvent>& events) { return answers(events).size() == id; }))
        << "batch " << id;
  }
  std::vector<std::uint64_t> expected(kAnswered);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(answers(guest.events), expected);

  guest.commands->push({GuestCommand::Send{testing::set_name_batch(kAnswered + 1, 5, "n")}});
  ASSERT_TRUE(eventually([&] { return batches.load() == kAnswered + 1; }));
  guest.commands->push({GuestCommand::Stop{}});
  ASSERT_TRUE(guest.until_ended());
  EXPECT_TRUE(eventually([&] { return server.closes() == std::vector<Bytes>{{0x03, 0xE8}}; }));
  EXPECT_EQ(server.connections(), 1);
}

// An engine whose next batch follows each confirmation at once, from a
// thread of its own woken by the inbox: the session thread comes to poll
// for the next command after handing over an answer. Every batch is sent
// and answered in order all the same, one that comes after a pause, once
// the poll has given up, is taken as well, and a stop pushed right after
// an answer ends the session with the close frame.
TEST(Guest, CommandsThatFollowTheAnswersAtOnceAreTakenInOrder) {
  constexpr std::uint64_t kQuick = 300;
  std::atomic<std::uint64_t> batches{0};
  WebSocketTestServer server([&](int, const Bytes& m) {
    if (is_hello(m)) return Reply{.frames = {frame_of(welcome(1, 2, 0))}};
    const auto message = decoded(m);
    if (!message || !std::holds_alternative<ClientMessage::Batch>(message->value)) return Reply{};
    return Reply{.frames = {frame_of(changes(++batches))}};
  });
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  TestGuest guest(server.url(), TestGuest::quick_policy(), TestGuest::quick_limits(), [&] {
    {
      std::lock_guard lock(mutex);
      wake = true;
    }
    woken.notify_one();
  });
  // Takes what was posted, sleeping on the inbox's wake-up, until `done`.
  const auto until = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      guest.drain();
      if (done(guest.events)) return true;
      std::unique_lock lock(mutex);
      if (!woken.wait_until(lock, deadline, [&] { return wake; })) return false;
      wake = false;
    }
  };
  ASSERT_TRUE(until([](const std::vector<NetEvent>& events) { return count_of<NetEvent::Joined>(events) == 1; }));
  for (std::uint64_t id = 1; id <= kQuick; ++id) {
    guest.commands->push({GuestCommand::Send{testing::set_name_batch(id, 5, "n")}});
    ASSERT_TRUE(until([&](const std::vector<NetEvent>& events) { return answered_seqs(events).size() == id; }))
        << "batch " << id;
  }
  std::this_thread::sleep_for(20ms);
  guest.commands->push({GuestCommand::Send{testing::set_name_batch(kQuick + 1, 5, "n")}});
  ASSERT_TRUE(until([&](const std::vector<NetEvent>& events) { return answered_seqs(events).size() == kQuick + 1; }));
  std::vector<std::uint64_t> expected(kQuick + 1);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(answered_seqs(guest.events), expected);

  guest.commands->push({GuestCommand::Stop{}});
  ASSERT_TRUE(guest.until_ended());
  EXPECT_TRUE(eventually([&] { return server.closes() == std::vector<Bytes>{{0x03, 0xE8}}; }));
  EXPECT_EQ(batches.load(), kQuick + 1);
  EXPECT_EQ(server.connections(), 1);
}

// A stop while the guest is still connecting (the server accepts and never
// upgrades, so without the stop the wait would last the ten minutes of the
// handshake time-out) ends the run at once with no event after
// "connecting", whether it waits for the session or for the join code's
// answer; destroying the network services then leaves no guest thread.
TEST(Guest, AStopWhileConnectingEndsTheConnectAtOnce) {
  NetLimits patient = TestGuest::quick_limits();
  patient.handshake_timeout = 600s;
  for (const bool with_code : {false, true}) {
    SCOPED_TRACE(with_code ? "a join code" : "an invite");
    WebSocketTestServer server(testing::Behaviour::Silent);
    Invite invite{.server = parse_server_address(server.url()).value(),
                  .file = with_code ? "" : "f1",
                  .token = with_code ? "" : "secret-token-0001",
                  .code = std::nullopt};
    const std::string link = with_code ? server.url() + "?code=abcdefgh1" : format_invite_link(invite);
    if (with_code) invite.code = "ABCDEFGH1";
    GuestConfig config;
    config.server = invite.server;
    config.file = invite.file;
    config.token = invite.token;
    config.join_code = invite.code;
    config.display_name = "Gina";
    config.limits = patient;
    config.reconnect = TestGuest::quick_policy();
    auto commands = std::make_shared<GuestQueue>();
    Inbox inbox;
    std::thread run([&] { run_live_guest(config, inbox, commands); });
    ASSERT_TRUE(eventually([&] { return server.connections() == 1; }));
    commands->push({GuestCommand::Stop{}});
    run.join();
    const std::vector<NetEvent> events = inbox.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<engine::SessionState>(std::get<NetEvent::Status>(events[0].value).state));

    ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
    {
      // A second join under the same id stops the first, which ends
      // although it is still connecting.
      TeamServerClient net(patient);
      ASSERT_TRUE(net.join(4, link, "Gina", std::nullopt).has_value());
      ASSERT_TRUE(eventually([&] { return server.connections() == 2; }));
      ASSERT_TRUE(net.join(4, link, "Gina", std::nullopt).has_value());
      ASSERT_TRUE(eventually([&] { return server.connections() == 3; }));
      EXPECT_TRUE(eventually([] { return threads_named("live-guest") == 1; }));
      EXPECT_EQ(net.sessions(), (std::vector<engine::SessionId>{4}));
    }
    // A joined thread can still be listed for a moment while the system
    // lets it go.
    EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  }
}

// A quiet welcomed connection is kept warm with Pings.
TEST(Guest, ASilentConnectionPings) {
  WebSocketTestServer server([&](int, const Bytes& m) {
    if (!is_hello(m)) return Reply{};
    return Reply{.frames = {frame_of(welcome(1, 2, 0))}, .then = Reply::Then::Read};
  });
  NetLimits limits = TestGuest::quick_limits();
  limits.ping_interval = 100ms;
  TestGuest guest(server.url(), TestGuest::quick_policy(), limits);
  ASSERT_TRUE(eventually([&] {
    int pings = 0;
    for (const Bytes& b : server.received())
      if (auto m = decoded(b); m && std::holds_alternative<ClientMessage::Ping>(m->value)) ++pings;
    return pings >= 2;
  }));
}

// Through the network services: a guest joins a hub this process hosts,
// trades a batch and hears the host end the session; no guest thread is
// left.
TEST(Guest, JoinsAHostedSessionThroughTheNetworkServices) {
  ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  TeamServerClient net;
  auto hosted = net.host(1, testing::test_host_request("Hana"));
  ASSERT_TRUE(hosted.has_value()) << hosted.error();
  ASSERT_TRUE(net.join(2, hosted->invite_link, "Gina", std::nullopt).has_value());
  std::vector<std::pair<engine::SessionId, NetEvent>> seen;
  const auto take_until = [&](auto done) {
    return eventually([&] {
      for (auto& r : net.take_results()) seen.push_back(std::move(r));
      return done();
    });
  };
  const auto has = [&](engine::SessionId id, auto probe) {
    return std::ranges::any_of(seen, [&](const auto& r) { return r.first == id && probe(r.second); });
  };
  ASSERT_TRUE(take_until([&] {
    return has(2, [](const NetEvent& e) { return std::holds_alternative<NetEvent::Joined>(e.value); }) &&
           has(1, [](const NetEvent& e) { return std::holds_alternative<NetEvent::PeerJoined>(e.value); });
  }));
  net.send_to_session(2, testing::set_name_batch(1, 99, "renamed"));
  // A batch on a node the file doesn't have: the hub rejects it to its
  // sender, which shows it was written.
  ASSERT_TRUE(take_until([&] {
    return has(2, [](const NetEvent& e) {
      const auto* m = std::get_if<NetEvent::Message>(&e.value);
      return m && std::holds_alternative<ServerMessage::Reject>(m->message.value);
    });
  }));
  net.stop_session(1);
  ASSERT_TRUE(take_until([&] {
    return has(2, [](const NetEvent& e) {
      const auto* ended = std::get_if<NetEvent::Ended>(&e.value);
      return ended && ended->reason == "The host ended the session";
    });
  }));
  net.stop_session(2);
  EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
}

// A file kept on the stand-in team server is a session there: two guests
// join through the network services by its edit and view links, an edit
// of the first reaches both as one confirmed change, the view-only one's
// edit is rejected to it alone, and the other hears when one leaves.
TEST(Guest, JoinsAKeptFilesSessionOnTheStandInServer) {
  testing::FakeTeamServer server;
  const doc::Document document("Kept file");
  const doc::NodeId page = document.pages.at(0);
  const std::string file = server.keep_document(document);
  ASSERT_FALSE(file.empty());
  TeamServerClient net;
  ASSERT_TRUE(net.join(1, server.session_link(file), "Ed", std::nullopt).has_value());
  ASSERT_TRUE(net.join(2, server.session_link(file, true), "Vi", std::nullopt).has_value());
  std::vector<std::pair<engine::SessionId, NetEvent>> seen;
  const auto take_until = [&](auto done) {
    return eventually([&] {
      for (auto& r : net.take_results()) seen.push_back(std::move(r));
      return done();
    });
  };
  const auto find = [&]<class T>(engine::SessionId id, auto probe) -> const T* {
    for (const auto& [at, event] : seen)
      if (const T* e = std::get_if<T>(&event.value); e && at == id && probe(*e)) return e;
    return nullptr;
  };
  const auto any = [](const auto&) { return true; };
  const auto message_is = [&]<class M>(engine::SessionId id) {
    return find.template operator()<NetEvent::Message>(
        id, [](const NetEvent::Message& m) { return std::holds_alternative<M>(m.message.value); });
  };
  ASSERT_TRUE(take_until([&] {
    return find.template operator()<NetEvent::Joined>(1, any) && find.template operator()<NetEvent::Joined>(2, any) &&
           server.session_state(file).second.size() == 2;
  }));
  const auto* joined = find.template operator()<NetEvent::Joined>(2, any);
  EXPECT_EQ(joined->record.access, collab::Access::View);
  EXPECT_EQ(joined->record.server_text, address_text(parse_server_address(server.sockets().url()).value()));

  net.send_to_session(1, testing::set_name_batch(1, page, "Renamed"));
  ASSERT_TRUE(take_until([&] {
    return message_is.template operator()<ServerMessage::Changes>(1) &&
           message_is.template operator()<ServerMessage::Changes>(2);
  }));
  EXPECT_EQ(server.session_state(file).first, 1u);
  net.send_to_session(2, testing::set_name_batch(1, page, "Not mine", 1));
  ASSERT_TRUE(take_until([&] { return message_is.template operator()<ServerMessage::Reject>(2); }));
  EXPECT_EQ(message_is.template operator()<ServerMessage::Reject>(1), nullptr);
  EXPECT_EQ(server.session_state(file).first, 1u);

  net.stop_session(2);
  ASSERT_TRUE(take_until([&] { return find.template operator()<NetEvent::PeerLeft>(1, any) != nullptr; }));
  EXPECT_EQ(server.session_state(file).second.size(), 1u);
}

// A guest whose own decoding budget can't take the host's document says
// so, with the document's size, instead of blaming the host or a version;
// and the host hears that the guest left.
TEST(Guest, ADocumentOverTheGuestsBudgetIsNamedAndTheHostSeesItLeave) {
  ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  engine::HostRequest request = testing::test_host_request("Hana");
  auto document = std::make_shared<doc::Document>("Shared file");
  const doc::NodeId page = document->pages.at(0);
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(doc::insert_new_node(*document, page, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Box", i, 0,
                                     1, 1)
                    .has_value());
  request.document = document;
  TeamServerClient host;
  NetLimits small;
  small.decode_budget_bytes = 2048;
  TeamServerClient guest(small);
  auto hosted = host.host(1, request);
  ASSERT_TRUE(hosted.has_value()) << hosted.error();
  ASSERT_TRUE(guest.join(2, hosted->invite_link, "Gina", std::nullopt).has_value());
  std::vector<std::pair<engine::SessionId, NetEvent>> seen;
  const auto take_until = [&](auto done) {
    return eventually([&] {
      for (auto& r : host.take_results()) seen.push_back(std::move(r));
      for (auto& r : guest.take_results()) seen.push_back(std::move(r));
      return done();
    });
  };
  const auto has = [&](engine::SessionId id, auto probe) {
    return std::ranges::any_of(seen, [&](const auto& r) { return r.first == id && probe(r.second); });
  };
  const auto failure_text = [&]() -> std::string {
    for (const auto& [id, e] : seen) {
      const auto* s = std::get_if<NetEvent::Status>(&e.value);
      if (id == 2 && s && std::holds_alternative<std::string>(s->state)) return std::get<std::string>(s->state);
    }
    return {};
  };
  ASSERT_TRUE(take_until([&] { return !failure_text().empty(); }));
  EXPECT_EQ(failure_text(), "Couldn't join the live session: this document is larger than this program takes in a "
                            "live session: 40 layers");
  EXPECT_FALSE(has(2, [](const NetEvent& e) { return std::holds_alternative<NetEvent::Joined>(e.value); }));
  ASSERT_TRUE(take_until([&] {
    return has(1, [](const NetEvent& e) { return std::holds_alternative<NetEvent::PeerLeft>(e.value); });
  }));
  // The host hears why, just before the leaving itself; it used to hear
  // only that the guest left.
  const auto leaving = std::ranges::find_if(seen, [](const auto& r) {
    return r.first == 1 && std::holds_alternative<NetEvent::PeerLeaving>(r.second.value);
  });
  const auto left = std::ranges::find_if(seen, [](const auto& r) {
    return r.first == 1 && std::holds_alternative<NetEvent::PeerLeft>(r.second.value);
  });
  ASSERT_NE(leaving, seen.end());
  EXPECT_LT(leaving - seen.begin(), left - seen.begin());
  EXPECT_EQ(std::get<NetEvent::PeerLeaving>(leaving->second.value).why,
            "the document is larger than it takes in a live session");
  EXPECT_EQ(std::get<NetEvent::PeerLeaving>(leaving->second.value).client_id,
            std::get<NetEvent::PeerLeft>(left->second.value).client_id);
  host.stop_session(1);
  guest.stop_session(2);
  EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
}

// The kinds of the events, named, up to and with the first Joined.
std::vector<std::string> kinds_until_joined(const std::vector<NetEvent>& events) {
  static const char* const kNames[] = {"Status", "Joined", "PeerJoined", "PeerLeft", "Presence", "Signal", "Message",
                                       "Ended", "Published", "Links", "Hosting", "Reported", "LibraryFetched",
                                       "Answer", "PeerLeaving"};
  std::vector<std::string> out;
  for (const NetEvent& e : events) {
    out.push_back(kNames[e.value.index()]);
    if (std::holds_alternative<NetEvent::Joined>(e.value)) break;
  }
  return out;
}

// Publishing through the network services: the file is kept (with the key
// on a file-management channel, without one as an open server allows),
// its links are made, Hosting, Published and Links are reported in that
// order, and the guest then joins the new file's session. A server that
// makes one link only still gets the file published and joined. Neither
// the key nor the owner token reaches the log.
TEST(Guest, PublishingReportsThenJoinsTheNewFile) {
  using SA = collab::ServerAnswer;
  struct Case {
    std::string what;
    bool with_key;
    bool short_of_links;
    std::vector<std::string> kinds;
  };
  const std::vector<Case> cases = {
      {"with the key", true, false, {"Status", "Published", "Links", "Status", "Joined"}},
      {"an open server", false, false, {"Status", "Hosting", "Published", "Links", "Status", "Joined"}},
      {"one link made", true, true, {"Status", "Published", "Links", "Status", "Joined"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream log;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    base::detail::init_logging_with_sink("warn,sketvane_collab_net=debug", sink);
    int made = 0;
    testing::FakeTeamServer server([&](int, const ClientMessage& m) -> std::optional<std::vector<ServerMessage>> {
      const auto* admin = std::get_if<ClientMessage::Admin>(&m.value);
      if (!c.short_of_links || !admin || !std::holds_alternative<collab::AdminRequest::MakeLink>(admin->request.value))
        return std::nullopt;
      if (++made == 1) return std::nullopt;
      return std::vector<ServerMessage>{ServerMessage{ServerMessage::Admin{SA{SA::Done{}}}}};
    });
    std::vector<NetEvent> events;
    {
      TeamServerClient net;
      engine::PublishRequest request;
      request.server = c.with_key ? server.address() : server.sockets().url();
      request.name = "Plan";
      request.document = std::make_shared<const doc::Document>("Plan");
      request.display_name = "Pia";
      request.make_links = true;
      ASSERT_TRUE(net.publish(3, request).has_value());
      ASSERT_TRUE(eventually([&] {
        for (auto& [id, e] : net.take_results()) events.push_back(std::move(e));
        return std::ranges::any_of(events, [](const NetEvent& e) { return std::holds_alternative<NetEvent::Joined>(e.value); });
      }));
    }
    base::detail::init_logging_with_sink("warn", sink);
    // The publishing thread, now a guest's, ended with the object (and is
    // let go by the system a moment later).
    EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
    EXPECT_EQ(kinds_until_joined(events), c.kinds);
    const auto published = std::ranges::find_if(events, [](const NetEvent& e) {
      return std::holds_alternative<NetEvent::Published>(e.value);
    });
    ASSERT_NE(published, events.end());
    const engine::PublishReply& reply = std::get<NetEvent::Published>(published->value).reply;
    EXPECT_EQ(reply.name, "Plan");
    EXPECT_EQ(reply.owner_token.has_value(), !c.with_key);
    const auto& links = std::get<NetEvent::Links>(std::next(published)->value).links;
    if (c.short_of_links) {
      EXPECT_EQ(links, (std::expected<engine::ShareLinks, std::string>(std::unexpected("the server didn't make the links"))));
    } else {
      ASSERT_TRUE(links.has_value());
      EXPECT_EQ(parse_invite_link(links->edit.link).value().file, reply.file);
      EXPECT_EQ(parse_invite_link(links->view.link).value().token, testing::FakeTeamServer::kViewToken);
      EXPECT_FALSE(links->edit.id.empty());
      EXPECT_NE(links->edit.id, links->view.id);
    }
    const auto joined = std::get<NetEvent::Joined>(std::ranges::find_if(events, [](const NetEvent& e) {
                                                     return std::holds_alternative<NetEvent::Joined>(e.value);
                                                   })->value);
    EXPECT_EQ(joined.record.name, "Pia");
    EXPECT_EQ(parse_invite_link(joined.record.invite_link).value().file, reply.file);
    EXPECT_EQ(log.str().find(testing::FakeTeamServer::kKey), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find(testing::FakeTeamServer::kOwner), std::string::npos) << log.str();
  }
}

// Pia's "Plan" published to the server as to an open one (no key).
engine::PublishRequest open_publication(const testing::FakeTeamServer& server, bool make_links) {
  engine::PublishRequest request;
  request.server = server.sockets().url();
  request.name = "Plan";
  request.document = std::make_shared<const doc::Document>("Plan");
  request.display_name = "Pia";
  request.make_links = make_links;
  return request;
}

// Leaving while the file is being published, through the network
// services: the publication runs on to its answer, its reports still come
// (the owner token the server gave among them), and the thread then ends
// without joining. A publish that fails says so and joins nothing.
TEST(Guest, LeavingWhilePublishingStillReportsAndJoinsNothing) {
  testing::FakeTeamServer server;
  std::vector<NetEvent> events;
  {
    TeamServerClient net;
    server.hold_answers();
    ASSERT_TRUE(net.publish(3, open_publication(server, true)).has_value());
    ASSERT_TRUE(eventually([&] { return server.waiting() == 1; }));
    net.stop_session(3);
    server.release_answers();
    ASSERT_TRUE(eventually([&] {
      for (auto& [id, e] : net.take_results()) events.push_back(std::move(e));
      return threads_named("live-") == 0 && std::ranges::any_of(events, [](const NetEvent& e) {
               return std::holds_alternative<NetEvent::Links>(e.value);
             });
    }));
    for (auto& [id, e] : net.take_results()) events.push_back(std::move(e));
  }
  EXPECT_EQ(kinds_until_joined(events), (std::vector<std::string>{"Status", "Hosting", "Published", "Links"}));
  const auto published = std::ranges::find_if(events, [](const NetEvent& e) {
    return std::holds_alternative<NetEvent::Published>(e.value);
  });
  ASSERT_NE(published, events.end());
  const engine::PublishReply& reply = std::get<NetEvent::Published>(published->value).reply;
  EXPECT_TRUE(reply.owner_token.has_value()) << "the token an open server gives";
  for (const std::string& id : server.kept_file_ids()) EXPECT_TRUE(server.session_state(id).second.empty());

  LivePublish failing;
  failing.config.server = parse_server_address(server.address()).value();
  failing.config.display_name = "Pia";
  failing.config.limits = TestGuest::quick_limits();
  failing.config.reconnect = TestGuest::quick_policy();
  failing.key = "wrong key";
  failing.name = "Plan";
  failing.document = std::make_shared<const doc::Document>("Plan");
  Inbox inbox;
  run_live_publish(failing, inbox, std::make_shared<GuestQueue>());
  const std::vector<NetEvent> failed = inbox.take();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(std::get<std::string>(std::get<NetEvent::Status>(failed[1].value).state),
            "Couldn't publish to the server: the server refused: wrong server key");
}

// The end of the network services cuts a publication short where it
// waits for its server: the thread ends at once, without the answer.
TEST(Guest, TheEndOfTheServicesCutsAPublicationShort) {
  testing::FakeTeamServer server;
  server.hold_answers();
  {
    TeamServerClient net;
    ASSERT_TRUE(net.publish(3, open_publication(server, false)).has_value());
    ASSERT_TRUE(eventually([&] { return server.waiting() == 1; }));
  }
  EXPECT_EQ(threads_named("live-"), 0) << "joined as the services ended";
  server.release_answers();
}

// A guest of a real hub whose link the relay cuts reconnects at once,
// resumes as the same client and goes on trading batches.
TEST(Guest, ResumesAfterTheRelayCutsItsConnection) {
  TeamServerClient net(NetLimits{}, {}, {}, [](GuestConfig config) {
    config.reconnect = TestGuest::quick_policy();
    return config;
  });
  auto hosted = net.host(1, testing::test_host_request("Hana"));
  ASSERT_TRUE(hosted.has_value()) << hosted.error();
  Invite invite = parse_invite_link(hosted->invite_link).value();
  testing::TestRelay relay(testing::port_of(invite.server.address));
  invite.server.address = relay.address();
  ASSERT_TRUE(net.join(2, format_invite_link(invite), "Gina", std::nullopt).has_value());
  std::vector<NetEvent> guest;
  const auto take_until = [&](auto done) {
    return eventually([&] {
      for (auto& [id, e] : net.take_results())
        if (id == 2) guest.push_back(std::move(e));
      return done();
    });
  };
  // The client ids of the Joined events, and of those after the
  // reconnecting status.
  const auto joins = [&](bool after_reconnecting) {
    std::vector<std::uint32_t> out;
    bool reconnecting = false;
    for (const NetEvent& e : guest) {
      const auto* s = std::get_if<NetEvent::Status>(&e.value);
      const auto* state = s ? std::get_if<engine::SessionState>(&s->state) : nullptr;
      if (state && *state == engine::SessionState{engine::SessionState::Reconnecting{1}}) reconnecting = true;
      if (const auto* j = std::get_if<NetEvent::Joined>(&e.value); j && (reconnecting || !after_reconnecting))
        out.push_back(j->record.client_id);
    }
    return out;
  };
  ASSERT_TRUE(take_until([&] { return !joins(false).empty(); }));
  relay.cut();
  ASSERT_TRUE(take_until([&] { return !joins(true).empty(); }));
  EXPECT_EQ(joins(true)[0], joins(false)[0]);
  EXPECT_EQ(relay.connections(), 2);
  net.send_to_session(2, testing::set_name_batch(1, 99, "renamed"));
  EXPECT_TRUE(take_until([&] {
    return std::ranges::any_of(guest, [](const NetEvent& e) {
      const auto* m = std::get_if<NetEvent::Message>(&e.value);
      return m && std::holds_alternative<ServerMessage::Reject>(m->message.value);
    });
  }));
}

// The relay cuts a welcomed guest's link and then holds the next
// connection without answering; the user leaving while the guest waits in
// that connect ends the session with nothing after the first reconnecting
// status.
TEST(Guest, LeavingWhileAReconnectHangsEndsSilently) {
  WebSocketTestServer server([&](int, const Bytes& m) {
    if (!is_hello(m)) return Reply{};
    return Reply{.frames = {frame_of(welcome(1, 2, 0))}, .then = Reply::Then::Read};
  });
  testing::TestRelay relay(server.port());
  NetLimits patient = TestGuest::quick_limits();
  patient.handshake_timeout = 600s;
  TestGuest guest("ws://" + relay.address() + "/", TestGuest::quick_policy(), patient);
  ASSERT_TRUE(guest.until([](const std::vector<NetEvent>& events) { return count_of<NetEvent::Joined>(events) == 1; }));
  relay.stall(true);
  relay.cut();
  ASSERT_TRUE(eventually([&] { return relay.connections() == 2; }));
  guest.commands->push({GuestCommand::Stop{}});
  ASSERT_TRUE(guest.until_ended());
  EXPECT_EQ(guest.statuses(), (std::vector<std::string>{"connecting", "reconnecting 1"}));
}

// A join code is resolved on the server first; what the server answers
// decides whether the session starts.
TEST(Guest, AJoinCodeIsResolvedFirst) {
  struct Case {
    std::string what;
    std::optional<ServerMessage> answer;  // none: the server refuses the code as unreadable
    std::string final_status;             // empty: the session starts
  };
  const std::string good_token(16, 't');
  const std::vector<Case> cases = {
      {"a file", ServerMessage{ServerMessage::Resolved{"f9", good_token}}, ""},
      {"a long id", ServerMessage{ServerMessage::Resolved{std::string(65, 'f'), good_token}},
       "the server answered the join code with something that isn't a file"},
      {"a short token", ServerMessage{ServerMessage::Resolved{"f9", std::string(15, 't')}},
       "the server answered the join code with something that isn't a file"},
      {"a refusal", ServerMessage{ServerMessage::Refused{"no such code"}}, "no such code"},
      {"an older server", std::nullopt,
       "{a} doesn't know join codes yet (it runs an older version): ask for the invite link instead"},
  };
  for (const Case& c : cases) {
    WebSocketTestServer server([&](int, const Bytes& m) {
      auto message = decoded(m);
      if (message && std::holds_alternative<ClientMessage::ResolveCode>(message->value)) {
        if (!c.answer) return Reply{.frames = {frame_of({ServerMessage::Refused{"that message couldn't be read"}})}};
        return Reply{.frames = {frame_of(*c.answer)}, .then = Reply::Then::Read};
      }
      if (message && std::holds_alternative<ClientMessage::Hello>(message->value))
        return Reply{.frames = {close_frame(1001, "done")}, .then = Reply::Then::End};
      return Reply{};
    });
    auto commands = std::make_shared<GuestQueue>();
    Inbox inbox;
    GuestConfig config;
    config.server = parse_server_address(server.url()).value();
    config.join_code = "ABCD-EFGH";
    config.display_name = "Gina";
    config.limits = TestGuest::quick_limits();
    config.reconnect = TestGuest::quick_policy();
    run_live_guest(config, inbox, commands);
    const std::vector<NetEvent> events = inbox.take();
    ASSERT_FALSE(events.empty()) << c.what;
    if (c.final_status.empty()) {
      const auto* ended = std::get_if<NetEvent::Ended>(&events.back().value);
      ASSERT_NE(ended, nullptr) << c.what;
      EXPECT_EQ(ended->reason, "done");
      bool hello_for_file = false;
      for (const Bytes& b : server.received())
        if (auto m = decoded(b); m && std::holds_alternative<ClientMessage::Hello>(m->value))
          hello_for_file = std::get<ClientMessage::Hello>(m->value).file == "f9" &&
                           std::get<ClientMessage::Hello>(m->value).token == good_token;
      EXPECT_TRUE(hello_for_file) << c.what;
      continue;
    }
    std::string want = c.final_status;
    if (auto at = want.find("{a}"); at != std::string::npos) want.replace(at, 3, address_text(config.server));
    ASSERT_EQ(events.size(), 2u) << c.what;
    const auto& s = std::get<NetEvent::Status>(events[1].value);
    EXPECT_EQ(std::get<std::string>(s.state), want) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::collab_net
