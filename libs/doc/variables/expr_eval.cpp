/*
 * Answers questions about an expression tree with four recursive walkers, each started at depth 0
 * by a public function near the end. type_at and eval_at work bottom-up: they settle the operands
 * first, then pass the operand types to op_type or the operand values to apply_op. Those two hold
 * the operator rules side by side, so a change to what an operator accepts belongs in both.
 * Evaluation does not run the type check first, so it tests operand kinds itself and answers with
 * an empty optional. display_at writes names in forms chosen to survive parsing, and refs_at only
 * gathers ids. No state is kept between calls.
 */
#include "doc/variables/expr_eval.hpp"

#include "base/overloaded.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/values/char_scan.hpp"
#include "doc/values/value_text.hpp"
#include "doc/variables/expr_names.hpp"

namespace sketvane::doc {

namespace {

// A join of texts keeps at most this many characters.
constexpr std::size_t kMaxJoinChars = 10'000;

// Only type_at reports this text; at the same depth evaluation gives no value, display writes an
// ellipsis and the reference walk stops silently.
constexpr std::string_view kTooDeep = "The expression is nested too deeply";

// The signs appear in error messages and, through display_at, between operands, so changing one
// also changes the text that has to parse back. The switch has no default: a stored code outside
// the enumerators, such as 14, falls through to "?".
std::string_view op_sign(ExprOp op) {
  switch (op) {
    case ExprOp::Add: return "+";
    case ExprOp::Subtract: return "-";
    case ExprOp::Multiply: return "*";
    case ExprOp::Divide: return "/";
    case ExprOp::Equals: return "==";
    case ExprOp::NotEqual: return "!=";
    case ExprOp::Less: return "<";
    case ExprOp::LessOrEqual: return "<=";
    case ExprOp::Greater: return ">";
    case ExprOp::GreaterOrEqual: return ">=";
    case ExprOp::And: return "and";
    case ExprOp::Or: return "or";
    case ExprOp::Not: return "not";
    case ExprOp::Negate: return "-";
  }
  return "?";
}

using TypeResult = std::expected<VariableType, std::string>;

// Gives the bare std::unexpected, which converts to a TypeResult at each return.
std::unexpected<std::string> type_error(std::string message) { return std::unexpected(std::move(message)); }

// The variable, its collection and the mode an in-mode reference names;
// null where the chain breaks.
struct InModeTarget {
  const Variable* variable = nullptr;
  const Collection* collection = nullptr;
  const doc::Mode* mode = nullptr;
};

// Each lookup needs the one before it, so the fields fill in order and stop at the first failure.
// A non-null mode therefore means that the variable and the collection are set too, which lets
// eval_at test the mode alone.
InModeTarget resolve_in_mode(const Expr::InMode& ref, const Variables& variables) {
  InModeTarget t;
  t.variable = variable_by_id(variables, ref.variable);
  if (t.variable == nullptr) return t;
  t.collection = collection_by_id_or_name(variables.collections, t.variable->collection);
  if (t.collection == nullptr) return t;
  t.mode = mode_by_name(*t.collection, ref.mode);
  return t;
}

// Works from operand types alone, so it accepts some nodes that have no value: 1 / 0 is a number
// here, while arithmetic gives nothing for it. The operand count is checked as well, because a
// tree from a file may hold none; `all` is false for an empty list, so an empty chain is an error
// and not a number.
TypeResult op_type(const Expr::Op& node, const std::vector<VariableType>& types) {
  const auto count = [&](VariableType t) { return std::ranges::count(types, t); };
  const auto all = [&](VariableType t) { return !types.empty() && count(t) == static_cast<long>(types.size()); };
  const std::string_view sign = op_sign(node.op);
  switch (node.op) {
    case ExprOp::Add:
      // One text operand turns the whole chain into a join, in which numbers and booleans are
      // welcome and only colours are refused. This test has to come before the one for all
      // numbers, which a mixed chain would fail.
      if (count(VariableType::String) > 0) {
        if (count(VariableType::Color) > 0) return type_error("Colours can't be joined to text");
        return VariableType::String;
      }
      if (all(VariableType::Number)) return VariableType::Number;
      return type_error("`+` adds numbers or joins text");
    case ExprOp::Subtract:
    case ExprOp::Multiply:
    case ExprOp::Divide:
      if (all(VariableType::Number)) return VariableType::Number;
      return type_error(fmt::format("`{}` needs numbers", sign));
    case ExprOp::Equals:
    case ExprOp::NotEqual: {
      if (types.size() < 2) return type_error(fmt::format("`{}` compares two values", sign));
      // Every operand is held against the first one, so for a number, a number and a text the
      // message is "Can't compare a number with text".
      const auto differing = std::ranges::find_if(types, [&](VariableType t) { return t != types.front(); });
      if (differing != types.end()) {
        return type_error(fmt::format("Can't compare {} with {}", type_word(types.front()), type_word(*differing)));
      }
      return VariableType::Boolean;
    }
    case ExprOp::Less:
    case ExprOp::LessOrEqual:
    case ExprOp::Greater:
    case ExprOp::GreaterOrEqual:
      if (types.size() == 2 && types[0] == types[1] &&
          (types[0] == VariableType::Number || types[0] == VariableType::String)) {
        return VariableType::Boolean;
      }
      return type_error(fmt::format("`{}` compares two numbers or two texts", sign));
    case ExprOp::And:
    case ExprOp::Or:
      if (all(VariableType::Boolean)) return VariableType::Boolean;
      return type_error(fmt::format("`{}` needs true or false on both sides", sign));
    case ExprOp::Not:
      if (types.size() == 1 && types[0] == VariableType::Boolean) return VariableType::Boolean;
      return type_error("`not` needs true or false");
    case ExprOp::Negate:
      if (types.size() == 1 && (types[0] == VariableType::Number || types[0] == VariableType::Boolean)) {
        return types[0];
      }
      return type_error("`-` needs a number");
  }
  // Reached only for a code outside the enumerators, where the sign is "?".
  return type_error(fmt::format("`{}` needs numbers", sign));
}

// The root is depth 0 and the test is "greater than", so operands at depth 32 are still typed and
// those at 33 are refused. The test comes before the visit, which bounds the recursion whatever
// the shape of the tree.
TypeResult type_at(const Expr& expr, const Variables& variables, int depth) {
  if (depth > kMaxExprDepth) return type_error(std::string(kTooDeep));
  return std::visit(
      base::Overloaded{
          [&](const Expr::Value& v) -> TypeResult {
            return std::visit(
                base::Overloaded{
                    [](const VariableValue::Color&) -> TypeResult { return VariableType::Color; },
                    [](const VariableValue::Number& n) -> TypeResult {
                      // Matches number_value, which gives no value for such a literal during
                      // evaluation.
                      if (!std::isfinite(n.value)) return type_error("Numbers must be finite");
                      return VariableType::Number;
                    },
                    [](const VariableValue::String&) -> TypeResult { return VariableType::String; },
                    [](const VariableValue::Boolean&) -> TypeResult { return VariableType::Boolean; },
                    [&](const VariableValue::Alias& a) -> TypeResult {
                      // Reads the declared type and does not follow the variable's value, so a
                      // reference can pass here and still have no value in eval.
                      const Variable* var = variable_by_id(variables, a.id);
                      if (var == nullptr) return type_error(fmt::format("No variable `{}`", a.id));
                      return var->resolved_type;
                    },
                },
                v.value.value);
          },
          [&](const Expr::Op& op) -> TypeResult {
            std::vector<VariableType> types;
            types.reserve(op.args.size());
            // The first operand that fails ends the loop, and its message is passed up unchanged
            // through every level, so the user sees the leftmost problem and not one about the
            // enclosing operator.
            for (const Expr& arg : op.args) {
              auto t = type_at(arg, variables, depth + 1);
              if (!t) return t;
              types.push_back(*t);
            }
            return op_type(op, types);
          },
          [&](const Expr::Mode& m) -> TypeResult {
            if (collection_by_id_or_name(variables.collections, m.collection) == nullptr) {
              return type_error(fmt::format("No variable collection `{}`", m.collection));
            }
            return VariableType::String;
          },
          [&](const Expr::InMode& ref) -> TypeResult {
            const InModeTarget t = resolve_in_mode(ref, variables);
            // The checks follow the order in which resolve_in_mode fills the target, so the
            // message names the first broken link, and the variable is dereferenced only once it
            // is known to exist.
            if (t.variable == nullptr) return type_error(fmt::format("No variable `{}`", ref.variable));
            if (t.collection == nullptr) {
              return type_error(fmt::format("No variable collection `{}`", t.variable->collection));
            }
            if (t.mode == nullptr) return type_error(fmt::format("{} has no mode `{}`", t.collection->name, ref.mode));
            return t.variable->resolved_type;
          },
      },
      expr.value);
}

// Equality of two evaluated values as comparisons see it: colours by their
// 8-bit channels, numbers within a relative tolerance, texts byte for byte.
bool values_equal(const VariableValue& a, const VariableValue& b) {
  // Different kinds are simply unequal. This also guarantees that the std::get calls below find
  // the same alternative in b and can't throw.
  if (a.value.index() != b.value.index()) return false;
  return std::visit(
      base::Overloaded{
          [&](const VariableValue::Color& x) {
            return x.value.packed_rgba8() == std::get<VariableValue::Color>(b.value).value.packed_rgba8();
          },
          [&](const VariableValue::Number& x) {
            const double y = std::get<VariableValue::Number>(b.value).value;
            // The 1.0 keeps the tolerance from shrinking to nothing near zero; above 1 it grows
            // with the larger number. So 0.1 + 0.2 equals 0.3, and at 1,000,000 a difference of up
            // to about 0.001 still counts as equal.
            return std::fabs(x.value - y) <= 1e-9 * std::max({1.0, std::fabs(x.value), std::fabs(y)});
          },
          [&](const VariableValue::String& x) { return x.value == std::get<VariableValue::String>(b.value).value; },
          [&](const VariableValue::Boolean& x) { return x.value == std::get<VariableValue::Boolean>(b.value).value; },
          [&](const VariableValue::Alias& x) { return x.id == std::get<VariableValue::Alias>(b.value).id; },
      },
      a.value);
}

// This and the two helpers below return a pointer into v, or null when it holds another kind. The
// pointer is good only while v lives and keeps that value.
const double* as_number(const VariableValue& v) {
  const auto* n = std::get_if<VariableValue::Number>(&v.value);
  return n != nullptr ? &n->value : nullptr;
}
const bool* as_boolean(const VariableValue& v) {
  const auto* b = std::get_if<VariableValue::Boolean>(&v.value);
  return b != nullptr ? &b->value : nullptr;
}
const std::string* as_string(const VariableValue& v) {
  const auto* s = std::get_if<VariableValue::String>(&v.value);
  return s != nullptr ? &s->value : nullptr;
}

// The first `limit` characters of UTF-8 text.
std::string cut_chars(std::string text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) don't start a character, so they are not counted and the cut
    // falls only on a starting byte. With a limit of 2, "aéb" is bytes a, C3, A9, b: the count
    // reaches 2 at C3, A9 is skipped, and the text is cut before b, keeping é whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == limit) {
      text.resize(i);
      break;
    }
    ++chars;
  }
  return text;
}

// The one place where overflow becomes "no value": 1e308 * 10 is infinite, so the node has no
// result. Literals, arithmetic and negation all pass through here.
std::optional<VariableValue> number_value(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return VariableValue{VariableValue::Number{v}};
}
std::optional<VariableValue> boolean_value(bool v) { return VariableValue{VariableValue::Boolean{v}}; }

// Colours are refused as in op_type; every other kind that isn't text is joined in its display
// form.
std::optional<VariableValue> join(const std::vector<VariableValue>& values) {
  std::string text;
  for (const VariableValue& v : values) {
    if (std::holds_alternative<VariableValue::Color>(v.value)) return std::nullopt;
    if (const auto* s = as_string(v)) {
      text += *s;
    } else {
      text += VariableValue::display(v);
    }
  }
  // The cut is made once, after everything has been joined, and counts characters, not bytes. It
  // applies to each join node, even one with a single long text, but not to a text literal
  // standing alone.
  return VariableValue{VariableValue::String{cut_chars(std::move(text), kMaxJoinChars)}};
}

// Folds the operands from left to right, starting with the first: 10, 3 and 2 under subtract give
// 7 and then 5. A single operand is its own result. With finite operands, a step that overflows
// can't become finite again, so checking the final result is enough.
std::optional<VariableValue> arithmetic(ExprOp op, const std::vector<VariableValue>& values) {
  if (values.empty()) return std::nullopt;
  std::vector<double> numbers;
  numbers.reserve(values.size());
  for (const VariableValue& v : values) {
    const double* n = as_number(v);
    if (n == nullptr) return std::nullopt;
    numbers.push_back(*n);
  }
  double result = numbers.front();
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    switch (op) {
      case ExprOp::Add: result += numbers[i]; break;
      case ExprOp::Subtract: result -= numbers[i]; break;
      case ExprOp::Multiply: result *= numbers[i]; break;
      default:
        // The default case is division, the only other operator apply_op sends here. Negative zero
        // compares equal to 0 and is caught as well.
        if (numbers[i] == 0) return std::nullopt;
        result /= numbers[i];
        break;
    }
  }
  return number_value(result);
}

std::optional<VariableValue> ordering(ExprOp op, const std::vector<VariableValue>& values) {
  if (values.size() != 2) return std::nullopt;
  int order = 0;  // <0, 0, >0 as a < b, a == b, a > b
  bool unordered = false;
  if (const double* a = as_number(values[0]); a != nullptr) {
    const double* b = as_number(values[1]);
    if (b == nullptr) return std::nullopt;
    // With NaN on either side, both comparisons below are false and the order would come out as 0,
    // making <= and >= true. The flag makes all four operators answer false instead.
    unordered = std::isnan(*a) || std::isnan(*b);
    // The comparison is exact, without the tolerance that values_equal applies.
    order = *a < *b ? -1 : (*a > *b ? 1 : 0);
  } else if (const std::string* a = as_string(values[0]); a != nullptr) {
    const std::string* b = as_string(values[1]);
    if (b == nullptr) return std::nullopt;
    // Texts are ordered by their bytes, not by language or numeric value: "Z" comes before "a",
    // and "10" comes before "9".
    order = a->compare(*b);
  } else {
    return std::nullopt;
  }
  if (unordered) return boolean_value(false);
  switch (op) {
    case ExprOp::Less: return boolean_value(order < 0);
    case ExprOp::LessOrEqual: return boolean_value(order <= 0);
    case ExprOp::Greater: return boolean_value(order > 0);
    default: return boolean_value(order >= 0);
  }
}

std::optional<VariableValue> apply_op(ExprOp op, const std::vector<VariableValue>& values) {
  switch (op) {
    case ExprOp::Add:
      // The choice is made for the whole node before anything is added. In a chain of 1, 2 and "a"
      // the two numbers are therefore written out one after the other, and the sum 3 is never
      // formed.
      if (std::ranges::any_of(values, [](const VariableValue& v) { return as_string(v) != nullptr; })) {
        return join(values);
      }
      return arithmetic(op, values);
    case ExprOp::Subtract:
    case ExprOp::Multiply:
    case ExprOp::Divide:
      return arithmetic(op, values);
    case ExprOp::Equals:
    case ExprOp::NotEqual: {
      if (values.size() < 2) return std::nullopt;
      // Each operand is compared with the first, not with its neighbour. NotEqual is the negation
      // of the whole test: 1 != 1 != 2 in one node is true because not all three are equal, though
      // two of them are.
      const bool all_equal =
          std::all_of(values.begin() + 1, values.end(), [&](const VariableValue& v) { return values_equal(values.front(), v); });
      return boolean_value(op == ExprOp::Equals ? all_equal : !all_equal);
    }
    case ExprOp::Less:
    case ExprOp::LessOrEqual:
    case ExprOp::Greater:
    case ExprOp::GreaterOrEqual:
      return ordering(op, values);
    case ExprOp::And:
    case ExprOp::Or: {
      if (values.empty()) return std::nullopt;
      bool all_true = true;
      bool any_true = false;
      // The loop runs to the end even when the answer is settled, so an operand that isn't a
      // boolean spoils the node wherever it stands, as in false and 5.
      for (const VariableValue& v : values) {
        const bool* b = as_boolean(v);
        if (b == nullptr) return std::nullopt;
        all_true = all_true && *b;
        any_true = any_true || *b;
      }
      return boolean_value(op == ExprOp::And ? all_true : any_true);
    }
    case ExprOp::Not:
      if (values.size() != 1 || as_boolean(values[0]) == nullptr) return std::nullopt;
      return boolean_value(!*as_boolean(values[0]));
    case ExprOp::Negate:
      if (values.size() != 1) return std::nullopt;
      if (const double* n = as_number(values[0])) return number_value(-*n);
      // A minus before a boolean acts as `not`, in line with op_type, which gives Boolean for it.
      if (const bool* b = as_boolean(values[0])) return boolean_value(!*b);
      return std::nullopt;
  }
  return std::nullopt;
}

// Same depth rule as type_at. An empty result at any level empties every level above it, without
// saying why; type_of is the way to get a reason.
std::optional<VariableValue> eval_at(const Expr& expr, const Variables& variables, const ModeSelection& modes,
                                     int depth) {
  if (depth > kMaxExprDepth) return std::nullopt;
  return std::visit(
      base::Overloaded{
          [&](const Expr::Value& v) -> std::optional<VariableValue> {
            if (const auto* alias = std::get_if<VariableValue::Alias>(&v.value.value)) {
              return find_variable(variables, alias->id, modes);
            }
            // A literal from a file can hold a number that is not finite, so it goes through the
            // same check as computed results.
            if (const double* n = as_number(v.value)) return number_value(*n);
            return v.value;
          },
          [&](const Expr::Op& op) -> std::optional<VariableValue> {
            std::vector<VariableValue> values;
            values.reserve(op.args.size());
            for (const Expr& arg : op.args) {
              auto value = eval_at(arg, variables, modes, depth + 1);
              if (!value) return std::nullopt;
              values.push_back(std::move(*value));
            }
            return apply_op(op.op, values);
          },
          [&](const Expr::Mode& m) -> std::optional<VariableValue> {
            const Collection* collection = collection_by_id_or_name(variables.collections, m.collection);
            if (collection == nullptr) return std::nullopt;
            const doc::Mode* mode = mode_for_collection(*collection, modes);
            if (mode == nullptr) return std::nullopt;
            return VariableValue{VariableValue::String{mode->name}};
          },
          [&](const Expr::InMode& ref) -> std::optional<VariableValue> {
            const InModeTarget t = resolve_in_mode(ref, variables);
            if (t.mode == nullptr) return std::nullopt;
            // The pin is made on a copy, so it holds for this one lookup and doesn't leak into
            // sibling operands. insert_or_assign replaces a mode already chosen for the
            // collection, where a plain insert would keep the old one; the selections for other
            // collections stay as the caller gave them.
            ModeSelection pinned = modes;
            pinned.insert_or_assign(t.collection->id, t.mode->id);
            return find_variable(variables, ref.variable, pinned);
          },
      },
      expr.value);
}

// A text literal as the parser reads it back: double quotes, with
// backslashes doubled and double quotes escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only these two characters are escaped, the backslash so that it can't be taken for the start
    // of an escape. The text a"b becomes "a\"b". Comparing bytes is fine in UTF-8, where no byte
    // of a longer character equals an ASCII one.
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Collection and mode names are written bare when the parser reads them back
// unchanged inside brackets, else as a text literal.
std::string quote_name(std::string_view name) {
  // Spaces inside a name are allowed, those at its ends are not, since trimming would lose them.
  // So Dark mode stays bare, while Dark [2] is quoted because its bracket would end the name
  // early.
  const bool bare = !name.empty() && trim_space(name).size() == name.size() &&
                    name.find_first_of("()[]{}\"'\\") == std::string_view::npos;
  return bare ? std::string(name) : quoted(name);
}

// The word and space tests used below look at whole code points, which the bytes of a std::string
// can't give them.
std::u32string decoded(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    out.push_back(d.code_point);
    i += d.length;
  }
  return out;
}

// A name the parser reads bare where an operand stands: a run of word
// characters that does not begin like a number literal.
bool is_plain_word(std::u32string_view name) {
  return !name.empty() && !(name.front() >= '0' && name.front() <= '9') &&
         std::all_of(name.begin(), name.end(), is_expr_word);
}

// A text the parser reads back between braces: the braces hold everything up
// to the first "}", trimmed of space.
bool fits_braces(std::u32string_view name) {
  return !name.empty() && !is_expr_space(name.front()) && !is_expr_space(name.back()) &&
         name.find(U'}') == std::u32string_view::npos;
}

// What the display writes right after an operand, other than the end of the
// text: a closing bracket, a mode suffix, or a spaced operator.
constexpr std::u32string_view kAfterOperand[] = {
    U")", U"[", U" + ", U" - ", U" * ", U" / ", U" == ", U" != ", U" < ", U" <= ", U" > ", U" >= ", U" and ", U" or ",
    U" not ",
};

// Whether some variable's name or id is the word followed by a text that can
// stand where the display writes what follows an operand ("x + y" after
// "x"): written bare, the word could then be read as that longer name.
bool longer_name_follows(const Variables& variables, std::string_view word) {
  for (const Variable& v : variables.variables) {
    for (std::string_view key : {std::string_view(v.name), std::string_view(v.id)}) {
      if (key.size() <= word.size() || !key.starts_with(word)) continue;
      // The longest entry of kAfterOperand has 5 characters, at most 20 bytes in UTF-8, so 24
      // bytes are enough to compare. The size check above keeps `rest` from being empty, which
      // front() needs.
      const std::u32string rest = decoded(key.substr(word.size(), 24));
      if (is_expr_word(rest.front())) continue;  // a longer word: cut off by the boundary rule
      for (std::u32string_view after : kAfterOperand) {
        // Only the shared length is compared, so a name that ends partway through a follower
        // counts too: after "x", a variable called "x +" leaves " +", which matches the start of "
        // + ".
        const std::size_t n = std::min(after.size(), rest.size());
        if (rest.compare(0, n, after.substr(0, n)) == 0) return true;
      }
    }
  }
  return false;
}

// How a variable reference is written so that the parser reads it back as
// the same variable: its name bare when that is a plain word no longer name
// continues; else the name in braces ({9 lives}, {x + y}); and when the name
// leads to another variable (an earlier one with the same name or with it as
// id), the id in braces, which is the one form that still does.
//
// Right after "not " a bare name could also be read together with the "not"
// as a longer name ("not done" when such a variable exists), so there the
// bare form is kept only when no variable's name or id starts that way.
bool name_starts_with_not(const Variables& variables) {
  const auto starts = [](std::string_view key) {
    // A name that is exactly "not" has nothing after it, and front() needs at least one character.
    // Four bytes are enough for any single UTF-8 character. "not done" counts, "nothing" does not,
    // since h is no space.
    if (!key.starts_with("not") || key.size() == 3) return false;
    return is_expr_space(decoded(key.substr(3, 4)).front());
  };
  return std::any_of(variables.variables.begin(), variables.variables.end(),
                     [&](const Variable& v) { return starts(v.name) || starts(v.id); });
}

// The forms are tried from the most readable to the most certain. Each one is used only if looking
// its text up gives this very object, hence the pointer comparison with v. If two variables are
// both called x, the first can be written by name, but the second needs its id in braces.
std::string alias_text(std::string_view id, const Variables& variables, bool after_not = false) {
  const Variable* v = variable_by_id(variables, id);
  if (v == nullptr) return "(missing variable)";
  const std::u32string name = decoded(v->name);
  const bool name_leads_here = variable_by_id(variables, v->name) == v;
  if (name_leads_here && is_plain_word(name) && !longer_name_follows(variables, v->name) &&
      !(after_not && name_starts_with_not(variables))) {
    return v->name;
  }
  if (name_leads_here && fits_braces(name)) return "{" + v->name + "}";
  if (variable_by_id(variables, v->id) == v && fits_braces(decoded(v->id))) return "{" + v->id + "}";
  // Neither the name nor the id can be written so that it leads back here, so the name is shown as
  // it is.
  return v->name;
}

std::string in_mode_text(const Expr::InMode& ref, const Variables& variables, bool after_not) {
  const InModeTarget t = resolve_in_mode(ref, variables);
  // The placeholder contains parentheses, so quote_name wraps it in quotes: x["(missing mode)"].
  const std::string mode = t.mode != nullptr ? t.mode->name : "(missing mode)";
  return alias_text(ref.variable, variables, after_not) + "[" + quote_name(mode) + "]";
}

std::string display_at(const Expr& expr, const Variables& variables, int depth);

// Brackets keep the grouping of the tree. Multiply over (1 + 2) and 3 must give "(1 + 2) * 3", and
// a subtract nested in a subtract gives "a - (b - c)", which would otherwise read as one chain of
// three. A negation, having one operand, goes without.
std::string display_operand(const Expr& operand, const Variables& variables, int depth) {
  std::string text = display_at(operand, variables, depth);
  if (const auto* op = std::get_if<Expr::Op>(&operand.value)) {
    if (op->args.size() >= 2 || op->op == ExprOp::Not) return "(" + text + ")";
  }
  return text;
}

std::string display_at(const Expr& expr, const Variables& variables, int depth) {
  if (depth > kMaxExprDepth) return "\u2026";
  return std::visit(
      base::Overloaded{
          [&](const Expr::Value& v) -> std::string {
            return std::visit(base::Overloaded{
                                  [](const VariableValue::Color& c) { return c.value.to_hex(); },
                                  [](const VariableValue::Number& n) { return plain_number_text(n.value); },
                                  [](const VariableValue::String& s) { return quoted(s.value); },
                                  [](const VariableValue::Boolean& b) { return std::string(b.value ? "true" : "false"); },
                                  [&](const VariableValue::Alias& a) { return alias_text(a.id, variables); },
                              },
                              v.value.value);
          },
          [&](const Expr::Op& op) -> std::string {
            if (op.args.size() == 1 && op.op == ExprOp::Not) {
              // A variable directly after "not " is written here and not through display_operand,
              // because only this path can tell alias_text what precedes the name. The same holds
              // for the in-mode reference below.
              if (const auto* value = std::get_if<Expr::Value>(&op.args[0].value)) {
                if (const auto* a = std::get_if<VariableValue::Alias>(&value->value.value)) {
                  return "not " + alias_text(a->id, variables, true);
                }
              }
              if (const auto* ref = std::get_if<Expr::InMode>(&op.args[0].value)) {
                return "not " + in_mode_text(*ref, variables, true);
              }
              return "not " + display_operand(op.args[0], variables, depth + 1);
            }
            if (op.args.size() == 1 && op.op == ExprOp::Negate) {
              // The negation of 5 shows as "-5": it reads back as the number
              // -5, which has the same value.
              return "-" + display_operand(op.args[0], variables, depth + 1);
            }
            std::string text;
            // Also takes nodes with an unusual operand count: none gives an empty text, one gives
            // just the operand, and a `not` with several puts its sign between them, which is why
            // kAfterOperand lists " not ".
            for (std::size_t i = 0; i < op.args.size(); ++i) {
              if (i > 0) fmt::format_to(std::back_inserter(text), " {} ", op_sign(op.op));
              text += display_operand(op.args[i], variables, depth + 1);
            }
            return text;
          },
          [&](const Expr::Mode& m) -> std::string {
            const Collection* c = collection_by_id_or_name(variables.collections, m.collection);
            return "mode(" + quote_name(c != nullptr ? c->name : "(missing collection)") + ")";
          },
          [&](const Expr::InMode& ref) -> std::string { return in_mode_text(ref, variables, false); },
      },
      expr.value);
}

void refs_at(const Expr& expr, int depth, std::vector<std::string>& out) {
  std::visit(base::Overloaded{
                 [&](const Expr::Value& v) {
                   if (const auto* a = std::get_if<VariableValue::Alias>(&v.value.value)) out.push_back(a->id);
                 },
                 [&](const Expr::Op& op) {
                   // The test sits on operators and not at the top of the function, so a reference
                   // at depth 32 is still listed while the operands of an operator there are not.
                   // That is the same limit as in type_at.
                   if (depth >= kMaxExprDepth) return;
                   for (const Expr& arg : op.args) refs_at(arg, depth + 1, out);
                 },
                 [](const Expr::Mode&) {},
                 [&](const Expr::InMode& ref) { out.push_back(ref.variable); },
             },
             expr.value);
}

}  // namespace

std::string_view type_word(VariableType type) {
  switch (type) {
    case VariableType::Color: return "a colour";
    case VariableType::Number: return "a number";
    case VariableType::String: return "text";
    case VariableType::Boolean: return "true or false";
  }
  return "a value";
}

std::expected<VariableType, std::string> type_of(const Expr& expr, const Variables& variables) {
  return type_at(expr, variables, 0);
}

std::expected<void, std::string> check_type(const Expr& expr, const Variables& variables, VariableType expected) {
  const auto type = type_of(expr, variables);
  if (!type) return std::unexpected(type.error());
  if (*type == expected) return {};
  // Only the type is accepted here, nothing is converted. A colour is still refused for a text
  // variable, just as it can't be joined to text.
  if (expected == VariableType::String && (*type == VariableType::Number || *type == VariableType::Boolean)) return {};
  return std::unexpected(
      fmt::format("This gives {}, but the variable holds {}", type_word(*type), type_word(expected)));
}

std::optional<VariableValue> eval(const Expr& expr, const Variables& variables, const ModeSelection& modes) {
  return eval_at(expr, variables, modes, 0);
}

std::string display(const Expr& expr, const Variables& variables) {
  return display_at(expr, variables, 0);
}

std::vector<std::string> variable_refs(const Expr& expr) {
  std::vector<std::string> out;
  refs_at(expr, 0, out);
  return out;
}

std::vector<std::string> action_variable_refs(const std::vector<Action>& actions) {
  std::vector<std::string> out;
  const auto append = [&](const Expr& e) {
    std::vector<std::string> refs = variable_refs(e);
    // The list is a temporary of this call, so its strings are moved out instead of copied.
    out.insert(out.end(), std::make_move_iterator(refs.begin()), std::make_move_iterator(refs.end()));
  };
  visit_entries(actions, [&](const Action& action) {
    if (const auto* set = std::get_if<Action::SetVariable>(&action.value)) {
      // The variable being set comes before those its expression reads, and it is listed even when
      // the action has no expression.
      out.push_back(set->variable);
      if (set->expr) append(*set->expr);
    } else if (const auto* conditional = std::get_if<Action::Conditional>(&action.value)) {
      for (const ConditionalBlock& block : conditional->blocks) {
        // A block may have no condition and then adds nothing. Only conditions are read here; the
        // actions inside blocks are left to visit_entries.
        if (block.condition) append(*block.condition);
      }
    }
  });
  return out;
}

}  // namespace sketvane::doc
