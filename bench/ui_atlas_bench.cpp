// The interface font atlas with every fallback this machine's installed
// fonts give: kana, Han and Hangul, Hebrew and Arabic, each family baked at
// every size it is drawn at. Measures one rebuild as the editor makes it
// when the script mask grows (the atlas, then the renderer's RGBA copy of
// it) and reports the atlas's size.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string_view>

#include "text/font_database.hpp"
#include "ui/font_discovery.hpp"
#include "ui/ui_fonts.hpp"

namespace {

using namespace sketvane;

void atlas_with_every_fallback(benchmark::State& state, std::string_view language) {
  text::FontDatabase::load();
  const ui::UiFontSet set = ui::build_font_set(true, ui::kAllScripts, language);
  ImGuiContext* context = ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  int width = 0, height = 0;
  for (auto _ : state) {
    ui::install_ui_fonts(set, ui::kAllScripts);
    unsigned char* pixels = nullptr;
    if (!atlas.Build()) state.SkipWithError("the atlas did not build");
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    benchmark::DoNotOptimize(pixels);
  }
  int glyphs = 0;
  for (const ImFont* font : atlas.Fonts) glyphs += font->Glyphs.Size;
  state.counters["fonts"] = static_cast<double>(set.fonts.size());
  state.counters["faces"] = static_cast<double>(atlas.Fonts.Size);
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["width"] = static_cast<double>(width);
  state.counters["height"] = static_cast<double>(height);
  state.counters["alpha_bytes"] = static_cast<double>(width) * height;
  state.counters["rgba_bytes"] = static_cast<double>(width) * height * 4;
  ImGui::DestroyContext(context);
}

void BM_UiAtlasEveryFallbackEnglish(benchmark::State& state) { atlas_with_every_fallback(state, "en"); }
BENCHMARK(BM_UiAtlasEveryFallbackEnglish)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UiAtlasEveryFallbackChinese(benchmark::State& state) { atlas_with_every_fallback(state, "zh-Hans"); }
BENCHMARK(BM_UiAtlasEveryFallbackChinese)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
