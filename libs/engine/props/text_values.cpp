/*
 * Turns JSON objects keyed by four-byte tags into ordered lists of feature and axis settings. Both
 * parsers take the same path: check the shape of the value, check the key with `is_opentype_tag`,
 * then read the member, so a bad key is reported before a bad value under that key. An error
 * returns at once and the entries read so far are discarded, so a caller gets the full list or
 * none of it. No state is kept between calls.
 */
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
// Inclusive on both sides, as the check uses `>`: -1000000 passes, 2000000 does not.
constexpr double kMaxAxisValue = 1'000'000;

}  // namespace

bool is_opentype_tag(std::string_view tag) {
  // Counts bytes, not characters: "lié" has three characters but four bytes, so it passes here and
  // is refused by the range check on its first byte above 0x7E.
  if (tag.size() != 4) return false;
  for (unsigned char c : tag) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

std::expected<std::vector<FeatureSetting>, CommandError> parse_font_features(std::string_view command_id,
                                                                             const json::Value& value) {
  // Null is refused here like any other non-object, whereas `parse_font_variations` accepts it.
  if (!value.is_object()) return std::unexpected(CommandError::invalid_params(command_id, kFeaturesHelp));
  std::vector<FeatureSetting> out;
  for (const auto& m : value.as_object()) {
    if (!is_opentype_tag(m.key))
      return std::unexpected(CommandError::invalid_params_with(
          command_id,
          fmt::format("`{}` is not a 4-character OpenType feature tag", base::quote_input(m.key.view()))));
    // The tag is copied into the setting, so the list does not depend on the JSON value staying
    // alive.
    FeatureSetting f{.tag = std::string(m.key)};
    if (m.value.is_null()) {
      f.state = FeatureSetting::State::Unset;
    } else if (m.value.is_bool()) {
      f.state = m.value.as_bool() ? FeatureSetting::State::On : FeatureSetting::State::Off;
    } else if (const auto n = value_as_number(m.value)) {
      // Numeric texts count as numbers, so "0" gives Off. Just zero or non-zero matters: 1, 2 and
      // 0.5 all give On, and the number itself is not kept.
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
  // The caller can't tell null from `{}`: both succeed with an empty list.
  if (value.is_null()) return std::vector<AxisSetting>{};
  if (!value.is_object()) return std::unexpected(CommandError::invalid_params(command_id, kVariationsHelp));
  std::vector<AxisSetting> out;
  for (const auto& m : value.as_object()) {
    if (!is_opentype_tag(m.key))
      return std::unexpected(CommandError::invalid_params_with(
          command_id,
          fmt::format("`{}` is not a 4-character OpenType axis tag", base::quote_input(m.key.view()))));
    AxisSetting a{.tag = std::string(m.key), .value = std::nullopt};
    // A null member still adds an entry, with no value, which keeps "drop this axis" distinct from
    // setting it to 0.
    if (!m.value.is_null()) {
      const auto n = value_as_number(m.value);
      // `!n` has to come first, since `*n` may be read only when there is a number. A number out
      // of range gets the same message as a non-number.
      if (!n || std::abs(*n) > kMaxAxisValue)
        return std::unexpected(CommandError::invalid_params_with(
            command_id, fmt::format("axis `{}` must be a number or null", m.key)));
      a.value = *n;
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace sketvane::engine::props
