// Typing one character into a 10,000-character text through the text-edit
// session's command, with the document commit that lays the text out again,
// and the composition preview that copies the document and commits the copy.

#include <benchmark/benchmark.h>

#include <string>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "text/layout_generation.hpp"

namespace {

using namespace sketvane;
using engine::Engine;
namespace json = base::json;

constexpr std::size_t kChars = 10'000;

// Paragraphs of words, wrapping in a 400 px wide box that grows in height.
std::string long_text() {
  static const char* const words[] = {"lorem", "ipsum",       "dolor",      "sit",
                                      "amet",  "consectetur", "adipiscing", "elit"};
  std::string out;
  std::size_t i = 0;
  while (out.size() < kChars) {
    out += words[i % 8];
    ++i;
    out += i % 40 == 0 ? '\n' : ' ';
  }
  out.resize(kChars);
  return out;
}

// An engine whose only tab holds one long text layer (id 2) with a session
// open in the middle of it.
Engine typing_engine() {
  doc::Document d("Typing");
  auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Text), "Long", 0, 0, 400, 100);
  doc::Node* node = d.get_node_mut(id.value_or(0));
  auto* text = node->as<doc::NodeKind::Text>();
  text->characters = long_text();
  text->auto_resize = doc::TextAutoResize::Height;
  d.changed.clear();
  Engine e = Engine::from_document(std::move(d));
  (void)engine::begin_text_edit(e, *id, kChars / 2, false);
  return e;
}

json::Value typed(std::string_view c) {
  json::Object o;
  o.insert("text", json::Value(c));
  return json::Value(std::move(o));
}

// Each iteration types into the same 10,000 characters: the document and the
// caret are put back and the layout cache emptied outside the timing, so no
// layout is ever served from an earlier iteration.
void BM_TypeOneCharacter(benchmark::State& state) {
  Engine e = typing_engine();
  engine::OpenDoc& tab = *e.active_tab();
  const engine::DocHandle original = tab.document;
  const engine::TextEditSession session = *tab.edit.text_edit;
  const json::Value args = typed("x");
  for (auto _ : state) {
    state.PauseTiming();
    tab.document = original;
    tab.edit.text_edit = session;
    text::clear_layout_cache();
    state.ResumeTiming();
    auto r = engine::execute_command(e, "text.edit.insert", args);
    benchmark::DoNotOptimize(r);
    if (!r) state.SkipWithError("text.edit.insert failed");
  }
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMillisecond);

// Typing on and on, as a person does: each character goes into the text the
// previous one made, which the cache holds already for drawing.
void BM_TypeCharactersInARow(benchmark::State& state) {
  Engine e = typing_engine();
  const json::Value args = typed("x");
  for (auto _ : state) {
    auto r = engine::execute_command(e, "text.edit.insert", args);
    benchmark::DoNotOptimize(r);
    if (!r) state.SkipWithError("text.edit.insert failed");
  }
}
BENCHMARK(BM_TypeCharactersInARow)->Unit(benchmark::kMillisecond);

void BM_CompositionPreview(benchmark::State& state) {
  Engine e = typing_engine();
  (void)engine::set_text_preedit(e, "かな", std::nullopt);
  for (auto _ : state) {
    state.PauseTiming();
    text::clear_layout_cache();
    state.ResumeTiming();
    auto p = engine::composition_preview(e);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_CompositionPreview)->Unit(benchmark::kMillisecond);

}  // namespace
