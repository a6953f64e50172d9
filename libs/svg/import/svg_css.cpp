/*
 * Turns SVG and CSS text into rules, declarations, numbers, lengths, colours and transforms. A
 * style sheet is stripped of comments and cut into selector and body pairs; selectors go to
 * parse_selector, bodies to parse_declarations, and the resulting rules are appended to the
 * caller's vector. The value parsers rest on read_number, which takes a number off the front of a
 * view and moves the view past it, so callers loop until the view is empty. Malformed values come
 * back as nullopt, while unreadable declarations and selectors are skipped and parsing goes on. No
 * state is kept between calls.
 */
#include "svg/import/svg_css_p.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace sketvane::svg::detail {
namespace {

// Vertical tab is not in the set, unlike in std::isspace, so trim and skip_separators stop at one.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Changes ASCII letters only and ignores the locale; bytes of multi-byte UTF-8 characters pass
// through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// Copies everything outside comments. An unclosed comment swallows the rest of the text.
std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "/*") {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 2;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}


// One table entry, with rgb packed as 0xRRGGBB and no room for alpha.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// Names must stay lower case, because parse_color lowers its input and then compares exactly. The
// "transparent" entry holds only black; parse_color sets its alpha to 0 by name.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080},
    {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500},
    {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb}, {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3}, {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32}, {"transparent", 0x000000},
};

// Returns -1 for a character that is not a hex digit, which parse_color tests before using the
// value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Clamping comes before the cast because converting an out-of-range double to an 8-bit integer is
// undefined. 300 gives 255 and -4 gives 0.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// One channel of an HSL colour, running between p (lowest) and q (highest) as t goes round the
// circle: rising over the first sixth, flat at q up to a half, falling until two thirds, then flat
// at p. The caller's t is off by at most a third of a turn, so a single wrap by 1 is enough.
double hue_to_rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// The arguments of "name(a, b, c[, d])" with "%" flags.
struct FnArg {
  double value;
  bool percent;
};
// Commas, spaces and slashes all count as separators, so "1 2 3 / 50%" and "1,2,3,50%" give the
// same four arguments. A "deg" suffix is dropped. Text that is not a number, or a fifth argument,
// fails the whole list; an empty list succeeds with no arguments.
std::optional<std::vector<FnArg>> function_args(std::string_view s) {
  std::vector<FnArg> out;
  while (true) {
    skip_separators(s);
    if (!s.empty() && s[0] == '/') {
      s.remove_prefix(1);
      continue;
    }
    if (s.empty()) break;
    auto n = read_number(s);
    if (!n) return std::nullopt;
    bool pct = false;
    if (!s.empty() && s[0] == '%') {
      pct = true;
      s.remove_prefix(1);
    } else if (s.starts_with("deg")) {
      s.remove_prefix(3);
    }
    out.push_back({*n, pct});
    if (out.size() > 4) return std::nullopt;
  }
  return out;
}

}  // namespace


// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Declarations are kept in source order, duplicates included. A piece with no colon or an empty
// name is skipped without affecting its neighbours; an empty value is kept.
Declarations parse_declarations(std::string_view text) {
  Declarations out;
  // The views below point into this local string, so it must outlive the loop, and names and
  // values are copied into strings before it goes.
  const std::string clean = strip_comments(text);
  std::string_view rest = clean;
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    std::string_view decl = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    // Only the first colon splits, so later colons stay in the value.
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim(decl.substr(0, colon));
    std::string_view value = trim(decl.substr(colon + 1));
    bool important = false;
    // The last '!' is looked up and the word after it trimmed, so "red ! important" gives "red"
    // with the flag set. A '!' followed by anything else stays part of the value.
    if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos &&
                                                   iequals(trim(value.substr(bang + 1)), "important")) {
      value = trim(value.substr(0, bang));
      important = true;
    }
    if (name.empty()) continue;
    out.push_back({lowered(name), std::string(value), important});
  }
  return out;
}

// Appends to rules and leaves existing entries alone, so several sheets can be read into one
// vector. A block with no closing brace ends the reading, and the rules found before it are kept.
void parse_style_sheet(std::string_view text, std::vector<CssRule>& rules) {
  const std::string clean = strip_comments(text);
  std::string_view rest = clean;
  while (true) {
    const std::size_t open = rest.find('{');
    if (open == std::string_view::npos) return;
    const std::size_t close = rest.find('}', open);
    if (close == std::string_view::npos) return;
    std::string_view selectors = trim(rest.substr(0, open));
    const std::string_view body = rest.substr(open + 1, close - open - 1);
    rest = rest.substr(close + 1);
    if (selectors.starts_with('@')) {
      // At-rules with blocks (@media, @font-face) are not applied; a nested
      // block ends at its own closing brace.
      if (body.find('{') != std::string_view::npos) {
        const std::size_t next = rest.find('}');
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
      }
      continue;
    }
    const Declarations decls = parse_declarations(body);
    // Each selector of a comma list becomes a rule of its own with a copy of the declarations, so
    // each can carry its own specificity. One that cannot be read is skipped alone.
    while (!selectors.empty()) {
      const std::size_t comma = selectors.find(',');
      const std::string_view one = selectors.substr(0, comma);
      selectors = comma == std::string_view::npos ? std::string_view{} : selectors.substr(comma + 1);
      // The order is the rule's index in the whole vector, so it keeps rising across sheets
      // appended to the same vector.
      if (auto sel = parse_selector(one)) rules.push_back({std::move(*sel), decls, rules.size()});
    }
  }
}

void skip_separators(std::string_view& s) {
  while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
}

// On failure s is left untouched. On success it stops at the first character that cannot continue
// the number, so "10-5" reads as 10 then -5, and "1.5.5" as 1.5 then .5.
std::optional<double> read_number(std::string_view& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  // At least one digit is required: ".5" and "5." pass, while "", "-" and "." fail.
  if (i == digits || (i == digits + 1 && s[digits] == '.')) return std::nullopt;
  // The exponent is taken only if a digit follows. In "2em" the 'e' is left in place, so
  // read_length still finds the unit; "2e3" reads as 2000.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  std::string_view num = s.substr(0, i);
  // std::from_chars accepts a leading minus but not a plus.
  if (num.starts_with('+')) num.remove_prefix(1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
  // A number outside the range of double, such as 1e400, is refused rather than turned into
  // infinity.
  if (ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
  s.remove_prefix(i);
  return v;
}

std::optional<double> parse_number(std::string_view s) {
  s = trim(s);
  auto v = read_number(s);
  if (!v || !s.empty()) return std::nullopt;
  return v;
}

// An empty list gives an empty vector, not nullopt, so callers must check the count. Runs of
// commas count as one separator: "1,,2" gives two numbers.
std::optional<std::vector<double>> parse_number_list(std::string_view s) {
  std::vector<double> out;
  skip_separators(s);
  while (!s.empty()) {
    auto v = read_number(s);
    if (!v) return std::nullopt;
    out.push_back(*v);
    skip_separators(s);
  }
  return out;
}

namespace {
// A suffix that is not a known unit stays in s with the unit None. parse_length then fails on the
// leftover text, and parse_length_list fails when it tries to read it as a number.
std::optional<Length> read_length(std::string_view& s) {
  auto v = read_number(s);
  if (!v) return std::nullopt;
  Length len{*v, LengthUnit::None};
  static constexpr std::pair<std::string_view, LengthUnit> kUnits[] = {
      {"px", LengthUnit::Px}, {"em", LengthUnit::Em}, {"ex", LengthUnit::Ex}, {"in", LengthUnit::In},
      {"cm", LengthUnit::Cm}, {"mm", LengthUnit::Mm}, {"pt", LengthUnit::Pt}, {"pc", LengthUnit::Pc},
      {"%", LengthUnit::Percent}};
  // No unit is a prefix of another, so the order of the table does not affect the match.
  for (const auto& [name, unit] : kUnits) {
    if (s.size() >= name.size() && iequals(s.substr(0, name.size()), name)) {
      len.unit = unit;
      s.remove_prefix(name.size());
      break;
    }
  }
  return len;
}
}  // namespace

std::optional<Length> parse_length(std::string_view s) {
  s = trim(s);
  auto len = read_length(s);
  if (!len || !trim(s).empty()) return std::nullopt;
  return len;
}

std::optional<std::vector<Length>> parse_length_list(std::string_view s) {
  std::vector<Length> out;
  skip_separators(s);
  while (!s.empty()) {
    auto len = read_length(s);
    if (!len) return std::nullopt;
    out.push_back(*len);
    skip_separators(s);
  }
  return out;
}

std::optional<CssColor> parse_color(std::string_view s) {
  s = trim(s);
  // An ICC colour follows its sRGB fallback, which is what is drawn.
  if (const std::size_t icc = s.find("icc-color("); icc != std::string_view::npos && icc > 0 &&
                                                    (s[icc - 1] == ' ' || s[icc - 1] == '\t'))
    s = trim(s.substr(0, icc));
  if (s.empty()) return std::nullopt;
  if (s[0] == '#') {
    const std::string_view hex = s.substr(1);
    std::array<int, 8> d{};
    // The length check must precede the loop, as d has room for only eight digits.
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); ++i) {
      d[i] = hex_digit(hex[i]);
      if (d[i] < 0) return std::nullopt;
    }
    CssColor c;
    // Multiplying by 17 doubles a digit: #1af gives 17, 170, 255, the same as #11aaff.
    if (hex.size() <= 4) {
      c.rgb = {static_cast<std::uint8_t>(d[0] * 17), static_cast<std::uint8_t>(d[1] * 17),
               static_cast<std::uint8_t>(d[2] * 17)};
      if (hex.size() == 4) c.alpha = d[3] * 17 / 255.0;
    } else {
      c.rgb = {static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
               static_cast<std::uint8_t>(d[4] * 16 + d[5])};
      if (hex.size() == 8) c.alpha = (d[6] * 16 + d[7]) / 255.0;
    }
    return c;
  }
  const std::size_t paren = s.find('(');
  // The length drops both parentheses: "rgb(1,2,3)" has 10 characters with '(' at 3, leaving 5,
  // "1,2,3". The test on the last character keeps that subtraction from going below zero.
  if (paren != std::string_view::npos && s.back() == ')') {
    const std::string name = lowered(trim(s.substr(0, paren)));
    auto args = function_args(s.substr(paren + 1, s.size() - paren - 2));
    if (!args || args->size() < 3) return std::nullopt;
    const auto& a = *args;
    CssColor c;
    // A fourth argument is taken as alpha whether or not the function name ends in 'a'; "50%" and
    // "0.5" mean the same.
    if (a.size() == 4) c.alpha = std::clamp(a[3].percent ? a[3].value / 100 : a[3].value, 0.0, 1.0);
    if (name == "rgb" || name == "rgba") {
      auto ch = [](const FnArg& x) { return to_byte(x.percent ? x.value * 2.55 : x.value); };
      c.rgb = {ch(a[0]), ch(a[1]), ch(a[2])};
      return c;
    }
    if (name == "hsl" || name == "hsla") {
      // The inner fmod keeps the sign of the hue, so 360 is added and the remainder taken again:
      // -30 becomes 330 and 390 becomes 30, before scaling to 0..1.
      const double h = std::fmod(std::fmod(a[0].value, 360.0) + 360.0, 360.0) / 360.0;
      const double sat = std::clamp(a[1].value / 100, 0.0, 1.0);
      const double l = std::clamp(a[2].value / 100, 0.0, 1.0);
      // For hsl(120, 100%, 50%), q is 1 and p is 0; the channels read the curve at 2/3, 1/3 and 0,
      // which gives 0, 255, 0.
      const double q = l < 0.5 ? l * (1 + sat) : l + sat - l * sat;
      const double p = 2 * l - q;
      c.rgb = {to_byte(hue_to_rgb(p, q, h + 1.0 / 3) * 255), to_byte(hue_to_rgb(p, q, h) * 255),
               to_byte(hue_to_rgb(p, q, h - 1.0 / 3) * 255)};
      return c;
    }
    return std::nullopt;
  }
  const std::string name = lowered(s);
  for (const NamedColor& n : kNamedColors) {
    if (n.name == name) {
      CssColor c;
      c.rgb = {static_cast<std::uint8_t>(n.rgb >> 16), static_cast<std::uint8_t>((n.rgb >> 8) & 0xff),
               static_cast<std::uint8_t>(n.rgb & 0xff)};
      if (name == "transparent") c.alpha = 0;
      return c;
    }
  }
  return std::nullopt;
}

// Multiplies the functions together from left to right. One unknown name or wrong argument count
// rejects the whole list, with no partial result. Empty text returns the default Transform.
std::optional<geom::Transform> parse_transform(std::string_view s) {
  geom::Transform t;
  skip_separators(s);
  while (!s.empty()) {
    const std::size_t open = s.find('(');
    const std::size_t close = s.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    // Names are lowered, so the comparisons below must be in lower case: "skewX" is matched as
    // "skewx".
    const std::string name = lowered(trim(s.substr(0, open)));
    auto args = parse_number_list(s.substr(open + 1, close - open - 1));
    s = s.substr(close + 1);
    skip_separators(s);
    if (!args) return std::nullopt;
    const std::vector<double>& a = *args;
    geom::Transform m;
    if (name == "matrix" && a.size() == 6) {
      m = {a[0], a[1], a[2], a[3], a[4], a[5]};
    } else if (name == "translate" && (a.size() == 1 || a.size() == 2)) {
      m = {1, 0, 0, 1, a[0], a.size() == 2 ? a[1] : 0};
    } else if (name == "scale" && (a.size() == 1 || a.size() == 2)) {
      // A single factor scales both axes alike; for translate, a missing second value is 0
      // instead.
      m = {a[0], 0, 0, a.size() == 2 ? a[1] : a[0], 0, 0};
    } else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
      const double r = a[0] * std::numbers::pi / 180;
      const geom::Transform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      if (a.size() == 3) {
        // Rotation about a point: shift the centre to the origin, rotate, then shift back. The
        // product is not commutative, so the order of the operands matters.
        m = geom::affine_mul(geom::affine_mul(geom::Transform{1, 0, 0, 1, a[1], a[2]}, rot),
                             geom::Transform{1, 0, 0, 1, -a[1], -a[2]});
      } else {
        m = rot;
      }
    } else if (name == "skewx" && a.size() == 1) {
      m = {1, 0, std::tan(a[0] * std::numbers::pi / 180), 1, 0, 0};
    } else if (name == "skewy" && a.size() == 1) {
      m = {1, std::tan(a[0] * std::numbers::pi / 180), 0, 1, 0, 0};
    } else {
      return std::nullopt;
    }
    // The new matrix goes on the right, which keeps the order in which the functions are written;
    // swapping the operands would change "translate(10) scale(2)" into a scaling of the offset
    // too.
    t = geom::affine_mul(t, m);
  }
  return t;
}

}  // namespace sketvane::svg::detail
