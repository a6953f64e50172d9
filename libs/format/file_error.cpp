/*
 * Turns the active alternative of the error variant into words; detail() falls back on text()
 * except for NotValid.
 */
#include "format/file_error.hpp"

#include <fmt/format.h>

namespace sketvane::format {

std::string FileError::text() const {
  if (const auto* o = std::get_if<Other>(&value)) return o->message;
  if (const auto* n = std::get_if<NotValid>(&value)) return fmt::format("not a valid tallowbay UI file: {}", n->detail);
  // A kind added to the variant needs its own branch above, or std::get throws here.
  return fmt::format("this file was saved by a newer tallowbay UI (format version {})", std::get<TooNew>(value).version);
}

std::string FileError::detail() const {
  if (const auto* n = std::get_if<NotValid>(&value)) return n->detail;
  return text();
}

}  // namespace sketvane::format
