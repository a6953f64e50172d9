/*
 * Holds one table of names per blend mode and answers from it in both directions: mode to stored
 * name, label or CSS keyword, and free text back to a mode. Lookups index the table by the enum's
 * value, and parsing returns the row number as the mode, so the two orders must stay the same.
 */
#include "doc/paint/blend.hpp"

#include <array>
#include <string>

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

namespace {

struct BlendNames {
  std::string_view name;
  std::string_view label;
  std::string_view css;
};

// A row in the wrong place would misname modes without any compile error. Missing rows would be
// filled with empty names.
constexpr std::array<BlendNames, kBlendModeCount> blend_names{{
    {"passThrough", "Pass through", "normal"},
    {"normal", "Normal", "normal"},
    {"darken", "Darken", "darken"},
    {"multiply", "Multiply", "multiply"},
    {"plusDarker", "Plus darker", "plus-darker"},
    {"colorBurn", "Color burn", "color-burn"},
    {"lighten", "Lighten", "lighten"},
    {"screen", "Screen", "screen"},
    {"plusLighter", "Plus lighter", "plus-lighter"},
    {"colorDodge", "Color dodge", "color-dodge"},
    {"overlay", "Overlay", "overlay"},
    {"softLight", "Soft light", "soft-light"},
    {"hardLight", "Hard light", "hard-light"},
    {"difference", "Difference", "difference"},
    {"exclusion", "Exclusion", "exclusion"},
    {"hue", "Hue", "hue"},
    {"saturation", "Saturation", "saturation"},
    {"color", "Color", "color"},
    {"luminosity", "Luminosity", "luminosity"},
}};

const BlendNames& names_of(BlendMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  // A value beyond the table falls back to row 1, the normal mode, instead of reading past the
  // end.
  return blend_names[index < blend_names.size() ? index : 1];
}

std::string without(std::string_view text, char drop) {
  std::string out;
  for (char c : text) {
    if (c != drop) out.push_back(c);
  }
  return out;
}

}  // namespace

std::string_view blend_mode_name(BlendMode mode) { return names_of(mode).name; }
std::string_view blend_mode_label(BlendMode mode) { return names_of(mode).label; }
std::string_view blend_mode_css(BlendMode mode) { return names_of(mode).css; }

std::optional<BlendMode> parse_blend_mode(std::string_view text) {
  const std::string key = ascii_alnum_lower(text);
  if (key.empty()) return std::nullopt;
  // Labels first, so that "normal" is the normal mode and not pass-through,
  // whose CSS keyword is also "normal".
  for (std::size_t i = 0; i < blend_names.size(); ++i) {
    // "Soft light" becomes "softlight", which is also what the stored name "softLight" reduces to.
    // Stored names therefore need no loop of their own.
    if (ascii_lower(without(blend_names[i].label, ' ')) == key) return static_cast<BlendMode>(i);
  }
  for (std::size_t i = 0; i < blend_names.size(); ++i) {
    // The keywords are already lower case, so dropping the hyphens is enough to match the key.
    if (without(blend_names[i].css, '-') == key) return static_cast<BlendMode>(i);
  }
  return std::nullopt;
}

}  // namespace sketvane::doc
