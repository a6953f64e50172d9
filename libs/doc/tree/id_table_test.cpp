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
#include <vector>

namespace sketvane::doc {
namespace {

struct IdPattern {
  std::string name;
  std::vector<NodeId> ids;
};

// Ids whose groups of eight the table's hash sends to the last slots of
// every table of up to 2^15 slots (the hash's top 12 bits all ones), so
// that they fill one long probe run that wraps round the table's end.
std::vector<NodeId> colliding_ids(std::size_t groups) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  std::vector<NodeId> out;
  for (std::uint64_t g = 1; out.size() < groups * 8; ++g) {
    if (((g * kMix) >> 52) != 0xFFF) continue;
    for (NodeId k = 0; k < 8; ++k) out.push_back(g * 8 + k);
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

TEST(IdSet, MatchesStdSet) {
  for (const IdPattern& p : patterns()) {
    std::mt19937_64 rng(7);
    IdSet fast;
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

}  // namespace
}  // namespace sketvane::doc
