// Dev mode's inspection of one text of 10,000 style runs (one character
// each, every run another size and fill), with two fills, a stroke and
// three effects: the listing alone (inspect_layer) and the whole
// "inspect.properties" command through the dispatcher, whose answer is the
// listing as JSON. The listing reads the base style, never the runs, so
// its cost must not grow with them; 10 runs are measured beside for that.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/inspect_layer.hpp"

namespace {

using namespace sketvane;
namespace json = base::json;

struct Scene {
  engine::Engine engine;
  doc::NodeId text = 0;
};

Scene text_of_runs(std::int64_t runs) {
  doc::Document d("Bench");
  const doc::NodeId frame =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Card", 0, 0, 800, 600).value();
  const doc::NodeId id =
      doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Text), "Body", 20, 20, 700, 500).value();
  doc::Node* n = d.get_node_mut(id);
  doc::TextData& text = *n->as<doc::NodeKind::Text>();
  text.characters.assign(static_cast<std::size_t>(runs), 'a');
  for (std::int64_t i = 0; i < runs; ++i) {
    doc::StyleRun run{.start = static_cast<std::uint64_t>(i), .end = static_cast<std::uint64_t>(i + 1),
                      .style = text.style};
    run.style.font_size = 8 + static_cast<double>(i % 40);
    run.style.fills = std::vector<doc::Paint>{doc::solid_paint({static_cast<float>(i % 256) / 255, 0, 0, 1})};
    text.runs.push_back(std::move(run));
  }
  doc::Gradient g;
  g.stops = {{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0.5f}}, {1, {0, 0, 1, 1}}};
  n->fills = {doc::solid_paint({0.1f, 0.2f, 0.3f, 1}), doc::Paint{.kind = g}};
  n->strokes = {doc::solid_paint({0, 0, 0, 1})};
  n->cold_mut().effects = {doc::Effect{doc::DropShadow{}}, doc::Effect{doc::LayerBlur{}}, doc::Effect{doc::Noise{}}};
  n->rare_mut().bound["fontSize"] = "size";
  d.changed.clear();
  Scene s;
  s.text = id;
  engine::add_tab(s.engine, engine::open_document(std::move(d)));
  return s;
}

void BM_InspectLayer(benchmark::State& state) {
  Scene s = text_of_runs(state.range(0));
  const doc::Document& d = *s.engine.active_tab()->document;
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto sections = engine::inspect_layer(d, s.text, engine::ColorFormat::Hsl);
    rows = 0;
    for (const auto& section : sections) rows += section.rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_InspectLayer)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_InspectPropertiesCommand(benchmark::State& state) {
  Scene s = text_of_runs(state.range(0));
  const json::Value args(json::Object{{"id", json::Value(s.text)}, {"colorFormat", json::Value("hsl")}});
  for (auto _ : state) {
    auto r = engine::execute_command(s.engine, "inspect.properties", args);
    if (!r) state.SkipWithError("inspect.properties failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_InspectPropertiesCommand)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
