/*
 * Checks how expression trees are typed, evaluated, written as text and searched for variable
 * references. Most tests run a table of cases over trees that come from the text parser or, for
 * shapes meant to bypass it, from the Expr factories. The trees are resolved against the small set
 * of variables that fixture() builds afresh for each test, so a test may rename, add or erase
 * entries without affecting another. The display tests close the loop by parsing the displayed
 * text and comparing trees, at the end with generated expressions. Depth limits are pinned from
 * both sides, with one tree at the last accepted level and one just past it.
 */
#include "doc/variables/expr_eval.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "doc/variables/expr_parser.hpp"

namespace sketvane::doc {
namespace {

constexpr const char* kTheme = "VariableCollectionId:1";
constexpr const char* kLight = "VariableCollectionId:1/mode1";
constexpr const char* kDark = "VariableCollectionId:1/mode2";

VariableValue num(double v) { return {VariableValue::Number{v}}; }
VariableValue str(std::string v) { return {VariableValue::String{std::move(v)}}; }
VariableValue boolean(bool v) { return {VariableValue::Boolean{v}}; }
VariableValue colour(float r, float g, float b, float a = 1) { return {VariableValue::Color{Color{r, g, b, a}}}; }

// Places the variable in the Theme collection unless told otherwise. The mode ids in `values` are
// not checked against that collection, which lets the fixture build a variable whose collection
// doesn't exist.
Variable make_variable(std::string id, std::string name, VariableType type, VariableValues values,
                       std::string collection = kTheme) {
  Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.collection = std::move(collection);
  v.resolved_type = type;
  v.values = std::move(values);
  return v;
}

// A theme collection with a light and a dark mode, and a variable of each
// type; "total" is an alias of "count".
Variables fixture() {
  Variables vars;
  vars.collections.mut().push_back(
      Collection{kTheme, "Theme", {{kLight, "Light"}, {kDark, "Dark mode"}}, std::nullopt});
  vars.collections.mut().push_back(Collection{"VariableCollectionId:2", "Odd (name)", {{"m9", "Only"}}, std::nullopt});
  // The gaps here are deliberate inputs for the tests. "title", "flag" and "brand" have no dark
  // value, so a dark selection has to fall back to the light one. "lost" names a collection that
  // is not in the list, so a lookup in mode "m9" fails even though it holds a value for "m9" and
  // the second collection has such a mode.
  vars.variables = {
      make_variable("VariableID:1", "count", VariableType::Number, {{kLight, num(3)}, {kDark, num(5)}}),
      make_variable("VariableID:2", "title", VariableType::String, {{kLight, str("Hi")}}),
      make_variable("VariableID:3", "flag", VariableType::Boolean, {{kLight, boolean(true)}}),
      make_variable("VariableID:4", "brand", VariableType::Color, {{kLight, colour(1, 0.5f, 0)}}),
      make_variable("VariableID:5", "total", VariableType::Number,
                    {{kLight, VariableValue{VariableValue::Alias{"VariableID:1"}}}}),
      make_variable("VariableID:6", "lost", VariableType::Number, {{"m9", num(1)}}, "VariableCollectionId:404"),
  };
  return vars;
}

Expr parse(std::string_view text, const Variables& vars) {
  auto e = parse_expr(text, vars);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
  // function that returns an Expr. A text that fails to parse is reported here, then the literal 0
  // stands in so that the remaining cases of the table still run.
  EXPECT_TRUE(e.has_value()) << text << ": " << (e ? "" : e.error().message);
  return e ? *e : Expr::number(0);
}

Expr op(ExprOp o, std::vector<Expr> args) { return Expr::op(o, std::move(args)); }

// An operator chain `levels` deep: not(not(...(true))).
Expr nested_nots(int levels) {
  Expr e = Expr::boolean(true);
  // `levels` counts the operators and not the literal under them: nested_nots(32) is 32 not nodes
  // above `true`. An even count evaluates to true, an odd one to false.
  for (int i = 0; i < levels; ++i) e = op(ExprOp::Not, {std::move(e)});
  return e;
}

TEST(ExprTypeOf, TypesAndMessages) {
  const Variables vars = fixture();
  struct Case {
    std::string text;
    std::expected<VariableType, std::string> want;
  };
  const auto err = [](std::string m) { return std::unexpected(std::move(m)); };
  // Typing looks at kinds and not at values, so "1 / 0" is a number here although evaluating it
  // gives nothing. An equality chain is one comparison over its operands: in "1 == 1 == 'x'" the
  // message speaks of a number and text, where a left-to-right reading would have compared true or
  // false with text. For `+`, one text operand makes it a join, which takes numbers and booleans
  // but no colour; without text, the operands must be numbers.
  const Case cases[] = {
      {"1 / 0", VariableType::Number},
      {"count + total * 2", VariableType::Number},
      {"'Score: ' + 3.14159", VariableType::String},
      {"'n' + 2 + true", VariableType::String},
      {"title + count", VariableType::String},
      {"#ff0000 + 'a'", err("Colours can't be joined to text")},
      {"1 + true", err("`+` adds numbers or joins text")},
      {"brand + brand", err("`+` adds numbers or joins text")},
      {"count - flag", err("`-` needs numbers")},
      {"2 * 'x'", err("`*` needs numbers")},
      {"2 / flag", err("`/` needs numbers")},
      {"count == total == 3", VariableType::Boolean},
      {"1 == '1'", err("Can't compare a number with text")},
      {"flag != brand", err("Can't compare true or false with a colour")},
      {"1 == 1 == 'x'", err("Can't compare a number with text")},
      {"'a' < 'b'", VariableType::Boolean},
      {"2 < '3'", err("`<` compares two numbers or two texts")},
      {"flag >= flag", err("`>=` compares two numbers or two texts")},
      {"flag and count > 1", VariableType::Boolean},
      {"flag and 1", err("`and` needs true or false on both sides")},
      {"'x' or flag", err("`or` needs true or false on both sides")},
      {"not count", err("`not` needs true or false")},
      {"-true", VariableType::Boolean},
      {"-count", VariableType::Number},
      {"-title", err("`-` needs a number")},
      {"mode(Theme)", VariableType::String},
      {"count[Dark mode]", VariableType::Number},
      {"brand", VariableType::Color},
      // The first failing operand decides.
      {"(1 + 'a' + #fff) == (2 - flag)", err("Colours can't be joined to text")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type_of(parse(c.text, vars), vars), c.want) << c.text;
  }
}

// Trees assembled by hand can have operand counts, numbers and references that the typed text
// would not produce, so type_of has to check them itself. Comparisons need their operands while a
// sum with a single operand passes as that operand's type.
TEST(ExprTypeOf, TreesFromFilesAreCheckedToo) {
  Variables vars = fixture();
  const auto err = [](std::string m) { return std::unexpected(std::move(m)); };
  struct Case {
    Expr expr;
    std::expected<VariableType, std::string> want;
  };
  // Variables, collections and modes are found by name as well as by id: "count" with "Dark mode"
  // resolves just as the ids do. "lost" is found, and the error then names its absent collection.
  // The last two cases fix the depth limit: 32 operators pass and 33 are refused.
  const Case cases[] = {
      {op(ExprOp::Equals, {Expr::number(1)}), err("`==` compares two values")},
      {op(ExprOp::NotEqual, {}), err("`!=` compares two values")},
      {op(ExprOp::Add, {}), err("`+` adds numbers or joins text")},
      {op(ExprOp::Add, {Expr::number(1)}), VariableType::Number},
      {op(ExprOp::Less, {Expr::number(1), Expr::number(2), Expr::number(3)}),
       err("`<` compares two numbers or two texts")},
      {op(ExprOp::Not, {Expr::boolean(true), Expr::boolean(true)}), err("`not` needs true or false")},
      {op(ExprOp::Negate, {}), err("`-` needs a number")},
      {op(ExprOp::And, {}), err("`and` needs true or false on both sides")},
      {Expr::number(std::numeric_limits<double>::infinity()), err("Numbers must be finite")},
      {Expr::number(std::numeric_limits<double>::quiet_NaN()), err("Numbers must be finite")},
      {Expr::alias("VariableID:99"), err("No variable `VariableID:99`")},
      {Expr::mode("nope"), err("No variable collection `nope`")},
      {Expr::in_mode("nobody", kDark), err("No variable `nobody`")},
      {Expr::in_mode("lost", "m9"), err("No variable collection `VariableCollectionId:404`")},
      {Expr::in_mode("count", "Sepia"), err("Theme has no mode `Sepia`")},
      {Expr::in_mode("count", "Dark mode"), VariableType::Number},
      {nested_nots(32), VariableType::Boolean},
      {nested_nots(33), err("The expression is nested too deeply")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type_of(c.expr, vars), c.want) << display(c.expr, vars);
  }
}

// The allowance runs one way: a text variable accepts a number or a boolean, but a number or
// boolean variable accepts no text or number in place of its own kind, and a colour is not
// accepted as text. An error inside the expression is reported before the result is compared, as
// in "1 == 'a'", whose result would have been the expected boolean. An empty `want` means success.
TEST(ExprCheckType, TextVariablesTakeNumbersAndBooleans) {
  const Variables vars = fixture();
  struct Case {
    std::string text;
    VariableType expected;
    std::expected<void, std::string> want;
  };
  const auto err = [](std::string m) { return std::unexpected(std::move(m)); };
  const Case cases[] = {
      {"2", VariableType::String, {}},
      {"flag", VariableType::String, {}},
      {"count + 1", VariableType::Number, {}},
      {"#abc", VariableType::String, err("This gives a colour, but the variable holds text")},
      {"'x'", VariableType::Number, err("This gives text, but the variable holds a number")},
      {"1", VariableType::Boolean, err("This gives a number, but the variable holds true or false")},
      {"flag", VariableType::Color, err("This gives true or false, but the variable holds a colour")},
      {"1 == 'a'", VariableType::Boolean, err("Can't compare a number with text")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_type(parse(c.text, vars), vars, c.expected), c.want) << c.text;
  }
}

TEST(ExprEval, ValuesUnderModeSelections) {
  const Variables vars = fixture();
  // An empty selection leaves each collection on its first mode, which is Light for Theme, so
  // `light` needs no entry.
  const ModeSelection light;
  const ModeSelection dark{{kTheme, kDark}};
  struct Case {
    std::string text;
    // A reference to one of the two selections above, which must therefore outlive the table.
    const ModeSelection& modes;
    std::optional<VariableValue> want;
  };
  // Equality allows a tolerance and ordering doesn't: 0.1 + 0.2 is 0.30000000000000004, which
  // equals 0.3 but is not <= 0.3. A `!=` chain is true when its operands are not all equal, hence
  // false for 1, 1, 1 and true for 1, 1, 2. Numbers joined to text are rounded to two decimals
  // without padding, so 3.14159 gives "3.14" and 2.5 stays "2.5". Brand's green of 0.5 matches 80
  // hex, which is 128 / 255 or about 0.502, while one step of blue already differs.
  const Case cases[] = {
      {"1 + 2 * 3", light, num(7)},
      {"10 - 2 - 3", light, num(5)},
      {"12 / 2 / 3", light, num(2)},
      {"count", light, num(3)},
      {"count", dark, num(5)},
      {"total + 1", dark, num(6)},  // the alias follows the same selection
      {"count[Light]", dark, num(3)},
      {"count[Dark mode] * 2", light, num(10)},
      {"mode(Theme)", light, str("Light")},
      {"mode(Theme)", dark, str("Dark mode")},
      {"title", dark, str("Hi")},  // no value in dark: falls back to the first mode's
      {"'Score: ' + 3.14159", light, str("Score: 3.14")},
      {"'n' + 2 + true", light, str("n2true")},
      {"count + ' items'", dark, str("5 items")},
      {"'x' + 2.5", light, str("x2.5")},
      {"0.1 + 0.2 == 0.3", light, boolean(true)},
      {"0.1 + 0.2 <= 0.3", light, boolean(false)},
      {"1e9 == 1e9 + 0.5", light, boolean(true)},  // relative tolerance
      {"1 == 1.001", light, boolean(false)},
      {"1 == 1 == 2", light, boolean(false)},
      {"1 != 1 != 2", light, boolean(true)},
      {"1 != 1 != 1", light, boolean(false)},
      {"'a' == 'A'", light, boolean(false)},
      {"'a' < 'b'", light, boolean(true)},
      {"'abc' < 'abd'", light, boolean(true)},
      {"'ab' < 'abc'", light, boolean(true)},
      {"'é' > 'z'", light, boolean(true)},  // bytes, not code units of another form
      {"2 >= 2", light, boolean(true)},
      {"1 == '1'", light, boolean(false)},
      {"#ff8000 == brand", light, boolean(true)},
      {"#ff8001 == brand", light, boolean(false)},
      {"flag and not false", light, boolean(true)},
      {"false or false or flag", light, boolean(true)},
      {"-true", light, boolean(false)},
      {"-count", dark, num(-5)},
      // No value: division by zero, overflow, missing references, wrong kinds.
      {"1 / 0", light, std::nullopt},
      {"1e308 * 10", light, std::nullopt},
      {"-1e308 - 1e308", light, std::nullopt},
      {"false and (1 / 0 > 1)", light, std::nullopt},  // no short-circuit
      {"#fff + 'a'", light, std::nullopt},
      {"2 < '3'", light, std::nullopt},
      {"1 + true", light, std::nullopt},
      {"not 1", light, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval(parse(c.text, vars), vars, c.modes), c.want) << c.text;
  }
}

// eval reports no reason for a failure, only an empty result, so these malformed trees, missing
// references and a tree one level too deep look alike to a caller. type_of is the function that
// supplies messages.
TEST(ExprEval, MalformedAndDeepTreesGiveNoValue) {
  const Variables vars = fixture();
  const ModeSelection modes;
  const Expr cases[] = {
      op(ExprOp::Add, {}),
      op(ExprOp::Equals, {Expr::number(1)}),
      op(ExprOp::Less, {Expr::number(1), Expr::number(2), Expr::number(3)}),
      op(ExprOp::Not, {}),
      op(ExprOp::Negate, {Expr::number(1), Expr::number(2)}),
      op(ExprOp::Or, {}),
      Expr::number(std::numeric_limits<double>::infinity()),
      Expr::alias("missing"),
      Expr::mode("missing"),
      Expr::in_mode("count", "Sepia"),
      Expr::in_mode("lost", "m9"),
      nested_nots(33),
  };
  for (const auto& e : cases) {
    EXPECT_EQ(eval(e, vars, modes), std::nullopt) << display(e, vars);
  }
  EXPECT_EQ(eval(nested_nots(32), vars, modes), boolean(true));
  // A subtraction with one operand returns that operand unchanged; it doesn't negate it.
  EXPECT_EQ(eval(op(ExprOp::Subtract, {Expr::number(4)}), vars, modes), num(4));
}

// The limit counts characters and not bytes. Each "é" takes two bytes in UTF-8, so the two copies
// and the "!" make 12,001 characters in 24,001 bytes. The expected result is 10,000 whole "é", or
// 20,000 bytes; a cut at 10,000 bytes would leave only 5,000 of them. The "!" lies past the cut
// and is lost.
TEST(ExprEval, JoinsAreCutToTenThousandCharacters) {
  Variables vars = fixture();
  std::string long_text;
  for (int i = 0; i < 6000; ++i) long_text += "é";
  vars.variables.push_back(make_variable("VariableID:7", "long", VariableType::String, {{kLight, str(long_text)}}));
  const auto joined = eval(parse("long + long + '!'", vars), vars, {});
  ASSERT_TRUE(joined.has_value());
  const std::string& text = std::get<VariableValue::String>(joined->value).value;
  std::string want;
  for (int i = 0; i < 10000; ++i) want += "é";
  EXPECT_EQ(text, want);
}

TEST(ExprDisplay, WritesNamesAndMinimalParentheses) {
  const Variables vars = fixture();
  struct Case {
    std::string text;
    std::string want;
  };
  // Brackets follow the tree and not the typed text. "1 - 2 - 3" is one node with three operands
  // and stays flat, whereas "(1 + 2) + 3" holds a sum inside a sum and keeps its brackets, since
  // dropping them would read back as a different tree. A product inside a sum gains brackets that
  // were not typed. Literals are normalised too: text goes into double quotes with escapes,
  // numbers lose their exponent and trailing zeros, and colours turn to upper case.
  const Case cases[] = {
      {"count + total * 2", "count + (total * 2)"},
      {"not flag and flag", "(not flag) and flag"},
      {"-count * 2", "-count * 2"},
      {"1 - 2 - 3", "1 - 2 - 3"},
      {"(1 + 2) + 3", "(1 + 2) + 3"},
      {"not not flag", "not (not flag)"},
      {"not (flag and flag)", "not (flag and flag)"},
      {"--5", "--5"},
      {"-(5)", "-5"},
      {"-(.5)", "-0.5"},
      {"2 - -3", "2 - -3"},
      {"'single' + \"double\"", "\"single\" + \"double\""},
      {R"('back\\slash "quoted"')", R"("back\\slash \"quoted\"")"},
      {"1e21", "1000000000000000000000"},
      {"0.0000001", "0.0000001"},
      {"2.50", "2.5"},
      {"#ff8000", "#FF8000"},
      {"#ff800080", "#FF800080"},
      {"TRUE", "true"},
      {"VariableID:1 == 3", "count == 3"},
      {"{title}", "title"},
      {"mode(VariableCollectionId:1)", "mode(Theme)"},
      {"mode(VariableCollectionId:2)", "mode(\"Odd (name)\")"},
      {"count[Dark mode]", "count[Dark mode]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display(parse(c.text, vars), vars), c.want) << c.text;
  }
}

TEST(ExprDisplay, MissingReferencesAndDeepTrees) {
  Variables vars = fixture();
  // Both trees are parsed while their targets still exist, because the parser needs to resolve the
  // names. The edits below then change only the variables, so each new display shows what the same
  // tree looks like afterwards.
  const Expr in_dark = parse("count[Dark mode]", vars);
  const Expr theme = parse("mode(Theme)", vars);
  // Renaming the mode shows the new name, since the tree holds its id.
  vars.collections.mut()[0].modes[1].name = "Night";
  EXPECT_EQ(display(in_dark, vars), "count[Night]");
  // The leading space makes the name unfit to stand bare between the square brackets, so it is
  // quoted.
  vars.collections.mut()[0].modes[1].name = " padded";
  EXPECT_EQ(display(in_dark, vars), "count[\" padded\"]");
  vars.collections.mut()[0].modes.pop_back();
  EXPECT_EQ(display(in_dark, vars), "count[\"(missing mode)\"]");
  vars.collections.mut().erase(vars.collections.mut().begin());
  EXPECT_EQ(display(theme, vars), "mode(\"(missing collection)\")");
  EXPECT_EQ(display(Expr::alias("gone"), vars), "(missing variable)");
  EXPECT_EQ(display(Expr::in_mode("gone", "x"), vars), "(missing variable)[\"(missing mode)\"]");

  // Display must cope with operand counts the evaluator refuses. It puts the operator between
  // operands, so without operands nothing is written, one operand of a sum appears alone, and a
  // not with two operands comes out in the middle.
  EXPECT_EQ(display(op(ExprOp::Add, {}), vars), "");
  EXPECT_EQ(display(op(ExprOp::Add, {Expr::number(1)}), vars), "1");
  EXPECT_EQ(display(op(ExprOp::Not, {Expr::boolean(true), Expr::boolean(false)}), vars), "true not false");
  EXPECT_EQ(display(op(ExprOp::Negate, {}), vars), "");

  // Nodes down to depth 32 are written; the not node at depth 33 is elided,
  // each not inside a not in brackets.
  std::string want;
  // The tree has 34 not nodes, at depths 0 to 33. The first 33 each write "not (" and a closing
  // bracket, and the ellipsis takes the place of the last one together with its literal.
  for (int i = 0; i < 33; ++i) want += "not (";
  want += "\u2026";
  want += std::string(33, ')');
  EXPECT_EQ(display(nested_nots(34), vars), want);
}

// Here the reparsed tree must equal the first exactly, with no folding of negative literals,
// unlike the generated test further down.
TEST(ExprDisplay, ReadsBackAsTheSameTree) {
  const Variables vars = fixture();
  const char* texts[] = {
      "count + total * 2 - 1",
      "not flag and (flag or count > 2)",
      "'He said \"hi\" \\\\ bye' + title",
      "'line\\nbreak'",
      "-(count + 1) / -2.5",
      "count[Dark mode] == count[Light] == 3",
      "mode(VariableCollectionId:2) != 'Only'",
      "1e-7 + 123456789.125 + 1e21",
      "#00000000 == brand",
      "- -5 + --count",
  };
  for (const char* text : texts) {
    const Expr first = parse(text, vars);
    const std::string shown = display(first, vars);
    const auto again = parse_expr(shown, vars);
    // Has to be an ASSERT, since the next line dereferences `again`. The streamed message is
    // evaluated only on failure, which is what makes the call to error() valid there.
    ASSERT_TRUE(again.has_value()) << text << " → " << shown << ": " << again.error().message;
    EXPECT_EQ(*again, first) << text << " → " << shown;
  }
}

// Names are written so that the parser finds the same variable again: bare
// when they are plain words, else in braces, and by id when the name itself
// leads elsewhere.
TEST(ExprDisplay, NamesAreWrittenAsTheParserReadsThem) {
  Variables vars = fixture();
  const auto add = [&](std::string id, std::string name) {
    vars.variables.push_back(make_variable(std::move(id), std::move(name), VariableType::Number, {{kLight, num(1)}}));
  };
  // The order of insertion matters for the twins: the shared name finds the first one, so "V:dup1"
  // is shown as "twin" and "V:dup2" has to be written by id. "x + y" and "count total" exist to
  // overlap with the shorter names "x" and "count", and ".5" would read as a number if it were
  // bare.
  add("V:lives", "9 lives");
  add("V:sum", "x + y");
  add("V:x", "x");
  add("V:total", "count total");
  add("V:padded", " padded ");
  add("V:brace", "a}b");
  add("V:dup1", "twin");
  add("V:dup2", "twin");
  add("V:größe", "größe");
  add("V:dot", ".5");
  add("V:and", "x and");
  add("V:mode", "mode");
  struct Case {
    Expr expr;
    std::string want;
  };
  const Case cases[] = {
      {Expr::alias("V:lives"), "{9 lives}"},
      {Expr::alias("V:sum"), "{x + y}"},
      // Bare, "x + y" would read as the variable of that name.
      {op(ExprOp::Add, {Expr::alias("V:x"), Expr::alias("V:lives")}), "{x} + {9 lives}"},
      // "count total" never follows "count" the way an operator does.
      {op(ExprOp::Add, {Expr::alias("VariableID:1"), Expr::alias("V:total")}), "count + {count total}"},
      {Expr::alias("V:padded"), "{V:padded}"},
      {Expr::alias("V:brace"), "{V:brace}"},
      {Expr::alias("V:dup2"), "{V:dup2}"},
      {Expr::alias("V:dup1"), "twin"},
      {Expr::alias("V:größe"), "größe"},
      {Expr::alias("V:dot"), "{.5}"},
      {Expr::alias("V:mode"), "mode"},
      {Expr::in_mode("V:lives", kDark), "{9 lives}[Dark mode]"},
  };
  for (const Case& c : cases) {
    const std::string shown = display(c.expr, vars);
    EXPECT_EQ(shown, c.want);
    const auto again = parse_expr(shown, vars);
    ASSERT_TRUE(again.has_value()) << shown << ": " << again.error().message;
    EXPECT_EQ(*again, c.expr) << shown;
  }
}

// After "not" a bare name could join the "not" into a longer variable name;
// it is braced exactly when some variable's name starts with "not ".
TEST(ExprDisplay, NamesAfterNotStayApartFromNamesStartingWithNot) {
  Variables vars = fixture();
  const auto add = [&](std::string id, std::string name) {
    vars.variables.push_back(make_variable(std::move(id), std::move(name), VariableType::Boolean, {{kLight, boolean(true)}}));
  };
  add("V:done", "done");
  // These trees hold ids and stay the same through the test. Only the set of variables grows,
  // which shows that the way a name is written depends on which other names exist at the time of
  // display.
  const Expr not_done = op(ExprOp::Not, {Expr::alias("V:done")});
  const Expr not_done_dark = op(ExprOp::Not, {Expr::in_mode("V:done", kDark)});
  EXPECT_EQ(display(not_done, vars), "not done");
  add("V:notdone", "not done");
  const std::pair<const Expr*, std::string> cases[] = {
      {&not_done, "not {done}"},
      {&not_done_dark, "not {done}[Dark mode]"},
  };
  for (const auto& [expr, want] : cases) {
    const std::string shown = display(*expr, vars);
    EXPECT_EQ(shown, want);
    const auto again = parse_expr(shown, vars);
    ASSERT_TRUE(again.has_value()) << shown << ": " << again.error().message;
    EXPECT_EQ(*again, *expr) << shown;
  }
  EXPECT_EQ(display(Expr::alias("V:notdone"), vars), "{not done}");
}

// A generator of expression texts over the grammar's every token, with names
// that need braces, quotes and escapes, and chains near the depth limit.
class ExprTextGenerator {
 public:
  explicit ExprTextGenerator(std::uint32_t seed) : seed_(seed) {}

  // Each recursive call lowers `depth` by one and at zero a single operand is written, so
  // generation ends. The four draws from 8 to 11 share the default branch, which only lengthens
  // the left side and keeps a third of the steps from doubling the text.
  std::string expression(int depth) {
    if (depth <= 0) return operand();
    switch (pick(12)) {
      case 0: return expression(depth - 1) + pick_of({" + ", " - ", " * ", " / "}) + expression(depth - 1);
      case 1: return expression(depth - 1) + pick_of({" == ", " != ", " < ", " <= ", " > ", " >= ", " = "}) +
                     expression(depth - 1);
      case 2: return expression(depth - 1) + pick_of({" and ", " or ", " && ", " || ", " AND "}) + expression(depth - 1);
      case 3: return pick_of({"not ", "!", "NOT "}) + expression(depth - 1);
      case 4: return "-" + expression(depth - 1);
      case 5: return "(" + expression(depth - 1) + ")";
      case 6: {  // a long prefix chain, near or past the depth limit
        std::string s;
        // Gives 25 to 36 prefixes, on both sides of the limit of 32 operator levels. The kind of
        // prefix is drawn once per chain, so a chain is purely "not " or purely "-".
        const int n = 25 + static_cast<int>(pick(12));
        const bool nots = pick(2) == 0;
        for (int i = 0; i < n; ++i) s += nots ? "not " : "-";
        return s + operand();
      }
      case 7: {  // a flat chain of mixed sums, which nests one level per change
        std::string s = operand();
        const int n = 1 + static_cast<int>(pick(40));
        for (int i = 0; i < n; ++i) s += pick_of({" + ", " - "}) + operand();
        return s;
      }
      default: return expression(depth - 1) + pick_of({" + ", " and ", " == "}) + operand();
    }
  }

 private:
  std::uint32_t seed_;

  // Returns a number from 0 to n - 1; n must not be zero. Unsigned arithmetic wraps by definition,
  // so a seed always yields the same sequence of draws. The shift discards the weak low bits:
  // multiplier and increment are both odd, so the lowest bit of seed_ simply alternates, and
  // without the shift pick(2) would return 0 and 1 in turn.
  std::uint32_t pick(std::uint32_t n) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 8) % n;
  }
  // The list must not be empty. Returning a std::string rather than the pointer lets callers join
  // the pieces with `+`.
  std::string pick_of(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(static_cast<std::uint32_t>(options.size())));
  }

  // Four draws in ten fall to the default and give a variable name. The names beyond the
  // fixture's, such as "{9 lives}" or "{-neg}", resolve only if the test has added variables for
  // them, so this list and the ones added in the test below have to change together.
  std::string operand() {
    switch (pick(10)) {
      case 0: return pick_of({"0", "1", "2.5", ".5", "1e3", "1E-7", "123456789.125", "1e21", "0.1"});
      case 1: return pick_of({"'a'", "\"\"", "'He said \"hi\"'", "'back\\\\slash'", "'line\\nbreak'",
                              "\"é €\"", "'it\\'s'"});
      case 2: return pick_of({"#abc", "#AABBCC", "#11223344", "#abcd"});
      case 3: return pick_of({"true", "false", "TRUE"});
      case 4: return pick_of({"mode(Theme)", "mode( VariableCollectionId:1 )", "mode('Odd (name)')"});
      case 5: return pick_of({"count[Dark mode]", "{9 lives}['Dark mode']", "total[Light]", "x[{Light}]"});
      default:
        return pick_of({"count", "total", "flag", "title", "brand", "x", "{x + y}", "{9 lives}", "{twin}",
                        "count total", "größe", "VariableID:1", "{ {weird}", "{a}b}", "mode", "{-neg}"});
    }
  }
};

// The tree with each negation of a number literal folded into the negative
// literal: the display writes the two alike ("-5"), and they are one value.
Expr folded_negations(Expr e) {
  auto* op = std::get_if<Expr::Op>(&e.value);
  if (op == nullptr) return e;
  // Operands are folded before their parent, so nested negations collapse from the inside: in
  // -(-(5)) the inner one becomes the literal -5 and the outer one then turns it into 5.
  for (Expr& arg : op->args) arg = folded_negations(std::move(arg));
  if (op->op != ExprOp::Negate || op->args.size() != 1) return e;
  // Only number literals fold. A negated boolean, alias or operator is left as it is, because its
  // sign can't be moved into a literal.
  const auto* literal = std::get_if<Expr::Value>(&op->args[0].value);
  const auto* number = literal ? std::get_if<VariableValue::Number>(&literal->value.value) : nullptr;
  return number ? Expr::number(-number->value) : e;
}

TEST(ExprDisplay, EveryParsedExpressionReadsBackFromItsDisplay) {
  Variables vars = fixture();
  const auto add = [&](std::string id, std::string name) {
    vars.variables.push_back(make_variable(std::move(id), std::move(name), VariableType::Number, {{kLight, num(1)}}));
  };
  add("V:lives", "9 lives");
  add("V:sum", "x + y");
  add("V:x", "x");
  add("V:total", "count total");
  add("V:twin", "twin");
  add("V:twin2", "twin");
  add("V:größe", "größe");
  add("V:weird", "{weird");
  add("V:brace", "a}b");
  add("V:mode", "mode");
  add("V:neg", "-neg");
  int parsed = 0;
  // The depth runs through 0 to 6 with the seed, so single operands and large trees both come up
  // often. Seeds are fixed, which makes a failure repeatable from the seed and text in its
  // message.
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    ExprTextGenerator gen(seed);
    const std::string text = gen.expression(static_cast<int>(seed % 7));
    const auto first = parse_expr(text, vars);
    // A random text may mix names and operators in a way the parser refuses, or nest too deeply.
    // Such texts are skipped, and the count kept here guards against skipping too many.
    if (!first) continue;
    ++parsed;
    const std::string shown = display(*first, vars);
    const auto again = parse_expr(shown, vars);
    // Each not inside a not is shown in brackets, and the parser counts a
    // level per bracket: a long run of nots shows in a form read back only
    // so deep.
    if (!again && again.error().message == "The expression is nested too deeply" && text.find("not not") != std::string::npos)
      continue;
    ASSERT_TRUE(again.has_value()) << "seed " << seed << ": " << text << "\n  shown: " << shown << "\n  "
                                   << again.error().message << " at " << again.error().position;
    const Expr plain = folded_negations(*first);
    EXPECT_EQ(folded_negations(*again), plain) << "seed " << seed << ": " << text << "\n  shown: " << shown;
    // Without a negated number literal in the tree, a second display must give the same text. With
    // one, the reparsed tree may hold a negative literal where the first held an operator, so only
    // the folded trees are compared.
    if (plain == *first) {
      EXPECT_EQ(display(*again, vars), shown) << "seed " << seed;
    }
  }
  // The generator must mostly produce texts the parser takes, or the test
  // says little.
  EXPECT_GT(parsed, 1500);
}

TEST(ExprVariableRefs, CollectsAliasesAndInModeReferences) {
  const Variables vars = fixture();
  // References come in the order of the text, with repeats kept, and mode(Theme) adds none because
  // it names a collection. "total" gives only its own id although it is an alias of "count": the
  // last "VariableID:1" comes from the second "count".
  EXPECT_EQ(variable_refs(parse("count + total[Light] + count - mode(Theme)", vars)),
            (std::vector<std::string>{"VariableID:1", "VariableID:5", "VariableID:1"}));
  EXPECT_TRUE(variable_refs(parse("1 + 2", vars)).empty());
  // References below 32 operator levels are not collected.
  Expr deep = Expr::alias("deep");
  // With 33 operators the alias sits one level too far down; with 32, below, it is still found.
  for (int i = 0; i < 33; ++i) deep = op(ExprOp::Not, {std::move(deep)});
  EXPECT_TRUE(variable_refs(deep).empty());
  Expr reachable = Expr::alias("deep");
  for (int i = 0; i < 32; ++i) reachable = op(ExprOp::Not, {std::move(reachable)});
  EXPECT_EQ(variable_refs(reachable), std::vector<std::string>{"deep"});
}

TEST(ExprVariableRefs, ActionsInVisitingOrder) {
  const Variables vars = fixture();
  const auto set = [&](std::string variable, std::optional<std::string> expr) {
    Action::SetVariable s{std::move(variable), std::nullopt, std::nullopt};
    if (expr) s.expr = parse(*expr, vars);
    return Action{s};
  };
  const auto conditional = [](std::vector<ConditionalBlock> blocks) {
    return Action{Action::Conditional{std::move(blocks)}};
  };
  std::vector<Action> actions = {
      set("VariableID:2", "title + count"),
      Action{Action::Back{}},
      conditional({
          ConditionalBlock{parse("flag", vars), {set("VariableID:1", "count + 1")}},
          ConditionalBlock{std::nullopt, {set("VariableID:3", std::nullopt)}},
      }),
      set("VariableID:4", std::nullopt),
  };
  // A set action lists its target first and then the references of its expression; a conditional
  // lists each block's condition before the block's actions. So the first action gives 2, 2, 1,
  // Back gives nothing, the first block gives 3 for the flag and then 1, 1, the block without a
  // condition gives 3, and the last action gives 4.
  EXPECT_EQ(action_variable_refs(actions),
            (std::vector<std::string>{"VariableID:2", "VariableID:2", "VariableID:1", "VariableID:3",
                                      "VariableID:1", "VariableID:1", "VariableID:3", "VariableID:4"}));

  // Nested conditionals are entered down to 16 levels; deeper blocks are not.
  const auto chain = [&](int levels) {
    // One set action wrapped in `levels` conditionals, so the target "deep" appears in the result
    // only when the innermost block is entered.
    std::vector<Action> inner = {set("deep", std::nullopt)};
    for (int i = 0; i < levels; ++i) {
      inner = {conditional({ConditionalBlock{std::nullopt, std::move(inner)}})};
    }
    return inner;
  };
  EXPECT_EQ(action_variable_refs(chain(16)), std::vector<std::string>{"deep"});
  EXPECT_TRUE(action_variable_refs(chain(17)).empty());
}

}  // namespace
}  // namespace sketvane::doc
