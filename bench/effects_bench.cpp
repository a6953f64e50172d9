// Layer effects over a 1440 × 900 picture: a card with a drop shadow of
// radius 20, a panel with a background blur of radius 40 and a glass lens,
// each over the same busy backdrop, against the backdrop alone, and the
// blur and a frosted lens inside three nested layers; and the
// box blur by itself at three sigmas, with each way of taking its means,
// and its passes down the columns alone in pieces of three widths; and a
// 100 × 100 rectangle with 10^3 and with 10^4 drop shadows, side by side,
// whose memory must not grow with the count.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "render/box_means_p.hpp"
#include "render/effects.hpp"
#include "render/render.hpp"

#include "bench_memory.hpp"

namespace {

using namespace sketvane;

constexpr double kWidth = 1440;
constexpr double kHeight = 900;

doc::NodeId add(doc::Document& d, doc::NodeType type, double x, double y, double w, double h, doc::Color fill) {
  const doc::NodeId id =
      *doc::insert_new_node(d, d.pages.front(), doc::NodeKind::of_type(type), "n", x, y, w, h);
  doc::Node& node = **d.node_mut(id);
  node.fills = {doc::solid_paint(fill)};
  node.strokes = {};
  return id;
}

// A grid of coloured squares under the whole picture, and one layer of
// 1200 × 700 in the middle carrying `effect` (none: the backdrop alone).
doc::Document scene(const std::optional<doc::Effect>& effect, doc::Color fill) {
  doc::Document d("Effects");
  for (int y = 0; y < 900; y += 60)
    for (int x = 0; x < 1440; x += 60)
      add(d, doc::NodeType::Rectangle, x, y, 60, 60,
          (x + y) / 60 % 2 ? doc::Color{0.1f, 0.3f, 0.8f, 1} : doc::Color{0.95f, 0.9f, 0.8f, 1});
  const doc::NodeId card = add(d, doc::NodeType::Rectangle, 120, 100, 1200, 700, fill);
  doc::Node& node = **d.node_mut(card);
  node.cold_mut().corners.radii = {24, 24, 24, 24};
  if (effect) node.cold_mut().effects = {*effect};
  return d;
}

// The same picture with the layer inside three nested frames, each drawn
// as a layer of its own (part opacity, multiply, part opacity again), so
// that its backdrop is composed through all three.
doc::Document scene_in_frames(const doc::Effect& effect, doc::Color fill) {
  doc::Document d = scene(std::nullopt, fill);
  doc::NodeId parent = d.pages.front();
  const float opacities[] = {0.9f, 1, 0.8f};
  const doc::BlendMode blends[] = {doc::BlendMode::Normal, doc::BlendMode::Multiply, doc::BlendMode::Normal};
  for (int k = 0; k < 3; ++k) {
    const doc::NodeId frame = *doc::insert_new_node(d, parent, doc::NodeKind::of_type(doc::NodeType::Frame), "f",
                                                    40.0 * k, 30.0 * k, kWidth - 80.0 * k, kHeight - 60.0 * k);
    doc::Node& node = **d.node_mut(frame);
    node.fills = {doc::solid_paint({0.2f * k, 0.5f, 0.9f - 0.2f * k, 0.25f})};
    node.strokes = {};
    node.opacity = opacities[k];
    node.blend = blends[k];
    parent = frame;
  }
  const doc::NodeId card = *doc::insert_new_node(d, parent, doc::NodeKind::of_type(doc::NodeType::Rectangle), "n",
                                                 0, 0, 1200, 700);
  doc::Node& node = **d.node_mut(card);
  node.fills = {doc::solid_paint(fill)};
  node.strokes = {};
  node.cold_mut().corners.radii = {24, 24, 24, 24};
  node.cold_mut().effects = {effect};
  return d;
}

void render(benchmark::State& state, const doc::Document& d) {
  const std::vector<doc::NodeId> ids = {d.pages.front()};
  for (auto _ : state) {
    auto picture = render::render_pixmap(d, ids, {0, 0, kWidth, kHeight}, 1, 0);
    benchmark::DoNotOptimize(picture);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth * kHeight));
}

void BM_Backdrop(benchmark::State& state) { render(state, scene(std::nullopt, {1, 1, 1, 1})); }

void BM_DropShadowRadius20(benchmark::State& state) {
  doc::DropShadow shadow;
  shadow.radius = 20;
  shadow.offset = {0, 8};
  shadow.color = {0, 0, 0, 0.4f};
  render(state, scene(doc::Effect{shadow}, {1, 1, 1, 1}));
}

void BM_BackgroundBlurRadius40(benchmark::State& state) {
  doc::BackgroundBlur blur;
  blur.radius = 40;
  render(state, scene(doc::Effect{blur}, {1, 1, 1, 0.3f}));
}

void BM_Glass(benchmark::State& state) { render(state, scene(doc::Effect{doc::Glass{}}, {1, 1, 1, 0})); }

void BM_BackgroundBlurInFrames(benchmark::State& state) {
  doc::BackgroundBlur blur;
  blur.radius = 40;
  render(state, scene_in_frames(doc::Effect{blur}, {1, 1, 1, 0.3f}));
}

void BM_GlassInFrames(benchmark::State& state) {
  doc::Glass glass;
  glass.frost = 8;
  render(state, scene_in_frames(doc::Effect{glass}, {1, 1, 1, 0}));
}

// The box blur alone over the whole picture: the same cost for any sigma.
void BM_BlurSigma(benchmark::State& state) {
  render::PixelBuffer picture = *render::PixelBuffer::make(1440, 900);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 37);
  for (auto _ : state) {
    render::blur(picture, static_cast<double>(state.range(0)));
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 1440 * 900);
}

// The box blur at sigma 2 over about 1.3 million pixels in rows of the
// given width, none a whole number of 16-pixel vector steps: the part of
// a row's work past its last whole step grows as the rows narrow.
void BM_BlurNarrow(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t h = 1296000 / w;
  render::PixelBuffer picture = *render::PixelBuffer::make(w, h);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 37);
  for (auto _ : state) {
    render::blur(picture, 2);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{w} * h);
}

// The blur at sigma 20 with each way of taking its means that this
// processor runs (0: the plain float means, 1: the integer means in AVX2
// lanes, 2: in AVX-512 lanes), so that a machine shows what one without
// the wider unit gets.
void BM_BlurMeans(benchmark::State& state) {
  const auto means = static_cast<render::BoxMeans>(state.range(0));
  if (!render::runs_box_means(means)) {
    state.SkipWithError("this processor does not run these means");
    return;
  }
  render::PixelBuffer picture = *render::PixelBuffer::make(1440, 900);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<std::uint8_t>(i * 37);
  for (auto _ : state) {
    render::blur_by(picture, 20, means);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 1440 * 900);
}

// The blur's three passes down the columns alone (radii 19, 19 and 20, as
// at sigma 20) over a 1440 × 900 picture, with the fastest means this
// processor runs, in pieces of the given bytes across, one after another:
// 92 is about what each of 64 pieces of the pool gets, 5760 the whole
// width that one thread takes.
void BM_BlurColumnPieces(benchmark::State& state) {
  const auto means = render::fastest_box_means();
  if (means == render::BoxMeans::Float) {
    state.SkipWithError("this processor has neither vector unit");
    return;
  }
  constexpr std::size_t kLine = 1440 * 4, kRows = 900;
  const auto piece = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> a(kLine * kRows), b(kLine * kRows), zero(kLine, 0);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 37);
  std::vector<std::uint16_t> sums(kLine);
  const std::uint32_t radii[3] = {19, 19, 20};
  for (auto _ : state) {
    for (std::size_t x = 0; x < kLine; x += piece) {
      const std::size_t span = std::min(piece, kLine - x);
      std::uint8_t* from = a.data() + x;
      std::uint8_t* to = b.data() + x;
      for (const std::uint32_t r : radii) {
        const render::BoxReciprocal reciprocal = render::box_reciprocal(r);
        std::fill_n(sums.begin(), span, reciprocal.bias);
        for (std::size_t y = 0; y <= r; ++y)
          for (std::size_t i = 0; i < span; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + from[y * kLine + i]);
        render::integer_box_rows(means, {from, to, kLine, kRows, 0, kRows, r, zero.data()}, span, reciprocal,
                                 sums.data());
        std::swap(from, to);
      }
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(state.iterations() * 1440 * 900);
}

// One 100 × 100 rectangle with `state.range(0)` drop shadows (offset 4,
// radius 8), drawn into a 100 × 100 picture: the time grows with the
// shadows drawn, the memory of the picture's drawing must not (it held one
// layer-sized image per shadow until the layer was composed: 270 KB a
// shadow at the editor's and the file thumbnails' sizes).
void BM_ManyDropShadows(benchmark::State& state) {
  doc::Document d("Shadows");
  const doc::NodeId card = add(d, doc::NodeType::Rectangle, 0, 0, 100, 100, {0.2f, 0.4f, 0.9f, 1});
  doc::DropShadow shadow;
  shadow.color = {0, 0, 0, 0.25f};
  shadow.offset = {0, 4};
  shadow.radius = 8;
  (**d.node_mut(card)).cold_mut().effects.assign(static_cast<std::size_t>(state.range(0)), doc::Effect{shadow});
  const std::vector<doc::NodeId> ids = {d.pages.front()};
  // What earlier rows freed goes back to the system, so that the growth is
  // this row's own.
  malloc_trim(0);
  const std::size_t before = bench::resident_bytes();
  bench::reset_peak_resident();
  for (auto _ : state) {
    auto picture = render::render_pixmap(d, ids, {0, 0, 100, 100}, 1, 0);
    benchmark::DoNotOptimize(picture);
  }
  const std::size_t peak = bench::peak_resident_bytes();
  state.counters["peak growth MB"] = static_cast<double>(peak - std::min(peak, before)) / 1e6;
  state.counters["shadows/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ManyDropShadows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurSigma)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurNarrow)->Arg(24)->Arg(56)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurMeans)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurColumnPieces)->Arg(92)->Arg(360)->Arg(5760)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backdrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropShadowRadius20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundBlurRadius40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundBlurInFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlassInFrames)->Unit(benchmark::kMillisecond);

}  // namespace
