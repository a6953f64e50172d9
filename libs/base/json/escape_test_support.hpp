// A plain string quoter for tests: the escaping rules written out one byte at
// a time, so the block-wise quoting of the readers' and writers' fast paths
// can be compared against something that shares none of their code.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sketvane::base::json::test_support {

inline std::string plain_quoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

}  // namespace sketvane::base::json::test_support
