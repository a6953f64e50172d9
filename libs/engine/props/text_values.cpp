#include "engine/props/text_values.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/values/value_text.hpp"
#include "engine/core/args.hpp"
#include "engine/core/style_args.hpp"
#include "engine/support/command_helpers.hpp"

namespace sketvane::engine::props {
namespace {

constexpr std::string_view kFeaturesHelp = R"(features: {tag: bool}, e.g. {"liga": false})";
constexpr std::string_view kVariationsHelp = R"(variations: {axis: number}, e.g. {"wght": 550, "wdth": 85})";
constexpr double kMaxAxisValue = 1'000'000;

// The number before a trailing run of "%" signs, when the trimmed text ends
// with one; none when it does not, and a failure when the rest is no number.
std::optional<std::optional<double>> percent_of(std::string_view text) {
  std::string_view t = base::utf8::trim_white_space(text);
  if (t.empty() || t.back() != '%') return std::nullopt;
  while (!t.empty() && t.back() == '%') t.remove_suffix(1);
  const auto n = doc::parse_decimal_number(base::utf8::trim_white_space(t));
  if (!n || !std::isfinite(*n)) return std::optional<double>{};
  return n;
}

}  // namespace

bool is_opentype_tag(std::string_view tag) {
  if (tag.size() != 4) return false;
  for (unsigned char c : tag) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

std::expected<std::vector<FeatureSetting>, CommandError> parse_font_features(std::string_view command_id,
                                                                             const json::Value& value) {
  if (!value.is_object()) return std::unexpected(CommandError::invalid_params(command_id, kFeaturesHelp));
  std::vector<FeatureSetting> out;
  for (const auto& m : value.as_object()) {
    if (!is_opentype_tag(m.key))
      return std::unexpected(CommandError::invalid_params_with(
          command_id,
          fmt::format("`{}` is not a 4-character OpenType feature tag", base::quote_input(m.key.view()))));
    FeatureSetting f{.tag = std::string(m.key)};
    if (m.value.is_null()) {
      f.state = FeatureSetting::State::Unset;
    } else if (m.value.is_bool()) {
      f.state = m.value.as_bool() ? FeatureSetting::State::On : FeatureSetting::State::Off;
    } else if (const auto n = value_as_number(m.value)) {
      f.state = *n != 0 ? FeatureSetting::State::On : FeatureSetting::State::Off;
    } else {
      return std::unexpected(CommandError::invalid_params_with(
          command_id, fmt::format("feature `{}` must be true, false or null", m.key)));
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::expected<std::vector<AxisSetting>, CommandError> parse_font_variations(std::string_view command_id,
                                                                            const json::Value& value) {
  if (value.is_null()) return std::vector<AxisSetting>{};
  if (!value.is_object()) return std::unexpected(CommandError::invalid_params(command_id, kVariationsHelp));
  std::vector<AxisSetting> out;
  for (const auto& m : value.as_object()) {
    if (!is_opentype_tag(m.key))
      return std::unexpected(CommandError::invalid_params_with(
          command_id,
          fmt::format("`{}` is not a 4-character OpenType axis tag", base::quote_input(m.key.view()))));
    AxisSetting a{.tag = std::string(m.key), .value = std::nullopt};
    if (!m.value.is_null()) {
      const auto n = value_as_number(m.value);
      if (!n || std::abs(*n) > kMaxAxisValue)
        return std::unexpected(CommandError::invalid_params_with(
            command_id, fmt::format("axis `{}` must be a number or null", m.key)));
      a.value = *n;
    }
    out.push_back(std::move(a));
  }
  return out;
}

std::optional<doc::LineHeight> parse_line_height(const json::Value& value) {
  if (value.is_string()) {
    if (is_auto_keyword(value.as_string())) return doc::LineHeight{doc::LineHeight::Auto{}};
    if (auto p = percent_of(value.as_string())) {
      if (!*p) return std::nullopt;
      return doc::LineHeight{doc::LineHeight::Percent{**p}};
    }
  }
  if (value.is_object()) {
    auto read = line_height_from_value_in_engine(value);
    if (!read) return std::nullopt;
    return *read;
  }
  if (const auto n = value_as_number(value)) return doc::LineHeight{doc::LineHeight::Pixels{*n}};
  return std::nullopt;
}

std::optional<doc::LetterSpacing> parse_letter_spacing(const json::Value& value) {
  if (value.is_string()) {
    if (auto p = percent_of(value.as_string())) {
      if (!*p) return std::nullopt;
      return doc::LetterSpacing{doc::LetterSpacing::Percent{**p}};
    }
  }
  if (value.is_object()) {
    auto read = letter_spacing_from_value_in_engine(value);
    if (!read) return std::nullopt;
    return *read;
  }
  if (const auto n = value_as_number(value)) return doc::LetterSpacing{doc::LetterSpacing::Pixels{*n}};
  return std::nullopt;
}

}  // namespace sketvane::engine::props
