/*
 * Finds a shared style by linear scan, returning a pointer into the caller's storage.
 */
#include "doc/variables/style.hpp"

namespace sketvane::doc {

const Style* style_by_name(std::span<const Style> styles, std::string_view key) {
  for (const auto& s : styles) {
    // An earlier style's name beats a later style's id.
    if (s.id == key || s.name == key) return &s;
  }
  return nullptr;
}

}  // namespace sketvane::doc
