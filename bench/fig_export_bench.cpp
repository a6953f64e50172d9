// Exporting a generated 100,000-layer document as a .fig archive, all in
// memory: the time of one export, the archive's size, and the process's
// peak resident set (the document included) once the export has run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <optional>

#include "bench_memory.hpp"
#include "doc/tree/document_generator.hpp"
#include "format/fig/export/fig_archive.hpp"

namespace {

using namespace sketvane;

const doc::Document& large_document() {
  static const doc::Document d = [] {
    doc::GeneratorOptions options;
    options.layers = 100'000;
    options.pages = 4;
    // Large real files are mostly plain layers.
    options.richness = 0.2;
    return doc::generate_document(options);
  }();
  return d;
}

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_FigExport100kLayers(benchmark::State& state) {
  const doc::Document& d = large_document();
  const double before = static_cast<double>(bench::resident_bytes()) / (1024.0 * 1024.0);
  std::size_t bytes = 0, notes = 0;
  for (auto _ : state) {
    auto archive = format::export_fig(d, std::nullopt);
    if (!archive) {
      state.SkipWithError(archive.error().text().c_str());
      return;
    }
    bytes = archive->bytes.size();
    notes = archive->notes.size();
    benchmark::DoNotOptimize(archive->bytes.data());
  }
  state.counters["archive_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["notes"] = static_cast<double>(notes);
  state.counters["resident_before_MiB"] = before;
  state.counters["peak_resident_MiB"] = peak_resident_mib();
}
BENCHMARK(BM_FigExport100kLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
