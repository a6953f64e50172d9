/*
 * Runs one file dialog at a time as a child process and hands its answer back on the UI thread.
 * `show` starts the process and files the reply under a new id; when the dialog ends, its thread
 * puts the id and the result in the mailbox and wakes the window. `deliver` then empties the
 * mailbox, finds each reply by its id and calls it.
 */
#include "ui/dialog_runner.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/file_dialogs.hpp"

namespace sketvane::ui {

// The dialogs that have ended, as their threads leave them for the UI
// thread.
struct DialogRunner::Mailbox {
  // Guards `ended`, which dialog threads fill and `deliver` empties.
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, platform::DialogEnd>> ended;
};

namespace {

std::vector<std::string> program_args(const DialogRequest& r) {
  const platform::DialogArgs args{.parent_window = r.parent_window};
  switch (r.kind) {
    case DialogRequest::Kind::OpenFile: return args.open_file(r.title, r.extensions);
    case DialogRequest::Kind::SaveFile: return args.save_file(r.title, r.suggested_name, r.extensions);
    case DialogRequest::Kind::PickFolder: return args.pick_folder(r.title);
  }
  return {};
}

// A cancel is a successful answer without a path; only a failed dialog becomes an error.
DialogAnswer answer_of(platform::DialogEnd end) {
  switch (end.kind) {
    case platform::DialogEnd::Kind::Chosen: return std::optional<std::string>(std::move(end.path));
    case platform::DialogEnd::Kind::Cancelled: return std::optional<std::string>();
    case platform::DialogEnd::Kind::Failed: break;
  }
  return std::unexpected(std::string(kDialogEnded));
}

}  // namespace

DialogRunner::DialogRunner(std::string program, std::function<void()> wake)
    : program_(std::move(program)), wake_(std::move(wake)), mailbox_(std::make_shared<Mailbox>()) {}

DialogRunner::~DialogRunner() = default;

std::expected<void, std::string> DialogRunner::show(const DialogRequest& request, DialogReply reply) {
  // A dialog that has ended still counts as open until `deliver` has removed it.
  if (!open_.empty()) return std::unexpected(std::string(kDialogAlreadyOpen));
  const char* path = std::getenv("PATH");
  if (!program_on_path(program_, path ? path : "")) return std::unexpected(std::string(kNoFileDialog));
  const std::uint64_t id = next_id_++;
  // The callback holds its own copies of the mailbox pointer, the wake function and the id, and
  // never touches the runner itself, because it runs on another thread.
  auto process = platform::DialogProcess::start(
      program_, program_args(request), [mailbox = mailbox_, wake = wake_, id](platform::DialogEnd end) {
        {
          std::lock_guard lock(mailbox->mutex);
          mailbox->ended.emplace_back(id, std::move(end));
        }
        if (wake) wake();
      },
      request.parent_window);
  if (!process) return std::unexpected(std::string(kDialogEnded));
  open_.emplace(id, Open{std::move(*process), std::move(reply)});
  return {};
}

bool DialogRunner::deliver(EditorApp& app) {
  std::vector<std::pair<std::uint64_t, platform::DialogEnd>> ended;
  {
    std::lock_guard lock(mailbox_->mutex);
    // Swapping keeps the lock short and lets the replies run without it.
    ended.swap(mailbox_->ended);
  }
  for (auto& [id, end] : ended) {
    auto it = open_.find(id);
    if (it == open_.end()) continue;
    // The reply is moved out before its entry is erased, and the entry is erased before the reply
    // is called, so a reply can show the next dialog without being told that one is already open.
    DialogReply reply = std::move(it->second.reply);
    // The process has ended: this only waits for its thread to finish.
    open_.erase(it);
    if (reply) reply(app, answer_of(std::move(end)));
  }
  return !ended.empty();
}

}  // namespace sketvane::ui
