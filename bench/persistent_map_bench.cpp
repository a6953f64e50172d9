// The wide-node persistent map against its plain binary-tree reference, a
// B-tree peer (absl::btree_map) and std::map, on the same random 64-bit keys:
// lookup, insert, copy, copy-and-modify, diff after k changes, iteration,
// building from entries in key order and a batch of writes.
// The persistent maps' copy should stay flat as the map grows, and their
// diff should follow the number of changes, not the size.
#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/persistent_map.hpp"
#include "base/persistent_map_reference.hpp"

namespace {

using Wide = sketvane::base::PersistentMap<std::uint64_t, std::uint64_t>;
using Plain = sketvane::base::ReferencePersistentMap<std::uint64_t, std::uint64_t>;
using Btree = absl::btree_map<std::uint64_t, std::uint64_t>;
using Std = std::map<std::uint64_t, std::uint64_t>;

// Keys spread over the 64-bit range, in random order.
std::vector<std::uint64_t> keys(std::size_t n) {
  std::mt19937_64 rng(42);
  std::vector<std::uint64_t> k(n);
  for (auto& x : k) x = rng();
  return k;
}

template <class M>
constexpr bool kPersistent = std::is_same_v<M, Wide> || std::is_same_v<M, Plain>;

template <class M>
void put(M& m, std::uint64_t k, std::uint64_t v) {
  if constexpr (kPersistent<M>) {
    m.set(k, v);
  } else {
    m.insert_or_assign(k, v);
  }
}

template <class M>
M build(const std::vector<std::uint64_t>& ks) {
  M m;
  for (auto k : ks) put(m, k, k);
  return m;
}

template <class M>
void BM_Lookup(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  const auto m = build<M>(ks);
  // Looked up in a different random order than inserted.
  auto order = ks;
  std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(order[i]));
    if (++i == order.size()) i = 0;
  }
}

// Layer ids are small and dense (1, 2, 3, ...): the keys a document's layer
// map holds, looked up in random order.
template <class M>
void BM_LookupDenseIds(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  std::vector<std::uint64_t> ids(n);
  for (std::uint64_t k = 0; k < n; ++k) ids[k] = k + 1;
  const auto m = build<M>(ids);
  std::shuffle(ids.begin(), ids.end(), std::mt19937_64(7));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(ids[i]));
    if (++i == ids.size()) i = 0;
  }
}

// Building a map of n entries from random keys: the cost per insert into a
// map growing to n.
template <class M>
void BM_Build(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  for (auto _ : state) {
    M m = build<M>(ks);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ks.size()));
}

// Insert a new key and erase it again in a map of n entries nobody else
// holds (the persistent maps change their nodes in place).
template <class M>
void BM_InsertErase(benchmark::State& state) {
  auto m = build<M>(keys(state.range(0)));
  std::uint64_t k = 1;
  for (auto _ : state) {
    k += 0x9E3779B97F4A7C15ULL;
    put(m, k, k);
    m.erase(k);
  }
}

// Building a map of n entries given in ascending key order, as a document
// read from a file has its layers: the persistent map's one-pass build
// against setting the entries one by one.
template <class M>
void BM_BuildSorted(benchmark::State& state) {
  auto ks = keys(state.range(0));
  std::sort(ks.begin(), ks.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
  for (auto k : ks) entries.emplace_back(k, k);
  for (auto _ : state) {
    if constexpr (std::is_same_v<M, Wide>) {
      M m = M::from_sorted(entries);
      benchmark::DoNotOptimize(m);
    } else {
      M m = build<M>(ks);
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ks.size()));
}

// A batch of `changes` writes to keys next to each other (the children of
// one frame) in a map a snapshot still shares: one batch against the same
// writes one by one.
template <bool Batch>
void BM_WriteBatch(benchmark::State& state) {
  std::vector<std::uint64_t> ids(static_cast<std::size_t>(state.range(0)));
  for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = k + 1;
  const Wide m = build<Wide>(ids);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> writes;
  for (std::uint64_t k = 0; k < static_cast<std::uint64_t>(state.range(1)); ++k) writes.emplace_back(ids.size() / 2 + k, k);
  for (auto _ : state) {
    Wide c = m;
    if constexpr (Batch) {
      c.set_each(writes);
    } else {
      for (const auto& [k, v] : writes) c.set(k, v);
    }
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * writes.size()));
}

template <class M>
void BM_Copy(benchmark::State& state) {
  const auto m = build<M>(keys(state.range(0)));
  for (auto _ : state) {
    M c = m;
    benchmark::DoNotOptimize(c);
  }
}

// One insert into a map that a snapshot still shares: the path is copied.
template <class M>
void BM_CopyAndModify(benchmark::State& state) {
  const auto m = build<M>(keys(state.range(0)));
  std::uint64_t k = 1;
  for (auto _ : state) {
    M c = m;
    k += 0x9E3779B97F4A7C15ULL;
    put(c, k, k);
    benchmark::DoNotOptimize(c);
  }
}

template <class M>
void BM_Iterate(benchmark::State& state) {
  const auto m = build<M>(keys(state.range(0)));
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const auto& [k, v] : m) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}

// Diff between a map and a changed copy: `changes` values replaced, spread
// over the whole key range.
template <class M>
void BM_Diff(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  const auto before = build<M>(ks);
  auto after = before;
  const std::size_t changes = state.range(1);
  for (std::size_t i = 0; i < changes; ++i) put(after, ks[i * ks.size() / changes], 0);
  std::size_t reported = 0;
  for (auto _ : state) {
    reported = 0;
    if constexpr (kPersistent<M>) {
      before.diff(after, [&](std::uint64_t, const std::uint64_t*, const std::uint64_t*) { ++reported; });
    } else {
      // Ordinary maps can only be merged whole.
      auto i = before.begin();
      auto j = after.begin();
      while (i != before.end() && j != after.end()) {
        if (i->first < j->first) {
          ++reported, ++i;
        } else if (j->first < i->first) {
          ++reported, ++j;
        } else {
          reported += i->second != j->second;
          ++i, ++j;
        }
      }
      reported += std::distance(i, before.end()) + std::distance(j, after.end());
    }
  }
  state.counters["reported"] = static_cast<double>(reported);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L, 1000000L}) b->Arg(n);
}
void big_sizes(benchmark::internal::Benchmark* b) {
  for (long n : {100000L, 1000000L}) b->Arg(n);
}
void diff_sizes(benchmark::internal::Benchmark* b) {
  for (long n : {100000L, 1000000L}) {
    for (long c : {1L, 10L, 1000L}) b->Args({n, c});
  }
}

#define SKETVANE_MAP_BENCH(name, apply, unit)                \
  BENCHMARK_TEMPLATE(name, Wide)->Apply(apply)->Unit(unit);  \
  BENCHMARK_TEMPLATE(name, Plain)->Apply(apply)->Unit(unit); \
  BENCHMARK_TEMPLATE(name, Btree)->Apply(apply)->Unit(unit); \
  BENCHMARK_TEMPLATE(name, Std)->Apply(apply)->Unit(unit)

SKETVANE_MAP_BENCH(BM_Lookup, sizes, benchmark::kNanosecond);
SKETVANE_MAP_BENCH(BM_LookupDenseIds, sizes, benchmark::kNanosecond);
SKETVANE_MAP_BENCH(BM_InsertErase, sizes, benchmark::kNanosecond);
SKETVANE_MAP_BENCH(BM_Build, big_sizes, benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BuildSorted, Wide)->Apply(big_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BuildSorted, Btree)->Apply(big_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WriteBatch, true)->Args({100000, 1})->Args({100000, 100})->Args({100000, 1000});
BENCHMARK_TEMPLATE(BM_WriteBatch, false)->Args({100000, 1})->Args({100000, 100})->Args({100000, 1000});
BENCHMARK_TEMPLATE(BM_Copy, Wide)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Copy, Plain)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Copy, Btree)->Apply(big_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CopyAndModify, Wide)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_CopyAndModify, Plain)->Apply(sizes);
SKETVANE_MAP_BENCH(BM_Iterate, big_sizes, benchmark::kMicrosecond);
SKETVANE_MAP_BENCH(BM_Diff, diff_sizes, benchmark::kMicrosecond);

}  // namespace
