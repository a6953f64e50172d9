/*
 * Feeds fixed tables and generated texts to `parse_expr` and checks what comes back: the tree, or
 * the message and its character position. Most tests start from the variables that `fixture`
 * builds, and the tables of valid texts mostly compare trees through the short form written by
 * `sexpr`. The later tests turn to the name lookup behind the parser. They hold `ExprNames`
 * against a plain reference list, then change, copy and share a variable list that has already
 * been parsed against, since a kept index must not outlive the names it was built from. The random
 * texts come from fixed seeds, so a failing one comes up again on the next run.
 */
#include "doc/variables/expr_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "doc/values/value_text.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::doc {
namespace {

// Sets the fields the parser reads (id, name and collection) plus the type, which the parser
// doesn't look at. The values stay as default-constructed, because reading an expression resolves
// names and evaluates nothing.
Variable make_variable(std::string id, std::string name, std::string collection, VariableType type) {
  Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.collection = std::move(collection);
  v.resolved_type = type;
  return v;
}

// Two collections and a handful of variables whose names exercise the name
// rules: a name that extends another, one with an operator inside, one that
// starts with a digit, one that starts with a keyword.
Variables fixture() {
  // The order of the variables matters to callers: tests address `variables[1]`, `front()` and
  // `back()` and expect to meet VariableID:2, VariableID:1 and VariableID:10 there. Add new ones
  // with that in mind.
  Variables vars;
  vars.collections.mut().push_back(Collection{"VariableCollectionId:1",
                                        "Theme",
                                        {{"VariableCollectionId:1/mode1", "Light"},
                                         {"VariableCollectionId:1/mode2", "Dark"},
                                         {"VariableCollectionId:1/mode3", "High contrast"}},
                                        std::nullopt});
  vars.collections.mut().push_back(Collection{"VariableCollectionId:2", "Size", {{"m1", "Small"}}, std::nullopt});
  const auto n = VariableType::Number;
  // Two entries have an unusual collection. `x + y` gives it by name, "Size", so `x + y[Small]`
  // resolves only if the lookup takes a name as well as an id. `orphan` points at an id that no
  // collection has, which leads to the message that speaks of "The variable's collection".
  vars.variables = {
      make_variable("VariableID:1", "count", "VariableCollectionId:1", n),
      make_variable("VariableID:2", "count total", "VariableCollectionId:1", n),
      make_variable("VariableID:3", "a", "VariableCollectionId:1", VariableType::Boolean),
      make_variable("VariableID:4", "b", "VariableCollectionId:1", VariableType::Boolean),
      make_variable("VariableID:5", "c", "VariableCollectionId:1", VariableType::Boolean),
      make_variable("VariableID:6", "x + y", "Size", n),
      make_variable("VariableID:7", "9 lives", "VariableCollectionId:2", n),
      make_variable("VariableID:8", "notes", "VariableCollectionId:1", VariableType::String),
      make_variable("VariableID:9", "orphan", "VariableCollectionId:404", n),
      make_variable("VariableID:10", "größe", "VariableCollectionId:2", n),
  };
  return vars;
}

// A compact, unambiguous form of a tree: operators by name, variables by
// name, modes and collections by id.
std::string sexpr(const Expr& e, const Variables& vars) {
  // A local struct can't use the variables of the function around it, so both visitors carry their
  // own reference to `vars`.
  struct Visitor {
    const Variables& vars;
    std::string operator()(const Expr::Value& v) const {
      struct ValueVisitor {
        const Variables& vars;
        std::string operator()(const VariableValue::Color& c) const { return c.value.to_hex(); }
        std::string operator()(const VariableValue::Number& n) const { return plain_number_text(n.value); }
        std::string operator()(const VariableValue::String& s) const { return "'" + s.value + "'"; }
        std::string operator()(const VariableValue::Boolean& b) const { return b.value ? "true" : "false"; }
        std::string operator()(const VariableValue::Alias& a) const {
          // An id that leads to no variable is written with a leading `?`, so a dangling reference
          // shows up in the comparison instead of crashing the test.
          const Variable* v = variable_by_id(vars, a.id);
          return v != nullptr ? v->name : "?" + a.id;
        }
      };
      return std::visit(ValueVisitor{vars}, v.value.value);
    }
    std::string operator()(const Expr::Op& op) const {
      // Indexed by the numeric value of `ExprOp`, so the order here must be that of the
      // enumerators. Adding or moving an operator without changing this table would print wrong
      // names or read past its end.
      static const char* names[] = {"add", "sub", "mul", "div", "eq", "ne",  "lt",
                                    "le",  "gt",  "ge",  "and", "or", "not", "neg"};
      std::string out = std::string(names[static_cast<int>(op.op)]) + "(";
      for (std::size_t i = 0; i < op.args.size(); ++i) {
        if (i > 0) out += ", ";
        out += sexpr(op.args[i], vars);
      }
      return out + ")";
    }
    std::string operator()(const Expr::Mode& m) const { return "mode(" + m.collection + ")"; }
    std::string operator()(const Expr::InMode& m) const {
      const Variable* v = variable_by_id(vars, m.variable);
      return (v != nullptr ? v->name : "?" + m.variable) + "[" + m.mode + "]";
    }
  };
  return std::visit(Visitor{vars}, e.value);
}

// Checks the shape of the tree, not a computed value. Where grouping matters, the rows come in
// pairs that differ in one operator or one pair of parentheses.
TEST(ExprParser, BuildsTreesWithChainsAndPrecedence) {
  const Variables vars = fixture();
  struct Case {
    std::string text;
    std::string want;
  };
  // In `1 + 2 - 3` the minus differs from the operator built last, so the sum so far becomes its
  // first operand: sub(add(1, 2), 3). In `1 * 2 / 3 / 4` the second slash repeats it, so 4 joins
  // the same node. `(1 + 2) + 3` keeps two nodes because a first operand is not extended, even
  // when it is a sum. A minus directly before digits becomes part of the number, so `--5` is
  // neg(-5), while `-(5)` is neg(5).
  const Case cases[] = {
      {"a or b OR c", "or(a, b, c)"},
      {"a || b and c", "or(a, and(b, c))"},
      {"a && b", "and(a, b)"},
      {"a AnD b", "and(a, b)"},
      {"1 + 2 + 3", "add(1, 2, 3)"},
      {"1 - 2 - 3", "sub(1, 2, 3)"},
      {"1 + 2 - 3", "sub(add(1, 2), 3)"},
      {"1 - 2 + 3", "add(sub(1, 2), 3)"},
      {"(1 + 2) + 3", "add(add(1, 2), 3)"},
      {"1 + 2 * 3", "add(1, mul(2, 3))"},
      {"1 * 2 / 3 / 4", "div(mul(1, 2), 3, 4)"},
      {"-5", "-5"},
      {"- 5", "-5"},
      {"-.5", "-0.5"},
      {"-count", "neg(count)"},
      {"--5", "neg(-5)"},
      {"-(5)", "neg(5)"},
      {"2 - -3", "sub(2, -3)"},
      {"a == b == c", "eq(a, b, c)"},
      {"a = b", "eq(a, b)"},
      {"a = b == c", "eq(a, b, c)"},
      {"a != b != c", "ne(a, b, c)"},
      {"count <= 2", "le(count, 2)"},
      {"count>=2", "ge(count, 2)"},
      {"!a", "not(a)"},
      {"not a", "not(a)"},
      {"NOT not a", "not(not(a))"},
      {"not a == b", "not(eq(a, b))"},
      {"not a and b", "and(not(a), b)"},
      {"a != b", "ne(a, b)"},
      {"true", "true"},
      {"TRUE and False", "and(true, false)"},
      {"1E5", "100000"},
      {"2.5e-1", "0.25"},
      {"1e-999", "0"},
      {"#abc", "#AABBCC"},
      {"#abcd", "#AABBCCDD"},
      {"#aabbcc", "#AABBCC"},
      {"#aabbccdd", "#AABBCCDD"},
      // Names: longest first, word boundaries, operators inside a name.
      {"count total + 1", "add(count total, 1)"},
      {"count+1", "add(count, 1)"},
      {"x + y * 2", "mul(x + y, 2)"},
      {"VariableID:1 + VariableID:10", "add(count, größe)"},
      {"größe", "größe"},
      {"notes", "notes"},
      {"not notes", "not(notes)"},
      {"{9 lives}", "9 lives"},
      {"{  count total }", "count total"},
      {"{VariableID:2}", "count total"},
      // Mode suffixes and mode references.
      {"count[Dark]", "count[VariableCollectionId:1/mode2]"},
      {"count [ Dark ]", "count[VariableCollectionId:1/mode2]"},
      {"count['High contrast']", "count[VariableCollectionId:1/mode3]"},
      {"count[{Dark}]", "count[VariableCollectionId:1/mode2]"},
      {"count[VariableCollectionId:1/mode1]", "count[VariableCollectionId:1/mode1]"},
      {"{9 lives}[Small]", "9 lives[m1]"},
      {"x + y[Small]", "x + y[m1]"},
      {"mode(Theme)", "mode(VariableCollectionId:1)"},
      {"MODE  ( VariableCollectionId:2 )", "mode(VariableCollectionId:2)"},
      {"mode('Theme') == 'Dark'", "eq(mode(VariableCollectionId:1), 'Dark')"},
      {"((((1))))", "1"},
  };
  // A text that fails to parse ends the test at once, since there is no tree to read from `got`. A
  // wrong tree is merely recorded and the following rows still run.
  for (const auto& c : cases) {
    const auto got = parse_expr(c.text, vars);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().message << " @" << got.error().position;
    EXPECT_EQ(sexpr(*got, vars), c.want) << c.text;
  }
}

TEST(ExprParser, TextLiterals) {
  const Variables vars = fixture();
  struct Case {
    std::string text;
    std::string want;
  };
  // In the raw strings a backslash is a real character of the expression: `"line\nbreak"` holds a
  // backslash and an `n`, which the parser turns into a line break, whereas the row with `real`
  // already contains one. A backslash before another character drops out, so `\q` gives q. The
  // quote that didn't open the text is ordinary inside it.
  const Case cases[] = {
      {R"("hello")", "hello"},
      {R"('single')", "single"},
      {R"("say \"hi\"")", R"(say "hi")"},
      {R"('a\\b')", R"(a\b)"},
      {R"("line\nbreak")", "line\nbreak"},
      {R"("\q")", "q"},
      {"\"real\nbreak\"", "real\nbreak"},
      {R"("it's")", "it's"},
      {R"("")", ""},
      {"\"ünï\"", "ünï"},
  };
  for (const auto& c : cases) {
    const auto got = parse_expr(c.text, vars);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().message;
    // Compared as whole expressions and not through `sexpr`, which puts quotes around a text
    // without escaping the quotes inside it.
    EXPECT_EQ(*got, Expr::string(c.want)) << c.text;
  }
}

TEST(ExprParser, ReportsEveryErrorWithItsCharacterPosition) {
  const Variables vars = fixture();
  struct Case {
    std::string text;
    std::string message;
    std::size_t position;
  };
  // The position is where the offending part starts, which isn't always where reading stopped. An
  // unclosed quote or brace is reported at its opening, an unclosed parenthesis where the `)` was
  // expected. In `count[ Small ]` the unknown mode is reported at 6, right after the bracket, but
  // the empty name in `count[ {} ]` at 7, after the space. `#ff00zz` reads `#ff00` as a four-digit
  // colour and then trips over `zz` at 5. `a == not b` fails because the operand of a comparison
  // is a sum, where `not` is just a word. In `'€€' $` the `$` is character 5 but byte 9.
  const Case cases[] = {
      {"", "Type an expression", 0},
      {"  ", "Type an expression", 0},
      {"\u3000\t", "Type an expression", 0},
      {"(", "Something is missing at the end", 1},
      {"1 +", "Something is missing at the end", 3},
      {"a and", "Something is missing at the end", 5},
      {"\"open", "Close the text with \"", 0},
      {"1 + 'open", "Close the text with '", 4},
      {"'ends in \\", "Close the text with '", 0},
      {"#ab", "`#ab` isn't a colour (use #RRGGBB)", 0},
      {"1 + #abcde", "`#abcde` isn't a colour (use #RRGGBB)", 4},
      {"#", "`#` isn't a colour (use #RRGGBB)", 0},
      {"#ff00zz", "Add an operator before `zz`", 5},
      {"(1 + 2", "Add a closing )", 6},
      {"(1 + 2 3", "Add a closing )", 7},
      {"{count", "Add a closing }", 0},
      {"1 + {nobody}", "No variable `nobody`", 4},
      {"{}", "No variable ``", 0},
      {"1.2.3", "`1.2.3` isn't a number", 0},
      {"2 * 1e999", "`1e999` isn't a number", 4},
      {"1E999", "`1e999` isn't a number", 0},
      {".", "`.` isn't a number", 0},
      {"2e", "Add an operator before `e`", 1},
      {"5px", "Add an operator before `px`", 1},
      {")", "Unexpected )", 0},
      {"1 + )", "Unexpected )", 4},
      {"count[Dark", "Add a closing ]", 10},
      {"count['Dark' x]", "Add a closing ]", 13},
      {"count[]", "Name a mode between the brackets", 6},
      {"count[ {} ]", "Name a mode between the brackets", 7},
      {"count['Dark", "Close the text with '", 6},
      {"count[Dim]", "Theme has no mode `Dim`", 6},
      {"count[ Small ]", "Theme has no mode `Small`", 6},
      {"orphan[Dark]", "The variable's collection has no mode `Dark`", 7},
      {"mode(Nope)", "No variable collection `Nope`", 0},
      {"1 + mode ( )", "Name a collection between the brackets", 11},
      {"mode(Theme", "Add a closing )", 10},
      {"mode Theme", "No variable `mode`", 0},
      {"counter", "No variable `counter`", 0},
      {"a == not b", "No variable `not`", 5},
      {"1 + größer", "No variable `größer`", 4},
      {"$", "Unexpected $", 0},
      {"1 + @", "Unexpected @", 4},
      {"! = b", "Unexpected =", 2},
      {"a < b < c", "Compare two values at a time: join comparisons with `and` or `or`", 6},
      {"a == b != c", "Compare two values at a time: join comparisons with `and` or `or`", 7},
      {"a != b == c", "Compare two values at a time: join comparisons with `and` or `or`", 7},
      {"1 )", "Unexpected ): there's no ( to close", 2},
      {"count count", "Add an operator before `count`", 6},
      {"count ORDER", "Add an operator before `ORDER`", 6},
      {"1 $", "Unexpected $", 2},
      {"'it''s'", "Unexpected '", 4},
      // Positions count characters, not bytes.
      {"'ü' + ü€", "No variable `ü`", 6},
      {"'€€' $", "Unexpected $", 5},
  };
  // The tree is printed if a text parses against expectation. The test has to stop there, because
  // an `expected` that holds a value has no error to read.
  for (const auto& c : cases) {
    const auto got = parse_expr(c.text, vars);
    ASSERT_FALSE(got.has_value()) << c.text << " parsed as " << sexpr(*got, vars);
    EXPECT_EQ(got.error().message, c.message) << c.text;
    EXPECT_EQ(got.error().position, c.position) << c.text;
  }
}

// The fixture gains variables whose names are keywords or begin with one. Known names are looked
// up before `not`, `true` and `false` are taken as keywords, so the name wins. `mode` goes the
// other way round when a `(` follows: `mode(Theme)` stays a mode reference and only the bare word
// is the variable.
TEST(ExprParser, VariablesNamedLikeKeywordsWin) {
  Variables vars = fixture();
  vars.variables.push_back(make_variable("VariableID:20", "true", "VariableCollectionId:1", VariableType::Boolean));
  vars.variables.push_back(make_variable("VariableID:21", "not done", "VariableCollectionId:1", VariableType::Boolean));
  vars.variables.push_back(make_variable("VariableID:22", "mode", "VariableCollectionId:1", VariableType::String));
  vars.variables.push_back(make_variable("VariableID:23", "not", "VariableCollectionId:1", VariableType::Boolean));
  struct Case {
    std::string text;
    std::string want;
  };
  // `sexpr` writes `true` for the boolean and for a variable of that name, so the first two rows
  // can't tell them apart. The two comparisons after the loop do that. `not done` also shows that
  // the longer name is preferred to `not`, which is a variable here too, and `a == not` parses
  // only because of that variable.
  const Case cases[] = {
      {"true", "true"},  // the variable named true
      {"TRUE", "true"},  // the boolean: names are case-sensitive
      {"not done", "not done"},
      {"mode", "mode"},
      {"mode(Theme)", "mode(VariableCollectionId:1)"},
      {"a == not", "eq(a, not)"},
      {"not", "not"},
  };
  for (const auto& c : cases) {
    const auto got = parse_expr(c.text, vars);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().message;
    EXPECT_EQ(sexpr(*got, vars), c.want) << c.text;
  }
  // The name "true" resolves to the variable, the capitalised word to the literal.
  EXPECT_EQ(*parse_expr("true", vars), Expr::alias("VariableID:20"));
  EXPECT_EQ(*parse_expr("TRUE", vars), Expr::boolean(true));
}

TEST(ExprParser, LengthLimitCountsCharacters) {
  const Variables vars = fixture();
  // 4000 characters are accepted, 4001 are not, even when they are spaces.
  std::string at_limit = "1" + std::string(3999, ' ');
  // The digit and 3999 spaces make exactly 4000 characters, and the parser refuses a text only
  // when its size is greater than the limit.
  EXPECT_TRUE(parse_expr(at_limit, vars).has_value());
  const ParseError too_long{"Keep expressions under 4000 characters", 0};
  // The length is checked before parsing starts, so 4001 spaces give the length message and not
  // "Type an expression".
  EXPECT_EQ(parse_expr(std::string(4001, ' '), vars).error(), too_long);
  // A text of 4000 two-byte characters is within the limit.
  std::string wide = "'";
  // 3998 letters and two quotes make 4000 characters but 7998 bytes, so a limit counted in bytes
  // would refuse this text. The space added below makes it 4001 characters.
  for (int i = 0; i < 3998; ++i) wide += "é";
  wide += "'";
  EXPECT_TRUE(parse_expr(wide, vars).has_value());
  EXPECT_EQ(parse_expr(wide + " ", vars).error(), too_long);
}

TEST(ExprParser, NestingIsBoundedWhateverTheInput) {
  const Variables vars = fixture();
  // Pass an empty `close` for prefix operators, which open a level but have nothing to close.
  const auto nested = [](int levels, std::string_view open, std::string_view inner, std::string_view close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
  };
  // One pair of parentheses costs 8 levels of depth: an or-chain at d reaches its primary at d +
  // 6, and the parenthesis reads the next or-chain at d + 8. With 31 pairs the innermost chain
  // stands at 248 and its operand at 254, just inside the limit. A 32nd pair would start a chain
  // at 256, which fails.
  EXPECT_TRUE(parse_expr(nested(31, "(", "1", ")"), vars).has_value());
  // Parentheses leave no node behind, so 31 of them around a number give the bare number.
  EXPECT_EQ(parse_expr(nested(31, "(", "1", ")"), vars).value(), Expr::number(1));
  // At the innermost level a prefix operator is still read once more.
  EXPECT_TRUE(parse_expr(nested(31, "(", "- -5", ")"), vars).has_value());
  // 30 pairs put the chain at 240 and the first `not` at 242. Eight of them bring `a` to 250, and
  // its unary term to 254, which passes. A ninth pushes that term to 255, where only a minus is
  // still accepted, hence the refusal in the table below.
  EXPECT_TRUE(parse_expr(nested(30, "(", nested(8, "not ", "a", ""), ")"), vars).has_value());
  // The texts with 3999 levels stay within 4000 characters, so it is the depth that stops them.
  // The one with 10000 pairs is refused for its length before any nesting is read.
  const struct {
    std::string text;
    std::string message;
  } failing[] = {
      {nested(32, "(", "1", ")"), "The expression is nested too deeply"},
      {nested(31, "(", "- - -5", ")"), "The expression is nested too deeply"},
      {nested(30, "(", nested(9, "not ", "a", ""), ")"), "The expression is nested too deeply"},
      {nested(31, "(", "not a", ")"), "The expression is nested too deeply"},
      {nested(1500, "(", "1", ")"), "The expression is nested too deeply"},
      {nested(3999, "(", "", ""), "The expression is nested too deeply"},
      {nested(3999, "-", "x", ""), "The expression is nested too deeply"},
      {nested(3999, "!", "a", ""), "The expression is nested too deeply"},
      {nested(999, "not ", "a", ""), "The expression is nested too deeply"},
      {nested(999, "-(", "1", ")"), "The expression is nested too deeply"},
      {nested(10000, "(", "1", ")"), "Keep expressions under 4000 characters"},
      // A chain stands a level above each of its operands, the third one too.
      {nested(32, "-", "count", "") + " - 1 - 1", "The expression is nested too deeply"},
      {"1 - 1 - " + nested(32, "-", "count", ""), "The expression is nested too deeply"},
  };
  // 31 negations under the chain make a tree of 32 levels, the most allowed; the same text with 32
  // is refused above. The third operand joins an existing node without passing through `node`, so
  // this pair of cases covers the separate height check in `parse_binary`.
  EXPECT_TRUE(parse_expr("1 - 1 - " + nested(31, "-", "count", ""), vars).has_value());
  for (const auto& f : failing) {
    const auto got = parse_expr(f.text, vars);
    ASSERT_FALSE(got.has_value()) << f.text.substr(0, 40);
    EXPECT_EQ(got.error().message, f.message) << f.text.substr(0, 40);
  }
  // Long flat chains are not nesting.
  std::string chain = "1";
  // 900 additions of four characters and the first digit make 3601 characters, within the length
  // limit. They extend a single node, so the tree has 901 operands and is one level high.
  for (int i = 0; i < 900; ++i) chain += " + 1";
  const auto flat = parse_expr(chain, vars);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(std::get<Expr::Op>(flat->value).args.size(), 901u);
}

// The parser gives no tree deeper than the other operations handle (32
// levels below the root): prefix chains and alternating sums that its own
// nesting budget would allow are refused.
TEST(ExprParser, TreesStayWithinTheSharedDepthLimit) {
  const Variables vars = fixture();
  const auto repeat = [](int n, std::string_view s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Each change of operator wraps what came before, as in sub(add(1, 1), 1), so n operators give a
  // tree n levels high. The parser loops here instead of recursing, so its depth budget doesn't
  // notice, and the height check in `node` has to refuse the tree.
  const auto alternating = [](int operators) {
    std::string s = "1";
    for (int i = 0; i < operators; ++i) s += i % 2 == 0 ? " + 1" : " - 1";
    return s;
  };
  // The cases come in pairs on either side of the limit. A mixed prefix counts in full: 31 `not`
  // and one minus before `count` make 32 levels, 32 `not` and the minus make 33. With 250 `not`
  // the parser's own depth budget runs out before any node is built.
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {repeat(kMaxExprDepth, "not ") + "a", true},
      {repeat(kMaxExprDepth + 1, "not ") + "a", false},
      {repeat(kMaxExprDepth, "!") + "a", true},
      {repeat(kMaxExprDepth + 1, "!") + "a", false},
      {repeat(kMaxExprDepth, "-") + "count", true},
      {repeat(kMaxExprDepth + 1, "-") + "count", false},
      // The innermost minus belongs to the number, which is no level.
      {repeat(kMaxExprDepth + 1, "-") + "5", true},
      {repeat(kMaxExprDepth + 2, "-") + "5", false},
      {repeat(kMaxExprDepth - 1, "not ") + "-count", true},
      {repeat(kMaxExprDepth, "not ") + "-count", false},
      {alternating(kMaxExprDepth), true},
      {alternating(kMaxExprDepth + 1), false},
      {repeat(250, "not ") + "a", false},
  };
  for (const auto& c : cases) {
    const auto got = parse_expr(c.text, vars);
    EXPECT_EQ(got.has_value(), c.ok) << c.text;
    if (!got && !c.ok) {
      EXPECT_EQ(got.error().message, "The expression is nested too deeply") << c.text;
    }
  }
}

// The name index against the known-name list as plainly defined: every name
// and id in variable order, sorted longest first (stably), scanned for the
// first key that stands at the position with a word boundary after it.
struct ReferenceNames {
  struct Entry {
    std::u32string key;
    const Variable* variable;
  };
  // The entries point into the `Variables` given to the constructor, so that list must outlive
  // this object and must not change while it is in use.
  std::vector<Entry> list;

  explicit ReferenceNames(const Variables& vars) {
    for (const Variable& v : vars.variables) {
      // The name goes in before the id, and the sort keeps that order among keys of equal length.
      // When several variables share a key, the earliest one is therefore found first.
      if (!v.name.empty()) list.push_back({ExprChars(v.name).chars(), &v});
      if (!v.id.empty()) list.push_back({ExprChars(v.id).chars(), &v});
    }
    // With the longest keys in front, the first hit in `match_at` is also the longest: at the
    // start of "ab c d" the key `ab c d` is tried before `ab c` and `ab`.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key.size() > b.key.size(); });
  }

  std::optional<ExprNames::Match> match_at(const std::u32string& s, std::size_t at) const {
    for (const Entry& e : list) {
      // `compare` throws when `at` lies beyond the end of `s`, so callers must pass a position
      // within the text. A key that runs past the end doesn't match.
      if (s.compare(at, e.key.size(), e.key) != 0 || at + e.key.size() > s.size()) continue;
      const std::size_t end = at + e.key.size();
      // The boundary is required only after a key that ends in a word character: `count` doesn't
      // stand in "counter", but does in "count+1".
      if (is_expr_word(e.key.back()) && end < s.size() && is_expr_word(s[end])) continue;
      return ExprNames::Match{e.variable, e.key.size()};
    }
    return std::nullopt;
  }
};

TEST(ExprNames, AgreesWithThePlainKnownNameList) {
  Variables vars = fixture();
  // Keys that are prefixes of one another, equal to other variables' ids,
  // repeated, spaced, non-ASCII and malformed.
  const char* names[] = {"ab", "ab c", "abc", "a", "b", "VariableID:1", "ab c d", "ab", "é", "éé", "a\xff", "\xfe",
                         "x y", "x", "1a", "a-b"};
  // These variables come after those of the fixture, so the name "VariableID:1" loses to the
  // fixture variable that has it as its id.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    vars.variables.push_back(make_variable("id" + std::to_string(i), names[i], "VariableCollectionId:1",
                                           VariableType::Number));
  }
  // Its id repeats the name `ab` of id0 and id7. Three variables now share one key, and both
  // lookups must settle on id0, the first in the list.
  vars.variables.push_back(make_variable("ab", "other", "VariableCollectionId:1", VariableType::Number));
  const ExprNames index(vars);
  // Built once the last variable of this round is in, because adding another could move the
  // elements its entries point to.
  const ReferenceNames reference(vars);
  const char* fragments[] = {"a", "b", "c", " ", "ab", "é", "\xff", "\xfe", "-", "x", "y", "1", "VariableID:1", "d", "id1", "_"};
  // A small generator with a fixed seed, relying on unsigned arithmetic to wrap. The lowest bits
  // of such a sequence repeat after very few steps, so `next` shifts them out before the remainder
  // is taken.
  std::uint32_t seed = 99;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::uint32_t length = 1 + next() % 12;
    for (std::uint32_t i = 0; i < length; ++i) text += fragments[next() % std::size(fragments)];
    const ExprChars chars(text);
    // Tries every character position, the middle of words included, since a match is defined by
    // what follows the key and not by what stands before it.
    for (std::size_t at = 0; at < chars.size(); ++at) {
      const auto want = reference.match_at(chars.chars(), at);
      const auto got = index.match_at(chars, at);
      ASSERT_EQ(got.has_value(), want.has_value()) << text << " at " << at;
      if (!want) continue;
      EXPECT_EQ(got->variable, want->variable) << text << " at " << at;
      EXPECT_EQ(got->length, want->length) << text << " at " << at;
    }
  }
  // Exact lookups agree with variable_by_id, empty keys included.
  for (const std::string key : {"ab", "a", "id3", "VariableID:1", "other", "", "nothing", "a\xff", "count"}) {
    EXPECT_EQ(index.find(key), variable_by_id(vars, key)) << key;
  }
  // The list changes here, so the check below builds a new index and leaves `index` and
  // `reference` alone.
  vars.variables.push_back(make_variable("", "", "VariableCollectionId:1", VariableType::Number));
  EXPECT_EQ(ExprNames(vars).find(""), &vars.variables.back());
}

// The variables keep their name index between parses; every way of changing
// them must leave the next parse as right as one against a fresh list.
TEST(ExprParser, KeptNameIndexFollowsEveryChangeOfTheVariables) {
  const auto n = VariableType::Number;
  const auto total = [&](std::string id) { return make_variable(std::move(id), "total", "VariableCollectionId:1", n); };
  struct Case {
    const char* what;
    std::function<void(Variables&)> change;
    const char* want_total;  // the id "total" refers to afterwards, or null when it names nothing
  };
  // Each row ends with "total" naming the given id, or naming nothing. An index left over from
  // before the change would fail it, since no variable is called "total" when the index is first
  // built.
  const Case cases[] = {
      {"rename through []", [](Variables& v) { v.variables[1].name = "total"; }, "VariableID:2"},
      {"rename through front()", [](Variables& v) { v.variables.front().name = "total"; }, "VariableID:1"},
      {"change an id through back()", [](Variables& v) { v.variables.back().id = "total"; }, "total"},
      {"rename while iterating",
       [](Variables& v) {
         for (Variable& x : v.variables) {
           if (x.name == "notes") x.name = "total";
         }
       },
       "VariableID:8"},
      {"push_back", [&](Variables& v) { v.variables.push_back(total("V:99")); }, "V:99"},
      {"emplace_back", [&](Variables& v) { v.variables.emplace_back(total("V:98")); }, "V:98"},
      {"insert in front of an equal name",
       [&](Variables& v) {
         // Two variables get the same name, the later one first. The one inserted at the front
         // must win, so the index has to follow the order of the list and not the order in which
         // names were added.
         v.variables.push_back(total("V:late"));
         v.variables.insert(v.variables.begin(), total("V:early"));
       },
       "V:early"},
      {"erase", [&](Variables& v) {
         v.variables.push_back(total("V:1"));
         v.variables.erase(v.variables.end() - 1);
       },
       nullptr},
      {"assign a braced list", [&](Variables& v) { v.variables = {total("V:2")}; }, "V:2"},
      {"assign a vector", [&](Variables& v) { v.variables = std::vector<Variable>{total("V:3")}; }, "V:3"},
      {"edit the vector", [&](Variables& v) { v.variables.edit().push_back(total("V:4")); }, "V:4"},
      {"clear", [](Variables& v) { v.variables.clear(); }, nullptr},
      {"assign other variables",
       [&](Variables& v) {
         Variables other;
         other.variables.push_back(total("V:5"));
         (void)parse_expr("total", other);  // other's index is built and comes along
         v = other;
       },
       "V:5"},
      {"move away and refill",
       [&](Variables& v) {
         // The old contents go to `gone`, and `v` is used again after the move. An index left
         // behind in `v` would describe variables it no longer has.
         const Variables gone = std::move(v);
         v.variables.push_back(total("V:6"));
       },
       "V:6"},
      {"read from JSON",
       [](Variables& v) {
         auto read = base::json::from_text<Variables>(
             R"({"collections": [], "variables": [{"id": "V:7", "name": "total", "collection": "C",
                 "resolvedType": "number", "values": {}}]})");
         // A failed assertion leaves just this lambda. `v` then keeps the fixture, and the row
         // fails once more when "total" isn't found.
         ASSERT_TRUE(read.has_value()) << read.error().message;
         v = std::move(*read);
       },
       "V:7"},
  };
  for (const Case& c : cases) {
    // Every row starts from its own fixture, so one change can't carry over into the next.
    Variables vars = fixture();
    ASSERT_FALSE(parse_expr("total", vars).has_value());  // builds the index
    ASSERT_EQ(parse_expr("count", vars), Expr::alias("VariableID:1"));
    c.change(vars);
    const auto got = parse_expr("total", vars);
    if (c.want_total != nullptr) {
      EXPECT_EQ(got, Expr::alias(c.want_total)) << c.what;
    } else {
      EXPECT_FALSE(got.has_value()) << c.what;
    }
    // Whatever the change, every text parses as against a list never parsed before.
    for (const char* text : {"total", "count", "count total + 1", "VariableID:1 * 2", "x + y"}) {
      // Built from a plain vector of the variables. A copy of `vars` would share its kept index
      // and could repeat the very mistake the comparison looks for.
      const Variables fresh{vars.collections, VariableList(std::vector<Variable>(vars.variables.items()))};
      EXPECT_EQ(parse_expr(text, vars), parse_expr(text, fresh)) << c.what << ": " << text;
    }
  }
}

// A reference taken before a parse and written after it changes the list
// behind its kept index's back. That is a caller's mistake, but it must
// only make names go unseen, never read outside the list or the text.
TEST(ExprParser, AChangeTheKeptIndexDidNotSeeIsMissedNotMisread) {
  Variables vars = fixture();
  // Taken before the parse on purpose: the writes below go through this reference, so the list
  // gets no further call that would tell it about them.
  std::vector<Variable>& raw = vars.variables.edit();
  ASSERT_EQ(parse_expr("count", vars), Expr::alias("VariableID:1"));  // keeps an index
  raw.front().name = "a much longer name than the one indexed";
  // Shrinking leaves the remaining element where it is, while the kept index was built from ten
  // variables.
  raw.resize(1);
  for (const char* text : {"count", "total", "count total + 1", "a much longer name than the one indexed", "x"}) {
    const auto got = parse_expr(text, vars);
    // A failed parse is accepted here, because a name may go unseen. A parse that succeeds must
    // equal the one against a fresh list, so "count" may not be found any more after the rename.
    if (got) { EXPECT_EQ(got, parse_expr(text, Variables{vars.collections, VariableList(raw)})) << text; }
  }
}

TEST(ExprParser, CopiesShareTheNameIndexUntilOneChanges) {
  Variables original = fixture();
  ASSERT_EQ(parse_expr("count", original), Expr::alias("VariableID:1"));
  Variables copy = original;
  // `std::as_const` keeps the comparison to const access, so that looking at the index can't count
  // as a change to either list.
  EXPECT_EQ(std::as_const(copy.variables).expr_name_index(), std::as_const(original.variables).expr_name_index());
  // Writes to the copy alone. The four checks below look at both sides: the copy must know the new
  // name and forget the old one, and the original the reverse.
  copy.variables[0].name = "total";
  EXPECT_EQ(parse_expr("total", copy), Expr::alias("VariableID:1"));
  EXPECT_FALSE(parse_expr("count", copy).has_value());
  EXPECT_EQ(parse_expr("count", original), Expr::alias("VariableID:1"));
  EXPECT_FALSE(parse_expr("total", original).has_value());
}

// Readers on several threads parse the same unchanged variables at once, as
// the editor and the render thread read one document version; whichever
// builds the index, all read the same trees.
TEST(ExprParser, ReadersOnManyThreadsShareOneIndex) {
  Variables built = fixture();
  for (int i = 0; i < 2000; ++i) {
    built.variables.push_back(make_variable("V:" + std::to_string(i), "token " + std::to_string(i),
                                            "VariableCollectionId:1", VariableType::Number));
  }
  // Not parsed against before the threads start, so the index doesn't exist yet and its first use
  // falls into the concurrent part.
  const Variables vars = std::move(built);
  // "token 1", "token 19" and "token 199" are variables as well, so the first name is read
  // correctly only if the longest one wins.
  const std::string text = "token 1999 + count total * token 7";
  // Sized before the threads start, so each of them writes to its own element and the vector never
  // reallocates. The elements begin as errors, so a result that was not written can't pass for a
  // tree.
  std::vector<std::expected<Expr, ParseError>> got(8, std::unexpected(ParseError{}));
  std::vector<std::thread> readers;
  // `t` is captured by value because the loop goes on changing it while the threads run.
  for (std::size_t t = 0; t < got.size(); ++t) readers.emplace_back([&, t] { got[t] = parse_expr(text, vars); });
  // The results may be read only after every thread is joined.
  for (std::thread& r : readers) r.join();
  ASSERT_TRUE(got[0].has_value());
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

TEST(ExprParser, AnyTokenSoupEndsInATreeOrAnErrorInsideTheText) {
  const Variables vars = fixture();
  // Mixes whole names and operators with lone quotes, brackets and backslashes, so that many texts
  // break off inside a literal or a bracket. Even 39 of the longest tokens stay far below 4000
  // characters, so the length limit doesn't hide the parser's own errors.
  const char* tokens[] = {"(", ")", "[", "]", "{", "}", "'", "\"", "\\", "#", "#a1", "1", ".", "e", "-", "+",
                          "*", "/", "=", "!", "<", ">", "|", "&", " ", "\t", "and", "OR", "not", "mode",
                          "true", "count", "count total", "x + y", "9 lives", "Dark", "Small", "é", "€", "\n",
                          "VariableID:1", "größe", "$", "\xff"};
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const std::uint32_t length = next() % 40;
    for (std::uint32_t i = 0; i < length; ++i) text += tokens[next() % std::size(tokens)];
    const auto got = parse_expr(text, vars);
    // Nothing more is asked of a text that parses: returning at all is the check.
    if (got) continue;
    EXPECT_FALSE(got.error().message.empty()) << text;
    // Positions count characters; an invalid byte counts as one.
    std::size_t chars = 0;
    // Counts the bytes that aren't UTF-8 continuation bytes (binary 10xxxxxx). `é` is two bytes
    // and counts once, and the byte 0xFF counts as one too.
    for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    // A position equal to the count is valid: it points just past the last character, as for `1
    // +`, where the missing operand is reported at 3.
    EXPECT_LE(got.error().position, chars) << text;
  }
}

}  // namespace
}  // namespace sketvane::doc
