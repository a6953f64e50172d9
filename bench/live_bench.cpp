// Live sessions end to end in one process, each participant an engine with
// the shipped network services: edit-to-visible latency between two guests
// of a real hub (median and 99th percentile with 1, 8 and 32 guests; with 1
// the host sees the guest's edit), the time to join a file of 10^4 and 10^5
// layers with the size of the hub's welcome, and the engine's live step
// with nothing changed and with 100 received batches waiting, a guest
// resuming after it missed 1,000 batches, and a select-all and duplicate of
// a page of 10^4 and 10^5 layers, by the host and by the guest, until the
// other side's page holds every copy.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "bench_documents.hpp"
#include "collab/hub_messages.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/net_services.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "engine/live/memory_hub_test_support.hpp"

namespace {

using namespace sketvane;
using Clock = std::chrono::steady_clock;
namespace json = base::json;

// The text has to be valid JSON, since the parsed value is taken without a check.
json::Value args(const std::string& text) { return json::parse(text).value(); }

// One turn of an engine, driven by hand: results from the background are taken in first, then the
// live step runs. The benchmarks have no event loop, so a loop that waits for an engine has to
// keep calling this on it.
void frame(engine::Engine& e) {
  (void)engine::apply_background_results(e);
  engine::live_tick(e);
}

// A missing key and a value that is not a string both give an empty string. The result is a copy,
// so it may outlive `v`.
std::string text_of(const json::Value& v, std::string_view key) {
  const json::Value* f = v.find(key);
  return f && f->is_string() ? std::string(f->as_string()) : std::string();
}

// An entry in the session map is not enough: a session counts only once it has its history, so the
// waiting loops go on until then.
bool synced(const engine::Engine& e) {
  for (const auto& [id, s] : e.live.sessions)
    if (s.history) return true;
  return false;
}

// A host of `document` and `guests` engines joined to it over loopback.
struct Room {
  // Engines are held by pointer, so growing `guests` never moves one that is already in the
  // session.
  std::unique_ptr<engine::Engine> host;
  std::vector<std::unique_ptr<engine::Engine>> guests;
  // Stays false when hosting or a join fails or the deadline passes. Callers check it before they
  // touch `guests[0]`, which may not exist then.
  bool ok = false;

  Room(doc::Document document, int count) {
    host = std::make_unique<engine::Engine>(collab_net::program_engine_services());
    // The tab comes before the command, whose arguments name only a port and a bind and no
    // document.
    engine::add_tab(*host, engine::open_document(std::move(document)));
    auto hosted = engine::execute_command(*host, "collab.host", args(R"({"port": 0, "bind": "local"})"));
    if (!hosted) return;
    // Port 0 leaves the choice of a free port to the system, so the guests can learn where to
    // connect only from the link in the reply.
    const std::string link = text_of(*hosted, "link");
    for (int i = 0; i < count; ++i) {
      guests.push_back(std::make_unique<engine::Engine>(collab_net::program_engine_services()));
      if (!engine::execute_command(*guests.back(), "collab.join", args(R"({"link": ")" + link + "\"}"))) return;
    }
    // One limit for the whole room, not one for each guest.
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
      frame(*host);
      // Every engine gets its frame in each round, even when an earlier one is not ready yet; only
      // the result is combined with the others.
      bool all = synced(*host);
      for (auto& g : guests) {
        frame(*g);
        all = all && synced(*g);
      }
      if (all) {
        ok = true;
        return;
      }
    }
  }
};

// The layer's horizontal offset, or -1 when the document does not have it. The caller waits for
// values from 1001 up, so a missing layer is never taken for an edit that arrived. The engine must
// have an active tab.
double x_of(const engine::Engine& e, doc::NodeId id) {
  const doc::Node* n = e.active_tab()->document->node(id);
  return n ? n->transform.e : -1;
}

void BM_EditToVisible(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto made = bench::synthetic_document(200);
  const std::vector<doc::NodeId> rects = std::move(made.small_layers);
  Room room(std::move(made.document), count);
  if (!room.ok) {
    state.SkipWithError("the session did not start");
    return;
  }
  engine::Engine& sender = *room.guests[0];
  // With one guest there is no `guests[1]`, so the host is the one that watches.
  engine::Engine& seer = count > 1 ? *room.guests[1] : *room.host;
  const doc::NodeId target = rects[5];
  std::vector<double> samples;
  int x = 1000;
  for (auto _ : state) {
    // Each run needs a value the watcher does not show yet (1001, 1002, …); a repeated one would
    // end the wait below at once.
    ++x;
    const auto start = Clock::now();
    (void)engine::execute_command(sender, "node.set",
                                  args("{\"ids\": [" + std::to_string(target) + "], \"props\": {\"x\": " +
                                       std::to_string(x) + "}}"));
    // Only the two engines being measured get frames here. With two or more guests the host's
    // engine has no turn in this loop, so its steps are not part of the sample.
    while (x_of(seer, target) != x) {
      frame(sender);
      frame(seer);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    samples.push_back(us);
    // Manual time is given in seconds: a sample of 250 µs is passed as 0.00025.
    state.SetIterationTime(us / 1e6);
    state.PauseTiming();
    // The others take in the edit outside the sample, so that their backlog does not grow from run
    // to run.
    frame(*room.host);
    for (auto& g : room.guests) frame(*g);
    state.ResumeTiming();
  }
  // The figures below are picked by position, so the samples must be in order. With 300 of them
  // the median is index 150 and the 99th percentile is index 300 * 99 / 100 = 297.
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  }
}
BENCHMARK(BM_EditToVisible)->Arg(1)->Arg(8)->Arg(32)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_JoinFile(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  doc::Document document = bench::synthetic_document(layers).document;
  // The welcome the hub sends a joining guest, encoded as on the wire.
  {
    collab::HubDocument hub;
    // The hub gets a copy, because the document itself is moved into the host's tab further down.
    hub.document = collab::keyed_document(doc::Document(document));
    hub.max_layers = 10'000'000;
    collab::ClientMessage::Hello hello;
    hello.protocol = collab::kHubProtocol;
    hello.name = "Guest";
    auto joined = collab::hub_join(hub, hello, false, 1);
    // If the join is refused the loop runs over an empty list, and the row just lacks the
    // `welcome_bytes` counter.
    for (const auto& e : joined ? joined->events : std::vector<collab::HubEvent>{}) {
      if (!std::holds_alternative<collab::ServerMessage::Welcome>(e.message.value)) continue;
      std::vector<std::uint8_t> bytes;
      if (collab::encode_server_message(e.message, bytes)) state.counters["welcome_bytes"] = static_cast<double>(bytes.size());
    }
  }
  auto host = std::make_unique<engine::Engine>(collab_net::program_engine_services());
  engine::add_tab(*host, engine::open_document(std::move(document)));
  auto hosted = engine::execute_command(*host, "collab.host", args(R"({"port": 0, "bind": "local"})"));
  if (!hosted) {
    state.SkipWithError("the session did not start");
    return;
  }
  const std::string link = text_of(*hosted, "link");
  for (auto _ : state) {
    // A new engine for each run, so that every join starts with nothing of the file. Its
    // construction is part of the measured time.
    engine::Engine guest(collab_net::program_engine_services());
    (void)engine::execute_command(guest, "collab.join", args(R"({"link": ")" + link + "\"}"));
    while (!synced(guest)) {
      frame(guest);
      frame(*host);
    }
    state.PauseTiming();
    (void)engine::execute_command(guest, "collab.leave", args("{}"));
    // The host gets a turn after the guest has left and before the next one joins, outside the
    // measured time.
    frame(*host);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_JoinFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The in-memory room: the step's own cost without sockets.
struct MemoryPair {
  // The order of the members matters: the nets are built from the room and the engines from the
  // nets, and they are destroyed in reverse.
  std::shared_ptr<engine::testing::MemoryRoom> room = std::make_shared<engine::testing::MemoryRoom>();
  std::shared_ptr<engine::testing::MemoryNet> host_net = std::make_shared<engine::testing::MemoryNet>(room);
  std::shared_ptr<engine::testing::MemoryNet> guest_net = std::make_shared<engine::testing::MemoryNet>(room);
  engine::Engine host{services(host_net)};
  engine::Engine guest{services(guest_net)};
  std::vector<doc::NodeId> rects;

  // Static, because the initialisers of `host` and `guest` call it while the pair is still being
  // built. The live hooks are set by hand, since these services start out empty.
  static engine::EngineServices services(std::shared_ptr<engine::testing::MemoryNet> net) {
    engine::EngineServices s;
    s.net = std::move(net);
    s.live = engine::live_hooks();
    return s;
  }
  MemoryPair() {
    auto made = bench::synthetic_document(2000);
    rects = std::move(made.small_layers);
    engine::add_tab(host, engine::open_document(std::move(made.document)));
    (void)engine::execute_command(host, "collab.host", args("{}"));
    frame(host);
    (void)engine::execute_command(guest, "collab.join", args(R"({"link": "ws://h:1/?file=f&token=t"})"));
    frame(guest);
    frame(host);
  }
};

void BM_LiveStepNothingChanged(benchmark::State& state) {
  MemoryPair pair;
  for (auto _ : state) engine::live_tick(pair.guest);
}
BENCHMARK(BM_LiveStepNothingChanged);

void BM_LiveStepWith100Batches(benchmark::State& state) {
  MemoryPair pair;
  // Kept across runs so that every edit changes its layer: the first layer gets 1 in the first run
  // and 101 in the second.
  int x = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i)
      (void)engine::execute_command(pair.host, "node.set",
                                    args("{\"ids\": [" + std::to_string(pair.rects[static_cast<std::size_t>(i)]) +
                                         "], \"props\": {\"x\": " + std::to_string(++x) + "}}"));
    state.ResumeTiming();
    (void)engine::apply_background_results(pair.guest);
    engine::live_tick(pair.guest);
    state.PauseTiming();
    // The host's turn is kept out of the time, which covers the guest's work alone.
    frame(pair.host);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LiveStepWith100Batches)->Unit(benchmark::kMillisecond);

// A guest that lost its connection comes back with its last sequence and
// catches up on the 1,000 batches it missed: the hub's catch-up welcome
// applied to its history and tab.
void BM_ResumeAfter1000MissedBatches(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MemoryPair pair;
    engine::testing::MemoryNet& net = *pair.guest_net;
    const std::uint32_t me = net.client;
    // Read before the break: this is how far the guest had got, and the resume record below hands
    // it to the hub as the point to catch up from.
    const std::uint64_t seq = pair.guest.live.sessions.at(1).history->seq;
    engine::apply_session_event(pair.guest, 1,
                                engine::NetEvent{engine::NetEvent::Status{engine::SessionState{
                                    engine::SessionState::Reconnecting{1}}}});
    // The guest leaves the member list before anything more is delivered, so the edits below are
    // ones it misses.
    pair.room->members.erase(me);
    pair.room->deliver(collab::hub_leave(pair.room->hub, me, 2));
    for (int i = 0; i < 1000; ++i)
      (void)engine::execute_command(pair.host, "node.set",
                                    args("{\"ids\": [" + std::to_string(pair.rects[static_cast<std::size_t>(i)]) +
                                         "], \"props\": {\"x\": " + std::to_string(i + 1) + "}}"));
    frame(pair.host);
    state.ResumeTiming();
    collab::ClientMessage::Hello hello;
    hello.protocol = collab::kHubProtocol;
    hello.name = "Guest";
    hello.resume = collab::ResumeRecord{.session = pair.room->hub.session, .client_id = me, .seq = seq};
    auto joined = collab::hub_join(pair.room->hub, hello, false, 3);
    if (!joined) {
      state.SkipWithError(joined.error().c_str());
      return;
    }
    // The guest's net must be back in the list before the delivery, or the catch-up would have
    // nowhere to go.
    pair.room->members[me] = &net;
    pair.room->deliver(joined->events);
    (void)engine::apply_background_results(pair.guest);
    engine::live_tick(pair.guest);
    state.PauseTiming();
    const doc::Node* last = pair.guest.active_tab()->document->node(pair.rects[999]);
    // Layer `i` was set to `i + 1`, so the last of the 1,000 edits shows as 1000 on layer 999.
    if (!last || last->transform.e != 1000) state.SkipWithError("the guest did not catch up");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResumeAfter1000MissedBatches)->Unit(benchmark::kMillisecond)->Iterations(5);

// Counts only the direct children of the first page, so nested layers are left out. Without a tab
// or a page it gives 0, which lets callers poll it at any time.
std::size_t page_layers(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab || tab->document->pages.empty()) return 0;
  const doc::Node* page = tab->document->node(tab->document->pages.front());
  return page ? page->children.size() : 0;
}

// One side of a session of a page of `n` layers selects everything and
// duplicates it; the time runs from the command until the other side's page
// holds all 2n layers (the edit is made, sent, applied by the hub, sent on
// and applied by the other side). A fresh session each time.
void big_edit_reaches_other(benchmark::State& state, bool by_guest) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto room = std::make_unique<Room>(bench::flat_page(n), 1);
    // `ok` is tested first, as `guests[0]` may be missing otherwise. The guest must start with
    // exactly `n` layers for the wait for `2 * n` to mean that all copies came.
    if (!room->ok || page_layers(*room->guests[0]) != n) {
      state.SkipWithError("the session did not start");
      return;
    }
    engine::Engine& editor = by_guest ? *room->guests[0] : *room->host;
    engine::Engine& other = by_guest ? *room->host : *room->guests[0];
    state.ResumeTiming();
    (void)engine::execute_command(editor, "select.all", args("{}"));
    (void)engine::execute_command(editor, "edit.duplicate", args("{}"));
    const auto deadline = Clock::now() + std::chrono::minutes(10);
    // With 10,000 layers this waits for 20,000; a page that holds only part of the copies keeps
    // the loop going until the deadline.
    while (page_layers(other) != 2 * n && Clock::now() < deadline) {
      frame(editor);
      frame(other);
    }
    state.PauseTiming();
    if (page_layers(other) != 2 * n) state.SkipWithError("the copies never reached the other side");
    // `editor` and `other` refer into the room, so it goes only after their last use, and with the
    // timer stopped.
    room.reset();
    state.ResumeTiming();
  }
  state.counters["created"] = static_cast<double>(state.range(0));
}
void BM_HostBigEditReachesGuest(benchmark::State& state) { big_edit_reaches_other(state, false); }
BENCHMARK(BM_HostBigEditReachesGuest)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_GuestBigEditReachesHost(benchmark::State& state) { big_edit_reaches_other(state, true); }
BENCHMARK(BM_GuestBigEditReachesHost)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
