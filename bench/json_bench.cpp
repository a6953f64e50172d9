// Reading and writing a document-like JSON text of about 20 MB: nested layer
// objects with names, transforms, paints and arrays of numbers and strings.
// The same text is read and written by the peer libraries found at build time
// (RapidJSON, nlohmann/json, simdjson), in the same process, so the ratios
// can be read from one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json/large_reads.hpp"
#include "base/json/reader.hpp"
#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

#if SKETVANE_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif
#if SKETVANE_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif
#if SKETVANE_BENCH_SIMDJSON
#include <simdjson.h>
#endif

namespace {

namespace json = sketvane::base::json;

class DocGen {
 public:
  explicit DocGen(std::uint64_t seed) : rng_(seed) {}

  json::Value node(int depth) {
    json::Object o;
    o.insert("id", next_id_++);
    o.insert("name", "Layer " + std::to_string(next_id_) + " \xe2\x80\x94 r\xc3\xa9sum\xc3\xa9");
    o.insert("type", kinds_[rng_() % 4]);
    o.insert("visible", rng_() % 5 != 0);
    o.insert("opacity", json::Value::f64_or_null(static_cast<double>(static_cast<float>(real(0, 1)))));
    json::Array transform;
    for (int i = 0; i < 6; ++i) transform.push_back(json::Value::f64_or_null(real(-2000, 2000)));
    o.insert("transform", json::Value(std::move(transform)));
    json::Array size{json::Value::f64_or_null(real(1, 1000)), json::Value::f64_or_null(real(1, 1000))};
    o.insert("size", json::Value(std::move(size)));
    json::Object color;
    color.insert("r", json::Value::f64_or_null(real(0, 1)));
    color.insert("g", json::Value::f64_or_null(real(0, 1)));
    color.insert("b", json::Value::f64_or_null(real(0, 1)));
    color.insert("a", json::Value::f64_or_null(1.0));
    json::Object paint;
    paint.insert("type", "solid");
    paint.insert("color", json::Value(std::move(color)));
    paint.insert("blend", "normal");
    json::Array fills;
    fills.push_back(json::Value(std::move(paint)));
    o.insert("fills", json::Value(std::move(fills)));
    json::Array tags;
    for (std::uint64_t i = 0, n = rng_() % 4; i < n; ++i) tags.push_back("tag \"" + std::to_string(rng_() % 100) + "\"\n");
    o.insert("tags", json::Value(std::move(tags)));
    json::Array points;
    for (std::uint64_t i = 0, n = rng_() % 24; i < n; ++i) points.push_back(json::Value::f64_or_null(real(-1e4, 1e4)));
    o.insert("points", json::Value(std::move(points)));
    o.insert("layer_index", static_cast<std::int64_t>(rng_() % 200) - 100);
    if (depth > 0) {
      json::Array children;
      for (std::uint64_t i = 0, n = 2 + rng_() % 4; i < n; ++i) children.push_back(node(depth - 1));
      o.insert("children", json::Value(std::move(children)));
    }
    return json::Value(std::move(o));
  }

 private:
  // Coordinates as layouts produce them: half short decimals, half full
  // precision.
  double real(double lo, double hi) {
    double x = lo + (hi - lo) * static_cast<double>(rng_() >> 11) / 9007199254740992.0;
    if (rng_() % 2 == 0) x = static_cast<double>(static_cast<std::int64_t>(x * 100)) / 100;
    return x;
  }

  std::mt19937_64 rng_;
  std::uint64_t next_id_ = 1;
  const char* kinds_[4] = {"frame", "rectangle", "text", "vector"};
};

const std::string& document_text() {
  static const std::string text = [] {
    DocGen gen(42);
    json::Array pages;
    std::size_t size = 0;
    while (size < (20u << 20)) {
      pages.push_back(gen.node(5));
      size += json::to_string(pages.back()).size() + 1;
    }
    json::Object doc;
    doc.insert("version", 1);
    doc.insert("pages", json::Value(std::move(pages)));
    return json::to_string(json::Value(std::move(doc)));
  }();
  return text;
}

// A text of about 1 KB, the size of a message or a small record.
const std::string& small_text() {
  static const std::string text = [] {
    DocGen gen(7);
    json::Array items;
    std::string out;
    while (out.size() < 1000) {
      items.push_back(gen.node(0));
      out = json::to_string(json::Value(items));
    }
    return out;
  }();
  return text;
}

// Writes v with every object's keys in descending order. The document is a
// few levels deep, so plain recursion is fine here.
void write_keys_reversed(json::TextWriter& w, const json::Value& v) {
  if (v.kind() == json::Kind::Object) {
    w.begin_object();
    const json::ObjectView members = v.as_object();
    for (std::size_t i = members.size(); i-- > 0;) {
      w.key(members[i].key.view());
      write_keys_reversed(w, members[i].value);
    }
    w.end_object();
  } else if (v.kind() == json::Kind::Array) {
    w.begin_array();
    for (const json::Value& item : v.as_array()) write_keys_reversed(w, item);
    w.end_array();
  } else {
    w.value(v);
  }
}

// The document text with keys out of order, as texts from other programs
// come: every object is sorted on reading.
const std::string& keys_reversed_text() {
  static const std::string text = [] {
    json::TextWriter w;
    write_keys_reversed(w, *json::parse(document_text()));
    return *std::move(w).finish();
  }();
  return text;
}

// The document text indented, as people keep files they read and edit.
const std::string& pretty_text() {
  static const std::string text = json::to_pretty_string(*json::parse(document_text()));
  return text;
}

// Large texts read one after another, as a program reads them when it
// says so (the block of one tree serves the next whole, as simdjson's
// parser keeps its buffers below); BM_JsonReadCold reads them with no
// LargeReads, into the block the last tree left free for the system to
// take back.
void BM_JsonRead(benchmark::State& state) {
  const std::string& text = document_text();
  const json::LargeReads reads;
  for (auto _ : state) {
    auto v = json::parse(text);
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);

void BM_JsonReadCold(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadCold)->Unit(benchmark::kMillisecond);

// The read alone: the tree is freed outside the timed region.
void BM_JsonReadWithoutFree(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    // Held on the heap so the tree is freed by one delete outside the timing,
    // without moving the value.
    auto v = std::make_unique<decltype(json::parse(text))>(json::parse(text));
    if (!*v) state.SkipWithError("parse failed");
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadWithoutFree)->Unit(benchmark::kMillisecond);

void BM_JsonReadSmall(benchmark::State& state) {
  const std::string& text = small_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadSmall);

void BM_JsonReadKeysReversed(benchmark::State& state) {
  const std::string& text = keys_reversed_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadKeysReversed)->Unit(benchmark::kMillisecond);

void BM_JsonReadPretty(benchmark::State& state) {
  const std::string& text = pretty_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadPretty)->Unit(benchmark::kMillisecond);

void BM_JsonReadContent(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto v = json::parse_content(text);
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadContent)->Unit(benchmark::kMillisecond);

void BM_JsonWriteCompact(benchmark::State& state) {
  const std::string& text = document_text();
  json::Value v = *json::parse(text);
  for (auto _ : state) {
    std::string out = json::to_string(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonWriteCompact)->Unit(benchmark::kMillisecond);

void BM_JsonWritePretty(benchmark::State& state) {
  const std::string& text = document_text();
  json::Value v = *json::parse(text);
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = json::to_pretty_string(v);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_JsonWritePretty)->Unit(benchmark::kMillisecond);

// The same text read into and written from records declared the way model
// types declare their forms.
enum class LayerKind { Frame, Rectangle, Text, Vector };
constexpr auto json_describe(json::Tag<LayerKind>) {
  return json::enumeration<LayerKind>("LayerKind", "frame", "rectangle", "text", "vector");
}
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Rgba&) const = default;
};
constexpr auto json_describe(json::Tag<Rgba>) {
  return json::record<Rgba>("Rgba", json::field("r", &Rgba::r), json::field("g", &Rgba::g),
                            json::field("b", &Rgba::b), json::field("a", &Rgba::a));
}
struct Fill {
  std::string type;
  Rgba color;
  std::string blend;
  bool operator==(const Fill&) const = default;
};
constexpr auto json_describe(json::Tag<Fill>) {
  return json::record<Fill>("Fill", json::field("type", &Fill::type), json::field("color", &Fill::color),
                            json::field("blend", &Fill::blend));
}
struct Layer {
  std::uint64_t id = 0;
  std::string name;
  LayerKind type = LayerKind::Frame;
  bool visible = true;
  float opacity = 1;
  std::array<double, 6> transform{};
  std::array<double, 2> size{};
  std::vector<Fill> fills;
  std::vector<std::string> tags;
  std::vector<double> points;
  std::int64_t layer_index = 0;
  std::vector<Layer> children;
  bool operator==(const Layer&) const = default;
};
constexpr auto json_describe(json::Tag<Layer>) {
  return json::record<Layer>(
      "Layer", json::field("id", &Layer::id), json::field("name", &Layer::name), json::field("type", &Layer::type),
      json::field("visible", &Layer::visible), json::field("opacity", &Layer::opacity),
      json::field("transform", &Layer::transform), json::field("size", &Layer::size),
      json::field("fills", &Layer::fills), json::field("tags", &Layer::tags), json::field("points", &Layer::points),
      json::field("layer_index", &Layer::layer_index),
      json::field("children", &Layer::children).defaulted().omit_if_empty());
}
struct Doc {
  std::uint64_t version = 0;
  std::vector<Layer> pages;
};
constexpr auto json_describe(json::Tag<Doc>) {
  return json::record<Doc>("Doc", json::field("version", &Doc::version), json::field("pages", &Doc::pages));
}

void BM_JsonTypedRead(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto doc = json::from_text<Doc>(text);
    if (!doc) state.SkipWithError(doc.error().to_string().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTypedRead)->Unit(benchmark::kMillisecond);

void BM_JsonTypedWrite(benchmark::State& state) {
  const std::string& text = document_text();
  const Doc doc = *json::from_text<Doc>(text);
  std::size_t size = 0;
  for (auto _ : state) {
    auto out = json::to_text(doc);
    if (!out) state.SkipWithError("write failed");
    size = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_JsonTypedWrite)->Unit(benchmark::kMillisecond);

// ---- Peers. Each reads into its own document tree and writes from it. ----

#if SKETVANE_BENCH_RAPIDJSON
// Full-precision number parsing, as ours: every double read back exactly.
constexpr unsigned kRapidFlags = rapidjson::kParseFullPrecisionFlag;

void rapid_read(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse<kRapidFlags>(text.data(), text.size());
    if (d.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_RapidJsonRead(benchmark::State& state) { rapid_read(state, document_text()); }
BENCHMARK(BM_RapidJsonRead)->Unit(benchmark::kMillisecond);
void BM_RapidJsonReadSmall(benchmark::State& state) { rapid_read(state, small_text()); }
BENCHMARK(BM_RapidJsonReadSmall);
void BM_RapidJsonReadKeysReversed(benchmark::State& state) { rapid_read(state, keys_reversed_text()); }
BENCHMARK(BM_RapidJsonReadKeysReversed)->Unit(benchmark::kMillisecond);
void BM_RapidJsonReadPretty(benchmark::State& state) { rapid_read(state, pretty_text()); }
BENCHMARK(BM_RapidJsonReadPretty)->Unit(benchmark::kMillisecond);

template <bool Pretty>
void rapid_write(benchmark::State& state) {
  using Writer = std::conditional_t<Pretty, rapidjson::PrettyWriter<rapidjson::StringBuffer>,
                                    rapidjson::Writer<rapidjson::StringBuffer>>;
  const std::string& text = document_text();
  rapidjson::Document d;
  d.Parse<kRapidFlags>(text.data(), text.size());
  std::size_t size = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    if constexpr (Pretty) writer.SetIndent(' ', 2);
    d.Accept(writer);
    // Into a std::string, as our writers return.
    std::string out(buffer.GetString(), buffer.GetSize());
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
void BM_RapidJsonWriteCompact(benchmark::State& state) { rapid_write<false>(state); }
BENCHMARK(BM_RapidJsonWriteCompact)->Unit(benchmark::kMillisecond);
void BM_RapidJsonWritePretty(benchmark::State& state) { rapid_write<true>(state); }
BENCHMARK(BM_RapidJsonWritePretty)->Unit(benchmark::kMillisecond);
#endif

#if SKETVANE_BENCH_NLOHMANN
void nlohmann_read(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // Without exceptions: a failed parse gives a discarded value.
    auto v = nlohmann::json::parse(text, nullptr, false);
    if (v.is_discarded()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_NlohmannRead(benchmark::State& state) { nlohmann_read(state, document_text()); }
BENCHMARK(BM_NlohmannRead)->Unit(benchmark::kMillisecond);
void BM_NlohmannReadSmall(benchmark::State& state) { nlohmann_read(state, small_text()); }
BENCHMARK(BM_NlohmannReadSmall);

void nlohmann_write(benchmark::State& state, int indent) {
  const auto v = nlohmann::json::parse(document_text(), nullptr, false);
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = v.dump(indent);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
void BM_NlohmannWriteCompact(benchmark::State& state) { nlohmann_write(state, -1); }
BENCHMARK(BM_NlohmannWriteCompact)->Unit(benchmark::kMillisecond);
void BM_NlohmannWritePretty(benchmark::State& state) { nlohmann_write(state, 2); }
BENCHMARK(BM_NlohmannWritePretty)->Unit(benchmark::kMillisecond);
#endif

#if SKETVANE_BENCH_SIMDJSON
// The DOM parser keeps its buffers from one parse to the next, as it is
// meant to be used; the padded copy of the text is made once, untimed.
void simdjson_read(benchmark::State& state, const std::string& text) {
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_SimdjsonRead(benchmark::State& state) { simdjson_read(state, document_text()); }
BENCHMARK(BM_SimdjsonRead)->Unit(benchmark::kMillisecond);
void BM_SimdjsonReadSmall(benchmark::State& state) { simdjson_read(state, small_text()); }
BENCHMARK(BM_SimdjsonReadSmall);
void BM_SimdjsonReadKeysReversed(benchmark::State& state) { simdjson_read(state, keys_reversed_text()); }
BENCHMARK(BM_SimdjsonReadKeysReversed)->Unit(benchmark::kMillisecond);
void BM_SimdjsonReadPretty(benchmark::State& state) { simdjson_read(state, pretty_text()); }
BENCHMARK(BM_SimdjsonReadPretty)->Unit(benchmark::kMillisecond);

// A text read by ours and by simdjson's DOM parser in alternating
// batches within one loop, so that whatever else the machine runs falls on
// both alike; the fastest batch of each is compared. On a shared machine
// this ratio holds steadier than two benchmarks run one after the other.
// Both read every value: the DOM parser converts every number and string
// onto its tape.
//
// The two are measured on the same terms, as `copy` says. With
// Copy::Neither each reads the text where it lies, followed by zero bytes
// as both ask (simdjson's padded string; ours reads in place a text whose
// next byte is zero and whose padding stays on its last page, which the
// set-up checks). With Copy::Both each first copies the text where it can
// read past its end: ours is handed a view whose next byte is not zero,
// and simdjson's parser is asked to copy it into the buffer it keeps.
enum class Copy { Neither, Both };
void read_against_simdjson(benchmark::State& state, const std::string& text, Copy copy = Copy::Neither) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  // The text followed by a byte that is not zero, for the copying reads.
  const std::string followed = text + " ";
  const std::string_view ours_text = copy == Copy::Neither
                                         ? std::string_view(padded.data(), padded.size())
                                         : std::string_view(followed).substr(0, text.size());
  if (copy == Copy::Neither) {
    constexpr std::uintptr_t kPage = 4096;
    const auto last = reinterpret_cast<std::uintptr_t>(ours_text.data() + ours_text.size() - 1);
    if ((last & (kPage - 1)) + 64 >= kPage) {
      state.SkipWithError("the padded text ends too near its page's end to be read in place");
      return;
    }
  }
  constexpr int kBatch = 64;
  using Clock = std::chrono::steady_clock;
  Clock::duration best_ours = Clock::duration::max();
  Clock::duration best_peer = Clock::duration::max();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto v = json::parse(ours_text);
      if (!v) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(v);
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      simdjson::dom::element root;
      const auto error = copy == Copy::Neither ? parser.parse(padded).get(root)
                                               : parser.parse(text.data(), text.size(), true).get(root);
      if (error != simdjson::SUCCESS) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(root);
    }
    const auto t2 = Clock::now();
    best_ours = std::min(best_ours, t1 - t0);
    best_peer = std::min(best_peer, t2 - t1);
  }
  const auto ns = [](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / kBatch; };
  state.counters["ours_ns"] = ns(best_ours);
  state.counters["simdjson_ns"] = ns(best_peer);
  state.counters["ours_vs_simdjson"] = ns(best_ours) / ns(best_peer);
}
void BM_JsonReadSmallAgainstSimdjson(benchmark::State& state) { read_against_simdjson(state, small_text()); }
BENCHMARK(BM_JsonReadSmallAgainstSimdjson);
// One command's arguments, keys in the order a client writes them.
const std::string& arguments_text() {
  static const std::string text =
      R"({"command":"node.setFill","params":{"ids":[12,13],"color":"#ff8800","opacity":0.5}})";
  return text;
}
void BM_JsonReadArgumentsAgainstSimdjson(benchmark::State& state) {
  read_against_simdjson(state, arguments_text());
}
BENCHMARK(BM_JsonReadArgumentsAgainstSimdjson);
void BM_JsonReadArgumentsCopiedAgainstSimdjson(benchmark::State& state) {
  read_against_simdjson(state, arguments_text(), Copy::Both);
}
BENCHMARK(BM_JsonReadArgumentsCopiedAgainstSimdjson);

// Arrays of a hundred values of one shape each, to show which kind of token
// the reading spends its time on against simdjson: full-precision and
// two-place numbers, small integers, short strings, objects of two keys.
enum class Shape { FullNumbers, ShortNumbers, Integers, ShortStrings, SmallObjects };
std::string shape_text(Shape shape) {
  std::mt19937_64 rng(3);
  const auto real = [&rng] { return static_cast<double>(rng() >> 11) / 9007199254740992.0 * 4000 - 2000; };
  json::Array items;
  for (int i = 0; i < 100; ++i) {
    switch (shape) {
      case Shape::FullNumbers: items.push_back(json::Value::f64_or_null(real())); break;
      case Shape::ShortNumbers:
        items.push_back(json::Value::f64_or_null(static_cast<double>(static_cast<std::int64_t>(real() * 100)) / 100));
        break;
      case Shape::Integers: items.push_back(static_cast<std::int64_t>(rng() % 1000)); break;
      case Shape::ShortStrings: {
        std::string s = "s";
        s += std::to_string(rng() % 100000);
        items.push_back(std::move(s));
        break;
      }
      case Shape::SmallObjects: {
        json::Object o;
        o.insert("a", static_cast<std::int64_t>(rng() % 10));
        o.insert("b", static_cast<std::int64_t>(rng() % 10));
        items.push_back(json::Value(std::move(o)));
        break;
      }
    }
  }
  return json::to_string(json::Value(std::move(items)));
}
void BM_JsonReadShapeAgainstSimdjson(benchmark::State& state) {
  const std::string text = shape_text(static_cast<Shape>(state.range(0)));
  read_against_simdjson(state, text);
}
BENCHMARK(BM_JsonReadShapeAgainstSimdjson)
    ->ArgName("shape")
    ->Arg(static_cast<int>(Shape::FullNumbers))
    ->Arg(static_cast<int>(Shape::ShortNumbers))
    ->Arg(static_cast<int>(Shape::Integers))
    ->Arg(static_cast<int>(Shape::ShortStrings))
    ->Arg(static_cast<int>(Shape::SmallObjects));

// This version writes compact text only.
void BM_SimdjsonWriteCompact(benchmark::State& state) {
  const simdjson::padded_string padded(document_text());
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
    state.SkipWithError("parse failed");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = simdjson::to_string(root);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SimdjsonWriteCompact)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
