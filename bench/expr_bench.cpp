// Variable expressions: parsing the longest accepted text against documents
// with many variables (names are looked up at every operand), and evaluating
// and displaying the resulting wide trees.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "doc/tree/document_expr_names.hpp"
#include "doc/variables/expr_eval.hpp"
#include "doc/variables/expr_parser.hpp"

namespace {

using namespace sketvane::doc;

Variables make_variables(int count) {
  Variables vars;
  vars.collections.mut().push_back(Collection{"C:1", "Theme", {{"C:1/mode1", "Light"}, {"C:1/mode2", "Dark"}}, {}});
  for (int i = 0; i < count; ++i) {
    Variable v;
    v.id = "VariableID:" + std::to_string(i);
    v.name = "spacing token " + std::to_string(i);
    v.collection = "C:1";
    v.resolved_type = VariableType::Number;
    v.values["C:1/mode1"] = VariableValue{VariableValue::Number{double(i)}};
    v.values["C:1/mode2"] = VariableValue{VariableValue::Number{double(i) * 2}};
    vars.variables.push_back(std::move(v));
  }
  return vars;
}

// A sum of variable references close to the 4000-character limit.
std::string long_sum(int variables) {
  std::string text = "spacing token 0";
  for (int i = 1; text.size() < 3980; ++i) text += " + spacing token " + std::to_string(i % variables);
  return text;
}

void BM_ParseLongSum(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Variables vars = make_variables(count);
  const std::string text = long_sum(count);
  for (auto _ : state) {
    auto e = parse_expr(text, vars);
    benchmark::DoNotOptimize(e);
  }
  state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_ParseLongSum)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with the names indexed once, as a caller that parses many texts
// against one set of variables does.
void BM_ParseLongSumKeptNames(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Variables vars = make_variables(count);
  const ExprNames names(vars);
  const std::string text = long_sum(count);
  for (auto _ : state) {
    auto e = parse_expr(text, vars, names);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseLongSumKeptNames)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Texts that name no variable, long and short: their cost should not follow
// the number of variables the document has.
void BM_ParseWithoutNames(benchmark::State& state) {
  const Variables vars = make_variables(static_cast<int>(state.range(0)));
  std::string text = "1";
  for (int i = 2; text.size() < 3980; ++i) text += " + " + std::to_string(i);
  for (auto _ : state) {
    auto e = parse_expr(text, vars);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseWithoutNames)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A typical short expression, as the prototype editor parses it per keystroke.
void BM_ParseShort(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Variables vars = make_variables(count);
  const std::string text = "spacing token " + std::to_string(count - 1) + " * 2 + 1 >= 10 and true";
  for (auto _ : state) {
    auto e = parse_expr(text, vars);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseShort)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same short text against a document version, whose index of names is
// built on the first parse and kept: the cost follows the text, not the
// number of variables.
void BM_ParseShortDocumentVersion(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto doc = std::make_shared<Document>("Bench");
  doc->variables = make_variables(count);
  const std::shared_ptr<const Document> version = doc;
  const std::string text = "spacing token " + std::to_string(count - 1) + " * 2 + 1 >= 10 and true";
  for (auto _ : state) {
    auto e = parse_expr(text, version);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseShortDocumentVersion)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The long sum against a document version.
void BM_ParseLongSumDocumentVersion(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto doc = std::make_shared<Document>("Bench");
  doc->variables = make_variables(count);
  const std::shared_ptr<const Document> version = doc;
  const std::string text = long_sum(count);
  for (auto _ : state) {
    auto e = parse_expr(text, version);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseLongSumDocumentVersion)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Only nested parentheses: the deepest text that still parses.
void BM_ParseDeepest(benchmark::State& state) {
  const Variables vars = make_variables(static_cast<int>(state.range(0)));
  const std::string text = std::string(31, '(') + "-1" + std::string(31, ')');
  for (auto _ : state) {
    auto e = parse_expr(text, vars);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseDeepest)->Arg(0)->Arg(100);

void BM_EvalLongSum(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Variables vars = make_variables(count);
  const Expr e = *parse_expr(long_sum(count), vars);
  const ModeSelection modes{{"C:1", "C:1/mode2"}};
  for (auto _ : state) {
    auto v = eval(e, vars, modes);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_EvalLongSum)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DisplayLongSum(benchmark::State& state) {
  const Variables vars = make_variables(1000);
  const Expr e = *parse_expr(long_sum(1000), vars);
  for (auto _ : state) {
    auto s = display(e, vars);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_DisplayLongSum)->Unit(benchmark::kMicrosecond);

}  // namespace
