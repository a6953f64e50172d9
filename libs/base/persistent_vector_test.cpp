#include "base/persistent_vector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <ranges>
#include <thread>
#include <vector>

namespace sketvane::base {
namespace {

using Vec = PersistentVector<std::uint64_t>;
using Ref = std::vector<std::uint64_t>;

static_assert(std::random_access_iterator<Vec::const_iterator>);
static_assert(std::random_access_iterator<Vec::const_reverse_iterator>);
static_assert(std::ranges::random_access_range<const Vec>);

// Every way of reading the vector agrees with the plain vector.
void expect_same(const Vec& v, const Ref& r) {
  ASSERT_EQ(v.size(), r.size());
  ASSERT_EQ(v.empty(), r.empty());
  ASSERT_TRUE(std::equal(v.begin(), v.end(), r.begin(), r.end()));
  ASSERT_TRUE(std::equal(v.rbegin(), v.rend(), r.rbegin(), r.rend()));
  ASSERT_EQ(v.to_vector(), r);
  for (std::size_t i = 0; i < r.size(); i += 1 + r.size() / 37) ASSERT_EQ(v[i], r[i]) << i;
  if (!r.empty()) {
    ASSERT_EQ(v.front(), r.front());
    ASSERT_EQ(v.back(), r.back());
  }
}

std::size_t ref_index(const Ref& r, std::uint64_t x) {
  const auto it = std::find(r.begin(), r.end(), x);
  return it == r.end() ? Vec::npos : static_cast<std::size_t>(it - r.begin());
}

// Random inserts, erases and writes in both orders of ids (rising, as
// appended layers have, and shuffled), each step checked against the plain
// vector, with snapshots taken along the way that must not change.
TEST(PersistentVector, RandomEditsMatchVectorAndLeaveCopiesAlone) {
  for (const bool rising : {true, false}) {
    std::mt19937_64 rng(rising ? 7 : 11);
    Vec v;
    Ref r;
    std::vector<std::pair<Vec, Ref>> snapshots;
    std::uint64_t next = 1;
    for (int step = 0; step < 20'000; ++step) {
      const auto roll = rng() % 100;
      if (roll < 55 || r.empty()) {
        // Mostly appends, as new layers go on top; some anywhere.
        const std::size_t at = roll < 35 ? r.size() : rng() % (r.size() + 1);
        const std::uint64_t x = rising ? next++ : rng() % 5'000;
        v.insert_at(at, x);
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), x);
      } else if (roll < 90) {
        const std::size_t at = rng() % r.size();
        v.erase_at(at);
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        const std::size_t at = rng() % r.size();
        const std::uint64_t x = rng() % 6'000;
        v.set(at, x);
        r[at] = x;
      }
      if (step % 97 == 0) {
        ASSERT_NO_FATAL_FAILURE(expect_same(v, r)) << step;
        // The list against the last snapshot, which shares most of its
        // nodes: equal_prefix agrees with the plain vectors at every length.
        if (!snapshots.empty()) {
          const auto& [sv, sr] = snapshots.back();
          const std::size_t most = std::min(sr.size(), r.size());
          for (std::size_t count : {std::size_t{0}, most / 3, most / 2, most - most / 8, most, most + 1}) {
            const bool same = count <= most && std::equal(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(count),
                                                          sr.begin());
            ASSERT_EQ(v.equal_prefix(sv, count), same) << step << " " << count;
            ASSERT_EQ(sv.equal_prefix(v, count), same) << step << " " << count;
          }
        }
      }
      if (step % 1'009 == 0) snapshots.emplace_back(v, r);
      if (step % 113 == 0) {
        const std::uint64_t x = r.empty() || rng() % 3 == 0 ? rng() % 7'000 : r[rng() % r.size()];
        ASSERT_EQ(v.index_of(x), ref_index(r, x)) << x;
      }
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(v, r));
    for (const auto& [sv, sr] : snapshots) ASSERT_NO_FATAL_FAILURE(expect_same(sv, sr));
    // Erasing everything leaves an empty vector, one value at a time from
    // both ends and the middle.
    while (!r.empty()) {
      const std::size_t at = (r.size() * 2) / 3;
      v.erase_at(at);
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(v, r));
  }
}

// Large lists built whole, by appending and by inserting at the front read
// back the same, compare equal across shapes, and find every value.
TEST(PersistentVector, BuildsAppendsAndFinds) {
  Ref r(50'000);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = i * 3 + 1;
  const Vec built(r);
  Vec appended;
  for (auto x : r) appended.push_back(x);
  Vec fronted;
  for (auto x : std::views::reverse(r)) fronted.insert_at(0, x);
  for (const Vec* v : std::vector<const Vec*>{&built, &appended, &fronted}) {
    ASSERT_NO_FATAL_FAILURE(expect_same(*v, r));
    EXPECT_EQ(*v, built);
    EXPECT_EQ(*v, r);
    for (std::size_t i = 0; i < r.size(); i += 101) EXPECT_EQ(v->index_of(r[i]), i);
    EXPECT_EQ(v->index_of(2), Vec::npos);
    EXPECT_EQ(v->find(r.back()) - v->begin(), static_cast<std::ptrdiff_t>(r.size() - 1));
  }
  Vec changed = built;
  changed.set(25'000, 2);
  EXPECT_NE(changed, built);
  EXPECT_FALSE(changed.same_nodes(built));
  EXPECT_EQ(changed.index_of(2), 25'000u);
  EXPECT_EQ(built[25'000], r[25'000]);
  // Every copy of the value 7 goes, and only those.
  Vec sevens{7, 1, 7, 7, 2, 7};
  EXPECT_EQ(sevens.erase_value(7), 4u);
  EXPECT_EQ(sevens, (Ref{1, 2}));
  EXPECT_THROW((void)sevens.at(2), std::out_of_range);
}

// Copies held by other threads read the same while this one edits its own.
TEST(PersistentVector, SnapshotsReadAcrossThreads) {
  Vec v;
  for (std::uint64_t i = 0; i < 10'000; ++i) v.push_back(i);
  const Vec snapshot = v;
  std::thread reader([snapshot] {
    for (int round = 0; round < 20; ++round) {
      std::uint64_t sum = 0;
      for (auto x : snapshot) sum += x;
      EXPECT_EQ(sum, 10'000ull * 9'999 / 2);
    }
  });
  for (int i = 0; i < 5'000; ++i) v.erase_at(static_cast<std::size_t>(i) % v.size());
  reader.join();
  EXPECT_EQ(v.size(), 5'000u);
  EXPECT_EQ(snapshot.size(), 10'000u);
}

using Tree = PersistentTreeVector<std::uint64_t>;

// The two forms and the plain vector hold the same values, read every way.
void expect_agree(const Vec& v, const Tree& t, const Ref& r) {
  ASSERT_NO_FATAL_FAILURE(expect_same(v, r));
  ASSERT_EQ(t.size(), r.size());
  ASSERT_TRUE(std::equal(t.begin(), t.end(), r.begin(), r.end()));
  ASSERT_TRUE(std::equal(t.rbegin(), t.rend(), r.rbegin(), r.rend()));
  Ref runs;
  v.for_each_run([&](std::span<const std::uint64_t> run) {
    ASSERT_FALSE(run.empty());
    runs.insert(runs.end(), run.begin(), run.end());
  });
  ASSERT_EQ(runs, r);
  for (std::size_t i = 0; i < r.size(); i += 1 + r.size() / 53) {
    ASSERT_EQ(v[i], t[i]) << i;
    ASSERT_EQ(*(v.begin() + static_cast<std::ptrdiff_t>(i)), r[i]) << i;
  }
}

// Every question that compares two versions gets the plain vectors' answer
// from the tail form and from the tree alone.
void expect_same_comparisons(const Vec& v, const Vec& sv, const Tree& t, const Tree& st, const Ref& r,
                             const Ref& sr) {
  const std::size_t most = std::min(sr.size(), r.size());
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, most / 3, most / 2, most - most / 8,
                            most > 64 ? most - 64 : 0, most > 65 ? most - 65 : 0, most, most + 1}) {
    const bool same =
        count <= most && std::equal(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(count), sr.begin());
    ASSERT_EQ(v.equal_prefix(sv, count), same) << count;
    ASSERT_EQ(sv.equal_prefix(v, count), same) << count;
    ASSERT_EQ(t.equal_prefix(st, count), same) << count;
  }
  ASSERT_EQ(v == sv, r == sr);
  ASSERT_EQ(t == st, r == sr);
}

// The tail form against the tree alone and the plain vector, over every
// change: appends (most of them, as new layers are), inserts, erases and
// writes anywhere, pops, ranges erased, values erased, lists rebuilt whole
// and cleared. Lists grow past three inner levels and shrink back, so that
// tails fill, go into the tree, empty and refill; snapshots taken along the
// way are compared with the lists that moved on, and must not change.
TEST(PersistentVector, TailAgreesWithThePlainTreeOnEveryChange) {
  std::mt19937_64 rng(23);
  Vec v;
  Tree t;
  Ref r;
  struct Snapshot {
    Vec v;
    Tree t;
    Ref r;
  };
  std::vector<Snapshot> snapshots;
  std::uint64_t next = 1;
  // Phases: grow by appends, edit anywhere, shrink from the end, edit.
  const int phases[][2] = {{30'000, 92}, {6'000, 40}, {26'000, 3}, {4'000, 40}, {3'000, 70}};
  int step = 0;
  for (const auto& [steps, append_share] : phases) {
    for (int k = 0; k < steps; ++k, ++step) {
      const auto roll = static_cast<int>(rng() % 100);
      const std::uint64_t x = rng() % 4 == 0 ? rng() % 9'000 : next++;
      if (roll < append_share || r.empty()) {
        if (roll % 2 == 0 || r.size() < 3) {
          v.push_back(x);
          t.push_back(x);
          r.push_back(x);
        } else {
          // Anywhere, often near the end, where the tail begins.
          const std::size_t back = rng() % std::min<std::size_t>(r.size() + 1, 200);
          const std::size_t at = rng() % 2 == 0 ? r.size() - back : rng() % (r.size() + 1);
          v.insert_at(at, x);
          t.insert_at(at, x);
          r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), x);
        }
      } else if (roll < append_share + (100 - append_share) / 2) {
        const std::size_t at = roll % 3 == 0 ? r.size() - 1 : rng() % r.size();
        v.erase_at(at);
        t.erase_at(at);
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (roll % 5 != 0) {
        const std::size_t at = roll % 3 == 0 ? r.size() - 1 - rng() % std::min<std::size_t>(r.size(), 70)
                                             : rng() % r.size();
        v.set(at, x);
        t.set(at, x);
        r[at] = x;
      } else if (roll % 2 == 0) {
        v.pop_back();
        t.pop_back();
        r.pop_back();
      } else {
        const std::size_t first = rng() % r.size();
        const std::size_t n = std::min<std::size_t>(r.size() - first, rng() % 5);
        const auto d = static_cast<std::ptrdiff_t>(first);
        const auto e = static_cast<std::ptrdiff_t>(first + n);
        v.erase(v.begin() + d, v.begin() + e);
        t.erase(t.begin() + d, t.begin() + e);
        r.erase(r.begin() + d, r.begin() + e);
        if (!r.empty()) {
          const std::uint64_t gone = r[rng() % r.size()];
          ASSERT_EQ(v.erase_value(gone), t.erase_value(gone));
          std::erase(r, gone);
        }
      }
      if (step % 4'999 == 4'998) {
        // Rebuilt whole, the tail form comes out of another shape.
        v = r;
        t = r;
      }
      ASSERT_EQ(v.size(), r.size()) << step;
      if (r.empty()) continue;
      ASSERT_EQ(v.back(), r.back()) << step;
      if (step % 89 == 0) {
        ASSERT_NO_FATAL_FAILURE(expect_agree(v, t, r)) << step;
        const std::uint64_t y = rng() % 2 == 0 ? rng() % 9'000 : r[rng() % r.size()];
        ASSERT_EQ(v.index_of(y), ref_index(r, y)) << step << " " << y;
        ASSERT_EQ(t.index_of(y), ref_index(r, y)) << step << " " << y;
        ASSERT_EQ(v.contains(y), ref_index(r, y) != Vec::npos);
        for (std::size_t back = 1; back <= 3 && back <= snapshots.size(); ++back) {
          const Snapshot& s = snapshots[snapshots.size() - back];
          ASSERT_NO_FATAL_FAILURE(expect_same_comparisons(v, s.v, t, s.t, r, s.r)) << step;
        }
      }
      if (step % 211 == 0) snapshots.push_back({v, t, r});
    }
  }
  for (const Snapshot& s : snapshots) ASSERT_NO_FATAL_FAILURE(expect_agree(s.v, s.t, s.r));
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.begin(), v.end());
}

// Erasing every copy of a value, and searching from an index, agree with
// the plain vector in lists whose repeats lie in one leaf, across leaves,
// in the tree and the tail, in both forms. Erasing the values at the edges
// of a leaf's range narrows it; one inside leaves it as it was: either way
// every value left is still found, and none erased is. An erase in the
// tree that finds on its way no later subtree whose range holds the value
// searches on in the tail alone; the repeats a leaf apart and those at the
// tail's edge take either way.
TEST(PersistentVector, ErasingValuesAndSearchingOnAgreeWithThePlainVector) {
  struct Case {
    const char* name;
    std::size_t size;
    // The value at index i.
    std::uint64_t (*value)(std::size_t i, std::uint64_t shuffled);
  };
  const Case cases[] = {
      {"rising ids", 5'000, [](std::size_t i, std::uint64_t) { return std::uint64_t{i} + 1; }},
      {"one leaf, each value thrice", 60, [](std::size_t i, std::uint64_t) { return std::uint64_t{i % 20}; }},
      {"repeats a leaf apart", 3'000, [](std::size_t i, std::uint64_t) { return std::uint64_t{i % 97}; }},
      {"repeats at the tail's edge", 1'100,
       [](std::size_t i, std::uint64_t) { return std::uint64_t{i % 1'050}; }},
      {"shuffled", 4'000, [](std::size_t, std::uint64_t r) { return r % 700; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 rng(5);
    Ref r(c.size);
    for (std::size_t i = 0; i < c.size; ++i) r[i] = c.value(i, rng());
    Vec v;
    for (auto x : r) v.push_back(x);
    Tree t(r);
    const Vec untouched = v;
    std::vector<std::uint64_t> gone;
    for (int k = 0; k < 40; ++k) {
      // A value from the list (its ends among them), or one it lacks.
      const std::uint64_t x = k % 7 == 6   ? 1'000'000
                              : k % 5 == 0 ? r.front()
                              : k % 5 == 1 ? r.back()
                                           : r[rng() % r.size()];
      const std::size_t from = rng() % (r.size() + 2);
      std::size_t want = Vec::npos;
      for (std::size_t i = from; i < r.size(); ++i) {
        if (r[i] == x) {
          want = i;
          break;
        }
      }
      ASSERT_EQ(v.index_from(x, from), want) << x << " from " << from;
      ASSERT_EQ(t.index_from(x, from), want) << x << " from " << from;
      const auto erased = static_cast<std::size_t>(std::erase(r, x));
      ASSERT_EQ(v.erase_value(x), erased) << x;
      ASSERT_EQ(t.erase_value(x), erased) << x;
      gone.push_back(x);
      if (r.empty()) break;
    }
    ASSERT_NO_FATAL_FAILURE(expect_agree(v, t, r));
    for (std::size_t i = 0; i < r.size(); ++i) {
      ASSERT_EQ(v.index_of(r[i]), ref_index(r, r[i])) << i;
      ASSERT_EQ(t.index_of(r[i]), ref_index(r, r[i])) << i;
    }
    for (std::uint64_t x : gone) {
      ASSERT_FALSE(v.contains(x)) << x;
      ASSERT_FALSE(t.contains(x)) << x;
    }
    // The copy taken before the erases keeps its values.
    ASSERT_EQ(untouched.size(), c.size);
  }
}

// Changes at the edges of the tail, on a copy that shares every node with
// the list it came from: that list stays as it was, and the copy reads as
// the plain vector does. The sizes sit around a full tail, a leaf of tree
// and a tail, and a tree of two inner levels.
TEST(PersistentVector, ChangesAtTheTailsEdgeLeaveTheCopiedListAlone) {
  enum class Change { Append, InsertAt, EraseAt, SetAt };
  for (const std::size_t n : {1, 2, 63, 64, 65, 127, 128, 129, 1'024, 1'088, 1'089, 1'153}) {
    Ref r(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = 10 + i;
    Vec appended;
    for (auto x : r) appended.push_back(x);
    const Vec built(r);
    for (const Vec* from : std::vector<const Vec*>{&appended, &built}) {
      // Positions: the first, one before the tail's usual start, the last.
      for (const std::size_t at : {std::size_t{0}, n > 64 ? n - 65 : 0, n > 64 ? n - 64 : 0, n - 1, n}) {
        for (const Change c : {Change::Append, Change::InsertAt, Change::EraseAt, Change::SetAt}) {
          if (at == n && (c == Change::EraseAt || c == Change::SetAt)) continue;
          Vec v = *from;
          Ref w = r;
          switch (c) {
            case Change::Append:
              for (std::uint64_t k = 0; k < 70; ++k) {
                v.push_back(5'000 + k);
                w.push_back(5'000 + k);
              }
              break;
            case Change::InsertAt:
              v.insert_at(at, 1);
              w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), 1);
              break;
            case Change::EraseAt:
              v.erase_at(at);
              w.erase(w.begin() + static_cast<std::ptrdiff_t>(at));
              break;
            case Change::SetAt:
              v.set(at, 1);
              w[at] = 1;
              break;
          }
          SCOPED_TRACE(testing::Message() << n << " " << at << " " << static_cast<int>(c));
          ASSERT_NO_FATAL_FAILURE(expect_same(v, w));
          ASSERT_NO_FATAL_FAILURE(expect_same(*from, r));
          ASSERT_EQ(v == *from, w == r);
          const std::size_t most = std::min(n, w.size());
          std::size_t common = 0;
          while (common < most && w[common] == r[common]) ++common;
          ASSERT_TRUE(v.equal_prefix(*from, common));
          ASSERT_TRUE(from->equal_prefix(v, common));
          ASSERT_FALSE(from->equal_prefix(v, common + 1));
        }
      }
    }
  }
}

// Erases from a deep list that the versions before it still share, as the
// child list of a frame of many layers loses one child after another: each
// version is a copy of the one before with a few values erased (by value,
// by place, runs of neighbours, values that occur twice), and the versions
// are dropped in an order of their own. Every version, the tail form and
// the tree alone, reads as its plain vector until it is dropped, whichever
// versions went before it; a copied path that took one reference too few or
// too many fails here, or in the sanitizers' build.
TEST(PersistentVector, ErasesFromSharedDeepListsLeaveEveryVersionAsItWas) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    Ref r;
    // Enough values for four inner levels; a few repeated.
    for (std::uint64_t x = 0; x < 40'000; ++x) r.push_back(x % 997 == 5 ? 5 : x);
    struct Version {
      Vec v;
      Tree t;
      Ref r;
    };
    std::vector<Version> versions;
    versions.push_back({Vec(r.begin(), r.end()), Tree(r.begin(), r.end()), r});
    for (int step = 0; step < 120; ++step) {
      Version next = versions.back();
      for (int k = 0, edits = 1 + static_cast<int>(rng() % 3); k < edits && !next.r.empty(); ++k) {
        const std::size_t at = rng() % next.r.size();
        switch (rng() % 3) {
          case 0: {
            const std::uint64_t x = next.r[at];
            const auto n = static_cast<std::size_t>(std::count(next.r.begin(), next.r.end(), x));
            std::erase(next.r, x);
            ASSERT_EQ(next.v.erase_value(x), n);
            ASSERT_EQ(next.t.erase_value(x), n);
            break;
          }
          case 1:
            next.r.erase(next.r.begin() + static_cast<std::ptrdiff_t>(at));
            next.v.erase_at(at);
            next.t.erase_at(at);
            break;
          default:
            for (int j = 0; j < 3 && at < next.r.size(); ++j) {
              next.r.erase(next.r.begin() + static_cast<std::ptrdiff_t>(at));
              next.v.erase_at(at);
              next.t.erase_at(at);
            }
        }
      }
      versions.push_back(std::move(next));
      // Drop a version now and then, the newest among them too.
      if (versions.size() > 8) {
        const std::size_t gone = rng() % versions.size();
        ASSERT_NO_FATAL_FAILURE(expect_agree(versions[gone].v, versions[gone].t, versions[gone].r));
        versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(gone));
      }
    }
    for (std::size_t i = 0; i < versions.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_NO_FATAL_FAILURE(expect_agree(versions[i].v, versions[i].t, versions[i].r));
      if (i > 0) {
        ASSERT_NO_FATAL_FAILURE(expect_same_comparisons(versions[i].v, versions[i - 1].v, versions[i].t,
                                                        versions[i - 1].t, versions[i].r, versions[i - 1].r));
      }
    }
  }
}

// Erasures from a list whose tree an earlier version shares are noted
// beside the tree and go into it a batch at a time: every version, read by
// index, iterators both ways, runs, searches and comparisons (with the
// version before it and with a list built afresh from its values, which
// shares nothing), holds what its plain vector and the tree alone hold, at
// every count of notes, across the batches, and after the versions before
// it are dropped in an order of their own. A reader that does not step over
// a note, an insertion or write that lands on the wrong side of one, a tail
// copied without its notes or a batch that takes the wrong value out fails
// here.
TEST(PersistentVector, ErasuresNotedBesideASharedTreeReadAsThePlainVector) {
  struct Lists {
    Vec v;
    Tree t;
    Ref r;
    void erase_at(std::size_t at) {
      v.erase_at(at);
      t.erase_at(at);
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void insert_at(std::size_t at, std::uint64_t x) {
      v.insert_at(at, x);
      t.insert_at(at, x);
      r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), x);
    }
    void erase_value(std::uint64_t x) {
      const auto n = static_cast<std::size_t>(std::count(r.begin(), r.end(), x));
      std::erase(r, x);
      ASSERT_EQ(v.erase_value(x), n) << x;
      ASSERT_EQ(t.erase_value(x), n) << x;
    }
  };
  struct Case {
    const char* name;
    std::size_t size;
    int versions;
    // The edit that makes version k from a copy of the one before.
    void (*edit)(Lists& l, int k);
  };
  const Case cases[] = {
      {"the middle value, as siblings go one by one", 5'000, 40, [](Lists& l, int) { l.erase_at(l.r.size() / 2); }},
      // Neighbouring erasures make one run of notes: these go on past a
      // leaf's worth, so the runs go into the tree again and again, and
      // cross the edges of leaves and of inner nodes.
      {"the middle value, past several batches", 5'000, 300,
       [](Lists& l, int) { l.erase_at(l.r.size() / 2); }},
      {"a run grown at its end, across a leaf edge", 5'000, 150, [](Lists& l, int) { l.erase_at(1'000); }},
      {"a run grown at its start, down to the first value", 300, 250,
       [](Lists& l, int k) { l.erase_at(static_cast<std::size_t>(std::max(0, 120 - k))); }},
      // Two runs that the erasure between them joins into one, and a run
      // next to a leaf's worth of values that fold.
      {"two runs joined by the erasure between them", 3'000, 60,
       [](Lists& l, int k) {
         const std::size_t at = 500 + static_cast<std::size_t>(k / 3) * 7;
         if (k % 3 == 0) l.erase_at(at);
         if (k % 3 == 1) l.erase_at(at + 1);
         if (k % 3 == 2) l.erase_at(at);
       }},
      // The first batch leaves the seventh leaf of 64 (places 384 on) ten
      // values; the second one's run takes them and all but 15 of the
      // eighth, the last under its parent, which then joins the seventh:
      // what the run leaves of the pair stays.
      {"a run over a short leaf and most of the last leaf after it", 5'000, 2,
       [](Lists& l, int k) {
         const int run = k == 0 ? 54 : 59;
         const std::size_t at = k == 0 ? 384 : 373;
         for (int i = 0; i < run; ++i) l.erase_at(at);
         for (int i = 0; i < 64 - run + 1; ++i) l.erase_at(0);
       }},
      // Runs in every slot, each grown by one now and then, and values put
      // in just before and just after a run.
      {"eight runs apart, each grown, with values put in beside them", 4'000, 90,
       [](Lists& l, int k) {
         const std::size_t run = static_cast<std::size_t>(k % 9);
         const std::size_t at = 200 + run * 300 - static_cast<std::size_t>(k / 9);
         if (k % 5 == 4) {
           l.insert_at(at, 50'000 + static_cast<std::uint64_t>(k));
           l.insert_at(at + 1, 51'000 + static_cast<std::uint64_t>(k));
           return;
         }
         l.erase_at(at);
       }},
      {"runs of three across leaf edges", 5'000, 30,
       [](Lists& l, int k) {
         for (int j = 0; j < 3; ++j) l.erase_at(60 + static_cast<std::size_t>(k) * 5);
       }},
      {"one erased and one put back at the same place", 700, 30,
       [](Lists& l, int k) {
         const std::size_t at = 100 + static_cast<std::size_t>(k % 7) * 3;
         l.erase_at(at);
         l.insert_at(at, 90'000 + static_cast<std::uint64_t>(k));
       }},
      {"erased then one put back just before", 700, 30,
       [](Lists& l, int k) {
         l.erase_at(200 + static_cast<std::size_t>(k));
         l.erase_at(201 + static_cast<std::size_t>(k));
         l.insert_at(200 + static_cast<std::size_t>(k), 80'000 + static_cast<std::uint64_t>(k));
       }},
      {"every value from the front of a two-leaf list", 129, 129, [](Lists& l, int) { l.erase_at(0); }},
      {"every value of the tree from its last", 200, 200,
       [](Lists& l, int) { l.erase_at(l.r.size() > 8 ? l.r.size() - 9 : l.r.size() - 1); }},
      // The list begins with a full tail, and a leaf's worth of appends
      // leaves it full again: the version after an erasure puts its shared
      // tail, notes and all, into the tree.
      {"erasures, then appends past a full tail", 1'088, 20,
       [](Lists& l, int k) {
         if (k % 2 == 0) {
           l.erase_at((static_cast<std::size_t>(k) * 131) % l.r.size());
           return;
         }
         for (std::uint64_t j = 0; j < 64; ++j) l.insert_at(l.r.size(), 70'000 + static_cast<std::uint64_t>(k) * 100 + j);
       }},
      {"writes beside erasures", 3'000, 30,
       [](Lists& l, int k) {
         const std::size_t at = 1'000 + static_cast<std::size_t>(k) * 2;
         l.erase_at(at);
         for (const std::size_t w : {at - 1, at, at + 1}) {
           const std::uint64_t x = 60'000 + w;
           l.v.set(w, x);
           l.t.set(w, x);
           l.r[w] = x;
         }
       }},
      {"repeated values by place and by value", 3'000, 30,
       [](Lists& l, int k) {
         // Value 7 lies at every 97th place: erase one copy by place, and
         // every copy of another value by value.
         const std::size_t at = static_cast<std::size_t>(std::find(l.r.begin(), l.r.end(), 7) - l.r.begin());
         if (at < l.r.size()) l.erase_at(at);
         const std::uint64_t x = 100 + static_cast<std::uint64_t>(k) * 37;
         const auto n = static_cast<std::size_t>(std::count(l.r.begin(), l.r.end(), x));
         std::erase(l.r, x);
         ASSERT_EQ(l.v.erase_value(x), n);
         ASSERT_EQ(l.t.erase_value(x), n);
       }},
      // An erasure by value is noted where the walk that finds the first
      // copy finds it, and that walk tells whether another may follow:
      // copies put in one version (in the first one's leaf alone, or a
      // leaf on and in the tail) go in the next, and a value erased and put
      // back further on is found past the note its first place left.
      {"values that repeat in their leaf, a leaf on and in the tail, by value", 3'000, 40,
       [](Lists& l, int k) {
         const std::uint64_t x = 20'000 + static_cast<std::uint64_t>(k / 2);
         if (k % 2 == 0) {
           const std::size_t at = 300 + static_cast<std::size_t>(k) * 40;
           if (k % 4 == 0) {
             for (const std::size_t w : {at, at + 1, at + 3}) l.insert_at(w, x);
           } else {
             for (const std::size_t w : {at, at + 150}) l.insert_at(w, x);
             l.insert_at(l.r.size(), x);
           }
           return;
         }
         l.erase_value(x);
       }},
      {"a value erased, put back further on and erased again", 3'000, 30,
       [](Lists& l, int k) {
         const std::uint64_t x = l.r[200 + static_cast<std::size_t>(k) * 50];
         l.erase_value(x);
         l.insert_at(1'500 + static_cast<std::size_t>(k) * 30, x);
         l.erase_value(x);
         l.insert_at(l.r.size(), x);
         l.erase_value(x);
         l.erase_value(x);  // absent
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref r(c.size);
    for (std::size_t i = 0; i < c.size; ++i) r[i] = i % 97 == 3 ? 7 : 10 + i;
    Lists cur{Vec(r.begin(), r.end()), Tree(r.begin(), r.end()), r};
    // Versions kept beside the newest, dropped now and then in no order.
    std::vector<Lists> versions{cur};
    std::mt19937_64 rng(c.size);
    for (int k = 0; k < c.versions && !cur.r.empty(); ++k) {
      SCOPED_TRACE(k);
      Lists next = cur;
      ASSERT_NO_FATAL_FAILURE(c.edit(next, k));
      ASSERT_NO_FATAL_FAILURE(expect_agree(next.v, next.t, next.r));
      ASSERT_NO_FATAL_FAILURE(expect_same_comparisons(next.v, cur.v, next.t, cur.t, next.r, cur.r));
      const Vec afresh(next.r);
      ASSERT_TRUE(next.v == afresh);
      ASSERT_TRUE(afresh == next.v);
      ASSERT_NO_FATAL_FAILURE(expect_same_comparisons(next.v, afresh, next.t, next.t, next.r, next.r));
      // Searches for values kept and repeated, and on from places.
      for (const Lists* l : {&next, &cur}) {
        for (std::size_t i = 0; i < l->r.size(); i += 1 + l->r.size() / 29) {
          ASSERT_EQ(l->v.index_of(l->r[i]), ref_index(l->r, l->r[i])) << i;
          const auto seven = std::find(l->r.begin() + static_cast<std::ptrdiff_t>(i), l->r.end(), 7);
          ASSERT_EQ(l->v.index_from(7, i),
                    seven == l->r.end() ? Vec::npos : static_cast<std::size_t>(seven - l->r.begin()))
              << i;
        }
      }
      // Values erased since the oldest version kept are found nowhere.
      Ref kept = next.r;
      std::sort(kept.begin(), kept.end());
      for (const std::uint64_t x : versions.front().r) {
        if (std::binary_search(kept.begin(), kept.end(), x)) continue;
        ASSERT_EQ(next.v.index_of(x), Vec::npos) << x;
        ASSERT_EQ(next.v.index_from(x, 0), Vec::npos) << x;
      }
      cur = next;
      versions.push_back(std::move(next));
      if (versions.size() > 6) versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(rng() % versions.size()));
    }
    for (const Lists& l : versions) ASSERT_NO_FATAL_FAILURE(expect_agree(l.v, l.t, l.r));
  }
}

}  // namespace
}  // namespace sketvane::base
