#include "platform/file_dialogs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "base/thread.hpp"
#include "platform/dialog_window.hpp"

extern char** environ;

namespace sketvane::platform {

namespace {

// The longest answer taken from the dialog program.
constexpr std::size_t kMaxAnswer = 64 * 1024;
// How long a dialog's window is looked for after its program started (a
// busy machine may take seconds to show it), and how often.
constexpr std::chrono::seconds kLinkSearch{60};
constexpr int kLinkStepMs = 50;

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

// The process ended: how the dialog did, from its status and what it
// printed.
DialogEnd end_of(int status, std::string answer, bool too_long) {
  if (too_long || !WIFEXITED(status)) return {DialogEnd::Kind::Failed, {}};
  const int code = WEXITSTATUS(status);
  if (code == 1) return {DialogEnd::Kind::Cancelled, {}};
  if (code != 0) return {DialogEnd::Kind::Failed, {}};
  if (answer.ends_with('\n')) answer.pop_back();
  if (answer.empty()) return {DialogEnd::Kind::Cancelled, {}};
  return {DialogEnd::Kind::Chosen, std::move(answer)};
}

// Runs the program and waits for its answer.
std::optional<std::string> run_dialog(const std::string& program, const std::vector<std::string>& args) {
  std::promise<DialogEnd> ended;
  std::future<DialogEnd> end = ended.get_future();
  auto dialog = DialogProcess::start(program, args, [&ended](DialogEnd e) { ended.set_value(std::move(e)); });
  if (!dialog) return std::nullopt;
  DialogEnd e = end.get();
  if (e.kind != DialogEnd::Kind::Chosen) return std::nullopt;
  return std::move(e.path);
}

}  // namespace

std::expected<std::unique_ptr<DialogProcess>, std::string> DialogProcess::start(
    const std::string& program, const std::vector<std::string>& args, std::function<void(DialogEnd)> on_end,
    std::uint64_t parent_window) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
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
    return std::unexpected(std::string(std::strerror(err)));
  }
  std::unique_ptr<DialogProcess> dialog(new DialogProcess());
  dialog->pid_ = pid;
  dialog->waiter_ = base::start_named_thread("file dialog", [d = dialog.get(), fd = pipe_fds[0], parent_window,
                                                             done = std::move(on_end)]() mutable {
    d->wait_for_end(fd, std::move(done), parent_window);
  });
  return dialog;
}

void DialogProcess::wait_for_end(int answer_fd, std::function<void(DialogEnd)> on_end,
                                 std::uint64_t parent_window) {
  std::string answer;
  char chunk[4096];
  bool too_long = false;
  // Until the dialog's window shows and is linked to its parent, the
  // answer is waited for in short steps, and the window looked for between
  // them.
  std::optional<DialogWindowLink> link;
  if (parent_window != 0) link.emplace(parent_window, pid_);
  bool looking = link.has_value();
  const auto stop_looking = std::chrono::steady_clock::now() + kLinkSearch;
  for (;;) {
    if (looking) {
      pollfd ready{.fd = answer_fd, .events = POLLIN, .revents = 0};
      const int r = ::poll(&ready, 1, kLinkStepMs);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) {
        looking = !link->try_link() && std::chrono::steady_clock::now() < stop_looking;
        continue;
      }
    }
    const ssize_t n = ::read(answer_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswer) too_long = true;
    if (!too_long) answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(answer_fd);
  // The program has ended (or closed its output): wait for it without
  // taking its status yet, so that its process id stays its own until it
  // is marked as reaped.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  int status = 0;
  {
    std::lock_guard lock(mutex_);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  if (link) link->hand_back();
  on_end(end_of(status, std::move(answer), too_long));
}

DialogProcess::~DialogProcess() {
  {
    std::lock_guard lock(mutex_);
    if (!reaped_ && pid_ > 0) ::kill(pid_, SIGKILL);
  }
  if (waiter_.joinable()) waiter_.join();
}

std::vector<std::string> DialogArgs::with_parent(std::vector<std::string> args) const {
  // The dialog is the parent's: the window system keeps it over that
  // window and gives it the keyboard.
  if (parent_window != 0) args.push_back("--attach=" + std::to_string(parent_window));
  return args;
}

std::vector<std::string> DialogArgs::open_file(std::string_view title, std::span<const std::string> extensions) const {
  return with_parent({"--file-selection", "--title=" + std::string(title),
                      "--file-filter=" + filter("Supported files", extensions)});
}

std::vector<std::string> DialogArgs::save_file(std::string_view title, std::string_view suggested_name,
                                               std::span<const std::string> extensions) const {
  // The dialog itself asks before an existing file is replaced.
  return with_parent({"--file-selection", "--save", "--confirm-overwrite", "--title=" + std::string(title),
                      "--filename=" + std::string(suggested_name), "--file-filter=" + filter("File", extensions)});
}

std::vector<std::string> DialogArgs::pick_folder(std::string_view title) const {
  return with_parent({"--file-selection", "--directory", "--title=" + std::string(title)});
}

std::optional<std::string> FileDialogs::open_file(std::string_view title,
                                                  std::span<const std::string> extensions) const {
  return run_dialog(program, DialogArgs{}.open_file(title, extensions));
}

std::optional<std::string> FileDialogs::save_file(std::string_view title, std::string_view suggested_name,
                                                  std::span<const std::string> extensions) const {
  return run_dialog(program, DialogArgs{}.save_file(title, suggested_name, extensions));
}

std::optional<std::string> FileDialogs::pick_folder(std::string_view title) const {
  return run_dialog(program, DialogArgs{}.pick_folder(title));
}

}  // namespace sketvane::platform
