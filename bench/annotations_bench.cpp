// "annotation.list" over every page of a document with 2,000 annotated
// layers (rectangles in frames, a fill and a stroke each, on four pages),
// each annotation pinning three properties whose values are read from the
// layer's inspect listing. The command makes one listing per layer, however
// many of its annotations pin something; the reference path beside it makes
// one per annotation, as a naive reader would, so the two differ once a
// layer holds several annotations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <utility>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/annotations.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

constexpr int kPages = 4;
constexpr int kFramesPerPage = 50;
constexpr int kLayersPerFrame = 10;  // 4 × 50 × 10 = 2,000 annotated layers

doc::Document annotated_document(std::size_t per_layer) {
  doc::Document d("Annotated");
  doc::SolidPaint solid;
  solid.color = {0.2f, 0.4f, 0.8f, 1};
  doc::Paint paint;
  paint.kind = solid;
  for (int p = 0; p < kPages; ++p) {
    const NodeId page = p == 0 ? 1 : doc::add_page(d, "Page").value_or(1);
    for (int f = 0; f < kFramesPerPage; ++f) {
      const NodeId frame =
          doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Frame), "Card", f * 300.0, 0, 280, 600)
              .value_or(0);
      for (int i = 0; i < kLayersPerFrame; ++i) {
        const NodeId id = doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Row",
                                               10, 10 + i * 50.0, 260, 40)
                              .value_or(0);
        doc::Node* n = d.get_node_mut(id);
        n->fills.mut().assign({paint});
        n->strokes.mut().assign({paint});
        for (std::size_t k = 0; k < per_layer; ++k)
          n->rare_mut().annotations.push_back({"Row spacing", {"width", "fill", "strokeWeight"}, std::nullopt});
      }
    }
  }
  d.changed.clear();
  return d;
}

engine::Engine& engine_for(std::size_t per_layer) {
  static std::map<std::size_t, engine::Engine> cache;
  auto [it, fresh] = cache.try_emplace(per_layer);
  if (fresh) engine::add_tab(it->second, engine::open_document(annotated_document(per_layer)));
  return it->second;
}

void counters(benchmark::State& state, std::size_t per_layer) {
  state.counters["layers"] = kPages * kFramesPerPage * kLayersPerFrame;
  state.counters["annotations"] = static_cast<double>(kPages * kFramesPerPage * kLayersPerFrame * per_layer);
}

void BM_AnnotationListAllPages(benchmark::State& state) {
  const auto per_layer = static_cast<std::size_t>(state.range(0));
  engine::Engine& e = engine_for(per_layer);
  const base::json::Value args(base::json::Object{{"page", base::json::Value("all")}});
  for (auto _ : state) {
    auto r = engine::execute_command(e, "annotation.list", args);
    if (!r) state.SkipWithError("annotation.list failed");
    benchmark::DoNotOptimize(r);
  }
  counters(state, per_layer);
}
BENCHMARK(BM_AnnotationListAllPages)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The reference: every annotation's rows computed on their own, one
// listing each.
void BM_PinnedRowsPerAnnotation(benchmark::State& state) {
  const auto per_layer = static_cast<std::size_t>(state.range(0));
  const doc::Document& d = *engine_for(per_layer).active_tab()->document;
  std::vector<NodeId> layers;
  for (NodeId page : d.pages)
    for (NodeId id : engine::collect_annotations(d, page)) layers.push_back(id);
  for (auto _ : state) {
    std::size_t rows = 0;
    for (NodeId id : layers)
      for (const doc::Annotation& a : d.node(id)->rare().annotations)
        rows += engine::annotation_property_rows(d, id, a).size();
    benchmark::DoNotOptimize(rows);
  }
  counters(state, per_layer);
}
BENCHMARK(BM_PinnedRowsPerAnnotation)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
