#include "base/persistent_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace sketvane::base {
namespace {

using Map = PersistentMap<std::uint64_t, int>;
using Ref = std::map<std::uint64_t, int>;

// The plain reference diff: a merge over two std::maps.
struct Change {
  std::uint64_t key;
  std::optional<int> before, after;
  bool operator==(const Change&) const = default;
};

std::vector<Change> reference_diff(const Ref& a, const Ref& b) {
  std::vector<Change> out;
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

std::vector<Change> map_diff(const Map& a, const Map& b) {
  std::vector<Change> out;
  a.diff(b, [&](std::uint64_t k, const int* x, const int* y) {
    out.push_back({k, x ? std::optional<int>(*x) : std::nullopt, y ? std::optional<int>(*y) : std::nullopt});
  });
  return out;
}

void expect_same(const Map& m, const Ref& r) {
  ASSERT_EQ(m.size(), r.size());
  std::vector<std::pair<std::uint64_t, int>> got(m.begin(), m.end());
  std::vector<std::pair<std::uint64_t, int>> want(r.begin(), r.end());
  ASSERT_EQ(got, want);
  std::vector<std::pair<std::uint64_t, int>> walked;
  m.for_each([&](std::uint64_t k, int v) { walked.emplace_back(k, v); });
  ASSERT_EQ(walked, want);
}

// Random operations on a map and a std::map side by side, keeping snapshots
// of both and checking contents, lookups, bounds, snapshot immutability and
// diffs between any two snapshots.
TEST(PersistentMap, RandomOperationsMatchStdMap) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    // Small key spaces exercise replace and erase hits; large ones growth.
    const std::uint64_t key_space = seed % 3 == 0 ? 64 : (seed % 3 == 1 ? 2000 : UINT64_MAX);
    Map m;
    Ref r;
    std::vector<std::pair<Map, Ref>> snaps;
    for (int op = 0; op < 2000; ++op) {
      const std::uint64_t k = rng() % key_space;
      const int v = static_cast<int>(rng() % 1000);
      switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
          ASSERT_EQ(m.set(k, v), !r.contains(k));
          r[k] = v;
          break;
        case 5:
        case 6: {
          // Erase a present key most of the time.
          const std::uint64_t e = r.empty() || rng() % 4 == 0 ? k : std::next(r.begin(), rng() % r.size())->first;
          ASSERT_EQ(m.erase(e), r.erase(e) == 1);
          break;
        }
        case 7: {
          const bool present = r.contains(k);
          ASSERT_EQ(m.update(k, [&](int& x) { x += 7; }), present);
          if (present) r[k] += 7;
          break;
        }
        case 8:
          snaps.emplace_back(m, r);
          break;
        case 9: {
          const int* f = m.find(k);
          auto it = r.find(k);
          ASSERT_EQ(f != nullptr, it != r.end());
          if (f) {
            ASSERT_EQ(*f, it->second);
          }
          auto lb = m.lower_bound(k);
          auto rlb = r.lower_bound(k);
          ASSERT_EQ(lb == m.end(), rlb == r.end());
          if (rlb != r.end()) {
            ASSERT_EQ(lb->first, rlb->first);
          }
          auto ub = m.upper_bound(k);
          auto rub = r.upper_bound(k);
          ASSERT_EQ(ub == m.end(), rub == r.end());
          if (rub != r.end()) {
            ASSERT_EQ(ub->first, rub->first);
          }
          break;
        }
      }
    }
    expect_same(m, r);
    snaps.emplace_back(m, r);
    for (const auto& [sm, sr] : snaps) expect_same(sm, sr);
    for (std::size_t i = 0; i + 1 < snaps.size(); ++i) {
      const auto& [a, ra] = snaps[i];
      const auto& [b, rb] = snaps[i + 1];
      ASSERT_EQ(map_diff(a, b), reference_diff(ra, rb)) << "snapshots " << i;
      ASSERT_EQ(map_diff(b, a), reference_diff(rb, ra)) << "snapshots " << i;
      ASSERT_EQ(a == b, ra == rb);
    }
    // Unrelated histories with the same contents: diff must find nothing.
    Map rebuilt;
    for (auto it = r.rbegin(); it != r.rend(); ++it) rebuilt.set(it->first, it->second);
    EXPECT_TRUE(map_diff(m, rebuilt).empty());
    EXPECT_TRUE(m == rebuilt);
  }
}

TEST(PersistentMap, DiffEdgeCases) {
  Map empty;
  Map three{{1, 10}, {2, 20}, {3, 30}};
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
  };
  for (const auto& c : cases) EXPECT_EQ(map_diff(c.before, c.after), c.want) << c.name;

  // A false return stops the walk.
  int calls = 0;
  empty.diff(three, [&](std::uint64_t, const int*, const int*) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// Counts copies so that a change can be shown to copy only its path and the
// diff to visit only the changed part.
struct Counted {
  static inline int copies = 0;
  int v = 0;
  Counted(int x) : v(x) {}
  Counted(const Counted& o) : v(o.v) { ++copies; }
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
  EXPECT_LE(Counted::copies, 30) << "a shared map copies one path";
  EXPECT_EQ(snapshot.find(500)->v, 1);
  EXPECT_EQ(m.find(500)->v, 2);

  int reported = 0;
  snapshot.diff(m, [&](std::uint64_t k, const Counted* a, const Counted* b) {
    ++reported;
    EXPECT_EQ(k, 500u);
    EXPECT_EQ(a->v, 1);
    EXPECT_EQ(b->v, 2);
  });
  EXPECT_EQ(reported, 1);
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
}

TEST(PersistentMap, StringKeysAndOrder) {
  PersistentMap<std::string, std::shared_ptr<const int>> m;
  for (const char* k : {"style/9", "doc/a", "image/", "doc/", "style/10"}) m.set(k, std::make_shared<const int>(1));
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"doc/", "doc/a", "image/", "style/10", "style/9"}));
  EXPECT_EQ(m.lower_bound(std::string("e"))->first, "image/");
  EXPECT_TRUE(m.lower_bound(std::string("z")) == m.end());
}

TEST(PersistentMap, SnapshotsReadOnOtherThreadsWhileOwnerChanges) {
  Map m;
  for (std::uint64_t k = 0; k < 5000; ++k) m.set(k, static_cast<int>(k));
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([snap = m] {
      for (int round = 0; round < 20; ++round) {
        std::uint64_t sum = 0;
        for (const auto& [k, v] : snap) sum += static_cast<std::uint64_t>(v) - k;
        EXPECT_EQ(sum, 0u);
      }
    });
  }
  for (std::uint64_t k = 0; k < 5000; k += 2) m.erase(k);
  for (std::uint64_t k = 1; k < 5000; k += 2) m.set(k, -1);
  for (auto& t : readers) t.join();
  EXPECT_EQ(m.size(), 2500u);
}

}  // namespace
}  // namespace sketvane::base
