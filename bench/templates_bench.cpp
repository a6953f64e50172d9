// Building the starter templates from scratch, as "file.newFromTemplate"
// and the home screen's thumbnails do: each built template alone, and all
// of the catalogue's templates in a row.
#include <benchmark/benchmark.h>

#include <string>

#include "doc/paint/color.hpp"
#include "engine/core/engine.hpp"
#include "engine/templates/catalogue.hpp"

namespace {

using namespace sketvane;

// Page colour given to each build below, as channels from 0 to 1: 245 / 255 is about 0.96, an
// opaque light grey.
const doc::Color kPage{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1};

void BM_BuildTemplate(benchmark::State& state, std::string id) {
  // Found once before the timed loop, so the lookup is not measured. The id must name a catalogue
  // entry, as the loop dereferences the pointer.
  const engine::TemplateEntry* entry = engine::find_template(id);
  for (auto _ : state) {
    auto built = engine::build_template(*entry, kPage);
    if (!built) {
      // SkipWithError marks the run as failed but does not leave the loop, hence the break.
      state.SkipWithError(built.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(built->nodes().size());
  }
}
BENCHMARK_CAPTURE(BM_BuildTemplate, icon_set, std::string("icon-set"))->Unit(benchmark::kMillisecond);
// The two starters whose build is mostly instance syncs.
BENCHMARK_CAPTURE(BM_BuildTemplate, design_system, std::string("design-system"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTemplate, wireframe_kit, std::string("wireframe-kit"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTemplate, social_posts, std::string("social-posts"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTemplate, slides, std::string("slides"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTemplate, mobile_app, std::string("mobile-app"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTemplate, landing_page, std::string("landing-page"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTemplate, dashboard, std::string("dashboard"))->Unit(benchmark::kMillisecond);

void BM_BuildEveryTemplate(benchmark::State& state) {
  std::size_t built_count = 0;
  for (auto _ : state) {
    // Set back on each pass, so the counter gives the templates built in one pass and not a sum: 7
    // built in each of 10 passes reports 7, not 70.
    built_count = 0;
    for (const engine::TemplateEntry& entry : engine::template_catalogue()) {
      auto built = engine::build_template(entry, kPage);
      // A failed build is left out and the pass goes on, unlike in BM_BuildTemplate; a lower
      // "templates" counter then shows that the time covers fewer finished builds.
      if (!built) continue;
      ++built_count;
      benchmark::DoNotOptimize(built->nodes().size());
    }
  }
  state.counters["templates"] = static_cast<double>(built_count);
}
BENCHMARK(BM_BuildEveryTemplate)->Unit(benchmark::kMillisecond);

}  // namespace
