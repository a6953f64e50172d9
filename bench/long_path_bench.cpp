// One long vector path on a 1000 × 1000 picture, small and large side by
// side: the time and the peak memory of reading the SVG and rendering it
// should grow in proportion to the path's segments, so the per-segment
// figures of a row and the row ten times longer should be about the same.
// The allocator keeps freed memory as the programs have it keep it, and
// what earlier rows freed is handed back before a row is measured: a row
// run after others found their freed memory and grew less than alone (the
// wandering path of 10^6 segments, 480 against 890 bytes a segment).
//
// Shapes: a stroked polyline wandering in small steps (a long drawn
// line), a filled and stroked path of curves wandering alike, and a path of
// lines between random points of the whole picture (every line crosses a
// share of all the others), and a path of few curves between random points
// of the whole picture (each one flattens to many lines).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>

#include "bench_memory.hpp"
#include "doc/tree/document.hpp"
#include "platform/allocator_settings.hpp"
#include "render/page_render.hpp"
#include "svg/import/svg_import.hpp"

namespace {

using namespace sketvane;

// The programs keep freed memory for the next allocations; so does this one.
[[maybe_unused]] const bool kKeepsFreedMemory = platform::keep_freed_memory();

enum class Shape { Polyline, Wander, Lines, Curves };

// A small deterministic generator, so every run draws the same path.
struct Lcg {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  double next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(std::uint64_t{1} << 53);
  }
};

std::string svg_of(Shape shape, int n) {
  Lcg random;
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\">";
  double x = 500;
  double y = 500;
  auto step = [&](double reach) {
    x = std::clamp(x + (random.next() - 0.5) * reach, 0.0, 1000.0);
    y = std::clamp(y + (random.next() - 0.5) * reach, 0.0, 1000.0);
  };
  if (shape == Shape::Polyline) {
    out += "<polyline fill=\"none\" stroke=\"#204080\" stroke-width=\"2\" points=\"";
    for (int i = 0; i < n; ++i) {
      step(8);
      out += fmt::format("{:.1f},{:.1f} ", x, y);
    }
    out += "\"/>";
  } else {
    out += "<path fill=\"#204080\" stroke=\"#000\" stroke-width=\"1\" d=\"M500,500";
    for (int i = 0; i < n; ++i) {
      if (shape == Shape::Lines) {
        out += fmt::format(" L{:.1f},{:.1f}", random.next() * 1000, random.next() * 1000);
        continue;
      }
      if (shape == Shape::Curves) {
        out += " C";
        for (int k = 0; k < 3; ++k) out += fmt::format(" {:.1f},{:.1f}", random.next() * 1000, random.next() * 1000);
        continue;
      }
      const double x0 = x;
      const double y0 = y;
      step(40);
      if (i % 2)
        out += fmt::format(" L{:.1f},{:.1f}", x, y);
      else
        out += fmt::format(" Q{:.1f},{:.1f} {:.1f},{:.1f}", (x0 + x) / 2 + 5, (y0 + y) / 2 - 5, x, y);
    }
    out += "Z\"/>";
  }
  return out + "</svg>";
}

// Reads the SVG into a new document and renders its page; the error, if any.
std::optional<std::string> read_and_render(std::span<const std::uint8_t> bytes) {
  doc::Document document("Bench");
  const doc::NodeId page = document.pages.front();
  auto imported = svg::import_svg(document, bytes, page, 0, 0, "Drawing");
  if (!imported) return imported.error();
  const render::PixelBuffer picture = render::render_parallel(document, page, {0, 0, 1, 1000, 1000}, {});
  benchmark::DoNotOptimize(picture.pixels.data());
  return std::nullopt;
}

// What the first render of a process makes once (the pool's threads, their
// heaps) is made before any row is measured: it went to the first row
// alone, and a row of 10^4 lines measured 75 MB run first and 44 MB run
// after this.
void warm_up_once() {
  static const bool warmed = [] {
    for (const Shape shape : {Shape::Polyline, Shape::Lines}) {
      const std::string svg = svg_of(shape, 20'000);
      (void)read_and_render({reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()});
    }
    return true;
  }();
  (void)warmed;
}

void BM_LongPath(benchmark::State& state, Shape shape) {
  const int n = static_cast<int>(state.range(0));
  const std::string svg = svg_of(shape, n);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
  warm_up_once();
  double seconds = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    (void)platform::give_back_freed_memory();
    const std::size_t before = bench::resident_bytes();
    bench::reset_peak_resident();
    const auto start = std::chrono::steady_clock::now();
    if (const auto error = read_and_render(bytes)) {
      state.SkipWithError(error->c_str());
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t high = bench::peak_resident_bytes();
    peak = std::max(peak, high > before ? high - before : 0);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_segment"] = seconds / runs / n * 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_B_per_segment"] = static_cast<double>(peak) / n;
}

// One run each: a second would find the stroke's outline in the cache.
BENCHMARK_CAPTURE(BM_LongPath, polyline, Shape::Polyline)
    ->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongPath, wander, Shape::Wander)
    ->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongPath, lines, Shape::Lines)
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongPath, curves, Shape::Curves)
    ->Arg(1'000)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
