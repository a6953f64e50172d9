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

}  // namespace
}  // namespace sketvane::base
