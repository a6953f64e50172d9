// Opening REST API file JSON of 100,000 layers as the console program does
// (`engine::open_document_file`: the file read whole, parsed, mapped into a
// new document and finished): the time to open it and the peak resident
// set while opening. The file is one page of 1,000 frames, each holding 99
// rectangles with a position, a size, a solid fill and a stroke, written
// once to a temporary folder. Release build, on a machine shared with other
// builds: 100,001 layers from 37 MB of JSON opened in about 1.2 s, the
// resident set growing by about 260 MB at its peak.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench_memory.hpp"
#include "engine/files/open_file.hpp"

namespace {

using namespace sketvane;

constexpr int kFrames = 1000;
constexpr int kPerFrame = 99;

using bench::reset_peak_resident;
using bench::status_bytes;

// The folder of the generated file, removed when the program ends.
struct ScratchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / fmt::format("sketvane-rest-bench-{}", ::getpid());
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& rest_file() {
  static const ScratchFolder folder;
  static const std::string path = [] {
    const auto& dir = folder.path;
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "large.json").string();
    std::ofstream out(file, std::ios::binary);
    out << R"({"name": "Large", "document": {"id": "0:0", "type": "DOCUMENT", "children": [{"id": "0:1", "type": "CANVAS", "name": "Page", "children": [)";
    int id = 2;
    for (int f = 0; f < kFrames; ++f) {
      const double fx = (f % 40) * 500.0;
      const double fy = (f / 40) * 500.0;
      out << (f ? "," : "")
          << fmt::format(R"({{"id": "1:{}", "type": "FRAME", "name": "Frame {}", "absoluteBoundingBox": {{"x": {}, "y": {}, "width": 480, "height": 480}}, "relativeTransform": [[1, 0, {}], [0, 1, {}]], "fills": [{{"type": "SOLID", "color": {{"r": 1, "g": 1, "b": 1, "a": 1}}}}], "children": [)",
                         id++, f, fx, fy, fx, fy);
      for (int r = 0; r < kPerFrame; ++r) {
        const double x = (r % 10) * 48.0;
        const double y = (r / 10) * 48.0;
        out << (r ? "," : "")
            << fmt::format(R"({{"id": "1:{}", "type": "RECTANGLE", "name": "Cell {}", "absoluteBoundingBox": {{"x": {}, "y": {}, "width": 40, "height": 40}}, "relativeTransform": [[1, 0, {}], [0, 1, {}]], "fills": [{{"type": "SOLID", "color": {{"r": 0.2, "g": 0.4, "b": 0.8, "a": 1}}}}], "strokes": [{{"type": "SOLID", "color": {{"r": 0, "g": 0, "b": 0, "a": 1}}}}], "strokeWeight": 1, "cornerRadius": 4}})",
                           id++, r, fx + x, fy + y, x, y);
      }
      out << "]}";
    }
    out << "]}]}}";
    return file;
  }();
  return path;
}

void BM_OpenRestFile(benchmark::State& state) {
  const std::string& file = rest_file();
  const double file_bytes = static_cast<double>(std::filesystem::file_size(file));
  std::size_t peak = 0;
  std::size_t layers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reset_peak_resident();
    const std::size_t before = status_bytes("VmRSS");
    state.ResumeTiming();
    auto loaded = engine::open_document_file(file);
    state.PauseTiming();
    if (!loaded) {
      state.SkipWithError(loaded.error().to_string().c_str());
      break;
    }
    layers = loaded->document.nodes().size();
    peak = std::max(peak, status_bytes("VmHWM") - std::min(before, status_bytes("VmHWM")));
    state.ResumeTiming();
  }
  state.counters["layers"] = static_cast<double>(layers);
  state.counters["file_MB"] = file_bytes / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_OpenRestFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
