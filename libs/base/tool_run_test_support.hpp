#pragma once

// For tests that check outputs with the independent tools users would use
// (pngcheck, qpdf, pdftoppm, rsvg-convert, …): runs a shell command and
// collects what it prints.

#include <sys/wait.h>

#include <array>
#include <cstdio>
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

}  // namespace sketvane::base::testing
