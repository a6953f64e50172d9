// "component.playground" through the dispatcher on a document of 10^3 to
// 10^5 layers beside one small component: the copy the playground works on
// shares the layers with the document, so a try must cost about the same
// whatever the document's size, never a walk of every layer.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_documents.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace {

using namespace sketvane;

void BM_Playground(benchmark::State& state) {
  doc::Document d = bench::synthetic_document(static_cast<std::size_t>(state.range(0))).document;
  const doc::NodeId component =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Chip", -500, -500, 80, 24).value();
  d.get_node_mut(component)->as<doc::NodeKind::Component>()->props["Label"] = doc::TextProp{.default_value = "Hi"};
  doc::insert_new_node(d, component, doc::NodeKind::of_type(doc::NodeType::Text), "Label", 8, 4, 64, 16).value();
  engine::Engine e = engine::Engine::from_document(std::move(d));
  const base::json::Value args(base::json::Object{
      {"id", base::json::Value(static_cast<std::uint64_t>(component))},
      {"properties", base::json::Value(base::json::Object{{"Label", base::json::Value("Tried")}})}});
  for (auto _ : state) {
    auto r = engine::execute_command(e, "component.playground", args);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Playground)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
