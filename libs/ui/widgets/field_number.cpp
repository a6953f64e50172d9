#include "ui/widgets/field_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sketvane::ui {

namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kSpace);
  return s.substr(first, last - first + 1);
}

void skip_space(std::string_view& s) {
  const auto first = s.find_first_not_of(kSpace);
  s.remove_prefix(first == std::string_view::npos ? s.size() : first);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr std::string_view kDegree = "\xC2\xB0";

// A unit word after a number ("px", "deg", "°", "%" in percent fields),
// which says nothing the field does not know already.
void skip_unit_word(std::string_view& s, bool percent_unit) {
  while (!s.empty()) {
    if (is_letter(s.front())) {
      s.remove_prefix(1);
    } else if (s.starts_with(kDegree)) {
      s.remove_prefix(kDegree.size());
    } else if (percent_unit && s.front() == '%') {
      s.remove_prefix(1);
    } else {
      return;
    }
  }
}

std::optional<double> read_number(std::string_view& s, bool percent_unit) {
  std::size_t n = 0;
  while (n < s.size() && (is_digit(s[n]) || s[n] == '.' || s[n] == ',')) ++n;
  if (n == 0) return std::nullopt;
  std::string run(s.substr(0, n));
  for (char& c : run) {
    if (c == ',') c = '.';
  }
  double value = 0;
  const auto [end, ec] =
      std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
  s.remove_prefix(n);
  skip_unit_word(s, percent_unit);
  return value;
}

std::optional<double> factor(std::string_view& s, int depth, bool percent_unit);

// Operands read by `next` joined by either of two operators, left to
// right.
template <class Next>
std::optional<double> left_to_right(std::string_view& s, char op_a, char op_b, const Next& next) {
  auto value = next(s);
  if (!value) return std::nullopt;
  for (;;) {
    skip_space(s);
    if (s.empty() || (s.front() != op_a && s.front() != op_b)) return value;
    const char op = s.front();
    s.remove_prefix(1);
    const auto rhs = next(s);
    if (!rhs) return std::nullopt;
    switch (op) {
      case '+':
        *value += *rhs;
        break;
      case '-':
        *value -= *rhs;
        break;
      case '*':
        *value *= *rhs;
        break;
      default:
        *value /= *rhs;
        break;
    }
  }
}

std::optional<double> term(std::string_view& s, int depth, bool percent_unit) {
  return left_to_right(s, '*', '/', [&](std::string_view& c) { return factor(c, depth, percent_unit); });
}

std::optional<double> factor(std::string_view& s, int depth, bool percent_unit) {
  if (depth > kMaxFieldExpressionDepth) return std::nullopt;
  skip_space(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '-') {
    s.remove_prefix(1);
    const auto inner = factor(s, depth + 1, percent_unit);
    if (!inner) return std::nullopt;
    return -*inner;
  }
  if (s.front() == '(') {
    s.remove_prefix(1);
    const auto inner = eval_field_expression(s, depth + 1, percent_unit);
    if (!inner) return std::nullopt;
    skip_space(s);
    if (s.empty() || s.front() != ')') return std::nullopt;
    s.remove_prefix(1);
    return inner;
  }
  return read_number(s, percent_unit);
}

std::optional<double> relative_to(std::optional<double> value, const FieldRelative& rel) {
  if (!value) return std::nullopt;
  return apply_field_op(*value, rel.op, rel.operand);
}

}  // namespace

std::string format_field_number(double value) {
  if (!std::isfinite(value)) return "";
  double rounded = std::round(value * 100.0) / 100.0;
  // So large that the scaling overflowed: such a value has no fraction.
  if (!std::isfinite(rounded)) rounded = value;
  const double whole = std::round(rounded);
  if (std::fabs(rounded - whole) < 1e-9) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    std::int64_t n = 0;
    if (std::isnan(whole)) {
      n = 0;
    } else if (whole >= kLimit) {
      n = std::numeric_limits<std::int64_t>::max();
    } else if (whole < -kLimit) {
      n = std::numeric_limits<std::int64_t>::min();
    } else {
      n = static_cast<std::int64_t>(whole);
    }
    return std::to_string(n);
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  if (ec != std::errc()) return "";
  return std::string(buffer, end);
}

std::optional<double> eval_field_expression(std::string_view& cursor, int depth, bool percent_unit) {
  if (depth > kMaxFieldExpressionDepth) return std::nullopt;
  return left_to_right(cursor, '+', '-', [&](std::string_view& c) { return term(c, depth, percent_unit); });
}

std::optional<FieldInput> parse_field_input(std::string_view text, bool percent_unit) {
  std::string_view s = trim(text);
  if (s.empty() || s.size() > kMaxFieldInputBytes) return std::nullopt;
  bool percentage = false;
  if (!percent_unit && s.ends_with('%')) {
    percentage = true;
    s.remove_suffix(1);
  }
  s = trim(s);
  const bool negative_text = s.starts_with('-');
  std::optional<ArithOp> op;
  if (!s.empty() && (s.front() == '+' || s.front() == '*' || s.front() == '/')) {
    op = s.front() == '+' ? ArithOp::Add : s.front() == '*' ? ArithOp::Multiply : ArithOp::Divide;
    s.remove_prefix(1);
  }
  std::string_view cursor = s;
  const auto value = eval_field_expression(cursor, 0, percent_unit);
  skip_space(cursor);
  if (!value || !cursor.empty()) return std::nullopt;
  const double v = *value;
  if (!percentage) {
    if (!op) return FieldAbsolute{v};
    return FieldRelative{*op, v};
  }
  const double p = v / 100.0;
  if (!op) return FieldRelative{ArithOp::Multiply, negative_text ? 1.0 + p : p};
  switch (*op) {
    case ArithOp::Add:
      return FieldRelative{ArithOp::Multiply, 1.0 + p};
    case ArithOp::Multiply:
      return FieldRelative{ArithOp::Multiply, p};
    case ArithOp::Divide:
      return FieldRelative{ArithOp::Divide, p};
  }
  return std::nullopt;
}

std::optional<double> apply_field_op(double value, ArithOp op, double operand) {
  if (!std::isfinite(operand)) return std::nullopt;
  double result = 0;
  switch (op) {
    case ArithOp::Add:
      result = value + operand;
      break;
    case ArithOp::Multiply:
      result = value * operand;
      break;
    case ArithOp::Divide:
      if (operand == 0.0) return std::nullopt;
      result = value / operand;
      break;
  }
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

double round_to_micro(double v) {
  const double r = std::round(v * 1e6) / 1e6;
  return std::isfinite(r) ? r : v;
}

double scrub_value(double start, double accumulated, double step, bool alt) {
  const double quantum = alt ? step * 0.1 : step;
  if (!(quantum > 0.0) || !std::isfinite(quantum)) return start;
  const double v = start + std::round(accumulated / quantum) * quantum;
  if (!std::isfinite(v)) return start;
  return round_to_micro(v);
}

double scrub_rate(bool shift, bool alt) {
  if (shift == alt) return 1.0;
  return shift ? 10.0 : 0.1;
}

FieldSteps field_steps(double step, std::string_view unit, std::optional<std::pair<double, double>> nudge) {
  if (step == 1.0 && unit.empty() && nudge) {
    const auto [small, large] = *nudge;
    if (std::isfinite(small) && small > 0.0 && std::isfinite(large) && large > 0.0) return {small, large};
  }
  return {step, 10.0 * step};
}

double stepped_value(double value, double delta) {
  const double v = value + delta;
  if (!std::isfinite(v)) return value;
  return round_to_micro(v);
}

FieldResponse commit_field_text(std::string_view buffer, std::string_view kept, std::optional<double> value,
                                std::string_view unit) {
  if (buffer == kept) return FieldUnchanged{};
  const auto input = parse_field_input(buffer, unit == "%");
  if (!input) return FieldUnchanged{};
  if (const auto* abs = std::get_if<FieldAbsolute>(&*input)) {
    if (!std::isfinite(abs->value)) return FieldUnchanged{};
    return FieldEdit{abs->value, false, false};
  }
  const auto& rel = std::get<FieldRelative>(*input);
  if (value) {
    const auto v = relative_to(value, rel);
    if (!v) return FieldUnchanged{};
    return FieldEdit{*v, false, false};
  }
  if (!std::isfinite(rel.operand) || (rel.op == ArithOp::Divide && rel.operand == 0.0))
    return FieldUnchanged{};
  return FieldArithmetic{rel.op, rel.operand};
}

FieldTextStep step_field_text(std::string_view buffer, std::optional<double> value, std::string_view unit,
                              double delta) {
  const auto input = parse_field_input(buffer, unit == "%");
  std::optional<double> base;
  if (input) {
    if (const auto* abs = std::get_if<FieldAbsolute>(&*input)) {
      base = abs->value;
    } else {
      base = relative_to(value, std::get<FieldRelative>(*input));
    }
  }
  if (!base || !std::isfinite(*base)) {
    if (!value) return {FieldArithmetic{ArithOp::Add, delta}, std::nullopt};
    return {};
  }
  const double v = stepped_value(*base, delta);
  return {FieldEdit{v, false, false}, format_field_number(v)};
}

void begin_field_edit(WidgetMemory& memory, WidgetId edit_id, std::optional<std::string> initial,
                      WidgetId kept_id, std::optional<double> value, WidgetId field_id, bool typing) {
  memory.store<std::string>(edit_id, initial.value_or(std::string()));
  memory.store<std::string>(kept_id, value ? format_field_number(*value) : std::string());
  memory.store<bool>(child_id(field_id, "selectall"), !typing);
}

void store_field_edit_text(WidgetMemory& memory, WidgetId kept_id, std::string text, WidgetId field_id) {
  memory.store<std::string>(kept_id, std::move(text));
  memory.store<bool>(child_id(field_id, "selectall"), true);
}

bool read_select_all(const WidgetMemory& memory, WidgetId field_id) {
  return memory.get<bool>(child_id(field_id, "selectall")).value_or(false);
}

namespace {
struct FieldNudge {
  double small = 0;
  double large = 0;
};
}  // namespace

void store_field_nudge(WidgetMemory& memory, double small, double large) {
  memory.store<FieldNudge>(widget_id("field_nudge"), FieldNudge{small, large});
}

std::optional<std::pair<double, double>> read_field_nudge(const WidgetMemory& memory) {
  const auto nudge = memory.get<FieldNudge>(widget_id("field_nudge"));
  if (!nudge) return std::nullopt;
  return std::pair{nudge->small, nudge->large};
}

}  // namespace sketvane::ui
