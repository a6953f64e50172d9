// Saving and opening a large document file: 100,000 layers and 100 images,
// built in memory and read back from memory (no disk). And a file of many
// tiny images opened at two sizes side by side: the heap the opened images
// keep must follow their bytes, with a small fixed cost each.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <vector>

#include "base/json/reader.hpp"
#include "bench_documents.hpp"
#include "tiny_png.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"
#include "format/image_store.hpp"

namespace {

using namespace sketvane;

// A real 64 x 64 RGB PNG of noise, about 12 KiB.
std::vector<std::uint8_t> noise_png(std::uint32_t seed) {
  std::vector<std::uint8_t> raw;
  std::uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < 64; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 64 * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      raw.push_back(static_cast<std::uint8_t>(state >> 24));
    }
  }
  return bench::rgb_png(64, 64, raw);
}

const doc::Document& large_document() {
  static const doc::Document d = [] {
    doc::Document out = bench::synthetic_document(100'000).document;
    for (std::uint32_t i = 0; i < 100; ++i) (void)format::add_image(out, noise_png(i));
    return out;
  }();
  return d;
}

void report(benchmark::State& state, std::size_t archive_size) {
  const doc::Document& d = large_document();
  std::size_t image_bytes = 0;
  for (const auto& [hash, image] : d.images) image_bytes += image.bytes->size();
  const std::size_t text_bytes = format::document_text(d)->size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (text_bytes + image_bytes)));
  state.counters["archive_MB"] = static_cast<double>(archive_size) / 1e6;
  state.counters["text_MB"] = static_cast<double>(text_bytes) / 1e6;
  state.counters["images_MB"] = static_cast<double>(image_bytes) / 1e6;
}

void BM_SaveDocumentFile(benchmark::State& state) {
  const doc::Document& d = large_document();
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = format::write_document_file(d, {}, {}, {});
    if (!bytes) state.SkipWithError(bytes.error().text().c_str());
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  report(state, size);
}
BENCHMARK(BM_SaveDocumentFile)->Unit(benchmark::kMillisecond);

void BM_OpenDocumentFile(benchmark::State& state) {
  const auto bytes = format::write_document_file(large_document(), {}, {}, {}).value();
  for (auto _ : state) {
    auto opened = format::read_document_file(bytes);
    if (!opened) state.SkipWithError(opened.error().text().c_str());
    benchmark::DoNotOptimize(opened);
  }
  report(state, bytes.size());
}
BENCHMARK(BM_OpenDocumentFile)->Unit(benchmark::kMillisecond);

void BM_OpenManyTinyImages(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  doc::Document d = bench::synthetic_document(10).document;
  std::size_t image_bytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto png = bench::pixel_png(i);
    image_bytes += png.size();
    (void)format::add_image(d, std::move(png));
  }
  const auto bytes = format::write_document_file(d, {}, {}, {}).value();
  double kept = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto opened = format::read_document_file(bytes);
    if (!opened) state.SkipWithError(opened.error().text().c_str());
    kept = static_cast<double>(mallinfo2().uordblks - before);
    benchmark::DoNotOptimize(opened);
  }
  state.counters["images"] = count;
  state.counters["heap_bytes_per_image"] = kept / count;
  state.counters["image_bytes_each"] = static_cast<double>(image_bytes) / count;
}
BENCHMARK(BM_OpenManyTinyImages)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The plain reading of document.json beside the one the reader uses: UTF-8
// checked first, the text parsed once for the envelope and again for the
// document. The reader parses once and checks UTF-8 only after a failure.
void BM_OpenDocumentTextTwoPasses(benchmark::State& state) {
  const auto bytes = format::write_document_file(large_document(), {}, {}, {}).value();
  for (auto _ : state) {
    auto archive = format::ArchiveReader::open(bytes);
    auto text = archive->read_entry(format::kDocumentEntry, format::kDocumentLimit);
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (!format::check_utf8(view)) state.SkipWithError("unreadable");
    const auto content = base::json::parse_content(view);
    if (!content || !format::read_document_header(*content, view)) state.SkipWithError("unreadable");
    auto document = doc::deserialize_document(view);
    if (!document) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(doc::validate_tree(*document));
  }
  report(state, bytes.size());
}
BENCHMARK(BM_OpenDocumentTextTwoPasses)->Unit(benchmark::kMillisecond);

// The same text through the reader's one pass.
void BM_OpenDocumentTextOnePass(benchmark::State& state) {
  const auto bytes = format::write_document_file(large_document(), {}, {}, {}).value();
  for (auto _ : state) {
    auto archive = format::ArchiveReader::open(bytes);
    auto text = archive->read_entry(format::kDocumentEntry, format::kDocumentLimit);
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    auto prepared = format::prepare_document(view);
    if (!prepared) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(prepared);
  }
  report(state, bytes.size());
}
BENCHMARK(BM_OpenDocumentTextOnePass)->Unit(benchmark::kMillisecond);

}  // namespace
