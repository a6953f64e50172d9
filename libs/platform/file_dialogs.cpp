#include "platform/file_dialogs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace sketvane::platform {

namespace {

// The longest answer taken from the dialog program.
constexpr std::size_t kMaxAnswer = 64 * 1024;

// Extensions go into a filter pattern: only plain ones, so that none can
// change the filter's syntax.
bool is_plain_extension(std::string_view ext) {
  if (ext.empty() || ext.size() > 32) return false;
  for (char c : ext) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string filter(std::string_view name, std::span<const std::string> extensions) {
  std::string out = std::string(name) + " |";
  for (const auto& ext : extensions) {
    if (is_plain_extension(ext)) out += " *." + ext;
  }
  return out;
}

// Runs the program with the arguments (no shell) and gives what it printed
// when it ended with status 0, its last line break removed.
std::optional<std::string> run_dialog(const std::string& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (err != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }
  std::string answer;
  char chunk[4096];
  bool too_long = false;
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswer) too_long = true;
    if (!too_long) answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (too_long || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (answer.ends_with('\n')) answer.pop_back();
  if (answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace

std::optional<std::string> FileDialogs::open_file(std::string_view title,
                                                  std::span<const std::string> extensions) const {
  return run_dialog(program, {"--file-selection", "--title=" + std::string(title),
                              "--file-filter=" + filter("Supported files", extensions)});
}

std::optional<std::string> FileDialogs::save_file(std::string_view title, std::string_view suggested_name,
                                                  std::span<const std::string> extensions) const {
  // The dialog itself asks before an existing file is replaced.
  return run_dialog(program, {"--file-selection", "--save", "--confirm-overwrite", "--title=" + std::string(title),
                              "--filename=" + std::string(suggested_name),
                              "--file-filter=" + filter("File", extensions)});
}

std::optional<std::string> FileDialogs::pick_folder(std::string_view title) const {
  return run_dialog(program, {"--file-selection", "--directory", "--title=" + std::string(title)});
}

}  // namespace sketvane::platform
