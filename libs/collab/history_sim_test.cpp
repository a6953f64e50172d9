// Many guests edit one document at once through the hub, with delayed and
// interleaved messages, dropped connections and rejoins; once everybody is
// back and every queue is drained, every guest holds the hub's document.

#include <gtest/gtest.h>

#include "collab/history_sim_p.hpp"

namespace sketvane::collab {
namespace {

TEST(HistorySimulation, EveryGuestEndsWithTheHubsDocument) {
  sim::SimStats total;
  // Small plain documents keep a few hundred sessions quick; the benchmark
  // runs larger and richer ones.
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    sim::SimOptions options;
    options.seed = seed;
    options.guests = 2 + seed % 7;
    options.steps = 100;
    options.layers = 8;
    options.richness = 0.15;
    options.plain = true;
    sim::Simulation simulation(options);
    simulation.run();
    ASSERT_EQ(simulation.failure(), "");
    const auto& s = simulation.stats();
    total.edits += s.edits;
    total.accepted += s.accepted;
    total.rejected += s.rejected;
    total.drops += s.drops;
    total.rejoins += s.rejoins;
    total.follow_ups += s.follow_ups;
  }
  // The runs must really exercise the paths they claim to.
  EXPECT_GT(total.accepted, 800u);
  EXPECT_GT(total.rejected, 0u);
  EXPECT_GT(total.drops, 50u);
  EXPECT_GT(total.rejoins, 50u);
  EXPECT_GT(total.follow_ups, 0u);
}

}  // namespace
}  // namespace sketvane::collab
