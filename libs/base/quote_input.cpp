/*
 * Builds the quoted text piece by piece, a piece being one escape or one character's own bytes.
 * The three entry points share this loop and differ in the JSON flag, the limit and the added
 * quotes.
 */
#include "base/quote_input.hpp"

#include "base/control_chars.hpp"
#include "base/utf8.hpp"

namespace sketvane::base {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

// The escape of one character, or empty when it is shown as it is.
std::string escape_of(char32_t cp, bool json_string) {
  switch (cp) {
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case '"': return json_string ? "\\\"" : "";
    case '\\': return json_string ? "\\\\" : "";
    default: break;
  }
  if (is_control(cp)) {
    return {'\\', 'u', '0', '0', kHex[(cp >> 4) & 15], kHex[cp & 15]};
  }
  return {};
}

std::string quote(std::string_view input, bool json_string, std::size_t limit) {
  std::string out;
  std::size_t pos = 0;
  while (pos < input.size()) {
    const utf8::Decoded d = utf8::decode(input, pos);
    std::string piece;
    if (!d.valid) {
      const auto b = static_cast<unsigned char>(input[pos]);
      piece = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    } else {
      piece = escape_of(d.code_point, json_string);
      if (piece.empty()) piece = input.substr(pos, d.length);
    }
    if (out.size() + piece.size() > limit) {
      out += kEllipsis;
      return out;
    }
    out += piece;
    // A malformed byte advances by one, so the byte after it is decoded afresh.
    pos += d.valid ? d.length : 1;
  }
  return out;
}

}  // namespace

std::string quote_input(std::string_view input) { return quote(input, false, kQuotedInputMax); }

std::string quote_input_json(std::string_view input) { return '"' + quote(input, true, kQuotedInputMax) + '"'; }

std::string escape_input(std::string_view input) { return quote(input, false, std::string::npos); }

}  // namespace sketvane::base
