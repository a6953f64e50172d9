/*
 * Converts numbers, lengths, export sizes and handle mirror names between values and text. The
 * size and length parsers trim and lowercase their input, split off a unit and hand the rest to
 * parse_decimal_number, so both share one number grammar. The formatters of sizes, lengths and
 * text metrics go through display_number, which rounds to hundredths and falls back on
 * plain_number_text for what an integer cannot show. Nothing keeps state between calls.
 */
#include "doc/values/value_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

namespace {

// Compares with the ASCII range directly, so the result does not depend on the locale and a
// negative char is simply false.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Checks the grammar by hand before converting, because from_chars alone would take "inf" and
// "nan", stop quietly at trailing text and refuse a leading plus.
std::optional<double> parse_decimal_number(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissa_begin = i;
  std::size_t digits = 0;
  while (i < text.size() && is_ascii_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i, ++digits;
  }
  // Empty text, a lone sign and a lone point end here; ".5" and "5." each pass with one digit.
  if (digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // The sign stays out of the converted text because from_chars takes no plus; it is applied once
  // at the end, also to an infinity.
  const std::string_view body = text.substr(mantissa_begin);
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value,
                                   std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the decimal magnitude, the
    // count of significant integer digits (or minus the zeros that follow the
    // point) plus the exponent.
    const std::string_view mantissa = text.substr(mantissa_begin, mantissa_end - mantissa_begin);
    std::size_t k = 0;
    while (k < mantissa.size() && mantissa[k] == '0') ++k;
    // With the zeros skipped, a mantissa of 12.5 gives 2 and 0.001 gives -2. Adding the exponent,
    // 1e999 yields 1 + 999, above zero and so infinity, while 1e-999 yields 1 - 999 and becomes 0.
    long long magnitude = 0;
    while (k < mantissa.size() && is_ascii_digit(mantissa[k])) ++k, ++magnitude;
    if (magnitude == 0 && k < mantissa.size() && mantissa[k] == '.') {
      ++k;
      while (k < mantissa.size() && mantissa[k] == '0') ++k, --magnitude;
    }
    long long exponent = 0;
    // Text after the mantissa can only be an exponent with at least one digit, as the grammar
    // check has passed, so front() has a character to read.
    if (mantissa_end < text.size()) {
      std::string_view exp_text = text.substr(mantissa_end + 1);
      const bool exp_negative = exp_text.front() == '-';
      if (exp_text.front() == '+' || exp_text.front() == '-') exp_text.remove_prefix(1);
      for (char c : exp_text) {
        // Digits stop counting once the exponent reaches a billion, so it stays below ten billion
        // and a long run of digits cannot overflow.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
      }
      if (exp_negative) exponent = -exponent;
    }
    value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

namespace {

// The upper bound is exclusive: 2^63 is one more than the largest 64-bit integer, and casting it
// would be undefined. The lower bound, -2^63, fits exactly.
bool fits_i64(double whole) {
  return whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;
}

std::string non_finite_text(double x) {
  if (std::isnan(x)) return "NaN";
  return x > 0 ? "inf" : "-inf";
}

}  // namespace

std::string plain_number_text(double x) {
  if (!std::isfinite(x)) return non_finite_text(x);
  if (x == 0) return "0";
  // The shortest round-trip digits come in scientific form; lay them out
  // positionally.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars reads a minus but not a plus, so the plus of "e+21" is stepped over first.
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  // The value is 0.d1d2d3... × 10^(exponent + 1).
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  // The point falls before, after or inside the digits. 1e-7 has digits 1 and point -6, giving
  // "0.", six zeros and 1; 1e21 has point 22, giving 1 and 21 zeros; 12.5 has digits 125 and point
  // 2, giving 12 and 5 around the point.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string display_number(double x) {
  if (!std::isfinite(x)) return non_finite_text(x);
  // From 2^52 up every float is whole, so rounding to hundredths changes
  // nothing; skipping it also keeps x × 100 from overflowing.
  double r = x;
  if (std::fabs(x) < 4503599627370496.0) r = std::round(x * 100) / 100;
  // Taking the integer path for whole results also drops the sign of a negative zero: -0.001
  // rounds to -0 and is cast to 0.
  if (std::fabs(r - std::trunc(r)) < 1e-9) {
    const double whole = std::trunc(r);
    // An integer prints its exact digits. For -2^63 that ends in 5808, where the shortest
    // round-trip digits padded with zeros would end in 6000.
    if (fits_i64(whole)) return fmt::format("{}", static_cast<std::int64_t>(whole));
    return plain_number_text(whole);
  }
  return plain_number_text(r);
}

std::string format_line_height(const LineHeight& line_height) {
  // std::visit needs an overload for each alternative, so a new kind of line height does not
  // compile until it has a text here.
  struct Visitor {
    std::string operator()(const LineHeight::Auto&) const { return "Auto"; }
    std::string operator()(const LineHeight::Pixels& p) const { return display_number(p.value); }
    std::string operator()(const LineHeight::Percent& p) const { return display_number(p.value) + "%"; }
  };
  return std::visit(Visitor{}, line_height.value);
}

std::string format_letter_spacing(const LetterSpacing& letter_spacing) {
  struct Visitor {
    std::string operator()(const LetterSpacing::Pixels& p) const { return display_number(p.value); }
    std::string operator()(const LetterSpacing::Percent& p) const { return display_number(p.value) + "%"; }
  };
  return std::visit(Visitor{}, letter_spacing.value);
}

std::string format_export_size(const ExportSize& size) {
  struct Visitor {
    std::string operator()(const ExportByScale& s) const { return display_number(s.value) + "x"; }
    std::string operator()(const ExportByWidth& s) const { return display_number(s.value) + "w"; }
    std::string operator()(const ExportByHeight& s) const { return display_number(s.value) + "h"; }
  };
  return std::visit(Visitor{}, size);
}

std::optional<ExportSize> parse_export_size(std::string_view text) {
  std::string_view rest = trim_space(text);
  while (!rest.empty() && rest.front() == '@') rest.remove_prefix(1);
  // body below is a view into this string, so the string has to live as long as body is used.
  const std::string lowered = ascii_lower(rest);
  std::string_view body(lowered);
  char unit = 0;
  // Takes at most one trailing letter as the unit. "2 x" leaves 2 after the inner trim, while
  // "2px" leaves "2p", which is not a number.
  if (!body.empty() && body.back() >= 'a' && body.back() <= 'z') {
    unit = body.back();
    body.remove_suffix(1);
    body = trim_space(body);
  }
  const auto value = parse_decimal_number(body);
  if (!value) return std::nullopt;
  const double v = *value;
  // The upper limit is inclusive. Text such as 1e999 arrives as infinity and is refused along with
  // zero and negatives.
  const auto within = [v](double largest) { return v > 0 && std::isfinite(v) && v <= largest; };
  switch (unit) {
    // Unit 0 means that no letter was found, so a bare number counts as a scale.
    case 0:
    case 'x':
      if (!within(64)) return std::nullopt;
      return ExportByScale{v};
    case 'w':
      if (!within(16384)) return std::nullopt;
      return ExportByWidth{v};
    case 'h':
      if (!within(16384)) return std::nullopt;
      return ExportByHeight{v};
    default:
      return std::nullopt;
  }
}

namespace {

// "@" and the size ("@2x"). Built by appending: g++ 12 warns falsely
// (-Wrestrict) about prepending to a temporary string.
std::string at_suffix(const ExportSize& size) {
  std::string out = "@";
  out += format_export_size(size);
  return out;
}

}  // namespace

std::string export_suffix(const ExportSetting& setting) {
  // Comes before the format check, so an Svg or Pdf export keeps a suffix of its own.
  if (!setting.suffix.empty()) return setting.suffix;
  const auto* scale = std::get_if<ExportByScale>(&setting.size);
  // A scale within 1e-9 of 1 counts as 1. Written as a negated comparison, the test also gives no
  // suffix for a NaN scale.
  if (scale == nullptr || !(std::fabs(scale->value - 1) > 0.000000001)) return {};
  if (setting.format == ExportFormat::Svg || setting.format == ExportFormat::Pdf) return {};
  return at_suffix(setting.size);
}

ExportSetting next_export_setting(const std::optional<ExportSetting>& last) {
  ExportSetting next;  // PNG at scale 1, default options, no suffix
  if (!last) return next;
  const auto* scale = std::get_if<ExportByScale>(&last->size);
  if (scale == nullptr) return next;
  // Both 2 and 2.5 step to 3. At 64 the minimum holds the scale, so the same size and suffix come
  // back.
  const double s = std::min(std::floor(scale->value) + 1, 64.0);
  next.size = ExportByScale{s};
  next.suffix = at_suffix(next.size);
  return next;
}

std::string format_print_length(double points) {
  const double mm = 25.4 * points / 72;
  const double tenths = mm * 10;
  // Millimetres turned into points and back may be off by a tiny amount, hence the tolerance. 10
  // points are about 35.28 tenths and stay in points.
  if (std::fabs(tenths - std::round(tenths)) <= 0.000001) {
    return display_number(std::round(tenths) / 10) + " mm";
  }
  return display_number(points) + " pt";
}

std::optional<double> parse_length_with_unit(std::string_view text) {
  const std::string lowered = ascii_lower(trim_space(text));
  std::size_t run = 0;
  while (run < lowered.size()) {
    const char c = lowered[run];
    // Gathers what could belong to a number and leaves judging it to the parser. No known unit
    // starts with one of these characters, so taking "e" cuts into none; "2em" yields "2e", which
    // is refused.
    if (!(is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e')) break;
    ++run;
  }
  const std::string_view all(lowered);
  const auto number = parse_decimal_number(trim_space(all.substr(0, run)));
  if (!number) return std::nullopt;
  const std::string_view unit = trim_space(all.substr(run));
  double factor = 0;
  if (unit.empty() || unit == "pt" || unit == "px") {
    factor = 1;
  } else if (unit == "in" || unit == "\"") {
    factor = 72;
  } else if (unit == "mm") {
    factor = 2.834645669291339;  // 72 / 25.4
  } else if (unit == "cm") {
    factor = 28.346456692913385;  // 720 / 25.4, as the stored constant
  } else {
    return std::nullopt;
  }
  const double points = *number * factor;
  // Catches negative zero, which would pass the sign test below and be returned with its sign.
  if (points == 0) return 0.0;
  if (!std::isfinite(points) || points < 0) return std::nullopt;
  return points;
}

std::optional<HandleMirror> parse_handle_mirror(std::string_view text) {
  // The names below are compared in lowercase to match this copy.
  const std::string t = ascii_lower(text);
  if (t == "none") return HandleMirror::None;
  if (t == "angle") return HandleMirror::Angle;
  if (t == "angleandlength") return HandleMirror::AngleAndLength;
  return std::nullopt;
}

}  // namespace sketvane::doc
