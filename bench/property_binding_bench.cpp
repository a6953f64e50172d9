// Which variable the Design tab's numeric fields show for a selection of
// the bound small layers of the shared document of 10^2 to 10^5 layers: the
// walk over the selected layers that each field made every frame, against
// the common bindings kept per document snapshot and selection that the
// fields read now. One iteration is the lookups of one frame's fields.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_documents.hpp"
#include "engine/core/core_types.hpp"
#include "ui/widgets/common_bindings.hpp"
#include "ui/widgets/property_field.hpp"

namespace {

using namespace sketvane;

// The fields of a rectangle's Design tab that can show a variable.
const char* const kFields[] = {"width",        "height",       "opacity",      "cornerRadius",
                               "topLeftRadius", "topRightRadius", "bottomLeftRadius", "bottomRightRadius",
                               "strokeWeight", "effects/0/color"};

// Every small layer of the shared benchmark document binds its width and
// opacity to one variable each.
engine::DocHandle bound_rectangles(std::size_t layers, std::vector<doc::NodeId>& rects) {
  auto made = bench::synthetic_document(layers);
  doc::Document& d = made.document;
  rects = std::move(made.small_layers);
  d.variables.variables.push_back(doc::Variable{.id = "VariableID:1", .name = "space/md"});
  d.variables.variables.push_back(doc::Variable{.id = "VariableID:2", .name = "fade"});
  for (const doc::NodeId id : rects) {
    auto& bound = d.node_mut(id).value()->rare_mut().bound;
    bound["width"] = "VariableID:1";
    bound["opacity"] = "VariableID:2";
  }
  return engine::DocHandle(std::move(d));
}

void BM_FieldBindingsWalk(benchmark::State& state) {
  std::vector<doc::NodeId> rects;
  const engine::DocHandle document = bound_rectangles(static_cast<std::size_t>(state.range(0)), rects);
  for (auto _ : state) {
    for (const char* field : kFields) benchmark::DoNotOptimize(ui::property_binding(*document, rects, field));
  }
}
BENCHMARK(BM_FieldBindingsWalk)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_FieldBindingsCached(benchmark::State& state) {
  std::vector<doc::NodeId> rects;
  const engine::DocHandle document = bound_rectangles(static_cast<std::size_t>(state.range(0)), rects);
  for (auto _ : state) {
    for (const char* field : kFields) benchmark::DoNotOptimize(ui::cached_property_binding(document, rects, field));
  }
}
BENCHMARK(BM_FieldBindingsCached)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The first frame after an edit: two snapshots in turn, so that every
// frame makes the common bindings afresh.
void BM_FieldBindingsNewSnapshot(benchmark::State& state) {
  std::vector<doc::NodeId> rects;
  const engine::DocHandle first = bound_rectangles(static_cast<std::size_t>(state.range(0)), rects);
  engine::DocHandle second = first;
  second.make_mut().name = "Edited";
  bool which = false;
  for (auto _ : state) {
    const engine::DocHandle& document = (which = !which) ? first : second;
    for (const char* field : kFields) benchmark::DoNotOptimize(ui::cached_property_binding(document, rects, field));
  }
}
BENCHMARK(BM_FieldBindingsNewSnapshot)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
