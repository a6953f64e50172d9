#include "doc/variables/expr_parser.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/paint/color.hpp"
#include "doc/values/value_text.hpp"

namespace sketvane::doc {

namespace {

constexpr char32_t kEnd = 0xFFFFFFFF;

// Operator chains and operands fail from this depth on; negations and unary
// terms one level earlier (see the depth rules at `Parser`).
constexpr int kChainDepthLimit = 256;
constexpr int kUnaryDepthLimit = 255;

constexpr std::string_view kTooDeep = "The expression is nested too deeply";

std::string to_utf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    // The text was decoded from UTF-8, so a character that can't be encoded
    // (a surrogate) can't occur; were one to, it would stand as U+FFFD.
    if (!base::utf8::append(out, c)) base::utf8::append(out, U'\uFFFD');
  }
  return out;
}

bool is_space(char32_t c) { return c != kEnd && is_expr_space(c); }

bool is_word(char32_t c) { return c != kEnd && is_expr_word(c); }

// The height of a tree: 0 for a leaf, else one more than its tallest
// operand. Stops counting past `limit`, so the walk stays shallow.
int height_over(const Expr& e, int limit) {
  const auto* op = std::get_if<Expr::Op>(&e.value);
  if (op == nullptr) return 0;
  if (limit <= 0) return 1;
  int tallest = 0;
  for (const Expr& arg : op->args) {
    tallest = std::max(tallest, height_over(arg, limit - 1));
    if (tallest >= limit) break;
  }
  return tallest + 1;
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::u32string_view trim(std::u32string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

using Result = std::expected<Expr, ParseError>;

// Recursive descent over the characters of the input. Every level carries a
// nesting depth: or-chain d reads and-chains at d + 1, an and-chain reads
// negations at d + 1, a negation is a comparison at the same depth (a `not`
// reads its operand at d + 1), a comparison reads sums at d + 2, a sum
// products at d + 1, a product unary terms at d + 1, a unary term is a
// primary at the same depth (a prefix `-` reads its operand at d + 1), and a
// parenthesis reads its or-chain at d + 2. Chains fail at depth 256, negations
// and unary terms at 255 unless they start with their prefix operator there.
// Since every recursion step raises the depth, the recursion is bounded
// whatever the input.
class Parser {
 public:
  Parser(ExprChars text, const Variables& variables, const ExprNames* names)
      : text_(std::move(text)), s_(text_.chars()), variables_(variables), names_(names) {}

  Result run() {
    skip_space();
    if (pos_ == s_.size()) return fail("Type an expression", 0);
    pos_ = 0;
    auto tree = parse_or(0);
    if (!tree) return tree;
    skip_space();
    if (pos_ == s_.size()) return tree;
    const char32_t c = peek();
    if (c == ')') return fail("Unexpected ): there's no ( to close", pos_);
    if (is_word(c)) return fail(fmt::format("Add an operator before `{}`", word_run(pos_)), pos_);
    return fail("Unexpected " + to_utf8(std::u32string_view(&s_[pos_], 1)), pos_);
  }

 private:
  ExprChars text_;
  const std::u32string& s_;
  const Variables& variables_;
  // The caller's index of names, or one built here on the first lookup: a
  // text that never reaches a name (numbers, texts, colours) costs nothing
  // per variable.
  const ExprNames* names_;
  std::optional<ExprNames> own_names_;
  std::size_t pos_ = 0;

  static std::unexpected<ParseError> fail(std::string message, std::size_t position) {
    return std::unexpected(ParseError{std::move(message), position});
  }

  const ExprNames& names() {
    if (names_ == nullptr) names_ = &own_names_.emplace(variables_);
    return *names_;
  }

  // An operator node, unless it makes the tree deeper than the operations on
  // finished trees handle.
  Result node(ExprOp op, std::vector<Expr> args) {
    Expr e = Expr::op(op, std::move(args));
    if (height_over(e, kMaxExprDepth + 1) > kMaxExprDepth) return fail(std::string(kTooDeep), pos_);
    return e;
  }

  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : kEnd;
  }
  char32_t at(std::size_t i) const { return i < s_.size() ? s_[i] : kEnd; }

  void skip_space() {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
  }

  // A keyword at `i`: its letters in any case, not followed by a word
  // character.
  bool keyword_at(std::size_t i, std::u32string_view word) const {
    if (i + word.size() > s_.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (static_cast<char32_t>(u_tolower(static_cast<UChar32>(s_[i + k]))) != word[k]) return false;
    }
    return !is_word(at(i + word.size()));
  }

  bool symbol_at(std::size_t i, std::u32string_view symbol) const {
    return i + symbol.size() <= s_.size() && std::u32string_view(s_).substr(i, symbol.size()) == symbol;
  }

  // The known name that stands at `i` (see ExprNames::match_at).
  std::optional<ExprNames::Match> known_name_at(std::size_t i) {
    if (i >= s_.size()) return std::nullopt;
    return names().match_at(text_, i);
  }

  std::string word_run(std::size_t i) const {
    std::size_t end = i;
    while (end < s_.size() && is_word(s_[end])) ++end;
    return to_utf8(std::u32string_view(s_).substr(i, end - i));
  }

  // or-chain and and-chain: operands joined by a keyword or its symbol.
  Result parse_chain(int depth, ExprOp op, std::u32string_view keyword, std::u32string_view symbol,
                     Result (Parser::*operand)(int)) {
    if (depth >= kChainDepthLimit) return fail(std::string(kTooDeep), pos_);
    auto first = (this->*operand)(depth + 1);
    if (!first) return first;
    std::vector<Expr> args;
    args.push_back(std::move(*first));
    for (;;) {
      skip_space();
      if (keyword_at(pos_, keyword) || symbol_at(pos_, symbol)) {
        pos_ += keyword_at(pos_, keyword) ? keyword.size() : symbol.size();
      } else {
        break;
      }
      auto next = (this->*operand)(depth + 1);
      if (!next) return next;
      args.push_back(std::move(*next));
    }
    if (args.size() == 1) return std::move(args.front());
    return node(op, std::move(args));
  }

  Result parse_or(int depth) { return parse_chain(depth, ExprOp::Or, U"or", U"||", &Parser::parse_and); }
  Result parse_and(int depth) { return parse_chain(depth, ExprOp::And, U"and", U"&&", &Parser::parse_not); }

  Result parse_not(int depth) {
    skip_space();
    std::size_t prefix_length = 0;
    if (peek() == '!' && peek(1) != '=') {
      prefix_length = 1;
    } else if (keyword_at(pos_, U"not")) {
      prefix_length = 3;
    }
    // A known name that begins with `not` or `!` is that name.
    if (prefix_length > 0 && known_name_at(pos_)) prefix_length = 0;
    const bool prefix = prefix_length > 0;
    if (depth > kUnaryDepthLimit || (depth == kUnaryDepthLimit && !prefix)) {
      return fail(std::string(kTooDeep), pos_);
    }
    if (!prefix) return parse_comparison(depth);
    pos_ += prefix_length;
    auto operand = parse_not(depth + 1);
    if (!operand) return operand;
    std::vector<Expr> args;
    args.push_back(std::move(*operand));
    return node(ExprOp::Not, std::move(args));
  }

  // The comparison operator at the current position, longest forms first.
  std::optional<std::pair<ExprOp, std::size_t>> comparison_here() const {
    if (symbol_at(pos_, U"==")) return std::pair{ExprOp::Equals, std::size_t{2}};
    if (symbol_at(pos_, U"!=")) return std::pair{ExprOp::NotEqual, std::size_t{2}};
    if (symbol_at(pos_, U"<=")) return std::pair{ExprOp::LessOrEqual, std::size_t{2}};
    if (symbol_at(pos_, U">=")) return std::pair{ExprOp::GreaterOrEqual, std::size_t{2}};
    if (symbol_at(pos_, U"<")) return std::pair{ExprOp::Less, std::size_t{1}};
    if (symbol_at(pos_, U">")) return std::pair{ExprOp::Greater, std::size_t{1}};
    if (symbol_at(pos_, U"=")) return std::pair{ExprOp::Equals, std::size_t{1}};
    return std::nullopt;
  }

  Result parse_comparison(int depth) {
    auto left = parse_sum(depth + 2);
    if (!left) return left;
    skip_space();
    const auto first = comparison_here();
    if (!first) return left;
    pos_ += first->second;
    auto right = parse_sum(depth + 2);
    if (!right) return right;
    std::vector<Expr> args;
    args.push_back(std::move(*left));
    args.push_back(std::move(*right));
    for (;;) {
      skip_space();
      const std::size_t op_pos = pos_;
      const auto next = comparison_here();
      if (!next) break;
      const bool repeats = next->first == first->first &&
                           (first->first == ExprOp::Equals || first->first == ExprOp::NotEqual);
      if (!repeats) {
        return fail("Compare two values at a time: join comparisons with `and` or `or`", op_pos);
      }
      pos_ += next->second;
      auto more = parse_sum(depth + 2);
      if (!more) return more;
      args.push_back(std::move(*more));
    }
    return node(first->first, std::move(args));
  }

  // Sums and products: left to right; a run of one operator extends the node
  // this level built last, never the first operand.
  Result parse_binary(int depth, char32_t c1, ExprOp op1, char32_t c2, ExprOp op2,
                      Result (Parser::*operand)(int)) {
    if (depth >= kChainDepthLimit) return fail(std::string(kTooDeep), pos_);
    auto result = (this->*operand)(depth + 1);
    if (!result) return result;
    std::optional<ExprOp> built;
    for (;;) {
      skip_space();
      const char32_t c = peek();
      if (c != c1 && c != c2) break;
      const ExprOp op = c == c1 ? op1 : op2;
      ++pos_;
      auto right = (this->*operand)(depth + 1);
      if (!right) return right;
      if (built == op) {
        // Joining an operand to the chain built so far skips `node`, so its
        // height is checked here: the chain stands one level above it.
        if (height_over(*right, kMaxExprDepth) >= kMaxExprDepth) return fail(std::string(kTooDeep), pos_);
        std::get<Expr::Op>(result->value).args.push_back(std::move(*right));
        continue;
      }
      std::vector<Expr> args;
      args.push_back(std::move(*result));
      args.push_back(std::move(*right));
      result = node(op, std::move(args));
      if (!result) return result;
      built = op;
    }
    return result;
  }

  Result parse_sum(int depth) {
    return parse_binary(depth, '+', ExprOp::Add, '-', ExprOp::Subtract, &Parser::parse_product);
  }
  Result parse_product(int depth) {
    return parse_binary(depth, '*', ExprOp::Multiply, '/', ExprOp::Divide, &Parser::parse_unary);
  }

  Result parse_unary(int depth) {
    skip_space();
    const bool minus = peek() == '-';
    if (depth > kUnaryDepthLimit || (depth == kUnaryDepthLimit && !minus)) {
      return fail(std::string(kTooDeep), pos_);
    }
    if (!minus) return parse_primary(depth);
    ++pos_;
    skip_space();
    if (is_digit(peek()) || peek() == '.') {
      auto number = parse_number();
      if (!number) return number;
      auto& value = std::get<Expr::Value>(number->value).value;
      if (auto* n = std::get_if<VariableValue::Number>(&value.value)) n->value = -n->value;
      return number;
    }
    auto operand = parse_unary(depth + 1);
    if (!operand) return operand;
    std::vector<Expr> args;
    args.push_back(std::move(*operand));
    return node(ExprOp::Negate, std::move(args));
  }

  Result parse_primary(int depth) {
    skip_space();
    if (pos_ >= s_.size()) return fail("Something is missing at the end", s_.size());
    const char32_t c = peek();
    if (c == '"' || c == '\'') {
      auto text = parse_text_literal();
      if (!text) return std::unexpected(std::move(text.error()));
      return Expr::string(std::move(*text));
    }
    if (c == '#') return parse_colour();
    if (c == '(') {
      ++pos_;
      auto inner = parse_or(depth + 2);
      if (!inner) return inner;
      skip_space();
      if (peek() != ')') return fail("Add a closing )", pos_);
      ++pos_;
      return inner;
    }
    if (c == '{') return parse_braced();
    if (is_digit(c) || c == '.') return parse_number();
    if (c == ')') return fail("Unexpected )", pos_);
    if (keyword_at(pos_, U"mode")) {
      std::size_t i = pos_ + 4;
      while (i < s_.size() && is_space(s_[i])) ++i;
      if (at(i) == '(') return parse_mode_reference(i);
    }
    if (const auto name = known_name_at(pos_)) {
      pos_ += name->length;
      return parse_mode_suffix(*name->variable);
    }
    if (keyword_at(pos_, U"true")) {
      pos_ += 4;
      return Expr::boolean(true);
    }
    if (keyword_at(pos_, U"false")) {
      pos_ += 5;
      return Expr::boolean(false);
    }
    if (is_word(c)) return fail(fmt::format("No variable `{}`", word_run(pos_)), pos_);
    return fail("Unexpected " + to_utf8(std::u32string_view(&s_[pos_], 1)), pos_);
  }

  // A text in single or double quotes; a backslash takes the next character
  // as it is, except that \n is a line break.
  std::expected<std::string, ParseError> parse_text_literal() {
    const std::size_t open = pos_;
    const char32_t quote = s_[pos_++];
    std::u32string text;
    for (;;) {
      if (pos_ >= s_.size()) break;
      const char32_t c = s_[pos_];
      if (c == '\\') {
        if (pos_ + 1 >= s_.size()) break;
        const char32_t escaped = s_[pos_ + 1];
        text.push_back(escaped == 'n' ? U'\n' : escaped);
        pos_ += 2;
        continue;
      }
      ++pos_;
      if (c == quote) return to_utf8(text);
      text.push_back(c);
    }
    return std::unexpected(ParseError{"Close the text with " + to_utf8(std::u32string(1, quote)), open});
  }

  Result parse_colour() {
    const std::size_t hash = pos_++;
    const std::size_t begin = pos_;
    while (pos_ < s_.size() && is_hex_digit(s_[pos_])) ++pos_;
    const std::string digits = to_utf8(std::u32string_view(s_).substr(begin, pos_ - begin));
    const std::size_t n = digits.size();
    if (n == 3 || n == 4 || n == 6 || n == 8) {
      if (auto colour = Color::from_hex(digits)) return Expr::color(*colour);
    }
    return fail(fmt::format("`#{}` isn't a colour (use #RRGGBB)", digits), hash);
  }

  Result parse_number() {
    const std::size_t begin = pos_;
    std::string text;
    while (pos_ < s_.size() && (is_digit(s_[pos_]) || s_[pos_] == '.')) text.push_back(static_cast<char>(s_[pos_++]));
    if (peek() == 'e' || peek() == 'E') {
      const bool signed_exponent = (peek(1) == '+' || peek(1) == '-') && is_digit(peek(2));
      if (is_digit(peek(1)) || signed_exponent) {
        text.push_back('e');
        ++pos_;
        if (signed_exponent) text.push_back(static_cast<char>(s_[pos_++]));
        while (pos_ < s_.size() && is_digit(s_[pos_])) text.push_back(static_cast<char>(s_[pos_++]));
      }
    }
    const auto value = parse_decimal_number(text);
    if (!value || std::isinf(*value)) return fail(fmt::format("`{}` isn't a number", text), begin);
    return Expr::number(*value);
  }

  Result parse_braced() {
    const std::size_t open = pos_;
    const std::size_t close = s_.find(U'}', open + 1);
    if (close == std::u32string::npos) return fail("Add a closing }", open);
    const std::string key = to_utf8(trim(std::u32string_view(s_).substr(open + 1, close - open - 1)));
    const Variable* variable = names().find(key);
    if (variable == nullptr) return fail(fmt::format("No variable `{}`", key), open);
    pos_ = close + 1;
    return parse_mode_suffix(*variable);
  }

  // After a variable: either nothing (a plain reference) or a mode name in
  // square brackets.
  Result parse_mode_suffix(const Variable& named) {
    const std::string& variable_id = named.id;
    std::size_t i = pos_;
    while (i < s_.size() && is_space(s_[i])) ++i;
    if (at(i) != '[') return Expr::alias(variable_id);
    pos_ = i + 1;
    const std::size_t name_pos = pos_;
    auto name = parse_bracket_name(']', "mode");
    if (!name) return std::unexpected(std::move(name.error()));
    // The mode belongs to the collection of the variable the id leads to,
    // which is the one named unless an earlier variable has that id as name.
    const Variable* variable = names().find(variable_id);
    const Collection* collection =
        variable != nullptr ? collection_by_id_or_name(variables_.collections, variable->collection) : nullptr;
    if (collection != nullptr) {
      if (const doc::Mode* mode = mode_by_name(*collection, *name)) return Expr::in_mode(variable_id, mode->id);
    }
    const std::string owner = collection != nullptr ? collection->name : "The variable's collection";
    return fail(fmt::format("{} has no mode `{}`", owner, *name), name_pos);
  }

  // `mode_paren` is the position of the "(" after the keyword.
  Result parse_mode_reference(std::size_t mode_paren) {
    const std::size_t keyword = pos_;
    pos_ = mode_paren + 1;
    auto name = parse_bracket_name(')', "collection");
    if (!name) return std::unexpected(std::move(name.error()));
    const Collection* collection = collection_by_id_or_name(variables_.collections, *name);
    if (collection == nullptr) return fail(fmt::format("No variable collection `{}`", *name), keyword);
    return Expr::mode(collection->id);
  }

  // A name in brackets: a quoted text taken as written, or the trimmed
  // characters up to the closing bracket with optional braces around them.
  std::expected<std::string, ParseError> parse_bracket_name(char32_t closing, std::string_view kind) {
    skip_space();
    const std::size_t begin = pos_;
    std::string name;
    if (peek() == '"' || peek() == '\'') {
      auto text = parse_text_literal();
      if (!text) return text;
      name = std::move(*text);
    } else {
      std::size_t end = pos_;
      while (end < s_.size() && s_[end] != closing) ++end;
      std::u32string_view raw = trim(std::u32string_view(s_).substr(pos_, end - pos_));
      if (raw.size() > 1 && raw.front() == '{' && raw.back() == '}') {
        raw = trim(raw.substr(1, raw.size() - 2));
      }
      name = to_utf8(raw);
      pos_ = end;
    }
    skip_space();
    if (peek() != closing) {
      return std::unexpected(ParseError{"Add a closing " + to_utf8(std::u32string(1, closing)), pos_});
    }
    ++pos_;
    if (name.empty()) {
      return std::unexpected(ParseError{fmt::format("Name a {} between the brackets", kind), begin});
    }
    return name;
  }
};

}  // namespace

namespace {

std::expected<Expr, ParseError> parse_with(std::string_view text, const Variables& variables,
                                           const ExprNames* names) {
  ExprChars chars(text);
  if (chars.size() > kMaxExprChars) {
    return std::unexpected(ParseError{fmt::format("Keep expressions under {} characters", kMaxExprChars), 0});
  }
  return Parser(std::move(chars), variables, names).run();
}

}  // namespace

std::expected<Expr, ParseError> parse_expr(std::string_view text, const Variables& variables) {
  return parse_with(text, variables, nullptr);
}

std::expected<Expr, ParseError> parse_expr(std::string_view text, const Variables& variables,
                                           const ExprNames& names) {
  return parse_with(text, variables, &names);
}

}  // namespace sketvane::doc
