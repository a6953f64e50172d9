// Outlining long strokes: dashed, width-profiled, brushed, clipped.
#include <benchmark/benchmark.h>

#include <cmath>

#include "doc/paint/stroke.hpp"
#include "geom/bezier_path.hpp"
#include "geom/flatten.hpp"
#include "pathops/brush.hpp"
#include "pathops/stroke_outline.hpp"
#include "pathops/variable_stroke.hpp"

namespace {

using namespace sketvane;

// A wavy open path of `n` cubic segments, each 40 units long.
geom::BezierPath wave(int n) {
  geom::BezierPath p;
  p.move_to({0, 0});
  for (int i = 0; i < n; ++i) {
    const double x = i * 40.0;
    // The sign alternates, so the bumps do too: segment 1 runs from (40, 0) over (53, -30) and
    // (67, -30) to (80, 0). Segment 0 arrives in the direction (13, -30) and segment 1 leaves in
    // the same one, so the joins are smooth.
    const double s = (i % 2) ? -1 : 1;
    p.curve_to({x + 13, 30 * s}, {x + 27, 30 * s}, {x + 40, 0});
  }
  return p;
}

// A closed shape with rounded corners, 1000 × 600.
geom::BezierPath rounded_rect() {
  const double r = 80;
  // The usual handle length for drawing a quarter circle as one cubic, about 44.2 for a radius of
  // 80.
  const double k = 0.5522847498 * r;
  geom::BezierPath p;
  p.move_to({r, 0});
  p.line_to({1000 - r, 0});
  p.curve_to({1000 - r + k, 0}, {1000, r - k}, {1000, r});
  p.line_to({1000, 600 - r});
  p.curve_to({1000, 600 - r + k}, {1000 - r + k, 600}, {1000 - r, 600});
  p.line_to({r, 600});
  p.curve_to({r - k, 600}, {0, 600 - r + k}, {0, 600 - r});
  p.line_to({0, r});
  // Ends exactly on the starting point, so closing the path adds no further edge.
  p.curve_to({0, r - k}, {r - k, 0}, {r, 0});
  p.close_path();
  return p;
}

void BM_Flatten(benchmark::State& state) {
  const geom::BezierPath path = wave(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(geom::flatten_path(path));
}
BENCHMARK(BM_Flatten)->Arg(100)->Arg(1000);

void BM_PlainDashed(benchmark::State& state) {
  const geom::BezierPath path = wave(static_cast<int>(state.range(0)));
  doc::StrokeProps s;
  s.weight = 4;
  s.align = doc::StrokeAlign::Center;
  s.join = doc::StrokeJoin::Round;
  s.cap_start = s.cap_end = doc::StrokeCap::Round;
  // One dash and gap take 9 units. A wave of 100 segments spans 4,000 units even measured
  // straight, so it carries more than 440 dashes.
  s.dashes = {6, 3};
  for (auto _ : state) benchmark::DoNotOptimize(pathops::stroke_outline(path, s, false));
}
BENCHMARK(BM_PlainDashed)->Arg(100)->Arg(1000);

void BM_VariableWidthDashed(benchmark::State& state) {
  const geom::BezierPath path = wave(static_cast<int>(state.range(0)));
  doc::StrokeProps s;
  s.weight = 6;
  s.align = doc::StrokeAlign::Center;
  s.dashes = {10, 4};
  // At least one value changes between each two neighbouring points: the second rises from 0.3 to
  // 1 and falls back, and the third swings from 0.4 to -0.4 while the second stays at 1.
  s.width_profile = doc::WidthProfile{{{0, 0.3, 0}, {0.2, 1, 0.4}, {0.8, 1, -0.4}, {1, 0.3, 0}}};
  for (auto _ : state) benchmark::DoNotOptimize(pathops::stroke_outline(path, s, false));
}
BENCHMARK(BM_VariableWidthDashed)->Arg(100)->Arg(1000);

// The preset comes from the registration, and all other stroke settings are shared, so the two
// brushes can be compared directly.
void BM_Brush(benchmark::State& state, const char* preset) {
  const geom::BezierPath path = wave(static_cast<int>(state.range(0)));
  doc::StrokeProps s;
  s.weight = 8;
  s.align = doc::StrokeAlign::Center;
  s.brush = doc::Brush{preset, 1.2, 0.3, 0.2, 0.5, 7};
  for (auto _ : state) benchmark::DoNotOptimize(pathops::stroke_outline(path, s, false));
}
BENCHMARK_CAPTURE(BM_Brush, ink, "ink")->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Brush, stars, "stars")->Arg(100)->Arg(1000);

void BM_InsideAligned(benchmark::State& state) {
  const geom::BezierPath path = rounded_rect();
  doc::StrokeProps s;
  s.weight = 12;
  s.align = doc::StrokeAlign::Inside;
  s.dashes = {state.range(0) ? 20.0 : 0.0, 8};
  // Argument 0 means a solid stroke: the list must be emptied, since the line above has already
  // put a gap of 8 in it.
  if (!state.range(0)) s.dashes.clear();
  for (auto _ : state) benchmark::DoNotOptimize(pathops::stroke_outline(path, s, true));
}
BENCHMARK(BM_InsideAligned)->Arg(0)->Arg(1);

}  // namespace
