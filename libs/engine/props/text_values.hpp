#pragma once

// Readers and namers of the typographic values that the property setter,
// the text property applier and the text commands share: OpenType feature
// settings, variable-font axis settings, line heights and letter spacings
// written loosely, and the style names of weights.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "engine/core/core_types.hpp"
#include "engine/support/command_helpers.hpp"

namespace sketvane::engine::props {

// One feature of `parse_font_features`: unset drops the feature, so the
// font's default applies.
struct FeatureSetting {
  enum class State : std::uint8_t { Off, On, Unset };
  std::string tag;
  State state = State::Unset;
  friend bool operator==(const FeatureSetting&, const FeatureSetting&) = default;
};

// One axis of `parse_font_variations`: no value drops the axis, so the
// face's default applies.
struct AxisSetting {
  std::string tag;
  std::optional<double> value;
  friend bool operator==(const AxisSetting&, const AxisSetting&) = default;
};

// Exactly four bytes, each printable ASCII (space to "~"); never case-folded.
bool is_opentype_tag(std::string_view tag);

// {tag: true | false | null | number}, in key order. Fails (invalid
// parameters of `command_id`) on a value that is not an object, a key that is
// not a tag, or a member that is none of those; the first bad member decides.
[[nodiscard]] std::expected<std::vector<FeatureSetting>, CommandError> parse_font_features(
    std::string_view command_id, const json::Value& value);
// {axis: number | null}, in key order; null is the empty list. Numbers
// beyond ±1,000,000 are refused.
[[nodiscard]] std::expected<std::vector<AxisSetting>, CommandError> parse_font_variations(
    std::string_view command_id, const json::Value& value);

// How a command reads a line height or letter spacing
// (engine/support/command_helpers.hpp).
using engine::parse_letter_spacing;
using engine::parse_line_height;

// The band name of a weight and its italic form (doc/text/text.hpp).
using doc::italic_style_name;
using doc::weight_style_name;

}  // namespace sketvane::engine::props
