#include "sketvane/updater_gate.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace sketvane::app {

namespace fs = std::filesystem;

std::vector<fs::path> updater_candidates(const std::optional<fs::path>& program,
                                         const std::optional<std::string>& program_files) {
  std::vector<fs::path> out;
  if (program && program->has_parent_path()) {
    fs::path folder = program->parent_path();
    out.push_back(folder / "tallowbay-update.exe");
    out.push_back(folder / "../lib/sketvane/tallowbay-update");
  }
  if (program_files) out.push_back(fs::path(*program_files) / "tallowbay\\Updater\\tallowbay-update.exe");
  return out;
}

bool updater_allows_start(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    std::string path = candidate.string();
    std::string app_flag = "--app", app_name = "sketvane";
    char* argv[] = {path.data(), app_flag.data(), app_name.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return true;
}

}  // namespace sketvane::app
