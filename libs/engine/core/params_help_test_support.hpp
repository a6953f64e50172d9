#pragma once

// The arguments a command's parameter help names, for tests that walk the
// whole registry. A help text is one or more brace forms, separated by "|",
// then a description and the result after "→":
//
//   {data (base64) | path, x?, y?}  → {id}
//   {segment, t?} | {vertex} | {from: [x, y], to: [x, y]} (page: …)
//
// An argument is a name that starts an item at a form's outer level (after
// "{", "," or "|"); its note is the parenthesised text right after it.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::engine::testing {

struct HelpArg {
  std::string key;
  std::string note;
};

inline bool help_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

inline std::vector<HelpArg> help_args(std::string_view help) {
  std::vector<HelpArg> out;
  const std::size_t result = help.find("\xe2\x86\x92");  // "→"
  if (result != std::string_view::npos) help = help.substr(0, result);
  int depth = 0;
  bool item_start = false;
  // Between two forms only white space and "|" may stand.
  bool between_forms = true;
  for (std::size_t i = 0; i < help.size(); ++i) {
    const char c = help[i];
    if (depth == 0) {
      if (c == '{' && between_forms) {
        depth = 1;
        item_start = true;
      } else if (c != ' ' && c != '|') {
        between_forms = false;
      }
      continue;
    }
    if (c == '{' || c == '[' || c == '(') {
      ++depth;
      continue;
    }
    if (c == '}' || c == ']' || c == ')') {
      if (--depth == 0) between_forms = true;
      continue;
    }
    if (depth != 1) continue;
    if (c == ',' || c == '|') {
      item_start = true;
      continue;
    }
    if (c == ' ') continue;
    if (item_start && std::isalpha(static_cast<unsigned char>(c)) != 0) {
      std::size_t end = i;
      while (end < help.size() && help_name_char(help[end])) ++end;
      HelpArg arg{std::string(help.substr(i, end - i)), {}};
      std::size_t at = end;
      while (at < help.size() && (help[at] == '?' || help[at] == ':' || help[at] == ' ')) ++at;
      if (at < help.size() && help[at] == '(') {
        int inner = 0;
        std::size_t close = at;
        for (; close < help.size(); ++close) {
          if (help[close] == '(') ++inner;
          if (help[close] == ')' && --inner == 0) break;
        }
        arg.note = std::string(help.substr(at + 1, close - at - 1));
      }
      out.push_back(std::move(arg));
      i = end - 1;
    }
    item_start = false;
  }
  return out;
}

// The names alone, in the order the help gives them.
inline std::vector<std::string> help_keys(std::string_view help) {
  std::vector<std::string> keys;
  for (HelpArg& arg : help_args(help)) keys.push_back(std::move(arg.key));
  return keys;
}

}  // namespace sketvane::engine::testing
