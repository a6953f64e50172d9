// The prototype player's costs per UI frame and per press: the identity test
// of a document version it already holds (run every UI frame), a
// navigation on a 10^4-layer prototype (its copies share structure), and a
// set-variable action on a 10^5-layer prototype of which 100 layers are
// bound to the variable (only those are resolved again); a still UI frame
// of present mode (two stage layouts, the stage input of an idle pointer and
// the picture lookup) and one smart-animate in-between of a 393 × 852 frame
// (the in-between document and its picture).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "doc/tree/tree.hpp"
#include "engine/styles/resolution.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_input.hpp"
#include "ui/present/present_layout.hpp"
#include "ui/present/present_pictures.hpp"
#include "ui/present/smart_animate.hpp"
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

// A still player costs two layouts, the idle input and a cache lookup: no
// picture is rendered.
void BM_StillFrameOfPresentMode(benchmark::State& bench) {
  const Prototype p = make_prototype(500, 0);
  ui::PresentState s = ui::present_new(p.first);
  ui::present_set_document(s, p.document, 0);
  ui::PresentPictures pictures({}, [](const ui::ColorImage&, NodeId) { return std::make_shared<int>(0); });
  const ui::Rect stage{0, 40, 1280, 800};
  auto layout = ui::present_layout(s, stage, 32, false);
  (void)pictures.picture(s, layout->document, s.current_frame, layout->placement.zoom, 1, {}, 8192);
  while (pictures.pending() > 0) pictures.receive(s);
  ui::StageInput idle;
  idle.pointer = std::pair{5.0f, 60.0f};
  idle.stage_contains = true;
  idle.dt = 1.0 / 60;
  for (auto _ : bench) {
    auto before = ui::present_layout(s, stage, 32, false);
    ui::present_frame_input(s, *before, idle, 1);
    auto after = ui::present_layout(s, stage, 32, false);
    auto picture = pictures.picture(s, after->document, s.current_frame, after->placement.zoom, 1, {}, 8192);
    benchmark::DoNotOptimize(picture);
  }
  if (pictures.pending() != 0) bench.SkipWithError("a still frame asked for a picture");
}
BENCHMARK(BM_StillFrameOfPresentMode)->Unit(benchmark::kMicrosecond);

// One in-between of a smart-animate change between two 393 × 852 frames of
// 40 layers each, half of them moved: the document and its picture at 2
// pixels per point.
void BM_SmartAnimateInBetween(benchmark::State& bench) {
  doc::Document d;
  const NodeId a = *doc::insert_new_node(d, 1, doc::NodeKind::Frame{}, "A", 0, 0, 393, 852);
  const NodeId b = *doc::insert_new_node(d, 1, doc::NodeKind::Frame{}, "B", 500, 0, 393, 852);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Card " + std::to_string(i);
    (void)doc::insert_new_node(d, a, doc::NodeKind::Rectangle{}, name, 10, 20.0 * i, 180, 16);
    (void)doc::insert_new_node(d, b, doc::NodeKind::Rectangle{}, name, i % 2 ? 200 : 10, 20.0 * i, 180, 16);
  }
  for (NodeId f : {a, b}) d.get_node_mut(f)->fills.mut().push_back(doc::solid_paint(doc::Color{1, 1, 1, 1}));
  const auto shared = std::make_shared<const doc::Document>(std::move(d));
  double t = 0;
  for (auto _ : bench) {
    t = t >= 0.9 ? 0.1 : t + 0.1;
    auto between = std::make_shared<const doc::Document>(ui::smart_animate_document(*shared, a, *shared, b, t));
    auto picture = ui::render_picture(ui::PictureJob{between, b, 1, 2.0, 0, 0.005, 8192, true});
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_SmartAnimateInBetween)->Unit(benchmark::kMillisecond);

}  // namespace
