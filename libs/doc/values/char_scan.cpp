/*
 * Trims, lowers or filters text and keeps no state; the ASCII functions go byte by byte, the
 * Unicode one decodes character by character.
 */
#include "doc/values/char_scan.hpp"

#include "base/utf8.hpp"

namespace sketvane::doc {

std::string_view trim_space(std::string_view text) { return base::utf8::trim_white_space(text); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_alnum_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    }
  }
  return out;
}

std::string unicode_alnum_lower(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto d = base::utf8::decode(text, i);
    if (d.valid && base::utf8::is_alphanumeric(d.code_point)) kept.append(text.substr(i, d.length));
    // Advances outside the test, so dropped characters and malformed bytes are passed over too.
    i += d.length;
  }
  // Lowering follows the filter, so whatever the full mapping adds stays: "İ" becomes "i" and a
  // combining dot.
  return base::utf8::to_lower(kept);
}

}  // namespace sketvane::doc
