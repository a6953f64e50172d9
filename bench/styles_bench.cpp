// The commit after an edit, with the resolution of variables and styles an
// engine installs: an edit of one variable should cost the layers bound to
// it, and a plain edit in a large document should cost about the same with
// a few bindings as with none.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/styles/resolution.hpp"
#include "pathops/commit.hpp"
#include "pathops/text_measure_fixed.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;
using doc::NodeType;
using doc::VariableValue;

constexpr std::size_t kPerFrame = 100;

pathops::CommitSteps engine_steps() {
  pathops::CommitSteps steps;
  engine::install_resolution_steps(steps);
  steps.measure = pathops::fixed_advance_measure(7, 16);
  steps.layout_memos = pathops::make_layout_memos();
  return steps;
}

// A collection "C" with two modes and `variables` colour variables
// "v0", "v1", ...; a paint style "S:1" bound to v0.
void add_variables(doc::Document& d, std::size_t variables) {
  doc::Collection theme;
  theme.id = "C";
  theme.name = "Theme";
  theme.modes = {{"C/1", "Light"}, {"C/2", "Dark"}};
  d.variables.collections = {theme};
  for (std::size_t i = 0; i < variables; ++i) {
    doc::Variable v;
    v.id = "v" + std::to_string(i);
    v.name = "colour " + std::to_string(i);
    v.collection = "C";
    v.values = {{"C/1", VariableValue{VariableValue::Color{{1, 0, 0, 1}}}},
                {"C/2", VariableValue{VariableValue::Color{{0, 0, 1, 1}}}}};
    d.variables.variables.push_back(std::move(v));
  }
  doc::Style brand;
  brand.id = "S:1";
  brand.name = "Brand";
  brand.kind = {doc::StyleKind::Paint{{doc::solid_paint({1, 0, 0, 1})}}};
  brand.bound = {{"fills/0/color", "v0"}};
  d.styles = {brand};
}

// `layers` rectangles in frames of kPerFrame; the first `bound` are bound
// under "fill" to the variables in turn, every tenth of those links the
// style instead. Committed once, as an editor would have left it.
std::shared_ptr<const doc::Document> make_document(std::size_t layers, std::size_t bound, std::size_t variables,
                                                   const pathops::CommitSteps& steps) {
  auto d = std::make_shared<doc::Document>("Bench");
  const doc::Document empty = *d;
  if (variables > 0) add_variables(*d, variables);
  NodeId frame = 0;
  for (std::size_t i = 0; i < layers; ++i) {
    if (i % kPerFrame == 0)
      frame = doc::insert_new_node(*d, 1, doc::NodeKind::of_type(NodeType::Frame), "Frame",
                                   static_cast<double>(i / kPerFrame) * 1100, 0, 1000, 1000)
                  .value();
    const NodeId r = doc::insert_new_node(*d, frame, doc::NodeKind::of_type(NodeType::Rectangle), "Rect",
                                          static_cast<double>(i % 10) * 12, static_cast<double>(i % kPerFrame / 10) * 12,
                                          10, 10)
                         .value();
    if (i >= bound) continue;
    doc::Node& n = *d->get_node_mut(r);
    if (i % 10 == 9) {
      n.rare_mut().styles.fill = "S:1";
    } else {
      n.rare_mut().bound = {{"fill", "v" + std::to_string(i % variables)}};
    }
  }
  d->take_changed();
  engine::resolve_variables(*d, std::nullopt);
  engine::apply_node_styles(*d, nullptr, std::nullopt);
  (void)pathops::commit_document(*d, empty, steps);
  return d;
}

// Edits in turn, each on a copy of the document before it and committed
// against it, as the dispatcher does; one edit before the timed ones lets
// the commit find what it keeps between edits.
template <class Edit>
void run_edits(benchmark::State& state, std::shared_ptr<const doc::Document> before, const pathops::CommitSteps& steps,
               Edit edit) {
  std::size_t n = 0;
  auto one = [&] {
    auto next = std::make_shared<doc::Document>(*before);
    edit(*next, n++);
    auto report = pathops::commit_document(*next, *before, steps);
    benchmark::DoNotOptimize(report);
    before = std::move(next);
  };
  one();
  for (auto _ : state) one();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// One variable's light value changes; `range(0)` layers are bound to the
// document's `range(1)` variables, of which v0 is edited, in a document of
// those layers alone.
void BM_VariableValueChange(benchmark::State& state) {
  const auto bound = static_cast<std::size_t>(state.range(0));
  const auto variables = static_cast<std::size_t>(state.range(1));
  const pathops::CommitSteps steps = engine_steps();
  auto d = make_document(bound, bound, variables, steps);
  run_edits(state, d, steps, [](doc::Document& doc, std::size_t n) {
    const float g = static_cast<float>(n % 2);
    doc.variables.variables[0].values.begin()->second = VariableValue{VariableValue::Color{{1, g, 0, 1}}};
  });
}
BENCHMARK(BM_VariableValueChange)
    ->Args({10'000, 1})
    ->Args({10'000, 100})
    ->Args({100'000, 100})
    ->Iterations(16)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// A plain edit: one rectangle moves, in a document of `range(0)` layers of
// which `range(1)` are bound (with 3 variables) or, at 0, a document
// without variables or styles at all.
void BM_PlainEdit(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const auto bound = static_cast<std::size_t>(state.range(1));
  const pathops::CommitSteps steps = engine_steps();
  auto d = make_document(layers, bound, bound > 0 ? 3 : 0, steps);
  const NodeId target = static_cast<NodeId>(layers / 2 + layers / kPerFrame);
  run_edits(state, d, steps, [target](doc::Document& doc, std::size_t) { doc.get_node_mut(target)->transform.e += 1; });
}
BENCHMARK(BM_PlainEdit)
    ->Args({100'000, 0})
    ->Args({100'000, 20})
    ->Iterations(64)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
