#pragma once

// The updater gets the first chance to run: when it is installed beside the
// editor, the editor waits for it and goes on only when it ends with 0.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sketvane::app {

// The places the updater may be, in the order they are tried.
std::vector<std::filesystem::path> updater_candidates(const std::optional<std::filesystem::path>& program,
                                                      const std::optional<std::string>& program_files);

// True when the editor may start: no updater is found, or it ran with
// "--app" "sketvane" and ended with exit code 0.
bool updater_allows_start(const std::vector<std::filesystem::path>& candidates);

}  // namespace sketvane::app
