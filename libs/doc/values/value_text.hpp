#pragma once

// How numbers, lengths and a few small values look as text for people, and
// how the text people type is read back. Pure functions; a parser that cannot
// read its input returns none.

#include <optional>
#include <string>
#include <string_view>

#include "doc/values/component_records.hpp"
#include "doc/text/text.hpp"
#include "doc/vector/vector_network.hpp"

namespace sketvane::doc {

// A number for people: rounded to two decimals (halves away from zero), no
// fraction when whole, otherwise the shortest text that reads back as the
// rounded value. A value that is not finite shows "inf", "-inf" or "NaN".
// Whole values beyond the 64-bit integer range are written out in full
// (1e20 shows 100000000000000000000), never clamped to the integer limit.
std::string display_number(double x);

// The shortest decimal text that reads back as the same 64-bit float, in
// plain positional notation (never an exponent): 2, 0.5, -3.25, 0.0000001,
// and 1e21 as a 1 followed by 21 zeros. Negative zero is written 0. A value
// that is not finite gives "inf", "-inf" or "NaN".
std::string plain_number_text(double x);

// Reads a decimal float as people and files write it: an optional sign,
// digits with an optional fraction (at least one digit in all) and an optional
// exponent; the whole text must be used. A magnitude too large for a 64-bit
// float gives an infinity, one too small gives zero.
std::optional<double> parse_decimal_number(std::string_view text);

// "Auto", the display number of pixels, or the display number and "%".
std::string format_line_height(const LineHeight& line_height);

// The display number of pixels, or the display number and "%".
std::string format_letter_spacing(const LetterSpacing& letter_spacing);

// An export size as people write it: the display number and "x", "w" or "h"
// for a scale, a width or a height (2x, 1.5x, 512w, 1024h).
std::string format_export_size(const ExportSize& size);

// Reads "2x", "@2x", "2", " 2 X ", "512w", "1024h": a scale up to 64, a width or
// height up to 16384, always above 0. None for anything else, and for a
// value so small that its display number is 0 (below 0.005), since
// `format_export_size` could not show it.
std::optional<ExportSize> parse_export_size(std::string_view text);

// The file-name suffix of an export: its own suffix when set; otherwise
// "@<scale>" for a raster export at a scale other than 1; otherwise empty.
std::string export_suffix(const ExportSetting& setting);

// The export that adding one appends after `last`: the next whole scale (at
// most 64) with its "@" suffix after a scale, else scale 1 without suffix;
// PNG with the default options.
ExportSetting next_export_setting(const std::optional<ExportSetting>& last);

// A print length: "<mm> mm" when the length is a whole number of tenths of a
// millimetre (so a length typed in millimetres shows in millimetres again),
// otherwise "<points> pt".
std::string format_print_length(double points);

// A typed length with an optional unit (pt, px, in, ", mm, cm), in points.
// None when the text is not a number, the unit is unknown or the result is
// negative or not finite.
std::optional<double> parse_length_with_unit(std::string_view text);

// "none", "angle" or "angleAndLength" in any ASCII letter case; anything
// else, surrounding spaces included, gives none.
std::optional<HandleMirror> parse_handle_mirror(std::string_view text);

}  // namespace sketvane::doc
