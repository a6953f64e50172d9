/*
 * Turns text into a node id: white space is trimmed from both ends, anything up to the last colon
 * is dropped, and the rest must be decimal digits with an optional plus sign. Failures come back
 * as an enum, which a second function turns into fixed wording.
 */
#include "doc/node_id.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace sketvane::doc {

std::string_view parse_node_id_error_text(ParseNodeIdError e) {
  switch (e) {
    case ParseNodeIdError::Empty: return "cannot parse integer from empty string";
    case ParseNodeIdError::InvalidDigit: return "invalid digit found in string";
    case ParseNodeIdError::TooLarge: return "number too large to fit in target type";
  }
  return "invalid digit found in string";
}

namespace {

// Trims Unicode white space (not just ASCII) from both ends.
std::string_view trim_unicode_space(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < len) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(p, next, len, c);
    // A negative `c` marks malformed UTF-8. Trimming stops there and leaves the bytes in place, so
    // the digit check refuses them.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = len;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(p, start, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace

std::expected<NodeId, ParseNodeIdError> parse_node_id(std::string_view text) {
  std::string_view s = trim_unicode_space(text);
  // "1:23" gives 23, and "12:" leaves nothing and is `Empty`. Trimming has already happened, so a
  // space right after the colon remains and is an invalid digit.
  if (auto colon = s.rfind(':'); colon != std::string_view::npos) s = s.substr(colon + 1);
  if (s.empty()) return std::unexpected(ParseNodeIdError::Empty);
  // One sign only: "+" alone and "++5" are both `InvalidDigit`, not `Empty`.
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty()) return std::unexpected(ParseNodeIdError::InvalidDigit);
  }
  NodeId value = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::unexpected(ParseNodeIdError::InvalidDigit);
    NodeId digit = static_cast<NodeId>(ch - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently. With `value` at
    // 1844674407370955161, a next digit of 5 just fits, while 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::unexpected(ParseNodeIdError::TooLarge);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace sketvane::doc
