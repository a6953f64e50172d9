#pragma once

// The canonical names of the common font weights, shared by the .fig
// reader and writer: "SemiBold", "semi-bold" and "Semi Bold" are one
// weight, and a trailing italic is kept.

#include <string>
#include <string_view>

namespace sketvane::format {

// The canonical form of a font style name ("BoldItalic" -> "Bold Italic",
// "Regular Italic" -> "Italic"); a name that is no common weight comes back
// unchanged. Never fails.
std::string canonical_font_style(std::string_view style);

}  // namespace sketvane::format
