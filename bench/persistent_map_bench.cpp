// Persistent map against std::map: copy, single insert, lookup and diff at
// growing sizes. The persistent map's copy should stay flat as the map
// grows, and its diff should follow the number of changes, not the size.
#include "base/persistent_map.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using sketvane::base::PersistentMap;
using PMap = PersistentMap<std::uint64_t, std::uint64_t>;
using SMap = std::map<std::uint64_t, std::uint64_t>;

// Keys spread over the 64-bit range, in random order.
std::vector<std::uint64_t> keys(std::size_t n) {
  std::mt19937_64 rng(42);
  std::vector<std::uint64_t> k(n);
  for (auto& x : k) x = rng();
  return k;
}

template <class M>
M build(const std::vector<std::uint64_t>& ks) {
  M m;
  for (auto k : ks) m[k] = k;
  return m;
}
template <>
PMap build<PMap>(const std::vector<std::uint64_t>& ks) {
  PMap m;
  for (auto k : ks) m.set(k, k);
  return m;
}

void BM_Copy_Persistent(benchmark::State& state) {
  const auto m = build<PMap>(keys(state.range(0)));
  for (auto _ : state) {
    PMap c = m;
    benchmark::DoNotOptimize(c);
  }
}
void BM_Copy_StdMap(benchmark::State& state) {
  const auto m = build<SMap>(keys(state.range(0)));
  for (auto _ : state) {
    SMap c = m;
    benchmark::DoNotOptimize(c);
  }
}

// One insert into a map that a snapshot still shares: the path is copied.
void BM_InsertShared_Persistent(benchmark::State& state) {
  const auto m = build<PMap>(keys(state.range(0)));
  std::uint64_t k = 1;
  for (auto _ : state) {
    PMap c = m;
    c.set(k += 0x9E3779B97F4A7C15ULL, k);
    benchmark::DoNotOptimize(c);
  }
}
// Insert and erase in a map nobody else holds: nodes are changed in place.
void BM_InsertErase_Persistent(benchmark::State& state) {
  auto m = build<PMap>(keys(state.range(0)));
  std::uint64_t k = 1;
  for (auto _ : state) {
    m.set(k += 0x9E3779B97F4A7C15ULL, k);
    m.erase(k);
  }
}
void BM_InsertErase_StdMap(benchmark::State& state) {
  auto m = build<SMap>(keys(state.range(0)));
  std::uint64_t k = 1;
  for (auto _ : state) {
    m.emplace(k += 0x9E3779B97F4A7C15ULL, k);
    m.erase(k);
  }
}

void BM_Lookup_Persistent(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  const auto m = build<PMap>(ks);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(ks[i]));
    if (++i == ks.size()) i = 0;
  }
}
void BM_Lookup_StdMap(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  const auto m = build<SMap>(ks);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(ks[i]));
    if (++i == ks.size()) i = 0;
  }
}

// Diff between a map and a changed copy: `changes` values replaced, spread
// over the whole key range.
void BM_Diff_Persistent(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  const auto before = build<PMap>(ks);
  auto after = before;
  const std::size_t changes = state.range(1);
  for (std::size_t i = 0; i < changes; ++i) after.set(ks[i * ks.size() / changes], 0);
  std::size_t reported = 0;
  for (auto _ : state) {
    reported = 0;
    before.diff(after, [&](std::uint64_t, const std::uint64_t*, const std::uint64_t*) { ++reported; });
  }
  state.counters["reported"] = static_cast<double>(reported);
}
// The same diff over std::map can only merge both maps whole.
void BM_Diff_StdMap(benchmark::State& state) {
  const auto ks = keys(state.range(0));
  const auto before = build<SMap>(ks);
  auto after = before;
  const std::size_t changes = state.range(1);
  for (std::size_t i = 0; i < changes; ++i) after[ks[i * ks.size() / changes]] = 0;
  std::size_t reported = 0;
  for (auto _ : state) {
    reported = 0;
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
  state.counters["reported"] = static_cast<double>(reported);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L, 1000000L}) b->Arg(n);
}
void diff_sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L, 1000000L}) {
    for (long c : {1L, 10L, 1000L}) {
      if (c <= n) b->Args({n, c});
    }
  }
}

BENCHMARK(BM_Copy_Persistent)->Apply(sizes);
BENCHMARK(BM_Copy_StdMap)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertShared_Persistent)->Apply(sizes);
BENCHMARK(BM_InsertErase_Persistent)->Apply(sizes);
BENCHMARK(BM_InsertErase_StdMap)->Apply(sizes);
BENCHMARK(BM_Lookup_Persistent)->Apply(sizes);
BENCHMARK(BM_Lookup_StdMap)->Apply(sizes);
BENCHMARK(BM_Diff_Persistent)->Apply(diff_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Diff_StdMap)->Apply(diff_sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
