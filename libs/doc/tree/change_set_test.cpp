#include "doc/tree/change_set.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace sketvane::doc {
namespace {

// Random inserts, erases and lookups against an ordered set: the hash table
// with its backward-shift removal must answer exactly as the plain set does,
// for dense runs of ids (as edits make them), scattered ids and the id 0.
TEST(ChangeSet, MatchesOrderedSetOnRandomEdits) {
  struct Case {
    const char* name;
    NodeId span;
    NodeId stride;
  };
  const Case cases[] = {{"dense", 300, 1}, {"eights", 300, 8}, {"strided", 300, 1024}, {"wide", 1u << 20, 1}};
  for (const Case& c : cases) {
    std::mt19937_64 rng(42);
    ChangeSet fast;
    std::set<NodeId> plain;
    for (int step = 0; step < 20'000; ++step) {
      const NodeId id = (rng() % c.span) * c.stride;
      switch (rng() % 5) {
        case 0:
        case 1: ASSERT_EQ(fast.insert(id), plain.insert(id).second) << c.name << " step " << step; break;
        case 2: ASSERT_EQ(fast.erase(id), plain.erase(id)) << c.name << " step " << step; break;
        case 3: ASSERT_EQ(fast.contains(id), plain.contains(id)) << c.name << " step " << step; break;
        case 4:
          if (rng() % 500 == 0) {
            fast.clear();
            plain.clear();
          }
          break;
      }
      ASSERT_EQ(fast.size(), plain.size()) << c.name << " step " << step;
    }
    EXPECT_EQ(fast, plain) << c.name;
    EXPECT_EQ(fast.to_set(), plain) << c.name;
    const std::vector<NodeId> sorted = fast.sorted();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << c.name;
  }
}

TEST(ChangeSet, EqualityIgnoresInsertionOrder) {
  ChangeSet a{5, 0, 9};
  ChangeSet b{9, 5};
  EXPECT_FALSE(a == b);
  b.insert(0);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a, (std::set<NodeId>{0, 5, 9}));
  EXPECT_FALSE(a == (std::set<NodeId>{0, 5, 8}));
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_FALSE(a.contains(0));
}

}  // namespace
}  // namespace sketvane::doc
