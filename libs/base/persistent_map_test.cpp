#include "base/persistent_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/cow.hpp"
#include "base/persistent_map_reference.hpp"

namespace sketvane::base {
namespace {

using Map = PersistentMap<std::uint64_t, int>;
using TreeMap = PersistentTreeMap<std::uint64_t, int>;
using RefMap = ReferencePersistentMap<std::uint64_t, int>;
using Ref = std::map<std::uint64_t, int>;

// The plain reference diff: a merge over two std::maps.
template <class K>
struct ChangeOf {
  K key;
  std::optional<int> before, after;
  bool operator==(const ChangeOf&) const = default;
};
using Change = ChangeOf<std::uint64_t>;

template <class K>
std::vector<ChangeOf<K>> reference_diff(const std::map<K, int>& a, const std::map<K, int>& b) {
  std::vector<ChangeOf<K>> out;
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() || j != b.end()) {
    if (j == b.end() || (i != a.end() && i->first < j->first)) {
      out.push_back({i->first, i->second, std::nullopt});
      ++i;
    } else if (i == a.end() || j->first < i->first) {
      out.push_back({j->first, std::nullopt, j->second});
      ++j;
    } else {
      if (i->second != j->second) out.push_back({i->first, i->second, j->second});
      ++i;
      ++j;
    }
  }
  return out;
}

template <class M>
auto map_diff(const M& a, const M& b) {
  using K = typename M::key_type;
  std::vector<ChangeOf<K>> out;
  a.diff(b, [&](const K& k, const int* x, const int* y) {
    out.push_back({k, x ? std::optional<int>(*x) : std::nullopt, y ? std::optional<int>(*y) : std::nullopt});
  });
  return out;
}

template <class M, class K>
void expect_same(const M& m, const std::map<K, int>& r) {
  ASSERT_EQ(m.size(), r.size());
  ASSERT_EQ(m.empty(), r.empty());
  std::vector<std::pair<K, int>> got(m.begin(), m.end());
  std::vector<std::pair<K, int>> want(r.begin(), r.end());
  ASSERT_EQ(got, want);
  std::vector<std::pair<K, int>> walked;
  m.for_each([&](const K& k, int v) { walked.emplace_back(k, v); });
  ASSERT_EQ(walked, want);
}

// Lookups and both bounds of one key agree with std::map.
template <class M, class K>
void expect_lookup(const M& m, const std::map<K, int>& r, const K& k) {
  const int* f = m.find(k);
  auto it = r.find(k);
  ASSERT_EQ(f != nullptr, it != r.end());
  ASSERT_EQ(m.contains(k), it != r.end());
  if (f) {
    ASSERT_EQ(*f, it->second);
  }
  auto lb = m.lower_bound(k);
  auto rlb = r.lower_bound(k);
  ASSERT_EQ(lb == m.end(), rlb == r.end());
  if (rlb != r.end()) {
    ASSERT_EQ(lb->first, rlb->first);
    ASSERT_EQ(lb->second, rlb->second);
    // The bound is a real position: walking on from it follows std::map.
    auto next = lb;
    auto rnext = rlb;
    for (int s = 0; s < 40 && rnext != r.end(); ++s, ++next, ++rnext) {
      ASSERT_FALSE(next == m.end());
      ASSERT_EQ(next->first, rnext->first);
    }
    ASSERT_EQ(next == m.end(), rnext == r.end());
  }
  auto ub = m.upper_bound(k);
  auto rub = r.upper_bound(k);
  ASSERT_EQ(ub == m.end(), rub == r.end());
  if (rub != r.end()) {
    ASSERT_EQ(ub->first, rub->first);
  }
}

// One history applied to the wide-node map, the same tree without its tail,
// the reference map and std::map.
template <class K>
struct Maps {
  PersistentMap<K, int> wide;
  PersistentTreeMap<K, int> tree;
  ReferencePersistentMap<K, int> plain;
  std::map<K, int> std_map;

  void set(const K& k, int v) {
    const bool added = !std_map.contains(k);
    ASSERT_EQ(wide.set(k, v), added);
    ASSERT_EQ(tree.set(k, v), added);
    ASSERT_EQ(plain.set(k, v), added);
    std_map[k] = v;
  }
  void erase(K k) {  // by value: k may name an entry of std_map
    const bool present = std_map.erase(k) == 1;
    ASSERT_EQ(wide.erase(k), present);
    ASSERT_EQ(tree.erase(k), present);
    ASSERT_EQ(plain.erase(k), present);
  }
  void update(const K& k) {
    const bool present = std_map.contains(k);
    ASSERT_EQ(wide.update(k, [](int& x) { x += 7; }), present);
    ASSERT_EQ(tree.update(k, [](int& x) { x += 7; }), present);
    ASSERT_EQ(plain.update(k, [](int& x) { x += 7; }), present);
    if (present) std_map[k] += 7;
  }
  // Writes only an even value: the question is put to the current value.
  void update_if_even(const K& k) {
    auto it = std_map.find(k);
    const bool writes = it != std_map.end() && it->second % 2 == 0;
    const auto even = [](const int& x) { return x % 2 == 0; };
    ASSERT_EQ(wide.update_if(k, even, [](int& x) { x += 3; }), writes);
    ASSERT_EQ(tree.update_if(k, even, [](int& x) { x += 3; }), writes);
    ASSERT_EQ(plain.update_if(k, even, [](int& x) { x += 3; }), writes);
    if (writes) it->second += 3;
  }
  // Removes only an entry with an odd value: the question is put to the
  // current value, before anything changes.
  void erase_if_odd(K k) {  // by value, as erase
    auto it = std_map.find(k);
    const bool removes = it != std_map.end() && it->second % 2 != 0;
    const auto odd = [](const int& x) { return x % 2 != 0; };
    ASSERT_EQ(wide.erase_if(k, odd), removes);
    ASSERT_EQ(tree.erase_if(k, odd), removes);
    ASSERT_EQ(plain.erase_if(k, odd), removes);
    if (removes) std_map.erase(it);
  }
  void check() const {
    expect_same(wide, std_map);
    expect_same(tree, std_map);
    expect_same(plain, std_map);
  }
};

// The diff of two snapshots, in both directions, agrees across the maps.
template <class K>
void expect_diffs(const Maps<K>& a, const Maps<K>& b) {
  const auto want = reference_diff(a.std_map, b.std_map);
  ASSERT_EQ(map_diff(a.wide, b.wide), want);
  ASSERT_EQ(map_diff(a.tree, b.tree), want);
  ASSERT_EQ(map_diff(a.plain, b.plain), want);
  ASSERT_EQ(map_diff(b.wide, a.wide), reference_diff(b.std_map, a.std_map));
  ASSERT_EQ(a.wide == b.wide, a.std_map == b.std_map);
}

std::uint64_t pick_key(std::mt19937_64& rng, std::uint64_t key_space) {
  return key_space == 0 ? rng() : rng() % key_space;
}

// Random operations on the three maps side by side, keeping snapshots and
// branching copies that are changed independently, then checking contents,
// lookups, bounds, snapshot immutability and diffs between snapshots that
// share structure. Long runs over wide key spaces grow trees of several
// levels; the erase-heavy tail shrinks them again through every merge.
TEST(PersistentMap, RandomOperationsMatchReferenceAndStdMap) {
  for (std::uint32_t seed = 1; seed <= 48; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    // Small key spaces exercise replace and erase hits; large ones growth;
    // 0 means the whole 64-bit range.
    const std::uint64_t spaces[] = {64, 2000, 30000, 0};
    const std::uint64_t key_space = spaces[seed % 4];
    const int ops = seed % 8 < 2 ? 30000 : 3000;
    Maps<std::uint64_t> t;
    std::vector<Maps<std::uint64_t>> snaps;
    for (int op = 0; op < ops; ++op) {
      const std::uint64_t k = pick_key(rng, key_space);
      const int v = static_cast<int>(rng() % 1000);
      // After two thirds of the run, mostly erase.
      const bool shrinking = op > ops * 2 / 3;
      const auto choice = rng() % 12;
      if (choice < (shrinking ? 1u : 6u)) {
        t.set(k, v);
      } else if (choice < 9) {
        // Erase a present key most of the time.
        const bool hit = !t.std_map.empty() && rng() % 4 != 0;
        t.erase(hit ? std::next(t.std_map.begin(), static_cast<long>(rng() % t.std_map.size()))->first : k);
      } else if (choice == 9) {
        t.update(k);
      } else if (choice == 10) {
        if (rng() % 8 == 0) snaps.push_back(t);
        // A branch: a copy changed on its own, its origin left alone.
        if (rng() % 16 == 0 && !snaps.empty()) {
          Maps<std::uint64_t> branch = snaps[rng() % snaps.size()];
          for (int i = 0; i < 20; ++i) {
            branch.set(pick_key(rng, key_space), i);
            if (!branch.std_map.empty()) branch.erase(branch.std_map.begin()->first);
          }
          snaps.push_back(std::move(branch));
        }
      } else {
        expect_lookup(t.wide, t.std_map, k);
        expect_lookup(t.tree, t.std_map, k);
        expect_lookup(t.plain, t.std_map, k);
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    t.check();
    snaps.push_back(t);
    for (const auto& s : snaps) s.check();
    for (std::size_t i = 0; i + 1 < snaps.size(); ++i) {
      SCOPED_TRACE(i);
      expect_diffs(snaps[i], snaps[i + 1]);
      expect_diffs(snaps[i], snaps[(i * 7) % snaps.size()]);
      if (::testing::Test::HasFatalFailure()) return;
    }
    // Unrelated histories with the same contents: diff must find nothing.
    Map rebuilt;
    for (auto it = t.std_map.rbegin(); it != t.std_map.rend(); ++it) rebuilt.set(it->first, it->second);
    EXPECT_TRUE(map_diff(t.wide, rebuilt).empty());
    EXPECT_TRUE(t.wide == rebuilt);
  }
}

// A lookup whose key lies in the range of the leaf written last is found
// in that leaf: after every kind of change that moves entries between
// leaves, replaces the path or shares it with a copy, the keys around the
// last write (in its leaf and both neighbours) must come out as the map
// holds them, in the map and in its copies.
TEST(PersistentMap, LookupsNearTheLastWriteFindWhatTheMapHolds) {
  // Keys 0, 3, 6, ...: the gaps take inserts inside a leaf.
  constexpr std::uint64_t kKeys = 3000;
  // Each key on its own, and all of them, or every fifth, in one walk.
  auto around = [](const Map& m, const Ref& r, std::uint64_t k) {
    const std::uint64_t lo = k < 90 ? 0 : k - 90;
    for (std::uint64_t q = lo; q <= k + 90; ++q) expect_lookup(m, r, q);
    for (const std::uint64_t step : {1, 5}) {
      std::vector<std::uint64_t> keys;
      for (std::uint64_t q = lo; q <= k + 90; q += step) keys.push_back(q);
      m.find_each(std::span<const std::uint64_t>(keys), [&](std::size_t i, const int* v) {
        const auto it = r.find(keys[i]);
        EXPECT_EQ(v != nullptr, it != r.end()) << keys[i];
        if (v && it != r.end()) {
          EXPECT_EQ(*v, it->second) << keys[i];
        }
      });
    }
  };
  struct Step {
    const char* what;
    std::function<void(Map&, Ref&)> run;
  };
  const std::uint64_t at = 1500;
  const std::vector<Step> steps = {
      {"replace", [&](Map& m, Ref& r) { m.set(at, -1); r[at] = -1; }},
      {"update", [&](Map& m, Ref& r) { m.update(at, [](int& v) { v = -2; }); r[at] = -2; }},
      {"insert into a gap", [&](Map& m, Ref& r) { m.set(at + 1, -3); r[at + 1] = -3; }},
      {"inserts that split the leaf", [&](Map& m, Ref& r) {
         for (std::uint64_t k = at; k < at + 60; ++k) { m.set(k, 7); r[k] = 7; }
       }},
      {"erases that merge leaves", [&](Map& m, Ref& r) {
         for (std::uint64_t k = at - 60; k < at + 60; ++k) { m.erase(k); r.erase(k); }
         m.set(at - 61, 9); r[at - 61] = 9;
       }},
      {"a write past the leaf", [&](Map& m, Ref& r) { m.set(at + 300, -4); r[at + 300] = -4; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Map m;
    Ref r;
    for (std::uint64_t k = 0; k < kKeys * 3; k += 3) {
      m.set(k, static_cast<int>(k));
      r[k] = static_cast<int>(k);
    }
    // The write being looked near, in the map alone.
    step.run(m, r);
    around(m, r, at);
    around(m, r, at + 300);
    // A copy shares the path the write left: the copy's own writes copy it,
    // and the original still finds what it held.
    Map copy = m;
    Ref copy_r = r;
    for (std::uint64_t k = at - 30; k < at + 30; ++k) {
      copy.set(k, -5);
      copy_r[k] = -5;
    }
    copy.erase(at + 300);
    copy_r.erase(at + 300);
    around(m, r, at);
    around(copy, copy_r, at);
    around(copy, copy_r, at + 300);
    // The original written again, through the shared path.
    step.run(m, r);
    around(m, r, at);
    around(copy, copy_r, at);
    // An assigned map finds what it was given.
    copy = m;
    around(copy, r, at);
    if (::testing::Test::HasFailure()) return;
  }
}

// Ascending ids (how new layers are numbered), descending keys and blocks of
// either fill nodes through the lopsided splits; emptying the map in each
// order walks every merge and refill, in leaves and in inner nodes.
// find_each takes a short cut within the leaf of the key before; every
// kind of key run must find what find finds.
TEST(PersistentMap, FindEachFindsWhatFindFinds) {
  Map map;
  for (std::uint64_t k = 2; k <= 4000; k += 2) map.set(k, static_cast<int>(k));
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> random_keys(500);
  for (std::uint64_t& k : random_keys) k = rng() % 4100;
  std::vector<std::uint64_t> ascending, with_gaps, descending, repeated;
  for (std::uint64_t k = 2; k <= 4000; k += 2) ascending.push_back(k);
  for (std::uint64_t k = 0; k <= 4100; ++k) with_gaps.push_back(k);
  for (std::uint64_t k = 4000; k >= 2; k -= 2) descending.push_back(k);
  for (std::uint64_t k : {10, 10, 12, 11, 12, 0, 4002, 4000, 2}) repeated.push_back(k);
  const std::vector<std::vector<std::uint64_t>> runs{ascending, with_gaps, descending, repeated, random_keys, {}};
  for (const Map& m : {map, Map{}, Map{{5, 1}}}) {
    for (const std::vector<std::uint64_t>& keys : runs) {
      std::vector<const int*> found(keys.size(), nullptr);
      m.find_each(std::span<const std::uint64_t>(keys), [&](std::size_t i, const int* v) { found[i] = v; });
      for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(found[i], m.find(keys[i])) << keys[i];
    }
  }
  PersistentMap<std::string, int> names;
  for (int i = 0; i < 300; ++i) names.set(std::to_string(i * 3), i);
  std::vector<std::string> name_keys;
  for (int i = 0; i < 900; ++i) name_keys.push_back(std::to_string(i));
  std::vector<const int*> found(name_keys.size(), nullptr);
  names.find_each(std::span<const std::string>(name_keys), [&](std::size_t i, const int* v) { found[i] = v; });
  for (std::size_t i = 0; i < name_keys.size(); ++i) EXPECT_EQ(found[i], names.find(name_keys[i])) << name_keys[i];
}

TEST(PersistentMap, SequentialBuildsAndTeardowns) {
  const int n = 40000;
  for (int build = 0; build < 3; ++build) {
    for (int teardown = 0; teardown < 3; ++teardown) {
      SCOPED_TRACE(testing::Message() << "build " << build << " teardown " << teardown);
      auto key = [&](int i, int order) -> std::uint64_t {
        if (order == 0) return static_cast<std::uint64_t>(i);
        if (order == 1) return static_cast<std::uint64_t>(n - 1 - i);
        // Interleaved blocks from both ends.
        return static_cast<std::uint64_t>(i % 2 ? i / 2 : n - 1 - i / 2);
      };
      Maps<std::uint64_t> t;
      for (int i = 0; i < n; ++i) t.set(key(i, build) * 3, i);
      t.check();
      const Maps<std::uint64_t> full = t;
      for (int i = 0; i < n; ++i) {
        t.erase(key(i, teardown) * 3);
        if (i % 4999 == 0) {
          t.check();
          for (std::uint64_t k : {0ull, 1ull, 3ull * (n / 2) + 1, 3ull * n}) expect_lookup(t.wide, t.std_map, k);
          expect_diffs(full, t);
        }
        if (::testing::Test::HasFatalFailure()) return;
      }
      EXPECT_TRUE(t.wide.empty());
      EXPECT_TRUE(t.wide.begin() == t.wide.end());
      full.check();
    }
  }
}

TEST(PersistentMap, StringKeysMatchReference) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    Maps<std::string> t;
    std::vector<Maps<std::string>> snaps;
    for (int op = 0; op < 6000; ++op) {
      // Shared prefixes, as in "style/9" and "style/10"; some keys long
      // enough to leave the small-string buffer.
      std::string k = (rng() % 2 ? "style/" : "doc/") + std::to_string(rng() % 3000);
      if (rng() % 5 == 0) k += std::string(24, 'x');
      const auto choice = rng() % 10;
      if (choice < 6) {
        t.set(k, static_cast<int>(op));
      } else if (choice < 8) {
        t.erase(k);
      } else if (choice == 8) {
        if (rng() % 16 == 0) snaps.push_back(t);
      } else {
        expect_lookup(t.wide, t.std_map, k);
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    t.check();
    snaps.push_back(t);
    for (std::size_t i = 0; i + 1 < snaps.size(); ++i) expect_diffs(snaps[i], snaps[i + 1]);
  }
}

TEST(PersistentMap, DiffEdgeCases) {
  Map empty;
  Map three{{1, 10}, {2, 20}, {3, 30}};
  Map big;
  for (std::uint64_t k = 0; k < 5000; ++k) big.set(k, 0);
  struct Case {
    const char* name;
    Map before, after;
    std::vector<Change> want;
  } cases[] = {
      {"both empty", empty, empty, {}},
      {"from empty", empty, three, {{1, {}, 10}, {2, {}, 20}, {3, {}, 30}}},
      {"to empty", three, empty, {{1, 10, {}}, {2, 20, {}}, {3, 30, {}}}},
      {"same tree", three, three, {}},
      {"set to an equal value", three, three.with(2, 20), {}},
      {"changed, added, removed",
       three,
       three.with(2, 21).with(0, 5).without(3),
       {{0, {}, 5}, {2, 20, 21}, {3, 30, {}}}},
      // Changes at both ends of a tree of several levels, one that splits
      // the last leaf and one that empties the first into its neighbour.
      {"ends of a deep tree",
       big,
       big.with(9000, 1).with(4999, 2).without(0).without(1),
       {{0, 0, {}}, {1, 0, {}}, {4999, 0, 2}, {9000, {}, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(map_diff(c.before, c.after), c.want) << c.name;

  // A false return stops the walk, in the merge and in the tail alike.
  int calls = 0;
  empty.diff(three, [&](std::uint64_t, const int*, const int*) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
  calls = 0;
  big.diff(big.with(7, 1).with(8, 1).with(4000, 1), [&](std::uint64_t, const int*, const int*) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// Counts copies so that a change can be shown to copy only its path and the
// diff to visit only the changed part.
struct Counted {
  static inline int copies = 0;
  int v = 0;
  Counted(int x) : v(x) {}
  Counted(const Counted& o) : v(o.v) { ++copies; }
  Counted(Counted&& o) noexcept = default;
  Counted& operator=(const Counted& o) = default;
  bool operator==(const Counted& o) const { return v == o.v; }
};

TEST(PersistentMap, CopiesOnlyWhatIsShared) {
  PersistentMap<std::uint64_t, Counted> m;
  for (std::uint64_t k = 0; k < 100000; ++k) m.set(k, Counted(static_cast<int>(k)));
  Counted::copies = 0;
  for (std::uint64_t k = 0; k < 100000; ++k) m.set(k, Counted(1));
  EXPECT_EQ(Counted::copies, 0) << "an unshared map is changed in place";

  auto snapshot = m;
  Counted::copies = 0;
  m.set(500, Counted(2));
  // One path: the values of the one leaf on it, a few dozen at most.
  EXPECT_LE(Counted::copies, 32) << "a shared map copies one path";
  EXPECT_EQ(snapshot.find(500)->v, 1);
  EXPECT_EQ(m.find(500)->v, 2);
  Counted::copies = 0;
  m.set(501, Counted(3));
  EXPECT_EQ(Counted::copies, 0) << "the copied path is now this map's own";

  int reported = 0;
  snapshot.diff(m, [&](std::uint64_t k, const Counted* a, const Counted* b) {
    ++reported;
    EXPECT_TRUE(k == 500u || k == 501u);
    EXPECT_EQ(a->v, 1);
    EXPECT_EQ(b->v, k == 500u ? 2 : 3);
  });
  EXPECT_EQ(reported, 2);
}

// A conditional update asks the shared value first: when the answer is no,
// the map keeps sharing its whole tree; when yes, it writes as update does.
TEST(PersistentMap, UpdateIfCopiesNothingWhenItDoesNotWrite) {
  PersistentMap<std::uint64_t, Counted> m;
  for (std::uint64_t k = 0; k < 1000; ++k) m.set(k, Counted(static_cast<int>(k)));
  const auto snapshot = m;
  Counted::copies = 0;
  int asked = 0;
  const auto wants_other = [&](int want) {
    return [&asked, want](const Counted& c) {
      ++asked;
      return c.v != want;
    };
  };
  EXPECT_FALSE(m.update_if(std::uint64_t{7}, wants_other(7), [](Counted& c) { c.v = -1; }));
  EXPECT_FALSE(m.update_if(std::uint64_t{5000}, wants_other(0), [](Counted& c) { c.v = -1; }));  // absent
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_TRUE(m.shares_root_with(snapshot));
  EXPECT_TRUE(m.update_if(std::uint64_t{7}, wants_other(8), [](Counted& c) { c.v = 8; }));
  EXPECT_FALSE(m.shares_root_with(snapshot));
  EXPECT_EQ(m.find(std::uint64_t{7})->v, 8);
  EXPECT_EQ(snapshot.find(std::uint64_t{7})->v, 7);
}

// A conditional removal asks the value under the key once, wherever the
// entry sits (the tail, the shared tree, a mark or a written entry in the
// shadow), before anything changes: when the answer is no, or the key is
// absent or already marked removed, nothing is copied and the map still
// shares its tree.
TEST(PersistentMap, EraseIfAsksTheValueOnceAndCopiesNothingWhenItKeepsIt) {
  PersistentMap<std::uint64_t, Counted> m;
  for (std::uint64_t k = 0; k < 1000; ++k) m.set(k, Counted(static_cast<int>(k)));
  auto snapshot = m;
  // 500 is written in two versions, the second time into the shadow; 600
  // is marked removed there.
  EXPECT_TRUE(m.update(std::uint64_t{500}, [](Counted& c) { c.v = 5000; }));
  snapshot = m;
  EXPECT_TRUE(m.update(std::uint64_t{500}, [](Counted& c) { c.v = 5001; }));
  EXPECT_TRUE(m.erase(std::uint64_t{600}));
  snapshot = m;
  struct Step {
    std::uint64_t key;
    bool answer;
    int asked;
    bool removed;
  };
  const Step steps[] = {
      {999, false, 1, false},  // the tail
      {7, false, 1, false},    // the shared tree
      {500, false, 1, false},  // written in the shadow
      {600, true, 0, false},   // marked removed
      {5000, true, 0, false},  // absent
      {7, true, 1, true},      {500, true, 1, true}, {999, true, 1, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Counted::copies = 0;
    int asked = 0;
    int seen = -1;
    const bool removed = m.erase_if(s.key, [&](const Counted& c) {
      ++asked;
      seen = c.v;
      return s.answer;
    });
    EXPECT_EQ(removed, s.removed);
    EXPECT_EQ(asked, s.asked);
    if (asked) {
      EXPECT_EQ(seen, s.key == 500 ? 5001 : static_cast<int>(s.key));
    }
    EXPECT_EQ(m.find(s.key) == nullptr, s.removed || s.key == 600 || s.key == 5000);
    if (!s.removed) {
      EXPECT_EQ(Counted::copies, 0);
      EXPECT_TRUE(m.shares_root_with(snapshot));
    }
  }
  EXPECT_EQ(m.size(), snapshot.size() - 3);
  EXPECT_EQ(snapshot.find(std::uint64_t{500})->v, 5001);
  EXPECT_NE(snapshot.find(std::uint64_t{7}), nullptr);
}

// Erase edits in place only when the whole path is this map's own: after a
// snapshot, the root is copied by the first erase and is then owned while
// the leaves elsewhere are still shared, so the next erase must copy again.
TEST(PersistentMap, EraseCopiesOnlyWhatIsShared) {
  PersistentMap<std::uint64_t, Counted> m;
  for (std::uint64_t k = 0; k < 100000; ++k) m.set(k, Counted(static_cast<int>(k)));
  Counted::copies = 0;
  for (std::uint64_t k = 0; k < 100000; k += 7) EXPECT_TRUE(m.erase(k));
  EXPECT_EQ(Counted::copies, 0) << "an unshared map erases in place";

  const auto snapshot = m;
  struct Step {
    std::uint64_t key;
    int max_copies;
  };
  // While the tree is shared, a removal is marked in the shadow beside it
  // with a copy of the removed entry instead of a copy of the path down to
  // its leaf (up to 32 entries, one leaf's): one value each, in a near leaf
  // or a far one; a miss copies nothing.
  const Step steps[] = {{500, 1}, {501, 1}, {90001, 1}, {90002, 1}, {7, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Counted::copies = 0;
    EXPECT_EQ(m.erase(s.key), s.key != 7);
    EXPECT_LE(Counted::copies, s.max_copies);
  }
  // A snapshot of the changed map shares everything; erasing from either
  // side leaves the other as it was.
  auto later = m;
  EXPECT_TRUE(later.erase(502));
  EXPECT_TRUE(m.erase(503));
  EXPECT_NE(m.find(502), nullptr);
  EXPECT_NE(later.find(503), nullptr);
  std::vector<std::uint64_t> removed;
  snapshot.diff(m, [&](std::uint64_t k, const Counted* a, const Counted* b) {
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    removed.push_back(k);
  });
  EXPECT_EQ(removed, (std::vector<std::uint64_t>{500, 501, 503, 90001, 90002}));
  EXPECT_EQ(snapshot.size(), m.size() + 5);
  EXPECT_EQ(snapshot.find(500)->v, 500);
}

// Every stored value is destroyed exactly once, whatever mix of sharing,
// splits and merges held it.
struct Live {
  static inline int count = 0;
  int v;
  Live(int x) : v(x) { ++count; }
  Live(const Live& o) : v(o.v) { ++count; }
  Live(Live&& o) noexcept : v(o.v) { ++count; }
  Live& operator=(const Live&) = default;
  Live& operator=(Live&&) noexcept = default;
  ~Live() { --count; }
};

TEST(PersistentMap, ValuesAreDestroyedOnce) {
  Live::count = 0;
  {
    std::mt19937_64 rng(7);
    PersistentMap<std::uint64_t, Live> m;
    std::vector<PersistentMap<std::uint64_t, Live>> snaps;
    for (int op = 0; op < 20000; ++op) {
      const std::uint64_t k = rng() % 5000;
      if (rng() % 3 == 0) {
        m.erase(k);
      } else {
        m.set(k, Live(op));
      }
      if (op % 1000 == 0) snaps.push_back(m);
      if (op % 3000 == 0 && !snaps.empty()) snaps.erase(snaps.begin());
    }
    EXPECT_GE(Live::count, static_cast<int>(m.size()));
  }
  EXPECT_EQ(Live::count, 0);
}

// A map of handles to shared records asks for the records ahead of the
// loops that copy or drop many of them (see Cow::prefetch_count). Those
// loops must still release each record exactly once, whether the map, a
// snapshot of it or a handle outside held it last, at every leaf size.
struct LiveRecord {
  // Atomic: some tests drop versions on other threads.
  static inline std::atomic<int> count{0};
  int v = 0;
  explicit LiveRecord(int x) : v(x) { ++count; }
  LiveRecord(const LiveRecord& o) : v(o.v) { ++count; }
  LiveRecord& operator=(const LiveRecord&) = default;
  ~LiveRecord() { --count; }
  // What a record asks for beyond itself; this one holds nothing more.
  void prefetch_parts() const {}
};

TEST(PersistentMap, HandlesToSharedRecordsAreReleasedOnce) {
  using Handles = PersistentMap<std::uint64_t, Cow<LiveRecord>>;
  for (const int n : {1, 15, 16, 17, 300, 5000}) {
    SCOPED_TRACE(n);
    LiveRecord::count = 0;
    std::vector<Cow<LiveRecord>> outside;
    {
      Handles m;
      for (int i = 0; i < n; ++i) {
        Cow<LiveRecord> r = Cow<LiveRecord>::make(i);
        if (i % 3 == 0) outside.push_back(r);
        m.set(static_cast<std::uint64_t>(i), std::move(r));
      }
      const Handles snapshot = m;
      // Every other record written: copied once, since the snapshot holds it.
      for (int i = 0; i < n; i += 2) {
        const bool found =
            m.update(static_cast<std::uint64_t>(i), [](Cow<LiveRecord>& r) { r.make_mut().v += 1000; });
        ASSERT_TRUE(found);
      }
      for (int i = 0; i < n; ++i) {
        const int expect = i % 2 == 0 ? i + 1000 : i;
        ASSERT_EQ(m.find(static_cast<std::uint64_t>(i))->get().v, expect);
        ASSERT_EQ(snapshot.find(static_cast<std::uint64_t>(i))->get().v, i);
      }
      EXPECT_EQ(LiveRecord::count.load(), n + (n + 1) / 2);
    }
    EXPECT_EQ(LiveRecord::count.load(), static_cast<int>(outside.size()));
    for (const Cow<LiveRecord>& r : outside) EXPECT_EQ(r.shared().use_count(), 1);
    outside.clear();
    EXPECT_EQ(LiveRecord::count.load(), 0);
  }
}

TEST(PersistentMap, MovedFromMapIsEmptyAndUsable) {
  Map a{{1, 1}, {2, 2}};
  Map b = std::move(a);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.begin() == a.end());
  a.set(3, 3);
  Map c;
  c = std::move(a);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_TRUE(a.empty());
  Map& self = c;
  c = self;
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(*c.find(3), 3);
  // Copy assignment drops the old tree and shares the new one.
  c = b;
  EXPECT_TRUE(c.shares_root_with(b));
  EXPECT_EQ(c.size(), 2u);
  c.set(4, 4);
  EXPECT_EQ(b.size(), 2u);
}

TEST(PersistentMap, StringKeysAndOrder) {
  PersistentMap<std::string, std::shared_ptr<const int>> m;
  for (const char* k : {"style/9", "doc/a", "image/", "doc/", "style/10"}) m.set(k, std::make_shared<const int>(1));
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"doc/", "doc/a", "image/", "style/10", "style/9"}));
  EXPECT_EQ(m.lower_bound(std::string("e"))->first, "image/");
  EXPECT_TRUE(m.lower_bound(std::string("z")) == m.end());
  // A key passed by reference is copied, not taken.
  std::string key = "kept";
  m.set(key, nullptr);
  EXPECT_EQ(key, "kept");
}

// Entry tables for the bulk operations: ascending runs of several sizes
// around a leaf's and a level's fill, and tables that break the order.
std::vector<std::pair<std::uint64_t, int>> entry_table(std::mt19937_64& rng, std::size_t n, int order) {
  std::vector<std::pair<std::uint64_t, int>> t;
  std::uint64_t k = rng() % 5;
  for (std::size_t i = 0; i < n; ++i) {
    k += 1 + rng() % 3;
    t.emplace_back(k, static_cast<int>(rng() % 1000));
  }
  if (n == 0) return t;
  switch (order) {
    case 0: break;                                                                  // ascending
    case 1: t.push_back({t[n / 2].first, -1}); break;                               // a key again at the end
    case 2: t.insert(t.begin() + static_cast<long>(n / 2), t[n / 3]); break;        // a repeat inside
    case 3: std::reverse(t.begin() + static_cast<long>(n * 3 / 4), t.end()); break;  // a descending tail
    default: std::shuffle(t.begin(), t.end(), rng); break;                          // any order
  }
  return t;
}

// A map built in one pass is the map the same entries set one by one make,
// whatever their order, and it goes on behaving as one: growth, erases down
// to nothing through every merge, snapshots and diffs.
TEST(PersistentMap, FromSortedMatchesSettingEachEntry) {
  std::mt19937_64 rng(11);
  for (std::size_t n : {0u, 1u, 2u, 31u, 32u, 33u, 64u, 65u, 513u, 600u, 20000u}) {
    for (int order = 0; order < 5; ++order) {
      SCOPED_TRACE(testing::Message() << "n " << n << " order " << order);
      const auto table = entry_table(rng, n, order);
      Maps<std::uint64_t> t;
      t.wide = Map::from_sorted(table);
      t.tree = TreeMap::from_sorted(table);
      t.plain = RefMap::from_sorted(table);
      for (const auto& [k, v] : table) t.std_map[k] = v;
      t.check();
      for (std::uint64_t k : {0ull, 3ull, table.empty() ? 7ull : table.back().first + 1}) {
        expect_lookup(t.wide, t.std_map, k);
      }
      const Maps<std::uint64_t> built = t;
      for (int i = 0; i < 200; ++i) t.set(rng() % (3 * n + 10), i);
      expect_diffs(built, t);
      std::vector<std::uint64_t> keys;
      for (const auto& [k, v] : t.std_map) keys.push_back(k);
      std::shuffle(keys.begin(), keys.end(), rng);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        t.erase(keys[i]);
        if (i % 997 == 0) t.check();
        if (::testing::Test::HasFatalFailure()) return;
      }
      EXPECT_TRUE(t.wide.empty());
      built.check();
    }
  }
  // Moved from when passed as an rvalue; a lvalue table is left as it was.
  std::vector<std::pair<std::uint64_t, std::string>> names;
  for (std::uint64_t k = 0; k < 300; ++k) names.emplace_back(k, std::string(30, static_cast<char>('a' + k % 26)));
  const auto kept = PersistentMap<std::uint64_t, std::string>::from_sorted(names);
  EXPECT_EQ(names[5].second, std::string(30, 'f'));
  const auto moved = PersistentMap<std::uint64_t, std::string>::from_sorted(std::move(names));
  EXPECT_TRUE(names[5].second.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(kept == moved);
  EXPECT_EQ(*moved.find(std::uint64_t{5}), std::string(30, 'f'));
}

// A batch of writes is the same writes one by one, in any order, on a map
// that snapshots share; the snapshots keep what they had, and a run of
// ascending keys copies each shared leaf once.
TEST(PersistentMap, SetEachMatchesSettingEachEntry) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Maps<std::uint64_t> t;
    for (std::size_t i = 0, n = rng() % 3000; i < n; ++i) t.set(rng() % 6000, static_cast<int>(i));
    const Maps<std::uint64_t> snapshot = t;
    for (int batch = 0; batch < 3; ++batch) {
      const auto table = entry_table(rng, rng() % 800, static_cast<int>(rng() % 5));
      std::size_t added = 0;
      for (const auto& [k, v] : table) added += t.std_map.insert_or_assign(k, v).second;
      EXPECT_EQ(t.wide.set_each(table), added);
      EXPECT_EQ(t.tree.set_each(table), added);
      EXPECT_EQ(t.plain.set_each(table), added);
      t.check();
      if (::testing::Test::HasFatalFailure()) return;
    }
    snapshot.check();
    expect_diffs(snapshot, t);
  }

  PersistentMap<std::uint64_t, Counted> m;
  for (std::uint64_t k = 0; k < 100000; k += 2) m.set(k, Counted(0));
  const auto snapshot = m;
  std::vector<std::pair<std::uint64_t, Counted>> batch;
  for (std::uint64_t k = 50000; k < 50200; ++k) batch.emplace_back(k, Counted(1));
  // No more copies than the same writes one at a time, which copy each
  // shared node once and then find it owned.
  auto one_by_one = snapshot;
  Counted::copies = 0;
  for (const auto& [k, v] : batch) one_by_one.set(k, v);
  const int copies_one_by_one = Counted::copies;
  Counted::copies = 0;
  EXPECT_EQ(m.set_each(batch), 100u);
  EXPECT_LE(Counted::copies, copies_one_by_one);
  EXPECT_TRUE(m == one_by_one);
  EXPECT_EQ(m.size(), snapshot.size() + 100);
  EXPECT_EQ(snapshot.find(50001), nullptr);
  EXPECT_EQ(m.find(50001)->v, 1);
  EXPECT_EQ(snapshot.find(50000)->v, 0);
}

// Changes under snapshots taken at different times: the first shared node
// on a path may be the root, an inner node under an owned root, or a leaf,
// and everything on the path below it is copied. Values and nodes are each
// freed once (the sanitizers check the nodes), and every snapshot keeps
// its contents.
TEST(PersistentMap, PathsCopiedBelowTheFirstSharedNode) {
  Live::count = 0;
  {
    std::mt19937_64 rng(3);
    PersistentMap<std::uint64_t, Live> m;
    std::vector<std::pair<PersistentMap<std::uint64_t, Live>, std::map<std::uint64_t, int>>> snaps;
    std::map<std::uint64_t, int> want;
    for (int op = 0; op < 40000; ++op) {
      const std::uint64_t k = rng() % 20000;
      const auto choice = rng() % 16;
      if (choice < 9) {
        m.set(k, Live(op));
        want.insert_or_assign(k, op);
      } else if (choice < 14) {
        EXPECT_EQ(m.erase(k), want.erase(k) == 1);
      } else if (choice == 14) {
        EXPECT_EQ(m.update(k, [](Live& v) { v.v = -v.v; }), want.contains(k));
        if (auto it = want.find(k); it != want.end()) it->second = -it->second;
      } else if (rng() % 64 == 0) {
        snaps.emplace_back(m, want);
        if (snaps.size() > 6) snaps.erase(snaps.begin() + static_cast<long>(rng() % snaps.size()));
      }
    }
    snaps.emplace_back(m, want);
    for (const auto& [map, contents] : snaps) {
      std::vector<std::pair<std::uint64_t, int>> got;
      for (const auto& [k, v] : map) got.emplace_back(k, v.v);
      EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, int>>(contents.begin(), contents.end())));
    }
  }
  EXPECT_EQ(Live::count, 0);
}

// A write remembers its path, and the next write into the same leaf goes
// there without a walk from the root while the path is still the map's
// alone. Each case leaves another holder of some of the map's nodes after
// a first write has set up that path: a copy of the whole map, copies that
// then wrote the same leaf, a neighbouring leaf under the same parent (so
// the path's inner node is no longer shared but the leaf is) or a far leaf,
// a copy that erased beside it, a map assigned or swapped over it, and the
// map moved away and back. Writes in key order after that must change the
// map alone.
TEST(PersistentMap, WritesAfterACopyNeverReachIt) {
  struct Case {
    const char* name;
    // Makes the other holder from the map, which has just written key w.
    std::function<Map(Map& m, std::uint64_t w)> hold;
  };
  const Case cases[] = {
      {"copy", [](Map& m, std::uint64_t) { return m; }},
      {"copy wrote the same leaf",
       [](Map& m, std::uint64_t w) {
         Map c = m;
         c.set(w + 1, -5);
         return c;
       }},
      {"copy wrote a neighbouring leaf",
       [](Map& m, std::uint64_t w) {
         Map c = m;
         c.set(w + 90, -5);
         c.update(w - 70, [](int& x) { x = -6; });
         return c;
       }},
      {"copy wrote a far leaf",
       [](Map& m, std::uint64_t) {
         Map c = m;
         c.set(std::uint64_t{1}, -5);
         return c;
       }},
      {"copy erased beside it",
       [](Map& m, std::uint64_t w) {
         Map c = m;
         for (std::uint64_t k = w + 32; k < w + 96; ++k) c.erase(k);
         return c;
       }},
      {"copy assigned over another map",
       [](Map& m, std::uint64_t) {
         Map c{{3, 3}};
         c.set(std::uint64_t{4}, 4);
         c = m;
         return c;
       }},
      {"swapped with a copy",
       [](Map& m, std::uint64_t) {
         Map c = m;
         std::swap(m, c);
         return c;
       }},
      {"moved away and back",
       [](Map& m, std::uint64_t) {
         Map kept = m;
         Map away = std::move(m);
         m = std::move(away);
         return kept;
       }},
  };
  for (const Case& c : cases) {
    for (const std::uint64_t w : {std::uint64_t{40}, std::uint64_t{2500}, std::uint64_t{4990}}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << w);
      Map m;
      for (std::uint64_t k = 0; k < 5000; ++k) m.set(k, static_cast<int>(k));
      const Map shared = m;
      m.set(w, -1);
      Map other = c.hold(m, w);
      Ref other_want(other.begin(), other.end());
      Ref want(m.begin(), m.end());
      // Writes in key order through the leaf of the first and past it.
      for (std::uint64_t k = w; k < w + 80; ++k) {
        if (k % 3 == 0) {
          m.set(k, -2);
          want[k] = -2;
        } else if (k % 3 == 1) {
          EXPECT_EQ(m.update(k, [](int& x) { x = -3; }), want.contains(k));
          if (auto it = want.find(k); it != want.end()) it->second = -3;
        } else {
          const bool present = want.contains(k);
          EXPECT_EQ(m.update_if(k, [](const int&) { return true; }, [](int& x) { x = -4; }), present);
          if (present) want[k] = -4;
        }
      }
      m.set_each(std::vector<std::pair<std::uint64_t, int>>{{w + 1, -7}, {w + 2, -7}, {w + 200, -7}});
      want[w + 1] = want[w + 2] = want[w + 200] = -7;
      expect_same(m, want);
      expect_same(other, other_want);
      EXPECT_EQ(shared.size(), 5000u);
      EXPECT_EQ(*shared.find(w), static_cast<int>(w));
      if (::testing::Test::HasFatalFailure()) return;
      // The other holder writes on its side in turn; the map keeps its own.
      for (std::uint64_t k = w; k < w + 40; ++k) other.set(k, -9);
      expect_same(m, want);
    }
  }
}

// Random runs of writes in ascending key order (set, update, update_if
// asked yes and no, set_each) mixed with writes out of order, erases,
// snapshots kept and dropped, copies written near the last write (which
// share the subtrees around its path), and the map assigned, moved and
// swapped: the map follows the reference map and std::map, and every
// snapshot keeps what it had.
TEST(PersistentMap, WritesInKeyOrderAmongSnapshotsMatchReference) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    const std::uint64_t key_space = seed % 2 ? 3000 : 40000;
    Maps<std::uint64_t> t;
    std::vector<Maps<std::uint64_t>> snaps;
    std::uint64_t last = 0;
    const auto near_last = [&] { return last + rng() % 200 - std::min<std::uint64_t>(last, 100); };
    for (int op = 0; op < 3000; ++op) {
      const auto choice = rng() % 20;
      if (choice < 8) {
        std::uint64_t k = rng() % 2 ? near_last() : rng() % key_space;
        const std::uint64_t step = 1 + rng() % 3;
        for (std::uint64_t n = 1 + rng() % 48; n > 0; --n, k += step) {
          switch (rng() % 4) {
            case 0: t.set(k, static_cast<int>(rng() % 1000)); break;
            case 1: t.update(k); break;
            default: t.update_if_even(k); break;
          }
          if (::testing::Test::HasFatalFailure()) return;
        }
        last = k;
      } else if (choice < 10) {
        t.set(rng() % key_space, static_cast<int>(rng() % 1000));
      } else if (choice < 12) {
        t.erase(rng() % 2 ? near_last() : rng() % key_space);
      } else if (choice < 14) {
        snaps.push_back(t);
        if (snaps.size() > 8) snaps.erase(snaps.begin() + static_cast<long>(rng() % snaps.size()));
      } else if (choice == 14 && !snaps.empty()) {
        snaps.erase(snaps.begin() + static_cast<long>(rng() % snaps.size()));
      } else if (choice == 15) {
        // A copy written around the map's last write, kept as a snapshot.
        Maps<std::uint64_t> branch = t;
        for (int i = 0; i < 12; ++i) {
          branch.set(near_last(), -i);
          branch.update(near_last());
          if (i % 4 == 0) branch.erase(near_last());
        }
        snaps.push_back(std::move(branch));
      } else if (choice == 16) {
        std::vector<std::pair<std::uint64_t, int>> batch;
        for (std::uint64_t k = near_last(), n = rng() % 64; n > 0; --n, k += 1 + rng() % 2)
          batch.emplace_back(k, static_cast<int>(rng() % 1000));
        std::size_t added = 0;
        for (const auto& [k, v] : batch) added += t.std_map.insert_or_assign(k, v).second;
        ASSERT_EQ(t.wide.set_each(batch), added);
        ASSERT_EQ(t.tree.set_each(batch), added);
        ASSERT_EQ(t.plain.set_each(batch), added);
      } else if (choice == 17 && !snaps.empty()) {
        auto& s = snaps[rng() % snaps.size()];
        if (rng() % 2) {
          t = s;
        } else {
          std::swap(t, s);
        }
      } else if (choice == 18) {
        Maps<std::uint64_t> away = std::move(t);
        t = std::move(away);
        if (rng() % 8 == 0) {
          t.wide.clear();
          t.tree.clear();
          t.plain.clear();
          t.std_map.clear();
        }
      } else {
        const std::uint64_t k = near_last();
        expect_lookup(t.wide, t.std_map, k);
      }
      if (::testing::Test::HasFatalFailure()) return;
      if (op % 100 == 0) t.check();
      if (op % 600 == 0) {
        for (const auto& s : snaps) s.check();
      }
    }
    t.check();
    for (const auto& s : snaps) {
      s.check();
      expect_diffs(s, t);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// How a document's layers are numbered: new keys above all others, each
// added to a copy of the map before (a snapshot per edit), with writes and
// erases among the latest keys (those in the tail) and older ones, keys
// put back into gaps just below the tail, runs of appends through set_each
// and maps built from sorted entries. The map with its tail follows the
// tree alone, the reference map and std::map, lookups and bounds around
// the tail's first key included, and the diff of any two snapshots is the
// same on all of them.
TEST(PersistentMap, AppendsAmongSnapshotsMatchTheTreeAlone) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    Maps<std::uint64_t> t;
    std::vector<Maps<std::uint64_t>> snaps;
    std::uint64_t next = 1;
    const auto recent = [&] { return next - 1 - rng() % std::min<std::uint64_t>(next, 80); };
    const int ops = seed % 4 == 0 ? 5000 : 1500;
    if (seed % 3 == 0) {
      std::vector<std::pair<std::uint64_t, int>> table;
      for (std::size_t n = rng() % 400; n > 0; --n, next += 1 + rng() % 2) table.emplace_back(next, 0);
      t.wide = Map::from_sorted(table);
      t.tree = TreeMap::from_sorted(table);
      t.plain = RefMap::from_sorted(table);
      t.std_map = std::map<std::uint64_t, int>(table.begin(), table.end());
    }
    for (int op = 0; op < ops; ++op) {
      if (rng() % 4 == 0) {
        snaps.push_back(t);
        if (snaps.size() > 12) snaps.erase(snaps.begin() + static_cast<long>(rng() % snaps.size()));
      }
      const auto choice = rng() % 24;
      if (choice < 12) {
        t.set(next, static_cast<int>(op));
        next += 1 + rng() % 2;
      } else if (choice < 14) {
        t.erase(recent());
      } else if (choice == 14) {
        t.erase(rng() % next);
      } else if (choice < 17) {
        t.update_if_even(recent());
      } else if (choice == 17) {
        // A layer far down the map written, or a frame near its start that
        // takes child after child (written again in version after version).
        t.update(rng() % 2 ? rng() % next : rng() % 4);
      } else if (choice == 18) {
        // A gap left by an erase among the latest keys filled again.
        t.set(recent(), -1);
      } else if (choice == 19) {
        std::vector<std::pair<std::uint64_t, int>> batch;
        for (std::uint64_t k = recent(), n = rng() % 70; n > 0; --n, k += 1 + rng() % 2) {
          batch.emplace_back(k, static_cast<int>(n));
          next = std::max(next, k + 1);
        }
        std::size_t added = 0;
        for (const auto& [k, v] : batch) added += t.std_map.insert_or_assign(k, v).second;
        ASSERT_EQ(t.wide.set_each(batch), added);
        ASSERT_EQ(t.tree.set_each(batch), added);
        ASSERT_EQ(t.plain.set_each(batch), added);
      } else if (choice == 20 && !snaps.empty()) {
        t = snaps[rng() % snaps.size()];
        next = t.std_map.empty() ? next : std::max(next, t.std_map.rbegin()->first + 1);
      } else {
        for (const std::uint64_t k : {recent(), recent() + 1, next, rng() % next}) {
          expect_lookup(t.wide, t.std_map, k);
          expect_lookup(t.tree, t.std_map, k);
        }
      }
      if (::testing::Test::HasFatalFailure()) return;
      if (op % 50 == 0) t.check();
    }
    t.check();
    std::vector<std::uint64_t> keys;
    for (std::uint64_t k = 0; k <= next; ++k) keys.push_back(k);
    std::vector<const int*> found(keys.size());
    t.wide.find_each(std::span<const std::uint64_t>(keys), [&](std::size_t i, const int* v) { found[i] = v; });
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(found[i], t.wide.find(keys[i])) << keys[i];
    snaps.push_back(t);
    for (std::size_t i = 0; i + 1 < snaps.size(); ++i) {
      SCOPED_TRACE(i);
      snaps[i].check();
      expect_diffs(snaps[i], snaps[i + 1]);
      expect_diffs(snaps[i], snaps[(i * 5) % snaps.size()]);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// An append to a shared map copies the tail's entries and nothing of the
// tree; when the tail is full it goes into the tree as it is, shared with
// the snapshot, and the append copies no entry at all. A leaf holds 32 of
// these entries, and 100,000 keys set in order leave a full tail.
TEST(PersistentMap, AppendsToASharedMapCopyOnlyTheTail) {
  PersistentMap<std::uint64_t, Counted> m;
  for (std::uint64_t k = 0; k < 100000; ++k) m.set(k, Counted(0));
  for (std::uint64_t j = 0; j < 96; ++j) {
    SCOPED_TRACE(j);
    const auto snapshot = m;
    Counted::copies = 0;
    EXPECT_TRUE(m.set(100000 + j, Counted(1)));
    EXPECT_EQ(Counted::copies, static_cast<int>(j % 32));
    EXPECT_EQ(snapshot.find(100000 + j), nullptr);
    int reported = 0;
    snapshot.diff(m, [&](std::uint64_t k, const Counted* a, const Counted* b) {
      ++reported;
      EXPECT_EQ(k, 100000 + j);
      EXPECT_EQ(a, nullptr);
      EXPECT_NE(b, nullptr);
    });
    EXPECT_EQ(reported, 1);
  }
  EXPECT_EQ(m.size(), 100096u);
  std::uint64_t expect = 0;
  for (const auto& [k, v] : m) EXPECT_EQ(k, expect++);
  EXPECT_EQ(expect, 100096u);
}

// A record of the tree written in version after version (a frame taking
// child after child) goes to the shadow from its second version on, and
// from then on only the shadow's entries are copied, not a path through
// the tree; a record written in one version only (a move of layer after
// layer) copies its path, as it would without the shadow. The snapshots
// keep their values and the diff finds each write. Records written in two
// versions each fill the shadow, which goes into the tree, and the maps
// stay equal to the tree alone.
TEST(PersistentMap, WritesOfTheSameEntriesInEachVersionCopyOnlyTheShadow) {
  PersistentMap<std::uint64_t, Counted> m;
  PersistentTreeMap<std::uint64_t, Counted> tree;
  std::map<std::uint64_t, int> values;
  for (std::uint64_t k = 0; k < 100000; ++k) {
    m.set(k, Counted(0));
    tree.set(k, Counted(0));
    values[k] = 0;
  }
  constexpr int kLeafEntries = 32;
  // The keys a diff reports and their values after (0 for none).
  const auto changes = [](const auto& a, const auto& b) {
    std::vector<std::pair<std::uint64_t, int>> out;
    a.diff(b, [&](std::uint64_t k, const Counted*, const Counted* after) {
      out.emplace_back(k, after ? after->v : 0);
    });
    return out;
  };
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(version);
    const auto snapshot = m;
    const auto tree_snapshot = tree;
    const auto before = values;
    const auto v = static_cast<std::uint64_t>(version);
    // Two records each version; one written once; from the tenth version
    // one more, each written in two versions in a row, which fills the
    // shadow and sends it into the tree.
    const std::uint64_t keys[] = {1, 50000, version >= 10 ? 1000 + v / 2 : 1, 60000 + v};
    Counted::copies = 0;
    for (std::uint64_t k : keys) EXPECT_TRUE(m.update(k, [&](Counted& c) { c.v = version; }));
    if (version >= 3 && version < 10) {
      EXPECT_EQ(Counted::copies, 2 + kLeafEntries) << "the shadow's two entries and one leaf";
    }
    for (std::uint64_t k : keys) {
      EXPECT_TRUE(tree.update(k, [&](Counted& c) { c.v = version; }));
      values[k] = version;
    }
    std::vector<std::uint64_t> reported;
    snapshot.diff(m, [&](std::uint64_t k, const Counted* a, const Counted* b) {
      reported.push_back(k);
      EXPECT_EQ(a->v, before.at(k));
      EXPECT_EQ(b->v, version);
    });
    EXPECT_EQ(reported.size(), version >= 10 ? 4u : 3u);
    EXPECT_EQ(snapshot.find(std::uint64_t{1})->v, version - 1);
    EXPECT_EQ(m.find(std::uint64_t{50000})->v, version);
    EXPECT_TRUE(tree_snapshot.find(std::uint64_t{1})->v == snapshot.find(std::uint64_t{1})->v);
  }
  EXPECT_EQ(m.lower_bound(std::uint64_t{50000})->second.v, 40);
  EXPECT_EQ(m.upper_bound(std::uint64_t{0})->second.v, 40);
  // Versions that write only 1 and 50000, which then both stand in the
  // shadow: a write copies only its entries, and the trees are the same,
  // so the diff finds the two writes in the shadows alone.
  for (int version = 41; version <= 44; ++version) {
    SCOPED_TRACE(version);
    const auto snapshot = m;
    Counted::copies = 0;
    for (std::uint64_t k : {1, 50000}) EXPECT_TRUE(m.update(k, [&](Counted& c) { c.v = version; }));
    if (version == 44) {
      EXPECT_GE(Counted::copies, 2);
      EXPECT_LE(Counted::copies, 8);
      EXPECT_EQ(changes(snapshot, m), (std::vector<std::pair<std::uint64_t, int>>{{1, 44}, {50000, 44}}));
    }
    for (std::uint64_t k : {1, 50000}) {
      EXPECT_TRUE(tree.update(k, [&](Counted& c) { c.v = version; }));
      values[k] = version;
    }
  }
  // A write that its question turns down copies nothing.
  Counted::copies = 0;
  EXPECT_FALSE(m.update_if(
      std::uint64_t{1}, [](const Counted& c) { return c.v != 44; }, [](Counted& c) { c.v = 0; }));
  EXPECT_EQ(Counted::copies, 0);
  // Batches, sets and erases over keys that the shadow holds and keys it
  // does not, on a shared map.
  const auto snapshot = m;
  const auto tree_snapshot = tree;
  const std::vector<std::pair<std::uint64_t, Counted>> batch = {
      {1, Counted(-1)}, {2, Counted(-2)}, {50000, Counted(-3)}, {50001, Counted(-4)}, {60040, Counted(-5)}};
  m.set_each(batch);
  tree.set_each(batch);
  for (const auto& [k, c] : batch) {
    values[k] = c.v;
    EXPECT_EQ(m.find(k)->v, c.v) << k;
  }
  EXPECT_FALSE(m.set(std::uint64_t{1}, Counted(-6)));
  EXPECT_FALSE(tree.set(std::uint64_t{1}, Counted(-6)));
  values[1] = -6;
  EXPECT_TRUE(m.erase(std::uint64_t{50000}));
  EXPECT_TRUE(tree.erase(std::uint64_t{50000}));
  values.erase(50000);
  EXPECT_EQ(m.find(std::uint64_t{50000}), nullptr);
  const std::vector<std::uint64_t> probes = {0, 1, 2, 1005, 49999, 50000, 50001, 60040};
  m.find_each(std::span<const std::uint64_t>(probes), [&](std::size_t i, const Counted* c) {
    const auto want = values.find(probes[i]);
    ASSERT_EQ(c != nullptr, want != values.end()) << probes[i];
    if (c) {
      EXPECT_EQ(c->v, want->second) << probes[i];
    }
  });
  EXPECT_EQ(changes(snapshot, m), changes(tree_snapshot, tree));
  EXPECT_EQ(changes(m, snapshot), changes(tree, tree_snapshot));
  auto it = tree.begin();
  for (const auto& [k, v] : m) {
    ASSERT_EQ(k, it->first);
    ASSERT_EQ(v.v, it->second.v) << k;
    ASSERT_EQ(v.v, values.at(k)) << k;
    ++it;
  }
  EXPECT_TRUE(it == tree.end());
}

// A record written in every version while its siblings are removed one a
// version, as a page is while its layers go one by one: the removals are
// marked in the shadow beside its entry and go into the tree when the
// shadow is full, and its entry stays in the shadow through each such
// fold, so that neither the fold nor the write in the version after it
// copies its path (a leaf of 32 entries). Written values that fill more
// than half of the shadow go into the tree with the marks. Each version
// kept reads as it was made.
TEST(PersistentMap, ARecordWrittenInEveryVersionStaysInTheShadowWhileItsSiblingsGo) {
  constexpr int kLeafEntries = 32;
  struct Case {
    const char* what;
    // Keys written in every version beside the removal.
    std::vector<std::uint64_t> written;
    // Whether their writes copy a leaf in some version from the third on.
    bool copies_a_leaf;
  };
  const Case cases[] = {
      {"the parent alone", {1}, false},
      {"two records", {1, 90000}, false},
      {"five records, more than half of the shadow", {1, 20000, 40000, 60000, 90000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PersistentMap<std::uint64_t, Counted> m;
    std::map<std::uint64_t, int> values;
    for (std::uint64_t k = 0; k < 100000; ++k) {
      m.set(k, Counted(0));
      values[k] = 0;
    }
    std::vector<std::pair<PersistentMap<std::uint64_t, Counted>, std::map<std::uint64_t, int>>> kept;
    int most_copied = 0;
    for (int version = 1; version <= 40; ++version) {
      SCOPED_TRACE(version);
      const auto snapshot = m;
      const auto before = values;
      Counted::copies = 0;
      for (std::uint64_t k : c.written) EXPECT_TRUE(m.update(k, [&](Counted& r) { r.v = version; }));
      if (version >= 3) most_copied = std::max(most_copied, Counted::copies);
      for (std::uint64_t k : c.written) values[k] = version;
      // The sibling in the middle, then the one after it, and so on.
      const std::uint64_t gone = 50000 + static_cast<std::uint64_t>(version);
      EXPECT_TRUE(m.erase(gone));
      values.erase(gone);
      std::vector<std::uint64_t> reported;
      snapshot.diff(m, [&](std::uint64_t k, const Counted* a, const Counted* b) {
        reported.push_back(k);
        EXPECT_EQ(a->v, before.at(k)) << k;
        if (k == gone) {
          EXPECT_EQ(b, nullptr);
        } else {
          ASSERT_NE(b, nullptr) << k;
          EXPECT_EQ(b->v, version) << k;
        }
      });
      std::vector<std::uint64_t> expected = c.written;
      expected.push_back(gone);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(reported, expected);
      if (version % 10 == 0) kept.emplace_back(m, values);
    }
    if (c.copies_a_leaf) {
      EXPECT_GE(most_copied, kLeafEntries) << "the written values go into the tree with the marks";
    } else {
      EXPECT_LT(most_copied, kLeafEntries) << "the written entries are copied in the shadow alone";
    }
    kept.emplace_back(m, values);
    for (const auto& [map, want] : kept) {
      ASSERT_EQ(map.size(), want.size());
      auto it = want.begin();
      for (const auto& [k, v] : map) {
        ASSERT_EQ(k, it->first);
        ASSERT_EQ(v.v, it->second) << k;
        ++it;
      }
      EXPECT_EQ(map.find(std::uint64_t{50005}), nullptr);
      EXPECT_EQ(map.find(std::uint64_t{1})->v, want.at(1));
    }
  }
}

// Removals from a map whose tree a snapshot shares are marked beside the
// tree (with the shadow's written entries) until the marks fill their node
// and go into the tree together; a removed key that is set again comes
// back. Through every mix of marks, writes over marked keys, batches and
// flushes, each reader (lookups one by one and in runs, both bounds and
// walking on from them, iteration, for_each, the size and the diff between
// snapshots) must see each map and each snapshot kept between the edits as
// std::map holds it, and as the plain tree and the reference map do.
TEST(PersistentMap, RemovalsFromASharedMapReadAsThePlainMapDoes) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    // One leaf's worth (the tail alone), a few leaves, several levels.
    const std::uint64_t sizes[] = {20, 300, 5000};
    const std::uint64_t n = sizes[seed % 3];
    Maps<std::uint64_t> t;
    for (std::uint64_t k = 0; k < n; ++k) t.set(2 * k, static_cast<int>(k));
    // The keys last removed, which later writes bring back.
    std::vector<std::uint64_t> removed;
    // The last few versions, each still held while the next is edited.
    std::vector<Maps<std::uint64_t>> snaps;
    const auto some_key = [&] {
      if (!removed.empty() && rng() % 3 == 0) return removed[rng() % removed.size()];
      if (!t.std_map.empty() && rng() % 4 != 0)
        return std::next(t.std_map.begin(), static_cast<long>(rng() % t.std_map.size()))->first;
      return rng() % (2 * n + 4);
    };
    const int ops = n > 1000 ? 300 : 1200;
    std::size_t told_count = 0;
    for (int op = 0; op < ops; ++op) {
      // Most edits begin on a map that the version before still shares.
      if (rng() % 4 != 0) {
        snaps.push_back(t);
        if (snaps.size() > 6) {
          if (op % 4 == 0) {
            snaps.front().check();
            expect_diffs(snaps.front(), snaps[1]);
          }
          snaps.erase(snaps.begin());
        }
      }
      const std::uint64_t k = some_key();
      const auto choice = rng() % 10;
      if (choice < 5) {
        // A run of removals of neighbouring keys, as of siblings, some of
        // them only when the value says so. Now and then the run is long
        // enough to empty a leaf or two of a shared tree.
        const bool asked = rng() % 3 == 0;
        const std::uint64_t run = rng() % 8 == 0 ? 2 + rng() % 80 : 1 + rng() % 3;
        for (std::uint64_t j = k, end = k + run; j < end; ++j) {
          if (t.std_map.contains(j)) removed.push_back(j);
          if (asked) {
            t.erase_if_odd(j);
          } else {
            t.erase(j);
          }
        }
      } else if (choice < 7) {
        t.set(k, static_cast<int>(rng() % 1000));
      } else if (choice == 7) {
        t.update(k);
        t.update_if_even(some_key());
      } else if (choice == 8) {
        std::vector<std::pair<std::uint64_t, int>> batch;
        for (int i = 0; i < 4; ++i) batch.emplace_back(some_key(), static_cast<int>(rng() % 1000));
        std::size_t added = 0;
        for (const auto& [key, value] : batch) added += t.std_map.insert_or_assign(key, value).second;
        ASSERT_EQ(t.wide.set_each(batch), added);
        ASSERT_EQ(t.tree.set_each(batch), added);
        ASSERT_EQ(t.plain.set_each(batch), added);
      } else {
        expect_lookup(t.wide, t.std_map, k);
        if (!removed.empty()) expect_lookup(t.wide, t.std_map, removed.back());
      }
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(t.wide.size(), t.std_map.size());
      ASSERT_EQ(t.wide.find(k) != nullptr, t.std_map.contains(k));
      // What a removal tells of a version kept before it is that version's
      // own value, and only for a key this map no longer holds.
      for (std::size_t i = removed.size() > 8 ? removed.size() - 8 : 0; i < removed.size(); ++i) {
        for (const auto& s : snaps) {
          const std::uint64_t key = removed[i];
          const int* told = t.wide.removed_from_shared(s.wide, key);
          if (!told) continue;
          ++told_count;
          ASSERT_FALSE(t.std_map.contains(key)) << key;
          const auto held = s.std_map.find(key);
          ASSERT_NE(held, s.std_map.end()) << key;
          ASSERT_EQ(*told, held->second) << key;
        }
      }
      if (op % 25 == 0) {
        t.check();
        // Runs of keys around the edits, found leaf by leaf.
        std::vector<std::uint64_t> keys;
        for (std::uint64_t j = k > 40 ? k - 40 : 0; j < k + 40; ++j) keys.push_back(j);
        for (std::size_t i = removed.size() > 20 ? removed.size() - 20 : 0; i < removed.size(); ++i)
          keys.push_back(removed[i]);
        t.wide.find_each(std::span<const std::uint64_t>(keys), [&](std::size_t i, const int* v) {
          const auto want = t.std_map.find(keys[i]);
          ASSERT_EQ(v != nullptr, want != t.std_map.end()) << keys[i];
          if (v) {
            ASSERT_EQ(*v, want->second) << keys[i];
          }
        });
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    // A tree shared with the last versions tells of the removals from it
    // (the tail alone has no tree to share).
    if (n > 100) {
      EXPECT_GT(told_count, 0u);
    }
    t.check();
    for (const auto& s : snaps) s.check();
    for (std::size_t i = 0; i + 1 < snaps.size(); ++i) expect_diffs(snaps[i], snaps[i + 1]);
    if (!snaps.empty()) expect_diffs(snaps.back(), t);
    // The same contents built afresh compare equal and differ in nothing.
    Map rebuilt;
    for (const auto& [key, value] : t.std_map) rebuilt.set(key, value);
    EXPECT_TRUE(map_diff(t.wide, rebuilt).empty());
    EXPECT_TRUE(t.wide == rebuilt);
  }
}

// A removal from a tree the version before shares tells that version's
// value under the key while the tree is still shared and the version's own
// shadow and tail leave the key to it; a value written before the removal,
// a key set again, a tree folded since or another tree tell nothing. Each
// case starts from three versions that removed nothing: one that never
// wrote key 5000, one that wrote it first (its tree holds the key, and a
// write of it in the next version goes to the shadow) and one that wrote
// it in the third version in a row (its shadow holds the key).
TEST(PersistentMap, ARemovalTellsWhatTheVersionBeforeHeld) {
  Map base;
  for (std::uint64_t k = 0; k < 20000; ++k) base.set(k, static_cast<int>(k));
  const auto write = [](Map& m) { m.update(std::uint64_t{5000}, [](int& x) { x -= 1; }); };
  Map first_write = base;
  write(first_write);
  Map second_write = first_write;
  write(second_write);
  Map wrote = second_write;
  write(wrote);
  struct Case {
    const char* what;
    std::function<void(Map&)> edit;
    std::uint64_t key;
    bool tells;
  };
  const Case cases[] = {
      {"a plain removal", [](Map& m) { m.erase(std::uint64_t{7000}); }, 7000, true},
      {"a removal asked of the value", [](Map& m) { m.erase_if(std::uint64_t{7001}, [](int) { return true; }); },
       7001, true},
      {"a value written, then removed", [](Map& m) {
         (void)m.set(std::uint64_t{5000}, 99);
         m.erase(std::uint64_t{5000});
       },
       5000, false},
      {"a value updated, then removed", [](Map& m) {
         m.update(std::uint64_t{5000}, [](int& x) { x += 7; });
         m.erase(std::uint64_t{5000});
       },
       5000, false},
      {"removed, then set again", [](Map& m) {
         m.erase(std::uint64_t{7000});
         (void)m.set(std::uint64_t{7000}, 3);
       },
       7000, false},
      {"removed, then the shadow folded", [](Map& m) {
         m.erase(std::uint64_t{7000});
         for (std::uint64_t k = 100; k < 2000; k += 100) m.erase(k);
       },
       7000, false},
      {"a removal of the key written before", [](Map& m) { m.erase(std::uint64_t{5000}); }, 5000, true},
      {"never removed", [](Map&) {}, 7000, false},
      {"a key in the tail", [](Map& m) { m.erase(std::uint64_t{19999}); }, 19999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Map* before : {&base, &first_write, &wrote}) {
      Map after = *before;
      c.edit(after);
      const int* told = after.removed_from_shared(*before, c.key);
      const bool own_shadow = before == &wrote && c.key == 5000;
      EXPECT_EQ(told != nullptr, c.tells && !own_shadow);
      if (told) {
        EXPECT_EQ(after.find(c.key), nullptr);
        ASSERT_NE(before->find(c.key), nullptr);
        EXPECT_EQ(*told, *before->find(c.key));
      }
      // A map that shares no tree with it tells nothing of it.
      Map other;
      for (std::uint64_t k = 0; k < 20000; ++k) other.set(k, 0);
      EXPECT_EQ(after.removed_from_shared(other, c.key), nullptr);
    }
  }
}

// Snapshots are read on other threads while the owner changes its map, and
// other threads change copies of their own: the shared nodes' counts move
// on several threads at once.
TEST(PersistentMap, SnapshotsReadAndCopiedOnOtherThreads) {
  Map m;
  for (std::uint64_t k = 0; k < 20000; ++k) m.set(k, static_cast<int>(k));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([snap = m, &failures] {
      for (int round = 0; round < 10; ++round) {
        std::uint64_t sum = 0;
        for (const auto& [k, v] : snap) sum += static_cast<std::uint64_t>(v) - k;
        if (sum != 0 || snap.size() != 20000) ++failures;
      }
    });
    threads.emplace_back([snap = m, t, &failures] {
      for (int round = 0; round < 10; ++round) {
        Map mine = snap;
        for (std::uint64_t k = static_cast<std::uint64_t>(t); k < 20000; k += 97) mine.set(k, -1);
        for (std::uint64_t k = 1; k < 20000; k += 89) mine.erase(k);
        if (*snap.find(static_cast<std::uint64_t>(t)) != t) ++failures;
        if (mine.size() >= snap.size()) ++failures;
      }
    });
  }
  for (std::uint64_t k = 0; k < 20000; k += 2) m.erase(k);
  for (std::uint64_t k = 1; k < 20000; k += 2) m.set(k, -1);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(m.size(), 10000u);
}


using Records = PersistentMap<std::uint64_t, Cow<LiveRecord>>;
using RecordValues = std::map<std::uint64_t, int>;

bool holds(const Records& m, const RecordValues& want) {
  if (m.size() != want.size()) return false;
  auto it = want.begin();
  for (const auto& [k, r] : m) {
    if (it == want.end() || it->first != k || it->second != r->v) return false;
    ++it;
  }
  for (const auto& [k, v] : want) {
    const Cow<LiveRecord>* r = m.find(k);
    if (!r || (*r)->v != v) return false;
  }
  return true;
}

// Versions of a map of record handles made from one another (copies of
// copies, some from older versions), changed by every kind of write beside
// the records they share (records written through make_mut, handles
// replaced, entries removed and inserted between shared ones, batches, the
// same record in version after version, which the shadow folds into the
// tree), then dropped in an odd order, some on other threads while this one
// goes on: every version reads as its plain contents say and each record is
// freed once, when the last version holding it goes.
TEST(PersistentMap, VersionsOfRecordHandlesMatchTheirContents) {
  struct Case {
    const char* name;
    // Keys 0, 2, ...: the odd ones take inserts between shared entries.
    std::uint64_t keys;
    int versions;
    // Writes a version.
    int writes;
    // How many versions are kept at most, and how often one goes to
    // another thread to be read and dropped there.
    std::size_t kept;
    int thread_every;
  };
  const Case cases[] = {
      {"one leaf", 12, 40, 6, 3, 0},
      {"a few leaves", 90, 60, 20, 4, 5},
      {"many leaves, long runs", 3000, 40, 300, 6, 4},
      {"many versions kept", 800, 80, 40, 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveRecord::count = 0;
    {
      std::mt19937_64 rng(c.keys);
      std::vector<std::pair<Records, RecordValues>> versions(1);
      for (std::uint64_t k = 0; k < 2 * c.keys; k += 2) {
        versions[0].first.set(k, Cow<LiveRecord>::make(static_cast<int>(k)));
        versions[0].second[k] = static_cast<int>(k);
      }
      std::atomic<int> wrong{0};
      std::vector<std::thread> threads;
      const std::uint64_t hot = c.keys / 2 * 2;
      int stamp = 1000000;
      for (int version = 0; version < c.versions; ++version) {
        // Mostly from the latest version; now and then from an older one.
        const std::size_t from = rng() % 4 == 0 ? rng() % versions.size() : versions.size() - 1;
        auto [m, want] = versions[from];
        const auto write = [&](std::uint64_t k) {
          ++stamp;
          const bool found = m.update(k, [&](Cow<LiveRecord>& r) { r.make_mut().v = stamp; });
          ASSERT_EQ(found, want.contains(k));
          if (found) want[k] = stamp;
        };
        // The same record in every version.
        write(hot);
        for (int w = 0; w < c.writes && !::testing::Test::HasFatalFailure();) {
          const std::uint64_t k = rng() % (2 * c.keys);
          switch (rng() % 8) {
            case 0:
            case 1:
            case 2: {
              // A run of records in ascending order, as a pass writes them.
              const std::uint64_t step = 1 + rng() % 2;
              for (std::uint64_t at = k; at < 2 * c.keys && w < c.writes; at += step, ++w) write(at);
              break;
            }
            case 3:
              ++stamp;
              EXPECT_EQ(m.set(k, Cow<LiveRecord>::make(stamp)), !want.contains(k));
              want[k] = stamp;
              ++w;
              break;
            case 4:
              EXPECT_EQ(m.erase(k), want.erase(k) == 1);
              ++w;
              break;
            case 5: {
              std::vector<std::pair<std::uint64_t, Cow<LiveRecord>>> batch;
              for (std::uint64_t at = k; at < k + 6; ++at) {
                ++stamp;
                batch.emplace_back(at, Cow<LiveRecord>::make(stamp));
                want[at] = stamp;
              }
              m.set_each(batch);
              w += 6;
              break;
            }
            case 6:
              // A key whose value only a reader asks for, beside the writes.
              if (const auto* r = m.find(k)) {
                EXPECT_EQ((*r)->v, want.at(k));
              }
              ++w;
              break;
            default:
              ++stamp;
              EXPECT_EQ(m.update_if(k, [](const Cow<LiveRecord>& r) { return r->v % 2 == 0; },
                                    [&](Cow<LiveRecord>& r) { r.make_mut().v = 2 * stamp; }),
                        want.contains(k) && want[k] % 2 == 0);
              if (auto it = want.find(k); it != want.end() && it->second % 2 == 0) it->second = 2 * stamp;
              ++w;
          }
        }
        if (::testing::Test::HasFatalFailure()) break;
        EXPECT_TRUE(holds(m, want)) << version;
        versions.emplace_back(std::move(m), std::move(want));
        if (versions.size() > c.kept) {
          // Dropped in an odd order, the origin of later versions too.
          auto gone = versions.begin() + static_cast<long>(rng() % (versions.size() - 1));
          if (c.thread_every > 0 && version % c.thread_every == 0) {
            threads.emplace_back([v = std::move(*gone), &wrong] {
              if (!holds(v.first, v.second)) ++wrong;
            });
          }
          versions.erase(gone);
        }
      }
      for (std::thread& t : threads) t.join();
      EXPECT_EQ(wrong.load(), 0);
      for (const auto& [m, want] : versions) EXPECT_TRUE(holds(m, want));
    }
    EXPECT_EQ(LiveRecord::count.load(), 0);
  }
}

// What a version holds alone goes with it: a copy whose every record was
// written frees them all when it is dropped, and dropping the map it was
// copied from frees the records the copy replaced and keeps the rest. The
// last part is counted exactly in the tree alone: in the map, a record
// written in the shadow leaves the entry it stands for in the copy's tree,
// whose leaf, once copied for a write beside it, holds the replaced record
// until the shadow goes into the tree.
template <class M>
void expect_versions_free_their_own_records(bool exact_after_drop) {
  constexpr int n = 1000;
  const auto write = [](M& m, int from, int step) {
    for (int k = from; k < n; k += step) {
      m.update(static_cast<std::uint64_t>(k), [](Cow<LiveRecord>& r) { r.make_mut().v = -r->v; });
    }
  };
  LiveRecord::count = 0;
  {
    auto base = std::make_unique<M>();
    for (int k = 0; k < n; ++k) base->set(static_cast<std::uint64_t>(k), Cow<LiveRecord>::make(k));
    {
      M copy = *base;
      write(copy, 0, 1);
      EXPECT_EQ(LiveRecord::count.load(), 2 * n);
    }
    EXPECT_EQ(LiveRecord::count.load(), n) << "the written copy's records are freed with it";
    M copy = *base;
    write(copy, 0, 2);
    EXPECT_EQ(LiveRecord::count.load(), n + n / 2);
    base.reset();
    if (exact_after_drop) {
      EXPECT_EQ(LiveRecord::count.load(), n) << "the replaced records go with their map";
    }
    write(copy, 1, 2);
    if (exact_after_drop) {
      EXPECT_EQ(LiveRecord::count.load(), n);
    }
    for (int k = 0; k < n; ++k) ASSERT_EQ(copy.find(static_cast<std::uint64_t>(k))->get().v, -k);
  }
  EXPECT_EQ(LiveRecord::count.load(), 0);
}

TEST(PersistentMap, ADroppedVersionFreesWhatOnlyItHeld) {
  {
    SCOPED_TRACE("the map");
    expect_versions_free_their_own_records<Records>(false);
  }
  {
    SCOPED_TRACE("the tree alone");
    expect_versions_free_their_own_records<PersistentTreeMap<std::uint64_t, Cow<LiveRecord>>>(true);
  }
}

// A keyed value that counts its copies: the separators of inner nodes are
// keys, so the keys copied beyond the values are the inner nodes' share.
struct CountedKey {
  static inline int copies = 0;
  std::uint64_t k = 0;
  CountedKey(std::uint64_t x) : k(x) {}
  CountedKey(const CountedKey& o) : k(o.k) { ++copies; }
  CountedKey(CountedKey&&) noexcept = default;
  CountedKey& operator=(const CountedKey&) = default;
  CountedKey& operator=(CountedKey&&) noexcept = default;
  bool operator<(const CountedKey& o) const { return k < o.k; }
};

// Writes in ascending key order over a shared map, as a pass writes the
// layers of a copied document, copy each shared leaf and inner node once:
// each value is copied once, and the keys copied beyond the values are no
// more than the separators a tree of full leaves has.
TEST(PersistentMap, WritesInKeyOrderCopyEachSharedNodeOnce) {
  for (const std::uint64_t n : {10u, 100u, 5000u, 40000u}) {
    SCOPED_TRACE(n);
    PersistentTreeMap<CountedKey, Counted> m;
    for (std::uint64_t k = 0; k < n; ++k) m.set(CountedKey(k), Counted(0));
    const auto snapshot = m;
    Counted::copies = 0;
    CountedKey::copies = 0;
    for (std::uint64_t k = 0; k < n; ++k) m.update(CountedKey(k), [](Counted& c) { c.v = 1; });
    EXPECT_EQ(Counted::copies, static_cast<int>(n));
    EXPECT_LE(CountedKey::copies - Counted::copies, static_cast<int>(n / 8 + 8));
    EXPECT_EQ(snapshot.find(CountedKey(n - 1))->v, 0);
    EXPECT_EQ(m.find(CountedKey(n - 1))->v, 1);
  }
}
}  // namespace
}  // namespace sketvane::base
