/*
 * Brings loose JSON values into the form a parameter's type calls for and picks defaults where no
 * usable value is given. `normalize_param_value` is the shared core: a command's values must pass
 * it or the call fails, whereas a panel's earlier values that no longer pass are replaced by the
 * default.
 */
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/paint/color.hpp"
#include "engine/plugins/field_checks_p.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;
using Failure = std::unexpected<std::string>;

constexpr std::size_t kTextValueMaxChars = 10000;
constexpr std::size_t kColorMaxBytes = 9;

// A decimal number written as text: sign, digits, fraction, exponent, with
// white space around it. The names of the infinities and NaN are not
// numbers here, and neither is anything that overflows.
std::optional<double> number_from_text(std::string_view text) {
  std::string_view s = base::utf8::trim_white_space(text);
  // `from_chars` takes no leading plus, so one is removed. It stays when another sign follows;
  // otherwise "+-5" would be read as -5.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  // `from_chars` would accept "inf" and "nan", so letters other than the exponent's are refused
  // first.
  for (const char c : s) {
    const bool decimal = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!decimal) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up: "1.5.2" stops after 1.5 and is refused, as is empty text.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> number_of(const json::Value& value) {
  if (value.is_number()) return value.number_as_f64();
  if (value.is_string()) return number_from_text(value.as_string());
  return std::nullopt;
}

double clamped(const Param& param, double v) {
  // With a `min` of 5, a value of 1 becomes 5; out-of-range numbers are moved, not refused.
  if (param.min && v < *param.min) v = *param.min;
  if (param.max && v > *param.max) v = *param.max;
  return v;
}

std::expected<json::Value, std::string> text_value(const Param& param, const json::Value& value) {
  // A number is accepted as text in its JSON spelling, so 12 becomes "12".
  if (value.is_number()) return json::Value(json::to_string(value));
  if (!value.is_string()) return Failure(fmt::format("`{}` must be text", param.name));
  // Counts characters, not bytes, so text outside ASCII gets the same allowance.
  if (plugin_checks::char_count(value.as_string()) > kTextValueMaxChars) {
    return Failure(fmt::format("`{}` is longer than {} characters", param.name, kTextValueMaxChars));
  }
  return value;
}

std::expected<json::Value, std::string> option_value(const Param& param, const json::Value& value) {
  if (value.is_string()) {
    for (const std::string& option : param.options) {
      if (option == value.as_string()) return value;
    }
  }
  return Failure(fmt::format("`{}` must be one of: {}", param.name, fmt::join(param.options, ", ")));
}

std::expected<json::Value, std::string> color_value(const Param& param, const json::Value& value) {
  if (value.is_string() && value.as_string().size() <= kColorMaxBytes) {
    // Writes the parsed colour back, so different spellings end up the same: "#abc" becomes
    // "#AABBCC".
    if (auto color = doc::Color::from_hex(value.as_string())) return json::Value(color->to_hex());
  }
  return Failure(fmt::format("`{}` must be a hex colour like #FF5A5F", param.name));
}

}  // namespace

std::expected<json::Value, std::string> normalize_param_value(const Param& param, const json::Value& value) {
  switch (param.type) {
    case ParamType::Text: return text_value(param, value);
    case ParamType::Number: {
      const std::optional<double> v = number_of(value);
      if (!v || !std::isfinite(*v)) return Failure(fmt::format("`{}` must be a number", param.name));
      return json::Value::f64_or_null(clamped(param, *v));
    }
    case ParamType::Boolean:
      if (value.is_bool()) return value;
      return Failure(fmt::format("`{}` must be true or false", param.name));
    case ParamType::Select:
    case ParamType::List: return option_value(param, value);
    case ParamType::Color: return color_value(param, value);
    case ParamType::Button:
    // Buttons and notes carry no value, so whatever was given turns into null without an error.
    case ParamType::Note: return json::Value();
  }
  return json::Value();
}

json::Value param_default_value(const Param& param) {
  if (param.default_value) {
    // A stored default that doesn't fit the type is passed over, and the type's own default below
    // is used.
    if (auto normal = normalize_param_value(param, *param.default_value)) return std::move(*normal);
  }
  switch (param.type) {
    case ParamType::Text: return json::Value("");
    case ParamType::Number: {
      // Zero unless the bounds exclude it, then the bound nearest to zero: a `min` of 5 gives 5, a
      // `max` of -2 gives -2.
      double v = 0;
      if (param.min && *param.min > 0) {
        v = *param.min;
      } else if (param.max && *param.max < 0) {
        v = *param.max;
      }
      return json::Value::f64_or_null(v);
    }
    case ParamType::Boolean: return json::Value(false);
    case ParamType::Color: return json::Value("#000000");
    case ParamType::Select:
    case ParamType::List: return param.options.empty() ? json::Value() : json::Value(param.options.front());
    case ParamType::Button:
    case ParamType::Note: return json::Value();
  }
  return json::Value();
}

std::expected<json::Value, std::string> command_param_values(const PluginCommand& command, const json::Value& given) {
  if (!given.is_null() && !given.is_object()) return Failure("`params` must be an object");
  // Starts from a copy of what was given, so keys the command doesn't declare are passed on
  // unchecked.
  json::Object values = given.is_object() ? json::Object(given.as_object()) : json::Object();
  for (const Param& param : command.params) {
    const json::Value* value = given.find(param.name);
    // An explicit null counts as not given and gets the default.
    if (value && !value->is_null()) {
      auto normal = normalize_param_value(param, *value);
      if (!normal) return Failure(std::move(normal.error()));
      values.insert(json::Key(param.name), std::move(*normal));
    } else {
      values.insert(json::Key(param.name), param_default_value(param));
    }
  }
  return json::Value(std::move(values));
}

// Values come from the current controls alone, so an earlier entry whose control is gone drops
// out.
json::Value panel_control_values(std::span<const Param> controls, const json::Value& previous) {
  json::Object values;
  for (const Param& control : controls) {
    if (control.type == ParamType::Button || control.type == ParamType::Note) continue;
    // A default in the panel wins over the earlier value, which lets a new panel set its controls.
    if (control.default_value) {
      values.insert(json::Key(control.name), *control.default_value);
      continue;
    }
    const json::Value* before = previous.find(control.name);
    // The empty failure stands for "no earlier value", so that case and a refused value both end
    // at the default. An earlier 7 under a new `max` of 5 is kept as 5.
    std::expected<json::Value, std::string> kept =
        before ? normalize_param_value(control, *before) : Failure(std::string());
    values.insert(json::Key(control.name), kept ? std::move(*kept) : param_default_value(control));
  }
  return json::Value(std::move(values));
}

}  // namespace sketvane::engine
