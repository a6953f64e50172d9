// Opening REST API file JSON of 100,000 layers as the console program does
// (`engine::open_document_file`: the file read whole, parsed, mapped into a
// new document and finished): the time to open it and the peak resident
// set while opening. The file is one page of 1,000 frames, each holding 99
// rectangles with a position, a size, a solid fill and a stroke, written
// once to a temporary folder. Release build, on a machine shared with other
// builds: 100,001 layers from 37 MB of JSON opened in about 1.2 s, the
// resident set growing by about 260 MB at its peak. Beside it, the mapping
// into the document alone, of the same layers parsed once, on one page and
// over four, with the pages built one after another and side by side.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench_memory.hpp"
#include "base/json/reader.hpp"
#include "engine/files/open_file.hpp"
#include "format/rest/rest_import.hpp"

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

// The file's text with its frames dealt out over `pages` pages in turn
// (one page: the file the open reads).
void write_rest_text(std::ostream& out, int pages) {
  out << R"({"name": "Large", "document": {"id": "0:0", "type": "DOCUMENT", "children": [)";
  int id = 2;
  for (int p = 0; p < pages; ++p) {
    out << (p ? "," : "")
        << fmt::format(R"({{"id": "0:{}", "type": "CANVAS", "name": "Page", "children": [)", p + 1);
    for (int f = p; f < kFrames; f += pages) {
      const double fx = (f % 40) * 500.0;
      const double fy = (f / 40) * 500.0;
      out << (f != p ? "," : "")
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
    out << "]}";
  }
  out << "]}}";
}

const std::string& rest_file() {
  static const ScratchFolder folder;
  static const std::string path = [] {
    const auto& dir = folder.path;
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "large.json").string();
    std::ofstream out(file, std::ios::binary);
    write_rest_text(out, 1);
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

// The process's processor time, all threads, in milliseconds.
double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The build alone: the same 100,000 layers, parsed once, mapped into a new
// document with their frames over 1 or 4 pages, the pages built one after
// another (0) or side by side (1). Reports the processor time of all
// threads beside the wall time.
void BM_BuildRestDocument(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  static std::map<int, base::json::Value> parsed;
  if (!parsed.contains(pages)) {
    std::ostringstream text;
    write_rest_text(text, pages);
    auto value = base::json::parse(text.str());
    if (!value) {
      state.SkipWithError("the text did not parse");
      return;
    }
    parsed.emplace(pages, std::move(*value));
  }
  const format::RestPageBuild build{.side_by_side = state.range(1) != 0};
  std::size_t layers = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double before = process_cpu_ms();
    auto built = format::map_rest_document(parsed.at(pages), nullptr, {}, {}, {}, {}, {}, build);
    cpu += process_cpu_ms() - before;
    if (!built) {
      state.SkipWithError(built.error().text().c_str());
      break;
    }
    layers = built->document.nodes().size();
    state.PauseTiming();
    built = std::unexpected(format::FileError::not_valid("dropped"));
    state.ResumeTiming();
  }
  state.counters["layers"] = static_cast<double>(layers);
  state.counters["process_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildRestDocument)->ArgsProduct({{1, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
