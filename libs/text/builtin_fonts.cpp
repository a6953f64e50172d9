/*
 * Pairs a fixed list of family and style names with the byte ranges of the embedded font files,
 * and hands out the result as one shared table. The first call to the accessor builds the table
 * from the names and the external range array, and later calls return a view of the same storage.
 * Names and ranges are joined by position alone, so both lists must keep the same order.
 */
#include "text/builtin_fonts.hpp"

// First and one-past-last byte of each built-in file, from builtin_fonts.S.
extern "C" const std::uint8_t* const sketvane_builtin_font_ranges[];

namespace sketvane::text {
namespace {

struct Row {
  std::string_view family;
  std::string_view style;
};

// A row added, removed or moved here needs the same change in the embedded ranges and, if the
// number changes, in kBuiltinFontCount. Surplus rows do not compile, but missing ones leave empty
// names at the end. The spelling of a style varies by family: "SemiBold" for Inter, "Semibold" for
// Source Sans 3.
constexpr std::array<Row, kBuiltinFontCount> kRows = {{
    {"Inter", "Regular"},
    {"Inter", "Italic"},
    {"Inter", "SemiBold"},
    {"Inter", "Bold"},
    {"Carlito", "Regular"},
    {"Carlito", "Bold"},
    {"Carlito", "Italic"},
    {"Carlito", "Bold Italic"},
    {"Caladea", "Regular"},
    {"Caladea", "Bold"},
    {"Caladea", "Italic"},
    {"Caladea", "Bold Italic"},
    {"Liberation Sans", "Regular"},
    {"Liberation Sans", "Bold"},
    {"Liberation Sans", "Italic"},
    {"Liberation Sans", "Bold Italic"},
    {"Liberation Serif", "Regular"},
    {"Liberation Serif", "Bold"},
    {"Liberation Serif", "Italic"},
    {"Liberation Serif", "Bold Italic"},
    {"Liberation Mono", "Regular"},
    {"Liberation Mono", "Bold"},
    {"Liberation Mono", "Italic"},
    {"Liberation Mono", "Bold Italic"},
    {"Source Sans 3", "Regular"},
    {"Source Sans 3", "Italic"},
    {"Source Sans 3", "Semibold"},
    {"Source Sans 3", "Bold"},
    {"Source Serif 4", "Regular"},
    {"Source Serif 4", "Italic"},
    {"Source Serif 4", "Semibold"},
    {"Source Serif 4", "Bold"},
    {"Montserrat", "Variable"},
    {"Montserrat", "Italic Variable"},
    {"Lato", "Regular"},
    {"Lato", "Bold"},
    {"Lato", "Italic"},
    {"Open Sans", "Variable"},
    {"Open Sans", "Italic Variable"},
    {"Roboto", "Variable"},
    {"Roboto", "Italic Variable"},
    {"Merriweather", "Regular"},
    {"Merriweather", "Bold"},
    {"Merriweather", "Italic"},
    {"Playfair Display", "Variable"},
    {"Playfair Display", "Italic Variable"},
    {"Poppins", "Regular"},
    {"Poppins", "Bold"},
    {"Poppins", "Italic"},
    {"Nunito Sans", "Variable"},
    {"Nunito Sans", "Italic Variable"},
    {"Shippori Mincho", "Regular"},
    {"BIZ UDPGothic", "Regular"},
    {"BIZ UDPGothic", "Bold"},
    {"BIZ UDMincho", "Regular"},
    {"Noto Sans Arabic", "Regular"},
    {"Noto Sans Thai", "Regular"},
}};

std::array<BuiltinFont, kBuiltinFontCount> make_table() {
  std::array<BuiltinFont, kBuiltinFontCount> table;
  for (std::size_t i = 0; i < kBuiltinFontCount; ++i) {
    // Each font takes two neighbouring entries, so row 3, Inter Bold, reads entries 6 and 7; the
    // end is one past the last byte, which makes the difference the size.
    const std::uint8_t* begin = sketvane_builtin_font_ranges[2 * i];
    const std::uint8_t* end = sketvane_builtin_font_ranges[2 * i + 1];
    table[i] = {kRows[i].family, kRows[i].style, {begin, std::size_t(end - begin)}};
  }
  return table;
}

}  // namespace

std::span<const BuiltinFont> builtin_fonts() {
  // Being static, the table outlives the call, so the returned span stays valid; its
  // initialization runs once even when threads race to the first call.
  static const std::array<BuiltinFont, kBuiltinFontCount> table = make_table();
  return table;
}

}  // namespace sketvane::text
