// The hub thread's own state, with writer queues the test holds: passes of
// at most 256 commands, frames encoded once for many, the host's answers
// through its inbox, the welcome's exemption from the address budget and
// the choice of the connection to shed; and the driver that runs these
// passes on the threads that queue commands as well as on "live-hub".

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "base/log.hpp"
#include "collab/hub_messages.hpp"
#include "collab_net/hub_state_p.hpp"
#include "collab_net/hub_test_support.hpp"

namespace sketvane::collab_net::testing {
namespace {

using namespace hub_detail;
using collab::ClientMessage;
using collab::ServerMessage;

// A hub state holding one session "k" (token "t"), the host joined, with
// its inbox.
// The "live-hub" body over the rig's state, which the driver only borrows,
// until a stop or every sender is gone.
void run_hub(HubState& state, HubReceiver receiver) {
  HubDriver(std::shared_ptr<HubState>(&state, [](HubState*) {}), std::move(receiver)).run();
}

struct Rig {
  Rig() {
    state.session_id = "k";
    state.token = "t";
    state.host_session_key = "k";
    HubSession session;
    session.key = "k";
    session.history = start_hub_history(doc::Document("f"), {});
    ClientMessage::Hello h;
    h.protocol = 2;
    h.file = "k";
    h.name = "Host";
    h.color = "#0D99FF";
    h.client = "0.6.3 signals hosting";
    session.host_client_id = collab::hub_join(session.history, h, false, 0)->client;
    session.host_inbox = inbox;
    state.sessions.emplace("k", std::move(session));
  }
  // A guest admitted on a connection whose writer queue the test holds.
  std::uint64_t admit(std::uint64_t id, std::size_t capacity = 64, Counter address = new_counter()) {
    auto [sender, receiver] = make_channel<WriterItem>(capacity);
    receivers.emplace(id, std::move(receiver));
    ClientMessage::Hello h;
    h.protocol = 2;
    h.file = "k";
    h.token = "t";
    h.name = "G";
    h.client = "1";
    WriterHandle writer{std::move(sender), new_counter(), address, hub_queued, kUnlimited, address_budget,
                        hub_budget};
    writers.emplace(id, writer);
    admit_connection(state, HubCommand::NewConnection{writer, ClientMessage{h}, Fd(), id, 0,
                                                      boost::asio::ip::make_address("127.0.0.1")});
    flush_outbox(state);
    return id;
  }
  // The messages waiting in one connection's queue.
  std::vector<ServerMessage> drain(std::uint64_t id) {
    std::vector<ServerMessage> out;
    while (auto item = receivers.at(id).try_pop()) {
      if (auto* frame = std::get_if<FrameItem>(&*item)) {
        auto decoded = collab::decode_server_message(*frame->bytes, 1u << 30);
        if (decoded) out.push_back(*decoded);
      }
    }
    return out;
  }

  Inbox inbox;
  HubState state;
  Counter hub_queued = new_counter();
  std::uint64_t address_budget = kUnlimited;
  std::uint64_t hub_budget = kUnlimited;
  std::map<std::uint64_t, Receiver<WriterItem>> receivers;
  std::map<std::uint64_t, WriterHandle> writers;
};

TEST(HubLoop, CommandsAreHandledInPassesOf256) {
  Rig rig;
  auto [sender, receiver] = make_channel<HubCommand>();
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(sender.try_push(HubCommand{HubCommand::ConnectionClosed{1000u + i}}), PushResult::Ok);
  }
  std::vector<std::size_t> passes;
  std::mutex mutex;
  rig.state.on_pass = [&](std::size_t n) {
    std::lock_guard lock(mutex);
    passes.push_back(n);
  };
  std::thread loop([&, receiver = std::move(receiver)]() mutable { run_hub(rig.state, std::move(receiver)); });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return passes.size() == 2;
  }));
  sender.reset();
  loop.join();
  EXPECT_EQ(passes, (std::vector<std::size_t>{256, 44}));
}

TEST(HubLoop, AFrameForManyIsEncodedOnceAndTheHostGetsItsCopyInItsInbox) {
  Rig rig;
  for (std::uint64_t id = 1; id <= 4; ++id) rig.admit(id);
  for (std::uint64_t id = 1; id <= 4; ++id) rig.drain(id);
  (void)rig.inbox.take();
  const std::uint64_t before = rig.state.frames_encoded;
  const auto& guest = std::get<HubConnection::Guest>(rig.state.connections.at(2).kind);
  hub_client_input(rig.state, "k", guest.client_id, set_name_batch(1, 1, "Once"));
  flush_outbox(rig.state);
  EXPECT_EQ(rig.state.frames_encoded, before + 1);
  for (std::uint64_t id = 1; id <= 4; ++id) {
    auto got = rig.drain(id);
    ASSERT_EQ(got.size(), 1u) << id;
    EXPECT_TRUE(std::holds_alternative<ServerMessage::Changes>(got[0].value));
  }
  auto host = rig.inbox.take();
  ASSERT_EQ(host.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<engine::NetEvent::Message>(host[0].value));
}

// A host whose interface takes its events gets each confirmation as its
// turn comes, and its wake-ups once the guests' frames are queued; one whose
// inbox is full gets the round's copies, each with its wake-up, only then.
// Either way it gets the confirmations in the guests' order.
TEST(HubLoop, TheHostsWakeUpsAndAFullInboxsCopiesComeOnceTheFramesAreQueued) {
  struct Case {
    const char* name;
    bool full;
    std::vector<std::size_t> confirmations_at_wake;
  };
  for (const Case& c : {Case{"taking", false, {2, 0}}, Case{"full", true, {1, 1}}}) {
    Rig rig;
    rig.admit(1);
    rig.admit(2);
    (void)rig.drain(1);
    (void)rig.drain(2);
    bool watching = false;
    const Inbox* self = nullptr;
    std::vector<bool> frames_queued_at_wake;
    std::vector<std::size_t> confirmations_at_wake;
    std::vector<std::uint64_t> host_seqs;
    Inbox host([&] {
      if (!watching) return;
      frames_queued_at_wake.push_back(rig.receivers.at(1).has_items());
      std::size_t confirmations = 0;
      for (const engine::NetEvent& event : self->take()) {
        const auto* m = std::get_if<engine::NetEvent::Message>(&event.value);
        const auto* changes = m ? std::get_if<ServerMessage::Changes>(&m->message.value) : nullptr;
        if (!changes) continue;
        host_seqs.push_back(changes->accepted.seq);
        ++confirmations;
      }
      confirmations_at_wake.push_back(confirmations);
    });
    self = &host;
    if (c.full) {
      for (std::size_t i = 0; i < kInboxCapacity; ++i) host.push(engine::NetEvent{engine::NetEvent::PeerLeft{99}});
    }
    watching = true;
    rig.state.sessions.at("k").host_inbox = host;
    for (const std::uint64_t id : {1, 2}) {
      const auto& guest = std::get<HubConnection::Guest>(rig.state.connections.at(id).kind);
      hub_client_input(rig.state, "k", guest.client_id, set_name_batch(id, 1, "By " + std::to_string(id)));
    }
    flush_outbox(rig.state);
    EXPECT_EQ(frames_queued_at_wake, (std::vector<bool>{true, true})) << c.name;
    EXPECT_EQ(confirmations_at_wake, c.confirmations_at_wake) << c.name;
    std::vector<std::uint64_t> guest_seqs;
    for (const ServerMessage& message : rig.drain(1)) {
      if (const auto* changes = std::get_if<ServerMessage::Changes>(&message.value)) {
        guest_seqs.push_back(changes->accepted.seq);
      }
    }
    ASSERT_EQ(host_seqs.size(), 2u) << c.name;
    EXPECT_LT(host_seqs[0], host_seqs[1]) << c.name;
    EXPECT_EQ(host_seqs, guest_seqs) << c.name;
  }
}

TEST(HubLoop, AWelcomeIsQueuedPastTheAddressBudget) {
  Rig rig;
  Counter address = new_counter();
  rig.admit(1, 64, address);
  rig.admit(2, 64, address);
  rig.drain(1);
  rig.drain(2);
  // The address is over its budget: it holds bytes, and the budget is 16.
  ChargeRecord held;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(100, 1);
  ASSERT_EQ(try_queue(rig.state.connections.at(1).writer, bytes, held, false), QueueOutcome::Queued);
  for (auto& [id, c] : rig.state.connections) c.writer.max_address_queued_bytes = 16;
  const std::uint32_t second = std::get<HubConnection::Guest>(rig.state.connections.at(2).kind).client_id;
  const std::uint32_t first = std::get<HubConnection::Guest>(rig.state.connections.at(1).kind).client_id;
  rig.state.outbox.push_back({{collab::HubTarget::ToClient, second, ServerMessage{ServerMessage::Welcome{}}}, "k"});
  flush_outbox(rig.state);
  auto got = rig.drain(2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ServerMessage::Welcome>(got[0].value));
  EXPECT_TRUE(rig.state.connections.contains(2));
  // Anything else past the budget cannot be kept up with.
  rig.state.outbox.push_back({{collab::HubTarget::ToClient, first, ServerMessage{ServerMessage::Pong{}}}, "k"});
  flush_outbox(rig.state);
  EXPECT_FALSE(rig.state.connections.contains(1));
}

TEST(HubLoop, TheHubBudgetShedsTheBiggestHolderFirst) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  sink->set_pattern("%v");
  base::detail::init_logging_with_sink("warn,sketvane_collab_net=info", sink);
  Rig rig;
  for (std::uint64_t id = 1; id <= 4; ++id) rig.admit(id);
  for (std::uint64_t id = 1; id <= 4; ++id) rig.drain(id);
  // Connections 2, 3 and 4 hold 10, 50 and 30 bytes; the hub is full.
  const auto hold = [&](std::uint64_t id, std::size_t n) {
    ChargeRecord record;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(n, 1);
    EXPECT_EQ(try_queue(rig.state.connections.at(id).writer, bytes, record, false), QueueOutcome::Queued);
    return record;
  };
  auto r2 = hold(2, 10);
  auto r3 = hold(3, 50);
  auto r4 = hold(4, 30);
  for (auto& [id, c] : rig.state.connections) c.writer.max_queued_bytes = 90;
  auto frame = std::make_shared<const std::vector<std::uint8_t>>(5, 2);
  std::vector<std::uint64_t> shed;
  ChargeRecord first;
  EXPECT_TRUE(queue_frame(rig.state, 2, frame, first, shed));
  EXPECT_EQ(shed, std::vector<std::uint64_t>{3});
  ChargeRecord second;
  EXPECT_TRUE(queue_frame(rig.state, 2, frame, second, shed));
  EXPECT_EQ(shed, (std::vector<std::uint64_t>{3, 4}));
  // The target now holds the most of those not shed: it goes itself.
  ChargeRecord third;
  EXPECT_FALSE(queue_frame(rig.state, 2, frame, third, shed));
  EXPECT_NE(log.str().find("event=shed conn=3 ip=127.0.0.1 reason=queued_bytes"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("live session: connection 2 holds the most queued bytes; disconnecting it"),
            std::string::npos);
  base::detail::init_logging_with_sink("warn", sink);
}

TEST(HubLoop, StopClosesWith1001OrShutsAFullQueue) {
  Rig rig;
  rig.admit(1);
  rig.admit(2, 4);
  for (std::uint64_t id = 1; id <= 2; ++id) rig.drain(id);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(1, 1);
  for (int i = 0; i < 4; ++i) {
    ChargeRecord r;
    (void)try_queue(rig.state.connections.at(2).writer, bytes, r, false);
  }
  auto [sender, receiver] = make_channel<HubCommand>();
  ASSERT_EQ(sender.try_push(HubCommand{HubCommand::Stop{}}), PushResult::Ok);
  run_hub(rig.state, std::move(receiver));
  auto item = rig.receivers.at(1).try_pop();
  ASSERT_TRUE(item.has_value());
  const auto* close = std::get_if<CloseRequest>(&*item);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->frame->code, 1001);
  EXPECT_EQ(close->frame->reason, "The host ended the session");
  EXPECT_TRUE(rig.state.connections.empty());
}

}  // namespace
}  // namespace sketvane::collab_net::testing

namespace sketvane::collab_net::testing {
namespace {

// Four connection threads queue batches at once, each running the passes
// when no other thread is: every batch is confirmed once, every guest sees
// the confirmations in one order, the hub's, and each guest's batches in
// the order it sent them.
TEST(HubDriver, BatchesFromManyThreadsAreConfirmedOnceInOneOrder) {
  Rig rig;
  constexpr std::uint64_t kGuests = 4;
  constexpr std::uint64_t kBatches = 60;
  for (std::uint64_t id = 1; id <= kGuests; ++id) rig.admit(id, 1024);
  for (std::uint64_t id = 1; id <= kGuests; ++id) rig.drain(id);
  auto [sender, receiver] = make_channel<HubCommand>();
  HubDriver driver(std::shared_ptr<HubState>(&rig.state, [](HubState*) {}), std::move(receiver));
  std::thread hub([&] { driver.run(); });
  std::vector<std::thread> connections;
  for (std::uint64_t id = 1; id <= kGuests; ++id) {
    connections.emplace_back([&, id, own = sender] mutable {
      for (std::uint64_t b = 1; b <= kBatches; ++b) {
        const auto message = set_name_batch(b, 1, "n" + std::to_string(id * 1000 + b));
        EXPECT_EQ(driver.push(own, HubCommand{HubCommand::ConnectionMessage{message, id, 0}}), PushResult::Ok);
      }
    });
  }
  for (auto& c : connections) c.join();
  std::map<std::uint64_t, std::vector<ServerMessage::Changes>> seen;
  EXPECT_TRUE(eventually([&] {
    bool all = true;
    for (std::uint64_t id = 1; id <= kGuests; ++id) {
      for (auto& m : rig.drain(id)) {
        if (auto* c = std::get_if<ServerMessage::Changes>(&m.value)) seen[id].push_back(*c);
      }
      all = all && seen[id].size() == kGuests * kBatches;
    }
    return all;
  }));
  ASSERT_EQ(sender.try_push(HubCommand{HubCommand::Stop{}}), PushResult::Ok);
  hub.join();
  ASSERT_EQ(seen[1].size(), kGuests * kBatches);
  std::map<std::uint32_t, std::uint64_t> last_batch;
  for (std::size_t i = 0; i < seen[1].size(); ++i) {
    const auto& a = seen[1][i].accepted;
    EXPECT_GT(a.batch_id, last_batch[a.author]) << "author " << a.author;
    last_batch[a.author] = a.batch_id;
    if (i > 0) {
      EXPECT_GT(a.seq, seen[1][i - 1].accepted.seq);
    }
  }
  EXPECT_EQ(last_batch.size(), kGuests);
  for (std::uint64_t id = 2; id <= kGuests; ++id) EXPECT_EQ(seen[id], seen[1]) << "guest " << id;
}

// A presence a connection's thread holds back (a member's presences leave
// at most once per 33 ms) goes out when it is due, with nothing queued
// after it: "live-hub" must wake for it though it was asleep without a
// deadline.
TEST(HubDriver, APresenceHeldBackOnAConnectionsThreadGoesOutWhenDue) {
  Rig rig;
  rig.admit(1);
  rig.admit(2);
  rig.drain(1);
  rig.drain(2);
  auto [sender, receiver] = make_channel<HubCommand>();
  HubDriver driver(std::shared_ptr<HubState>(&rig.state, [](HubState*) {}), std::move(receiver));
  std::thread hub([&] { driver.run(); });
  const auto presence_at = [](double x) {
    collab::Presence p;
    p.cursor = collab::Presence::Cursor{1, x, 0};
    return HubCommand{HubCommand::ConnectionMessage{ClientMessage{ClientMessage::PresenceUpdate{p}}, 1, 0}};
  };
  // "live-hub" has nothing to wake for before these.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(driver.push(sender, presence_at(1)), PushResult::Ok);
  ASSERT_EQ(driver.push(sender, presence_at(2)), PushResult::Ok);
  std::vector<double> cursors;
  EXPECT_TRUE(eventually([&] {
    for (auto& m : rig.drain(2)) {
      if (auto* p = std::get_if<ServerMessage::PresenceOf>(&m.value); p && p->presence.cursor) {
        cursors.push_back(p->presence.cursor->x);
      }
    }
    return !cursors.empty() && cursors.back() == 2;
  }));
  ASSERT_EQ(sender.try_push(HubCommand{HubCommand::Stop{}}), PushResult::Ok);
  hub.join();
  EXPECT_EQ(cursors, (std::vector<double>{1, 2}));
}

// The stop can reach a connection's thread first, and be handled there
// before "live-hub" ever runs: the hub ends once, the connections are
// closed with 1001, and "live-hub" then just returns.
TEST(HubDriver, AStopHandledOnAConnectionsThreadEndsTheHubOnce) {
  Rig rig;
  rig.admit(1);
  rig.drain(1);
  auto [sender, receiver] = make_channel<HubCommand>();
  HubDriver driver(std::shared_ptr<HubState>(&rig.state, [](HubState*) {}), std::move(receiver));
  ASSERT_EQ(driver.push(sender, HubCommand{HubCommand::Stop{}}), PushResult::Ok);
  EXPECT_TRUE(rig.state.connections.empty());
  auto item = rig.receivers.at(1).try_pop();
  ASSERT_TRUE(item.has_value());
  const auto* close = std::get_if<CloseRequest>(&*item);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->frame->code, 1001);
  driver.run();
  EXPECT_FALSE(rig.receivers.at(1).try_pop().has_value());
  EXPECT_EQ(driver.push(sender, HubCommand{HubCommand::ConnectionClosed{1}}), PushResult::Closed);
}

TEST(HubHistoryLimits, TheHostCountsAmongTwoHundredFiftySixAndTheOldestBatchesGo) {
  Rig rig;
  for (std::uint64_t id = 1; id <= 255; ++id) {
    rig.admit(id, 4096);
    ASSERT_TRUE(rig.state.connections.contains(id)) << id;
  }
  auto [sender, receiver] = make_channel<WriterItem>(8);
  ClientMessage::Hello h;
  h.protocol = 2;
  h.file = "k";
  h.token = "t";
  h.client = "1";
  WriterHandle writer{std::move(sender), new_counter(), new_counter(), new_counter()};
  admit_connection(rig.state, HubCommand::NewConnection{writer, ClientMessage{h}, Fd(), 999, 0,
                                                        boost::asio::ip::make_address("127.0.0.1")});
  EXPECT_FALSE(rig.state.connections.contains(999));
  auto refused = receiver.try_pop();
  ASSERT_TRUE(refused.has_value());
  auto decoded = collab::decode_server_message(*std::get<FrameItem>(*refused).bytes, 1u << 20);
  EXPECT_EQ(std::get<ServerMessage::Refused>(decoded->value).reason, "the session is full");

  // 10,001 confirmed batches: the first is no longer kept.
  Rig fresh;
  HubSession& session = fresh.state.sessions.at("k");
  for (std::uint64_t i = 1; i <= 10001; ++i) {
    hub_client_input(fresh.state, "k", session.host_client_id, set_name_batch(i, 1, "n" + std::to_string(i), i - 1));
  }
  EXPECT_EQ(session.history.seq, 10001u);
  EXPECT_EQ(session.history.history.size(), 10000u);
  EXPECT_EQ(session.history.history.front().seq, 2u);
}

}  // namespace
}  // namespace sketvane::collab_net::testing
