#pragma once
// The small CSS reader of the SVG reader: declaration lists, style sheets
// (type, class, id, universal, attribute and structural pseudo-class
// selectors, their compounds and the four combinators, in comma lists),
// numbers, lengths, colours and transform lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/transform.hpp"
#include "svg/import/svg_tree.hpp"

namespace sketvane::svg::detail {

struct Declaration {
  std::string name;  // lower-cased
  std::string value;
  bool important = false;
};
using Declarations = std::vector<Declaration>;

// "a: b; c: d !important" with comments removed and names lower-cased.
Declarations parse_declarations(std::string_view text);

// One condition on an attribute: present (op 0), equal ('='), a word of
// ('~'), equal or followed by a hyphen ('|'), starting with ('^'), ending
// with ('$') or containing ('*') the value.
struct AttributeTest {
  std::string name;
  char op = 0;
  std::string value;
};

enum class PseudoClass : std::uint8_t { FirstChild, LastChild, OnlyChild, Root };

// A compound selector and the combinator that joins it to the compound on
// its left: ' ' descendant, '>' child, '+' next sibling, '~' later sibling
// (0 for the leftmost).
struct CompoundSelector {
  std::string type;  // empty or "*" for any
  std::string id;
  std::vector<std::string> classes;
  std::vector<AttributeTest> attributes;
  std::vector<PseudoClass> pseudo;
  char combinator = 0;
};

struct Selector {
  std::vector<CompoundSelector> compounds;  // left to right
  int specificity() const;
};

// The most compounds one selector may chain; longer ones are dropped.
inline constexpr std::size_t kMaxSelectorCompounds = 32;

// A selector of the supported grammar; none for anything else (a pseudo
// element, an unknown pseudo class, a namespace), which drops its rule as
// CSS drops a rule it cannot read.
std::optional<Selector> parse_selector(std::string_view text);

struct CssRule {
  Selector selector;
  Declarations declarations;
  std::size_t order = 0;
};

// Rules of a sheet; a rule whose selector cannot be read is skipped.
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
