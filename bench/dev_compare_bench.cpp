// "dev.compare" of a ready-for-dev frame holding 10,000 rectangles, three
// of which were edited after the frame was marked. Records the two
// versions share cost no description, so the comparison describes three
// layers however large the frame is; the counter "described" says how
// many changed entries the answer holds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

constexpr int kLayers = 10'000;

base::json::Value args(const std::string& text) { return base::json::parse(text).value(); }

engine::Engine& edited_engine() {
  static engine::Engine e = [] {
    doc::Document d("Compare");
    const NodeId frame =
        doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Screen", 0, 0, 4000, 4000)
            .value_or(0);
    for (int i = 0; i < kLayers; ++i)
      (void)doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Cell", (i % 100) * 40.0,
                                 (i / 100) * 40.0, 30, 30);
    d.changed.clear();
    engine::Engine out = engine::Engine::from_document(std::move(d));
    (void)engine::execute_command(out, "node.set",
                                  args("{\"ids\": [" + std::to_string(frame) + "], \"devStatus\": \"readyForDev\"}"));
    const NodeId first = frame + 1;
    (void)engine::execute_command(out, "node.set",
                                  args("{\"ids\": [" + std::to_string(first + 10) + ", " + std::to_string(first + 5000) +
                                       ", " + std::to_string(first + 9990) + "], \"name\": \"Edited\"}"));
    return out;
  }();
  return e;
}

void BM_DevCompareThreeEditedOf10k(benchmark::State& state) {
  engine::Engine& e = edited_engine();
  const NodeId frame = e.active_tab()->document->node(1)->children[0];
  const base::json::Value request = args("{\"id\": " + std::to_string(frame) + "}");
  std::uint64_t described = 0;
  for (auto _ : state) {
    const auto r = engine::execute_command(e, "dev.compare", request);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    described = r->find("modified")->as_u64();
    benchmark::DoNotOptimize(described);
  }
  state.counters["described"] = static_cast<double>(described);
}
BENCHMARK(BM_DevCompareThreeEditedOf10k)->Unit(benchmark::kMillisecond);

}  // namespace
