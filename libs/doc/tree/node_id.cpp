/*
 * Turns a node reference into a number in one left-to-right pass over its digits, and gives the
 * wording for each way that can fail.
 */
#include "doc/tree/node_id.hpp"

#include "base/utf8.hpp"

namespace sketvane::doc {

std::string_view parse_node_id_error_text(ParseNodeIdError e) {
  switch (e) {
    case ParseNodeIdError::Empty: return "cannot parse integer from empty string";
    case ParseNodeIdError::InvalidDigit: return "invalid digit found in string";
    case ParseNodeIdError::TooLarge: return "number too large to fit in target type";
  }
  return "invalid digit found in string";
}

std::expected<NodeId, ParseNodeIdError> parse_node_id(std::string_view text) {
  std::string_view s = base::utf8::trim_white_space(text);
  // Trimming came first, so "node: 17" keeps its inner space and gives InvalidDigit, while "node:"
  // gives Empty.
  if (auto colon = s.rfind(':'); colon != std::string_view::npos) s = s.substr(colon + 1);
  if (s.empty()) return std::unexpected(ParseNodeIdError::Empty);
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty()) return std::unexpected(ParseNodeIdError::InvalidDigit);
  }
  NodeId value = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::unexpected(ParseNodeIdError::InvalidDigit);
    NodeId digit = static_cast<NodeId>(ch - '0');
    // Tested before multiplying, which could wrap: after 1844674407370955161 a 5 still fits,
    // giving UINT64_MAX, and a 6 is TooLarge.
    if (value > (UINT64_MAX - digit) / 10) return std::unexpected(ParseNodeIdError::TooLarge);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace sketvane::doc
