// Code for a frame of 10,000 layers (50 frames of 200, the most children a
// container writes, alternating rectangles and texts) and for one of
// 20,000: HTML with its CSS rules, and SwiftUI. The writers append to one
// output text, so time and output size must both grow linearly.
// "inspect.code" in React through the dispatcher for an instance of a set
// of 64 variants (its use, then the set's file with a rule set for each
// other variant), and for a component holding 200 nested instances (each
// written as a use of its own component).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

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

doc::NodeId add_node(doc::Document& d, doc::NodeId parent, doc::NodeType type, const std::string& name, double x,
                     double w) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, x, 0, w, 20).value();
}

// A set of 64 variants, each a frame of a label and a swatch whose sizes
// and fills differ, and an instance of its last variant.
doc::Document variant_set(doc::NodeId& instance) {
  doc::Document d("Bench");
  const doc::NodeId set = add_node(d, 1, doc::NodeType::ComponentSet, "Button", 0, 10000);
  doc::NodeId last = 0;
  for (int i = 0; i < 64; ++i) {
    last = add_node(d, set, doc::NodeType::Component, "Tone=T" + std::to_string(i) + ", State=Default", i * 100.0, 90);
    d.get_node_mut(last)->fills = {doc::solid_paint({static_cast<float>(i) / 64, 0.2f, 0.3f, 1})};
    d.get_node_mut(last)->as<doc::NodeKind::Component>()->props["Label"] = doc::TextProp{.default_value = "Go"};
    const doc::NodeId label = add_node(d, last, doc::NodeType::Text, "Label", 4, 40 + i);
    d.get_node_mut(label)->as<doc::NodeKind::Text>()->characters = "Go";
    d.get_node_mut(label)->rare_mut().prop_refs["characters"] = "Label";
    add_node(d, last, doc::NodeType::Rectangle, "Swatch", 50, 10 + i % 7);
  }
  instance = add_node(d, 1, doc::NodeType::Instance, "Button", 0, 90);
  d.get_node_mut(instance)->as<doc::NodeKind::Instance>()->component = last;
  d.get_node_mut(instance)->as<doc::NodeKind::Instance>()->props["Label"] = base::json::Value("Stop");
  return d;
}

// A component holding 200 instances of a Badge with a text property, every
// other one with a changed text.
doc::Document nested_instances(doc::NodeId& component) {
  doc::Document d("Bench");
  const doc::NodeId badge = add_node(d, 1, doc::NodeType::Component, "Badge", 0, 40);
  d.get_node_mut(badge)->as<doc::NodeKind::Component>()->props["Text"] = doc::TextProp{.default_value = "New"};
  component = add_node(d, 1, doc::NodeType::Component, "List", 100, 1000);
  d.get_node_mut(component)->layout = doc::AutoLayout{};
  for (int i = 0; i < 200; ++i) {
    const doc::NodeId inst = add_node(d, component, doc::NodeType::Instance, "Badge", i * 5.0, 40);
    d.get_node_mut(inst)->as<doc::NodeKind::Instance>()->component = badge;
    if (i % 2) d.get_node_mut(inst)->as<doc::NodeKind::Instance>()->props["Text"] = base::json::Value(std::to_string(i));
  }
  return d;
}

void run_inspect_code(benchmark::State& state, doc::Document d, doc::NodeId id) {
  d.changed.clear();
  engine::Engine e;
  engine::add_tab(e, engine::open_document(std::move(d)));
  const base::json::Value args(
      base::json::Object{{"id", base::json::Value(id)}, {"language", base::json::Value("react")}});
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = engine::execute_command(e, "inspect.code", args);
    if (!r) {
      state.SkipWithError("inspect.code failed");
      return;
    }
    bytes = r->find("code")->as_string().size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_InspectCodeReactVariantInstance(benchmark::State& state) {
  doc::NodeId instance = 0;
  doc::Document d = variant_set(instance);
  run_inspect_code(state, std::move(d), instance);
}
BENCHMARK(BM_InspectCodeReactVariantInstance)->Unit(benchmark::kMillisecond);

void BM_InspectCodeReactNestedInstances(benchmark::State& state) {
  doc::NodeId component = 0;
  doc::Document d = nested_instances(component);
  run_inspect_code(state, std::move(d), component);
}
BENCHMARK(BM_InspectCodeReactNestedInstances)->Unit(benchmark::kMillisecond);

}  // namespace
