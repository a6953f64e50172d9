#pragma once
// The small CSS reader of the SVG reader: declaration lists, style sheets
// of simple selectors (type, class, id, universal and their compounds, in
// comma lists), numbers, lengths, colours and transform lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/transform.hpp"
#include "svg/import/svg_tree.hpp"

namespace sketvane::svg::detail {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// "a: b; c: d" with comments removed, names lower-cased, "!important" dropped.
Declarations parse_declarations(std::string_view text);

struct SimpleSelector {
  std::string type;  // empty or "*" for any
  std::string id;
  std::vector<std::string> classes;
  int specificity() const;
};

struct CssRule {
  SimpleSelector selector;
  Declarations declarations;
  std::size_t order = 0;
};

// Rules of a sheet; selectors other than simple compounds are skipped.
void parse_style_sheet(std::string_view text, std::vector<CssRule>& rules);

std::string_view trim(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

// A number at the start of s (advancing s), none when there is none.
std::optional<double> read_number(std::string_view& s);
// Whitespace and commas.
void skip_separators(std::string_view& s);
// A whole-text number.
std::optional<double> parse_number(std::string_view s);
// A list of numbers separated by spaces or commas; none when malformed.
std::optional<std::vector<double>> parse_number_list(std::string_view s);

enum class LengthUnit : std::uint8_t { None, Px, Em, Ex, In, Cm, Mm, Pt, Pc, Percent };
struct Length {
  double value = 0;
  LengthUnit unit = LengthUnit::None;
};
std::optional<Length> parse_length(std::string_view s);
std::optional<std::vector<Length>> parse_length_list(std::string_view s);

// A colour with its alpha (0..1); "currentColor" is left to the caller.
struct CssColor {
  SvgColor rgb;
  double alpha = 1;
};
std::optional<CssColor> parse_color(std::string_view s);

// A transform list; none when malformed (the attribute is then ignored).
std::optional<geom::Transform> parse_transform(std::string_view s);

}  // namespace sketvane::svg::detail
