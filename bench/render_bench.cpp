// Rendering a 1440 × 900 view of a page of a large synthetic document.
#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

#include "bench_documents.hpp"
#include "processor_bursts.hpp"

#include "doc/tree/document_generator.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "geom/bounds.hpp"
#include "geom/shapes.hpp"
#include "platform/allocator_settings.hpp"
#include "render/draw.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/page_render.hpp"
#include "render/raster.hpp"
#include "render/raster_p.hpp"
#include "render/raster_path.hpp"
#include "render/render.hpp"
#include "render/retained_scene.hpp"
#include "render/view_layers.hpp"

namespace {

using namespace sketvane;

// The programs keep freed memory for the next allocations; so does this one.
[[maybe_unused]] const bool kKeepsFreedMemory = platform::keep_freed_memory();

// 10^4 plain layers on one page: few rich fields, as in large real files.
const doc::Document& big_document() {
  static const doc::Document document = [] {
    doc::GeneratorOptions options;
    options.seed = 7;
    options.layers = 10000;
    options.pages = 1;
    options.richness = 0.1;
    options.text = false;
    options.images = false;
    return doc::DocumentGenerator(options).document();
  }();
  return document;
}

// 10^4 layers laid out in a 100 × 100 grid over the view, every one drawn:
// rectangles (some rounded), ellipses and stars with solid, gradient and
// stroke paints.
const doc::Document& grid_document() {
  static const doc::Document document = [] {
    doc::Document d("Grid");
    const doc::NodeId page = d.pages.front();
    for (int i = 0; i < 10000; ++i) {
      const int col = i % 100;
      const int row = i / 100;
      const doc::NodeType type = i % 3 == 0   ? doc::NodeType::Ellipse
                                 : i % 7 == 0 ? doc::NodeType::Star
                                              : doc::NodeType::Rectangle;
      doc::NodeKind kind = doc::NodeKind::of_type(type);
      if (auto* star = std::get_if<doc::NodeKind::Star>(&kind.value)) star->count = 5;
      auto id = doc::insert_new_node(d, page, std::move(kind), "n", col * 14.4 + 1, row * 9.0 + 1, 12, 7);
      if (!id) continue;
      doc::Node& n = **d.node_mut(*id);
      n.fills = {doc::solid_paint({float(col) / 100, float(row) / 100, 0.5f, 1})};
      if (i % 5 == 0) {
        doc::Gradient g;
        g.from = {0, 0.5};
        g.to = {1, 0.5};
        g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
        doc::Paint p;
        p.kind = g;
        n.fills = {p};
      }
      if (i % 4 == 0) n.cold_mut().corners.radii = {3, 3, 3, 3};
      if (i % 2 == 0) {
        n.strokes = {doc::solid_paint({0, 0, 0, 1})};
        n.stroke.mut().weight = 1;
      } else {
        n.strokes = {};
      }
    }
    return d;
  }();
  return document;
}

constexpr geom::Bounds kView{0, 0, 1440, 900};

// The generated page with only the layers the view needs (those whose
// drawn bounds meet it, with what they cannot be drawn without): the
// measure the whole page's render is held to.
const doc::Document& needed_document() {
  static const doc::Document document = [] {
    const doc::Document& whole = big_document();
    const doc::NodeId page = whole.pages.front();
    return render::with_only(whole, page, render::view_layers(whole, page, kView).kept);
  }();
  return document;
}

// The CPU time of every thread of the process so far.
double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The share of all CPUs' time, in percent, that the host took from this
// machine ("steal" in /proc/stat) since it was made: on a shared virtual
// machine the view takes up to half as long again in minutes the host
// takes a few percent, so the figure tells which runs to compare. 0 where
// the system does not count it.
class StolenTime {
 public:
  StolenTime() : start_(read()) {}
  double percent() const {
    const Sample end = read();
    const double total = end.total - start_.total;
    return total > 0 ? 100 * (end.steal - start_.steal) / total : 0;
  }

 private:
  struct Sample {
    double steal = 0;
    double total = 0;
  };
  // user, nice, system, idle, iowait, irq, softirq, steal: the guests'
  // times that follow are counted in user and nice already.
  static Sample read() {
    std::ifstream in("/proc/stat");
    std::string name;
    if (!(in >> name) || name != "cpu") return {};
    Sample out;
    for (int i = 0; i < 8; ++i) {
      double v = 0;
      if (!(in >> v)) return {};
      out.total += v;
      if (i == 7) out.steal = v;
    }
    return out;
  }
  Sample start_;
};

// The share of every processor that SKETVANE_BENCH_TAKEN asks to take in
// bursts while a view is drawn (see processor_bursts.hpp), reported as the
// counter "taken". A share that cannot be taken stops the benchmark with
// the reason, so no quiet figure passes for one under load.
class TakenShare {
 public:
  explicit TakenShare(benchmark::State& state) {
    std::string error;
    const std::optional<bench::BurstShare> share = bench::asked_burst_share(error);
    if (share) bursts_ = bench::ProcessorBursts::start(*share, error);
    if (!error.empty()) {
      // Kept past the benchmark, whose report comes after it returns.
      static std::string message;
      message = error;
      state.SkipWithError(message.c_str());
    } else if (share) {
      percent_ = share->percent;
    }
  }
  double percent() const { return percent_; }

 private:
  std::optional<bench::ProcessorBursts> bursts_;
  double percent_ = 0;
};

// FNV-1a over the picture's bytes: a change to how the page is drawn shows
// as a change of this counter, whatever the number of threads.
std::uint32_t picture_hash(const render::PixelBuffer& buffer) {
  std::uint32_t h = 2166136261u;
  for (const std::uint8_t b : buffer.pixels) h = (h ^ b) * 16777619u;
  return h;
}

// One picture of the view per iteration; the counters tell how many layers
// the document holds, how many the view needs ("touching", and "kept" with
// their ancestors, masks and pattern sources), how many passed culling
// ("drawn"), and how many offscreen layers were made ("offscreens") with how
// many pixels in all ("offscreen_px"), and the last picture's hash ("hash").
// Effects run on the thread pool, so the time is wall time; "busy" is the
// process's CPU time per wall second while drawing, the threads at work on
// average (a worker spinning before it sleeps counts as at work, and so do
// the bursts of TakenShare), "steal" the share of the machine's time the
// host took meanwhile, and "taken" the share taken in bursts on purpose.
void render_view(benchmark::State& state, const doc::Document& document) {
  const doc::NodeId page = document.pages.front();
  const doc::NodeId ids[] = {page};
  render::DrawStats stats;
  double cpu = 0;
  double wall = 0;
  // The last picture, hashed once the timing ends: hashing byte by byte
  // takes about as long as a hundredth of the picture.
  std::optional<render::PixelBuffer> last;
  const TakenShare taken(state);
  const StolenTime stolen;
  for (auto _ : state) {
    stats = {};
    const double cpu_before = process_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    auto buffer = render::PixelBuffer::make(1440, 900);
    render::draw_nodes(document, ids, {kView.x0, kView.y0, 1, buffer->width, buffer->height}, *buffer, 0,
                       nullptr, &stats);
    cpu += process_seconds() - cpu_before;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    benchmark::DoNotOptimize(buffer);
    last = std::move(buffer);
  }
  const std::uint32_t hash = last ? picture_hash(*last) : 0;
  state.counters["steal"] = stolen.percent();
  state.counters["taken"] = taken.percent();
  state.counters["busy"] = wall > 0 ? cpu / wall : 0;
  const render::ViewLayers needed = render::view_layers(document, page, kView);
  state.counters["layers"] = static_cast<double>(document.nodes().size());
  state.counters["touching"] = static_cast<double>(needed.touching.size());
  state.counters["kept"] = static_cast<double>(needed.kept.size());
  state.counters["drawn"] = static_cast<double>(stats.drawn);
  state.counters["offscreens"] = static_cast<double>(stats.layers);
  state.counters["offscreen_px"] = static_cast<double>(stats.layer_pixels);
  // Pattern tiles drawn ahead as the picture starts, and taken by fills.
  state.counters["tiles_ahead"] = static_cast<double>(stats.tiles_ahead);
  state.counters["tiles_taken"] = static_cast<double>(stats.tiles_taken);
  // Readers whose shapes were started as the picture starts, and taken.
  state.counters["first_readers"] = static_cast<double>(stats.first_readers);
  state.counters["first_taken"] = static_cast<double>(stats.first_readers_taken);
  state.counters["hash"] = static_cast<double>(hash);
}

// The generated document's page through the 1440 × 900 view at its top-left
// corner, zoom 1: most layers are culled or clipped away.
void BM_RenderGeneratedPage(benchmark::State& state) { render_view(state, big_document()); }
BENCHMARK(BM_RenderGeneratedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderGeneratedPageNeededOnly(benchmark::State& state) { render_view(state, needed_document()); }
BENCHMARK(BM_RenderGeneratedPageNeededOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same view through the page render that the canvas and the console
// program draw with (render_parallel): the page's background, then its
// layers, in bands where their effects allow.
void BM_RenderGeneratedPageScene(benchmark::State& state) {
  const doc::Document& document = big_document();
  const doc::NodeId page = document.pages.front();
  const render::CanvasViewport view{kView.x0, kView.y0, 1, 1440, 900};
  const TakenShare taken(state);
  const StolenTime stolen;
  for (auto _ : state) {
    auto picture = render::render_parallel(document, page, view, {});
    benchmark::DoNotOptimize(picture);
  }
  state.counters["steal"] = stolen.percent();
  state.counters["taken"] = taken.percent();
}
BENCHMARK(BM_RenderGeneratedPageScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shape of the generated page's boolean layer 15 worked out from scratch:
// its 8 operands (curved outlines of up to 175,000 lines) excluded, the
// longest single task of the page's picture on many threads. Argument 0
// combines the run of operands in one go, each made its own region on the
// thread pool first, 2 the same with the regions made one after another on
// this thread, 1 the operands one after another (the plain reference).
void BM_GeneratedPageBoolean(benchmark::State& state) {
  const doc::Document& document = big_document();
  const doc::Node* node = document.node(15);
  if (!node || !node->is(doc::NodeType::BooleanOp)) {
    state.SkipWithError("layer 15 of the generated page is no boolean");
    return;
  }
  render::set_boolean_runs(state.range(0) != 1);
  render::set_boolean_operands_on_pool(state.range(0) == 0);
  std::size_t elements = 0;
  for (auto _ : state) {
    render::boolean_cache().clear();
    auto shape = render::render_path(document, *node, 0);
    elements = shape ? shape->path.elements.size() : 0;
    benchmark::DoNotOptimize(shape);
  }
  render::set_boolean_runs(true);
  render::set_boolean_operands_on_pool(true);
  state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_GeneratedPageBoolean)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layer 15's shape while its last operand is dragged: every iteration moves
// it a little further and works the shape out again with what is cached from
// before (the shape and its first move are worked out before the timing).
// Arguments as above.
void BM_GeneratedPageBooleanDrag(benchmark::State& state) {
  doc::Document document = big_document();
  const doc::Node* node = document.node(15);
  if (!node || !node->is(doc::NodeType::BooleanOp) || node->children.empty()) {
    state.SkipWithError("layer 15 of the generated page is no boolean");
    return;
  }
  const doc::NodeId last = node->children.back();
  render::set_boolean_runs(state.range(0) == 0);
  render::boolean_cache().clear();
  auto drag = [&] {
    (*document.node_mut(last))->transform.e += 0.25;
    return render::render_path(document, *document.node(15), 0);
  };
  for (int i = 0; i < 2; ++i) benchmark::DoNotOptimize(drag());
  for (auto _ : state) benchmark::DoNotOptimize(drag());
  render::set_boolean_runs(true);
}
BENCHMARK(BM_GeneratedPageBooleanDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderGridPage(benchmark::State& state) {
  const doc::Document& document = grid_document();
  const doc::NodeId ids[] = {document.pages.front()};
  for (auto _ : state) {
    auto picture = render::render_pixmap(document, ids, {0, 0, 1440, 900}, 1, 0);
    benchmark::DoNotOptimize(picture);
  }
  state.counters["layers"] = static_cast<double>(document.nodes().size());
}
BENCHMARK(BM_RenderGridPage)->Unit(benchmark::kMillisecond);

// One paint filled through a slightly turned ellipse across the 1440 × 900
// view, source-over, on one thread: the paints of the generated page
// (solid, linear and radial gradients, a sampled pattern tile repeated and
// a picture padded). The second argument 1 fills as pixman alone does,
// every paint through its own source over the whole box, for comparison.
// "ns_per_px" is the time per pixel of the ellipse's box.
void BM_FillPaint(benchmark::State& state) {
  static const render::RasterPath ellipse =
      *render::to_raster_path(geom::ellipse_path(1300, 820, 0, 2 * std::numbers::pi, 0));
  static const std::shared_ptr<const render::PixelBuffer> tile = [] {
    auto b = render::PixelBuffer::make(64, 48);
    for (std::size_t i = 0; i < b->pixels.size(); i += 4) {
      const auto v = static_cast<std::uint32_t>(i * 2654435761u);
      const std::uint8_t a = (i / 4) % 3 ? 255 : static_cast<std::uint8_t>(v >> 24);
      b->pixels[i] = static_cast<std::uint8_t>((v >> 8) % (a + 1u));
      b->pixels[i + 1] = static_cast<std::uint8_t>((v >> 16) % (a + 1u));
      b->pixels[i + 2] = static_cast<std::uint8_t>((i / 4) % (a + 1u));
      b->pixels[i + 3] = a;
    }
    return std::make_shared<const render::PixelBuffer>(std::move(*b));
  }();
  const std::vector<render::ShaderStop> stops{
      {0, {1, 0, 0, 1}}, {0.45f, {0.2f, 0.8f, 0.1f, 0.6f}}, {1, {0, 0, 1, 1}}};
  const render::Shader shaders[] = {
      render::SolidShader{{0.3f, 0.5f, 0.7f, 0.8f}},
      render::LinearShader{stops, {1300, 120, -80, 820, 0, 0}},
      render::RadialShader{stops, {650, 0, 0, 410, 650, 410}},
      render::ImageShader{tile, true, render::Sampling::Bicubic, 1, {1.7, 0.3, -0.3, 1.7, 5, 3}},
      render::ImageShader{tile, false, render::Sampling::Bicubic, 0.9f, {20, 1, -1, 17, 10, 8}},
  };
  const render::Shader& shader = shaders[state.range(0)];
  const bool library = state.range(1) != 0;
  const geom::Transform place{0.999, 0.04, -0.04, 0.999, 90, 30};
  auto buffer = render::PixelBuffer::make(1440, 900);
  tbb::task_arena one(1);
  for (auto _ : state) {
    one.execute([&] {
      if (library)
        render::fill_path_by_library(*buffer, ellipse, shader, render::RasterOp::SourceOver, render::FillRule::NonZero,
                                     place);
      else
        render::fill_path(*buffer, ellipse, shader, render::RasterOp::SourceOver, render::FillRule::NonZero, place);
    });
    benchmark::DoNotOptimize(buffer);
  }
  const geom::Bounds box = geom::transformed_rect_bounds(place, ellipse.bounds);
  const double pixels = (std::min(box.x1, 1440.0) - std::max(box.x0, 0.0)) * (std::min(box.y1, 900.0) - std::max(box.y0, 0.0));
  state.counters["ns_per_px"] =
      benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillPaint)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

// The coverage of a path of 365,000 lines 3,000 units tall, on the pool:
// a wavy outline into 7 rows (argument 0) and into the 1440 × 900 view (1),
// and a staircase of upright and level lines alone, which no band can be
// given cut, into the view (2).
void BM_LargePathMask(benchmark::State& state) {
  constexpr int kLines = 365000;
  static const render::RasterPath wavy = [] {
    geom::BezierPath p;
    p.move_to({0, 0});
    for (int i = 1; i < kLines; ++i) {
      const double t = static_cast<double>(i) / kLines;
      // A little noise on every point, so that no two lines are collinear.
      const double jitter = static_cast<double>((i * 2654435761u) % 1000) / 1000 - 0.5;
      p.line_to({300 + 280 * std::sin(t * 40) + jitter, 3000 * t + jitter});
    }
    p.close_path();
    return *render::to_raster_path(p);
  }();
  static const render::RasterPath stairs = [] {
    geom::BezierPath p;
    p.move_to({0, 0});
    double x = 0;
    double y = 0;
    for (int i = 1; i < kLines / 2; ++i) {
      x += (i % 7) * 0.5;
      p.line_to({x, y});
      y += 3000.0 / (kLines / 2);
      p.line_to({x, y});
    }
    p.line_to({0, y});
    p.close_path();
    return *render::to_raster_path(p);
  }();
  const bool few_rows = state.range(0) == 0;
  const render::RasterPath& path = state.range(0) == 2 ? stairs : wavy;
  const geom::Transform place = state.range(0) == 2 ? geom::Transform{0.001, 0, 0, 1, 0, -1000}
                                : few_rows          ? geom::Transform{1, 0, 0, 1, 0, -1500}
                                                    : geom::Transform{1, 0, 0, 1, 0, -1000};
  for (auto _ : state) {
    auto mask =
        render::path_mask(few_rows ? 105 : 1440, few_rows ? 7 : 900, path, render::FillRule::NonZero, place);
    benchmark::DoNotOptimize(mask);
  }
}
BENCHMARK(BM_LargePathMask)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The canvas picture while zooming the page of 10^5 layers (the shared
// benchmark document, the canvas benchmark's too) in and out by 2 % a
// picture about its centre, from the zoom that fits it in the 1440 × 900
// view: a new zoom each time, so every picture is drawn whole. The render
// worker's picture without the screen image (canvas_frame_bench's
// BM_CanvasPicture adds it).
void BM_ZoomPicture(benchmark::State& state) {
  static const std::shared_ptr<const doc::Document> document =
      std::make_shared<const doc::Document>(bench::synthetic_document(100000).document);
  const doc::NodeId page = document->pages.front();
  const geom::Bounds bounds = doc::children_bounds(*document, page).value_or(geom::Bounds{0, 0, 1, 1});
  const double center_x = (bounds.x0 + bounds.x1) / 2, center_y = (bounds.y0 + bounds.y1) / 2;
  render::RetainedSlot slot;
  std::int64_t frame = 0;
  double zoom = std::min(1440 / bounds.width(), 900 / bounds.height());
  std::uint64_t full = 0;
  for (auto _ : state) {
    zoom *= (frame++ / 40) % 2 == 0 ? 1.02 : 1 / 1.02;
    const render::CanvasViewport viewport{center_x - 720 / zoom, center_y - 450 / zoom, zoom, 1440, 900};
    auto picture = render::render_canvas_frame(slot, document, page, viewport, {}, nullptr);
    if (picture && std::holds_alternative<render::RedrawFull>(picture->redraw)) ++full;
    benchmark::DoNotOptimize(picture);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["full"] = static_cast<double>(full);
}
BENCHMARK(BM_ZoomPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

