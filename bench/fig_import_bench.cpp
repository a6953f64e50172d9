// Opening .fig files from memory: decoding the container, schema and
// message, mapping it to the REST form and building the document. Reports
// the time of one open and the peak resident set while it runs, above what
// the process held before (the file's bytes). The files: a generated
// 200,000-layer document; 1,000 overridden instances of a 100-layer
// component; components that each hold two instances of the next one, 20
// levels deep, which the layer limit stops at 200,000 layers; 100,000
// rectangles each linked to a fill style of its own; 100,000 variables; a
// grid of 200,000 column tracks with 2,000 children, and 1,000 instances of
// a component holding such a grid. A chain of components, each holding an
// instance of the one before down to 600 rectangles, 16 and 64 levels long,
// opened as the programs open it: the import and then every instance
// brought in line with its main component, which copies each layer once for
// every instance it sits in; and the same chains saved in the own format
// and opened again. Beside them, the message decoder alone: 10^6 entries of
// a 10,000-field definition (a field is found by number), and a message of
// 10^8 bool fields, which the value budget stops (its peak memory is the
// budget's bound). And the import of a generated 100,000-layer document's
// .fig beside the own file's open of the same document, each read from a
// file into memory by a fresh child process and opened from there: their
// times and their peak memory above the file's bytes; and beside the same
// open, that import without its container and decoding.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_memory.hpp"
#include "doc/tree/document_generator.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/export/fig_schema.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/fig_message_stream.hpp"
#include "engine/files/open_file.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"
#include "platform/allocator_settings.hpp"
#include "step_in_child.hpp"

namespace {

using namespace sketvane;

const std::vector<std::uint8_t>& large_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    doc::GeneratorOptions options;
    options.layers = 200'000;
    options.pages = 4;
    // Large real files are mostly plain layers.
    options.richness = 0.2;
    auto archive = format::export_fig(doc::generate_document(options), std::nullopt);
    return archive ? std::move(archive->bytes) : std::vector<std::uint8_t>();
  }();
  return bytes;
}

void open_repeatedly(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  if (file.empty()) {
    state.SkipWithError("the fixture did not encode");
    return;
  }
  double peak_above = 0;
  std::size_t layers = 0, warnings = 0;
  for (auto _ : state) {
    const double before = static_cast<double>(bench::resident_bytes());
    bench::reset_peak_resident();
    auto opened = format::import_fig(file, "Large");
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    peak_above = std::max(peak_above, static_cast<double>(bench::peak_resident_bytes()) - before);
    layers = opened->document.nodes().size();
    warnings = opened->warnings.size();
    benchmark::DoNotOptimize(opened->document.pages.data());
  }
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  state.counters["nodes"] = static_cast<double>(layers);
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["peak_above_start_MiB"] = peak_above / (1024.0 * 1024.0);
}

void BM_FigImport200kLayers(benchmark::State& state) { open_repeatedly(state, large_file()); }
BENCHMARK(BM_FigImport200kLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigImport1000OverriddenInstances(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = format::testing::canvas_of(format::testing::many_instances_message(1000, 100));
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImport1000OverriddenInstances)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigImportDoublingInstances20Levels(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = format::testing::canvas_of(format::testing::doubling_instances_message(20));
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImportDoublingInstances20Levels)->Unit(benchmark::kMillisecond)->Iterations(3);

using format::FigValue;

// A document and its one page, 0:1, which the fixtures below fill.
format::FigArray document_and_page() {
  using namespace format::testing;
  format::FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  format::FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  return {doc, page};
}

// 100,000 rectangles, each linked to a fill style of its own, the styles'
// ids falling as the rectangles go, so that each style met sorts before
// those met before it.
void BM_FigImport100kLinkedStyles(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = [] {
    using namespace format::testing;
    constexpr std::uint64_t kStyles = 100'000;
    format::FigArray nodes = document_and_page();
    for (std::uint64_t i = 0; i < kStyles; ++i) {
      format::FigValue style = node_change(guid(9, kStyles - i), "RECTANGLE", "Style");
      style.add("styleType", format::FigValue::enumeration("FILL"));
      nodes.push_back(std::move(style));
      format::FigValue rect = node_change(guid(1, 10 + i), "RECTANGLE", "Rectangle");
      child_of(rect, guid(0, 1), std::to_string(1'000'000 + i));
      rect.add("styleIdForFill", format::FigValue::object().add("guid", guid(9, kStyles - i)));
      nodes.push_back(std::move(rect));
    }
    return canvas_of(message_of(std::move(nodes)));
  }();
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImport100kLinkedStyles)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 variables of one collection, each with a value, listed so that
// each variable met sorts before those met before it.
void BM_FigImport100kVariables(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = [] {
    using namespace format::testing;
    constexpr std::uint64_t kVariables = 100'000;
    FigValue set = node_change(guid(5, 1), "VARIABLE_SET", "Theme");
    set.add("variableSetModes", FigValue::array({FigValue::object().add("id", guid(5, 2)).add("name", FigValue::text("Mode"))}));
    format::FigArray nodes = document_and_page();
    nodes.push_back(std::move(set));
    for (std::uint64_t i = 0; i < kVariables; ++i) {
      FigValue value = FigValue::object()
                           .add("value", FigValue::object().add("floatValue", FigValue::number(static_cast<double>(i))))
                           .add("dataType", FigValue::enumeration("FLOAT"));
      FigValue variable = node_change(guid(7, i), "VARIABLE", "Variable");
      variable.add("sortPosition", FigValue::text(std::to_string(1'000'000 - i)))
          .add("variableSetID", FigValue::object().add("guid", guid(5, 1)))
          .add("variableResolvedType", FigValue::enumeration("FLOAT"))
          .add("variableDataValues",
               FigValue::object().add("entries", FigValue::array({FigValue::object()
                                                                      .add("modeID", guid(5, 2))
                                                                      .add("variableData", std::move(value))})));
      nodes.push_back(std::move(variable));
    }
    return canvas_of(message_of(std::move(nodes)));
  }();
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImport100kVariables)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grid frame of 200,000 column tracks, listed against their order, and
// 2,000 children each placed in a column of its own.
void BM_FigImportGridOf200kTracks(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = [] {
    using namespace format::testing;
    constexpr std::uint64_t kTracks = 200'000;
    FigValue grid = node_change(guid(1, 2), "FRAME", "Grid");
    child_of(grid, guid(0, 1), "a");
    format::FigArray tracks;
    for (std::uint64_t i = 0; i < kTracks; ++i)
      tracks.push_back(FigValue::object().add("id", guid(3, i)).add("position", FigValue::text(std::to_string(kTracks - i))));
    grid.add("stackMode", FigValue::enumeration("GRID"))
        .add("gridColumns", FigValue::object().add("entries", FigValue::array(std::move(tracks))));
    format::FigArray nodes = document_and_page();
    nodes.push_back(std::move(grid));
    for (std::uint64_t i = 0; i < 2'000; ++i) {
      FigValue cell = node_change(guid(1, 10 + i), "RECTANGLE", "Cell");
      child_of(cell, guid(1, 2), "a");
      cell.add("gridColumnAnchor", guid(3, i * 100));
      nodes.push_back(std::move(cell));
    }
    return canvas_of(message_of(std::move(nodes)));
  }();
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImportGridOf200kTracks)->Unit(benchmark::kMillisecond)->Iterations(3);

// A component holding a grid frame of 200,000 column tracks, and 1,000
// instances of it, each with its copy of the grid.
void BM_FigImport1000CopiesOfAGridOf200kTracks(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = [] {
    using namespace format::testing;
    format::FigArray nodes;
    nodes.push_back(fixture_node(fixture_guid(1, 0), "SYMBOL", "Card", fixture_guid(0, 1), "a"));
    FigValue grid = fixture_node(fixture_guid(4, 0), "FRAME", "Grid", fixture_guid(1, 0), "a");
    format::FigArray tracks;
    for (std::uint64_t i = 0; i < 200'000; ++i)
      tracks.push_back(FigValue::object().add("id", guid(3, i)).add("position", FigValue::text(std::to_string(1'000'000 - i))));
    grid.add("stackMode", FigValue::enumeration("GRID"))
        .add("gridColumns", FigValue::object().add("entries", FigValue::array(std::move(tracks))));
    nodes.push_back(std::move(grid));
    for (std::uint64_t n = 0; n < 1'000; ++n)
      nodes.push_back(instance_of(fixture_guid(5, n), "Card", 0, fixture_guid(0, 1), "b" + std::to_string(100'000 + n)));
    return canvas_of(fixture_message(std::move(nodes)));
  }();
  open_repeatedly(state, file);
}
BENCHMARK(BM_FigImport1000CopiesOfAGridOf200kTracks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigOpenComponentChain(benchmark::State& state) {
  const auto levels = static_cast<std::uint64_t>(state.range(0));
  const std::vector<std::uint8_t> file = format::testing::canvas_of(format::testing::component_chain_message(levels, 600));
  std::size_t nodes = 0;
  double import_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto opened = format::import_fig(file, "Chain");
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    import_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    engine::finish_imported_document(opened->document);
    nodes = opened->document.nodes().size();
    benchmark::DoNotOptimize(opened->document.pages.data());
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["import_ms"] = import_ms;
}
BENCHMARK(BM_FigOpenComponentChain)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same chain saved in the own format and opened again: the file read
// and every instance relinked to its main component.
void BM_OwnFileReopenComponentChain(benchmark::State& state) {
  const auto levels = static_cast<std::uint64_t>(state.range(0));
  auto imported =
      format::import_fig(format::testing::canvas_of(format::testing::component_chain_message(levels, 600)), "Chain");
  if (!imported) {
    state.SkipWithError(imported.error().text().c_str());
    return;
  }
  engine::finish_imported_document(imported->document);
  const auto saved = format::write_document_file(imported->document, std::nullopt, {}, {});
  if (!saved) {
    state.SkipWithError(saved.error().text().c_str());
    return;
  }
  std::size_t nodes = 0;
  double read_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto opened = format::read_document_file(*saved);
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    read_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    engine::prepare_document_after_read(opened->document);
    nodes = opened->document.nodes().size();
    benchmark::DoNotOptimize(opened->document.pages.data());
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["read_ms"] = read_ms;
}
BENCHMARK(BM_OwnFileReopenComponentChain)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

// Decodes the message against the schema's "Message" once per iteration.
void decode_repeatedly(benchmark::State& state, const format::FigSchema& schema,
                       const std::vector<std::uint8_t>& message) {
  const auto root = format::find_fig_definition(schema, "Message");
  double peak_above = 0;
  std::string outcome = "decoded";
  for (auto _ : state) {
    const double before = static_cast<double>(bench::resident_bytes());
    bench::reset_peak_resident();
    format::FigReader reader{.bytes = message, .schema = &schema};
    auto value = format::decode_fig_message(reader, *root, 0);
    if (!value) outcome = value.error();
    peak_above = std::max(peak_above, static_cast<double>(bench::peak_resident_bytes()) - before);
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(outcome);
  state.counters["message_MiB"] = static_cast<double>(message.size()) / (1024.0 * 1024.0);
  state.counters["peak_above_start_MiB"] = peak_above / (1024.0 * 1024.0);
}

void BM_FigDecodeWideDefinition(benchmark::State& state) {
  std::string text = "message Message";
  for (int i = 1; i <= 10'000; ++i) text += (i == 1 ? " uint f" : ", uint f") + std::to_string(i) + "=" + std::to_string(i);
  static const format::FigSchema schema = *format::parse_schema_text(text + "\n");
  static const std::vector<std::uint8_t> message = [] {
    format::FigBytes out;
    // Numbers from all over the definition, the last ones most.
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
      format::write_varuint(out, 10'000 - (i * 7919) % 1000);
      format::write_varuint(out, i);
    }
    out.push_back(0);
    return std::vector<std::uint8_t>(out.begin(), out.end());
  }();
  decode_repeatedly(state, schema, message);
}
BENCHMARK(BM_FigDecodeWideDefinition)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FigDecodeEndlessBoolFields(benchmark::State& state) {
  static const format::FigSchema schema = *format::parse_schema_text("message Message bool a=1\n");
  static const std::vector<std::uint8_t> message = [] {
    std::vector<std::uint8_t> out(200'000'001, 1);
    out.back() = 0;
    return out;
  }();
  decode_repeatedly(state, schema, message);
}
BENCHMARK(BM_FigDecodeEndlessBoolFields)->Unit(benchmark::kMillisecond)->Iterations(1);

// The side-by-side document's own file and .fig file, made once by this
// process and named to the children through the environment: a child that
// made them itself would start its step with the memory the making freed,
// which the step would then take without growing.
constexpr const char* kOwnFileVariable = "SKETVANE_FIG_BENCH_OWN_FILE";
constexpr const char* kFigFileVariable = "SKETVANE_FIG_BENCH_FIG_FILE";

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// True when both files are there (made now or before).
bool side_by_side_files() {
  static struct Files {
    bool tried = false;
    bool made = false;
    std::filesystem::path own, fig;
    ~Files() {
      std::error_code ignored;
      if (!own.empty()) std::filesystem::remove(own, ignored);
      if (!fig.empty()) std::filesystem::remove(fig, ignored);
    }
  } files;
  if (files.tried) return files.made;
  files.tried = true;
  doc::GeneratorOptions options;
  options.layers = 100'000;
  options.pages = 4;
  options.richness = 0.2;
  const doc::Document d = doc::generate_document(options);
  auto own = format::write_document_file(d, {}, {}, {});
  auto fig = format::export_fig(d, std::nullopt);
  const std::string stem = "sketvane_fig_import_bench_" + std::to_string(::getpid());
  files.own = std::filesystem::temp_directory_path() / (stem + ".sketvane");
  files.fig = std::filesystem::temp_directory_path() / (stem + ".fig");
  files.made = own && fig && write_file(files.own, *own) && write_file(files.fig, fig->bytes);
  ::setenv(kOwnFileVariable, files.own.c_str(), 1);
  ::setenv(kFigFileVariable, files.fig.c_str(), 1);
  return files.made;
}

// The bytes of the file the variable names; empty when it cannot be read.
std::vector<std::uint8_t> read_named_file(const char* variable) {
  const char* path = std::getenv(variable);
  std::vector<std::uint8_t> bytes;
  std::error_code error;
  const auto size = path ? std::filesystem::file_size(path, error) : 0;
  if (!path || error) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return {};
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  std::fclose(f);
  return bytes;
}

// The front of import_fig over a .fig file's bytes, the decoded message
// then let go as the import lets it go; false when any part fails.
bool decode_fig_front(const std::vector<std::uint8_t>& file) {
  auto decoded = format::decode_fig_file(file);
  if (!decoded) return false;
  format::release_fig_message(decoded->message);
  return true;
}

const std::map<std::string, bench::StepMaker> kSteps = {
    {"fig_front",
     [] { return bench::Step([file = read_named_file(kFigFileVariable)] { return decode_fig_front(file); }); }},
    {"open",
     [] {
       return bench::Step([file = read_named_file(kOwnFileVariable)] {
         auto opened = format::read_document_file(file);
         benchmark::DoNotOptimize(opened);
         return opened.has_value();
       });
     }},
    {"fig_import",
     [] {
       return bench::Step([file = read_named_file(kFigFileVariable)] {
         auto opened = format::import_fig(file, "Large");
         benchmark::DoNotOptimize(opened);
         return opened.has_value();
       });
     }},
    {"fig_map_and_build",
     [] {
       struct Input {
         std::vector<std::uint8_t> file = read_named_file(kFigFileVariable);
         std::optional<format::ArchiveReader> archive;
         std::unique_ptr<format::testing::Decoded> decoded;
       };
       auto input = std::make_shared<Input>();
       if (auto archive = format::ArchiveReader::open(input->file)) input->archive.emplace(std::move(*archive));
       input->decoded = format::testing::decoded_message(input->file);
       return bench::Step([input] {
         if (!input->archive || !input->decoded) return false;
         auto opened = format::import_fig_message(std::move(input->decoded->message), "Large", &*input->archive,
                                                  format::kFigImagesBudget);
         benchmark::DoNotOptimize(opened);
         return opened.has_value();
       });
     }},
};

// The step against the own file's open, each in children of its own.
void beside_open(benchmark::State& state, const std::string& step) {
  if (!side_by_side_files()) {
    state.SkipWithError("the files did not write");
    return;
  }
  bench::compare_steps(state, "open", step, 3);
}

void BM_FigImportBesideOpen100kLayers(benchmark::State& state) { beside_open(state, "fig_import"); }
BENCHMARK(BM_FigImportBesideOpen100kLayers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same import without the container and the message's decoding, which
// the step's input does: the mapping, the build and the message freed.
void BM_FigMapAndBuildBesideOpen100kLayers(benchmark::State& state) { beside_open(state, "fig_map_and_build"); }
BENCHMARK(BM_FigMapAndBuildBesideOpen100kLayers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The front of the same import alone beside the own file's open: canvas.fig
// read out of the archive, its chunks split, the schema and then the message
// decompressed and decoded, as the import does before it maps the message,
// and the decoded message then let go.
void BM_FigImportFrontBesideOpen100kLayers(benchmark::State& state) { beside_open(state, "fig_front"); }
BENCHMARK(BM_FigImportFrontBesideOpen100kLayers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::main_with_steps(argc, argv, kSteps); }
