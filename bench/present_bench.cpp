// The prototype player's costs per UI frame and per press: the identity test
// of a document version it already holds (run every UI frame), a
// navigation on a 10^4-layer prototype (its copies share structure), and a
// set-variable action on a 10^5-layer prototype of which 100 layers are
// bound to the variable (only those are resolved again).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "doc/tree/tree.hpp"
#include "engine/styles/resolution.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_state.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

// Two frames of `per_frame` rectangles each; every `bound_every`-th
// rectangle (0: none) binds its opacity to the variable "alpha".
struct Prototype {
  std::shared_ptr<const doc::Document> document;
  NodeId first = 0, second = 0;
};

Prototype make_prototype(int per_frame, int bound_count) {
  doc::Document d;
  d.variables.collections.mut().push_back(doc::Collection{"c", "Theme", {{"m", "Default"}}, {}});
  doc::Variable alpha;
  alpha.id = "v";
  alpha.name = "alpha";
  alpha.collection = "c";
  alpha.resolved_type = doc::VariableType::Number;
  alpha.values["m"] = doc::VariableValue{doc::VariableValue::Number{100}};
  d.variables.variables.push_back(alpha);
  Prototype p;
  p.first = *doc::insert_new_node(d, 1, doc::NodeKind::Frame{}, "First", 0, 0, 400, 800);
  p.second = *doc::insert_new_node(d, 1, doc::NodeKind::Frame{}, "Second", 500, 0, 400, 800);
  int bound = 0;
  for (NodeId frame : {p.first, p.second}) {
    for (int i = 0; i < per_frame; ++i) {
      const NodeId r = *doc::insert_new_node(d, frame, doc::NodeKind::Rectangle{}, "R", i % 400, i / 400, 1, 1);
      if (bound < bound_count && i % (per_frame / bound_count + 1) == 0) {
        d.get_node_mut(r)->rare_mut().bound["opacity"] = "alpha";
        ++bound;
      }
    }
  }
  engine::resolve_variables(d, std::nullopt);
  d.changed.clear();
  p.document = std::make_shared<const doc::Document>(std::move(d));
  return p;
}

void BM_SameVersionIsTheIdentityTest(benchmark::State& bench) {
  const Prototype p = make_prototype(5'000, 0);
  ui::PresentState s = ui::present_new(p.first);
  ui::present_set_document(s, p.document, 0);
  for (auto _ : bench) {
    ui::present_set_document(s, p.document, 1);
    benchmark::DoNotOptimize(s.generation);
  }
}
BENCHMARK(BM_SameVersionIsTheIdentityTest);

void BM_NavigateOnTenThousandLayers(benchmark::State& bench) {
  const Prototype p = make_prototype(5'000, 0);
  ui::PresentState s = ui::present_new(p.first);
  ui::present_set_document(s, p.document, 0);
  double now = 0;
  for (auto _ : bench) {
    const NodeId to = s.current_frame == p.first ? p.second : p.first;
    const bool moved = ui::run_prototype_actions(s, {doc::Action::Navigate{to, false}},
                                                 ui::ActionContext{.kind = 1, .duration = 0.3, .now = now += 1}, 0);
    benchmark::DoNotOptimize(moved);
  }
}
BENCHMARK(BM_NavigateOnTenThousandLayers)->Unit(benchmark::kMicrosecond);

void BM_SetVariableBoundToAHundredOfTenToTheFive(benchmark::State& bench) {
  const Prototype p = make_prototype(50'000, 100);
  ui::PresentState s = ui::present_new(p.first);
  ui::present_set_document(s, p.document, 0);
  double value = 0;
  for (auto _ : bench) {
    value = value == 50 ? 25 : 50;
    const doc::Action set{doc::Action::SetVariable{"alpha", doc::VariableValue{doc::VariableValue::Number{value}}, {}}};
    const bool changed = ui::run_prototype_actions(s, set, ui::ActionContext{.source = p.first}, 0);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_SetVariableBoundToAHundredOfTenToTheFive)->Unit(benchmark::kMillisecond);

}  // namespace
