/*
 * Reads colours from text, turns hue-based colours into RGB and writes colours as hex, CSS or a
 * packed integer. Color::parse trims and lowers the text once, then chooses by prefix between hex,
 * the rgb reader and the hsl reader, and falls back to the name table and then to hex without '#'.
 * The hsl and hsv conversions share one sector step. Components stay floats until output, where
 * channel_byte turns red, green and blue into bytes.
 */
#include "doc/paint/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

float clamp_unit(float value) {
  // This test has to come before the clamp, which would turn infinity into 1 and let a NaN
  // through.
  if (!std::isfinite(value)) return 0;
  return std::clamp(value, 0.0f, 1.0f);
}

std::uint8_t channel_byte(float component) {
  // A NaN would pass through the clamp and reach the integer cast, which is undefined for it.
  if (!std::isfinite(component)) return 0;
  const float c = std::clamp(component, 0.0f, 1.0f);
  // std::round rounds halves away from zero; 0.5 * 255 = 127.5 gives 128.
  return static_cast<std::uint8_t>(std::round(static_cast<double>(c) * 255.0));
}

Color Color::clamped(float r, float g, float b, float a) {
  return Color{clamp_unit(r), clamp_unit(g), clamp_unit(b), clamp_unit(a)};
}

namespace {

// Gives -1 for a character that is no hexadecimal digit; from_hex tests for that before it
// combines digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

float byte_component(int byte) { return static_cast<float>(byte) / 255.0f; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when the whole (lowered) text is a decimal floating-point number: an
// optional sign, digits with an optional fraction (or a fraction alone), an
// optional exponent; or the words for infinity and not-a-number.
bool is_decimal_number(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s == "inf" || s == "infinity" || s == "nan") return true;
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // A digit is needed on at least one side of the point: "5." and ".5" pass, "." and an empty text
  // do not.
  if (digits == 0) return false;
  if (i < s.size() && s[i] == 'e') {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over makes the text no number: "12px" stops at index 2 of 4.
  return i == s.size();
}

// Reads a whole piece as a number (see is_decimal_number); none otherwise.
std::optional<float> read_number(std::string_view piece) {
  // The check comes first because strtof alone would accept the leading number of "12px" and also
  // hexadecimal floats.
  if (!is_decimal_number(piece)) return std::nullopt;
  // strtof needs a terminating zero, which a view into a longer text does not have at its end.
  const std::string owned(piece);
  return std::strtof(owned.c_str(), nullptr);
}

// The pieces are views into args, so the caller must keep that string alive and unchanged while it
// uses them. Slashes count as commas and empty pieces are dropped: "255 0 0 / 50%" gives "255",
// "0", "0" and "50%".
std::vector<std::string_view> component_pieces(std::string& args) {
  std::replace(args.begin(), args.end(), '/', ',');
  std::vector<std::string_view> pieces;
  std::string_view rest = args;
  while (true) {
    const auto cut = rest.find_first_of(", ");
    std::string_view piece = trim_space(rest.substr(0, cut));
    if (!piece.empty()) pieces.push_back(piece);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return pieces;
}

// The argument text of "name(...)" when the text starts with one of the
// prefixes, is longer than the prefix and ends with ')'.
std::optional<std::string> call_arguments(std::string_view text, std::string_view long_prefix,
                                          std::string_view short_prefix) {
  std::string_view args;
  if (text.starts_with(long_prefix)) {
    args = text.substr(long_prefix.size());
  } else if (text.starts_with(short_prefix) && text.size() > short_prefix.size()) {
    args = text.substr(short_prefix.size());
  } else {
    return std::nullopt;
  }
  if (args.empty() || args.back() != ')') return std::nullopt;
  args.remove_suffix(1);
  return std::string(args);
}

// An alpha piece: a trailing '%' divides by 100; unreadable gives 1.
float read_alpha(std::string_view piece) {
  float divisor = 1;
  if (piece.ends_with('%')) {
    piece.remove_suffix(1);
    divisor = 100;
  }
  const auto value = read_number(piece);
  if (!value) return 1;
  return *value / divisor;
}

// A percentage is divided by 100 and a plain number by 255, so "50%" gives 0.5 and "51" gives 0.2.
// Three channels are required, a fourth piece is the alpha and further pieces are ignored. An
// unreadable channel refuses the colour, while an unreadable alpha only becomes 1.
std::optional<Color> parse_rgb(std::string args) {
  const auto pieces = component_pieces(args);
  const std::size_t n = pieces.size();
  if (n == 0) return std::nullopt;
  const float alpha = n >= 4 ? read_alpha(pieces[3]) : 1.0f;
  const auto channel = [&](std::string_view piece) -> std::optional<float> {
    if (piece.ends_with('%')) {
      piece.remove_suffix(1);
      const auto v = read_number(trim_space(piece));
      if (!v) return std::nullopt;
      return *v / 100.0f;
    }
    const auto v = read_number(piece);
    if (!v) return std::nullopt;
    return *v / 255.0f;
  };
  const auto r = channel(pieces[0]);
  if (!r || n < 2) return std::nullopt;
  const auto g = channel(pieces[1]);
  if (!g || n == 2) return std::nullopt;
  const auto b = channel(pieces[2]);
  if (!b) return std::nullopt;
  return Color::clamped(*r, *g, *b, alpha);
}

// Repeated suffixes go too, so "50%%" leaves "50". The suffix must not be empty: every text ends
// with an empty one, and the loop would not finish.
std::string_view strip_all_suffixes(std::string_view piece, std::string_view suffix) {
  while (piece.ends_with(suffix)) piece.remove_suffix(suffix.size());
  return piece;
}

// Saturation and lightness are percentages with or without the sign, so "50" and "50%" both mean
// 0.5, unlike the channels in parse_rgb.
std::optional<Color> parse_hsl(std::string args) {
  const auto pieces = component_pieces(args);
  const std::size_t n = pieces.size();
  if (n == 0) return std::nullopt;
  const auto hue = read_number(strip_all_suffixes(pieces[0], "deg"));
  if (n == 1 || !hue) return std::nullopt;
  const auto saturation = read_number(strip_all_suffixes(pieces[1], "%"));
  if (!saturation || n == 2) return std::nullopt;
  const auto lightness = read_number(strip_all_suffixes(pieces[2], "%"));
  if (!lightness) return std::nullopt;
  const float alpha = n == 3 ? 1.0f : read_alpha(pieces[3]);
  Color c = hsl_to_rgb(*hue, *saturation / 100.0f, *lightness / 100.0f);
  // hsl_to_rgb returns alpha 1, so the alpha that was read is put in afterwards.
  c.a = clamp_unit(alpha);
  return c;
}

struct NamedColor {
  std::string_view name;
  Color color;
};

// The same float division as in byte_component, so a name equals its hex spelling exactly: "gray"
// and "#808080" compare equal.
constexpr float k128 = 128.0f / 255.0f;
constexpr float k165 = 165.0f / 255.0f;

constexpr std::array<NamedColor, 12> named_colors{{
    {"red", {1, 0, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"gray", {k128, k128, k128, 1}},
    {"grey", {k128, k128, k128, 1}},
    {"black", {0, 0, 0, 1}},
    {"white", {1, 1, 1, 1}},
    {"green", {0, k128, 0, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"orange", {1, k165, 0, 1}},
    {"purple", {k128, 0, k128, 1}},
    {"transparent", {0, 0, 0, 0}},
}};

}  // namespace

std::optional<Color> Color::parse(std::string_view text) {
  // The views below point into this string, so it must live until the result is built. Lowering it
  // lets prefixes, names and exponents be matched in one case.
  const std::string lowered = ascii_lower(trim_space(text));
  const std::string_view s = lowered;
  if (s.starts_with('#')) return from_hex(s);
  if (auto args = call_arguments(s, "rgba(", "rgb(")) return parse_rgb(std::move(*args));
  if (auto args = call_arguments(s, "hsla(", "hsl(")) return parse_hsl(std::move(*args));
  for (const auto& named : named_colors) {
    if (named.name == s) return named.color;
  }
  // Digits without '#' end up here: "fff" matches no name and reads as white.
  return from_hex(s);
}

std::optional<Color> Color::from_hex(std::string_view text) {
  std::string_view s = trim_space(text);
  while (s.starts_with('#')) s.remove_prefix(1);
  std::array<int, 8> d{};
  // This must precede the loop, which uses the text's index to write into the eight slots of d.
  if (s.size() > d.size()) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    d[i] = hex_digit(s[i]);
    if (d[i] < 0) return std::nullopt;
  }
  const auto pair = [&](std::size_t i) { return d[i] * 16 + d[i + 1]; };
  // Multiplying by 17 doubles a digit: 8 * 17 = 136, which is 0x88. A pair such as "80" gives 8 *
  // 16 + 0 = 128. Alpha stays 255 unless 4 or 8 digits supply it; an empty text, 5 or 7 digits
  // give none.
  int r = 0, g = 0, b = 0, a = 255;
  switch (s.size()) {
    case 1: r = g = b = d[0] * 17; break;
    case 2: r = g = b = pair(0); break;
    case 3: r = d[0] * 17; g = d[1] * 17; b = d[2] * 17; break;
    case 4: r = d[0] * 17; g = d[1] * 17; b = d[2] * 17; a = d[3] * 17; break;
    case 6: r = pair(0); g = pair(2); b = pair(4); break;
    case 8: r = pair(0); g = pair(2); b = pair(4); a = pair(6); break;
    default: return std::nullopt;
  }
  return Color{byte_component(r), byte_component(g), byte_component(b), byte_component(a)};
}

std::string Color::to_hex() const {
  // The byte decides, not the float: an alpha of 0.999 rounds to 255 and is left out.
  const std::uint8_t alpha = channel_byte(a);
  if (alpha == 255) return fmt::format("#{:02X}{:02X}{:02X}", channel_byte(r), channel_byte(g), channel_byte(b));
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", channel_byte(r), channel_byte(g), channel_byte(b), alpha);
}

std::string Color::to_hex_rgb() const {
  return fmt::format("{:02X}{:02X}{:02X}", channel_byte(r), channel_byte(g), channel_byte(b));
}

std::string Color::to_css() const {
  if (a >= 0.999f) return to_hex();
  // The alpha is written as it stands, but never as "nan" or below zero: a
  // CSS reader would reject either and drop the whole declaration.
  const float alpha = std::isfinite(a) ? std::max(a, 0.0f) : 0.0f;
  return fmt::format("rgba({}, {}, {}, {:.2f})", channel_byte(r), channel_byte(g), channel_byte(b), alpha);
}

std::uint32_t Color::packed_rgba8() const {
  // Each byte is widened to unsigned before its shift; as a plain int, an alpha of 255 shifted by
  // 24 would run into the sign bit. Opaque red packs to 0xFF0000FF.
  return static_cast<std::uint32_t>(channel_byte(r)) | static_cast<std::uint32_t>(channel_byte(g)) << 8 |
         static_cast<std::uint32_t>(channel_byte(b)) << 16 | static_cast<std::uint32_t>(channel_byte(a)) << 24;
}

namespace {

// Places c and the intermediate x on two channels by the 60-degree sector of the hue, then adds m
// to all three. Hue 90 with c = 1 and m = 0 gives h = 1.5, x = 0.5 and sector 1, so the result is
// (0.5, 1, 0).
Color hue_sector_color(float hue, float c, float m) {
  if (!std::isfinite(hue)) {
    hue = 0;
  } else {
    hue = std::fmod(hue, 360.0f);
    // fmod keeps the sign, so -90 stays negative and becomes 270 here.
    if (hue < 0) hue += 360.0f;
  }
  const float h = hue / 60.0f;
  const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  const int sector = h > 0 ? static_cast<int>(h) : 0;
  float r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    // Takes sector 5, and also 6, which arises when a tiny negative hue rounds up to 360; x is
    // then 0 and the result is the same red as for hue 0.
    default: r = c; b = x; break;
  }
  return Color{clamp_unit(r + m), clamp_unit(g + m), clamp_unit(b + m), 1};
}

}  // namespace

Color hsl_to_rgb(float hue, float saturation, float lightness) {
  const float s = clamp_unit(saturation);
  const float l = clamp_unit(lightness);
  // c is the distance between the largest and smallest channel, centred on l. With s = 1 and l =
  // 0.25, c is 0.5 and m is 0, so the channels span 0 to 0.5.
  const float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  return hue_sector_color(hue, c, l - c / 2.0f);
}

Color hsv_to_rgb(float hue, float saturation, float value) {
  const float s = clamp_unit(saturation);
  const float v = clamp_unit(value);
  const float c = v * s;
  // The value is the largest channel, so m is what remains below c: s = 0.5 and v = 0.8 give c =
  // 0.4 and m = 0.4.
  return hue_sector_color(hue, c, v - c);
}

}  // namespace sketvane::doc
