// The shape builder's regions of 16, 64 and 256 overlapping circles (each
// overlaps its neighbours in a square grid), computed afresh every time as
// after an edit, and one merge of four regions of a 64-circle state.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/shapebuilder/shape_builder.hpp"

namespace {

using namespace sketvane;
namespace json = base::json;

// The ids stand in the order the circles were inserted. They are kept beside the engine because
// both benchmarks hand them over explicitly, one to the region computation, the other also in the
// merge's arguments.
struct Scene {
  engine::Engine engine;
  std::vector<doc::NodeId> ids;
};

// n circles 50 wide on a 35-unit grid, all selected.
Scene circles(std::int64_t n) {
  doc::Document d("Bench");
  Scene s;
  // Rounded up so that every circle finds a place when n is no square: 10 circles get 4 columns,
  // in rows of 4, 4 and 2. The sizes used here, 16, 64 and 256, fill 4, 8 and 16 columns exactly.
  const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (std::int64_t i = 0; i < n; ++i) {
    // A step of 35 under a width of 50 makes side neighbours overlap by 15. Diagonal neighbours
    // have their centres about 49.5 apart, so they just overlap too.
    const double x = static_cast<double>(i % side) * 35;
    const double y = static_cast<double>(i / side) * 35;
    s.ids.push_back(
        doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Ellipse), "C", x, y, 50, 50).value());
  }
  d.changed.clear();
  engine::add_tab(s.engine, engine::open_document(std::move(d)));
  engine::set_selection(s.engine, s.ids);
  return s;
}

void BM_Regions(benchmark::State& state) {
  Scene s = circles(state.range(0));
  std::size_t regions = 0;
  for (auto _ : state) {
    // Without this, later rounds could be answered from the cache instead of computing the
    // regions.
    s.engine.shape_builder_cache.reset();
    auto got = engine::shape_builder_state(s.engine, s.ids);
    if (!got) state.SkipWithError("regions failed");
    regions = (*got)->regions.size();
    benchmark::DoNotOptimize(regions);
  }
  state.counters["regions"] = static_cast<double>(regions);
}
BENCHMARK(BM_Regions)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_MergeOf64(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // A merge edits the document, so each round needs a scene of its own, built with the clock
    // stopped.
    Scene s = circles(64);
    json::Array ids;
    for (doc::NodeId id : s.ids) ids.push_back(json::Value(id));
    const json::Value args(json::Object{{"ids", json::Value(std::move(ids))},
                                        {"regions", json::Value(json::Array{json::Value(0), json::Value(1),
                                                                            json::Value(2), json::Value(3)})}});
    (void)engine::shape_builder_state(s.engine, s.ids);
    state.ResumeTiming();
    auto merged = engine::execute_command(s.engine, "shapeBuilder.merge", args);
    if (!merged) state.SkipWithError("merge failed");
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_MergeOf64)->Unit(benchmark::kMillisecond);

}  // namespace
