// Exporting a generated 10,000- and 100,000-layer document as a .fig
// archive, all in memory: the time of one export, the archive's size, the
// document's resident size, the peak resident set during the exports, and
// the process's lifetime peak (the document's making included). And
// 1,000 instances of a 100-layer component, each with a few overrides:
// every layer inside an instance is compared with its source, so the
// override comparison runs 100,000 times. Beside them, the 100,000-layer
// export and the own file's save of the same document, each in a fresh
// child process: their times and their peak memory above the document.
// And one vector of 99,999 points, each with its own corner radius, and
// one text of 20,000 styles.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench_memory.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "format/container.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "step_in_child.hpp"

namespace {

using namespace sketvane;

// A generated document of `layers` layers, made once per size.
const doc::Document& large_document(std::size_t layers) {
  static std::map<std::size_t, doc::Document> made;
  if (auto it = made.find(layers); it != made.end()) return it->second;
  doc::GeneratorOptions options;
  options.layers = layers;
  options.pages = 4;
  // Large real files are mostly plain layers.
  options.richness = 0.2;
  return made.emplace(layers, doc::generate_document(options)).first->second;
}

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Exported {
  std::size_t bytes = 0;
  std::size_t notes = 0;
};

// One export per iteration; the last archive's size and note count, or
// none once an error was reported.
std::optional<Exported> export_each_iteration(benchmark::State& state, const doc::Document& d) {
  Exported out;
  for (auto _ : state) {
    auto archive = format::export_fig(d, std::nullopt);
    if (!archive) {
      state.SkipWithError(archive.error().text().c_str());
      return std::nullopt;
    }
    out = {archive->bytes.size(), archive->notes.size()};
    benchmark::DoNotOptimize(archive->bytes.data());
  }
  return out;
}

// The document's own resident size (the heap the generator freed given
// back first), then the peak of the process while it exports, measured
// from there.
void export_large(benchmark::State& state, std::size_t layers) {
  const doc::Document& d = large_document(layers);
  malloc_trim(0);
  const double document = mib(bench::resident_bytes());
  bench::reset_peak_resident();
  const std::optional<Exported> exported = export_each_iteration(state, d);
  if (!exported) return;
  state.counters["archive_MiB"] = mib(exported->bytes);
  state.counters["notes"] = static_cast<double>(exported->notes);
  state.counters["resident_before_MiB"] = document;
  state.counters["export_peak_MiB"] = mib(bench::peak_resident_bytes());
  state.counters["peak_resident_MiB"] = peak_resident_mib();
}

void BM_FigExport10kLayers(benchmark::State& state) { export_large(state, 10'000); }
BENCHMARK(BM_FigExport10kLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigExport100kLayers(benchmark::State& state) { export_large(state, 100'000); }
BENCHMARK(BM_FigExport100kLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

const doc::Document& instance_document() {
  static const doc::Document d = [] {
    doc::Document doc("Instances");
    const doc::NodeId component =
        doc::insert_new_node(doc, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Row", 0, 0, 400, 400).value();
    for (int i = 0; i < 99; ++i) {
      const doc::NodeType type = i % 3 == 0 ? doc::NodeType::Text : i % 3 == 1 ? doc::NodeType::Rectangle
                                                                              : doc::NodeType::Ellipse;
      (void)doc::insert_new_node(doc, component, doc::NodeKind::of_type(type), "Part", i % 10 * 40, i / 10 * 40, 30,
                                 30)
          .value();
    }
    const doc::Node main = *doc.node(component);
    for (int n = 0; n < 1000; ++n) {
      doc::Node record = main;
      record.id = doc.next_id;
      record.children = {};
      record.parent = std::nullopt;
      record.kind = doc::NodeKind{doc::kinds::Instance{component, {}}};
      record.transform.e = 500 + n % 40 * 450;
      record.transform.f = n / 40 * 450;
      const doc::NodeId instance = doc::insert_node(doc, std::move(record), 1).value();
      for (std::size_t k = 0; k < main.children.size(); ++k) {
        doc::Node copy = *doc.node(main.children[k]);
        copy.id = doc.next_id;
        copy.parent = std::nullopt;
        copy.cold_mut().source = main.children[k];
        // A few overrides per instance: an opacity, a name and a fill.
        if (k == static_cast<std::size_t>(n % 99)) copy.opacity = 0.5f;
        if (k == static_cast<std::size_t>((n + 7) % 99)) copy.name = "Changed";
        if (k == static_cast<std::size_t>((n + 13) % 99))
          copy.fills = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{1, 0, 0, 1}}}};
        (void)doc::insert_node(doc, std::move(copy), instance).value();
      }
    }
    return doc;
  }();
  return d;
}

void BM_FigExport1000Instances(benchmark::State& state) {
  const doc::Document& d = instance_document();
  const std::optional<Exported> exported = export_each_iteration(state, d);
  if (!exported) return;
  state.counters["archive_MiB"] = static_cast<double>(exported->bytes) / (1024.0 * 1024.0);
  state.counters["compared_layers"] = 1000.0 * 99;
}
BENCHMARK(BM_FigExport1000Instances)->Unit(benchmark::kMillisecond)->Iterations(3);

// One vector layer as large as a .fig network may be, 99,999 points on an
// open path, each with a corner radius of its own: every point gets an
// entry of the style override table, so the table grows to 99,999
// distinct entries while the points are numbered.
const doc::Document& rounded_vector_document() {
  static const doc::Document d = [] {
    doc::Document doc("Rounded points");
    doc::kinds::Vector vector;
    constexpr std::size_t kPoints = 99'999;
    for (std::size_t i = 0; i < kPoints; ++i)
      vector.network.vertices.push_back(
          {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 1 + static_cast<double>(i) * 0.001});
    for (std::size_t i = 0; i + 1 < kPoints; ++i) vector.network.segments.push_back({i, i + 1});
    (void)doc::insert_new_node(doc, 1, doc::NodeKind{std::move(vector)}, "Path", 0, 0, 1000, 100).value();
    return doc;
  }();
  return d;
}

// The exports of one small document with the archive's size.
void export_one_layer(benchmark::State& state, const doc::Document& d) {
  const std::optional<Exported> exported = export_each_iteration(state, d);
  if (exported) state.counters["archive_MiB"] = mib(exported->bytes);
}

void BM_FigExportVectorOfDistinctPoints(benchmark::State& state) { export_one_layer(state, rounded_vector_document()); }
BENCHMARK(BM_FigExportVectorOfDistinctPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// One text of 40,000 characters in 20,000 styles of its own, each size
// used by two runs: the style override table of the record holds 20,000
// entries, each run's found among them.
const doc::Document& many_styles_document() {
  static const doc::Document d = [] {
    doc::Document doc("Many styles");
    doc::kinds::Text text;
    constexpr std::size_t kStyles = 20'000;
    for (std::size_t i = 0; i < 2 * kStyles; ++i) {
      text.characters += 'a';
      doc::TextStyle style = text.style;
      style.font_size = 1 + static_cast<double>(i % kStyles) * 0.01;
      text.runs.push_back({i, i + 1, style});
    }
    (void)doc::insert_new_node(doc, 1, doc::NodeKind{std::move(text)}, "Text", 0, 0, 1000, 100).value();
    return doc;
  }();
  return d;
}

void BM_FigExportTextOfManyStyles(benchmark::State& state) { export_one_layer(state, many_styles_document()); }
BENCHMARK(BM_FigExportTextOfManyStyles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The document of the side-by-side steps, made in the child that runs the
// step.
std::shared_ptr<doc::Document> side_by_side_document() {
  doc::GeneratorOptions options;
  options.layers = 100'000;
  options.pages = 4;
  options.richness = 0.2;
  return std::make_shared<doc::Document>(doc::generate_document(options));
}

const std::map<std::string, bench::StepMaker> kSteps = {
    {"save",
     [] {
       return bench::Step([d = side_by_side_document()] {
         auto bytes = format::write_document_file(*d, {}, {}, {});
         benchmark::DoNotOptimize(bytes);
         return bytes.has_value();
       });
     }},
    {"fig_export",
     [] {
       return bench::Step([d = side_by_side_document()] {
         auto archive = format::export_fig(*d, std::nullopt);
         benchmark::DoNotOptimize(archive);
         return archive.has_value();
       });
     }},
};

void BM_FigExportBesideSave100kLayers(benchmark::State& state) { bench::compare_steps(state, "save", "fig_export", 3); }
BENCHMARK(BM_FigExportBesideSave100kLayers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::main_with_steps(argc, argv, kSteps); }
