// Dispatch overhead of a trivial edit, and commit cost by number of changed
// layers, on large documents. And one more image placed in a document that
// holds 2,000 or 16,000 placed images, each with its undo step: a placement
// must cost the same however many came before it. And a select-all and
// duplicate of a page of 10^4 and 10^5 layers: the time must grow with the
// layers, not with their square.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "base/base64.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"
#include "pathops/commit.hpp"

#include "bench_documents.hpp"
#include "bench_memory.hpp"
#include "tiny_png.hpp"

namespace {

using namespace sketvane;
using engine::CommandResult;
using engine::Engine;
namespace json = base::json;

// The shared benchmark document of `layers` layers.
engine::SyntheticDocument big_document(int layers) {
  return bench::synthetic_document(static_cast<std::size_t>(layers));
}

// The arguments of a nudge of the document's first small layer.
json::Value nudge_first_small_layer(const engine::SyntheticDocument& made) {
  return json::Value(json::Object{{"id", made.small_layers.front()}});
}

CommandResult nudge(Engine& e, const json::Value& args) {
  auto d = engine::active_doc_mut(e);
  if (!d) return CommandResult(std::unexpect, d.error());
  auto n = (*d)->node_mut(args.find("id")->as_u64());
  if (!n) return CommandResult(std::unexpect, doc::command_error_from(n.error()));
  (*n)->transform.e += 1;
  return engine::ok_result();
}

const engine::CommandRegistry& bench_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry reg;
    reg.add({.id = "bench.nudge",
             .label = "Nudge",
             .params_help = "{id}",
             .handler = nudge,
             .edits_document = true});
    return reg;
  }();
  return r;
}

void BM_DispatchTrivialEdit(benchmark::State& state) {
  engine::SyntheticDocument made = big_document(static_cast<int>(state.range(0)));
  const json::Value args = nudge_first_small_layer(made);
  Engine e = Engine::from_document(std::move(made.document));
  e.commands = &bench_registry();
  for (auto _ : state) {
    auto r = engine::execute_command(e, "bench.nudge", args);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchTrivialEdit)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// A nudge with its commit and undo step, then the undo: the cost of one edit
// should hardly grow with the document. Kept out of line so that a profiler
// can count exactly these calls.
[[gnu::noinline]] void edit_and_undo(Engine& e, const json::Value& args) {
  auto r = engine::execute_command(e, "bench.nudge", args);
  benchmark::DoNotOptimize(r);
  auto u = engine::undo(e);
  benchmark::DoNotOptimize(u);
}

void BM_EditAndUndo(benchmark::State& state) {
  engine::SyntheticDocument made = big_document(static_cast<int>(state.range(0)));
  const json::Value args = nudge_first_small_layer(made);
  Engine e = Engine::from_document(std::move(made.document));
  e.commands = &bench_registry();
  // Settles the allocator after the build (freeing the build's change set
  // leaves one-off work for the first large allocation).
  for (int i = 0; i < 200; ++i) {
    (void)engine::execute_command(e, "bench.nudge", args);
    (void)engine::undo(e);
  }
  for (auto _ : state) edit_and_undo(e, args);
}
BENCHMARK(BM_EditAndUndo)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

using bench::resident_bytes;

// Memory per layer of the shared benchmark document: heap bytes in use (as
// the allocator counts them) and the growth of the resident set.
void BM_BytesPerLayer(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  // A first small document sets up what making one keeps for good (the
  // fonts its texts are measured with), so that the counts below are the
  // document's own.
  (void)big_document(10);
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    const std::size_t rss_before = resident_bytes();
    doc::Document d = big_document(layers).document;
    const std::size_t after = mallinfo2().uordblks;
    const std::size_t rss_after = resident_bytes();
    state.counters["rss_per_layer"] =
        (static_cast<double>(rss_after) - static_cast<double>(rss_before)) / layers;
    benchmark::DoNotOptimize(d);
    state.counters["bytes_per_layer"] = static_cast<double>(after - before) / layers;
    state.counters["sizeof_Node"] = static_cast<double>(sizeof(doc::Node));
  }
}
BENCHMARK(BM_BytesPerLayer)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CommitChangedLayers(benchmark::State& state) {
  const engine::SyntheticDocument made = big_document(100'000);
  const doc::Document& old = made.document;
  const auto changed = static_cast<std::size_t>(state.range(0));
  const std::size_t step = made.small_layers.size() / changed;
  const pathops::CommitSteps steps;
  for (auto _ : state) {
    state.PauseTiming();
    doc::Document d = old;
    // The edits spread over the small layers.
    for (std::size_t i = 0; i < changed; ++i) {
      if (doc::Node* n = d.get_node_mut(made.small_layers[i * step])) n->transform.f += 1;
    }
    state.ResumeTiming();
    auto report = pathops::commit_document(d, old, steps);
    benchmark::DoNotOptimize(report);
    benchmark::DoNotOptimize(d);
    state.PauseTiming();
    { doc::Document drop = std::move(d); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CommitChangedLayers)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

json::Value place_args(std::uint32_t colour) {
  return json::Value(json::Object{{"data", json::Value(base::base64_encode(bench::pixel_png(colour)))}});
}

void BM_ImagePlaceAfterMany(benchmark::State& state) {
  const auto before = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  (void)engine::execute_command(e, "file.new", json::Value(json::Object{}));
  for (std::uint32_t i = 0; i < before; ++i) {
    if (!engine::execute_command(e, "image.place", place_args(i))) {
      state.SkipWithError("a placement failed");
      return;
    }
  }
  std::uint32_t next = before;
  for (auto _ : state) {
    state.PauseTiming();
    const json::Value args = place_args(next++);
    state.ResumeTiming();
    auto placed = engine::execute_command(e, "image.place", args);
    if (!placed) state.SkipWithError(placed.error().to_string().c_str());
    benchmark::DoNotOptimize(placed);
  }
  state.counters["images_before"] = before;
}
BENCHMARK(BM_ImagePlaceAfterMany)->Arg(2'000)->Arg(16'000)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_DuplicateWholePage(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Engine>();
    engine::add_tab(*e, engine::open_document(bench::flat_page(n)));
    (void)engine::execute_command(*e, "select.all", json::Value(json::Object{}));
    state.ResumeTiming();
    auto made = engine::execute_command(*e, "edit.duplicate", json::Value(json::Object{}));
    state.PauseTiming();
    if (!made) state.SkipWithError(made.error().to_string().c_str());
    if (made && made->find("ids")->as_array().size() != n) state.SkipWithError("not every layer was copied");
    e.reset();
    state.ResumeTiming();
  }
  state.counters["layers"] = static_cast<double>(n);
}
BENCHMARK(BM_DuplicateWholePage)->Arg(10'000)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
