// Cutting a name to a column, as the layer and page lists do for every
// visible row on every frame: names of 20, 10 000 and 100 000 characters
// cut to 200 units, measured one unit per character so the cut itself is
// what is timed.
#include <benchmark/benchmark.h>

#include <string>

#include "base/utf8.hpp"
#include "ui/widgets/labels.hpp"

namespace {

using namespace sketvane;

float per_char(std::string_view s) { return static_cast<float>(base::utf8::char_count(s)); }

void BM_FitLabel(benchmark::State& state) {
  const std::string name = "Card " + std::string(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    std::string shown = ui::fit_label(name, 200.0f, per_char);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_FitLabel)->Arg(20)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
