#pragma once

// The shared table of one line of text per script (tests/data/text/
// script_lines.txt), read by the text module's fallback test and by the
// console program's export test, so both check the same lines.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "base/test_paths.hpp"

namespace sketvane::text::testing {

// (script name, text) rows of the table; lines that are empty or start
// with '#' are left out.
inline std::vector<std::pair<std::string, std::string>> script_lines() {
  std::ifstream in(std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "text" / "script_lines.txt");
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab != std::string::npos) rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return rows;
}

}  // namespace sketvane::text::testing
