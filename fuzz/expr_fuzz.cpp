// The expression parser, with everything done to the trees it makes: type,
// evaluation in several mode selections, display, the variable list and the
// JSON forms. The displayed text of a tree must read back as the same tree,
// and so must its JSON forms.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "doc/variables/expr_eval.hpp"
#include "doc/variables/expr_json.hpp"
#include "doc/variables/expr_parser.hpp"
#include "fuzz_check.hpp"

namespace doc = sketvane::doc;
namespace json = sketvane::base::json;

namespace {

doc::Variable make_variable(std::string id, std::string name, std::string collection, doc::VariableType type,
                            doc::VariableValues values) {
  doc::Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.collection = std::move(collection);
  v.resolved_type = type;
  v.values = std::move(values);
  return v;
}

// Names that look like keywords, contain operators or spaces, extend one
// another, start with a digit, or are not ASCII; values of every type, an
// alias chain and an alias to a missing variable.
doc::Variables make_variables() {
  using T = doc::VariableType;
  using V = doc::VariableValue;
  doc::Variables vars;
  vars.collections.mut().push_back(doc::Collection{"C1", "Theme", {{"m1", "Light"}, {"m2", "Dark"}, {"m3", "[x]"}}, std::nullopt});
  vars.collections.mut().push_back(doc::Collection{"C2", "Size", {{"s1", "Small"}}, std::nullopt});
  vars.collections.mut().push_back(doc::Collection{"C3", "Brand {x}", {{"b1", "Main"}}, std::string("C1")});
  const doc::Color red{1, 0, 0, 1};
  vars.variables = {
      make_variable("V1", "count", "C1", T::Number, {{"m1", V{V::Number{2}}}, {"m2", V{V::Number{-0.5}}}}),
      make_variable("V2", "count total", "C1", T::Number, {{"m1", V{V::Alias{"V1"}}}}),
      make_variable("V3", "done", "C1", T::Boolean, {{"m1", V{V::Boolean{true}}}, {"m2", V{V::Boolean{false}}}}),
      make_variable("V4", "not done", "C1", T::Boolean, {{"m1", V{V::Boolean{false}}}}),
      make_variable("V5", "title", "C1", T::String, {{"m1", V{V::String{"Hi"}}}, {"m2", V{V::String{""}}}}),
      make_variable("V6", "Brand colour", "C1", T::Color, {{"m1", V{V::Color{red}}}, {"m2", V{V::Alias{"V6"}}}}),
      make_variable("V7", "x + y", "C2", T::Number, {{"s1", V{V::Number{1e308}}}}),
      make_variable("V8", "9 lives", "C2", T::Number, {{"s1", V{V::Number{9}}}}),
      make_variable("V9", "größe", "C2", T::Number, {{"s1", V{V::Alias{"V404"}}}}),
      make_variable("V10", "true", "C1", T::Boolean, {{"m1", V{V::Boolean{true}}}}),
      make_variable("V11", "mode", "C1", T::String, {{"m1", V{V::String{"m"}}}}),
      make_variable("V12", "a}b", "C3", T::Number, {{"b1", V{V::Number{3}}}}),
      make_variable("V13", "orphan", "C404", T::Number, {{"z", V{V::Number{1}}}}),
  };
  return vars;
}

const doc::Variables& variables() {
  static const doc::Variables vars = make_variables();
  return vars;
}

const doc::ModeSelection kSelections[] = {
    {},
    {{"C1", "m2"}, {"C2", "s1"}},
    {{"C1", "nope"}},
};

void exercise(const doc::Expr& expr, const doc::Variables& vars) {
  auto type = doc::type_of(expr, vars);
  if (type) SKETVANE_FUZZ_CHECK(doc::check_type(expr, vars, *type).has_value());
  for (const doc::ModeSelection& modes : kSelections) {
    auto value = doc::eval(expr, vars, modes);
    if (value) SKETVANE_FUZZ_CHECK(!std::holds_alternative<doc::VariableValue::Alias>(value->value));
  }
  auto refs = doc::variable_refs(expr);
  (void)refs;
}

// Every tree the parser makes is within the JSON writers' depth bound and
// reads back the same from both forms.
void check_json_forms(const doc::Expr& expr) {
  auto value = json::to_value(expr);
  SKETVANE_FUZZ_CHECK(value.has_value());
  auto from_value = json::from_value<doc::Expr>(*value);
  SKETVANE_FUZZ_CHECK(from_value.has_value() && *from_value == expr);
  auto text = json::to_text(expr);
  SKETVANE_FUZZ_CHECK(text.has_value());
  auto from_text = json::from_text<doc::Expr>(*text);
  SKETVANE_FUZZ_CHECK(from_text.has_value() && *from_text == expr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const doc::Variables& vars = variables();
  auto expr = doc::parse_expr(text, vars);
  if (!expr) {
    SKETVANE_FUZZ_CHECK(!expr.error().message.empty());
    return 0;
  }
  exercise(*expr, vars);
  check_json_forms(*expr);

  // A tree made by the parser refers only to what exists and is never
  // cut short, so its display is an expression that means the same.
  const std::string shown = doc::display(*expr, vars);
  // Numbers show without an exponent, so a short text can show longer than
  // the reader takes.
  if (sketvane::base::utf8::char_count(shown) > doc::kMaxExprChars) return 0;
  auto reread = doc::parse_expr(shown, vars);
  // A not inside a not shows in brackets, and the parser counts a level per
  // bracket: a long run of nots shows in a form read back only so deep.
  if (!reread && reread.error().message == "The expression is nested too deeply") return 0;
  if (!reread) {
    std::fprintf(stderr, "display not readable: '%s': %s at %zu\n", shown.c_str(), reread.error().message.c_str(),
                 reread.error().position);
  }
  SKETVANE_FUZZ_CHECK(reread.has_value());
  // The tree read back may differ in form only ("-0" shows as "0", so each
  // round takes one negation off a zero), never in meaning.
  for (const doc::ModeSelection& modes : kSelections) {
    if (doc::eval(*reread, vars, modes) != doc::eval(*expr, vars, modes)) {
      std::fprintf(stderr, "display means another value: '%s' -> '%s'\n", shown.c_str(),
                   doc::display(*reread, vars).c_str());
    }
    SKETVANE_FUZZ_CHECK(doc::eval(*reread, vars, modes) == doc::eval(*expr, vars, modes));
  }
  SKETVANE_FUZZ_CHECK(doc::type_of(*reread, vars) == doc::type_of(*expr, vars));
  const std::string shown_again = doc::display(*reread, vars);
  auto settled = doc::parse_expr(shown_again, vars);
  SKETVANE_FUZZ_CHECK(settled.has_value());
  return 0;
}
