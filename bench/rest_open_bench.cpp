// Opening REST API file JSON of 100,000 layers as the console program does
// (`engine::open_document_file`: the file read whole, parsed, mapped into a
// new document and finished): the time to open it and the peak resident
// set while opening. The file is one page of 1,000 frames, each holding 99
// rectangles with a position, a size, a solid fill and a stroke, written
// once to a temporary folder.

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

std::size_t status_bytes(std::string_view field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  std::size_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    const std::string_view l(line);
    if (l.starts_with(field) && l.size() > field.size() && l[field.size()] == ':') {
      kb = std::strtoull(line + field.size() + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

void reset_peak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

const std::string& rest_file() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("sketvane-rest-bench-{}", ::getpid());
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
    reset_peak();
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
