// Rounding every corner of a vector network, as each draw of a vector layer
// does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "doc/vector/vector_corners.hpp"
#include "doc/vector/vector_network.hpp"

namespace {

using namespace sketvane;

doc::Vertex corner_vertex(double x, double y) {
  doc::Vertex v;
  v.x = x;
  v.y = y;
  v.radius = 4;
  return v;
}

// One closed ring of `n` straight segments whose vertices alternate between
// two radii, so every vertex is a corner that rounds; one region fills it.
doc::VectorNetwork star(std::int64_t n) {
  doc::VectorNetwork net;
  doc::Region region;
  region.loops.emplace_back();
  for (std::int64_t i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double r = (i % 2 == 0) ? 1000 : 900;
    net.vertices.push_back(corner_vertex(r * std::cos(angle), r * std::sin(angle)));
    const auto u = static_cast<std::uint64_t>(i);
    net.segments.push_back(doc::Segment{u, static_cast<std::uint64_t>((i + 1) % n), {}, {}});
    region.loops.back().push_back(u);
  }
  net.regions.push_back(region);
  return net;
}

// `n / 4` separate squares with every corner rounded, one loop each, all in
// one region; every other square has curved sides.
doc::VectorNetwork squares(std::int64_t n) {
  doc::VectorNetwork net;
  doc::Region region;
  for (std::int64_t q = 0; q < n / 4; ++q) {
    const double x = static_cast<double>(q % 100) * 50;
    const double y = static_cast<double>(q / 100) * 50;
    const std::uint64_t v0 = net.vertices.size();
    const std::uint64_t s0 = net.segments.size();
    for (auto [px, py] : {std::pair{x, y}, {x + 40, y}, {x + 40, y + 40}, {x, y + 40}}) {
      net.vertices.push_back(corner_vertex(px, py));
    }
    const geom::Point bend = (q % 2 == 0) ? geom::Point{0, 0} : geom::Point{5, 5};
    for (std::uint64_t i = 0; i < 4; ++i) {
      net.segments.push_back(doc::Segment{v0 + i, v0 + (i + 1) % 4, bend, bend});
    }
    region.loops.push_back({s0, s0 + 1, s0 + 2, s0 + 3});
  }
  net.regions.push_back(region);
  return net;
}

void BM_RoundRing(benchmark::State& state) {
  const doc::VectorNetwork net = star(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(doc::with_rounded_corners(net));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RoundRing)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

void BM_RoundSquares(benchmark::State& state) {
  const doc::VectorNetwork net = squares(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(doc::with_rounded_corners(net));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RoundSquares)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

}  // namespace
