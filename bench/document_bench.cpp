// Copy-on-write documents: copying a large document, writing one layer of a
// copy, and finding the changed layers between two versions. Copying must
// not depend on the number of layers; finding changes must follow the
// number of changed layers, not the size of the document (the full walk is
// timed beside it for reference). Also the document text of the same large
// document: reading it (bytes and layers per second) and writing it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"

#include "bench_documents.hpp"

namespace {

using namespace sketvane::doc;

struct Fixture {
  Document doc;
  // The document's small layers.
  std::vector<NodeId> layers;
};

// The shared benchmark document of `n` layers.
const Fixture& fixture(std::size_t n) {
  static std::map<std::size_t, Fixture> cache;
  auto [it, fresh] = cache.try_emplace(n);
  Fixture& f = it->second;
  if (!fresh) return f;
  auto made = sketvane::bench::synthetic_document(n);
  f.doc = std::move(made.document);
  f.layers = std::move(made.small_layers);
  return f;
}

void BM_CopyDocument(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Document copy = f.doc;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyDocument)->Arg(1'000)->Arg(100'000);

void BM_WriteOneLayerOfACopy(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const NodeId target = f.layers[f.layers.size() / 2];
  for (auto _ : state) {
    Document copy = f.doc;
    (*copy.node_mut(target))->name = "changed";
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_WriteOneLayerOfACopy)->Arg(1'000)->Arg(100'000);

// A copy of the 100,000-layer document with `k` layers renamed.
Document changed_copy(const Fixture& f, std::size_t k) {
  Document copy = f.doc;
  const std::size_t step = f.layers.size() / k;
  for (std::size_t i = 0; i < k; ++i) (*copy.node_mut(f.layers[i * step]))->name = "changed";
  return copy;
}

void BM_ChangedNodeIds(benchmark::State& state) {
  const Fixture& f = fixture(100'000);
  const std::size_t k = static_cast<std::size_t>(state.range(0));
  const Document after = changed_copy(f, k);
  for (auto _ : state) {
    auto ids = changed_node_ids(f.doc.nodes(), after.nodes());
    if (!ids || ids->size() != k) state.SkipWithError("wrong change count");
    benchmark::DoNotOptimize(ids);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k));
}
BENCHMARK(BM_ChangedNodeIds)->Arg(1)->Arg(10)->Arg(1'000);

// The same answer by comparing every record of both maps.
void BM_ChangedNodeIdsFullWalk(benchmark::State& state) {
  const Fixture& f = fixture(100'000);
  const std::size_t k = static_cast<std::size_t>(state.range(0));
  const Document after = changed_copy(f, k);
  for (auto _ : state) {
    std::vector<NodeId> ids;
    auto a = f.doc.nodes().begin();
    auto b = after.nodes().begin();
    for (; a != f.doc.nodes().end(); ++a, ++b) {
      if (!(*a->second == *b->second)) ids.push_back(a->first);
    }
    if (ids.size() != k) state.SkipWithError("wrong change count");
    benchmark::DoNotOptimize(ids);
  }
}
BENCHMARK(BM_ChangedNodeIdsFullWalk)->Arg(1)->Arg(10)->Arg(1'000);

// The document text of a 100,000-layer document: arg 0 is the plain
// fixture above (every tenth small layer with a second fill), arg 1 a
// generated one whose layers carry some of everything (kinds, paints,
// effects, layout, text, prototyping, variables, components).
struct TextFixture {
  std::string text;
  std::size_t layers = 0;
  Document doc;
};

const TextFixture& document_text(std::int64_t which) {
  static std::map<std::int64_t, TextFixture> cache;
  auto [it, fresh] = cache.try_emplace(which);
  TextFixture& t = it->second;
  if (!fresh) return t;
  if (which == 0) {
    const Fixture& f = fixture(100'000);
    t.doc = f.doc;
    for (std::size_t i = 0; i < f.layers.size(); i += 10) {
      (*t.doc.node_mut(f.layers[i]))->fills.mut().push_back(solid_paint(Color{0.2f, 0.4f, 0.6f, 1}));
    }
  } else {
    GeneratorOptions options;
    options.seed = 7;
    options.layers = 100'000;
    options.pages = 4;
    options.richness = 0.2;
    t.doc = generate_document(options);
  }
  t.layers = t.doc.nodes().size();
  if (auto text = serialize_document(t.doc)) t.text = std::move(*text);
  return t;
}

void BM_ReadDocumentText(benchmark::State& state) {
  const TextFixture& t = document_text(state.range(0));
  if (t.text.empty()) state.SkipWithError("document did not write");
  for (auto _ : state) {
    auto doc = deserialize_document(t.text);
    if (!doc || doc->nodes().size() != t.layers) state.SkipWithError("document text did not read");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.layers));
  state.counters["text_MB"] = static_cast<double>(t.text.size()) / 1e6;
  state.counters["layers"] = static_cast<double>(t.layers);
}
BENCHMARK(BM_ReadDocumentText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The share of reading spent in the JSON engine alone: the same text parsed
// into buffered content, with no record built.
void BM_ParseDocumentTextOnly(benchmark::State& state) {
  const TextFixture& t = document_text(state.range(0));
  for (auto _ : state) {
    auto content = sketvane::base::json::parse_content(t.text);
    if (!content) state.SkipWithError("document text did not parse");
    benchmark::DoNotOptimize(content);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.layers));
}
BENCHMARK(BM_ParseDocumentTextOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WriteDocumentText(benchmark::State& state) {
  const TextFixture& t = document_text(state.range(0));
  for (auto _ : state) {
    auto text = serialize_document(t.doc);
    if (!text) state.SkipWithError("document did not write");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.layers));
}
BENCHMARK(BM_WriteDocumentText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
