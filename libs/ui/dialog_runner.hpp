#pragma once

// The desktop's file dialogs shown while the window goes on: each one is
// the dialog program running as a child process, attached to the editor's
// window; a thread of its own waits for the answer and wakes the window,
// and the UI thread hands the answer to whoever asked in its next frame.
// So the window keeps drawing and answering its control connection while a
// dialog is open.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_actions.hpp"

namespace sketvane::platform {
class DialogProcess;
}

namespace sketvane::ui {

// What a dialog that ended without an answer or a cancel reports.
inline constexpr std::string_view kDialogEnded = "The file dialog ended unexpectedly; nothing was chosen";
// What asking for a second dialog while one is open reports.
inline constexpr std::string_view kDialogAlreadyOpen = "A file dialog is already open";

class DialogRunner {
 public:
  // `program` is looked up on PATH when a dialog is shown; `wake` asks the
  // window for a frame and may be called from any thread.
  DialogRunner(std::string program, std::function<void()> wake);
  // Closes the dialogs still open; their replies are dropped.
  ~DialogRunner();
  DialogRunner(const DialogRunner&) = delete;
  DialogRunner& operator=(const DialogRunner&) = delete;

  // Shows the dialog and returns at once; `reply` is called by `deliver`
  // once it has ended. Fails with kNoFileDialog when the program is
  // missing, with kDialogAlreadyOpen while another dialog is open, or with
  // the system's reason when the program cannot be started; `reply` is
  // then never called.
  std::expected<void, std::string> show(const DialogRequest& request, DialogReply reply);
  // Calls the replies of the dialogs that have ended since, in the order
  // they ended; on the UI thread. True when there was any.
  bool deliver(EditorApp& app);
  bool showing() const { return !open_.empty(); }

 private:
  struct Mailbox;
  struct Open {
    std::unique_ptr<platform::DialogProcess> process;
    DialogReply reply;
  };

  std::string program_;
  std::function<void()> wake_;
  std::shared_ptr<Mailbox> mailbox_;
  std::map<std::uint64_t, Open> open_;
  std::uint64_t next_id_ = 1;
};

}  // namespace sketvane::ui
