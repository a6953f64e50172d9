/*
 * Turns typed line heights and letter spacings into JSON values: percentages become strings such
 * as "150%", pixels become numbers. A unit typed at the end is looked at first, and the field's
 * own unit decides how a bare number is read. `applied` works a relative entry out against the
 * current value, while `plain_or_added` takes the operand alone where there is no current value in
 * that unit. An empty optional means the entry is refused.
 */
#include "ui/typography/entry_values.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "ui/typography/ascii_case.hpp"
#include "ui/typography/numeric_entry.hpp"
#include "base/numbers.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The entry without its last `n` bytes, read as a number; the caller has
// dealt with the unit.
NumericEntry parse_before(std::string_view text, std::size_t n) {
  // Trims a second time, so "120 %" without its sign reads as "120". `n` must not exceed the
  // text's length, or the subtraction wraps round; callers check the suffix first.
  return parse_numeric_entry(base::utf8::trim_white_space(text.substr(0, text.size() - n)), true);
}

// The current value changed by a relative entry, or the entry's number;
// none for a division by 0 or a result that is not finite.
std::optional<double> applied(const NumericEntry& entry, double current) {
  double v = 0;
  switch (entry.op) {
    case NumericOp::Rejected:
      return std::nullopt;
    case NumericOp::Set:
      v = entry.operand;
      break;
    case NumericOp::Add:
      v = current + entry.operand;
      break;
    case NumericOp::Multiply:
      v = current * entry.operand;
      break;
    case NumericOp::Divide:
      if (entry.operand == 0.0) return std::nullopt;
      v = current / entry.operand;
      break;
  }
  // Catches overflow, such as a huge current value multiplied by 10, before it can reach the JSON
  // value.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// A plain number or "+N": N; anything else none.
std::optional<double> plain_or_added(const NumericEntry& entry) {
  // "+6px" therefore gives 6 and "*2px" is refused, since a factor needs a value to work on.
  if (entry.op != NumericOp::Set && entry.op != NumericOp::Add) return std::nullopt;
  if (!std::isfinite(entry.operand)) return std::nullopt;
  return entry.operand;
}

double round_hundredths(double x) { return base::round_to_hundredths(x); }

}  // namespace

std::string hundredths_text(double x) {
  const double n = round_hundredths(x);
  if (!std::isfinite(n)) return "";
  // Whole numbers go through an integer, which also drops the sign of a negative zero: -0.001
  // rounds to -0 and is written "0".
  if (std::fabs(n - std::trunc(n)) < 1e-9) {
    // As a double this literal is 2^63, one more than the largest int64. Converting a value that
    // big would be undefined behaviour, so both ends are handled before the cast.
    constexpr double kLimit = 9223372036854775807.0;
    if (n >= kLimit) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (n <= -kLimit) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(std::trunc(n)));
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  if (ec != std::errc()) return "";
  return std::string(buffer, end);
}

json::Value percent_text_value(double x) { return json::Value(hundredths_text(std::max(x, 0.0)) + "%"); }

std::optional<json::Value> parse_line_height_entry(std::string_view text, LineHeightUnit unit, double current) {
  const std::string_view t = base::utf8::trim_white_space(text);
  // Clearing the field is a valid entry here and means auto; letter spacing has no such case.
  if (t.empty() || ascii_iequals(t, "auto")) return json::Value("auto");
  const auto pixels = [](const NumericEntry& entry) -> std::optional<json::Value> {
    const auto n = plain_or_added(entry);
    if (!n) return std::nullopt;
    return json::Value::f64_or_null(std::max(*n, 0.0));
  };
  if (t.ends_with('%')) {
    const NumericEntry entry = parse_before(t, 1);
    std::optional<double> v;
    // A plain percentage replaces the value whatever the field's unit. Relative ones use the
    // current value only if that is a percentage: "/2%" over 150% gives 75%, but "*2%" in a pixel
    // field leaves `v` empty and is refused.
    if (entry.op == NumericOp::Set) {
      v = entry.operand;
    } else if (unit == LineHeightUnit::Percent) {
      v = applied(entry, current);
    } else if (entry.op == NumericOp::Add) {
      v = entry.operand;
    }
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return percent_text_value(*v);
  }
  if (t.ends_with("px")) return pixels(parse_before(t, 2));
  const NumericEntry entry = parse_numeric_entry(t, true);
  switch (unit) {
    // Neither state has one number to work from, so "+10" means 10 and "*2" is refused.
    case LineHeightUnit::Auto:
    case LineHeightUnit::Mixed:
      return pixels(entry);
    case LineHeightUnit::Pixels: {
      const auto v = applied(entry, current);
      if (!v) return std::nullopt;
      return json::Value::f64_or_null(std::max(*v, 0.0));
    }
    case LineHeightUnit::Percent: {
      const auto v = applied(entry, current);
      if (!v) return std::nullopt;
      return percent_text_value(*v);
    }
  }
  return std::nullopt;
}

std::optional<json::Value> parse_letter_spacing_entry(std::string_view text, LetterSpacingUnit unit,
                                                      double current) {
  const std::string_view t = base::utf8::trim_white_space(text);
  const auto percent = [](const NumericEntry& entry) -> std::optional<json::Value> {
    const auto n = plain_or_added(entry);
    if (!n) return std::nullopt;
    return json::Value(hundredths_text(*n) + "%");
  };
  // A typed "%" sets the value even in a percentage field: over 2%, "+1%" gives 1%, while a bare
  // "+1" gives 3%.
  if (!t.empty() && t.ends_with('%')) return percent(parse_before(t, 1));
  if (t.size() >= 2 && t.ends_with("px")) {
    const auto n = plain_or_added(parse_before(t, 2));
    if (!n) return std::nullopt;
    // Pixels keep their sign and all their decimals; only percentages pass through
    // `hundredths_text`.
    return json::Value::f64_or_null(*n);
  }
  const NumericEntry entry = parse_numeric_entry(t, true);
  switch (unit) {
    case LetterSpacingUnit::Pixels: {
      const auto v = applied(entry, current);
      if (!v) return std::nullopt;
      return json::Value::f64_or_null(*v);
    }
    case LetterSpacingUnit::Percent: {
      const auto v = applied(entry, current);
      if (!v) return std::nullopt;
      return json::Value(hundredths_text(*v) + "%");
    }
    case LetterSpacingUnit::Mixed:
      return percent(entry);
  }
  return std::nullopt;
}

}  // namespace sketvane::ui
