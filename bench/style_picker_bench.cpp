// The style picker open over a file of 2,000 paint styles in 100 folders
// with three loaded libraries of 200 published styles each: the time of one
// interface frame with the popup, with no search, while searching (a query
// that matches one folder) and scrolled to the middle of the list.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "headless_toolkit.hpp"
#include "ui/editor_app.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/theme.hpp"

namespace {

using namespace sketvane;

constexpr int kFolders = 100;
constexpr int kPerFolder = 20;
constexpr int kLibraries = 3;
constexpr int kLibraryStyles = 200;

// Red rises and blue falls with the shade while green stays at half: 0.3 gives (0.3, 0.5, 0.7).
doc::Style paint_style(std::string id, std::string name, float shade) {
  return {.id = std::move(id),
          .name = std::move(name),
          .description = {},
          .kind = {doc::StyleKind::Paint{{doc::solid_paint({shade, 0.5f, 1 - shade, 1})}}}};
}

std::shared_ptr<const doc::PublishedLibrary> library(int n) {
  doc::Document lib;
  auto published = std::make_shared<doc::PublishedLibrary>();
  published->manifest.id = "lib" + std::to_string(n);
  published->manifest.name = "Library " + std::to_string(n);
  for (int i = 0; i < kLibraryStyles; ++i) {
    const std::string id = "L:" + std::to_string(i);
    // Ten folders of 20 styles in each library; style 37 is "Kit 7/Tone 37". The ids repeat from
    // library to library, so an id alone does not identify a style.
    lib.styles.mut().push_back(paint_style(id, "Kit " + std::to_string(i % 10) + "/Tone " + std::to_string(i), 0.3f));
    // The manifest entry carries the same id as the style in the document, which is what ties the
    // two together.
    published->manifest.styles.push_back({.id = id, .published = true});
  }
  published->document = std::make_shared<const doc::Document>(std::move(lib));
  return published;
}

std::unique_ptr<ui::EditorApp> picker_app(doc::NodeId& rect) {
  doc::Document d;
  // The id goes out through the parameter because the document itself is moved into the app below.
  rect = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 10, 10).value();
  for (int f = 0; f < kFolders; ++f)
    for (int i = 0; i < kPerFolder; ++i)
      d.styles.mut().push_back(paint_style("S:" + std::to_string(f * kPerFolder + i),
                                     "Brand " + std::to_string(f) + "/Colour " + std::to_string(i),
                                     static_cast<float>(i) / kPerFolder));
  doc::Libraries links;
  for (int n = 0; n < kLibraries; ++n)
    links.enabled.push_back({.id = "lib" + std::to_string(n), .name = "Library", .path = "/lib" + std::to_string(n)});
  d.libraries = std::move(links);
  auto app = std::make_unique<ui::EditorApp>(engine::Engine::from_document(std::move(d)), ui::HostHooks{});
  // The key must equal the path of the matching link above, "/lib1" for library 1. Placing the
  // results in the cache directly means no library file has to exist.
  for (int n = 0; n < kLibraries; ++n)
    app->engine.library_cache["/lib" + std::to_string(n)] = engine::LibraryCacheEntry{.result = library(n)};
  app->engine.active_tab()->selection = {rect};
  return app;
}

// 0: no search, 1: a search matching one folder, 2: scrolled half way.
void BM_StylePickerFrame(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  bench::HeadlessToolkit toolkit(1440, 900, true);
  ui::store_tokens(ui::widget_memory(toolkit.context), ui::light_tokens());
  doc::NodeId rect = 0;
  const std::unique_ptr<ui::EditorApp> owned = picker_app(rect);
  ui::EditorApp& app = *owned;
  // No folder number goes beyond 99, so "brand 42/" can fit only one folder's 20 styles, and no
  // library style has "brand" in its name.
  ui::StylePickerState picker{.ids = {rect}, .query = mode == 1 ? "brand 42/" : "", .top = 200};
  for (auto _ : state) {
    // Set afresh for every frame, so nothing the popup changes in its state carries over into the
    // next one.
    app.ui.style_picker = picker;
    ImGui::NewFrame();
    if (mode == 2) {
      // ImGui knows a window only once it has been begun, so the first frame may find none and is
      // then drawn unscrolled.
      if (ImGuiWindow* list = ImGui::FindWindowByName("style_picker_area")) {
        // The children and their scroll ranges are those of the frame before. This has to come
        // before the popup is drawn, because beginning the parent window again empties its list of
        // children.
        for (ImGuiWindow* child : list->DC.ChildWindows) child->Scroll.y = child->ScrollMax.y / 2;
      }
    }
    ui::style_picker_popup(app);
    ImGui::Render();
    // The draw data is complete only after Render.
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.SetLabel(mode == 0 ? "2,000 styles, no search" : mode == 1 ? "searching one folder" : "scrolled half way");
}
BENCHMARK(BM_StylePickerFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
