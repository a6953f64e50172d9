#pragma once

// What a typed line height or letter spacing becomes: the value handed to
// the text-property setter, or nothing when the entry is refused. Both read
// their numbers through `parse_numeric_entry`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace sketvane::ui {

// A line height as the panel sees it; Mixed when the targets differ.
enum class LineHeightUnit : std::int8_t { Mixed = -1, Auto = 0, Pixels = 1, Percent = 2 };
// A letter spacing as the panel sees it (its own code for no common value).
enum class LetterSpacingUnit : std::uint8_t { Pixels = 0, Percent = 1, Mixed = 2 };

// The string "N%": max(x, 0) rounded half away from zero to hundredths,
// whole numbers without decimals, others in their shortest form (150%,
// 33.33%, 0%).
base::json::Value percent_text_value(double x);

// x rounded half away from zero to hundredths, written as an integer when
// whole (saturating) and in the shortest decimal form otherwise.
std::string hundredths_text(double x);

// "", "auto" (any case) give "auto"; "N%" a percentage text; "Npx" and a
// bare number in an auto or mixed field a number of pixels, at least 0;
// "+N", "*N", "/N" work on the current value of the same unit.
std::optional<base::json::Value> parse_line_height_entry(std::string_view text, LineHeightUnit unit,
                                                         double current);
// Like line height, but letter spacing may be negative and is never
// clamped; a number in a mixed field is a percentage.
std::optional<base::json::Value> parse_letter_spacing_entry(std::string_view text, LetterSpacingUnit unit,
                                                            double current);

}  // namespace sketvane::ui
