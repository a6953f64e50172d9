// The component section's list of local components on the shared benchmark
// document of 10^5 layers holding 2,001 components (its Button and its 2,000
// screens made components, each holding its header, card, Button instances
// and small layers), and the editor's frame while a canvas drag moves
// a layer with the section shown. The list is rebuilt by a walk of every
// layer; after an edit that touches no component (a drag step) the list of
// the document before is kept, at the cost of comparing the two documents'
// changed records.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench_documents.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "headless_toolkit.hpp"
#include "ui/component_panel/local_components.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/widget_memory.hpp"

namespace {

using namespace sketvane;

constexpr std::size_t kLayers = 100000;

// Every screen of the shared document made a main component with a boolean
// and a text property.
engine::SyntheticDocument components_document() {
  engine::SyntheticDocument made = bench::synthetic_document(kLayers);
  doc::Document& d = made.document;
  for (const doc::NodeId frame : made.screens) {
    doc::Node* node = d.get_node_mut(frame);
    doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Component);
    auto& component = std::get<doc::NodeKind::Component>(kind.value);
    component.props["Shown"] = doc::BooleanProp{true};
    component.props["Title"] = doc::TextProp{"Title"};
    node->kind = std::move(kind);
  }
  d.take_changed();
  return made;
}

// The walk of every layer, as after an edit that adds or renames one.
void BM_LocalComponentsBuild(benchmark::State& state) {
  const doc::Document d = components_document().document;
  for (auto _ : state) {
    std::vector<ui::component_panel::LocalComponent> list = ui::component_panel::build_local_components(d);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["components"] =
      static_cast<double>(ui::component_panel::build_local_components(d).size());
}

// One drag step (a small layer moved) and the list asked for after it: the
// cached list is kept.
void BM_LocalComponentsAfterDragStep(benchmark::State& state) {
  bench::HeadlessToolkit headless(800, 600, false);
  engine::SyntheticDocument made = components_document();
  const std::vector<doc::NodeId> rects = std::move(made.small_layers);
  auto app = std::make_unique<ui::EditorApp>(engine::Engine::from_document(std::move(made.document)),
                                             ui::HostHooks{});
  ui::WidgetMemory& memory = ui::widget_memory(ImGui::GetCurrentContext());
  engine::OpenDoc& tab = app->engine.tabs[0];
  (void)ui::component_panel::local_components(*app, memory);
  double x = 0;
  for (auto _ : state) {
    tab.document.make_mut().node_mut(rects.front()).value()->transform.e = x += 1;
    ++tab.change_counter;
    benchmark::DoNotOptimize(ui::component_panel::local_components(*app, memory).get());
  }
}

// The editor's frame while a drag moves the selected layer one point per
// frame (each step a command inside the drag's gesture, then the frame):
// with one of the screens made main components selected the component
// section is shown; with one of the small layers selected it is not.
void drag_frames(benchmark::State& state, bool component_selected) {
  bench::HeadlessToolkit headless(1440, 900, true);
  engine::SyntheticDocument made = components_document();
  const doc::NodeId target = component_selected ? made.screens.front() : made.small_layers[5];
  auto app = std::make_unique<ui::EditorApp>(engine::Engine::from_document(std::move(made.document)),
                                             ui::HostHooks{});
  app->ui.title_bar_mode = 1;
  const std::vector<doc::NodeId> ids{target};
  app->engine.tabs[0].selection = ids;
  ui::FrameContext frame;
  frame.window_rect = {0, 0, 1440, 900};
  double t = 0, x = 0;
  auto one_frame = [&] {
    frame.time = t += 1.0 / 60.0;
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app->update(frame);
    ImGui::Render();
  };
  for (int i = 0; i < 3; ++i) one_frame();
  for (auto _ : state) {
    ui::commit_field_edit(*app, ids, "x", ui::node_set_args_plain, ui::FieldEdit{x += 1, true, false});
    one_frame();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  ui::commit_field_edit(*app, ids, "x", ui::node_set_args_plain, ui::FieldEdit{x, true, true});
}
void BM_DragFrameComponentSelected(benchmark::State& state) { drag_frames(state, true); }
void BM_DragFrameRectangleSelected(benchmark::State& state) { drag_frames(state, false); }

}  // namespace

BENCHMARK(BM_LocalComponentsBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalComponentsAfterDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFrameComponentSelected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrameRectangleSelected)->Unit(benchmark::kMillisecond);
