#pragma once

// For tests that check outputs with the independent tools users would use
// (pngcheck, qpdf, pdftoppm, rsvg-convert, …): runs a shell command and
// collects what it prints.

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>

namespace sketvane::base::testing {

struct ToolRun {
  // The exit status; -1 when the command could not run or did not exit.
  int status = -1;
  // Standard output and standard error together.
  std::string output;
};

inline ToolRun run_tool(const std::string& command) {
  ToolRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// pdftotext separates words by the gaps it sees, and marks right-to-left
// words with embedding controls (U+202A..U+202E) of its own: the text with
// those marks dropped and every run of white space one space, so that it
// compares with the characters a layer holds.
inline std::string pdftotext_words(const std::string& s) {
  std::string plain;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool mark = s.compare(i, 2, "\xE2\x80") == 0 && i + 2 < s.size() &&
                      std::uint8_t(s[i + 2]) >= 0xAA && std::uint8_t(s[i + 2]) <= 0xAE;
    if (mark) {
      i += 2;
      continue;
    }
    plain += s[i];
  }
  return std::regex_replace(std::regex_replace(plain, std::regex("[\\s\\f]+"), " "), std::regex("^ | $"), "");
}

}  // namespace sketvane::base::testing
