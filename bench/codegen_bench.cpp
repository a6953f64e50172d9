// Code for a frame of 10,000 layers (50 frames of 200, the most children a
// container writes, alternating rectangles and texts) and for one of
// 20,000: HTML with its CSS rules, and SwiftUI. The writers append to one
// output text, so time and output size must both grow linearly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/codegen/codegen.hpp"

namespace {

using namespace sketvane;

doc::Document frame_of(std::int64_t layers, doc::NodeId& root) {
  doc::Document d("Bench");
  root = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Screen", 0, 0, 1000, 1000).value();
  d.get_node_mut(root)->layout = doc::AutoLayout{};
  for (std::int64_t f = 0; f < layers / 200; ++f) {
    const doc::NodeId group =
        doc::insert_new_node(d, root, doc::NodeKind::of_type(doc::NodeType::Frame), "Row", 0, 0, 1000, 20).value();
    for (int i = 0; i < 200; ++i) {
      const bool text = i % 2 == 1;
      const doc::NodeId id =
          doc::insert_new_node(d, group, doc::NodeKind::of_type(text ? doc::NodeType::Text : doc::NodeType::Rectangle),
                               text ? "Label" : "Swatch", i * 5.0, 0, 4, 20)
              .value();
      doc::Node* n = d.get_node_mut(id);
      n->fills = {doc::solid_paint({0.1f, 0.2f, 0.3f, 1})};
      if (text) n->as<doc::NodeKind::Text>()->characters = "Item " + std::to_string(i);
      n->cold_mut().corners.radii = {2, 2, 2, 2};
    }
  }
  return d;
}

void BM_HtmlCode(benchmark::State& state) {
  doc::NodeId root = 0;
  const doc::Document d = frame_of(state.range(0), root);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string code = engine::html_code(d, root);
    bytes = code.size();
    benchmark::DoNotOptimize(code.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HtmlCode)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SwiftuiCode(benchmark::State& state) {
  doc::NodeId root = 0;
  const doc::Document d = frame_of(state.range(0), root);
  const engine::MarkupContext context{.document = &d, .root = root, .model = nullptr, .base_depth = 0};
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string code;
    engine::swiftui_layer(context, root, 0, code);
    bytes = code.size();
    benchmark::DoNotOptimize(code.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SwiftuiCode)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
