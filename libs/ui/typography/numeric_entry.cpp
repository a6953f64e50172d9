/*
 * Reads typed text by recursive descent: sums are split into terms, terms into factors, and a
 * factor is a number, a sign or a parenthesis. All the steps consume one shared Reader from the
 * front, and an empty optional passed up from a step means the whole entry is rejected.
 * parse_numeric_entry first strips what belongs to the entry as a whole, the trailing percent sign
 * and the leading operator, and then demands that the expression uses up the rest.
 */
#include "ui/typography/numeric_entry.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "base/utf8.hpp"

namespace sketvane::ui {

namespace {

namespace utf8 = base::utf8;

// The text being read: what is left of it, consumed from the front.
struct Reader {
  std::string_view rest;
  bool unit_is_percent = false;

  void skip_space() {
    while (!rest.empty()) {
      const auto d = utf8::decode(rest, 0);
      if (!d.valid || !utf8::is_white_space(d.code_point)) return;
      rest.remove_prefix(d.length);
    }
  }
  // The next character after white space is `c`; consumes it when so.
  bool take(char c) {
    skip_space();
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr std::string_view kDegree = "\xC2\xB0";

// A unit word after a number ("px", "deg", "°", "%" in percent fields),
// which says nothing the field does not know already.
void skip_unit_word(Reader& r) {
  // White space is not skipped here, so a unit must touch its number: "12px" passes, but "12 px"
  // leaves "px" over and the entry is rejected.
  while (!r.rest.empty()) {
    if (is_letter(r.rest.front())) {
      r.rest.remove_prefix(1);
    } else if (r.rest.starts_with(kDegree)) {
      r.rest.remove_prefix(kDegree.size());
    } else if (r.unit_is_percent && r.rest.front() == '%') {
      r.rest.remove_prefix(1);
    } else {
      return;
    }
  }
}

std::optional<double> read_number(Reader& r) {
  std::size_t n = 0;
  while (n < r.rest.size() && (is_digit(r.rest[n]) || r.rest[n] == '.' || r.rest[n] == ',')) ++n;
  if (n == 0) return std::nullopt;
  std::string run(r.rest.substr(0, n));
  // from_chars takes only a point as the decimal sign, so commas are replaced in a copy of the
  // run.
  for (char& c : run) {
    if (c == ',') c = '.';
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  // The whole run must be one number: "1.2.3" stops after "1.2" and fails.
  if (ec != std::errc() || end != run.data() + run.size() || !std::isfinite(value)) return std::nullopt;
  r.rest.remove_prefix(n);
  skip_unit_word(r);
  return value;
}

std::optional<double> expression(Reader& r, int depth);

std::optional<double> factor(Reader& r, int depth) {
  // Only signs and parentheses raise the depth, since term and expression pass it on unchanged.
  // This bounds the recursion, while a long flat sum is limited by the byte count alone.
  if (depth > kMaxNumericEntryDepth) return std::nullopt;
  if (r.take('-')) {
    const auto inner = factor(r, depth + 1);
    if (!inner) return std::nullopt;
    return -*inner;
  }
  if (r.take('(')) {
    const auto inner = expression(r, depth + 1);
    if (!inner || !r.take(')')) return std::nullopt;
    return inner;
  }
  r.skip_space();
  return read_number(r);
}

std::optional<double> term(Reader& r, int depth) {
  auto value = factor(r, depth);
  while (value) {
    const bool times = r.take('*');
    if (!times && !r.take('/')) break;
    const auto rhs = factor(r, depth);
    // Comparing with 0.0 also catches -0. Folding into `value` at once groups from the left:
    // 100/4/5 is 25/5 = 5.
    if (!rhs || (!times && *rhs == 0.0)) return std::nullopt;
    *value = times ? *value * *rhs : *value / *rhs;
  }
  return value;
}

std::optional<double> expression(Reader& r, int depth) {
  auto value = term(r, depth);
  while (value) {
    const bool plus = r.take('+');
    if (!plus && !r.take('-')) break;
    const auto rhs = term(r, depth);
    if (!rhs) return std::nullopt;
    *value = plus ? *value + *rhs : *value - *rhs;
  }
  // This runs for each parenthesis too, so an overflow inside one is caught before a division
  // could turn it into a finite 0.
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ArithOp> NumericEntry::arith() const {
  switch (op) {
    case NumericOp::Add:
      return ArithOp::Add;
    case NumericOp::Multiply:
      return ArithOp::Multiply;
    case NumericOp::Divide:
      return ArithOp::Divide;
    case NumericOp::Set:
    case NumericOp::Rejected:
      break;
  }
  return std::nullopt;
}

NumericEntry parse_numeric_entry(std::string_view text, bool unit_is_percent) {
  std::string_view s = utf8::trim_white_space(text);
  if (s.empty() || s.size() > kMaxNumericEntryBytes) return {};
  bool percentage = false;
  if (!unit_is_percent && s.ends_with('%')) {
    percentage = true;
    s = utf8::trim_white_space(s.substr(0, s.size() - 1));
  }
  const bool negative_text = s.starts_with('-');
  char lead = 0;
  // A leading minus stays in the text as a sign, so only the other three operators are taken off.
  if (!s.empty() && (s.front() == '+' || s.front() == '*' || s.front() == '/')) {
    lead = s.front();
    s.remove_prefix(1);
  }
  Reader reader{s, unit_is_percent};
  const auto value = expression(reader, 0);
  reader.skip_space();
  if (!value || !reader.rest.empty()) return {};
  const double x = *value;
  if (!percentage) {
    switch (lead) {
      case '+':
        return {NumericOp::Add, x};
      case '*':
        return {NumericOp::Multiply, x};
      case '/':
        return {NumericOp::Divide, x};
      default:
        return {NumericOp::Set, x};
    }
  }
  const double p = x / 100.0;
  switch (lead) {
    case '+':
      return {NumericOp::Multiply, 1.0 + p};
    case '*':
      return {NumericOp::Multiply, p};
    case '/':
      return {NumericOp::Divide, p};
    default:
      // The sign is already in `p`: "-10%" gives p = -0.1 and the factor 0.9, a decrease, while a
      // plain "50%" gives 0.5.
      return {NumericOp::Multiply, negative_text ? 1.0 + p : p};
  }
}

}  // namespace sketvane::ui
