#pragma once

// The style names of a font family for menus that must not open font files
// on the calling thread: built-in families (parsed from memory) and loaded
// faces give their styles and named instances, installed faces not loaded
// yet give the style their index recorded.

#include <string>
#include <string_view>
#include <vector>

#include "text/font_database.hpp"

namespace sketvane::text {

// The database's style names of the family without loading an installed
// face: the sorted names of `style_names` when nothing of it is pending on
// disk, else the loaded faces' names followed by the indexed names of the
// pending ones. Empty when the family is not installed.
std::vector<std::string> indexed_style_names(FontDatabase& db, std::string_view family);

// The same on the process-wide database.
std::vector<std::string> family_faces(std::string_view family);

}  // namespace sketvane::text
