/*
 * Turns text typed into a numeric field, and the movement of drags and arrow keys, into the
 * response the field reports for the frame. Typed text goes through parse_numeric_entry, operators
 * through apply_field_op, and steps through stepped_value, which drops floating-point noise beyond
 * six decimals. Text handed back to a field comes from format_field_number, so the kept text and a
 * stepped buffer are written alike. Edit state lives in the caller's WidgetMemory:
 * begin_field_edit must have stored the kept text before a commit can compare against it.
 */
#include "ui/widgets/field_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sketvane::ui {

namespace {

// What a relative entry makes of the value; none without a value.
std::optional<double> relative_to(std::optional<double> value, ArithOp op, double operand) {
  if (!value) return std::nullopt;
  return apply_field_op(*value, op, operand);
}

}  // namespace

// Rounding to hundredths comes first and the whole-number test second, so 99.999999999 becomes 100
// and prints as an integer. A tiny negative such as -0.001 rounds to negative zero; passing
// through the integer type removes its sign and gives "0".
std::string format_field_number(double value) {
  if (!std::isfinite(value)) return "";
  double rounded = std::round(value * 100.0) / 100.0;
  // So large that the scaling overflowed: such a value has no fraction.
  if (!std::isfinite(rounded)) rounded = value;
  const double whole = std::round(rounded);
  if (std::fabs(rounded - whole) < 1e-9) {
    // 2^63 is exact as a double while the largest int64 is not, so the bounds are compared as
    // doubles. Casting an out-of-range double to an integer is undefined, hence the limits are
    // chosen before the cast; -2^63 itself still fits and is cast.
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
  // Doubles from 2^52 up have no fraction, so a number reaching this point has at most 16 digits
  // before the point and fits the buffer. to_chars ignores the locale, which keeps the decimal
  // separator a point.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  if (ec != std::errc()) return "";
  return std::string(buffer, end);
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

// Removes binary noise: 0.1 + 0.2 is 0.30000000000000004 and comes back as 0.3. For huge values
// the scaling overflows, and v is returned as it came.
double round_to_micro(double v) {
  const double r = std::round(v * 1e6) / 1e6;
  return std::isfinite(r) ? r : v;
}

// The snapping grid is anchored at start, not at multiples of the step: 5.3 with step 1 moves to
// 6.3. With Alt, step 1 and 0.96 accumulated, 0.96 / 0.1 rounds to 10 quanta, so 5 becomes 6.
double scrub_value(double start, double accumulated, double step, bool alt) {
  const double quantum = alt ? step * 0.1 : step;
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones.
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
    // Both amounts must be usable; one bad amount discards the pair, so small and large never come
    // from different sources.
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
  // Must come before parsing. The kept text is rounded: 12.3456 shows as 12.35, and committing
  // that untouched text as a number would change the value.
  if (buffer == kept) return FieldUnchanged{};
  const NumericEntry entry = parse_numeric_entry(buffer, unit == "%");
  if (entry.rejected()) return FieldUnchanged{};
  if (entry.is_set()) return FieldEdit{entry.operand, false, false};
  // Rejected and absolute entries have already returned, so an operator is expected here and is
  // dereferenced unchecked.
  const ArithOp op = *entry.arith();
  if (value) {
    const auto v = relative_to(value, op, entry.operand);
    if (!v) return FieldUnchanged{};
    return FieldEdit{*v, false, false};
  }
  if (op == ArithOp::Divide && entry.operand == 0.0) return FieldUnchanged{};
  return FieldArithmetic{op, entry.operand};
}

// Typing "+5" over the value 10 and stepping by 1 gives base 15, the edit 16 and the text "16".
// The edit keeps six decimals while the text shows two: "0.126" stepped by 1 reports 1.126 and
// displays "1.13".
FieldTextStep step_field_text(std::string_view buffer, std::optional<double> value, std::string_view unit,
                              double delta) {
  const NumericEntry entry = parse_numeric_entry(buffer, unit == "%");
  std::optional<double> base;
  if (entry.is_set()) {
    base = entry.operand;
  } else if (const auto op = entry.arith()) {
    base = relative_to(value, *op, entry.operand);
  }
  if (!base) {
    // Without a base or a value the step is reported as an addition of delta, and the buffer stays
    // as typed.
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
// Stored under a single id rather than a field's child id, so the fields reading one memory share
// the pair. Amounts are stored unchecked; field_steps rejects unusable ones.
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
