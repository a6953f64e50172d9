// The id tables against std::map and std::set, over the patterns of ids
// the edits and the commit's walks meet, and over ids that all land in the
// same few slots.
#include "doc/tree/id_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sketvane::doc {
namespace {

struct IdPattern {
  std::string name;
  std::vector<NodeId> ids;
};

// Ids whose groups of 2^bits (eight ids, or four words in IdBitSet) the
// table's hash sends to the last slots of every table of up to 2^15 slots
// (the hash's top 12 bits all ones), so that they fill one long probe run
// that wraps round the table's end.
std::vector<NodeId> colliding_ids(std::size_t groups, unsigned bits = 3) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  std::vector<NodeId> out;
  for (std::uint64_t g = 1; out.size() < (groups << bits); ++g) {
    if (((g * kMix) >> 52) != 0xFFF) continue;
    for (NodeId k = 0; k < (NodeId{1} << bits); ++k) out.push_back((g << bits) + k);
  }
  return out;
}

std::vector<IdPattern> patterns() {
  std::mt19937_64 rng(5);
  std::vector<IdPattern> out;
  IdPattern run{"a long run, as up a chain", {}};
  for (NodeId id = 90'000; id > 80'000; --id) run.ids.push_back(id);
  out.push_back(run);
  IdPattern runs{"short runs far apart", {}};
  for (int r = 0; r < 300; ++r) {
    const NodeId start = rng() % 1'000'000'000;
    for (NodeId k = 0; k < 1 + rng() % 20; ++k) runs.ids.push_back(start + k);
  }
  out.push_back(runs);
  IdPattern strided{"every eighth id, one slot of each group", {}};
  for (NodeId id = 8; id < 8 * 5'000; id += 8) strided.ids.push_back(id);
  out.push_back(strided);
  IdPattern edges{"zero, the largest ids and repeats", {0, 1, 0, std::numeric_limits<NodeId>::max(), 7, 8, 9,
                                                         std::numeric_limits<NodeId>::max() - 1, 1, 0}};
  out.push_back(edges);
  IdPattern random{"random ids with repeats", {}};
  for (int i = 0; i < 20'000; ++i) random.ids.push_back(rng() % 30'000);
  out.push_back(random);
  IdPattern colliding{"groups that share their slots, wrapping round", colliding_ids(40)};
  // Each id twice, the second pass in another order, and zero among them.
  std::vector<NodeId> again = colliding.ids;
  std::shuffle(again.begin(), again.end(), rng);
  colliding.ids.push_back(0);
  colliding.ids.insert(colliding.ids.end(), again.begin(), again.end());
  out.push_back(colliding);
  return out;
}

TEST(IdMap, MatchesStdMap) {
  for (const IdPattern& p : patterns()) {
    IdMap<std::uint32_t> fast;
    std::map<NodeId, std::uint32_t> plain;
    std::uint32_t step = 0;
    for (NodeId id : p.ids) {
      ++step;
      ASSERT_EQ(fast.find(id) != nullptr, plain.contains(id)) << p.name << " id " << id;
      switch (step % 3) {
        case 0: {
          const auto [value, fresh] = fast.try_emplace(id, step);
          const auto [it, plain_fresh] = plain.try_emplace(id, step);
          ASSERT_EQ(fresh, plain_fresh) << p.name << " id " << id;
          ASSERT_EQ(*value, it->second) << p.name << " id " << id;
          break;
        }
        case 1:
          fast[id] += step;
          plain[id] += step;
          break;
        default:
          if (std::uint32_t* value = fast.find(id)) *value = step;
          if (auto it = plain.find(id); it != plain.end()) it->second = step;
      }
      ASSERT_EQ(fast.size(), plain.size()) << p.name;
    }
    for (const auto& [id, value] : plain) {
      const std::uint32_t* found = fast.find(id);
      ASSERT_NE(found, nullptr) << p.name << " id " << id;
      EXPECT_EQ(*found, value) << p.name << " id " << id;
    }
    // Ids next to those put in are not found.
    for (NodeId id : p.ids)
      for (NodeId near : {id - 1, id + 1})
        EXPECT_EQ(fast.find(near) != nullptr, plain.contains(near)) << p.name << " id " << near;
    EXPECT_EQ(fast.empty(), plain.empty()) << p.name;
  }
}

// Removal shifts the rest of a probe run back over the hole: every id left
// must still be found, with its value, whatever was removed before it, and
// the table must be able to take the removed ids again.
TEST(IdMap, ErasesAndGrowsAsStdMap) {
  for (const IdPattern& p : patterns()) {
    std::mt19937_64 rng(11);
    IdMap<std::uint64_t> fast;
    std::map<NodeId, std::uint64_t> plain;
    if (p.ids.size() % 2 == 0) fast.reserve(p.ids.size() / 4);
    for (int round = 0; round < 3; ++round) {
      for (NodeId id : p.ids) {
        const std::uint64_t v = rng();
        if (rng() % 3 == 0) {
          ASSERT_EQ(fast.erase(id), plain.erase(id)) << p.name << " id " << id;
        } else {
          ASSERT_EQ(fast.try_emplace(id, v).second, plain.try_emplace(id, v).second) << p.name << " id " << id;
        }
        ASSERT_EQ(fast.size(), plain.size()) << p.name;
      }
      std::map<NodeId, std::uint64_t> listed;
      fast.for_each([&](NodeId id, std::uint64_t v) { EXPECT_TRUE(listed.try_emplace(id, v).second) << p.name; });
      ASSERT_EQ(listed, plain) << p.name << " round " << round;
    }
    fast.clear();
    EXPECT_TRUE(fast.empty()) << p.name;
    for (NodeId id : p.ids) EXPECT_EQ(fast.find(id), nullptr) << p.name << " id " << id;
  }
}

// Ids whose words (IdBitSet keeps the ids 64 * n to 64 * n + 63 under
// n + 1) fall in groups that the hash sends to the last slots of every
// table of up to 2^15 slots, a few ids of each word, the word's first and
// last among them.
std::vector<NodeId> colliding_word_ids(std::size_t groups) {
  std::vector<NodeId> out;
  for (NodeId word : colliding_ids(groups, 2))
    for (NodeId bit : {0, 1, 37, 63}) out.push_back((word - 1) * 64 + bit);
  return out;
}

// The patterns the word form meets besides those of every form: ids on both
// sides of the edges of words, words that share their slots, and the ids of
// two clients, whose counters sit in the high 32 bits.
std::vector<IdPattern> word_patterns() {
  std::mt19937_64 rng(3);
  std::vector<IdPattern> out = patterns();
  IdPattern edges{"the edges of words", {}};
  for (NodeId word = 0; word < 400; ++word)
    for (NodeId near : {NodeId{62}, NodeId{63}, NodeId{64}, NodeId{65}}) edges.ids.push_back(word * 64 + near);
  std::shuffle(edges.ids.begin(), edges.ids.end(), rng);
  out.push_back(edges);
  out.push_back({"words that share their slots, wrapping round", colliding_word_ids(40)});
  IdPattern clients{"two clients' runs", {}};
  for (NodeId k = 1; k < 3'000; ++k) {
    clients.ids.push_back((NodeId{1} << 32) + k);
    if (k % 3 == 0) clients.ids.push_back((NodeId{2} << 32) + k / 3);
  }
  out.push_back(clients);
  return out;
}

// Random inserts, removals and lookups over each pattern, three rounds,
// against std::set: the sizes, the answers, the ids listed and their
// neighbours must agree.
template <class Set>
void expect_matches_std_set(const std::vector<IdPattern>& cases) {
  for (const IdPattern& p : cases) {
    std::mt19937_64 rng(7);
    Set fast;
    std::set<NodeId> plain;
    for (int round = 0; round < 3; ++round) {
      for (NodeId id : p.ids) {
        switch (rng() % 4) {
          case 0: ASSERT_EQ(fast.erase(id), plain.erase(id)) << p.name << " id " << id; break;
          case 1: ASSERT_EQ(fast.contains(id), plain.contains(id)) << p.name << " id " << id; break;
          default: ASSERT_EQ(fast.insert(id), plain.insert(id).second) << p.name << " id " << id;
        }
        ASSERT_EQ(fast.size(), plain.size()) << p.name;
      }
      std::set<NodeId> listed;
      fast.for_each([&](NodeId id) { EXPECT_TRUE(listed.insert(id).second) << p.name; });
      ASSERT_EQ(listed, plain) << p.name << " round " << round;
      for (NodeId id : p.ids)
        for (NodeId near : {id - 1, id, id + 1})
          ASSERT_EQ(fast.contains(near), plain.contains(near)) << p.name << " id " << near;
    }
    fast.clear();
    EXPECT_TRUE(fast.empty()) << p.name;
    EXPECT_FALSE(fast.contains(0)) << p.name;
  }
}

TEST(IdSet, MatchesStdSet) { expect_matches_std_set<IdSet>(patterns()); }

TEST(IdBitSet, MatchesStdSet) { expect_matches_std_set<IdBitSet>(word_patterns()); }

// Every id put in and then every id taken out again, in another order: each
// word empties in turn and leaves its slot, and the words after it in its
// probe run must still be found until the set is empty.
TEST(IdBitSet, EmptiesWordByWord) {
  for (const IdPattern& p : word_patterns()) {
    std::mt19937_64 rng(13);
    IdBitSet fast;
    std::set<NodeId> plain;
    for (NodeId id : p.ids) ASSERT_EQ(fast.insert(id), plain.insert(id).second) << p.name << " id " << id;
    std::vector<NodeId> order(plain.begin(), plain.end());
    std::shuffle(order.begin(), order.end(), rng);
    for (NodeId id : order) {
      ASSERT_EQ(fast.erase(id), 1u) << p.name << " id " << id;
      plain.erase(id);
      ASSERT_EQ(fast.size(), plain.size()) << p.name;
      if (plain.size() % 997 == 0) {
        std::set<NodeId> listed;
        fast.for_each([&](NodeId left) { listed.insert(left); });
        ASSERT_EQ(listed, plain) << p.name << " after " << id;
      }
    }
    EXPECT_TRUE(fast.empty()) << p.name;
    EXPECT_EQ(fast.words(), 0u) << p.name;
  }
}

// Few ids of words that share their slots, put in and taken out at random
// with as many removals as inserts: words empty all the time, and the words
// after them in their probe run move back into their slots, also the word
// the last insert found. The answers must stay those of std::set.
TEST(IdBitSet, WordsThatEmptyGiveUpTheirSlots) {
  const std::vector<NodeId> ids = colliding_word_ids(3);
  std::mt19937_64 rng(17);
  IdBitSet fast;
  std::set<NodeId> plain;
  for (int step = 0; step < 20'000; ++step) {
    const NodeId id = ids[rng() % ids.size()];
    if (rng() % 2 == 0) {
      ASSERT_EQ(fast.insert(id), plain.insert(id).second) << "step " << step << " id " << id;
    } else {
      ASSERT_EQ(fast.erase(id), plain.erase(id)) << "step " << step << " id " << id;
    }
    ASSERT_EQ(fast.size(), plain.size()) << "step " << step;
    for (NodeId other : ids) ASSERT_EQ(fast.contains(other), plain.contains(other)) << "step " << step << " id " << other;
  }
}

// A set moved from keeps no slot of the set it moved to: the ids put in
// after the move, of the words it last wrote among them, are its own.
TEST(IdBitSet, MovedFromTakesIdsAgain) {
  const std::vector<NodeId> before = {1, 2, 3, 64, 65, 700};
  const std::vector<NodeId> after = {3, 4, 66, 900};
  for (bool assign : {false, true}) {
    IdBitSet a;
    for (NodeId id : before) a.insert(id);
    IdBitSet b;
    if (assign) {
      b.insert(5);
      b = std::move(a);
    } else {
      b = IdBitSet(std::move(a));
    }
    for (NodeId id : after) EXPECT_TRUE(a.insert(id)) << id;
    std::set<NodeId> in_a;
    a.for_each([&](NodeId id) { in_a.insert(id); });
    EXPECT_EQ(in_a, std::set<NodeId>(after.begin(), after.end())) << assign;
    std::set<NodeId> in_b;
    b.for_each([&](NodeId id) { in_b.insert(id); });
    EXPECT_EQ(in_b, std::set<NodeId>(before.begin(), before.end())) << assign;
    EXPECT_EQ(b.size(), before.size()) << assign;
  }
}

}  // namespace
}  // namespace sketvane::doc
