// The hub over loopback: confirmed batches per second (and their bytes)
// with 1, 8 and 32 guests each sending 10-operation batches, every guest
// receiving every confirmed batch, with the processor time of the whole
// process (hub, connections and guests) per batch, also with a host that
// takes its events every round; and the rate of presences delivered with
// 32 guests, each sending one presence a round to the 31 others; and one
// shipped guest session, joined through the network services, confirming
// its batches one at a time; and, as the floor of the one-guest rows, the
// same trip over loopback with none of the hub's work.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collab/wire_codec.hpp"
#include "collab_net/hub.hpp"
#include "collab_net/hub_test_client.hpp"
#include "collab_net/spin_wait_p.hpp"
#include "collab_net/team_server_client.hpp"
#include "doc/tree/tree.hpp"
#include "step_in_child.hpp"

namespace {

using namespace sketvane;
using collab_net::testing::WsClient;

struct Guest {
  WsClient client;
  std::uint32_t id = 0;
};

// A file of `count` rectangles, whose ids go to `layers`.
std::shared_ptr<doc::Document> rectangles(int count, std::vector<doc::NodeId>& layers) {
  auto document = std::make_shared<doc::Document>("Bench");
  for (int i = 0; i < count; ++i) {
    auto id = doc::insert_new_node(*document, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 1, 1);
    layers.push_back(id.value_or(0));
  }
  return document;
}

// A batch renaming the ten layers from `first`.
collab::ClientMessage::Batch renaming_batch(const std::vector<doc::NodeId>& layers, std::size_t first,
                                            std::uint64_t seq, std::uint64_t batch_id) {
  collab::ClientMessage::Batch batch{seq, batch_id, {}};
  for (std::size_t k = 0; k < 10; ++k) {
    batch.ops.push_back(collab::RecordOp{collab::RecordOp::Set{layers[first + k], collab::NodeField::Name,
                                                               base::json::Value("name " + std::to_string(batch_id))}});
  }
  return batch;
}

struct BenchHub {
  BenchHub(int guests, int layers_each) {
    auto document = rectangles(guests * layers_each, layers);
    collab_net::HubServices services;
    services.limits.message_burst = 1e9;
    services.limits.message_rate = 1e9;
    collab_net::HostRequest request;
    request.document = document;
    request.port = 0;
    auto started = collab_net::start_hub(request, services);
    if (!started) return;
    hosted = std::make_unique<collab_net::HostedHub>(std::move(*started));
    for (int i = 0; i < guests; ++i) {
      Guest g{WsClient::open(hosted->hub->port()), 0};
      collab::ClientMessage::Hello hello;
      hello.protocol = 2;
      hello.file = hosted->hub->session_key();
      hello.token = hosted->hub->token();
      hello.name = "Bench " + std::to_string(i);
      hello.client = "bench";
      g.client.send(collab::ClientMessage{hello});
      while (auto m = g.client.read_message()) {
        if (auto* w = std::get_if<collab::ServerMessage::Welcome>(&m->value)) {
          g.id = w->client_id;
          seq = w->seq;
          break;
        }
      }
      this->guests.push_back(std::move(g));
    }
    // Let every join's answers arrive before measuring.
    for (auto& g : this->guests) {
      collab::ClientMessage ping{collab::ClientMessage::Ping{}};
      g.client.send(ping);
      while (auto m = g.client.read_message()) {
        if (std::holds_alternative<collab::ServerMessage::Pong>(m->value)) break;
      }
    }
  }
  std::unique_ptr<collab_net::HostedHub> hosted;
  std::vector<Guest> guests;
  std::vector<doc::NodeId> layers;
  std::uint64_t seq = 0;
};

// The host's user interface takes its events once a frame; the plain rows'
// host never does, so from its 10,000th event on every batch drops the
// oldest and logs the drop, which the rows then carry. `host_takes` takes
// them every round instead, as a host that keeps up does.
void confirmed_batches(benchmark::State& state, bool host_takes) {
  const int n = static_cast<int>(state.range(0));
  BenchHub hub(n, 10);
  if (!hub.hosted || hub.guests.size() != static_cast<std::size_t>(n)) {
    state.SkipWithError("the hub did not start");
    return;
  }
  std::uint64_t batch_id = 0;
  std::uint64_t bytes = 0;
  std::uint64_t batches = 0;
  const double cpu_before = bench::process_cpu_seconds();
  for (auto _ : state) {
    ++batch_id;
    for (int g = 0; g < n; ++g) {
      auto framed = collab::frame_client_message(
          collab::ClientMessage{renaming_batch(hub.layers, static_cast<std::size_t>(g) * 10, hub.seq, batch_id)});
      bytes += framed->size();
      hub.guests[static_cast<std::size_t>(g)].client.send_frame(2, *framed);
    }
    // Every guest receives every confirmed batch of the round.
    for (auto& guest : hub.guests) {
      for (int got = 0; got < n;) {
        auto m = guest.client.read_message();
        if (!m) {
          state.SkipWithError("a guest lost its connection");
          return;
        }
        if (auto* c = std::get_if<collab::ServerMessage::Changes>(&m->value)) {
          ++got;
          hub.seq = std::max(hub.seq, c->accepted.seq);
        } else if (std::holds_alternative<collab::ServerMessage::Reject>(m->value)) {
          state.SkipWithError("a batch was rejected");
          return;
        }
      }
    }
    batches += static_cast<std::uint64_t>(n);
    if (host_takes) benchmark::DoNotOptimize(hub.hosted->inbox.take());
  }
  const double cpu = bench::process_cpu_seconds() - cpu_before;
  state.SetItemsProcessed(static_cast<std::int64_t>(batches));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["cpu_us/batch"] = batches ? cpu * 1e6 / static_cast<double>(batches) : 0;
  state.counters["batches/s"] = benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kIsRate);
}
void BM_ConfirmedBatches(benchmark::State& state) { confirmed_batches(state, false); }
BENCHMARK(BM_ConfirmedBatches)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
void BM_ConfirmedBatchesHostTakingEvents(benchmark::State& state) { confirmed_batches(state, true); }
BENCHMARK(BM_ConfirmedBatchesHostTakingEvents)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// A guest as the program runs it: its session thread on the connection,
// the engine's side sending a 10-operation batch and sleeping on the
// services' wake-up until the batch's confirmation was posted, then the
// next. Both the hub's connection and the guest's session thread wait for
// an answer here.
void BM_GuestSessionConfirmedBatches(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  // The hub's limits are the services' own.
  collab_net::NetLimits limits;
  limits.message_burst = 1e9;
  limits.message_rate = 1e9;
  collab_net::TeamServerClient net(
      limits,
      [&] {
        {
          std::lock_guard lock(mutex);
          wake = true;
        }
        woken.notify_one();
      });
  std::vector<doc::NodeId> layers;
  auto document = rectangles(10, layers);
  engine::HostRequest request;
  request.host_name = "Host";
  request.document = document;
  request.port = 0;
  auto hosted = net.host(1, request);
  if (!hosted || !net.join(2, hosted->invite_link, "Bench", std::nullopt)) {
    state.SkipWithError("the session did not start");
    return;
  }
  std::uint64_t seq = 0;
  // Takes what was posted until a message of the guest's satisfies `done`.
  const auto until = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      bool found = false;
      for (auto& [session, event] : net.take_results()) {
        const auto* m = std::get_if<engine::NetEvent::Message>(&event.value);
        if (session != 2 || !m) continue;
        if (const auto* w = std::get_if<collab::ServerMessage::Welcome>(&m->message.value)) seq = w->seq;
        if (const auto* c = std::get_if<collab::ServerMessage::Changes>(&m->message.value)) {
          seq = std::max(seq, c->accepted.seq);
        }
        found = found || done(m->message);
      }
      if (found) return true;
      std::unique_lock lock(mutex);
      if (!woken.wait_until(lock, deadline, [&] { return wake; })) return false;
      wake = false;
    }
  };
  if (!until([](const collab::ServerMessage& m) {
        return std::holds_alternative<collab::ServerMessage::Welcome>(m.value);
      })) {
    state.SkipWithError("the guest was not welcomed");
    return;
  }
  std::uint64_t batch_id = 0;
  std::uint64_t batches = 0;
  const double cpu_before = bench::process_cpu_seconds();
  for (auto _ : state) {
    ++batch_id;
    net.send_to_session(2, collab::ClientMessage{renaming_batch(layers, 0, seq, batch_id)});
    bool rejected = false;
    if (!until([&](const collab::ServerMessage& m) {
          rejected = rejected || std::holds_alternative<collab::ServerMessage::Reject>(m.value);
          return rejected || std::holds_alternative<collab::ServerMessage::Changes>(m.value);
        }) ||
        rejected) {
      state.SkipWithError(rejected ? "a batch was rejected" : "a batch was not confirmed");
      return;
    }
    ++batches;
  }
  const double cpu = bench::process_cpu_seconds() - cpu_before;
  state.SetItemsProcessed(static_cast<std::int64_t>(batches));
  state.counters["cpu_us/batch"] = batches ? cpu * 1e6 / static_cast<double>(batches) : 0;
  state.counters["batches/s"] = benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GuestSessionConfirmedBatches)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor of BM_ConfirmedBatches/1: a message of a batch's size (160
// bytes) over loopback TCP and an answer of a confirmation's size back,
// with nothing done between them. The answering thread polls its socket
// without a bound, pausing between looks, as a hub connection does while a
// quarter of the processors are idle; the asking one waits for the answer
// in poll() and reads it, as the benchmark's guests do.
void BM_LoopbackFloor(benchmark::State& state) {
  constexpr std::size_t kSize = 160;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  int asking = -1;
  int answering = -1;
  if (listener >= 0 && ::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
      ::listen(listener, 1) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) == 0) {
    asking = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (asking >= 0 && ::connect(asking, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) {
      answering = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
  }
  if (listener >= 0) ::close(listener);
  if (answering < 0) {
    if (asking >= 0) ::close(asking);
    state.SkipWithError("no loopback connection");
    return;
  }
  const int one = 1;
  (void)::setsockopt(asking, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  (void)::setsockopt(answering, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Reads whole messages of kSize bytes, polling, and answers each.
  std::thread answerer([answering] {
    std::array<char, kSize> message{};
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::recv(answering, message.data() + got, kSize - got, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
      if (n < 0) {
        for (int i = 0; i < 16; ++i) collab_net::net_detail::pause_processor();
        continue;
      }
      got += static_cast<std::size_t>(n);
      if (got < kSize) continue;
      got = 0;
      if (::send(answering, message.data(), kSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kSize)) return;
    }
  });
  std::array<char, kSize> message{};
  std::uint64_t trips = 0;
  const double cpu_before = bench::process_cpu_seconds();
  for (auto _ : state) {
    if (::send(asking, message.data(), kSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kSize)) {
      state.SkipWithError("the send failed");
      break;
    }
    std::size_t got = 0;
    while (got < kSize) {
      pollfd readable{asking, POLLIN, 0};
      ssize_t n = -1;
      if (::poll(&readable, 1, 10'000) == 1) n = ::recv(asking, message.data() + got, kSize - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < kSize) {
      state.SkipWithError("no answer");
      break;
    }
    ++trips;
  }
  const double cpu = bench::process_cpu_seconds() - cpu_before;
  ::shutdown(asking, SHUT_RDWR);
  answerer.join();
  ::close(asking);
  ::close(answering);
  state.counters["cpu_us/trip"] = trips ? cpu * 1e6 / static_cast<double>(trips) : 0;
  state.counters["trips/s"] = benchmark::Counter(static_cast<double>(trips), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PresenceFanOut(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BenchHub hub(n, 0);
  if (!hub.hosted || hub.guests.size() != static_cast<std::size_t>(n)) {
    state.SkipWithError("the hub did not start");
    return;
  }
  std::uint64_t delivered = 0;
  double x = 0;
  for (auto _ : state) {
    x += 1;
    for (auto& guest : hub.guests) {
      collab::Presence p;
      p.cursor = collab::Presence::Cursor{1, x, 0};
      guest.client.send(collab::ClientMessage{collab::ClientMessage::PresenceUpdate{p}});
    }
    // Each guest receives the round's presence of every other guest (a
    // member's presences leave at most once per 33 ms).
    for (auto& guest : hub.guests) {
      for (int got = 0; got < n - 1;) {
        auto m = guest.client.read_message();
        if (!m) {
          state.SkipWithError("a guest lost its connection");
          return;
        }
        if (auto* p = std::get_if<collab::ServerMessage::PresenceOf>(&m->value)) {
          if (p->presence.cursor && p->presence.cursor->x == x) ++got;
        }
      }
    }
    delivered += static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n - 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(delivered));
  state.counters["presences/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresenceFanOut)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
