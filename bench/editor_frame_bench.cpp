// The editor's frame with one open document of 10^2 to 10^5 layers, at rest and
// while the view pans. The toolkit runs headless (its draw lists are built
// but not sent to a GPU), so this is the cost of the frame on the UI
// thread.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench_documents.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_state.hpp"
#include "headless_toolkit.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/editor_app.hpp"
#include "ui/layers/layer_row.hpp"
#include "ui/widget_memory.hpp"
#include "ui/right/effects_section.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/stroke_menus.hpp"

namespace {

using namespace sketvane;

// The editor over the document. The application holds services that point
// back into it, so it is never moved: it lives on the heap for the whole run.
std::unique_ptr<ui::EditorApp> app_over(doc::Document d) {
  auto app = std::make_unique<ui::EditorApp>(engine::Engine::from_document(std::move(d)), ui::HostHooks{});
  app->ui.title_bar_mode = 1;
  return app;
}

// The editor over the shared benchmark document of `layers` layers, and
// that document's small layers.
std::unique_ptr<ui::EditorApp> big_app(std::size_t layers, std::vector<doc::NodeId>* rects = nullptr) {
  engine::SyntheticDocument made = bench::synthetic_document(layers);
  if (rects) *rects = std::move(made.small_layers);
  return app_over(std::move(made.document));
}

// The application's frames in a 1440 x 900 window, 60 a second.
class Frames {
 public:
  explicit Frames(ui::EditorApp& app) : app_(app) { frame_.window_rect = {0, 0, 1440, 900}; }

  // Called at the start of every frame: the input that frame sees.
  std::function<void()> input;

  void next() {
    if (input) input();
    frame_.time = t_ += 1.0 / 60.0;
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app_.update(frame_);
    ImGui::Render();
  }

  // The first frames lay the window out and fit the page into the view;
  // then the view is put at zoom 1 over the first frames, so that every
  // document size shows the same few layers.
  void settle() {
    for (int i = 0; i < 3; ++i) next();
    engine::ViewState& view = app_.engine.tabs[0].view;
    view.zoom = 1;
    view.center_x = view.view_width / 2;
    view.center_y = 50;
  }

 private:
  ui::EditorApp& app_;
  ui::FrameContext frame_;
  double t_ = 0;
};

// The benchmark's frames of the application, the view panning or not.
void time_frames(benchmark::State& state, ui::EditorApp& app, bool pan) {
  Frames frames(app);
  frames.settle();
  for (auto _ : state) {
    if (pan) app.engine.tabs[0].view.center_x += 3.0;
    frames.next();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
}

// `selected` small layers of the shared document are selected (all of them
// past their count): the Design tab shows them.
void run_frames(benchmark::State& state, bool pan, std::size_t selected = 0) {
  bench::HeadlessToolkit headless(1440, 900, true);
  std::vector<doc::NodeId> rects;
  std::unique_ptr<ui::EditorApp> owned = big_app(static_cast<std::size_t>(state.range(0)), &rects);
  rects.resize(std::min(rects.size(), selected));
  owned->engine.tabs[0].selection = rects;
  time_frames(state, *owned, pan);
}

void BM_EditorFrameAtRest(benchmark::State& state) { run_frames(state, false); }
// The Design tab with one small layer of the document selected, and with
// every small layer selected.
void BM_EditorFrameDesignTabOne(benchmark::State& state) { run_frames(state, false, 1); }
void BM_EditorFrameDesignTabAll(benchmark::State& state) { run_frames(state, false, SIZE_MAX); }

// One frame of a scrubbed field: the command and the commit of a drag step
// on one small layer of the document, inside the drag's gesture.
void BM_ScrubStep(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  std::vector<doc::NodeId> rects;
  std::unique_ptr<ui::EditorApp> owned = big_app(static_cast<std::size_t>(state.range(0)), &rects);
  ui::EditorApp& app = *owned;
  const std::vector<doc::NodeId> ids{rects.front()};
  double x = 0;
  for (auto _ : state) {
    x += 1;
    ui::commit_field_edit(app, ids, "x", ui::node_set_args_plain, ui::FieldEdit{x, true, false});
  }
  ui::commit_field_edit(app, ids, "x", ui::node_set_args_plain, ui::FieldEdit{x, true, true});
  benchmark::DoNotOptimize(app.engine.tabs[0].undo.size());
}
void BM_EditorFramePanning(benchmark::State& state) { run_frames(state, true); }

// The Design tab's Layout section with every one of `layers` auto-layout
// frames selected (all sharing one auto layout, each holding a rectangle):
// the shared layout and the section's other values come from the
// selection's facts, worked out once for the snapshot and selection.
void BM_EditorFrameLayoutSection(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  doc::Document d("Stacks");
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<doc::NodeId> frames;
  frames.reserve(count);
  doc::AutoLayout layout;
  layout.gap = 8;
  for (std::size_t i = 0; i < count; ++i) {
    const doc::NodeId frame = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Stack",
                                                    static_cast<double>(i % 1000) * 120, static_cast<double>(i / 1000) * 120, 100, 100);
    d.get_node_mut(frame)->layout = layout;
    (void)doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect", 0, 0, 10, 10);
    frames.push_back(frame);
  }
  d.take_changed();
  auto owned = app_over(std::move(d));
  owned->engine.tabs[0].selection = frames;
  time_frames(state, *owned, false);
}

// The Design tab's Effects section with every small layer of the shared
// document of `layers` layers selected, all sharing four effects, the first
// of them open: the shared list is compared once for the snapshot and
// selection, not every frame.
void BM_EditorFrameEffectsSection(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  engine::SyntheticDocument made = bench::synthetic_document(static_cast<std::size_t>(state.range(0)));
  doc::Document& d = made.document;
  const std::vector<doc::NodeId> rects = std::move(made.small_layers);
  std::vector<doc::Effect> effects;
  for (const char* kind : {"dropShadow", "innerShadow", "layerBlur", "noise"}) {
    effects.push_back(*doc::default_effect_named(kind));
  }
  for (const doc::NodeId id : rects) d.get_node_mut(id)->cold_mut().effects = effects;
  d.take_changed();
  auto owned = app_over(std::move(d));
  owned->engine.tabs[0].selection = rects;
  ui::set_effect_open(ui::widget_memory(ImGui::GetCurrentContext()), 0, true);
  time_frames(state, *owned, false);
}

// The pointer rests on the canvas of the shared document, whose screens
// all carry two guides (and the page two of its own), rulers on: the guides
// panel looks for a guide under the pointer every frame from the list kept
// for the snapshot, so the frame does not walk the page.
void BM_EditorFrameHoverGuides(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  engine::SyntheticDocument made = bench::synthetic_document(static_cast<std::size_t>(state.range(0)));
  doc::Document& d = made.document;
  for (const doc::NodeId frame : made.screens) {
    d.get_node_mut(frame)->rare_mut().guides = {doc::Guide{.vertical = true, .offset = 50},
                                                doc::Guide{.vertical = false, .offset = 50}};
  }
  if (auto* page = d.get_node_mut(1)->as<doc::NodeKind::Page>()) {
    page->guides = {doc::Guide{.vertical = true, .offset = 333}, doc::Guide{.vertical = false, .offset = 333}};
  }
  d.take_changed();
  auto owned = app_over(std::move(d));
  owned->engine.tabs[0].view.rulers = true;
  // Over the canvas, beside (not on) a guide.
  ImGui::GetIO().MousePos = ImVec2(700, 460);
  time_frames(state, *owned, false);
}

// The Design tab with every one of `layers` rectangles selected, each with
// its own copy of the same three fills: the Appearance, Fill and Stroke
// sections show one shared list, whose comparison across the selection is
// made once for the snapshot and selection, not on every frame.
void BM_EditorFramePaintSections(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  doc::Document d("Paints");
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<doc::NodeId> rects;
  rects.reserve(count);
  const std::vector<doc::Paint> fills = {doc::solid_paint(doc::Color{1, 0, 0, 1}),
                                         doc::solid_paint(doc::Color{0, 1, 0, 0.5f}),
                                         doc::solid_paint(doc::Color{0, 0, 1, 1})};
  for (std::size_t i = 0; i < count; ++i) {
    const doc::NodeId rect = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect",
                                                   static_cast<double>(i % 1000) * 20,
                                                   static_cast<double>(i / 1000) * 20, 10, 10);
    d.get_node_mut(rect)->fills = doc::SharedList<doc::Paint>(std::vector<doc::Paint>(fills));
    rects.push_back(rect);
  }
  d.take_changed();
  auto owned = app_over(std::move(d));
  owned->engine.tabs[0].selection = rects;
  time_frames(state, *owned, false);
}

// The Design tab with every small layer of the shared document of `layers`
// layers selected, each with its own copy of the same dashed, brushed
// stroke and "Advanced stroke" open: the stroke records are compared once
// for the snapshot and selection, so the frame does not walk the selection.
void BM_EditorFrameStrokeSection(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  engine::SyntheticDocument made = bench::synthetic_document(static_cast<std::size_t>(state.range(0)));
  doc::Document& d = made.document;
  const std::vector<doc::NodeId> rects = std::move(made.small_layers);
  doc::StrokeProps stroke;
  stroke.weight = 2;
  stroke.dashes = {4, 2};
  stroke.brush = doc::Brush{.preset = "dots"};
  for (const doc::NodeId id : rects) {
    doc::Node* node = d.get_node_mut(id);
    node->strokes = doc::SharedList<doc::Paint>(std::vector<doc::Paint>{doc::solid_paint(doc::Color{0, 0, 0, 1})});
    node->stroke = doc::StrokeProps(stroke);
  }
  d.take_changed();
  auto owned = app_over(std::move(d));
  owned->engine.tabs[0].selection = rects;
  ui::widget_memory(ImGui::GetCurrentContext()).store<bool>(ui::widget_id("stroke_adv"), true);
  time_frames(state, *owned, false);
}

// A page of `count` rectangles side by side, none in a frame: selecting
// all of the page selects every layer of the document.
doc::Document flat_page(std::size_t count) {
  doc::Document d("Flat");
  for (std::size_t i = 0; i < count; ++i) {
    (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect",
                               static_cast<double>(i % 1000) * 20, static_cast<double>(i / 1000) * 20, 10, 10);
  }
  d.take_changed();
  return d;
}

// The editor over a flat page of `count` rectangles, its view settled.
struct FlatPageFrames {
  bench::HeadlessToolkit headless{1440, 900, true};
  std::unique_ptr<ui::EditorApp> app;
  Frames frames;
  explicit FlatPageFrames(std::size_t count) : app(app_over(flat_page(count))), frames(*app) { frames.settle(); }
};

// "Select all" on a page of `layers` rectangles and the first frame after
// it, where the Design tab's summary and the selection outlines' page
// geometry are worked out for the new selection. Before each one (not
// timed) one rectangle is selected and shown for two frames, so that
// nothing kept for the last selection of everything is of use.
// "next_frame_us" is the frame after that first one.
void BM_EditorFrameAfterSelectAll(benchmark::State& state) {
  FlatPageFrames flat(static_cast<std::size_t>(state.range(0)));
  ui::EditorApp& app = *flat.app;
  Frames& frames = flat.frames;
  const base::json::Value no_args{base::json::Object{}};
  const doc::NodeId one = app.engine.tabs[0].document->node(1)->children.front();
  double next_frame_us = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::set_selection(app.engine, {one});
    frames.next();
    frames.next();
    state.ResumeTiming();
    (void)app.run_command("select.all", no_args);
    frames.next();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    frames.next();
    next_frame_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["selected"] = static_cast<double>(app.engine.tabs[0].selection.size());
  state.counters["next_frame_us"] = next_frame_us / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

// A layer added to a selection of all the others ("select.add", as a
// Shift-click makes it) and the first frame after it: the selection's
// outline facts and the Design tab's summary grow by the added layer
// instead of being worked out again.
// Before each one (not timed) the selection is put back and two frames
// show it.
void BM_EditorFrameAfterAddingOneToAll(benchmark::State& state) {
  FlatPageFrames flat(static_cast<std::size_t>(state.range(0)));
  ui::EditorApp& app = *flat.app;
  Frames& frames = flat.frames;
  (void)app.run_command("select.all", base::json::Value(base::json::Object{}));
  std::vector<doc::NodeId> others = app.engine.tabs[0].selection;
  const doc::NodeId added = others.back();
  others.pop_back();
  const base::json::Value args(base::json::Object{{"ids", base::json::Value(base::json::Array{base::json::Value(added)})}});
  for (auto _ : state) {
    state.PauseTiming();
    engine::set_selection(app.engine, others);
    frames.next();
    frames.next();
    state.ResumeTiming();
    (void)app.run_command("select.add", args);
    frames.next();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["selected"] = static_cast<double>(app.engine.tabs[0].selection.size());
}

// The steady frame with every one of `layers` rectangles selected while the
// pointer rests on one of them: the hovered layer's boolean-group operands
// join those the selection's facts keep, without walking the selection.
void BM_EditorFrameAllSelectedHovered(benchmark::State& state) {
  FlatPageFrames flat(static_cast<std::size_t>(state.range(0)));
  ui::EditorApp& app = *flat.app;
  Frames& frames = flat.frames;
  (void)app.run_command("select.all", base::json::Value(base::json::Object{}));
  const doc::NodeId hovered = app.engine.tabs[0].selection.front();
  frames.input = [&] { engine::pointer_state(app.engine).hovered = std::pair{app.engine.tabs[0].id, hovered}; };
  frames.next();
  for (auto _ : state) {
    frames.next();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["hovered"] = engine::hovered_layer(app.engine) == hovered ? 1 : 0;
}

// A frame of the brush menu's popup body: "None" and eight entries, each
// running its brush over a 64 × 10 preview.
void BM_BrushMenuFrame(benchmark::State& state) {
  bench::HeadlessToolkit headless(1440, 900, true);
  std::vector<doc::NodeId> rects;
  std::unique_ptr<ui::EditorApp> owned = big_app(100, &rects);
  const std::vector<doc::NodeId> ids{rects.front()};
  for (auto _ : state) {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({200, 300});
    ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration);
    ui::brush_menu(*owned, ids);
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
}

// The frame must not grow with the document: 10^2, 10^4 and 10^5 layers.
BENCHMARK(BM_EditorFrameAtRest)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFramePanning)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrameDesignTabOne)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrameDesignTabAll)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrubStep)->Arg(10'000)->Unit(benchmark::kMicrosecond);
// The Position section (with the rest of the Design tab) over 10^4
// selected layers is BM_EditorFrameDesignTabAll/10000.
BENCHMARK(BM_EditorFrameHoverGuides)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrameLayoutSection)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFramePaintSections)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrameEffectsSection)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFrameStrokeSection)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
// Goal for both: within one frame at 60 Hz (16.7 ms) at 10^5.
BENCHMARK(BM_EditorFrameAfterSelectAll)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameAfterAddingOneToAll)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameAllSelectedHovered)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushMenuFrame)->Unit(benchmark::kMicrosecond);

// ---- the layers panel

// How the layers list is used while the frames are measured.
enum class LayersUse { Collapsed, ExpandedMiddle, Scrub, Search };

void run_layers_frames(benchmark::State& state, LayersUse use) {
  bench::HeadlessToolkit headless(1440, 900, true);
  const auto layers = static_cast<std::size_t>(state.range(0));
  engine::SyntheticDocument made = bench::synthetic_document(layers);
  doc::Document& d = made.document;
  const std::vector<doc::NodeId> rects = std::move(made.small_layers);
  std::vector<doc::NodeId> frames;
  for (doc::NodeId id : d.node(1)->children) frames.push_back(id);
  std::unique_ptr<ui::EditorApp> owned = app_over(std::move(d));
  ui::EditorApp& app = *owned;
  if (use == LayersUse::ExpandedMiddle || use == LayersUse::Scrub) {
    for (doc::NodeId id : frames) app.ui.expanded_layers.insert(id);
    // Selecting the middle layer scrolls the list to it.
    app.engine.tabs[0].selection = {rects[rects.size() / 2]};
  }
  // The canvas at zoom 1 over the first frames, as in the frames above, so
  // that the canvas's share stays the same for every document size.
  Frames frame_loop(app);
  frame_loop.settle();
  const doc::NodeId scrubbed = rects[rects.size() / 2];
  double width = 10;
  std::size_t typed = 0;
  for (auto _ : state) {
    if (use == LayersUse::Scrub) {
      // One edit per frame, as a scrubbed field makes: a new document each time.
      width += 1;
      (void)app.run_command("node.set",
                            base::json::Value(base::json::Object{
                                {"ids", base::json::Value(base::json::Array{base::json::Value(scrubbed)})},
                                {"props", base::json::Value(base::json::Object{
                                              {"width", *base::json::Value::from_f64(width)}})}}));
    }
    if (use == LayersUse::Search) {
      // A character typed into the search field each frame.
      app.ui.layer_search_open = true;
      app.ui.layer_search = (++typed % 2) ? "rec" : "rect";
    }
    frame_loop.next();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["rows_built"] =
      static_cast<double>(ui::layer_rows_built(ui::widget_memory(ImGui::GetCurrentContext())));
}

void BM_LayersPanelCollapsed(benchmark::State& state) { run_layers_frames(state, LayersUse::Collapsed); }
void BM_LayersPanelExpandedMiddle(benchmark::State& state) { run_layers_frames(state, LayersUse::ExpandedMiddle); }
void BM_LayersPanelWhileScrubbing(benchmark::State& state) { run_layers_frames(state, LayersUse::Scrub); }
void BM_LayersPanelWhileSearching(benchmark::State& state) { run_layers_frames(state, LayersUse::Search); }

BENCHMARK(BM_LayersPanelCollapsed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayersPanelExpandedMiddle)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayersPanelWhileScrubbing)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayersPanelWhileSearching)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// ---- the Assets view

// A frame, then 99 layers in it, and again; every tenth layer a component
// named into one of ten folders; 10^3 paint styles.
std::unique_ptr<ui::EditorApp> assets_app(std::size_t layers) {
  doc::Document d("Assets");
  doc::NodeId frame = 0;
  for (std::size_t i = 0; i < layers; ++i) {
    if (i % 100 == 0) {
      frame = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame",
                                    static_cast<double>(i), 0, 100, 100);
      continue;
    }
    const bool component = i % 10 == 0;
    const std::string name = component ? "Folder " + std::to_string(i % 97 % 10) + "/Part " + std::to_string(i) : "Rect";
    (void)*doc::insert_new_node(d, frame,
                                doc::NodeKind::of_type(component ? doc::NodeType::Component : doc::NodeType::Rectangle),
                                name, static_cast<double>(i % 100), 0, 10, 10);
  }
  for (int i = 0; i < 1000; ++i) {
    doc::Style style;
    style.id = "S:" + std::to_string(i);
    style.name = "Colour " + std::to_string(i);
    d.styles.mut().push_back(std::move(style));
  }
  d.take_changed();
  std::unique_ptr<ui::EditorApp> app = app_over(std::move(d));
  app->ui.left_tab = 1;
  return app;
}

enum class AssetsUse { AtRest, Scrolling, Typing };

// No frame waits for a thumbnail: they are rendered on their own thread,
// and the frames measured here go on whether they have arrived or not
// (the counters give how many frames ended with renders still out, and how
// many pictures had arrived by the end).
void run_assets_frames(benchmark::State& state, AssetsUse use) {
  bench::HeadlessToolkit headless(1440, 900, true);
  std::unique_ptr<ui::EditorApp> owned = assets_app(static_cast<std::size_t>(state.range(0)));
  Frames frames(*owned);
  std::size_t typed = 0;
  frames.input = [&] {
    ImGuiIO& io = ImGui::GetIO();
    if (use == AssetsUse::Scrolling) {
      // The pointer over the panel's list, the wheel turned each frame.
      io.MousePos = ImVec2(150, 500);
      io.MouseWheel = (typed++ / 100) % 2 ? 1.0f : -1.0f;
    }
    if (use == AssetsUse::Typing) {
      ui::widget_memory(ImGui::GetCurrentContext())
          .store(ui::widget_id("asset_filter"), std::string((++typed % 2) ? "part 1" : "part 12"));
    }
  };
  // The canvas behind the view at zoom 1 over the first frames, as in the
  // frames above, so that a larger file does not show more layers there.
  frames.settle();
  const auto thumbnails = ui::widget_memory(ImGui::GetCurrentContext())
                              .get<std::shared_ptr<ui::ThumbnailCache>>(ui::widget_id("asset_thumbs"))
                              .value_or(nullptr);
  std::size_t waiting_frames = 0;
  for (auto _ : state) {
    frames.next();
    // A frame that ends while renders are still out went on without them.
    if (thumbnails && !thumbnails->pending.empty()) ++waiting_frames;
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["frames_with_renders_out"] = static_cast<double>(waiting_frames);
  state.counters["pictures"] = thumbnails ? static_cast<double>(thumbnails->entries.size()) : 0.0;
}

void BM_AssetsViewAtRest(benchmark::State& state) { run_assets_frames(state, AssetsUse::AtRest); }
void BM_AssetsViewScrolling(benchmark::State& state) { run_assets_frames(state, AssetsUse::Scrolling); }
void BM_AssetsViewWhileTyping(benchmark::State& state) { run_assets_frames(state, AssetsUse::Typing); }

BENCHMARK(BM_AssetsViewAtRest)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetsViewScrolling)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetsViewWhileTyping)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
