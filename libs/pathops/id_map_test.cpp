// The commit's map of layer ids against std::map, over the patterns of ids
// its walks meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pathops/id_map_p.hpp"

namespace sketvane::pathops {
namespace {

using doc::NodeId;

struct IdPattern {
  std::string name;
  std::vector<NodeId> ids;
};

// The generator starts from a fixed seed, so every run of the test sees the same ids and a failure
// can be repeated.
std::vector<IdPattern> patterns() {
  std::mt19937_64 rng(5);
  std::vector<IdPattern> out;
  IdPattern run{"a long run, as up a chain", {}};
  for (NodeId id = 90'000; id > 80'000; --id) run.ids.push_back(id);
  out.push_back(run);
  IdPattern runs{"short runs far apart", {}};
  for (int r = 0; r < 300; ++r) {
    const NodeId start = rng() % 1'000'000'000;
    // The bound is drawn again before each step, so a run holds from one to twenty ids and leans
    // towards the short ones.
    for (NodeId k = 0; k < 1 + rng() % 20; ++k) runs.ids.push_back(start + k);
  }
  out.push_back(runs);
  IdPattern strided{"every eighth id, one slot of each group", {}};
  // The low three bits of these ids are zero, so slot_of sends each to the first slot of a group,
  // and ids that share a group have to probe on from there.
  for (NodeId id = 8; id < 8 * 5'000; id += 8) strided.ids.push_back(id);
  out.push_back(strided);
  IdPattern edges{"zero, the largest ids and repeats", {0, 1, 0, std::numeric_limits<NodeId>::max(), 7, 8, 9,
                                                         std::numeric_limits<NodeId>::max() - 1, 1, 0}};
  out.push_back(edges);
  IdPattern random{"random ids with repeats", {}};
  for (int i = 0; i < 20'000; ++i) random.ids.push_back(rng() % 30'000);
  out.push_back(random);
  return out;
}

TEST(IdMap, MatchesStdMap) {
  for (const IdPattern& p : patterns()) {
    detail::IdMap<std::uint32_t> fast;
    std::map<NodeId, std::uint32_t> plain;
    std::uint32_t step = 0;
    for (NodeId id : p.ids) {
      ++step;
      ASSERT_EQ(fast.find(id) != nullptr, plain.contains(id)) << p.name << " id " << id;
      // The step picks the call. In the edges pattern step 1 puts id 0 in through operator[] and
      // makes it 0 + 1, step 2 finds no id 1 and writes nothing, and step 3 has try_emplace leave
      // id 0 at 1 and report it as not fresh.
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
    // Read back after the last growth, so a value lost while slots were moved shows here; the
    // equal sizes above rule out extra ids.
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

}  // namespace
}  // namespace sketvane::pathops
