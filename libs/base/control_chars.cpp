/*
 * Decodes text as UTF-8 from the front and stops at the first control character.
 */
#include "base/control_chars.hpp"

#include "base/utf8.hpp"

namespace sketvane::base {

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decode(text, i);
    if (d.valid && is_control(d.code_point)) return true;
    // A zero length still advances, so the loop ends.
    i += d.length ? d.length : 1;
  }
  return false;
}

}  // namespace sketvane::base
