#include "doc/tree/change_set.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

namespace sketvane::doc {
namespace {

// Random inserts, erases and lookups against an ordered set: the table of
// words with its backward-shift removal must answer exactly as the plain
// set does, and list the same ids in the same order, for dense runs of ids
// (as edits make them), ids a word or more apart, scattered ids, a
// client's range, the largest ids and the id 0.
TEST(ChangeSet, MatchesOrderedSetOnRandomEdits) {
  struct Case {
    const char* name;
    NodeId span;
    NodeId stride;
    NodeId first = 0;
  };
  const Case cases[] = {{"dense", 300, 1},
                        {"eights", 300, 8},
                        {"sixty-threes", 300, 63},
                        {"strided", 300, 1024},
                        {"wide", 1u << 20, 1},
                        {"a client's range", 3'000, 1, NodeId{7} << 32},
                        {"the largest ids", 300, 1, std::numeric_limits<NodeId>::max() - 299}};
  for (const Case& c : cases) {
    std::mt19937_64 rng(42);
    ChangeSet fast;
    std::set<NodeId> plain;
    for (int step = 0; step < 20'000; ++step) {
      const NodeId id = c.first + (rng() % c.span) * c.stride;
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
    EXPECT_EQ(fast.sorted(), std::vector<NodeId>(plain.begin(), plain.end())) << c.name;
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
  // The same number of ids, one of them another id of the same word.
  EXPECT_FALSE(a == (ChangeSet{0, 5, 8}));
  // A word emptied and filled again, and a word emptied for good.
  ChangeSet c{9, 5, 0, 700};
  c.erase(5);
  c.erase(700);
  c.insert(5);
  EXPECT_TRUE(a == c);
  EXPECT_TRUE(c == a);
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_FALSE(a.contains(0));
}

}  // namespace
}  // namespace sketvane::doc
