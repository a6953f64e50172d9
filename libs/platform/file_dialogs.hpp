#pragma once

// The desktop's file and folder dialogs, shown by the desktop's dialog
// program (zenity) as a child process, so that no toolkit of another kind
// is loaded into the editor. A dialog runs beside its caller
// (`DialogProcess`): a thread of its own waits for the program's answer, so
// that the window that asked keeps drawing and answering meanwhile. The
// blocking calls of `FileDialogs` wait for that answer; a cancelled dialog,
// and one that cannot be shown (no dialog program, no display), give none.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sketvane::platform {

// How a dialog ended.
struct DialogEnd {
  enum class Kind : std::uint8_t {
    Chosen,
    // The user closed it without choosing (the program's status 1, or
    // status 0 with nothing printed).
    Cancelled,
    // It ended another way: killed, crashed, or failed with another
    // status, or its answer was too long.
    Failed,
  };
  Kind kind = Kind::Cancelled;
  // The chosen path, without the line break the program ends it with.
  std::string path;
};

// One dialog program running while its caller goes on. `on_end` is called
// once, on the dialog's own thread, when the program has ended. Destroying
// the object closes a dialog that is still open (its program is killed;
// `on_end` then reports a failure) and waits for its thread.
class DialogProcess {
 public:
  // Runs `program` (found on PATH) with the arguments, without a shell.
  // With a parent window (an X window id), the dialog's window is linked
  // to it once it shows (DialogWindowLink). Fails with the system's reason
  // when the program cannot be started.
  static std::expected<std::unique_ptr<DialogProcess>, std::string> start(const std::string& program,
                                                                          const std::vector<std::string>& args,
                                                                          std::function<void(DialogEnd)> on_end,
                                                                          std::uint64_t parent_window = 0);
  ~DialogProcess();
  DialogProcess(const DialogProcess&) = delete;
  DialogProcess& operator=(const DialogProcess&) = delete;

  pid_t pid() const { return pid_; }

 private:
  DialogProcess() = default;
  void wait_for_end(int answer_fd, std::function<void(DialogEnd)> on_end, std::uint64_t parent_window);

  pid_t pid_ = -1;
  // Guards `reaped_`: the program is killed only while its process id is
  // still its own.
  std::mutex mutex_;
  bool reaped_ = false;
  std::jthread waiter_;
};

// What the dialog program is asked to show.
struct DialogArgs {
  // The X window the dialog belongs to, which it is shown over; 0 for
  // none.
  std::uint64_t parent_window = 0;

  // One filter named "Supported files" over the extensions.
  std::vector<std::string> open_file(std::string_view title, std::span<const std::string> extensions) const;
  // The suggested name in the name field, one filter named "File".
  std::vector<std::string> save_file(std::string_view title, std::string_view suggested_name,
                                     std::span<const std::string> extensions) const;
  std::vector<std::string> pick_folder(std::string_view title) const;

 private:
  std::vector<std::string> with_parent(std::vector<std::string> args) const;
};

struct FileDialogs {
  // The dialog program, found on PATH.
  std::string program = "zenity";

  // Each call returns when the dialog has closed.
  std::optional<std::string> open_file(std::string_view title, std::span<const std::string> extensions) const;
  std::optional<std::string> save_file(std::string_view title, std::string_view suggested_name,
                                       std::span<const std::string> extensions) const;
  std::optional<std::string> pick_folder(std::string_view title) const;
};

}  // namespace sketvane::platform
