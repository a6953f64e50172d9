// Taking a library's new version and swapping one library for another in a
// large file, through the dispatcher as the Assets view runs them (the
// commit included: layout, style and variable resolution, instance sync):
// - accepting the update of one component whose fill changed, used by
//   10,000 instances in files of 20,000 and 100,000 layers;
// - swapping 200 components (one instance each) of one library for another
//   of the same names in the same files; and the swap's own document work
//   without the dispatcher and its commit, so that the commit's share shows.
// Each run reports the time and, as counters, the resident set and its peak
// since the fixture was built. An undo between runs (not timed) puts the
// file back, so every run does the same work.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "bench_memory.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_swap.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_files.hpp"
#include "format/container.hpp"

namespace {

using namespace sketvane;
using base::json::Object;
using base::json::Value;
using doc::NodeId;
using doc::NodeKind;
using doc::NodeType;

// A folder of this process's library files, removed at exit.
const std::filesystem::path& folder() {
  static const struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("sketvane-library-bench-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } f;
  return f.path;
}

// A library of `count` components named "C0", "C1", … (a frame of three
// rectangles each, the first filled with `red`), its ids starting after
// `skip` spare layers so that two libraries differ; the components'
// published version is `version`.
doc::PublishedLibrary library(std::string id, std::uint64_t version, std::size_t count, std::size_t skip,
                              float red) {
  doc::Document design(id);
  for (std::size_t i = 0; i < skip; ++i)
    (void)doc::insert_new_node(design, 1, NodeKind::of_type(NodeType::Rectangle), "Spare", 0, 0, 1, 1);
  doc::PublishedLibrary out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "C" + std::to_string(i);
    const NodeId c = doc::insert_new_node(design, 1, NodeKind::of_type(NodeType::Component), name,
                                          120.0 * static_cast<double>(i), 0, 100, 40)
                         .value();
    for (int r = 0; r < 3; ++r) {
      const NodeId rect =
          doc::insert_new_node(design, c, NodeKind::of_type(NodeType::Rectangle), "R", r * 30.0, 5, 25, 30).value();
      if (r == 0) design.get_node_mut(rect)->fills = {doc::solid_paint({red, 0.2f, 0.2f, 1})};
    }
    out.manifest.components.push_back({.id = c, .name = name, .set = false, .version = version, .published = true});
  }
  design.take_changed();
  out.manifest.id = id;
  out.manifest.name = id;
  out.manifest.version = version;
  out.document = std::make_shared<const doc::Document>(std::move(design));
  return out;
}

// Writes the library as a library file; its path.
std::string write_library(const doc::PublishedLibrary& lib) {
  const std::string path = (folder() / (lib.manifest.id + ".sketvane")).string();
  doc::Document file(lib.manifest.name);
  file.published_library = std::make_shared<const doc::PublishedLibrary>(lib);
  const auto bytes = format::write_document_file(file, std::nullopt, {}, {});
  if (!bytes) std::abort();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return path;
}

// A generated file of `layers` plain layers that enables the library and
// holds `per_component` instances of each of its first `used` components.
doc::Document using_file(std::size_t layers, const doc::PublishedLibrary& lib, const std::string& path,
                         std::size_t used, std::size_t per_component) {
  doc::GeneratorOptions o;
  o.layers = layers;
  o.pages = 1;
  o.richness = 0.05;
  o.paints = o.effects = o.layout = o.text = o.vectors = o.components = o.prototyping = o.styles = o.variables =
      o.comments = o.dev = o.libraries = o.images = o.exports = false;
  doc::Document d = doc::generate_document(o);
  d.libraries.make_mut().enabled.push_back(
      {.id = lib.manifest.id, .name = lib.manifest.name, .path = path, .version = lib.manifest.version});
  const NodeId page = d.pages.front();
  std::vector<NodeId> keys;
  for (std::size_t i = 0; i < used; ++i) keys.push_back(lib.manifest.components[i].id);
  const auto copies = engine::import_components(d, lib, keys, false);
  if (!copies) std::abort();
  std::size_t n = 0;
  for (NodeId key : keys)
    for (std::size_t i = 0; i < per_component; ++i, ++n)
      if (!engine::create_instance(d, copies->at(key), page, 150.0 * static_cast<double>(n % 100),
                                   60.0 * static_cast<double>(n / 100)))
        std::abort();
  d.take_changed();
  return d;
}

engine::Engine engine_over(doc::Document d) {
  engine::EngineServices services;
  services.library = engine::library_file_readers();
  return engine::Engine::from_document(std::move(d), std::move(services));
}

void run_or_abort(engine::Engine& e, std::string_view id, const Value& args) {
  if (!engine::execute_command(e, id, args)) std::abort();
}

void memory_counters(benchmark::State& state) {
  state.counters["rss_MB"] = static_cast<double>(bench::resident_bytes()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(bench::peak_resident_bytes()) / 1e6;
}

// Runs the command once a run, each time on the same file: the undo
// between runs is not timed. The memory counters come after the runs.
void run_from_the_same_file(benchmark::State& state, engine::Engine& e, std::string_view id, const Value& args) {
  bench::reset_peak_resident();
  bool first = true;
  for (auto _ : state) {
    if (!first) {
      state.PauseTiming();
      run_or_abort(e, "edit.undo", Value(Object{}));
      state.ResumeTiming();
    }
    first = false;
    run_or_abort(e, id, args);
  }
  memory_counters(state);
}

// One changed component (its first rectangle's fill) used by 10,000 instances.
void BM_LibraryAcceptUpdate(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const doc::PublishedLibrary v1 = library("updates", 1, 1, 0, 0.2f);
  const std::string path = write_library(v1);
  engine::Engine e = engine_over(using_file(layers, v1, path, 1, 10'000));
  (void)write_library(library("updates", 2, 1, 0, 0.9f));
  run_from_the_same_file(state, e, "library.acceptUpdates", Value(Object{}));
}
BENCHMARK(BM_LibraryAcceptUpdate)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

struct SwapFixture {
  doc::PublishedLibrary from = library("from", 1, 200, 0, 0.2f);
  doc::PublishedLibrary to = library("to", 1, 200, 7, 0.9f);
  std::string from_path = write_library(from);
  std::string to_path = write_library(to);
  doc::Document file;
  explicit SwapFixture(std::size_t layers) : file(using_file(layers, from, from_path, 200, 1)) {
    file.libraries.make_mut().enabled.push_back({.id = "to", .name = "to", .path = to_path, .version = 1});
  }
};

// 200 components swapped through the dispatcher, the commit included.
void BM_LibrarySwap(benchmark::State& state) {
  SwapFixture f(static_cast<std::size_t>(state.range(0)));
  engine::Engine e = engine_over(f.file);
  const Value args(Object{{"from", Value("from")}, {"to", Value("to")}});
  run_from_the_same_file(state, e, "library.swap", args);
}
BENCHMARK(BM_LibrarySwap)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The swap's own work on the document, without the dispatcher's commit.
void BM_LibrarySwapWithoutCommit(benchmark::State& state) {
  SwapFixture f(static_cast<std::size_t>(state.range(0)));
  bench::reset_peak_resident();
  for (auto _ : state) {
    state.PauseTiming();
    doc::Document d = f.file;
    state.ResumeTiming();
    if (!engine::swap_library(d, "from", f.to)) std::abort();
    benchmark::DoNotOptimize(d.next_id);
    state.PauseTiming();
    d = doc::Document("");
    state.ResumeTiming();
  }
  memory_counters(state);
}
BENCHMARK(BM_LibrarySwapWithoutCommit)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
