// The live-session wire: encode and decode throughput and the memory a
// decoded message takes, for the whole-document snapshot of a 10^5-layer
// document (what a joining guest receives) and for a 100-operation
// `Changes`; the memory of the largest batch the history takes (500,000
// ordinary edits) beside the decoders' default budget; and the event inbox
// with eight posting threads and one taker.
//
// Memory is counted by this program's own allocator: the live heap bytes a
// decode leaves (the decoded message) and its peak while it runs; beside
// them, the budget the decoder charges the message (the smallest it decodes
// within) and how many times that fits the default budget.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/heap_counter_test_support.hpp"
#include "base/json/reader.hpp"
#include "base/log.hpp"
#include "collab/hub_checks.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/inbox.hpp"
#include "doc/tree/document.hpp"

#include "bench_documents.hpp"

namespace {

using namespace sketvane;
using collab::RecordOp;
using collab::ServerMessage;
using Bytes = std::vector<std::uint8_t>;

// The snapshot a guest joining a 10^5-layer document receives.
const Bytes& welcome_frame() {
  static const Bytes frame = [] {
    doc::Document d = bench::synthetic_document(100'000).document;
    auto ops = collab::snapshot_operations(collab::keyed_document(std::move(d))).value();
    ServerMessage::Welcome welcome;
    welcome.catch_up = collab::CatchUp{collab::CatchUp::Snapshot{std::move(ops)}};
    return collab::frame_server_message(ServerMessage{std::move(welcome)}).value();
  }();
  return frame;
}

// `n` ordinary edits: layers renamed, moved and faded in turn.
std::vector<RecordOp> ordinary_edits(std::size_t n) {
  std::vector<RecordOp> ops;
  ops.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const doc::NodeId id = (std::uint64_t{1} << 32) + i;
    switch (i % 3) {
      case 0:
        ops.push_back({RecordOp::Set{id, doc::NodeField::Name, base::json::Value("Button " + std::to_string(i))}});
        break;
      case 1:
        ops.push_back({RecordOp::Set{id, doc::NodeField::Transform,
                                     base::json::parse("[1, 0, 0, 1, 120.5, 48]").value()}});
        break;
      default:
        ops.push_back({RecordOp::Set{id, doc::NodeField::Opacity, base::json::Value::f64_or_null(0.5)}});
    }
  }
  return ops;
}

Bytes changes_frame(std::size_t n) {
  return collab::frame_server_message(ServerMessage{ServerMessage::Changes{collab::Accepted{1, 2, 3, ordinary_edits(n)}}})
      .value();
}

// The heap a decode leaves and its peak while it runs, in bytes.
struct DecodedMemory {
  std::int64_t kept = 0;
  std::int64_t peak = 0;
};
DecodedMemory decoded_memory(const Bytes& frame) {
  base::heap_counter::start();
  DecodedMemory m;
  {
    auto message = collab::decode_server_message(frame, ~0ull);
    m.kept = base::heap_counter::held();
    m.peak = base::heap_counter::peak();
    if (!message) std::abort();
  }
  base::heap_counter::stop();
  return m;
}

// The smallest decoding budget the frame decodes within: what the decoder
// charges for it.
std::uint64_t budget_needed(const Bytes& frame) {
  std::uint64_t low = 0, high = collab::kDefaultDecodeBudget;
  if (!collab::decode_server_message(frame, ~0ull, high)) return ~0ull;
  while (low + 1 < high) {
    const std::uint64_t mid = low + (high - low) / 2;
    (collab::decode_server_message(frame, ~0ull, mid) ? high : low) = mid;
  }
  return high;
}

void report(benchmark::State& state, const Bytes& frame) {
  const DecodedMemory m = decoded_memory(frame);
  const std::uint64_t needed = budget_needed(frame);
  state.counters["budget_needed_MiB"] = static_cast<double>(needed) / (1 << 20);
  state.counters["budget_over_needed"] =
      static_cast<double>(collab::kDefaultDecodeBudget) / static_cast<double>(needed);
  state.counters["wire_MiB"] = static_cast<double>(frame.size()) / (1 << 20);
  state.counters["decoded_MiB"] = static_cast<double>(m.kept) / (1 << 20);
  state.counters["decode_peak_MiB"] = static_cast<double>(m.peak) / (1 << 20);
  state.counters["budget_over_peak"] = static_cast<double>(collab::kDefaultDecodeBudget) / static_cast<double>(m.peak);
}

void encode(benchmark::State& state, const Bytes& frame) {
  const ServerMessage message = collab::decode_server_message(frame, ~0ull).value();
  for (auto _ : state) benchmark::DoNotOptimize(collab::frame_server_message(message));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void decode(benchmark::State& state, const Bytes& frame) {
  for (auto _ : state) benchmark::DoNotOptimize(collab::decode_server_message(frame, ~0ull));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
  report(state, frame);
}

void BM_EncodeWelcome100kLayers(benchmark::State& state) { encode(state, welcome_frame()); }
void BM_DecodeWelcome100kLayers(benchmark::State& state) { decode(state, welcome_frame()); }
void BM_EncodeChanges100Ops(benchmark::State& state) { encode(state, changes_frame(100)); }
void BM_DecodeChanges100Ops(benchmark::State& state) { decode(state, changes_frame(100)); }
BENCHMARK(BM_EncodeWelcome100kLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWelcome100kLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeChanges100Ops)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeChanges100Ops)->Unit(benchmark::kMicrosecond);

// The largest batch the shared history takes, decoded once: the budget must
// leave it room.
void BM_DecodeBatchOf500kEdits(benchmark::State& state) {
  const Bytes frame = changes_frame(500'000);
  for (auto _ : state) benchmark::DoNotOptimize(collab::decode_server_message(frame, ~0ull));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
  report(state, frame);
}
BENCHMARK(BM_DecodeBatchOf500kEdits)->Unit(benchmark::kMillisecond)->Iterations(3);

// Eight posters push as fast as they can while one taker drains; events per
// second through the inbox.
void BM_InboxEightPosters(benchmark::State& state) {
  constexpr int kPosters = 8;
  constexpr std::uint64_t kEach = 100'000;
  // A full queue logs each event it drops: keep that out of the timing,
  // and count the drops instead.
  base::init_logging("off", "never");
  std::uint64_t total = 0, dropped = 0;
  for (auto _ : state) {
    collab_net::Inbox inbox;
    std::atomic<int> done{0};
    std::vector<std::jthread> posters;
    for (int p = 0; p < kPosters; ++p)
      posters.emplace_back([&, p] {
        for (std::uint64_t i = 0; i < kEach; ++i)
          inbox.push(engine::NetEvent{engine::NetEvent::PeerLeft{static_cast<std::uint32_t>(p)}});
        ++done;
      });
    std::uint64_t taken = 0;
    while (done.load() < kPosters) taken += inbox.take().size();
    posters.clear();
    taken += inbox.take().size();
    total += kPosters * kEach;
    dropped += kPosters * kEach - taken;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
  state.counters["dropped"] = static_cast<double>(dropped);
}
BENCHMARK(BM_InboxEightPosters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
