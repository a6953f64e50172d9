// A child list's share of removing a layer, by the number of siblings: an
// edit works on a copy of the document, whose lists it shares, so each
// removal takes the middle value out of a copy of the list the edit before
// left, and keeps the copy for the next one, as an editor's edits do.
//
// Removing by value searches the list for the id first, as removing a layer
// does; removing at the position leaves the search out, as if the position
// were known for nothing: the two rows apart are what the search costs, and
// the second row is the least any index beside the list could leave. Ids
// that rise with their positions, as those of layers added one after
// another do, are found along about one path; ids in no order are scanned
// leaf by leaf. Between the two, a list of rising ids of which one in a
// hundred was moved to another place, as restacking a few layers does:
// each moved id widens the range of the leaf it went to, and of the nodes
// above, so a search goes down every subtree whose range it falls in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "base/persistent_vector.hpp"
#include "least_time.hpp"

namespace {

using List = sketvane::base::PersistentVector<std::uint64_t>;

enum class Order { Rising, Restacked, Unordered };
enum class By { Value, Position };

// Removals between two refills: after each round the removed count of new
// ids goes on the end untimed, so the list stays within a round of its size.
constexpr int kRound = 32;

void BM_RemoveMiddle(benchmark::State& state, Order order, By by) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint64_t> ids(n);
  std::iota(ids.begin(), ids.end(), std::uint64_t{1});
  std::mt19937_64 rng(7);
  if (order == Order::Unordered) std::shuffle(ids.begin(), ids.end(), rng);
  if (order == Order::Restacked) {
    for (std::size_t k = 0; k < n / 100; ++k) {
      const auto from = static_cast<std::ptrdiff_t>(rng() % n);
      const std::uint64_t id = ids[static_cast<std::size_t>(from)];
      ids.erase(ids.begin() + from);
      ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(rng() % n), id);
    }
  }
  // Built by appending, as a page's layers are added one after another.
  List list;
  for (std::uint64_t id : ids) list.push_back(id);
  std::uint64_t next_id = n + 1;
  int in_round = 0;
  for (auto _ : state) {
    List copy = list;
    const std::size_t at = copy.size() / 2;
    // Both rows read the value, so that they differ by the search alone.
    const std::uint64_t id = copy[at];
    benchmark::DoNotOptimize(id);
    if (by == By::Value) {
      benchmark::DoNotOptimize(copy.erase_value(id));
    } else {
      copy.erase_at(at);
    }
    list = std::move(copy);
    if (++in_round == kRound) {
      in_round = 0;
      state.PauseTiming();
      for (int k = 0; k < kRound; ++k) list.push_back(next_id++);
      state.ResumeTiming();
    }
  }
  state.counters["siblings"] = static_cast<double>(list.size());
}

using sketvane::bench::least;

#define SKETVANE_LIST_SIZES                                                                           \
  ->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Iterations(256 * kRound)->Repetitions(9)          \
      ->ComputeStatistics("min", least)                                                            \
      ->Unit(benchmark::kNanosecond)
BENCHMARK_CAPTURE(BM_RemoveMiddle, rising_by_value, Order::Rising, By::Value) SKETVANE_LIST_SIZES;
BENCHMARK_CAPTURE(BM_RemoveMiddle, rising_at_position, Order::Rising, By::Position) SKETVANE_LIST_SIZES;
BENCHMARK_CAPTURE(BM_RemoveMiddle, restacked_by_value, Order::Restacked, By::Value) SKETVANE_LIST_SIZES;
BENCHMARK_CAPTURE(BM_RemoveMiddle, restacked_at_position, Order::Restacked, By::Position) SKETVANE_LIST_SIZES;
BENCHMARK_CAPTURE(BM_RemoveMiddle, unordered_by_value, Order::Unordered, By::Value) SKETVANE_LIST_SIZES;
BENCHMARK_CAPTURE(BM_RemoveMiddle, unordered_at_position, Order::Unordered, By::Position) SKETVANE_LIST_SIZES;

}  // namespace
