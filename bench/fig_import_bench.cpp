// Opening .fig files from memory: decoding the container, schema and
// message, mapping it to the REST form and building the document. Reports
// the time of one open and the peak resident set while it runs, above what
// the process held before (the file's bytes). The files: a generated
// 200,000-layer document; 1,000 overridden instances of a 100-layer
// component; components that each hold two instances of the next one, 20
// levels deep, which the layer limit stops at 200,000 layers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "bench_memory.hpp"
#include "doc/tree/document_generator.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"

namespace {

using namespace sketvane;

const std::vector<std::uint8_t>& large_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    doc::GeneratorOptions options;
    options.layers = 200'000;
    options.pages = 4;
    // Large real files are mostly plain layers.
    options.richness = 0.2;
    auto archive = format::export_fig(doc::generate_document(options), std::nullopt);
    return archive ? std::move(archive->bytes) : std::vector<std::uint8_t>();
  }();
  return bytes;
}

void open_repeatedly(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  if (file.empty()) {
    state.SkipWithError("the fixture did not encode");
    return;
  }
  double peak_above = 0;
  std::size_t layers = 0, warnings = 0;
  for (auto _ : state) {
    const double before = static_cast<double>(bench::resident_bytes());
    bench::reset_peak_resident();
    auto opened = format::import_fig(file, "Large");
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    peak_above = std::max(peak_above, static_cast<double>(bench::peak_resident_bytes()) - before);
    layers = opened->document.nodes().size();
    warnings = opened->warnings.size();
    benchmark::DoNotOptimize(opened->document.pages.data());
  }
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  state.counters["nodes"] = static_cast<double>(layers);
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["peak_above_start_MiB"] = peak_above / (1024.0 * 1024.0);
}

void BM_FigImport200kLayers(benchmark::State& state) { open_repeatedly(state, large_file()); }
BENCHMARK(BM_FigImport200kLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigImport1000OverriddenInstances(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = format::testing::canvas_of(format::testing::many_instances_message(1000, 100));
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImport1000OverriddenInstances)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigImportDoublingInstances20Levels(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = format::testing::canvas_of(format::testing::doubling_instances_message(20));
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImportDoublingInstances20Levels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
