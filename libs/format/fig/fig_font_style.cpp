#include "format/fig/fig_font_style.hpp"

#include <array>

#include "base/utf8.hpp"

namespace sketvane::format {

namespace {

// Spaces, hyphens and underscores dropped, letters lower-cased.
std::string style_key(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '-' && c != '_') kept.push_back(c);
  return base::utf8::to_lower(kept);
}

// In this order: the first whose key matches names the weight. Synonyms
// (Demi and Semi, Ultra and Extra) stay apart.
constexpr std::array<std::string_view, 12> kWeights = {
    "Thin", "Extra Light", "Ultra Light", "Light", "Regular", "Medium",
    "Semi Bold", "Demi Bold", "Bold", "Extra Bold", "Ultra Bold", "Black",
};

}  // namespace

std::string canonical_font_style(std::string_view style) {
  std::string key = style_key(style);
  constexpr std::string_view kItalic = "italic";
  bool italic = false;
  if (key.ends_with(kItalic)) {
    if (key == kItalic) return "Italic";
    key.resize(key.size() - kItalic.size());
    italic = true;
  }
  for (std::string_view weight : kWeights) {
    if (style_key(weight) != key) continue;
    if (!italic) return std::string(weight);
    if (weight == "Regular") return "Italic";
    return std::string(weight) + " Italic";
  }
  return std::string(style);
}

}  // namespace sketvane::format
